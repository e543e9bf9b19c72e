// The window API on scripts of a mounted archive: the bands of the visible list and the
// focus that follows, classes, centring, lookups and queries, the capture, pointers, the
// splash, text recaching and the scripts that are refused.
#include <gtest/gtest.h>

#include <functional>

#include "host/process_list.h"
#include "ui_api_world.h"
#include "zxcore/geometry/projection.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

using texts_t = std::vector<std::string>;

// The base fixture has the UI running and the scripts mounted before each test. The helpers here
// turn items into windows and the focus into a name, with "none" for no focus, so that
// expectations can be plain strings.
class ui_api : public ui_api_world {
protected:
    ui_window_t* win(c_item_t* item) { return as<ui_window_t>(item); }
    std::string focused() { return ui_wfocused() ? name_of(ui_wfocused()) : "none"; }
    // Removes every listed window and forgets the focus.
    void clear_windows()
    {
        while (!ui->visible.is_empty()) ui_wremove(static_cast<c_item_t*>(ui->visible.get_head()->value));
        while (!ui->hidden.is_empty()) ui_wremove(static_cast<c_item_t*>(ui->hidden.get_head()->value));
        // Removal only takes a window off its list; its block is torn down over the following
        // frames.
        for (int i = 0; i < 3; ++i) process_frame();
    }
};

// Showing b hides a because "menu" and "MENU" count as one class. Windows c and d have no class,
// so they neither hide each other nor touch b, and each new one goes on top of the others.
TEST_F(ui_api, a_shown_window_hides_the_visible_windows_of_its_class_and_classless_windows_never_do)
{
    c_item_t* a = insert("a", "menu");
    c_item_t* b = insert("b", "MENU");
    c_item_t* c = insert("c");
    c_item_t* d = insert("d");
    ui_wshow(a, 0);
    ui_wshow(b, 0);
    EXPECT_EQ(visible(), std::vector<std::string>({"b"})) << "the class is compared without case";
    // Only the front is compared because c and d are still in the hidden list behind a.
    EXPECT_EQ(names(ui->hidden).front(), "a") << "a hidden window goes to the head of the hidden list";
    ui_wshow(c, 0);
    ui_wshow(d, 0);
    EXPECT_EQ(visible(), std::vector<std::string>({"d", "c", "b"}));
    EXPECT_FALSE(win(a)->is_visible());
    EXPECT_TRUE(win(b)->is_visible() && win(b)->is_active());
}

