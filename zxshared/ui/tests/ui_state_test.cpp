// Single UI entities made outside scripts, and the UI state's pointers and capture.
#include <gtest/gtest.h>

#include "host/process_list.h"
#include "ui_world.h"
#include "zxcore/geometry/projection.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// 600 distinct levels, in lists of five chained to each other: more than a table of 512.
constexpr int LEVEL_LISTS = 120;
// Static storage, because long_chain() returns a pointer into these nodes and the links between
// them are followed after it has returned.
level_list_t level_chain[LEVEL_LISTS];

// Every call writes the same values into the same nodes, so the init and destroy lists can share
// them. With 120 lists, the first node gets 600 down to 596 and the last 5 down to 1, so each
// level from 1 to 600 occurs once.
const level_list_t* long_chain()
{
    for (int i = 0; i < LEVEL_LISTS; ++i) {
        level_chain[i].next = i + 1 < LEVEL_LISTS ? &level_chain[i + 1] : nullptr;
        level_chain[i].count = 5;
        // Out of order, so that only sorting runs them ascending.
        for (int j = 0; j < 5; ++j) level_chain[i].levels[j] = (LEVEL_LISTS - i) * 5 - j;
    }
    return &level_chain[0];
}

std::vector<int> init_levels;
std::vector<int> destroy_levels;
int destroyed_views = 0;

// Records each level it is called with and does not pass it on to ui_view_t, so the two vectors
// show exactly which levels were run and in what order.
class leveled_t : public ui_view_t {
public:
    const level_list_t* get_init_list() override { return long_chain(); }
    const level_list_t* get_destroy_list() override { return long_chain(); }
    int init(int level) override
    {
        init_levels.push_back(level);
        // The level is recorded before this check, so the one that fails is the last entry in
        // init_levels.
        return level == fail_level ? -1 : 0;
    }
    int destroy(int level) override
    {
        destroy_levels.push_back(level);
        return 0;
    }
    // Static, so that a test can set it without reaching into the entity. The value -1000 lies
    // outside levels 1 to 600 and makes none of them fail.
    static int fail_level;
};
int leveled_t::fail_level = -1000;

class counted_view_t : public ui_view_t {
public:
    int destroy(int level) override
    {
        // Only level 0 is counted, so a view destroyed over several levels still adds one.
        if (level == 0) ++destroyed_views;
        return ui_view_t::destroy(level);
    }
};

entity_base_t* refusing_factory(void*)
{
    return nullptr;
}

const entity_reg_t leveled_class = entity_reg_of<leveled_t>("test.leveled");
const entity_reg_t counted_class = entity_reg_of<counted_view_t>("test.counted");
// A complete registration whose factories both return null: the class is found and an item is
// made, but no entity is constructed in it.
const entity_reg_t refusing_class = {"test.refusing",         0, sizeof(ui_view_t), refusing_factory, nullptr,
                                     sizeof(ui_view_t), refusing_factory, nullptr};

class ui_entities : public ui_world {
protected:
    void SetUp() override
    {
        ui_world::SetUp();
        open_world({});
        entity_register(&leveled_class);
        entity_register(&counted_class);
        entity_register(&refusing_class);
        init_levels.clear();
        destroy_levels.clear();
        destroyed_views = 0;
        // Statics outlive a test, so a fail_level of 3 left by one test would stop the levels in
        // the next.
        leveled_t::fail_level = -1000;
    }
    // Runs frames until the process has released what it was given to destroy.
    void settle()
    {
        for (int i = 0; i < 3; ++i) process_frame();
    }
};

TEST_F(ui_entities, a_spawned_entity_lives_in_an_item_of_its_own_in_the_ui_process)
{
    c_item_t* item = ui_spawn_ci("test.view");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->is_resident());
    EXPECT_EQ(item->entity_class, entity_get_struct("test.view"));
    ui_view_t* view = as(item);
    EXPECT_EQ(view->own_item, item);
    EXPECT_EQ(view->owner, ui_process);
    EXPECT_EQ(view->server, 0);
    EXPECT_EQ(item->fix_count, 0u) << "the memory is held only while constructing";
    EXPECT_NE(ui_process->get_sleeping().find_ptr(item), nullptr) << "asleep: windows run their views";
    EXPECT_TRUE(ui_init_ci(item));
    ui_kill_ci(item);
    EXPECT_NE(ui_process->get_dying().find_ptr(item), nullptr);
    settle();

    // An unknown or null class name gives no item at all, unlike the refused construction below,
    // which gives an item without an entity.
    EXPECT_EQ(ui_spawn_ci("test.nothing"), nullptr);
    EXPECT_EQ(ui_spawn_ci(nullptr), nullptr);
    c_item_t* refused = ui_spawn_ci("test.refusing");
    ASSERT_NE(refused, nullptr) << "the item comes back all the same";
    EXPECT_FALSE(refused->is_resident()) << "without an entity to read";
    EXPECT_FALSE(ui_init_ci(refused));
    ui_kill_ci(refused);
    settle();

    // Comes last because the spawns above need the process that this takes away.
    ui_set_process(nullptr);
    EXPECT_EQ(ui_spawn_ci("test.view"), nullptr);
}

