// The prefab's quick and full property dialogs over a prefab list of two: prefab 0 with
// the looks "day" and "night" and three exits, of which 0 and 2 have terrain sides; prefab
// 1 with the look "plain" and two exits without terrain sides.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/tests/item_dialog_world.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_item.h"

namespace zelvo {
namespace {

using entries_t = std::vector<std::pair<std::string, uint32_t>>;

// Runs the prefab's two dialogs by script: the quick form, opened with argument 1, and the full
// form, opened with 0. The quick form holds its edits until it is confirmed. The full form writes
// terrain and light types at once and the remaining controls on confirmation, so its tests read
// the last-changed flag too. shown() gives the controls at opening and left() gives them at
// closing, after lists were refilled. The prefab helper makes a fresh item for a case, with its
// nodes off their proper places so that a re-placement can be seen.
class prefab_dialogs : public item_dialog_world {
protected:
    void SetUp() override
    {
        item_dialog_world::SetUp();
        if (HasFatalFailure()) return;
        // Each entry lists the looks and then the number of edge points per exit. A zero means the
        // exit has no terrain side, so exit 1 of prefab 0 is missing from the terrain node list.
        set_prefabs({{{"day", "night"}, {3, 0, 2}}, {{"plain"}, {0, 0}}});
        server->terrain_profiles.data = new terrain_profile_t[2];
        server->terrain_profiles.count = 2;
        server->terrain_profiles[0].name = "meadow";
        server->terrain_profiles[1].name = "flat";
        server->terrain_materials.block = new material_tie_t[3];
        server->terrain_materials.count = 2;
        server->vegetation_schemes.data = new vegetation_scheme_t[1];
        server->vegetation_schemes.count = 1;
        server->vegetation_schemes[0].name = "bushes";
        server->tr_lights.data = new tr_light_def_t[4];
        server->tr_lights.count = 4;
        const char* lights[] = {"none", "small", "large", "blinking"};
        for (int i = 0; i < 4; ++i) server->tr_lights[i].name = lights[i];
    }