// The visible list runs from the top window at its head to the lowest at its tail. Topmost windows
// come first, then normal ones, then bottommost ones. Within the topmost band a newcomer goes
// below the older windows, but in the other two bands it goes above them, unless UI_SHOW_AT_BOTTOM
// sends a normal window to the lower end of its band.
TEST_F(ui_api, windows_are_placed_in_three_bands_and_take_the_focus_by_the_rule)
{
    struct show_t {
        const char* name;
        unsigned window_flags;
        unsigned show_flags;
    };
    struct case_t {
        const char* what;
        std::vector<show_t> shows;
        std::vector<std::string> visible;
        std::string focused;
    };
    const unsigned T = UI_WINDOW_TOPMOST, B = UI_WINDOW_BOTTOMMOST, F = UI_WINDOW_NO_FOCUS;
    // The order of the shows in a row matters as much as the flags. In the row with
    // UI_SHOW_AT_BOTTOM, n1 is shown above b and takes the focus; n2 then slips in between n1 and
    // b, and the focus stays with n1.
    const case_t cases[] = {
        {"a second topmost window goes below the first and takes no focus",
         {{"t1", T, 0}, {"t2", T, 0}},
         {"t1", "t2"},
         "t1"},
        {"a normal window under a topmost one without 0x20 takes no focus",
         {{"t", T, 0}, {"n", 0, 0}},
         {"t", "n"},
         "t"},
        {"under a topmost one with 0x20 it does", {{"t", T | F, 0}, {"n", 0, 0}}, {"t", "n"}, "n"},
        {"a window with 0x20 never takes the focus", {{"n", 0, 0}, {"f", F, 0}}, {"f", "n"}, "n"},
        {"bottommost windows go above the bottommost ones and take no focus",
         {{"b1", B, 0}, {"b2", B, 0}, {"n", 0, 0}},
         {"n", "b2", "b1"},
         "n"},
        {"show flag 0x10000000 puts a window directly above the bottommost ones",
         {{"b", B, 0}, {"n1", 0, 0}, {"n2", 0, UI_SHOW_AT_BOTTOM}},
         {"n1", "n2", "b"},
         "n1"},
        {"a normal window goes below the topmost and above the rest",
         {{"b", B, 0}, {"t", T | F, 0}, {"n1", 0, 0}, {"n2", 0, 0}},
         {"t", "n2", "n1", "b"},
         "n2"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows run in one fixture, so windows or focus left over from the row before would
        // change both the order and who gets the focus.
        clear_windows();
        for (const show_t& s : c.shows) ui_wshow(insert(s.name, "", s.window_flags), s.show_flags);
        EXPECT_EQ(visible(), c.visible);
        EXPECT_EQ(focused(), c.focused);
    }
}

// With true the window goes to the lower end of its band, so n2 lands below n1 but still above the
// bottommost b. With false it returns to the top of the band and has the focus.
TEST_F(ui_api, ui_worder_places_a_visible_window_again_and_leaves_hidden_ones)
{
    c_item_t* b = insert("b", "", UI_WINDOW_BOTTOMMOST);
    c_item_t* n1 = insert("n1");
    c_item_t* n2 = insert("n2");
    c_item_t* h = insert("h");
    ui_wshow(b, 0);
    ui_wshow(n1, 0);
    ui_wshow(n2, 0);
    ASSERT_EQ(visible(), std::vector<std::string>({"n2", "n1", "b"}));
    ui_worder(n2, true);
    EXPECT_EQ(visible(), std::vector<std::string>({"n1", "n2", "b"}));
    // A real position is planted first so that the reset to -1 can be seen.
    ui_state().mouse_x = 5.0f;
    ui_worder(n2, false);
    EXPECT_EQ(visible(), std::vector<std::string>({"n2", "n1", "b"}));
    EXPECT_EQ(focused(), "n2");
    EXPECT_EQ(ui_state().mouse_x, -1.0f) << "the next frame reports the mouse again";
    ui_worder(h, false);
    EXPECT_EQ(visible(), std::vector<std::string>({"n2", "n1", "b"}));
    EXPECT_EQ(names(ui->hidden), std::vector<std::string>({"h"}));
}

// The top window f may not take the focus, so showing it last leaves the focus on a. When a is
// hidden, the search from the top skips f and settles on b.
TEST_F(ui_api, hiding_the_focused_window_passes_the_focus_to_the_top_window_that_may_take_it)
{
    // This script carries the handler entity h, whose notices are what the log shows when a is
    // hidden.
    c_item_t* a = insert("a", "", 0, "/ui/win.esc");
    c_item_t* b = insert("b");
    c_item_t* f = insert("f", "", UI_WINDOW_NO_FOCUS);
    ui_wshow(b, 0);
    ui_wshow(a, 0);
    ui_wshow(f, 0);
    ASSERT_EQ(visible(), std::vector<std::string>({"f", "a", "b"}));
    ASSERT_EQ(focused(), "a");
    // Drops what showing the windows logged, so that only the effects of ui_whide remain.
    take_log();
    ui_whide(a);
    EXPECT_EQ(focused(), "b");
    const std::vector<std::string> told = {"h hide", "h unfocus"};
    EXPECT_EQ(take_log(), told) << "a's handler hears of its hiding and of the focus going";
    ui_whide(b);
    EXPECT_EQ(focused(), "none") << "only a window with 0x20 is left";
    ui_whide(b);
    EXPECT_EQ(names(ui->hidden), std::vector<std::string>({"b", "a"})) << "hiding a hidden window does nothing";
}

TEST_F(ui_api, showing_and_hiding_lock_the_game_input_unless_the_window_has_flag_0x4)
{
    c_item_t* a = insert("a");
    c_item_t* l = insert("l", "", UI_WINDOW_NO_INPUT_LOCK);
    ui_wshow(a, 0);
    ui_wshow(a, 0);
    ui_wshow(l, 0);
    ui_whide(a);
    ui_whide(l);
    EXPECT_EQ(input.impulse_calls, std::vector<bool>({false, true}));
}

// The size is kept and halves are rounded down. The window is 108 - 7 = 101 wide and 60 - 9 = 51
// high on a 1024 by 768 screen, so left is 923 / 2 = 461.5, cut to 461, bottom is 717 / 2 = 358.5,
// cut to 358, and right is 461 + 101 = 562.
TEST_F(ui_api, a_centred_window_lies_in_the_middle_of_the_reference_screen_on_whole_units)
{
    c_item_t* w = insert("w");
    // Odd sizes are chosen because an even one would centre on whole units without any rounding.
    ASSERT_TRUE(win(w)->set_value("coords", "7 9 108 60"));
    ASSERT_EQ(win(w)->coords.right - win(w)->coords.left, 101.0f);
    ASSERT_EQ(win(w)->coords.top - win(w)->coords.bottom, 51.0f);
    ui_wshow(w, UI_SHOW_CENTRED);
    EXPECT_EQ(win(w)->coords.left, 461.0f);
    EXPECT_EQ(win(w)->coords.bottom, 358.0f);
    EXPECT_EQ(win(w)->coords.right, 562.0f);
}

// The last argument decides whether the entity after the window in the script becomes its handler:
// with true h is taken, with false the window has none. A name that is given replaces the script's
// "w".
TEST_F(ui_api, ui_winsert_names_the_window_sets_its_flags_and_takes_the_next_entity_as_handler)
{
    c_item_t* w = ui_winsert("dialog", "named", UI_WINDOW_MODAL, "/ui/win.esc", true);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(win(w)->get_name(), "named");
    EXPECT_STREQ(win(w)->wclass, "dialog");
    EXPECT_EQ(win(w)->flags, UI_WINDOW_MODAL);
    EXPECT_FALSE(win(w)->is_active()) << "a hidden window is deactivated";
    ASSERT_NE(win(w)->get_handler(), nullptr);
    EXPECT_STREQ(as<entity_base_t>(win(w)->get_handler())->get_name(), "h");
    c_item_t* kept = ui_winsert(nullptr, nullptr, 0, "/ui/win.esc", false);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(win(kept)->get_name(), "w") << "without a name the script's stays";
    EXPECT_EQ(win(kept)->get_handler(), nullptr);
    // New windows enter the hidden list at its head, so the later one comes first.
    EXPECT_EQ(names(ui->hidden), std::vector<std::string>({"w", "named"}));
}

// Every script is tried through both ui_winsert and ui_pinsert, and both must return null. For the
// view script each call reports once, which makes 2; for the server script only ui_winsert does,
// which makes 1.
TEST_F(ui_api, scripts_that_give_no_window_are_refused)
{
    // A root that is no window is reported by both; a script that gives no block only by
    // ui_winsert; one that cannot be had by neither.
    struct case_t {
        const char* script;
        size_t reports;
    };
    const case_t cases[] = {
        {"/ui/view.esc", 2},
        {"/ui/server.esc", 1},
        {"/ui/missing.esc", 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.script);
        take_texts();
        EXPECT_EQ(ui_winsert(nullptr, "x", 0, c.script, true), nullptr);
        EXPECT_EQ(ui_pinsert(0, c.script), nullptr);
        const std::string message = std::string("[__ui_proc] invalid script '") + c.script + "'";
        size_t reports = 0;
        // Only texts equal to the whole message count, so other log lines caused by a bad script
        // do not disturb the number.
        for (const std::string& text : take_texts()) reports += text == message;
        EXPECT_EQ(reports, c.reports);
    }
    EXPECT_TRUE(ui->hidden.is_empty());
    // A refused pointer must not occupy slot 0, or this would be 1.
    EXPECT_EQ(ui_phigh(), 0);
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_TRUE(ui->get_live_blocks().is_empty()) << "every refused block is torn down";
}

// A null class or name matches anything and both are compared without case. Two windows are named
// "box": the hidden one wins by default, and the visible one is found when only visible windows
// are wanted. A search for class "DLG" passes over the hidden "other" and goes on to the visible
// list.
TEST_F(ui_api, ui_wget_searches_the_hidden_list_first_unless_visible_only)
{
    c_item_t* shown = insert("box", "dlg");
    ui_wshow(shown, 0);
    c_item_t* hidden = insert("box", "other");
    EXPECT_EQ(ui_wget(nullptr, "BOX", false), hidden);
    EXPECT_EQ(ui_wget(nullptr, "box", true), shown);
    EXPECT_EQ(ui_wget("DLG", nullptr, false), shown);
    EXPECT_EQ(ui_wget("dlg", "nobox", false), nullptr);
    // A self-managed window skips the hidden list: it goes to a list of its own and counts as
    // shown from the start.
    c_item_t* own = insert("own", "", UI_WINDOW_SELF_MANAGED);
    EXPECT_EQ(names(ui->self_managed), std::vector<std::string>({"own"}));
    EXPECT_TRUE(win(own)->shown);
    EXPECT_EQ(ui_wget(nullptr, "own", false), nullptr) << "self-managed windows are not searched";
}

// Keys are separated by '?' and each value follows '='. Unlike ui_wget, this search goes through
// the visible list first, here other then box, and then the hidden one, here Boxer then the second
// box.
TEST_F(ui_api, ui_wsearch_reads_its_query_key_by_key)
{
    c_item_t* v1 = insert("box", "dlg");
    c_item_t* h1 = insert("box", "dlg2");
    c_item_t* h2 = insert("Boxer", "menu");
    c_item_t* v2 = insert("other", "Menu");
    ui_wshow(v1, 0);
    ui_wshow(v2, 0);
    ASSERT_EQ(visible(), std::vector<std::string>({"other", "box"}));
    struct case_t {
        const char* query;
        c_item_t* found;
    };
    // Lower-case n and c compare the whole text without case; upper-case N and C respect case and
    // accept a partial match, so "N=Box" passes both windows named box and finds Boxer. The v key
    // picks the visible or the hidden list, and a tests whether a window is active. The first of
    // two n keys wins, an unknown key such as x is ignored, and text after a second '=' is
    // dropped.
    const case_t cases[] = {
        {"n=box", v1},
        {"v=0?n=box", h1},
        {"n=BOX?v=0", h1},
        {"v=1?n=boxer", nullptr},
        {"v=0?n=other", nullptr},
        {"n=box?n=other", v1},
        {"n=other?n=box", v2},
        {"N=Box", h2},
        {"N=box", v1},
        {"C=Men", v2},
        {"C=men", h2},
        {"c=MENU", v2},
        {"a=0", h2},
        {"a=1?c=dlg", v1},
        {"x=1?n=other", v2},
        {"n=box=junk", v1},
        {"", v2},
        {"n=nobody", nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ui_wsearch(c.query, nullptr, 0), c.found);
    }
    // The count limits how much of the array is used: with 1 only v1 is passed over and h1 is
    // found, with 2 both are and nothing is left.
    c_item_t* excluded[] = {v1, h1};
    EXPECT_EQ(ui_wsearch("n=box", excluded, 1), h1);
    EXPECT_EQ(ui_wsearch("n=box", excluded, 2), nullptr);
}

// A capture is refused while another window holds it. Passing null releases the capture and
// returns true only if there was one to release.
TEST_F(ui_api, one_window_at_a_time_is_captured)
{
    c_item_t* a = insert("a");
    c_item_t* b = insert("b");
    EXPECT_TRUE(ui_wcapture(a));
    EXPECT_FALSE(ui_wcapture(b));
    EXPECT_EQ(ui_state().captured_window, a);
    EXPECT_TRUE(ui_wcapture(nullptr));
    EXPECT_FALSE(ui_wcapture(nullptr));
}

// Removal has to clear the global focus and capture too, or they would keep pointing at a window
// whose block is about to be torn down.
TEST_F(ui_api, a_removed_window_stops_being_the_focused_and_the_captured_one)
{
    c_item_t* a = insert("a");
    c_item_t* own = insert("own", "", UI_WINDOW_SELF_MANAGED);
    ui_wshow(a, 0);
    ASSERT_EQ(ui_wfocused(), a);
    ASSERT_TRUE(ui_wcapture(a));
    ui_wremove(a);
    EXPECT_EQ(ui_wfocused(), nullptr);
    EXPECT_EQ(ui_state().captured_window, nullptr);
    EXPECT_TRUE(ui->visible.is_empty() && ui->hidden.is_empty());
    ui_wremove(own);
    EXPECT_TRUE(ui->self_managed.is_empty());
    // Removing null has to pass without effect.
    ui_wremove(nullptr);
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_TRUE(ui->get_live_blocks().is_empty()) << "both blocks are torn down";
}

// Valid slots are 0 to 15. ui_phigh gives the highest filled slot plus one, so slot 2 alone gives
// 3, filling slot 0 changes nothing, and removing slot 2 brings it down to 1.
TEST_F(ui_api, pointers_sit_in_sixteen_slots_and_follow_the_last_mouse_position)
{
    EXPECT_EQ(ui_pinsert(16, "/ui/plain.esc"), nullptr);
    EXPECT_EQ(ui_pinsert(-1, "/ui/plain.esc"), nullptr);
    c_item_t* pointer = ui_pinsert(2, "/ui/plain.esc");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(ui_phigh(), 3);
    EXPECT_EQ(ui_pget(2), pointer);
    EXPECT_EQ(ui_pget(16), nullptr);
    ui_state().mouse_x = 500.0f;
    ui_state().mouse_y = 400.0f;
    ui_pshow(2);
    EXPECT_EQ(ui_pindex(), 2);
    // The pointer is centred on the mouse: the script's window is 64 by 64, so left is 500 - 32 =
    // 468 and bottom is 400 - 32 = 368.
    EXPECT_EQ(win(pointer)->coords.left, 468.0f);
    EXPECT_EQ(win(pointer)->coords.bottom, 368.0f);
    EXPECT_TRUE(win(pointer)->shown);
    c_item_t* other = ui_pinsert(0, "/ui/plain.esc");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ui_phigh(), 3);
    EXPECT_TRUE(ui_premove(2));
    EXPECT_FALSE(win(pointer)->shown) << "the shown pointer is hidden first";
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_EQ(ui_phigh(), 1);
    // Slot 2 is empty by now and slot 16 does not exist; both are answered with false.
    EXPECT_FALSE(ui_premove(2));
    EXPECT_FALSE(ui_premove(16));
    ui_pshow(5);
    EXPECT_EQ(ui_pindex(), -1) << "an empty slot shows nothing";
    EXPECT_NE(ui_pinsert(0, "/ui/plain.esc"), other) << "a pointer in a filled slot is replaced";
    for (int i = 0; i < 3; ++i) process_frame();
    // Three pointers were created in all; the one left is the replacement in slot 0.
    EXPECT_EQ(ui->get_live_blocks().get_count(), 1u) << "the replaced and the removed pointers are torn down";
}