TEST_F(ui_entities, levels_run_ascending_past_512_and_the_first_failure_stops_them)
{
    c_item_t* item = ui_spawn_ci("test.leveled");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(ui_init_ci(item));
    ASSERT_EQ(init_levels.size(), 5u * LEVEL_LISTS);
    EXPECT_TRUE(std::is_sorted(init_levels.begin(), init_levels.end()));
    EXPECT_EQ(init_levels.front(), 1);
    EXPECT_EQ(init_levels.back(), 600);

    init_levels.clear();
    // Levels 1 and 2 return 0, level 3 is recorded and returns -1, and 4 to 600 are not called.
    leveled_t::fail_level = 3;
    EXPECT_FALSE(ui_init_ci(item));
    EXPECT_EQ(init_levels, (std::vector<int>{1, 2, 3}));

    // The destroy levels run inside this call, so they can be checked before any frame. All 600
    // run even though the last init stopped at level 3.
    ui_kill_ci(item);
    ASSERT_EQ(destroy_levels.size(), 5u * LEVEL_LISTS);
    EXPECT_TRUE(std::is_sorted(destroy_levels.begin(), destroy_levels.end()));
    settle();
}

TEST_F(ui_entities, killing_a_group_destroys_more_than_ten_thousand_descendants)
{
    c_item_t* group_item = ui_spawn_ci("test.group");
    ASSERT_NE(group_item, nullptr);
    ui_group_t* group = as<ui_group_t>(group_item);
    constexpr int COUNT = 10050;
    for (int i = 0; i < COUNT; ++i) {
        c_item_t* child = ui_spawn_ci("test.counted");
        ASSERT_NE(child, nullptr);
        group->add_child(child);
    }
    ui_kill_ci(group_item);
    // The group is a plain test.group and does not count itself, while the dying list below holds
    // it as well: 10050 views, 10051 items.
    EXPECT_EQ(destroyed_views, COUNT);
    EXPECT_EQ(ui_process->get_dying().get_count(), COUNT + 1u);
    settle();
    EXPECT_EQ(ui_process->get_dying().get_count(), 0u);
}

TEST_F(ui_entities, a_reference_rectangle_scales_to_a_view)
{
    rect_t out;
    // The reference is 1024 by 768 and the rectangle is given as left, right, top, bottom. So 512
    // / 1024 * 800 = 400 and 384 / 768 * 600 = 300.
    ui_view_t::uiref2view(&out, {512, 1024, 768, 384}, 800, 600);
    EXPECT_FLOAT_EQ(out.left, 400);
    EXPECT_FLOAT_EQ(out.right, 800);
    EXPECT_FLOAT_EQ(out.top, 600);
    EXPECT_FLOAT_EQ(out.bottom, 300);
}

TEST_F(ui_entities, pointers_show_one_at_a_time_centred_on_the_mouse)
{
    c_item_t* arrow = ui_spawn_ci("test.view");
    ASSERT_NE(arrow, nullptr);
    ui_view_t* view = as(arrow);
    view->coords = {0, 32, 32, 0};
    view->show(false);
    ui_state().pointers[2] = arrow;
    ui_state().mouse_x = 100;
    ui_state().mouse_y = 200;
    // The view is 32 by 32 and y grows upwards, so centring it on (100, 200) puts left at 100 - 16
    // = 84 and top at 200 + 16 = 216.
    ui_pshow(2);
    EXPECT_EQ(ui_pindex(), 2);
    EXPECT_TRUE(view->shown);
    EXPECT_EQ(view->coords.left, 84);
    EXPECT_EQ(view->coords.top, 216);
    ui_pshow(5);
    EXPECT_EQ(ui_pindex(), -1) << "an empty slot leaves no pointer";
    EXPECT_FALSE(view->shown);
    ui_pshow(2);
    ui_pshow(16);
    ui_pshow(-2);
    EXPECT_EQ(ui_pindex(), 2) << "indices outside the slots are refused";
    EXPECT_EQ(ui_pget(2), arrow);
    EXPECT_EQ(ui_pget(16), nullptr);
    EXPECT_EQ(ui_pget(-1), nullptr);
    // Unlike -2 and 16, the index -1 is accepted and means no pointer, so the current one is
    // hidden.
    ui_pshow(-1);
    EXPECT_FALSE(view->shown);
    // The slot is emptied before the kill, so the shared state does not keep pointing at a
    // destroyed item.
    ui_state().pointers[2] = nullptr;
    ui_kill_ci(arrow);
    settle();
}

}  // namespace
}  // namespace zelvo
