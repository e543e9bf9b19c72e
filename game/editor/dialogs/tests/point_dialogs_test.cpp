// The point items' property dialogs: service points, mission points, cities, areas without
// weather, movers and quest points, with the world data's lists of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/tests/item_dialog_world.h"
#include "game/management/mission_data_units.h"
#include "game/management/world_data_units.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {
namespace {

using entries_t = std::vector<std::pair<std::string, uint32_t>>;
using point_dialogs = item_dialog_world;

// Runs the property dialogs of the point items by script and compares what they displayed with
// what the item holds afterwards. Most edits wait for enter and are dropped by escape. The mover's
// node buttons and the quest point's controls act at once instead, so those tests also read the
// last-changed flag, which tells that a cancelled run altered the item. shown() holds the controls
// as they were on opening, before the script acted. The translation callback here knows one key
// and returns other keys unchanged.
const char* translate(const char* key)
{
    return strcmp(key, "city_north") == 0 ? "Northtown" : key;
}

TEST_F(point_dialogs, a_service_point_offers_the_eight_kinds_and_stores_only_a_chosen_one)
{
    auto* point = add<services_item_u>();
    // Starting from position 5 makes both checks meaningful: the list must preselect the hotel,
    // and the chosen 2 must replace it.
    point->kind = SERVICE_HOTEL;
    EXPECT_EQ(play("expect 109\nchoose 1020 2\npress enter\n", [&] { return point->edit_properties(1); }), 1);
    EXPECT_EQ(shown().entries(1020),
              (entries_t{{"Gas station", 0}, {"Service station", 1}, {"Truck Stop", 2}, {"Scales station", 3},
                         {"Truck Dealer", 4}, {"Hotel", 5}, {"Custom check", 6}, {"Photo point", 7}}));
    EXPECT_EQ(shown().selected(1020), 5u);
    EXPECT_EQ(point->kind, uint32_t(SERVICE_TRUCK_STOP));

    // The choice of 7 is dropped by escape, so the kind stored by the run before is still there.
    EXPECT_EQ(play("expect 109\nchoose 1020 7\npress escape\n", [&] { return point->edit_properties(1); }), 0);
    EXPECT_EQ(point->kind, uint32_t(SERVICE_TRUCK_STOP));

    point->kind = 9;  // a kind without a name: nothing selected, nothing stored
    EXPECT_EQ(play("expect 109\npress enter\n", [&] { return point->edit_properties(1); }), 1);
    EXPECT_EQ(shown().selected(1020), std::nullopt);
    EXPECT_EQ(point->kind, 9u);
}

TEST_F(point_dialogs, mission_points_and_cities_choose_from_the_translated_definitions)
{
    lcl_api_request();
    // The callback is global to the localization library, so the test takes it back and releases
    // the library at its end.
    lcl_callback(&translate);
    auto* alpha = add_unit<company_data_u>(&server->companies, "company.alpha");
    alpha->name = "Alpha Freight";
    auto* beta = add_unit<company_data_u>(&server->companies, "company.beta");
    beta->name = "Beta Logistics";
    auto* north = add_unit<city_data_u>(&server->cities, "city.north");
    // The text between the @@ marks is the key: translate receives "city_north" and the list shows
    // "Northtown". "Southville" has no marks and appears as it is.
    north->city_name = "@@city_north@@";
    auto* south = add_unit<city_data_u>(&server->cities, "city.south");
    south->city_name = "Southville";

    auto* point = add<mission_point_item_u>();
    // Beta is at position 1, so the preselection can be told from a default of 0, and choosing 0
    // later is a real change.
    point->set_company(beta);
    EXPECT_EQ(play("expect 114\nchoose 1020 0\npress escape\n", [&] { return point->edit_properties(1); }), 0);
    EXPECT_EQ(shown().entries(1020), (entries_t{{"Alpha Freight", 0}, {"Beta Logistics", 1}}));
    EXPECT_EQ(shown().selected(1020), 1u);
    EXPECT_EQ(point->company.get(), beta);
    EXPECT_EQ(play("expect 114\nchoose 1020 0\npress enter\n", [&] { return point->edit_properties(1); }), 1);
    EXPECT_EQ(point->company.get(), alpha);
    EXPECT_NE(point->get_company_token(), 0u) << "the token follows the company";

    auto* city = add<city_item_u>();
    city->width = 250.0f;
    city->depth = 80.0f;
    EXPECT_EQ(play("expect 115\npress escape\n", [&] { return city->edit_properties(1); }), 0);
    EXPECT_EQ(shown().entries(1020), (entries_t{{"Northtown", 0}, {"Southville", 1}}));
    EXPECT_EQ(shown().selected(1020), std::nullopt) << "no city yet";
    EXPECT_EQ(shown().text(1000), "250.00000");
    EXPECT_EQ(shown().text(1001), "80.00000");
    // The fields are stored one by one: 300 replaces the width, while the unreadable "x" leaves
    // the depth at 80 and does not stop the dialog from answering 1.
    EXPECT_EQ(play("expect 115\ntype 1000 300\ntype 1001 x\npress enter\n", [&] { return city->edit_properties(1); }),
              1);
    EXPECT_EQ(city->city.get(), nullptr) << "no entry chosen, no city stored";
    EXPECT_EQ(city->width, 300.0f);
    EXPECT_EQ(city->depth, 80.0f);
    EXPECT_EQ(play("expect 115\nchoose 1020 0\ntype 1001 120\npress enter\n", [&] { return city->edit_properties(1); }),
              1);
    EXPECT_EQ(city->city.get(), north);
    EXPECT_EQ(city->depth, 120.0f);
    // The callback is cleared before the library is released, so that no later test is translated
    // through this one.
    lcl_callback(nullptr);
    lcl_api_release();
}

TEST_F(point_dialogs, an_area_without_weather_stores_width_and_depth)
{
    auto* area = add<no_weather_item_u>();
    EXPECT_EQ(play("expect 117\ntype 1000 40\ntype 1001 60.5\npress escape\n", [&] { return area->edit_properties(1); }),
              0);
    // The text shows the value the area was created with, not the typed 40, because shown() is
    // taken before the script types.
    EXPECT_EQ(shown().text(1000), "100.00000");
    EXPECT_EQ(area->width, 100.0f);
    EXPECT_EQ(play("expect 117\ntype 1000 40\ntype 1001 60.5\npress enter\n", [&] { return area->edit_properties(1); }),
              1);
    EXPECT_EQ(area->width, 40.0f);
    EXPECT_EQ(area->depth, 60.5f);
}

TEST_F(point_dialogs, a_mover_shows_and_stores_its_fields_and_flags)
{
    server->movers.data = new mover_def_t[2];
    server->movers.count = 2;
    auto* mover = add<mover_item_u>(add_node(vec3_t(0, 0, 0)));
    // The argument 1 makes the call answer -1 without opening a dialog, so it needs no script. The
    // runs below pass 0.
    EXPECT_EQ(mover->edit_properties(1), -1) << "from the editor's tools: no dialog";
    mover->mover_model = 1;
    mover->speed = 2.5f;
    mover->delay = 4.0f;
    mover->item_flags = MOVER_BOUNCE;
    // The script touches the model, both numbers, a check box and the LOD list before escape, so a
    // field written too early would show up in the checks below.
    EXPECT_EQ(play("expect 112\nchoose 1020 0\ntype 1000 9\ntype 1001 1\nclick 1130\nchoose 1021 3\npress escape\n",
                   [&] { return mover->edit_properties(0); }),
              0);
    EXPECT_EQ(shown().entries(1020).size(), 2u);
    EXPECT_EQ(shown().selected(1020), 1u);
    EXPECT_EQ(shown().text(1000), "2.50000");
    EXPECT_EQ(shown().text(1001), "4.00000");
    // Entry k belongs to control 1130 + k, so the single true at index 2 is check box 1132, the
    // bounce flag set above.
    const bool checked[] = {false, false, true, false, false};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(shown().at(1130 + k).is_checked, checked[k]) << 1130 + k;
    EXPECT_EQ(mover->mover_model, 1u) << "cancelled: nothing stored";
    EXPECT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->delay, 4.0f);
    EXPECT_EQ(mover->item_flags, MOVER_BOUNCE);
    EXPECT_EQ(mover->lod_class, 0u);

