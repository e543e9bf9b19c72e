// The controls pages over the UI harness: the keyboard page's bindings, its navigation, the
// active controllers and the defaults; the joystick page's axes, settings and pages; what
// both store when they are left.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/dialogs/ui_handler_msgbox.h"
#include "game/ui/menus/ui_handler_menu_options_controls_joy.h"
#include "game/ui/menus/ui_handler_menu_options_controls_kbd.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/testing/ui_harness.h"
#include "host/cvar_store.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// The host's functions the pages call, linked into the program so that the game binds them.
void* volatile host_functions[] = {
    reinterpret_cast<void*>(&process_store_cfg),           reinterpret_cast<void*>(&_inp_restore_bindings),
    reinterpret_cast<void*>(&inp_store_bindings),          reinterpret_cast<void*>(&_inp_bind_impulse),
    reinterpret_cast<void*>(&_inp_bind_command),           reinterpret_cast<void*>(&_inp_search_trigger_impulse),
    reinterpret_cast<void*>(&_inp_search_trigger_command), reinterpret_cast<void*>(&_inp_name_impulse),
    reinterpret_cast<void*>(&_inp_get_trigger_name),       reinterpret_cast<void*>(&_inp_get_trigger_code),
    reinterpret_cast<void*>(&_inp_get_impulse_code),       reinterpret_cast<void*>(&inp_joy_get_name),
    reinterpret_cast<void*>(&inp_joy_get_axis_name),       reinterpret_cast<void*>(&inp_joy_get_count),
};

// What the truck's set-up leaves in a field that the test marks before.
constexpr float MARKED_STEER_RATE = 99.0f;
constexpr float KEYBOARD_STEER_RATE = 2.0f;

// The engine table's own joystick count function, kept so that TearDown can put it back after a
// test has replaced the entry.
int (*real_joy_count)() = nullptr;
// A global, because the replacement function is a lambda turned into a plain function pointer,
// which cannot capture anything.
int fake_joy_count = 1;