// Counts are compared with the one read before the call, because the window already has references
// of its own. Setting another splash, or null, must give the old one's reference back.
TEST_F(ui_api, the_splash_window_holds_a_reference_until_replaced)
{
    c_item_t* a = insert("a");
    c_item_t* b = insert("b");
    const unsigned references = a->ref_count;
    ui_set_splash(a);
    EXPECT_EQ(a->ref_count, references + 1);
    ui_set_splash(b);
    EXPECT_EQ(a->ref_count, references);
    EXPECT_EQ(ui_get_splash(), b);
    ui_set_splash(nullptr);
    EXPECT_EQ(ui_get_splash(), nullptr);
    EXPECT_EQ(b->ref_count, references);
}

// The four windows cover the four places that ui_recache has to visit: the visible, hidden and
// self-managed lists and the pointer slots.
TEST_F(ui_api, ui_recache_marks_every_layer_text_of_windows_and_pointers_stale)
{
    c_item_t* shown = insert("shown", "", 0, "/ui/win.esc");
    ui_wshow(shown, 0);
    c_item_t* hidden = insert("hidden", "", 0, "/ui/win.esc");
    c_item_t* own = insert("own", "", UI_WINDOW_SELF_MANAGED, "/ui/win.esc");
    c_item_t* pointer = ui_pinsert(1, "/ui/win.esc");
    ASSERT_NE(pointer, nullptr);
    const c_item_t* windows[] = {shown, hidden, own, pointer};
    for (const c_item_t* item : windows) {
        ui_window_t* window = as<ui_window_t>(const_cast<c_item_t*>(item));
        // Without any layer text the loops would check nothing and the test would pass for no
        // reason.
        ASSERT_FALSE(window->get_layer_texts().is_empty());
        for (vptrlist_node_t* node = window->get_layer_texts().get_head(); node; node = node->next)
            static_cast<ui_layer_text_t*>(node->value)->is_stale = 0;
    }
    ui_recache();
    for (const c_item_t* item : windows) {
        ui_window_t* window = as<ui_window_t>(const_cast<c_item_t*>(item));
        SCOPED_TRACE(window->get_name());
        for (vptrlist_node_t* node = window->get_layer_texts().get_head(); node; node = node->next)
            EXPECT_EQ(static_cast<ui_layer_text_t*>(node->value)->is_stale, 1);
    }
}