    struct case_t {
        int check;
        uint32_t bit;
    };
    const case_t flags[] = {{1130, MOVER_ACTIVE_DAY},
                            {1131, MOVER_ACTIVE_NIGHT},
                            {1132, MOVER_BOUNCE},
                            {1133, MOVER_FOLLOW_DIR},
                            {1134, MOVER_CURVED}};
    for (const case_t& c : flags) {
        SCOPED_TRACE(c.check);
        // Resetting the flags keeps the cases independent, since a confirmed click is stored.
        mover->item_flags = MOVER_BOUNCE;
        const std::string script = "expect 112\nclick " + std::to_string(c.check) + "\npress enter\n";
        EXPECT_EQ(play(script, [&] { return mover->edit_properties(0); }), 1);
        // A click toggles one bit. For 1132 that clears the flag, as MOVER_BOUNCE ^ MOVER_BOUNCE
        // is 0; for the other boxes the new bit joins MOVER_BOUNCE.
        EXPECT_EQ(mover->item_flags, MOVER_BOUNCE ^ c.bit);
    }
    EXPECT_EQ(play("expect 112\nchoose 1020 0\ntype 1000 7\ntype 1001 0.5\nchoose 1021 4\npress enter\n",
                   [&] { return mover->edit_properties(0); }),
              1);
    EXPECT_EQ(mover->mover_model, 0u);
    EXPECT_EQ(mover->speed, 7.0f);
    EXPECT_EQ(mover->delay, 0.5f);
    EXPECT_EQ(mover->lod_class, 4u);
}

