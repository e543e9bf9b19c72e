// Windows: event routing through layers, captures and grabs on a table of event sequences,
// the focus order with the handler's say, hiding, and the item locks of every list.
#include <gtest/gtest.h>

#include <functional>

#include "host/process_list.h"
#include "ui_world.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// Overlapping views on layers 1 and 2, a group "box" of two views, a view "out" outside
// it, and three views ordered by tab.
const char ROUTING_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.window\" { evalues { \"name\" : \"w\" \"coords\" : \"0 0 1024 768\" }\n"
    "    entities {\n"
    "      entity \"test.view\" { evalues { \"name\" : \"low\" \"layer\" : \"1\" \"coords\" : \"100 100 300 300\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"high\" \"layer\" : \"2\" \"coords\" : \"200 200 400 400\" } }\n"
    "      entity \"test.group\" { evalues { \"name\" : \"box\" \"coords\" : \"600 0 900 300\" } entities {\n"
    "        entity \"test.view\" { evalues { \"name\" : \"in1\" \"coords\" : \"600 0 700 100\" } }\n"
    "        entity \"test.view\" { evalues { \"name\" : \"in2\" \"coords\" : \"800 0 900 100\" } } } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"out\" \"coords\" : \"800 500 900 600\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"fa\" \"tab\" : \"1\" \"coords\" : \"0 600 50 650\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"fb\" \"tab\" : \"2\" \"coords\" : \"100 600 150 650\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"fc\" \"tab\" : \"2\" \"coords\" : \"200 600 250 650\" } }\n"
    "    } }\n"
    "} } }";

// A window with one view, no coordinates and no handler. Tests open it as the second window when
// focus or capture has to pass between two, or when nothing may answer for the window.
const char BARE_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.window\" { evalues { \"name\" : \"bare\" } entities {\n"
    "    entity \"test.view\" { evalues { \"name\" : \"v\" } } } }\n"
    "} } }";

// Fixture whose window w from routing.esc is already shown, has the UI focus and a handler named
// h, and whose log is empty when a test begins.
class ui_windows : public ui_world {
protected:
    // Runs the base SetUp before open_world, since open can load a script only once the archive is
    // mounted and the test classes are registered.
    void SetUp() override
    {
        ui_world::SetUp();
        open_world({{"ui/routing.esc", ROUTING_ESC}, {"ui/bare.esc", BARE_ESC}});
        block = open("/ui/routing.esc");
        ASSERT_NE(block, nullptr);
        window_item = block->first_child;
        window = as<ui_window_t>(window_item);
        ASSERT_TRUE(window->create_handler("test.handler"));
        // The name is given only after create_handler returns, so a new handler logs its creation
        // under an empty name. The replacement test relies on this when it expects " create
        // attached".
        as<entity_base_t>(window->get_handler())->set_name("h");
        window->show(true);
        ui_wfocus(window_item);
        // Drops what the set-up itself logged, so that a test sees only the entries it causes.
        take_log();
    }
    c_item_t* item(const char* name) { return find(block, name); }

    c_item_t* block = nullptr;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
};