    // A prefab of the list entry on new nodes, one per exit, away from where the prefab
    // places them.
    prefab_item_u* prefab(uint32_t index, uint32_t exits)
    {
        auto* p = add<prefab_item_u>();
        p->prefab = index;
        // The nodes stand at x 100, 101 and so on. Node 1 leaves its spot when the prefab is
        // placed about node 0, which the last test uses to detect it.
        for (uint32_t k = 0; k < exits; ++k) p->nodes[k].set(add_node(vec3_t(100.0f + float(k), 0, 0)));
        return p;
    }
};

TEST_F(prefab_dialogs, the_quick_form_shows_the_model_its_looks_and_origins_and_follows_a_model_change)
{
    prefab_item_u* p = prefab(0, 3);
    p->look = 1;
    // Three exits allow origins 0 to 2, so 5 is out of range on purpose: the list falls back to 2
    // while the stored value stays 5.
    p->origin = 5;
    p->rotation_y = 30;
    p->rotation_z = -10;
    EXPECT_EQ(play("expect 103\nchoose 1020 1\npress escape\n", [&] { return p->edit_properties(1); }), 0);
    const shown_dialog_t& d = shown();
    ASSERT_EQ(d.entries(1020).size(), 2u);
    EXPECT_NE(d.entries(1020)[0].first.find("/dlg/m"), std::string::npos) << "the prefab model's name";
    EXPECT_EQ(d.selected(1020), 0u);
    EXPECT_EQ(d.entries(1021), (entries_t{{"day", 0}, {"night", 1}}));
    EXPECT_EQ(d.selected(1021), 1u);
    EXPECT_EQ(d.entries(1022), (entries_t{{"0", 0}, {"1", 1}, {"2", 2}}));
    EXPECT_EQ(d.selected(1022), 2u) << "an origin past the exits shows the last";
    // The controls run against the field order: 1001 is the rotation about y and 1000 the one
    // about z.
    EXPECT_EQ(d.text(1001), "30");
    EXPECT_EQ(d.text(1000), "-10");

    // Choosing prefab 1 refills both lists, so they must be read from left(). The look falls back
    // to 0 and the origin to 1, the last of two exits, since the former selections are past the
    // new ends.
    const shown_dialog_t& changed = left();
    EXPECT_EQ(changed.entries(1021), (entries_t{{"plain", 0}}));
    EXPECT_EQ(changed.selected(1021), 0u);
    EXPECT_EQ(changed.entries(1022), (entries_t{{"0", 0}, {"1", 1}}));
    EXPECT_EQ(changed.selected(1022), 1u);
    EXPECT_EQ(p->prefab, 0u) << "cancelled";
    EXPECT_EQ(p->origin, 5);
}

TEST_F(prefab_dialogs, the_quick_form_stores_model_origin_and_rotations_but_never_the_look)
{
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        uint32_t prefab;
        int16_t origin, rotation_y, rotation_z;
    };
    // 40000 does not fit the 16-bit rotation, whose maximum is 32767, so 30 stays, while the
    // origin chosen in the same run is stored. That run closes with button 890, which answers 2
    // instead of 1.
    const case_t cases[] = {
        {"cancelled", "choose 1022 0\ntype 1001 45\npress escape\n", 0, 0, 1, 30, -10},
        {"origin and rotations", "choose 1022 2\ntype 1001 -90\ntype 1000 15\npress enter\n", 1, 0, 2, -90, 15},
        {"a rotation out of range keeps its value", "type 1001 40000\nchoose 1022 0\nclick 890\n", 2, 0, 0, 30, -10},
        {"another model", "choose 1020 1\nchoose 1021 0\nchoose 1022 0\npress enter\n", 1, 1, 0, 30, -10},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        prefab_item_u* p = prefab(0, 3);
        p->look = 1;
        p->origin = 1;
        p->rotation_y = 30;
        p->rotation_z = -10;
        EXPECT_EQ(play(std::string("expect 103\n") + c.actions, [&] { return p->edit_properties(1); }), c.result);
        EXPECT_EQ(p->prefab, c.prefab);
        EXPECT_EQ(p->origin, c.origin);
        EXPECT_EQ(p->rotation_y, c.rotation_y);
        EXPECT_EQ(p->rotation_z, c.rotation_z);
        EXPECT_EQ(p->look, 1u) << "the quick form never stores the look";
    }
}

TEST_F(prefab_dialogs, the_full_form_lists_the_terrain_nodes_and_shows_the_current_one)
{
    prefab_item_u* p = prefab(0, 3);
    p->look = 1;
    p->origin = 2;
    // The high byte 0x01 is the profile and the low byte 0x12 is 18, so one field feeds both the
    // profile list 1023 and the text 1000.
    p->terrain[0] = 0x0112;  // profile 1, 18 quads
    p->profile_coef[0] = 0.75f;
    p->terrain_material[0] = 1;
    // The stored -1 widens to 0xFFFFFFFF, the value of the " None" entry, and so selects it.
    p->vegetation[0] = -1;
    // Four bits per node, the lowest for node 0: the digits 0, 1, 2 and 3 read from the right.
    // Node 3 does not exist here, yet its list still shows its digit and is merely disabled.
    p->light_types = 0x3210;
    p->item_flags = PREFAB_FLAG_HIDDEN_IN_UI_MAP | PREFAB_FLAG_STATE_BORDER;
    p->lod_class = 3;
    EXPECT_EQ(play("expect 101\npress escape\n", [&] { return p->edit_properties(0); }), 0);
    const shown_dialog_t& d = shown();
    EXPECT_FALSE(d.at(1020).is_enabled) << "the model is not changed here";
    EXPECT_EQ(d.selected(1020), 0u);
    EXPECT_EQ(d.entries(1030), (entries_t{{"day", 0}, {"night", 1}}));
    EXPECT_EQ(d.selected(1030), 1u);
    EXPECT_EQ(d.entries(1021), (entries_t{{"0", 0}, {"2", 2}})) << "only exits with edge points";
    EXPECT_EQ(d.selected(1021), 0u);
    EXPECT_EQ(d.text(1000), "18");
    EXPECT_EQ(d.text(1001), "0.75000");
    EXPECT_EQ(d.selected(1022), 1u);
    EXPECT_EQ(d.entries(1023), (entries_t{{"meadow", 0}, {"flat", 1}}));
    EXPECT_EQ(d.selected(1023), 1u);
    EXPECT_EQ(d.entries(1024), (entries_t{{"bushes", 0}, {" None", 0xFFFFFFFFu}}));
    EXPECT_EQ(d.selected(1024), 0xFFFFFFFFu);
    // The origin appears as a plain text in the full form and cannot be edited there.
    EXPECT_EQ(d.text(1004), "2");
    EXPECT_FALSE(d.at(1004).is_enabled);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(d.selected(1025 + k), uint32_t(k)) << "the light type nibble of node k";
        EXPECT_EQ(d.at(1025 + k).is_enabled, k < 3) << "only the nodes the prefab has";
    }
    EXPECT_FALSE(d.at(1130).is_checked);
    EXPECT_FALSE(d.at(1131).is_checked);
    EXPECT_FALSE(d.at(1132).is_checked) << "'Show in ui map' is the hidden flag inverted";
    EXPECT_TRUE(d.at(1133).is_checked);
    EXPECT_EQ(d.selected(1029), 3u);