// Fixture with both controls pages inserted under "options" in one running game process, together
// with the message box they ask through. Tests send keys, pointer and axis input or call the page
// handlers directly, then read back view texts, engine variables and input triggers. SetUp and
// TearDown mirror each other, since variables, impulse names and the engine table outlive a single
// test.
class controls_pages : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // Assertions and skips in the base SetUp return only from there; going on would use an
        // engine that may not be running.
        if (HasFatalFailure() || IsSkipped()) return;
        // The pointer away from the rows.
        move_pointer(4.0f, 4.0f);
        step();
        game_register_variables();
        // The expected texts are literals that rely on the defaults, such as axis 16 for steering.
        for (cvar_t* v : game_variables) v->set_default();
        // The harness starts input without the game's impulse names, which its bindings name.
        for (const inp_impulse_name_t* n = game_impulse_names; n->name; ++n)
            engine_api_table._inp_name_impulse(engine_api_table._inp_get_impulse_code(n->code), n->name);
        // Needs the impulse names set just above, because the bindings name their impulses.
        game_bindings_load();
        const bool applied = game_bindings_apply();
        // The logged lines are added as failures first, since the assertion after them leaves
        // SetUp and would hide the reason.
        if (!applied)
            for (const std::string& line : take_log()) ADD_FAILURE() << line;
        ASSERT_TRUE(applied);
        set("i_joystick1", "-1");
        // Both pages ask about the defaults through this one window, so it has to exist before a
        // test activates a row.
        game_process_->insert_message_box_window();
        // Both pages are inserted for each test, because moving left or right past the controllers
        // leads from one page to the other.
        kbd_window_ = ui_winsert("options", "controls_kbd", 0, "/ui/options/controls_kbd_menu.esc", true);
        joy_window_ = ui_winsert("options", "controls_joy", 0, "/ui/options/controls_joy_menu.esc", true);
        ASSERT_NE(kbd_window_, nullptr);
        ASSERT_NE(joy_window_, nullptr);
        // Saved before a test can replace the entry in the table.
        real_joy_count = engine_api_table.inp_joy_get_count;
        fake_joy_count = 1;
        // Drops what the set-up logged, so that a test starts with an empty log.
        take_log();
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed or was skipped, when there may be no game
        // process.
        if (game_process_) {
            if (real_joy_count) engine_api_table.inp_joy_get_count = real_joy_count;
            // Either window is still null if SetUp stopped before inserting it.
            for (c_item_t* window : {kbd_window_, joy_window_})
                if (window) ui_wremove(window);
            game_process_->remove_message_box_window();
            // The controller goes before the bindings and variables do; the short run and the
            // garbage pass then let units that were dropped finish while the engine still has
            // both.
            game_process_->set_controller(nullptr);
            set_current_controller(nullptr);
            run(0.1);
            unit_system_t::clean_garbage();
            game_bindings_free();
            // A null name takes the impulse's name away again, so that the next test can register
            // the table afresh.
            for (const inp_impulse_name_t* n = game_impulse_names; n->name; ++n)
                engine_api_table._inp_name_impulse(engine_api_table._inp_get_impulse_code(n->code), nullptr);
            for (cvar_t* v : game_variables) engine_api_table.cvar_unregister_variable(v);
        }
        // The pages write this global when they are shown and hidden, so it is cleared whether or
        // not a game process was made.
        mouse_menu_label = "";
        mouse_menu_label_changed = false;
        ui_harness::TearDown();
    }

    // Gives null when the item is no window, has no handler, or has a handler of another type, so
    // tests assert the result before using it.
    template <class T>
    static T* handler_of(c_item_t* window)
    {
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        // The hold covers only the cast; the returned pointer relies on the window keeping its
        // handler.
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<T*>(hold.entity());
    }
    ui_handler_menu_options_controls_kbd_t* kbd() { return handler_of<ui_handler_menu_options_controls_kbd_t>(kbd_window_); }
    ui_handler_menu_options_controls_joy_t* joy() { return handler_of<ui_handler_menu_options_controls_joy_t>(joy_window_); }
    // Shows the page and lets it run for 0.3 before handing out its handler, so that tests start
    // on a page that has settled.
    ui_handler_menu_options_controls_kbd_t* show_kbd()
    {
        show(kbd_window_);
        run(0.3);
        return kbd();
    }
    // Joystick 0 is made active before the page is shown, so that it opens on the pad and not
    // without a joystick.
    ui_handler_menu_options_controls_joy_t* show_joy()
    {
        set("i_joystick1", "0");
        show(joy_window_);
        run(0.3);
        return joy();
    }
    // Press and release fall into separate steps, so the page sees them as two events. On a
    // waiting page the press becomes the binding; otherwise it navigates.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    // Calls the button directly, without the pointer, so the current row is not changed by
    // hovering. A failed assertion returns only from this helper, and the test goes on.
    void click(c_item_t* window, int id)
    {
        ui_comp_button_t* b = as<ui_comp_button_t>(view(window, id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
        step();
    }
    // Axis a of the pad (joystick 0) to the position.
    void move_axis(int axis, float position)
    {
        joystick_axis(axis, position);
        step();
    }
    // Reads the variable as text, which lets tests tell "1.0" from "1" and so see that a page
    // wrote it.
    static std::string text(const char* variable) { return engine_api_table.cvar_get(variable)->get_string(); }
    static void set(const char* variable, const char* value) { engine_api_table.cvar_get(variable)->set(value); }
    static bool is_shown(c_item_t* window) { return ui_proc_t::has(ui_proc()->visible, window); }
    // The result is a set of bits; only the open bit is looked at, so a stored answer does not
    // count as an open box.
    bool box_open() { return (game_process_->message_box_result() & UI_MSGBOX_OPEN) != 0; }
    std::string box_view(int id) { return member(view(game_process_->get_message_box_window(), id), "value"); }
    std::string value_of(c_item_t* window, int id) { return member(view(window, id), "value"); }
    static inp_trigger_t* trigger(const char* name) { return engine_api_table._inp_get_trigger_name(name); }
    static inp_impulse_t* impulse(unsigned code) { return engine_api_table._inp_get_impulse_code(code); }
    // Builds the expected text with the page's own format, so a change of colour or layout there
    // does not break the comparisons.
    static std::string cell_of(const char* trigger_name)
    {
        char cell[128];
        std::snprintf(cell, sizeof cell, UI_KBD_CELL_FORMAT, trigger_name);
        return cell;
    }
    // A game with a truck whose steering rate is marked; setup_controls writes it again.
    game_actor_u* start_game_with_truck()
    {
        // The pages reach the truck through the current game controller, so the controller is made
        // first and the truck put into it. Null is returned if either cannot be had.
        game_process_->set_controller(game_ctrl_make(unit_system_t::get_default()));
        game_ctrl_u* game = ui_game_controller();
        if (!game) return nullptr;
        game->game_actor = unit_system_t::get_default()->create_unit(string(GAME_ACTOR_CLASS));
        game_actor_u* truck = game->get_game_actor();
        // The mark is a value the set-up does not leave behind, which makes a later set-up
        // visible.
        if (truck) truck->steer_rate = MARKED_STEER_RATE;
        // The truck's HUD brings the pause menu with an options menu of its own; these
        // tests drive the pages they inserted.
        if (truck && truck->hud) truck->hud->close();
        return truck;
    }
    // Tells whether the truck was set up since the last call, and marks it again. Tests therefore
    // also call it with the result dropped, to forget set-ups that happened earlier. Two calls
    // with no set-up between them give false the second time.
    static bool controls_were_set_up(game_actor_u* truck)
    {
        const bool was = truck->steer_rate != MARKED_STEER_RATE;
        truck->steer_rate = MARKED_STEER_RATE;
        return was;
    }
    // The list scrolled so that the action is on a row; that row current.
    static void show_action(ui_handler_menu_options_controls_kbd_t* page, unsigned action)
    {
        // Scrolls no further than needed. With ten action rows, action 2 leaves the list at its
        // top, while action 10 gives scroll 1 and row 10 - 1 + 2 = 11, the last row.
        page->scroll = action < KBD_ACTION_ROWS ? 0 : action - KBD_ACTION_ROWS + 1;
        page->row = action - page->scroll + KBD_FIRST_ACTION_ROW;
        // Scroll and row were written directly, so the cells have to be filled again for the new
        // scroll.
        page->refresh_bindings();
    }
    // The page waits on the action's cell of that column.
    void wait_on(ui_handler_menu_options_controls_kbd_t* page, unsigned action, bool primary)
    {
        // The page must not be waiting already, or the Enter sent below would itself be bound to
        // the old cell.
        show_action(page, action);
        page->primary_column = primary;
        // Enter goes through the real input path, so its own press must start the wait without
        // ending it.
        press(UI_KEY_ENTER);
        ASSERT_TRUE(page->waiting_for_key) << action;
    }
    // The cell's text with the pulse's alpha left out.
    std::string cell_text(ui_handler_menu_options_controls_kbd_t* page, unsigned action, bool primary)
    {
        // The id comes from the page's table by the row on the screen, so the action has to be
        // scrolled into view.
        const int id = kbd_row_view_ids[action - page->scroll + KBD_FIRST_ACTION_ROW] +
                       (primary ? UI_KBD_PRIMARY : UI_KBD_SECONDARY);
        std::string text = value_of(kbd_window_, id);
        // The prefix is 13 characters long, so the alpha is at positions 13 and 14. The pulse
        // writes it in lower case and the format has "FF", so it is replaced before comparing.
        // Texts without the prefix, such as a locked cell, stay as they are.
        if (text.rfind("<color value=", 0) == 0 && text.size() >= 15) text.replace(13, 2, "FF");
        return text;
    }

    // Null until SetUp inserts the windows, which TearDown relies on after a partial set-up.
    c_item_t* kbd_window_ = nullptr;
    c_item_t* joy_window_ = nullptr;
};

// The row of an action while the list is at its top.
constexpr unsigned row_of(unsigned action)
{
    // Rows 0 and 1 are the page row and the active controllers, so action 0 is on row 2.
    return action + KBD_FIRST_ACTION_ROW;
}
// This and the next two are indexes into kbd_actions, not rows; the throttle is on row 4 while the
// list is at its top.
constexpr unsigned THROTTLE = 2;
constexpr unsigned BRAKE = 3;
constexpr unsigned SCREENSHOT = 10;
// Worked out here apart from the page's own id table, with ten ids for a row. Row 4 starts at 80 +
// 40 = 120 and the last row, 11, at 190.
constexpr int cell_id(unsigned row, bool primary)
{
    return 80 + 10 * static_cast<int>(row) + (primary ? UI_KBD_PRIMARY : UI_KBD_SECONDARY);
}

// --- the keyboard page's bindings --------------------------------------------------------

TEST_F(controls_pages, the_cells_show_the_bindings_and_lock_the_steering_while_a_joystick_is_active)
{
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    // Starts from the driving bindings themselves, so the trigger names expected below do not
    // depend on what was loaded. The bindings change behind the page's back, hence the refresh.
    ASSERT_TRUE(engine_api_table._inp_restore_bindings(game_driving_bindings(), nullptr, nullptr));
    page->refresh_bindings();
    EXPECT_EQ(value_of(kbd_window_, 80 + 10 * row_of(THROTTLE) + UI_KBD_LABEL), "@@o_im_throttle@@");
    EXPECT_EQ(value_of(kbd_window_, cell_id(row_of(THROTTLE), true)), cell_of("uarrow"));
    EXPECT_EQ(value_of(kbd_window_, cell_id(row_of(THROTTLE), false)), cell_of("w"));
    EXPECT_EQ(value_of(kbd_window_, UI_OPTIONS_HINT), "@@ui_select_active_controllers@@");
    // Scrolled by one, row 11 shows action 11 - 2 + 1 = 10, the screenshot, which is bound to a
    // command and not to an impulse.
    page->scroll = 1;
    page->refresh_bindings();
    EXPECT_EQ(value_of(kbd_window_, cell_id(11, true)), cell_of("f10")) << "a command binding";
    EXPECT_EQ(value_of(kbd_window_, cell_id(11, false)), UI_KBD_CELL_NONE);
    // Not visible yet; the refresh after the joystick is made active draws the list from its top
    // again.
    page->scroll = 0;

    set("i_joystick1", "0");
    page->refresh_bindings();
    // Actions 0 and 1 are steering left and right. Both of their columns are locked, while the
    // throttle keeps its keys.
    for (unsigned row : {row_of(0), row_of(1)})
        for (bool primary : {true, false})
            EXPECT_EQ(value_of(kbd_window_, cell_id(row, primary)), UI_KBD_CELL_LOCKED) << row << primary;
    EXPECT_EQ(value_of(kbd_window_, cell_id(row_of(THROTTLE), true)), cell_of("uarrow"));

    // From row 1, where the page opens, this reaches the first steering row. Enter there must
    // neither start a wait nor open the question about the defaults.
    press(UI_KEY_DOWN);
    run(0.15);
    ASSERT_EQ(page->row, row_of(0));
    press(UI_KEY_ENTER);
    EXPECT_FALSE(page->waiting_for_key);
    EXPECT_EQ(value_of(kbd_window_, UI_OPTIONS_HINT), "");
    EXPECT_FALSE(box_open());
    // The pulse never writes into a "---" cell.
    run(0.5);
    EXPECT_EQ(value_of(kbd_window_, cell_id(row_of(0), true)), UI_KBD_CELL_LOCKED);
}

// Runs a table of inputs against a waiting page and checks the trigger that gets the impulse, the
// trigger that loses it and the other slot. It covers keys that normally navigate and inputs that
// bind nothing.
TEST_F(controls_pages, the_input_while_waiting_becomes_the_binding_of_the_selected_cell)
{
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    ui_window_t* window = as<ui_window_t>(kbd_window_);
    // Keys go through the harness as real presses, so Enter and Up would navigate if the page did
    // not take them for the binding.
    const auto key_input = [&](uint16_t code) { return [this, code] { press(code); }; };
    // Hands the page an action with a parameter built here. The page has to report it as handled
    // even when it binds nothing. The lambda is mutable because handle gets a pointer to its own
    // copy of the parameter.
    const auto action = [page, window](ui_action_type type, ui_act_param_t param) {
        return [page, window, type, param]() mutable { EXPECT_TRUE(page->handle(window, type, &param)); };
    };
    ui_act_param_t mouse3 = {};
    // The buttons are bits, so 4 is bit 2, the third button.
    mouse3.mouse.buttons = 4;
    ui_act_param_t no_button = {};
    ui_act_param_t right = {};
    right.directions[1] = 1;
    ui_act_param_t no_key = {};
    no_key.key.code = 400;
    struct case_t {
        const char* what;
        unsigned action;
        bool primary;
        std::function<void()> input;
        const char* bound;   // the trigger expected on the slot, or null: nothing bound
        const char* before;  // the slot's trigger before, unbound unless it is the one bound
        const char* kept;    // the other slot's trigger, still bound
        bool still_waiting;
    };
    // The order matters, since each case starts from the bindings the one before left. Case 1
    // frees "uarrow", which case 3 gives to the brake; "a" from case 1 is what "js_right" replaces
    // in case 5; the last three then find "js_right" untouched.
    const case_t cases[] = {
        {"key 30 on the throttle's primary, taken from the left's secondary", THROTTLE, true, key_input(30), "a",
         "uarrow", "w", false},
        {"Enter on the throttle's secondary", THROTTLE, false, key_input(UI_KEY_ENTER), "enter", "w", nullptr, false},
        {"Up on the brake's primary", BRAKE, true, key_input(UI_KEY_UP), "uarrow", "darrow", "s", false},
        {"the third mouse button", BRAKE, false, action(UI_ACTION_MOUSE_PRESSED, mouse3), "mouse3", "s", nullptr,
         false},
        {"the joystick's right", THROTTLE, true, action(UI_ACTION_JOY_DIRECTION, right), "js_right", "a", nullptr,
         false},
        {"Escape binds nothing", THROTTLE, true, key_input(UI_KEY_ESCAPE), nullptr, "js_right", nullptr, false},
        {"a press without a button", THROTTLE, true, action(UI_ACTION_MOUSE_PRESSED, no_button), nullptr, "js_right",
         nullptr, true},
        {"a key code without a trigger", THROTTLE, true, action(UI_ACTION_KEY_PRESSED, no_key), nullptr, "js_right",
         nullptr, true},
    };
    // Indexed by the primary flag: false gives slot 2, true gives slot 1.
    const int slot_of[] = {2, 1};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two inputs leave the page waiting, and the Enter in wait_on would then be bound
        // instead of starting a new wait.
        page->waiting_for_key = false;
        wait_on(page, c.action, c.primary);
        const kbd_action_t& a = kbd_actions[c.action];
        inp_impulse_t* target = impulse(static_cast<unsigned>(a.impulse));
        c.input();
        EXPECT_EQ(page->waiting_for_key, c.still_waiting);
        EXPECT_EQ(page->row, row_of(c.action)) << "not used to navigate";
        EXPECT_EQ(page->primary_column, c.primary);
        const int slot = slot_of[c.primary];
        if (c.bound) {
            inp_trigger_t* t = trigger(c.bound);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->impulse, target);
            // The slot decides the column in which the page shows the trigger, so the right
            // impulse alone is not enough.
            EXPECT_EQ(t->binding_id, slot);
            EXPECT_EQ(cell_text(page, c.action, c.primary), cell_of(c.bound));
        }
        // A cell holds one trigger, so a successful binding has to free the old one, while a
        // refused input must leave it bound.
        inp_trigger_t* before = trigger(c.before);
        ASSERT_NE(before, nullptr);
        if (c.bound)
            EXPECT_EQ(before->impulse, nullptr) << "the slot's old trigger is unbound";
        else
            EXPECT_EQ(before->impulse, target) << "the slot stays";
        // The cell in the other column has to keep its trigger, in its own slot.
        if (c.kept) {
            EXPECT_EQ(trigger(c.kept)->impulse, target);
            EXPECT_NE(trigger(c.kept)->binding_id, slot);
        }
    }
    // The final case ends with the page still waiting, so the wait is ended before the cells are
    // read.
    page->waiting_for_key = false;
    // "a" served the left's secondary before.
    EXPECT_EQ(value_of(kbd_window_, cell_id(row_of(1), false)), cell_of("d"));
    // Taking "a" for the throttle emptied this cell, and no later case filled it; the steering
    // right row was not touched.
    EXPECT_EQ(value_of(kbd_window_, cell_id(row_of(0), false)), UI_KBD_CELL_NONE);
}