TEST_F(point_dialogs, node_buttons_change_a_mover_at_once_and_the_run_records_it)
{
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        int added;
        bool is_recorded;
    };
    // The result tells how the dialog was closed, while is_recorded tells whether the nodes differ
    // at the end. A node appended and then cancelled therefore gives 0 and true, and one appended
    // and removed again gives 0 and false.
    const case_t cases[] = {
        {"appended, then cancelled", "click 1050\npress escape\n", 0, 1, true},
        {"appended twice", "click 1050\nclick 1050\npress enter\n", 1, 2, true},
        {"appended and removed again", "click 1050\nclick 1051\npress escape\n", 0, 0, false},
        {"the last of two nodes stays", "click 1051\npress escape\n", 0, 0, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Node changes survive escape, so reusing one mover would carry them into the next case.
        auto* mover = add<mover_item_u>(add_node(vec3_t(0, 0, 0)));
        const uint32_t before = mover->nodes.count;
        // The flag is global and would otherwise still hold the answer of an earlier run.
        editor_dialog_set_last_changed_target(false);
        EXPECT_EQ(play(std::string("expect 112\n") + c.actions, [&] { return mover->edit_properties(0); }), c.result);
        EXPECT_EQ(int(mover->nodes.count) - int(before), c.added);
        EXPECT_EQ(editor_dialog_last_changed_target(), c.is_recorded);
    }

    // The last node removed and one appended in its place: the same count (and often the
    // same memory), but the node stands elsewhere.
    auto* mover = add<mover_item_u>(add_node(vec3_t(0, 0, 0)));
    // The dialog refuses to remove one of the last two nodes, so a third is needed before the
    // remove button has an effect.
    mover->append_node();
    const uint32_t count = mover->nodes.count;
    // With two nodes the remove click would do nothing and the append click would add one, so the
    // test would be checking something else.
    ASSERT_GE(count, 3u);
    node_item_u* last = static_cast<node_item_u*>(mover->nodes.data[count - 1]);
    // The old node is put away from where a new one is appended. The count is the same before and
    // after the run, so the change can be noticed only by looking at the nodes themselves.
    last->position = vec3_t(100, 0, 100);
    editor_dialog_set_last_changed_target(false);
    EXPECT_EQ(play("expect 112\nclick 1051\nclick 1050\npress escape\n", [&] { return mover->edit_properties(0); }), 0);
    EXPECT_EQ(mover->nodes.count, count);
    EXPECT_TRUE(editor_dialog_last_changed_target());
}

TEST_F(point_dialogs, a_quest_point_chooses_its_quest_and_nodes_at_once_and_answers_minus_one)
{
    auto* first = add_unit<quest_data_u>(&server->quests, "quest.first");
    first->name = "First job";
    auto* second = add_unit<quest_data_u>(&server->quests, "quest.second");
    second->name = "Second job";
    auto* point = add<quest_point_item_u>(add_node(vec3_t(0, 0, 0)));
    EXPECT_EQ(point->edit_properties(1), -1) << "from the editor's tools: no dialog";
    point->set_quest_unit(first);
    // The cases share this point, so their added counts are measured from here and not from the
    // start of the case.
    const uint32_t nodes = point->nodes.count;

    struct case_t {
        const char* name;
        const char* actions;
        const quest_data_u* quest;
        int added;
        bool is_recorded;
    };
    // The order matters, because changes stay on the point even after escape. The second case
    // leaves the second quest in place, which makes the third a choice without effect, and the
    // fifth removes the node that the fourth appended.
    const case_t cases[] = {
        {"nothing", "press enter\n", first, 0, false},
        {"a quest, then cancelled", "choose 1020 1\npress escape\n", second, 0, true},
        {"the same quest again", "choose 1020 1\npress enter\n", second, 0, false},
        {"a node, then cancelled", "click 1050\npress escape\n", second, 1, true},
        {"the node removed again", "click 1051\npress enter\n", second, 0, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        editor_dialog_set_last_changed_target(false);
        // Enter and escape both answer -1, as there is nothing left to store when the dialog
        // closes. The last-changed flag is the sign that something was altered.
        EXPECT_EQ(play(std::string("expect 116\n") + c.actions, [&] { return point->edit_properties(0); }), -1);
        EXPECT_EQ(point->quest.get(), c.quest);
        EXPECT_EQ(int(point->nodes.count) - int(nodes), c.added);
        EXPECT_EQ(editor_dialog_last_changed_target(), c.is_recorded);
    }
    // These read the opening state of the last case, so the second quest is preselected from the
    // item and not by that script.
    EXPECT_EQ(shown().entries(1020), (entries_t{{"First job", 0}, {"Second job", 1}}));
    EXPECT_EQ(shown().selected(1020), 1u);
}

}  // namespace
}  // namespace zelvo
