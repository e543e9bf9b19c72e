// Groups: fitting around their children, hiding with a descendant's grab, and counting
// their public children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ui_world.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {
namespace {

// A group that hides its child "secret" from outside lookups and logs group_changed.
class private_group_t : public ui_group_t {
public:
    bool public_component(c_item_t* child) override
    {
        // Residency is tested before the name, because as_entity reads the item's data. A null
        // child counts as public.
        return !(child && child->is_resident() && std::strcmp(as_entity(child)->get_name(), "secret") == 0);
    }
    void group_changed() override
    {
        // Logged before the base class acts, so this entry precedes whatever the base call logs.
        ui_log.push_back(std::string(get_name()) + " group_changed");
        ui_group_t::group_changed();
    }
    // Reads data without a test of its own; the caller makes sure that the item is resident and is
    // an entity.
    static entity_base_t* as_entity(c_item_t* item) { return static_cast<entity_base_t*>(item->data); }
};

const entity_reg_t private_group_class = entity_reg_of<private_group_t>("test.private_group");

// Coordinates are written as left, bottom, right, top. The window holds one group for each rule
// under test: fit for plain wrapping, narrow_first and narrow_second for a child 0.05 wide in
// either position, outer and inner for nesting, and private for a child that is not public.
const char GROUPS_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.window\" { evalues { \"name\" : \"w\" \"coords\" : \"0 0 1024 768\" }\n"
    "    entities {\n"
    "      entity \"test.group\" { evalues { \"name\" : \"fit\" \"fitting\" : \"true\" } entities {\n"
    "        entity \"test.view\" { evalues { \"name\" : \"f1\" \"coords\" : \"0 0 10 10\" } }\n"
    "        entity \"test.view\" { evalues { \"name\" : \"f2\" \"coords\" : \"20 30 30 40\" } } } }\n"
    "      entity \"test.group\" { evalues { \"name\" : \"narrow_first\" \"fitting\" : \"true\" } entities {\n"
    "        entity \"test.view\" { evalues { \"name\" : \"n1\" \"coords\" : \"100 100 100.05 200\" } }\n"
    "        entity \"test.view\" { evalues { \"name\" : \"n2\" \"coords\" : \"0 0 10 10\" } } } }\n"
    "      entity \"test.group\" { evalues { \"name\" : \"narrow_second\" \"fitting\" : \"true\" } entities {\n"
    "        entity \"test.view\" { evalues { \"name\" : \"m1\" \"coords\" : \"0 0 10 10\" } }\n"
    "        entity \"test.view\" { evalues { \"name\" : \"m2\" \"coords\" : \"100 100 100.05 200\" } } } }\n"
    "      entity \"test.group\" { evalues { \"name\" : \"outer\" \"coords\" : \"400 400 600 600\" } entities {\n"
    "        entity \"test.group\" { evalues { \"name\" : \"inner\" \"coords\" : \"400 400 600 600\" } entities {\n"
    "          entity \"test.view\" { evalues { \"name\" : \"deep\" \"coords\" : \"400 400 500 500\" \"tab\" : \"1\" } } } } } }\n"
    "      entity \"test.private_group\" { evalues { \"name\" : \"private\" } entities {\n"
    "        entity \"test.view\" { evalues { \"name\" : \"open\" } }\n"
    "        entity \"test.view\" { evalues { \"name\" : \"secret\" } } } }\n"
    "    } }\n"
    "} } }";

// Opens the script for every test and shows its window with a test handler named "h", whose log
// entries begin with that name. A change to a child takes effect on a fitting group only when
// window->handler() runs, so the tests call it between a change and the check.
class ui_groups : public ui_world {
protected:
    void SetUp() override
    {
        ui_world::SetUp();
        open_world({{"ui/groups.esc", GROUPS_ESC}});
        // The class must be registered before the script is opened, because the script makes an
        // entity of it.
        entity_register(&private_group_class);
        block = open("/ui/groups.esc");
        ASSERT_NE(block, nullptr);
        window = as<ui_window_t>(block->first_child);
        ASSERT_TRUE(window->create_handler("test.handler"));
        as<entity_base_t>(window->get_handler())->set_name("h");
        window->show(true);
        // Drops the entries of the setup, so that a test sees only what it causes itself.
        take_log();
    }
    // There is no check for null, so the name has to be one from the script.
    ui_group_t* group(const char* name) { return as<ui_group_t>(find(block, name)); }
    // Takes left, right, top, bottom as ui_rect_t has them, which is not the order of the script's
    // coordinates.
    static void expect_rect(const ui_rect_t& r, float left, float right, float top, float bottom)
    {
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.right, right);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.bottom, bottom);
    }

    c_item_t* block = nullptr;
    ui_window_t* window = nullptr;
};