    // Without an exit with a terrain side the terrain controls are off.
    prefab_item_u* plain = prefab(1, 2);
    play("expect 101\npress escape\n", [&] { return plain->edit_properties(0); });
    for (int id : {1021, 1022, 1023, 1024, 1000, 1001}) EXPECT_FALSE(shown().at(id).is_enabled) << id;
    EXPECT_TRUE(shown().entries(1021).empty());
    // Two exits leave the light lists 1025 and 1026 on and turn 1027 off, independent of the
    // missing terrain sides.
    EXPECT_FALSE(shown().at(1027).is_enabled);
    EXPECT_TRUE(shown().at(1026).is_enabled);

    // A node's light type has four bits: of seventeen types only the first sixteen are offered.
    delete[] server->tr_lights.data;
    server->tr_lights.data = new tr_light_def_t[17];
    server->tr_lights.count = 17;
    for (int i = 0; i < 17; ++i) server->tr_lights[i].name = ("light " + std::to_string(i)).c_str();
    play("expect 101\npress escape\n", [&] { return p->edit_properties(0); });
    ASSERT_EQ(shown().entries(1025).size(), 16u);
    EXPECT_EQ(shown().entries(1025).back().second, 15u);
}

TEST_F(prefab_dialogs, the_full_form_writes_the_terrain_at_once_and_the_rest_when_confirmed)
{
    // The members ending in 2 are expected values for exit 2, the one chosen in the terrain cases.
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        bool is_changed_at_once;
        uint32_t terrain2;
        float coef2;
        int16_t material2, vegetation2;
        uint16_t light_types;
        uint32_t look, flags;
        int16_t rotation_y;
    };
    const uint32_t hidden = PREFAB_FLAG_HIDDEN_IN_UI_MAP;
    // In the first case 300 quads and profile 1 give 0x012C: the low byte 0x2C is 44, which is 300
    // less 256, and the high byte is the profile. The look and the check box changed in the same
    // script are lost with escape. In the second, list 1026 belongs to node 1, so type 3 lands in
    // the second digit as 0x0030.
    const case_t cases[] = {
        {"node 2's terrain, then cancelled",
         "choose 1021 2\ntype 1000 300\ntype 1001 2.5\nchoose 1022 1\nchoose 1023 1\nchoose 1024 0\n"
         "choose 1030 0\nclick 1130\npress escape\n",
         0, true, 0x012C, 2.5f, 1, 0, 0, 1, hidden, 5},
        {"a light type, then cancelled", "choose 1026 3\npress escape\n", 0, true, 0, 1.0f, 0, -1, 0x0030, 1, hidden, 5},
        {"written back as it was", "choose 1021 2\ntype 1000 7\ntype 1000 0\npress escape\n", 0, false, 0, 1.0f, 0, -1,
         0, 1, hidden, 5},
        {"the stored controls", "choose 1030 0\nclick 1130\nclick 1131\nclick 1132\nclick 1133\ntype 1002 -45\n"
                                "press enter\n",
         1, false, 0, 1.0f, 0, -1, 0, 0, PREFAB_FLAG_TRAFFIC_LIGHTS | PREFAB_FLAG_NO_BOUNDARY | PREFAB_FLAG_STATE_BORDER,
         -45},
        {"use as defaults", "click 1132\nclick 890\n", 2, false, 0, 1.0f, 0, -1, 0, 1, 0, 5},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        prefab_item_u* p = prefab(0, 3);
        p->look = 1;
        p->rotation_y = 5;
        p->item_flags = hidden;
        const vec3_t away = p->nodes[1].get()->position;
        // Cleared first, so the value read after the run comes from this case. Typing 7 and then 0
        // leaves it false: the end state is compared with the start, not the single writes.
        editor_dialog_set_last_changed_target(false);
        EXPECT_EQ(play(std::string("expect 101\n") + c.actions, [&] { return p->edit_properties(0); }), c.result);
        EXPECT_EQ(editor_dialog_last_changed_target(), c.is_changed_at_once);
        EXPECT_EQ(p->terrain[2], c.terrain2);
        EXPECT_EQ(p->profile_coef[2], c.coef2);
        EXPECT_EQ(p->terrain_material[2], c.material2);
        EXPECT_EQ(p->vegetation[2], c.vegetation2);
        EXPECT_EQ(p->light_types, c.light_types);
        EXPECT_EQ(p->terrain[0], 0u) << "node 0 untouched";
        EXPECT_EQ(p->look, c.look);
        EXPECT_EQ(p->item_flags, c.flags);
        EXPECT_EQ(p->rotation_y, c.rotation_y);
        EXPECT_EQ(p->prefab, 0u) << "the full form never changes the model";
        // A confirmed dialog re-places the nodes, and so does a cancelled one whose terrain or
        // light types differ at the end. The case written back as it was is neither, so node 1
        // stays at its far position.
        const bool is_replaced = c.result >= 1 || c.is_changed_at_once;
        EXPECT_EQ(p->nodes[1].get()->position != away, is_replaced) << "re-placed about node 0 when changed";
    }
}

}  // namespace
}  // namespace zelvo