TEST_F(controls_pages, the_screenshot_row_binds_a_command_and_takes_the_key_from_its_impulse)
{
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    // The screenshot's secondary cell is empty at first, and its primary holds "f10".
    wait_on(page, SCREENSHOT, false);
    press(49);  // "n", bound to no command
    inp_trigger_t* n = trigger("n");
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->command, nullptr);
    EXPECT_STREQ(n->command, "screenshot");
    // A binding made on the page has to be an ordinary one, without privileges.
    EXPECT_FALSE(n->is_privileged);
    EXPECT_EQ(n->binding_id, 2);
    EXPECT_STREQ(trigger("f10")->command, "screenshot") << "the primary slot stays";

    // A key bound to an impulse: the throttle's "w" to the screenshot's primary; then back
    // to the throttle, which takes it from the command too.
    wait_on(page, SCREENSHOT, true);
    // Key 17 is "w", which serves the throttle until now. It replaces "f10" in the primary slot,
    // so "f10" loses its command.
    press(17);
    inp_trigger_t* w = trigger("w");
    EXPECT_STREQ(w->command, "screenshot");
    EXPECT_EQ(trigger("f10")->command, nullptr);
    wait_on(page, THROTTLE, false);
    // This is "n" and not "w": it already runs the screenshot command, and it gains the throttle's
    // impulse 100 while keeping that command.
    press(49);
    EXPECT_EQ(n->impulse, impulse(100));
    EXPECT_STREQ(n->command, "screenshot") << "a trigger holds an impulse and a command";
}