TEST_F(ui_windows, route_events_through_layers_captures_and_grabs)
{
    // One row of the table. The log is emptied before setup runs, so the expected entries include
    // those setup causes, such as "h out 0" when focus is given to out.
    struct case_t {
        const char* what;
        std::function<void()> setup;
        std::vector<ui_event_t> events;
        std::vector<std::string> log;
    };
    // In the first row (250, 250) lies in both low (100 to 300) and high (200 to 400), and high
    // gets 16 after the window. The move to (260, 260) adds no entry, because moves are not logged
    // by default. (150, 150) lies in low alone, yet that event only takes high out with 17 and 1;
    // low logs nothing. In the group row (850, 550) lies in out, which stays silent because it is
    // not below box.
    const case_t cases[] = {
        {"overlapping views: the higher layer first, then it alone as the mouse grab", [] {},
         {mouse(250, 250), mouse(260, 260), mouse(150, 150)},
         {"h w 16", "h high 16", "h high 0", "h high 17", "h high 1 visible"}},
        {"an exclusive capture takes keys alone",
         [this] {
             window->focus(item("out"));
             window->capture_events(item("low"), true, true);
         },
         {key(30, true)},
         {"h out 0", "h low 7"}},
        {"a group capture limits mouse events to its descendants",
         [this] { window->capture_events(item("box"), true, false); },
         {mouse(850, 550), mouse(650, 50)},
         {"h w 16", "h in1 16", "h in1 0"}},
        {"keys go to the input grab before the focus grab",
         [this] {
             window->focus(item("low"));
             window->grab_input(item("high"), true);
         },
         {key(30, true), key(30, false)},
         {"h low 0", "h w 7", "h high 7", "h w 8", "h high 8"}},
        {"the joystick goes to the focus grab",
         [this] { window->focus(item("low")); },
         {joystick(1, true)},
         {"h low 0", "h w 9", "h low 9"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Hiding releases the grabs and captures the previous row left behind, so the rows do not
        // depend on their order. The log is emptied afterwards to drop the hide and show entries.
        window->show(false);
        window->show(true);
        take_log();
        c.setup();
        // The event is copied out of the constant table because handle_event takes a pointer and
        // may change it: a consumed event has its kind set to UI_EVENT_NONE.
        for (ui_event_t event : c.events) window->handle_event(&event);
        EXPECT_EQ(take_log(), c.log);
    }
}

// The window offers a key to its handler as its own action before the focus grab sees it. The
// answer true to "w 7" ends the routing there, so no "h low 7" follows although low has the focus.
TEST_F(ui_windows, a_handler_taking_an_action_consumes_the_event)
{
    handler_script.taken = {UI_ACTION_KEY_PRESSED};
    window->focus(item("low"));
    ui_event_t event = key(30, true);
    window->handle_event(&event);
    EXPECT_EQ(event.kind, UI_EVENT_NONE);
    const std::vector<std::string> expected = {"h low 0", "h w 7"};
    EXPECT_EQ(take_log(), expected) << "the window's own handling took it first";
}

// The tabs are 1 for fa and 2 for both fb and fc. A step goes to a different tab, so from fb the
// equal fc is passed over, no greater tab is left, and the search wraps to fa. Going back from fa
// wraps to the tail, which is fc.
TEST_F(ui_windows, next_and_prev_focus_follow_the_tabs_and_pass_over_equal_tabs_before_the_wrap)
{
    c_item_t* a = item("fa");
    c_item_t* b = item("fb");
    c_item_t* c = item("fc");
    // Only fa, fb and fc are in the focus list; the views whose script gives no tab stay out of
    // it.
    ASSERT_EQ(window->get_focus_list().get_count(), 3u);
    EXPECT_EQ(window->next_focus(a), b);
    EXPECT_EQ(window->next_focus(b), a);
    EXPECT_EQ(window->next_focus(c), a);
    EXPECT_EQ(window->prev_focus(a), c);
    EXPECT_EQ(window->prev_focus(c), a);
    EXPECT_EQ(window->prev_focus(b), a);
    // Without a current view the walk starts at an end: the head going forward, the tail going
    // back.
    EXPECT_EQ(window->next_focus(nullptr), a);
    EXPECT_EQ(window->prev_focus(nullptr), c);
    // fc can be reached from fa only now, as the visible fb was met first before.
    as(b)->show(false);
    EXPECT_EQ(window->next_focus(a), c) << "a hidden view is passed over";
    EXPECT_EQ(window->next_focus(item("low")), a) << "a view outside the order starts at the head";

    // The handler's answer is taken as it stands: fb is returned although it was hidden just
    // above, where the window's own order would give fc.
    handler_script.next_focus = c;
    handler_script.prev_focus = b;
    EXPECT_EQ(window->next_focus(a), c) << "the handler's answer comes first";
    EXPECT_EQ(window->prev_focus(a), b);
}

// The Tab key is consumed by the move itself, and the view that loses the focus has its focused
// mark cleared.
TEST_F(ui_windows, tab_moves_the_focus_along_the_order)
{
    window->focus(item("fa"));
    ui_event_t tab = key(UI_KEY_TAB, true);
    window->handle_event(&tab);
    EXPECT_EQ(tab.kind, UI_EVENT_NONE);
    EXPECT_EQ(window->get_focus_grab(), item("fb"));
    EXPECT_FALSE(as(item("fa"))->focused);
    ui_event_t back = key(UI_KEY_TAB, true, 1);
    window->handle_event(&back);
    EXPECT_EQ(window->get_focus_grab(), item("fa"));
}

// The handler must hear of the hiding while the grabs still stand, so "h hide" has to be the first
// entry, ahead of any lost focus that the release logs.
TEST_F(ui_windows, hiding_sends_on_whide_before_the_grabs_are_released_and_releases_every_grab_and_capture)
{
    window->focus(item("fa"));
    // Puts the mouse over high, which makes it the mouse grab; together with the focus on fa and
    // the capture by box there is now one of each kind to release.
    ui_event_t over = mouse(250, 250);
    window->handle_event(&over);
    window->capture_events(item("box"), true, false);
    take_log();
    window->show(false);
    const std::vector<std::string> log = take_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "h hide");
    EXPECT_EQ(window->get_focus_grab(), nullptr);
    EXPECT_EQ(window->get_mouse_grab(), nullptr);
    EXPECT_EQ(window->get_capture(), nullptr);
    EXPECT_EQ(ui_state().captured_window, nullptr) << "the UI capture is given back";
    // Showing the window again logs the show alone: the focus that fa had before is not given
    // back.
    window->show(true);
    EXPECT_EQ(take_log(), std::vector<std::string>{"h show"});
}

// The bare window has no handler, so its own gain and loss of focus leave no entries; the log
// holds only what h hears as the focus goes away and comes back.
TEST_F(ui_windows, the_ui_focus_tells_the_old_window_and_the_new)
{
    c_item_t* bare_block = open("/ui/bare.esc");
    ASSERT_NE(bare_block, nullptr);
    window->focus(item("fa"));
    EXPECT_EQ(ui_wfocused(), window_item);
    take_log();
    ui_wfocus(bare_block->first_child);
    ui_wfocus(window_item);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"h unfocus", "h focus"}));
    EXPECT_TRUE(ui_wcapture(window_item));
    EXPECT_FALSE(ui_wcapture(bare_block->first_child)) << "the first capture stays";
    EXPECT_EQ(ui_state().captured_window, window_item);
    // A null window gives the capture back. That succeeds once, and the second call answers false
    // because nothing is captured any more.
    EXPECT_TRUE(ui_wcapture(nullptr));
    EXPECT_FALSE(ui_wcapture(nullptr));
    ui_wfocus(bare_block->first_child);
    close(bare_block);
}

