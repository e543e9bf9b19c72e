// The model item's and the buildings row's property dialogs, over model lists whose
// descriptors the test writes.
#include <gtest/gtest.h>

#include <string>

#include "game/editor/dialogs/tests/item_dialog_world.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/models/model_item.h"
#include "game/world/network/node_item.h"

namespace zelvo {
namespace {

using entries_t = std::vector<std::pair<std::string, uint32_t>>;

// Two models with different numbers of looks, so that a change of model must also change the list
// of looks: model 0 has two, model 1 has one.
class model_dialog : public item_dialog_world {
protected:
    void SetUp() override
    {
        item_dialog_world::SetUp();
        if (HasFatalFailure()) return;
        server->models.data = new model_def_t[2];
        server->models.count = 2;
        server->models[0].model.set(model({"red", "blue"}));
        server->models[1].model.set(model({"only"}));
    }

    // Each call makes a new item on a new node. The look and the level of detail are not 0, so a
    // dialog that merely showed its first entries would fail.
    model_item_u* model_item()
    {
        auto* m = add<model_item_u>();
        m->node.set(add_node(vec3_t(1, 2, 3)));
        m->model = 0;
        m->look = 1;
        m->rotation = vec3_t(0, 90, 0);
        m->scale = vec3_t(1, 1, 2);
        m->lod_class = 2;
        return m;
    }
};

TEST_F(model_dialog, shows_the_node_position_the_model_and_its_variants_and_refills_them_on_a_model_change)
{
    model_item_u* m = model_item();
    // The script picks model 1 and then escapes, so one play gives both lists: shown() has the
    // looks of model 0 and left() those of model 1, while the result 0 means that nothing was
    // stored.
    EXPECT_EQ(play("expect 105\nchoose 1020 1\npress escape\n", [&] { return m->edit_properties(1); }), 0);
    const shown_dialog_t& d = shown();
    EXPECT_EQ(d.text(1000), "1.00000");
    EXPECT_EQ(d.text(1002), "3.00000");
    EXPECT_EQ(d.text(1004), "90.00000");
    EXPECT_EQ(d.text(1008), "2.00000");
    EXPECT_EQ(d.entries(1020).size(), 2u);
    EXPECT_EQ(d.selected(1020), 0u);
    EXPECT_EQ(d.entries(1021), (entries_t{{"red", 0}, {"blue", 1}}));
    EXPECT_EQ(d.selected(1021), 1u);
    EXPECT_EQ(d.selected(1022), 2u);
    EXPECT_EQ(left().entries(1021), (entries_t{{"only", 0}}));
    // Look 1 does not exist in the new model, so the selection falls back to the first entry.
    EXPECT_EQ(left().selected(1021), 0u);
    EXPECT_EQ(m->model, 0u) << "cancelled";
}

TEST_F(model_dialog, stores_the_position_on_the_node_and_the_item_fields)
{
    // What the script does, followed by the result and the full state expected of the item, so
    // that a field changed by mistake also fails the case.
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        vec3_t position, rotation, scale;
        uint32_t model, look, lod;
    };
    const vec3_t at(1, 2, 3), turned(0, 90, 0), scaled(1, 1, 2);
    // Controls 1000 to 1002 are the position, 1003 to 1005 the rotation and 1006 to 1008 the
    // scale, so typing 12.5 into 1005 changes the rotation's z. Escape answers 0, enter 1 and
    // button 890 answers 2, which stores as well.
    const case_t cases[] = {
        {"cancelled", "type 1000 9\nchoose 1020 1\npress escape\n", 0, at, turned, scaled, 0, 1, 2},
        {"position, rotation and scale", "type 1000 -4\ntype 1005 12.5\ntype 1006 0.5\npress enter\n", 1,
         vec3_t(-4, 2, 3), vec3_t(0, 90, 12.5f), vec3_t(0.5f, 1, 2), 0, 1, 2},
        {"another model takes its first variant", "choose 1020 1\nchoose 1022 4\nclick 890\n", 2, at, turned, scaled,
         1, 0, 4},
        {"a variant", "choose 1021 0\npress enter\n", 1, at, turned, scaled, 0, 0, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh item for each case, so that no case starts from what another stored.
        model_item_u* m = model_item();
        EXPECT_EQ(play(std::string("expect 105\n") + c.actions, [&] { return m->edit_properties(1); }), c.result);
        EXPECT_EQ(m->node.get()->position, c.position);
        EXPECT_EQ(m->rotation, c.rotation);
        EXPECT_EQ(m->scale, c.scale);
        EXPECT_EQ(m->model, c.model);
        EXPECT_EQ(m->look, c.look);
        EXPECT_EQ(m->lod_class, c.lod);
    }
}

// Three building models of which the middle one has no descriptor. The list skips it, so an
// entry's place and its data differ: the second entry carries 2.
class buildings_dialog : public item_dialog_world {
protected:
    void SetUp() override
    {
        item_dialog_world::SetUp();
        if (HasFatalFailure()) return;
        server->building_models.data = new building_model_t[3];
        server->building_models.count = 3;
        server->building_models[0].model.set(model({"brick", "plaster", "wood"}));
        server->building_models[2].model.set(model({"glass"}));  // 1 has no descriptor
        server->building_schemes.data = new building_scheme_t[2];
        server->building_schemes.count = 2;
        server->building_schemes[0].name = "town";
        server->building_schemes[1].name = "village";
        // These items take the save indexes 0 to 2, so the first row made by a test gets 3, the
        // number in the expected caption.
        for (int i = 0; i < 3; ++i) add_item();  // the row is item 3
    }

