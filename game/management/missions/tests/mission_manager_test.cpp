// The mission manager: quests opened and passed, the quest points it switches, the map's
// mission points and the intro camera.
#include <gtest/gtest.h>

#include "game/management/missions/tests/mission_fixture.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {

namespace {

class mission_manager : public mission_test {};

// Copies the list as plain unit pointers, so a comparison checks both which quests are listed and
// their order.
std::vector<const unit_base_t*> listed(const mission_manager_u* manager)
{
    return std::vector<const unit_base_t*>(manager->unfinished_quests.begin(), manager->unfinished_quests.end());
}

TEST_F(mission_manager, a_quest_point_offers_its_quest_by_the_points_and_the_unfinished_list)
{
    struct point_case_t {
        const char* name;
        float quest_points;
        float player_points;
        bool unfinished;
        bool active;
    };
    const point_case_t cases[] = {
        {"points reached exactly", 10, 10, true, true},
        {"one point short", 10, 9, true, false},
        {"not unfinished", 5, 10, false, false},
    };
    // Points of earlier rounds stay in the item array and are updated again, but the checks look
    // at the newest one.
    for (const point_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        quest_data_u* quest = make_quest("", c.quest_points);
        if (c.unfinished) {
            // An entry in the list holds a reference of its own, besides the one the fixture
            // keeps, so it is taken before the append.
            quest->add_ref();
            manager->unfinished_quests.append(quest);
        }
        test_quest_point_u* point = add_quest_point(quest);
        // Starts as the opposite of what is expected, so a point that update_quest_points() never
        // touched fails the case.
        point->active = !c.active;
        truck.points = c.player_points;
        manager->update_quest_points();
        EXPECT_EQ(point->active, c.active);
    }
    EXPECT_FALSE(log.contains("No quest assigned"));
}

TEST_F(mission_manager, a_point_without_a_live_quest_is_switched_off_and_logged_with_its_index)
{
    // Takes index 0, so the two bad points get 1 and 2, the numbers the log must name.
    add_item(ITEM_TYPE_ROAD);
    test_quest_point_u* empty = add_quest_point(nullptr);
    quest_data_u* dead = make_quest("", 0);
    test_quest_point_u* orphan = add_quest_point(dead);
    quest_data_u* good = make_quest("", 0);
    good->add_ref();
    manager->unfinished_quests.append(good);
    test_quest_point_u* offered = add_quest_point(good);
    // The quest ends here, but the fixture's reference keeps its memory, so the point is left with
    // a pointer to a dead quest and not to freed memory.
    dead->destroy();
    empty->active = orphan->active = true;
    manager->update_quest_points();
    EXPECT_FALSE(empty->active);
    EXPECT_FALSE(orphan->active);
    EXPECT_TRUE(offered->active) << "the other points are still handled";
    EXPECT_TRUE(log.contains("No quest assigned in kdop-item 1"));
    EXPECT_TRUE(log.contains("No quest assigned in kdop-item 2"));
}

TEST_F(mission_manager, without_a_truck_or_without_unfinished_quests_no_point_changes_or_offers)
{
    // The quest asks for 0 points and the truck has 0, so the points can't be what keeps it from
    // being offered below.
    quest_data_u* quest = make_quest("", 0);
    test_quest_point_u* point = add_quest_point(quest);
    point->active = true;
    manager->truck = nullptr;
    manager->update_quest_points();
    EXPECT_TRUE(point->active) << "without the truck every point stays as it was";
    manager->truck = &truck;
    manager->update_quest_points();
    EXPECT_FALSE(point->active) << "no unfinished quest: nothing is offered";
}

TEST_F(mission_manager, open_quests_appends_the_open_quests_in_the_servers_order)
{
    world->create_resource_server();
    resource_server_u* server = static_cast<resource_server_u*>(world->resource_server);
    ASSERT_NE(server, nullptr);
    quest_data_u* first = make_quest("", 0, true);
    quest_data_u* closed = make_quest("", 0, false);
    // Asks for 20 points while the truck has 0. Its quest gets listed, yet the point set active
    // below must go off, which shows that open_quests() also updates the points.
    quest_data_u* second = make_quest("", 20, true);
    for (quest_data_u* quest : {first, closed, second}) {
        quest->add_ref();
        server->quests.append(quest);
    }
    test_quest_point_u* point = add_quest_point(second);
    point->active = true;
    manager->open_quests();
    EXPECT_EQ(listed(manager), (std::vector<const unit_base_t*>{first, second}));
    EXPECT_FALSE(point->active) << "the quest points are updated";
}

TEST_F(mission_manager, a_passed_quest_leaves_the_list_once_and_opens_its_next_quest_only_once)
{
    quest_data_u* next = make_quest("", 0);
    quest_data_u* passed = make_quest("", 0);
    quest_data_u* other = make_quest("", 0);
    passed->next_quest = next;
    // One quest is listed twice on purpose. Passing it removes the first entry and appends its
    // next quest: {passed, other, passed} becomes {other, passed, next}.
    for (quest_data_u* quest : {passed, other, passed}) {
        quest->add_ref();
        manager->unfinished_quests.append(quest);
    }
    test_quest_point_u* point = add_quest_point(next);
    manager->on_quest_passed(passed);
    EXPECT_EQ(listed(manager), (std::vector<const unit_base_t*>{other, passed, next}));
    EXPECT_TRUE(point->active) << "the quest points are updated";
    // A second quest leads to the same next one. Passing it takes it off the list, and next is not
    // appended again.
    other->next_quest = next;
    manager->on_quest_passed(other);
    EXPECT_EQ(listed(manager), (std::vector<const unit_base_t*>{passed, next})) << "next is already listed";
    passed->next_quest = nullptr;
}

TEST_F(mission_manager, collect_mission_points_lists_the_type_5_items_in_order_and_lets_each_find_its_city)
{
    test_mission_point_u* a = add_mission_point();
    // The road and the quest point stand between the two mission points to be passed over, so the
    // result {a, b} shows both the choice by type and the item order.
    add_item(ITEM_TYPE_ROAD);
    add_quest_point(nullptr);
    test_mission_point_u* b = add_mission_point();
    manager->collect_mission_points();
    EXPECT_EQ(std::vector<unit_base_t*>(manager->mission_points.begin(), manager->mission_points.end()),
              (std::vector<unit_base_t*>{a, b}));
    EXPECT_EQ(a->city_searches, 1);
    EXPECT_EQ(b->city_searches, 1);
}

TEST_F(mission_manager, the_intro_camera_is_entered_from_a_live_camera_and_left_back_to_it)
{
    // A second intro camera plays the ordinary camera. What matters is that it is alive and
    // differs from the manager's own, so the two can be told apart as active camera.
    test_intro_camera_u* chase = static_cast<test_intro_camera_u*>(test_intro_camera_u::create_instance(system));
    chase->add_ref();
    world->active_camera = chase;
    test_mission_u* running = start_mission();
    // Entering saves the active camera, starts the intro and makes the intro camera active, while
    // the mission's clock stands still. Leaving undoes the switch and starts the clock.
    manager->enter_mission_camera();
    EXPECT_EQ(manager->saved_camera, chase);
    EXPECT_EQ(camera->starts, 1);
    EXPECT_EQ(world->active_camera, camera);
    EXPECT_FALSE(running->running);
    manager->leave_mission_camera();
    EXPECT_EQ(world->active_camera, chase);
    EXPECT_EQ(manager->saved_camera, nullptr);
    EXPECT_TRUE(running->running) << "the clock runs from the intro's end";

    // Reset by hand, because the first leave set it; the last check must see that the second leave
    // doesn't set it again.
    running->running = false;
    // The world still points to this camera when the intro is entered, so the manager has to ask
    // whether it is alive before saving it.
    chase->destroy();
    manager->enter_mission_camera();
    EXPECT_EQ(manager->saved_camera, nullptr) << "a dead camera is not saved";
    EXPECT_EQ(camera->starts, 2);
    manager->leave_mission_camera();
    EXPECT_EQ(world->active_camera, camera) << "without a saved camera leaving does nothing";
    EXPECT_FALSE(running->running);
}

TEST_F(mission_manager, without_an_intro_camera_the_mission_runs_at_once)
{
    unit_base_t::release_owned(manager->mission_camera);
    // The link is cleared after the release, so the manager has no camera to enter and doesn't
    // release this one a second time at its end.
    manager->mission_camera = nullptr;
    test_mission_u* running = start_mission();
    manager->enter_mission_camera();
    EXPECT_TRUE(running->running);
}

TEST_F(mission_manager, the_current_mission_is_updated_drawn_replaced_and_destroyed_with_the_manager)
{
    test_mission_u* first = start_mission();
    EXPECT_EQ(first->manager, manager);
    test_mission_u* second = start_mission();
    EXPECT_FALSE(first->is_alive()) << "a new mission replaces the one there";
    EXPECT_EQ(mission(), second);
    // The clock is made to run by both flags: the mission has a time limit, and the intro is over.
    // One second of frame time then leaves 4 of the 5.
    second->timed = second->running = true;
    second->time_left = 5.0f;
    frame(1.0);
    EXPECT_FLOAT_EQ(second->time_left, 4.0f);
    // Nothing is checked after this call; it has to get through with a mission that is running.
    manager->render_mission();
    unit_base_t::release_owned(manager);
    // TearDown releases the manager as well, so the pointer must not keep the one given up here.
    manager = nullptr;
    EXPECT_FALSE(second->is_alive());
}

TEST_F(mission_manager, a_saved_manager_keeps_its_unfinished_quests_and_never_its_mission)
{
    // The quests need names here: the loaded manager must list these very units, which the file
    // can refer to by name and the reader finds in the same unit system.
    quest_data_u* first = make_quest("quest.first");
    quest_data_u* second = make_quest("quest.second");
    // Listed against the order of their making, so the comparison after loading proves that the
    // list's own order was kept.
    for (quest_data_u* quest : {second, first}) {
        quest->add_ref();
        manager->unfinished_quests.append(quest);
    }
    // A mission with a reward set is running while the manager is saved, so its absence from the
    // text is no accident.
    start_mission()->money_reward = 500.0f;
    memory_file_t file;
    {
        unit_save_t writer(file, UNIT_TRAVERSE_OWNED_ANY);
        writer.add(manager);
        ASSERT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    EXPECT_NE(text.find("unfinished_quests: 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("mission_ctrl"), std::string::npos) << "the running mission is not saved";

    // Writing left the position at the end of the file; the reader has to start from the first
    // byte.
    file.position = 0;
    unit_load_t reader(file, *system);
    ASSERT_TRUE(reader.load());
    ASSERT_EQ(reader.get_root_count(), 1u);
    owner_ptr_t<unit_base_t> root(reader.take_root(0));
    mission_manager_u* loaded = dynamic_cast<mission_manager_u*>(root.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(listed(loaded), (std::vector<const unit_base_t*>{second, first}));
    EXPECT_EQ(loaded->current_mission, nullptr);
}

TEST_F(mission_manager, the_game_controller_finds_its_manager_and_knows_when_a_mission_runs)
{
    // Goes through three states: no manager, a manager without a mission, and one with a mission.
    // The first two must both answer that no mission runs, so the controller has to allow for a
    // missing manager.
    game_ctrl_u* game = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(system));
    game->add_ref();
    EXPECT_EQ(game->get_mission_manager(), nullptr);
    EXPECT_FALSE(game->is_on_mission());
    mission_manager_u* own = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
    game->mission_manager = own;
    EXPECT_EQ(game->get_mission_manager(), own);
    EXPECT_FALSE(game->is_on_mission());
    own->set_current_mission(static_cast<test_mission_u*>(test_mission_u::create_instance(system)));
    EXPECT_TRUE(game->is_on_mission());
    own->destroy_current_mission();
    EXPECT_FALSE(game->is_on_mission());
    unit_base_t::release_owned(game);
    unit_system_t::clean_garbage();
    // Comes after the game controller is released and collected: whatever its making or its end
    // did to the current controller is overwritten, and the tear-down meets the world again.
    set_current_controller(world);
}

}  // namespace

}  // namespace zelvo