TEST_F(ui_groups, a_fitting_group_wraps_its_children_after_its_next_handler)
{
    window->handler();
    SCOPED_TRACE("fit");
    // f1 covers 0 to 10 both ways and f2 covers 20 to 30 by 30 to 40, so the union reaches 30 in x
    // and 40 in y.
    expect_rect(group("fit")->coords, 0, 30, 40, 0);
    expect_rect(group("fit")->area, 0, 30, 40, 0);

    // Moving a child refits at the next handler.
    as(find(block, "f2"))->move_to(50, 60);
    window->handler();
    // f2 is 10 by 10 and now starts at (50, 60), so it ends at (60, 70), while f1 still holds the
    // lower left corner at 0.
    expect_rect(group("fit")->coords, 0, 60, 70, 0);
}

TEST_F(ui_groups, a_child_narrower_than_a_tenth_widens_nothing_unless_it_is_the_first)
{
    window->handler();
    {
        SCOPED_TRACE("narrow first");
        // n1 starts the union whatever its width, so its right edge 100.05 and top 200 remain when
        // n2 pulls left and bottom to 0.
        expect_rect(group("narrow_first")->coords, 0, 100.05f, 200, 0);
    }
    {
        SCOPED_TRACE("narrow second");
        // m2 comes second and is skipped, which leaves the rectangle of m1.
        expect_rect(group("narrow_second")->coords, 0, 10, 10, 0);
    }
}

TEST_F(ui_groups, hiding_a_group_releases_a_descendants_focus_grab_before_it_hides)
{
    c_item_t* deep = find(block, "deep");
    window->focus(deep);
    // The test means something only if deep, two groups below outer, really holds the grab.
    ASSERT_EQ(window->get_focus_grab(), deep);
    take_log();
    ui_view_t* view = as(deep);
    group("outer")->show(false);
    const std::vector<std::string> log = take_log();
        EXPECT_EQ(window->get_focus_grab(), nullptr);
    EXPECT_FALSE(view->focused);
    EXPECT_FALSE(view->is_visible()) << "the children learn of the hiding";
    // front() below needs an entry.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "h deep 1 visible") << "the grab goes before the group hides";
}

// Init counts 2 children without asking whether they are public. The first handler finds that
// "secret" is not, corrects the count to 1 and reports it once; the second finds nothing new and
// stays silent.
TEST_F(ui_groups, a_non_public_child_gives_one_group_changed_and_one_change_at_the_first_handler)
{
    EXPECT_EQ(group("private")->public_children, 2u) << "init counts every child";
    window->handler();
    std::vector<std::string> log = take_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "private group_changed"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "h w 25"), 1) << "the change reaches the window";
    EXPECT_EQ(group("private")->public_children, 1u);
    window->handler();
    log = take_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "private group_changed"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "h w 25"), 0);
}

TEST_F(ui_groups, moving_a_group_moves_its_children_and_a_fitting_group_follows_them)
{
    // Gives fit its wrapped rectangle first, so that the offset below starts from 0, 30, 40, 0.
    window->handler();
    group("outer")->move_to(0, 0);
    // The shift by -400 both ways reaches through inner to deep, so 400 to 500 becomes 0 to 100.
    expect_rect(as(find(block, "deep"))->coords, 0, 100, 100, 0);
    expect_rect(group("inner")->coords, 0, 200, 200, 0);
    group("fit")->offset(5, 5, 3);
    window->handler();
    // The handler refits around the children, so the 5 remains only because the offset moved them
    // as well; otherwise the group would go back to 0.
    expect_rect(group("fit")->coords, 5, 35, 45, 5);
}

}  // namespace
}  // namespace zelvo