    // Values at the edges: look 7 lies past the three looks of building 0, the seed is -2 when
    // read as signed, and the length is not 0, so a new layout can be told from an untouched row.
    buildings_item_u* row()
    {
        auto* b = add<buildings_item_u>();
        b->scheme = 1;
        b->first_building = 0;
        b->first_look = 7;
        b->random_seed = 0xFFFFFFFEu;
        b->length = 37.5f;
        b->lod_class = 1;
        b->item_flags = BUILDINGS_NO_ACCESSORY;
        return b;
    }
};

TEST_F(buildings_dialog, shows_schemes_buildings_with_descriptors_their_looks_and_the_row)
{
    buildings_item_u* b = row();
    // The script chooses by an entry's data, not by its place: 2 picks the glass building, while
    // the entry at place 2 is " Generic".
    EXPECT_EQ(play("expect 110\nchoose 1021 2\npress escape\n", [&] { return b->edit_properties(1); }), 0);
    const shown_dialog_t& d = shown();
    EXPECT_EQ(d.entries(1020), (entries_t{{"town", 0}, {"village", 1}}));
    EXPECT_EQ(d.selected(1020), 1u);
    const entries_t& buildings = d.entries(1021);
    ASSERT_EQ(buildings.size(), 3u) << "the model without a descriptor is left out";
    EXPECT_EQ(buildings[0].second, 0u);
    EXPECT_EQ(buildings[1].second, 2u);
    // The generic entry comes last and carries 0xFFFFFFFF, the data that is also selected below
    // for a row with BUILDINGS_NO_FIRST.
    EXPECT_EQ(buildings[2], (std::pair<std::string, uint32_t>{" Generic", 0xFFFFFFFFu}));
    EXPECT_EQ(d.entries(1022), (entries_t{{"brick", 0}, {"plaster", 1}, {"wood", 2}}));
    EXPECT_EQ(d.selected(1022), 0u) << "a first look past the looks shows look 0";
    EXPECT_EQ(d.text(902), "Edge index : 3    length : 37.50 m");
    EXPECT_EQ(d.text(1000), "-2") << "the seed shown signed";
    EXPECT_EQ(d.selected(1023), 1u);
    EXPECT_TRUE(d.at(1130).is_checked);
    EXPECT_EQ(left().entries(1022), (entries_t{{"glass", 0}}));
    EXPECT_EQ(b->length, 37.5f) << "cancelled: the row stays";

    // The same row can be used again because the first play was cancelled. The second play
    // replaces the pictures, so the checks after it call shown() anew instead of using d.
    b->first_building = BUILDINGS_NO_FIRST;
    play("expect 110\npress escape\n", [&] { return b->edit_properties(1); });
    EXPECT_EQ(shown().entries(1022), (entries_t{{" Generic", 0xFFFFFFFFu}}));
    EXPECT_EQ(shown().selected(1021), 0xFFFFFFFFu);
}

TEST_F(buildings_dialog, stores_the_row_and_lays_it_out_anew_after_ok_and_use_as_defaults)
{
    // The length tells whether the row was laid out anew: 0 after any store, even one without a
    // change, and 37.5 after a cancel.
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        uint32_t scheme, first, look, seed, flags;
        float length;
    };
    // Confirming without a change still turns look 7 into 0, because the dialog stores the look it
    // showed. The seed survives its signed display: -2 goes back as 0xFFFFFFFE, and 4000000000,
    // above the signed limit of 2147483647, is kept whole. Choosing generic sets both the building
    // and the look to 0xFFFFFFFF.
    const case_t cases[] = {
        {"cancelled", "choose 1020 0\ntype 1000 5\nclick 1130\npress escape\n", 0, 1, 0, 7, 0xFFFFFFFEu,
         BUILDINGS_NO_ACCESSORY, 37.5f},
        {"confirmed as shown", "press enter\n", 1, 1, 0, 0, 0xFFFFFFFEu, BUILDINGS_NO_ACCESSORY, 0.0f},
        {"scheme, building, look, seed, flag", "choose 1020 0\nchoose 1021 2\nchoose 1022 0\ntype 1000 12345\n"
                                               "click 1130\npress enter\n",
         1, 0, 2, 0, 12345, 0, 0.0f},
        {"a seed past the signed range", "type 1000 4000000000\nclick 890\n", 2, 1, 0, 0, 4000000000u,
         BUILDINGS_NO_ACCESSORY, 0.0f},
        {"generic", "choose 1021 -1\npress enter\n", 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu,
         BUILDINGS_NO_ACCESSORY, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        buildings_item_u* b = row();
        EXPECT_EQ(play(std::string("expect 110\n") + c.actions, [&] { return b->edit_properties(1); }), c.result);
        EXPECT_EQ(b->scheme, c.scheme);
        EXPECT_EQ(b->first_building, c.first);
        EXPECT_EQ(b->first_look, c.look);
        EXPECT_EQ(b->random_seed, c.seed);
        EXPECT_EQ(b->item_flags, c.flags);
        EXPECT_EQ(b->length, c.length);
    }

    // A first building the list leaves out (no descriptor) offers no looks: OK keeps both.
    buildings_item_u* b = row();
    // Building 1 is the one without a descriptor, so neither list has an entry to select. Unlike
    // look 7 above, which became 0, look 2 must stay as it was.
    b->first_building = 1;
    b->first_look = 2;
    EXPECT_EQ(play("expect 110\npress enter\n", [&] { return b->edit_properties(1); }), 1);
    EXPECT_TRUE(shown().entries(1022).empty());
    EXPECT_EQ(b->first_building, 1u);
    EXPECT_EQ(b->first_look, 2u);
}

}  // namespace
}  // namespace zelvo
