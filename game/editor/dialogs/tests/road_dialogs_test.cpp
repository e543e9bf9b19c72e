// The road's property dialog and its signs dialog, run by script on a road between two
// nodes over world data with two road looks ("wide" with a median, "plain" without), two
// terrain materials, sign models of kinds 0, 1 and 2, two cities and two roads.
#include <gtest/gtest.h>

#include <string>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/dialogs/tests/item_dialog_world.h"
#include "game/management/world_data_units.h"
#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"

namespace zelvo {
namespace {

using entries_t = std::vector<std::pair<std::string, uint32_t>>;

// Runs the road dialog (100) and the signs dialog (104) by script on roads made over a small
// world. The road dialog converts metres to centimetres and stores its fields on confirmation,
// except that resetting the stamps acts at once. The signs dialog writes as it goes and can be
// reached from the road dialog or called directly. shown() holds the controls at opening and
// left() those at closing, which matters where a click enables or relabels others. The
// last-changed flag reports edits made at once, even when the dialog is cancelled.
class road_dialogs : public item_dialog_world {
protected:
    void SetUp() override
    {
        item_dialog_world::SetUp();
        if (HasFatalFailure()) return;
        // The classes are registered with the bank before a test creates roads, signs or stamps.
        for (auto reg : {&road_item_u::register_class, &sign_item_u::register_class, &stamp_item_u::register_class})
            ASSERT_TRUE(reg(bank));
        server->road_looks.data = new road_look_t[2];
        server->road_looks.count = 2;
        server->road_looks[0].name = "wide";
        server->road_looks[0].real1 = 4.0f;
        // Look 0 is the one with a median, so control 1032 is enabled for it; look 1 gets no real2
        // and has 1032 disabled.
        server->road_looks[0].real2 = 1.5f;
        server->road_looks[1].name = "plain";
        server->road_looks[1].real1 = 3.0f;
        server->terrain_materials.block = new material_tie_t[3];
        server->terrain_materials.count = 2;
        server->sidewalk_materials.block = new material_tie_t[2];
        server->sidewalk_materials.count = 1;
        server->terrain_profiles.data = new terrain_profile_t[1];
        server->terrain_profiles.count = 1;
        server->terrain_profiles[0].name = "meadow";
        server->vegetation_schemes.data = new vegetation_scheme_t[1];
        server->vegetation_schemes.count = 1;
        server->vegetation_schemes[0].name = "bushes";
        server->signs.data = new sign_def_t[3];
        server->signs.count = 3;
        // The kind equals the list position, so choosing model k in a script also picks kind k.
        for (int32_t k = 0; k < 3; ++k) server->signs[k].kind = k;
        for (const char* name : {"Alpha", "Beta"}) add_unit<city_data_u>(&server->cities, name)->city_name = name;
        for (const char* name : {"A1", "B2"}) add_unit<road_data_u>(&server->roads, name)->road_name = name;
    }