// Compares the pool behind several lists of one window, and behind the layer list of a second,
// with the pool of the first list; one pool hands out nodes of list node size, 16 to a chunk.
TEST_F(ui_windows, every_window_takes_its_list_nodes_from_one_shared_pool)
{
    c_item_t* bare_block = open("/ui/bare.esc");
    ASSERT_NE(bare_block, nullptr);
    ui_window_t* bare = as<ui_window_t>(bare_block->first_child);
    bmem_manager_t* pool = window->get_layer_list().get_pool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->get_element_size(), sizeof(vptrlist_node_t));
    EXPECT_EQ(pool->get_elements_per_chunk(), 16u);
    for (const vptrlist_t* list : {&window->get_focus_list(), &window->get_capture_stack(), &window->get_layer_texts(),
                                   &bare->get_layer_list()})
        EXPECT_EQ(list->get_pool(), pool);
    close(bare_block);
}

TEST_F(ui_windows, a_window_without_a_handler_answers_every_action_false)
{
    c_item_t* bare_block = open("/ui/bare.esc");
    ASSERT_NE(bare_block, nullptr);
    ui_window_t* bare = as<ui_window_t>(bare_block->first_child);
    ui_view_t* v = as(find(bare_block, "v"));
    ui_act_param_t param = {};
    // Each type is tried three ways: through the window for a view, through the window for itself
    // with no parameters, and through the view's own action.
    for (int type : {0, 1, 7, 12, 14, 16, 17, 25, 26, 27, 28, 29, 30, 31, 100}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(bare->action(v, static_cast<ui_action_type>(type), &param));
        EXPECT_FALSE(bare->action(bare, static_cast<ui_action_type>(type), nullptr));
        EXPECT_FALSE(v->action(v, static_cast<ui_action_type>(type), &param));
    }
    close(bare_block);
}