// The running process must stay the same one; the second call leaves only an error in the log.
TEST_F(ui_api, a_second_ui_init_is_refused_while_the_ui_process_lives)
{
    ui_init();
    EXPECT_EQ(ui_proc(), ui);
    EXPECT_TRUE(log.contains("[__ui_proc] the UI is started already", message_t::TYPE_ERROR));
}

TEST_F(ui_api, without_the_ui_process_the_api_reports_and_refuses)
{
    ASSERT_TRUE(stop_ui());
    // Drops whatever the shutdown logged, so that the comparison below sees just the three
    // refusals, in the order of the calls.
    take_texts();
    EXPECT_EQ(ui_winsert(nullptr, "x", 0, "/ui/plain.esc", true), nullptr);
    EXPECT_EQ(ui_wget(nullptr, "x", false), nullptr);
    EXPECT_EQ(ui_pinsert(0, "/ui/plain.esc"), nullptr);
    const texts_t expected = {"[ui] ui_winsert: the UI is not started", "[ui] ui_wget: the UI is not started",
                              "[ui] ui_pinsert: the UI is not started"};
    EXPECT_EQ(take_texts(), expected);
}

// The four different values show that rect_t is filled in the order left, right, top, bottom.
TEST_F(ui_api, the_viewport_rectangle_and_the_contexts)
{
    EXPECT_EQ(ui->viewport.right, 1024.0f);
    EXPECT_EQ(ui->viewport.top, 768.0f);
    ui_set_viewport_rect(rect_t{10.0f, 20.0f, 30.0f, 40.0f});
    EXPECT_EQ(ui->viewport.left, 10.0f);
    EXPECT_EQ(ui->viewport.right, 20.0f);
    EXPECT_EQ(ui->viewport.top, 30.0f);
    EXPECT_EQ(ui->viewport.bottom, 40.0f);
    int width = 0;
    int height = 0;
    ui_get_reference_mode(&width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // Invented addresses serve as two distinguishable handles; the test only compares them.
    r_context_t* frame_context = reinterpret_cast<r_context_t*>(0x1000);
    r_context_t* context_3d = reinterpret_cast<r_context_t*>(0x2000);
    set_ui_context(frame_context);
    EXPECT_EQ(ui_context(), frame_context);
    c_item_t* w = insert("w");
    take_log();
    // The window has not been shown, yet its handler runs once; handler_context holds the context
    // that was current during that run.
    ui_wadvance3d(context_3d, w);
    EXPECT_EQ(take_log(), std::vector<std::string>({"w handler"}));
    EXPECT_EQ(handler_context, context_3d);
    EXPECT_EQ(ui_context(), frame_context) << "the 3D context is set only for the call";
    // Takes the invented address away before the frames that TearDown runs.
    set_ui_context(nullptr);
}

}  // namespace
}  // namespace zelvo