// --- the keyboard page's navigation ------------------------------------------------------

TEST_F(controls_pages, the_rows_scroll_the_list_and_the_selected_cell_pulses)
{
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    ui_comp_slider_t* bar = as<ui_comp_slider_t>(view(kbd_window_, UI_OPTIONS_SCROLLBAR));
    ASSERT_NE(bar, nullptr);
    // The bar counts positions, which are scroll plus row. They run from 0 to 27, that is, scroll
    // 16 plus row 11.
    EXPECT_EQ(bar->max, KBD_LAST_POSITION);
    EXPECT_EQ(page->row, 1u);
    // From position 1 it takes 26 steps to the end, so the last four show that the list stops
    // there and does not wrap.
    for (int i = 0; i < 30; ++i) page->step_row(false);
    EXPECT_EQ(page->scroll, KBD_MAX_SCROLL);
    EXPECT_EQ(page->row, KBD_ROW_COUNT - 1);
    EXPECT_EQ(page->current_action(), 25);
    EXPECT_EQ(bar->get_value(), KBD_LAST_POSITION);
    // 190 is the id base of row 11, which shows the last action, 25.
    EXPECT_EQ(value_of(kbd_window_, 190 + UI_KBD_LABEL), "@@o_im_tvcam@@");

    // Nine steps up lead from row 11 to row 2 without scrolling, because the list scrolls only
    // when the current row reaches its edge.
    for (int i = 0; i < 9; ++i) page->step_row(true);
    EXPECT_EQ(page->row, row_of(0));
    EXPECT_EQ(page->scroll, KBD_MAX_SCROLL);
    page->step_row(true);
    EXPECT_EQ(page->row, row_of(0)) << "row 2 of a scrolled list scrolls first";
    EXPECT_EQ(page->scroll, KBD_MAX_SCROLL - 1);
    // Scroll 15 plus row 2 puts the bar at 17.
    EXPECT_EQ(bar->get_value(), static_cast<int>(KBD_MAX_SCROLL - 1 + row_of(0)));

    // The scroll bar dragged.
    const struct {
        int position;
        unsigned row, scroll;
    } drags[] = {{0, 0, 0}, {1, 1, 0}, {27, 11, 16}, {20, 11, 9}, {5, 5, 0}, {12, 5, 7}, {2, 2, 0}};
    // The drags run in order, because the page keeps its row where it can. From row 11, position
    // 20 gives scroll 9; position 5 would need a negative scroll, so scroll becomes 0 and the row
    // 5; position 12 then keeps row 5 with scroll 7.
    for (const auto& d : drags) {
        // The second argument makes the bar report the change, as a drag by the pointer would.
        bar->set_value(d.position, true);
        step();
        EXPECT_EQ(page->row, d.row) << d.position;
        EXPECT_EQ(page->scroll, d.scroll) << d.position;
        // Positions 0 and 1 are the page row and the controllers row, which have no action.
        if (d.position >= 2) {
            EXPECT_EQ(page->current_action(), d.position - 2);
        }
    }

    // The pointer picks the row; a press on a cell picks the column and waits.
    const ui_rect_t& cell = as<ui_view_t>(view(kbd_window_, cell_id(5, false)))->coords;
    // The middle of the cell, so that the pointer is well inside it. Hovering alone changes the
    // row and the hint but starts no wait.
    move_pointer((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    step();
    EXPECT_EQ(page->row, 5u);
    EXPECT_EQ(value_of(kbd_window_, UI_OPTIONS_HINT), "@@ui_enter_to_assign@@");
    pointer_button(0, true);
    step();
    pointer_button(0, false);
    step();
    EXPECT_TRUE(page->waiting_for_key) << "the press that picks the cell is not its binding";
    EXPECT_FALSE(page->primary_column);
    EXPECT_EQ(value_of(kbd_window_, UI_OPTIONS_HINT), "@@ui_press_key@@");
    press(UI_KEY_ESCAPE);
    EXPECT_FALSE(page->waiting_for_key);

    // The selected cell's alpha follows the pulse; moving on puts "ff" back.
    run(0.4);
    const std::string pulsing = value_of(kbd_window_, cell_id(5, false));
    char alpha[3];
    // The pulse runs from 0 to 1 and is cut to a whole number: 0.5 gives 127, written as "7f". The
    // buffer holds two digits and the terminator.
    std::snprintf(alpha, sizeof alpha, "%02x", static_cast<int>(page->pulse * 255.0f));
    EXPECT_EQ(pulsing.substr(13, 2), alpha);
    EXPECT_NE(pulsing.substr(13, 2), "ff");
    // Left selects the primary column, so the secondary cell has to stop pulsing at full alpha and
    // not at the value it had reached.
    press(UI_KEY_LEFT);
    EXPECT_EQ(value_of(kbd_window_, cell_id(5, false)).substr(0, 15), "<color value=ff");
    EXPECT_TRUE(page->primary_column);
}

// --- the active controllers and the pages ------------------------------------------------

TEST_F(controls_pages, the_active_controllers_step_within_the_joysticks_and_set_the_truck_up)
{
    game_actor_u* truck = start_game_with_truck();
    ASSERT_NE(truck, nullptr);
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    // Forgets any set-up made while the game started and the page opened, so the loop sees only
    // its own.
    controls_were_set_up(truck);
    const struct {
        const char* from;
        int button;
        const char* to;
        const char* label;
    } cases[] = {
        {"-1", UI_KBD_CONTROLLERS_PREVIOUS, "-1", "@@ui_keyboard_only@@"},
        {"0", UI_KBD_CONTROLLERS_PREVIOUS, "-1", "@@ui_keyboard_only@@"},
        {"-1", UI_KBD_CONTROLLERS_NEXT, "0", "@@ui_keyboard@@ + UI test pad"},
        {"0", UI_KBD_CONTROLLERS_NEXT, "0", "@@ui_keyboard@@ + UI test pad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.button));
        set("i_joystick1", c.from);
        click(kbd_window_, c.button);
        EXPECT_EQ(text("i_joystick1"), c.to);
        EXPECT_EQ(value_of(kbd_window_, UI_KBD_CONTROLLERS_LABEL), c.label);
        // Expected at the ends too, where the value stays the same.
        EXPECT_TRUE(controls_were_set_up(truck));
    }
}

TEST_F(controls_pages, right_on_the_page_row_opens_the_joystick_page_when_there_is_a_joystick)
{
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    // A value the page would not choose itself, so that the check at the end shows that opening
    // the page resets it to 0.
    joy()->joystick = 5;
    // Replaces the engine's count for this test only; TearDown puts the saved function back.
    engine_api_table.inp_joy_get_count = [] { return fake_joy_count; };
    page->row = 0;
    // Zero goes first, since with one joystick the press hides the keyboard page.
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        fake_joy_count = count;
        press(UI_KEY_RIGHT);
        run(0.15);
        EXPECT_EQ(is_shown(joy_window_), count == 1);
        EXPECT_EQ(is_shown(kbd_window_), count == 0);
    }
    EXPECT_EQ(joy()->joystick, 0);
}

// --- the defaults ------------------------------------------------------------------------

TEST_F(controls_pages, enter_on_the_first_rows_asks_and_yes_restores_the_driving_bindings)
{
    ui_handler_menu_options_controls_kbd_t* page = show_kbd();
    ASSERT_NE(page, nullptr);
    // Moves the throttle's primary from "uarrow" to "a", so that a restore can be told from
    // bindings that never changed.
    wait_on(page, THROTTLE, true);
    press(30);
    ASSERT_EQ(trigger("uarrow")->impulse, nullptr);

    // The answer no goes first, because yes restores the binding that the no case must find still
    // changed.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        page->row = 0;
        press(UI_KEY_ENTER);
        ASSERT_TRUE(box_open());
        EXPECT_TRUE(page->defaults_asked);
        EXPECT_EQ(box_view(UI_MSGBOX_CAPTION_VIEW), " ");
        EXPECT_EQ(box_view(UI_MSGBOX_TEXT_VIEW), "@@ui_set_defaults@@");
        // The second button, no, has the focus at first. Enter alone therefore refuses, and Left
        // has to come before it to accept.
        EXPECT_TRUE(as<ui_view_t>(view(game_process_->get_message_box_window(), UI_MSGBOX_SECOND_BUTTON))->focused);
        if (yes) press(UI_KEY_LEFT);
        press(UI_KEY_ENTER);
        step();
        EXPECT_FALSE(page->defaults_asked);
        EXPECT_EQ(trigger("uarrow")->impulse, yes ? impulse(100) : nullptr);
        EXPECT_EQ(cell_text(page, THROTTLE, true), cell_of(yes ? "uarrow" : "a"));
    }

    // Another box open: the question is not taken, and nothing waits for its answer.
    ASSERT_TRUE(game_process_->show_message_box(" ", "@@another@@", UI_MSGBOX_YES_NO, 4));
    // The page is still on row 0, so this would ask about the defaults. If it marked the question
    // as asked, the answer to the other box would be taken for its own.
    page->activate_focused();
    EXPECT_FALSE(page->defaults_asked);
    EXPECT_EQ(box_view(UI_MSGBOX_TEXT_VIEW), "@@another@@");
}

// --- leaving ------------------------------------------------------------------------------

TEST_F(controls_pages, leaving_either_page_writes_the_bindings_and_the_variables)
{
    for (c_item_t* window : {kbd_window_, joy_window_}) {
        SCOPED_TRACE(window == kbd_window_ ? "keyboard" : "joystick");
        // Files from the set-up or from the round before would satisfy the check, so they are
        // removed while no page is shown.
        for (const char* file : {"/controls.def", "/config.cfg"}) std::filesystem::remove(home() + file);
        show(window);
        run(0.3);
        // The label is shared by the menus: a page claims it when shown and gives it back when
        // hidden.
        EXPECT_EQ(mouse_menu_label, "@@ui_defaults@@");
        ui_whide(window);
        step();
        EXPECT_EQ(mouse_menu_label, "@@ui_continue@@");
        for (const char* file : {"/controls.def", "/config.cfg"})
            EXPECT_TRUE(std::filesystem::exists(home() + file)) << file;
    }
}

// --- the joystick page -------------------------------------------------------------------

TEST_F(controls_pages, moving_an_axis_chooses_it_for_the_row)
{
    ui_handler_menu_options_controls_joy_t* page = show_joy();
    ASSERT_NE(page, nullptr);
    // Finds the row by its view id, so the test does not depend on the order of the rows. An id
    // that is not in the table leaves the row as it was.
    const auto on_row = [&](int row_id) {
        for (unsigned r = 0; r < JOY_ROW_COUNT; ++r)
            if (joy_row_ids[r] == row_id) page->row = r;
    };
    EXPECT_EQ(value_of(joy_window_, UI_JOY_STEER_ROW + UI_OPTIONS_VALUE), "<color value=FF0000FF>@@ui_no_axis@@")
        << "the default 16 is no axis";

    on_row(UI_JOY_STEER_ROW);
    press(UI_KEY_ENTER);
    ASSERT_TRUE(page->capturing_axis);
    EXPECT_EQ(value_of(joy_window_, UI_OPTIONS_HINT), "@@mm_movejoydesired_steer@@");
    move_axis(3, 0.5f);
    EXPECT_TRUE(page->capturing_axis) << "0.5 is not far enough";
    // The travel counts from the start of the capture: the axis goes on from 0.5 by only 0.1 here,
    // but it is 0.6 from where it began.
    move_axis(3, 0.6f);
    EXPECT_FALSE(page->capturing_axis);
    EXPECT_EQ(text("g_joy_axis_steer"), "3");
    EXPECT_EQ(text("g_joy_axis_combine"), "0");
    EXPECT_EQ(value_of(joy_window_, UI_OPTIONS_HINT), "@@ui_select_axis@@");

    // Brake and throttle on the same axis are stored as combined. Axis 1 for both gives "1",
    // moving the brake to axis 2 gives "0", and steering on axis 2 as well does not change that.
    const struct {
        int row_id;
        int axis;
        const char* variable;
        const char* combine;
    } captures[] = {
        {UI_JOY_THROTTLE_ROW, 1, "g_joy_axis_throttle", "0"},
        {UI_JOY_BRAKE_ROW, 1, "g_joy_axis_brake", "1"},
        {UI_JOY_BRAKE_ROW, 2, "g_joy_axis_brake", "0"},
        {UI_JOY_STEER_ROW, 2, "g_joy_axis_steer", "0"},
    };
    float position = 0.0f;
    for (const auto& c : captures) {
        SCOPED_TRACE(c.row_id);
        on_row(c.row_id);
        press(UI_KEY_ENTER);
        ASSERT_TRUE(page->capturing_axis);
        // Alternates between 0.9 and -0.2. An axis going from 0.9 to -0.2 travels 1.1, although
        // -0.2 by itself is nearer to the middle than 0.5, so it is the travel that has to count
        // and not the position.
        position = position > 0.5f ? -0.2f : 0.9f;
        move_axis(c.axis, position);
        EXPECT_FALSE(page->capturing_axis);
        EXPECT_EQ(text(c.variable), std::to_string(c.axis));
        EXPECT_EQ(text("g_joy_axis_combine"), c.combine);
    }
    set("g_joy_axis_combine", "1");
    on_row(UI_JOY_STEER_ROW);
    press(UI_KEY_ENTER);
    // The flag was set by hand against the real axes, so a steering capture that worked it out
    // again would show.
    move_axis(4, 1.0f);
    EXPECT_EQ(text("g_joy_axis_combine"), "1") << "the steering axis leaves it alone";

    on_row(UI_JOY_THROTTLE_ROW);
    press(UI_KEY_ENTER);
    press(UI_KEY_ESCAPE);
    EXPECT_FALSE(page->capturing_axis);
    // Escape clears the axis instead of keeping axis 1. The stored 7 is shown as no axis, just
    // like the default 16.
    EXPECT_EQ(text("g_joy_axis_throttle"), "7");
    EXPECT_EQ(value_of(joy_window_, UI_JOY_THROTTLE_ROW + UI_OPTIONS_VALUE), "<color value=FF0000FF>@@ui_no_axis@@");
    EXPECT_TRUE(is_shown(joy_window_)) << "Escape ended the capture only";

    // Without a joystick there is no axis to watch, so a capture could not end by movement.
    page->joystick = -1;
    page->start_capture();
    EXPECT_FALSE(page->capturing_axis) << "no joystick, no capture";
}

TEST_F(controls_pages, the_settings_step_within_0_and_1_and_follow_their_sliders)
{
    game_actor_u* truck = start_game_with_truck();
    ASSERT_NE(truck, nullptr);
    ui_handler_menu_options_controls_joy_t* page = show_joy();
    ASSERT_NE(page, nullptr);
    controls_were_set_up(truck);
    set("g_joy_ff_gain", "1.0");
    // Up from the top of the range. The text changes from "1.0" to "1", which shows that the value
    // was clamped and written, and the truck is set up all the same.
    click(joy_window_, 220);
    EXPECT_EQ(text("g_joy_ff_gain"), "1");
    EXPECT_TRUE(controls_were_set_up(truck));
    set("g_joy_axis_steer_dz", "0.0");
    // Down from 0 stays at 0 and is likewise written afresh; the next click goes up by one step of
    // 0.1.
    click(joy_window_, 610);
    EXPECT_EQ(text("g_joy_axis_steer_dz"), "0");
    click(joy_window_, 620);
    EXPECT_EQ(text("g_joy_axis_steer_dz"), "0.1");
    // The sliders count in hundredths, so 0.1 is 10.
    EXPECT_EQ(as<ui_comp_slider_t>(view(joy_window_, 630))->get_value(), 10);

    ui_comp_slider_t* sensitivity = as<ui_comp_slider_t>(view(joy_window_, 330));
    ASSERT_NE(sensitivity, nullptr);
    set("g_joy_axis_brake_dz", "0.3");
    sensitivity->set_value(60, true);
    step();
    EXPECT_EQ(text("g_joy_axis_steer_sens"), "0.6");
    // The brake's dead zone was changed without telling the page. Its slider still showing 0
    // proves that a dragged slider writes its own setting and does not refill the others.
    EXPECT_EQ(as<ui_comp_slider_t>(view(joy_window_, 1030))->get_value(), 0) << "no refresh";
    EXPECT_TRUE(controls_were_set_up(truck));

    click(joy_window_, UI_JOY_FEEDBACK_ON);
    EXPECT_EQ(text("g_joy_axis_ff"), "1");
    EXPECT_EQ(value_of(joy_window_, UI_JOY_FEEDBACK_TEXT), "@@ui_on@@");

    // Next on the last joystick does nothing at all; previous on the first goes back.
    controls_were_set_up(truck);
    click(joy_window_, UI_JOY_NEXT);
    EXPECT_EQ(page->joystick, 0);
    // Unlike the controllers row of the keyboard page, a press against the end sets nothing up
    // here.
    EXPECT_FALSE(controls_were_set_up(truck));
    click(joy_window_, UI_JOY_PREVIOUS);
    // Going back from joystick 0 leaves -1, no joystick, and the keyboard page takes over.
    EXPECT_EQ(page->joystick, -1);
    EXPECT_TRUE(is_shown(kbd_window_));
    EXPECT_FALSE(is_shown(joy_window_));
}

TEST_F(controls_pages, the_joystick_pages_defaults_put_every_setting_back_on_yes)
{
    game_actor_u* truck = start_game_with_truck();
    ASSERT_NE(truck, nullptr);
    ui_handler_menu_options_controls_joy_t* page = show_joy();
    ASSERT_NE(page, nullptr);
    const char* const variables[] = {"g_joy_axis_ff",        "g_joy_ff_gain",       "g_joy_axis_steer_sens",
                                     "g_steering_func_param", "g_joy_axis_steer",    "g_joy_axis_steer_dz",
                                     "g_joy_axis_throttle",  "g_joy_axis_throttle_dz", "g_joy_axis_brake",
                                     "g_joy_axis_brake_dz",  "g_joy_axis_combine"};
    std::vector<std::string> defaults;
    // The defaults are read from the variables themselves, then each one is overwritten with "1",
    // so the answer yes has something to put back.
    for (const char* v : variables) {
        defaults.push_back(text(v));
        set(v, "1");
    }
    // The answer no is tried first and must leave each "1" in place; yes would overwrite them.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        controls_were_set_up(truck);
        // The page is still on the row it opened with, whose activation asks about the defaults.
        page->activate_focused();
        ASSERT_TRUE(page->defaults_asked);
        ASSERT_TRUE(box_open());
        if (yes) press(UI_KEY_LEFT);
        press(UI_KEY_ENTER);
        step();
        EXPECT_FALSE(page->defaults_asked);
        for (size_t i = 0; i < defaults.size(); ++i)
            EXPECT_EQ(text(variables[i]), yes ? defaults[i] : "1") << variables[i];
        // The truck is set up again only when the settings were really restored.
        EXPECT_EQ(controls_were_set_up(truck), yes);
    }
    // The views must follow the restored variables too: the feedback reads off, and the
    // sensitivity slider stands at 60, that is, 0.6.
    EXPECT_EQ(value_of(joy_window_, UI_JOY_FEEDBACK_TEXT), "@@ui_off@@");
    EXPECT_EQ(as<ui_comp_slider_t>(view(joy_window_, 330))->get_value(), 60);
}

}  // namespace
}  // namespace zelvo