// The bare window names no coordinates, yet (500, 500) counts as over it and (2000, 500) as
// outside. The pointer has to come back on both ways out: the window hiding under the mouse, and
// the mouse leaving the window.
TEST_F(ui_windows, a_window_that_hides_the_pointer_gives_it_back_when_it_hides_without_a_handler)
{
    c_item_t* bare_block = open("/ui/bare.esc");
    ASSERT_NE(bare_block, nullptr);
    ui_window_t* bare = as<ui_window_t>(bare_block->first_child);
    bare->flags = UI_WINDOW_HIDE_POINTER;
    bare->show(true);
    c_item_t* arrow = item("out");
    // The slot is filled directly with a view of the routing block instead of through ui_pinsert,
    // so it holds no reference, and the test empties it again itself at the end.
    ui_state().pointers[1] = arrow;
    ui_pshow(1);
    ui_event_t over = mouse(500, 500);
    bare->handle_event(&over);
    EXPECT_EQ(ui_pindex(), -1) << "hidden over the window";
    bare->show(false);
    EXPECT_EQ(ui_pindex(), 1) << "back once the window hides under the mouse";
    bare->show(true);
    ui_event_t again = mouse(501, 500);
    bare->handle_event(&again);
    ui_event_t away = mouse(2000, 500);
    bare->handle_event(&away);
    EXPECT_EQ(ui_pindex(), 1) << "back when the mouse leaves";
    ui_pshow(-1);
    ui_state().pointers[1] = nullptr;
    close(bare_block);
}

// The old handler logs "destroy detached" because its link to the window is already cut when it is
// told, while the new one is linked before it hears of its creation.
TEST_F(ui_windows, replacing_a_handler_detaches_the_old_first_and_attaches_the_new)
{
    c_item_t* old_handler = window->get_handler();
    EXPECT_EQ(window_item->lock_count, 1u) << "held by its handler";
    ASSERT_TRUE(window->create_handler("test.handler"));
    EXPECT_EQ(take_log(), (std::vector<std::string>{"h destroy detached", " create attached"}));
    EXPECT_NE(window->get_handler(), old_handler);
    // The old handler's item is read here before any frame has run since the swap.
    EXPECT_EQ(as<ui_handler_t>(old_handler)->window_item(), nullptr);
    EXPECT_EQ(old_handler->lock_count, 0u);
    EXPECT_EQ(window->get_handler()->lock_count, 1u);
    // The count is still 1: the old handler's lock on the window was given back and the new
    // handler took its own.
    EXPECT_EQ(window_item->lock_count, 1u);
    EXPECT_FALSE(window->create_handler("test.nothing"));
}

// First takes every kind of hold the window can be given here: focus, input grab, mouse grab and
// two captures stacked on each other. Destruction must then bring the lock count of each item in
// the tree back to 0.
TEST_F(ui_windows, destroying_the_window_gives_back_every_item_lock_and_detaches_the_handler)
{
    window->focus(item("fa"));
    window->grab_input(item("fb"), true);
    ui_event_t over = mouse(250, 250);
    window->handle_event(&over);
    window->capture_events(item("box"), true, false);
    window->capture_events(item("in1"), true, true);
    // The items are collected beforehand so that each can still be checked once the block has been
    // destroyed.
    const std::vector<c_item_t*> items = tree_of(block);
    c_item_t* handler = window->get_handler();
    EXPECT_NE(window->get_render_queue(), nullptr) << "made at initialisation";
    take_log();
    ASSERT_TRUE(ui_process->_destroy_eblock(block));
    const std::vector<std::string> log = take_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "h destroy detached"), log.end());
    for (c_item_t* each : items) {
        EXPECT_EQ(each->lock_count, 0u) << (each->is_resident() ? as<entity_base_t>(each)->get_name() : "?");
    }
    EXPECT_EQ(handler->lock_count, 0u);
    EXPECT_EQ(ui_wfocused(), nullptr) << "the UI's focus does not outlive the window";
    EXPECT_EQ(window->get_render_queue(), nullptr);
    EXPECT_EQ(ui_state().captured_window, nullptr);
    // The frames come last because they release the entities that the checks above still read.
    for (int i = 0; i < 3; ++i) process_frame();
}

}  // namespace
}  // namespace zelvo