    road_item_u* road()
    {
        auto* r = add<road_item_u>();
        r->nodes[0].set(add_node(vec3_t(0, 0, 0)));
        r->nodes[1].set(add_node(vec3_t(0, 0, 50)));
        r->road_type = 0;
        // A starting value of 1 lets a stored 0 be told from a field left alone.
        r->center_shader = 1;
        // The sides differ, so a mix-up shows: index 0 is the right side and index 1 the left.
        // Both numbers are centimetres.
        r->sides[0].height_offset = 30;
        r->sides[1].height_offset = 40;
        return r;
    }
    sign_item_u* add_sign(road_item_u* r)
    {
        auto* s = static_cast<sign_item_u*>(sign_item_u::create_instance(system));
        // A sign takes its reference and owned mark before it goes into the road's list, in the
        // same way as the stamps further down.
        s->add_ref();
        s->set_owned(true);
        // EXPECT and not ASSERT, because a fatal gtest assertion can stand only in a function that
        // returns void.
        EXPECT_TRUE(r->signs.append(s));
        return s;
    }
    int32_t edit(road_item_u* r, const std::string& script)
    {
        return play(script, [&] { return r->edit_properties(1); });
    }
};

TEST_F(road_dialogs, shows_the_lists_with_their_none_entries_the_metres_and_the_options)
{
    road_item_u* r = road();
    r->center_shader = 0xFFFF;
    // The list below reads 250 centimetres as 2.5 metres. The control numbers do not follow one
    // side order: 1011 is the left distance and 1010 the right, while 1000 is the left quad count
    // and 1002 the right.
    r->sides[1].model_distance = 250;
    r->sides[0].quad_count = 12;
    r->item_flags = 0x1 | 0x8 | ROAD_HIDDEN_IN_UI_MAP | ROAD_NO_TRAFFIC | ROAD_CITY;
    EXPECT_EQ(edit(r, "expect 100\npress escape\n"), 0);
    const shown_dialog_t& d = shown();
    EXPECT_EQ(d.entries(1020), (entries_t{{"wide", 0}, {"plain", 1}}));
    EXPECT_EQ(d.selected(1032), 0u) << "a stored 0xFFFF is shown as 0";
    // The two materials have no usable name, so their labels are equal and only the values tell
    // the entries apart.
    EXPECT_EQ(d.entries(1032), (entries_t{{"notfound.mat", 0}, {"notfound.mat", 1}}));
    EXPECT_EQ(d.entries(1030), (entries_t{{"bushes", 0}, {" None", 0xFFFF}}));
    EXPECT_EQ(d.entries(1034), (entries_t{{"notfound.mat", 0}, {" Select material", 0xFFFF}}));
    // Nothing was put into the world for this list, so it offers its none entry alone.
    EXPECT_EQ(d.entries(1022), (entries_t{{" None", 0xFFFF}}));
    EXPECT_EQ(d.entries(1023).size(), 4u) << "the three sign models and none";
    EXPECT_EQ(d.selected(1022), 0xFFFFu);
    EXPECT_EQ(d.text(1011), "2.50000") << "the left model distance";
    EXPECT_EQ(d.text(1004), "0.40000");
    EXPECT_EQ(d.text(1002), "12") << "the right quad count";
    EXPECT_EQ(d.selected(1035), 0u);
    // Button 1091 comes from bit 0x1 and 1093 from 0x8. Buttons 1098, 1101, 1106 and 1109 are
    // checked although no bit was set for them, since zero is a choice of its own in those groups.
    for (const auto& [id, is_checked] : std::vector<std::pair<int, bool>>{
             {1091, true}, {1092, false}, {1093, true}, {1098, true}, {1101, true}, {1106, true}, {1109, true},
             {1103, true}, {1102, false}, {1134, true}, {1136, false}, {1137, false}})
        EXPECT_EQ(d.at(id).is_checked, is_checked) << id;
    EXPECT_EQ(r->center_shader, 0xFFFF) << "cancelled";
}

TEST_F(road_dialogs, stores_the_fields_in_centimetres_and_refuses_what_does_not_fit)
{
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        uint16_t left_quads;
        int16_t right_distance, left_railing_offset;
        int32_t right_height;
        bool is_refused;
    };
    // A new road has 8 quads and a distance of 4000. Some input is adjusted silently: 100 quads
    // become 64, 0.05 metres are 5 centimetres and rise to 100, and 0.257 metres are cut to 25.
    // Other input is refused with a warning and the old value stays: 400 metres are 40000
    // centimetres, above the 16-bit limit of 32767, and 3e7 metres are 3e9, above the 32-bit
    // limit. The result is 1 even then.
    const case_t cases[] = {
        {"cancelled", "type 1000 20\npress escape\n", 0, 8, 4000, 0, 30, false},
        {"a quad count above 64", "type 1000 100\npress enter\n", 1, 64, 4000, 0, 30, false},
        {"a negative quad count", "type 1000 -3\npress enter\n", 1, 8, 4000, 0, 30, false},
        {"a short model distance", "type 1010 0.05\npress enter\n", 1, 8, 100, 0, 30, false},
        {"a model distance", "type 1010 2.5\nclick 890\n", 2, 8, 250, 0, 30, false},
        {"a height offset", "type 1005 0.257\npress enter\n", 1, 8, 4000, 0, 25, false},
        {"a railing offset", "type 1006 -1.5\npress enter\n", 1, 8, 4000, -150, 30, false},
        {"a railing offset too far", "type 1006 400\npress enter\n", 1, 8, 4000, 0, 30, true},
        {"a height offset out of range", "type 1005 3e7\npress enter\n", 1, 8, 4000, 0, 30, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The warnings are counted per case, so those of an earlier one must go first.
        log.clear();
        road_item_u* r = road();
        EXPECT_EQ(edit(r, std::string("expect 100\n") + c.actions), c.result);
        EXPECT_EQ(r->sides[1].quad_count, c.left_quads);
        EXPECT_EQ(r->sides[0].model_distance, c.right_distance);
        EXPECT_EQ(r->sides[1].railing_offset, c.left_railing_offset);
        EXPECT_EQ(r->sides[0].height_offset, c.right_height);
        EXPECT_EQ(log.count(message_t::TYPE_WARNING) > 0, c.is_refused);
    }
}

TEST_F(road_dialogs, a_look_without_median_disables_the_center_shader_and_zeroes_the_height_offsets)
{
    road_item_u* r = road();
    EXPECT_EQ(edit(r, "expect 100\nchoose 1020 1\npress enter\n"), 1);
    EXPECT_TRUE(shown().at(1032).is_enabled);
    EXPECT_EQ(shown().selected(1032), 1u);
    // The shader list is enabled at opening and turned off by the choice of look 1, which also
    // empties its selection. Only left() can show that.
    EXPECT_FALSE(left().at(1032).is_enabled);
    EXPECT_EQ(left().selected(1032), std::nullopt);
    EXPECT_EQ(r->road_type, 1u);
    EXPECT_EQ(r->center_shader, 1u) << "an empty choice stores nothing";
    EXPECT_EQ(r->sides[0].height_offset, 0);
    EXPECT_EQ(r->sides[1].height_offset, 0);

    // The road now has look 1, so the list starts disabled. The script has to choose look 0 first,
    // as that enables the shader list it uses next.
    EXPECT_EQ(edit(r, "expect 100\nchoose 1020 0\nchoose 1032 0\npress enter\n"), 1);
    EXPECT_FALSE(shown().at(1032).is_enabled);
    EXPECT_EQ(r->center_shader, 0u) << "a look with a median offers it again";

    // A look the world data does not have is not a look without median: the offsets stay.
    road_item_u* other = road();
    // The world has looks 0 and 1 only. An unknown look disables the shader list as well, but it
    // must not be taken for one without a median, or the offsets 30 and 40 would be wiped.
    other->road_type = 7;
    EXPECT_EQ(edit(other, "expect 100\npress enter\n"), 1);
    EXPECT_FALSE(shown().at(1032).is_enabled);
    EXPECT_EQ(other->road_type, 7u);
    EXPECT_EQ(other->sides[0].height_offset, 30);
    EXPECT_EQ(other->sides[1].height_offset, 40);
}

TEST_F(road_dialogs, the_road_kind_enables_its_groups_and_labels_the_sizes)
{
    // The flags a, b and c say whether the three groups of controls listed in the loop below are
    // enabled; caption and sizes are the texts expected for that kind.
    struct case_t {
        const char* click;
        uint32_t kind;
        bool a, b, c;
        const char* caption;
        const char* sizes[3];
    };
    // A road with kind 0 enables the first group, a city road all three and a terrain road the
    // last alone. The terrain road also turns the sidewalk sizes into quad sizes on the same three
    // buttons.
    const case_t cases[] = {
        {"1102", 0, true, false, false, "Sidewalk size", {"2m", "8m", "12m"}},
        {"1103", ROAD_CITY, true, true, true, "Sidewalk size", {"2m", "8m", "12m"}},
        {"1104", ROAD_TERRAIN, false, false, true, "Quad size", {"12m", "4m", "16m"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.click);
        road_item_u* r = road();
        r->item_flags = ROAD_CITY;
        EXPECT_EQ(edit(r, std::string("expect 100\nclick ") + c.click + "\npress enter\n"), 1);
        // The enabling and the texts follow the click, so they are read at closing.
        const shown_dialog_t& d = left();
        for (int id : {1000, 1020, 1092, 1130, 1132}) EXPECT_EQ(d.at(id).is_enabled, c.a) << id;
        for (int id : {1105, 1106, 1033, 1034}) EXPECT_EQ(d.at(id).is_enabled, c.b) << id;
        for (int id : {1108, 1111}) EXPECT_EQ(d.at(id).is_enabled, c.c) << id;
        for (int id : {1002, 1026, 1093}) EXPECT_TRUE(d.at(id).is_enabled) << id << " belongs to no group";
        EXPECT_EQ(d.text(900), c.caption);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(d.text(1108 + k), c.sizes[k]);
        EXPECT_EQ(r->item_flags & ROAD_KIND, c.kind);
    }
}

TEST_F(road_dialogs, stores_each_option_group_and_check_box)
{
    // The bits in set must be on and those in clear off after the run; flags in neither are not
    // looked at.
    struct case_t {
        const char* clicks;
        uint32_t set, clear;
    };
    // Two-bit groups are replaced as a whole: 1090 writes 2 into the lowest pair, so 0x2 is on and
    // 0x1 off. The scripts that use 1105, 1110, 1111 or 1112 click 1103 first, because those
    // groups belong to a city road.
    const case_t cases[] = {
        {"click 1090\nclick 1094\n", 0x2 | 0x4, 0x1 | 0x8},
        {"click 1096\nclick 1100\n", 0x20 | 0x40, 0x10 | 0x80},
        {"click 1103\nclick 1105\nclick 1111\n", ROAD_CITY | 0x200 | 0xC00, 0x100},
        {"click 1103\nclick 1112\nclick 1110\n", 0x300 | 0x400, 0x800},
        {"click 1130\nclick 1131\nclick 1133\nclick 1132\n",
         ROAD_LEFT_INVERT_RAILING | ROAD_RIGHT_INVERT_RAILING | ROAD_LEFT_SHIFT_MODELS | ROAD_RIGHT_SHIFT_MODELS, 0},
        {"click 1134\nclick 1135\nclick 1137\nclick 1138\nclick 1139\n",
         ROAD_NO_TRAFFIC | ROAD_HALF_STEP | ROAD_NO_SPEED_SIGNS | ROAD_NO_BOUNDARY | ROAD_NO_RANDOM_SIGN, 0},
        {"click 1136\n", ROAD_HIDDEN_IN_UI_MAP, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.clicks);
        road_item_u* r = road();
        EXPECT_EQ(edit(r, std::string("expect 100\n") + c.clicks + "press enter\n"), 1);
        EXPECT_EQ(r->item_flags & c.set, c.set);
        EXPECT_EQ(r->item_flags & c.clear, 0u);
    }
}

TEST_F(road_dialogs, a_template_road_records_the_copy_mask_of_the_fields_stored_and_the_groups_chosen)
{
    // An empty list gives no selection, so the fields fed by it are not stored and their copy bits
    // stay off.
    server->terrain_materials.count = 0;  // no terrain shader yields a value, nor a road shader
    road_item_u* r = road();
    r->road_type = 1;                // no median: the centre shader yields none
    // The -1 marks a template road. The plain road at the end of the test starts with 0 and keeps
    // it.
    r->item_state = -1;
    r->item_flags = ROAD_LEFT_NOISE;  // 3: no left noise radio is checked
    r->sides[0].terrain_shader = 5;
    EXPECT_EQ(edit(r, "expect 100\nclick 890\n"), 2);
    // The terrain shader is bit 5 within each side's run of bits, so both sides contribute one.
    const uint32_t terrain_shader = (1u << (ROAD_COPY_RIGHT_SIDE + 5)) | (1u << (ROAD_COPY_LEFT_SIDE + 5));
    const uint32_t none = terrain_shader | 1u << ROAD_COPY_CENTER_SHADER | 1u << ROAD_COPY_ROAD_SHADER;
    // Of bits 0 to 27 four are missing: two terrain shaders, the centre shader and the road
    // shader. Bits 28 to 30 are cleared and bit 31 is kept.
    EXPECT_EQ(uint32_t(r->item_state), 0x80000000u | (0x0FFFFFFFu & ~none));
    // A group without a checked button counts as not chosen: 0xFFF less the pair 0x3 leaves 0xFFC,
    // and the road kind is added.
    EXPECT_EQ(r->changed_groups, (0xFFFu & ~ROAD_LEFT_NOISE) | ROAD_KIND);
    EXPECT_EQ(r->sides[0].terrain_shader, 5u);

    road_item_u* plain = road();
    EXPECT_EQ(edit(plain, "expect 100\npress enter\n"), 1);
    EXPECT_EQ(plain->item_state, 0) << "a road that is not a template keeps its state";
}

TEST_F(road_dialogs, edit_signs_stores_and_runs_the_signs_dialog_except_on_a_terrain_road)
{
    road_item_u* r = road();
    // One script drives both dialogs. Button 891 stores the road first, so the 9 quads survive,
    // then opens dialog 104, where 1050 adds a sign. The outer call still answers 1.
    EXPECT_EQ(edit(r, "expect 100\ntype 1000 9\nclick 891\nexpect 104\nclick 1050\npress enter\n"), 1);
    EXPECT_EQ(r->sides[1].quad_count, 9u);
    EXPECT_EQ(r->signs.count, 1u);
    EXPECT_TRUE(editor_dialog_last_changed_target());

    road_item_u* terrain = road();
    terrain->item_flags = ROAD_TERRAIN;
    // On a terrain road the signs dialog is not opened, so the code of the button itself comes
    // back and the script needs no second expect.
    EXPECT_EQ(edit(terrain, "expect 100\nclick 891\n"), EDITOR_DIALOG_EDIT_SIGNS);
}

TEST_F(road_dialogs, reset_stamps_acts_at_once_and_a_cancelled_dialog_still_records_the_change)
{
    road_item_u* r = road();
    for (int k = 0; k < 2; ++k) {
        auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(system));
        stamp->add_ref();
        stamp->set_owned(true);
        ASSERT_TRUE(r->stamps.append(stamp));
    }
    editor_dialog_set_last_changed_target(false);
    // Escape drops the typed 20, so 8 quads remain, but the stamps were already removed by button
    // 1051 and stay removed.
    EXPECT_EQ(edit(r, "expect 100\ntype 1000 20\nclick 1051\npress escape\n"), 0);
    EXPECT_EQ(r->stamps.count, 0u);
    EXPECT_EQ(r->sides[1].quad_count, 8u);
    EXPECT_TRUE(editor_dialog_last_changed_target());

    // The flag is still true from the run before and is not cleared by the test, so reading false
    // shows that the dialog sets it in both directions.
    EXPECT_EQ(edit(r, "expect 100\nclick 1051\npress escape\n"), 0);
    EXPECT_FALSE(editor_dialog_last_changed_target()) << "no stamps, no change";
}

// --- signs --------------------------------------------------------------------------------

TEST_F(road_dialogs, the_signs_fields_wait_for_a_sign_and_the_context_preselects_one)
{
    road_item_u* r = road();
    add_sign(r);
    sign_item_u* second = add_sign(r);
    second->model_index = 2;
    second->position = 0.25f;
    // The arrows take two bits per board from bit 0, the directions four bits per board from bit
    // 8. For board 1 that is arrow 2 at bit 2 and direction 3 at bit 12, together 0x3008.
    second->board_bits = 0x2 << 2 | 0x3 << 12;  // board 1: right, south
    second->board_cities_1[0].set(static_cast<unit_t*>(server->cities.data[1]));
    second->board_roads[0].set(static_cast<unit_t*>(server->roads.data[0]));

    // Without a context sign nothing is preselected, and the fields stay disabled until a sign is
    // chosen, although the road has two.
    EXPECT_TRUE(play("expect 104\npress enter\n", [&] { return edit_item_signs(nullptr, r); }));
    EXPECT_EQ(shown().entries(1070), (entries_t{{"Sign #00", 0}, {"Sign #01", 1}}));
    EXPECT_EQ(shown().entries(1020).back(), (std::pair<std::string, uint32_t>{"-------", 0xFFFFFFFF}));
    EXPECT_EQ(shown().entries(1021), (entries_t{{"Alpha", 0}, {"Beta", 1}, {"", 0xFFFFFFFF}}));
    EXPECT_EQ(shown().entries(1023), (entries_t{{"A1", 0}, {"B2", 1}, {"", 0xFFFFFFFF}}));
    for (int id : {1000, 1001, 1002, 1020, 1021, 1022, 1023, 1092, 1095, 1103})
        EXPECT_FALSE(shown().at(id).is_enabled) << id;
    EXPECT_EQ(shown().selected(1070), std::nullopt);

    // The dialog opens on board 0 of the given sign, and button 1093 turns to board 1. So shown()
    // has the city and road of board 0, and left() the arrow, direction and empty city of board 1.
    EXPECT_TRUE(play("expect 104\nclick 1093\npress enter\n", [&] { return edit_item_signs(second, r); }));
    const shown_dialog_t& d = shown();
    EXPECT_EQ(d.selected(1070), 1u);
    EXPECT_EQ(d.selected(1020), 2u);
    EXPECT_EQ(d.text(1002), "0.25000");
    EXPECT_EQ(d.text(1000), "1.00000");
    EXPECT_TRUE(d.at(1092).is_checked);
    EXPECT_EQ(d.selected(1021), 1u);
    EXPECT_EQ(d.selected(1022), 0xFFFFFFFFu);
    EXPECT_EQ(d.selected(1023), 0u);
    EXPECT_TRUE(d.at(1095).is_checked) << "board 0: no arrow";
    EXPECT_TRUE(d.at(1099).is_checked);
    const shown_dialog_t& board1 = left();
    EXPECT_TRUE(board1.at(1097).is_checked) << "board 1: right";
    EXPECT_TRUE(board1.at(1102).is_checked) << "board 1: south";
    EXPECT_FALSE(board1.at(1092).is_checked);
    EXPECT_EQ(board1.selected(1021), 0xFFFFFFFFu);
    EXPECT_EQ(second->board_bits, uint32_t(0x2 << 2 | 0x3 << 12)) << "showing writes nothing back";
    EXPECT_EQ(second->position, 0.25f);

    road_item_u* terrain = road();
    terrain->item_flags = ROAD_TERRAIN;
    // A terrain road is refused before a dialog opens, so there is nothing to play.
    EXPECT_FALSE(edit_item_signs(nullptr, terrain));
}

TEST_F(road_dialogs, the_signs_change_at_once)
{
    struct case_t {
        const char* name;
        const char* actions;
        uint32_t bits, model;
        float position, height, side_offset;
        int city_2, road;  // the board 2 references, -1 none
    };
    // In the first case board 0 gets arrow 3 and direction 1, then 1094 turns to board 2 for arrow
    // 1 at bit 4 and direction 4 at bit 16. A model sets the arrows by its kind: 0x0B is 3, 2, 0
    // for boards 0 to 2, and 0x2D is 1, 3, 2. Kind 0 leaves them as they were. An unreadable
    // height keeps the 2 typed before, and choosing -1 clears the city reference.
    const case_t cases[] = {
        {"arrows and directions of two boards", "click 1098\nclick 1100\nclick 1094\nclick 1096\nclick 1103\n",
         0x3 | 0x1 << 8 | 0x1 << 4 | 0x4 << 16, 0, 0.5f, 0.0f, 1.0f, -1, -1},
        {"a model of kind 1", "choose 1020 1\n", 0x0B, 1, 0.5f, 0.0f, 1.0f, -1, -1},
        {"a model of kind 2", "choose 1020 2\n", 0x2D, 2, 0.5f, 0.0f, 1.0f, -1, -1},
        {"a model of kind 0 keeps the arrows", "click 1097\nchoose 1020 0\n", 0x2, 0, 0.5f, 0.0f, 1.0f, -1, -1},
        {"the edits", "type 1002 0.75\ntype 1001 2\ntype 1000 -3.5\ntype 1001 x\n", 0, 0, 0.75f, 2.0f, -3.5f, -1,
         -1},
        {"cities and road of board 2", "click 1094\nchoose 1022 1\nchoose 1023 1\n", 0, 0, 0.5f, 0.0f, 1.0f, 1, 1},
        {"a city dropped", "click 1094\nchoose 1022 1\nchoose 1022 -1\n", 0, 0, 0.5f, 0.0f, 1.0f, -1, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        road_item_u* r = road();
        editor_dialog_set_last_changed_target(false);
        // The new sign is selected as soon as 1050 adds it, so the actions that follow reach its
        // fields without a choice in list 1070.
        EXPECT_TRUE(play(std::string("expect 104\nclick 1050\n") + c.actions + "press enter\n",
                         [&] { return edit_item_signs(nullptr, r); }));
        ASSERT_EQ(r->signs.count, 1u);
        const sign_item_u* s = r->signs.data[0];
        EXPECT_EQ(s->board_bits, c.bits);
        EXPECT_EQ(s->model_index, c.model);
        EXPECT_FLOAT_EQ(s->position, c.position);
        EXPECT_FLOAT_EQ(s->height, c.height);
        EXPECT_FLOAT_EQ(s->side_offset, c.side_offset);
        EXPECT_EQ(s->board_cities_2[2].get(), c.city_2 < 0 ? nullptr : server->cities.data[c.city_2]);
        EXPECT_EQ(s->board_roads[2].get(), c.road < 0 ? nullptr : server->roads.data[c.road]);
        EXPECT_TRUE(editor_dialog_last_changed_target());
    }
}

TEST_F(road_dialogs, add_selects_the_new_sign_and_remove_destroys_the_chosen_one)
{
    road_item_u* r = road();
    sign_item_u* kept = add_sign(r);
    add_sign(r);
    // The second sign is chosen and removed, then a new one is added, so the count ends at two
    // again. The first sign must be the same object as before, and the new one has the default
    // position 0.5.
    EXPECT_TRUE(play("expect 104\nchoose 1070 1\nclick 1051\nclick 1050\npress enter\n",
                     [&] { return edit_item_signs(nullptr, r); }));
    ASSERT_EQ(r->signs.count, 2u);
    EXPECT_EQ(r->signs.data[0], kept);
    EXPECT_FLOAT_EQ(r->signs.data[1]->position, 0.5f);
    // The selection moved to the new sign at position 1, which is why the fields are enabled at
    // closing.
    EXPECT_EQ(left().selected(1070), 1u);
    EXPECT_TRUE(left().at(1000).is_enabled);
}

}  // namespace
}  // namespace zelvo
