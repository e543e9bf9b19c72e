// The options screens over the UI harness: the rows' navigation, what every screen does
// when shown and left, and the gameplay and audio screens' settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_classes.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/lang_pack.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/dialogs/ui_handler_msgbox.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/menus/ui_handler_menu_options_audio.h"
#include "game/ui/menus/ui_handler_menu_options_gameplay.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/testing/ui_harness.h"
#include "game/ui/ui_msgbox_box.h"
#include "host/cvar_store.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// The audio screen counting the hooks of its rows.
class test_rows_t : public ui_handler_menu_options_audio_t {
public:
    // Counts without calling the base class, while row_left below records the row and passes it
    // on, so that the row's left button is still pressed and its variable changes.
    void row_changed() override { ++rows_changed; }
    void row_left(int row_id) override
    {
        lefts.push_back(row_id);
        ui_handler_menu_options_audio_t::row_left(row_id);
    }
    int rows_changed = 0;
    std::vector<int> lefts;
};
const entity_reg_t test_rows_class = game_entity_reg_of<test_rows_t>("test.handler.options.rows");

// A plain menu to go back to.
class test_menu_t : public ui_menu_handler_t {};
const entity_reg_t test_menu_class = game_entity_reg_of<test_menu_t>("test.handler.menu");

// The host's writer of the variable file, linked into the program so that the game binds it.
void (*volatile host_store_cfg)(const string&) = process_store_cfg;

// The host's sound variables, as the sound front end registers them.
cvar_t test_sound_variables[] = {
    {"s_sfx_enabled", "1", cvar_t::TYPE_INT, nullptr, true},
    {"s_music_enabled", "1", cvar_t::TYPE_INT, nullptr, true},
    {"s_reverse_stereo", "0", cvar_t::TYPE_INT, nullptr, true},
    {"s_sfx_volume", "1.0", cvar_t::TYPE_FLOAT, nullptr, true},
    {"s_music_volume", "1.0", cvar_t::TYPE_FLOAT, nullptr, true},
};

// Each entry is the queue number, a space and the line, so "1 g_ui_recache" is that command with
// queue 1. These recorders are globals that outlive a test, and SetUp empties them.
std::vector<std::string> lines_run;
std::vector<std::string> hud_calls;
int enforces = 0;
int restarts = 0;

// Writes the HUD calls down as text, in the order they come, so that a test can compare them with
// a plain list. The single object below is handed out by the ui_options_game_hud hook.
class test_hud_t : public ui_options_hud_t {
public:
    void show_minimap(bool is_shown) override { hud_calls.push_back(is_shown ? "minimap 1" : "minimap 0"); }
    void set_speed_unit() override { hud_calls.push_back("speed unit"); }
    void read_clock_mode() override { hud_calls.push_back("clock"); }
};
test_hud_t test_hud;

// Runs the options screens with the engine's command and sound functions replaced by recorders,
// and with the variables at their defaults. Windows opened through open() are kept in windows_ and
// removed in TearDown. A helper that fails an ASSERT returns from itself alone, so the test body
// goes on.
class options_screens : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // The base SetUp may have failed or skipped; going on would use a harness that is not
        // ready.
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&test_rows_class);
        entity_register(&test_menu_class);
        // The pointer away from the rows.
        move_pointer(4.0f, 4.0f);
        step();
        game_register_variables();
        for (cvar_t& v : test_sound_variables) engine_api_table._cvar_register_variable(&v, false);
        for (cvar_t* v : game_variables) v->set_default();
        for (cvar_t& v : test_sound_variables) v.set_default();
        // The records are cleared after the defaults are set, so that a test starts from empty
        // lists and zero counts.
        lines_run.clear();
        hud_calls.clear();
        enforces = restarts = 0;
        // The whole table is copied before the three functions are replaced; TearDown puts back
        // just those three.
        saved_ = engine_api_table;
        // Commands are recorded and reported as accepted but not run, so queuing g_ui_recache has
        // no further effect in these tests.
        engine_api_table._cmd_execute = [](const string& line, int queue) {
            lines_run.push_back(std::to_string(queue) + " " + line.c_str());
            return true;
        };
        engine_api_table.snd_enforce_attributes = [] { ++enforces; };
        engine_api_table.snd_restart = [] {
            ++restarts;
            return true;
        };
        // The hook returns the test HUD for whatever controller it is given. That no HUD call is
        // made in the main menu therefore has to come from the screens themselves.
        ui_options_game_hud = [](game_ctrl_u*) -> ui_options_hud_t* { return &test_hud; };
        game_process_->insert_message_box_window();
        // A variable file left from before would make the later check for its existence
        // meaningless.
        std::filesystem::remove(config_file());
    }
    void TearDown() override
    {
        // TearDown also runs after a failed or skipped SetUp, when there may be no game process to
        // clean up.
        if (game_process_) {
            for (c_item_t* window : windows_) ui_wremove(window);
            windows_.clear();
            game_process_->remove_message_box_window();
            game_process_->set_controller(nullptr);
            set_current_controller(nullptr);
            // The frames run after the windows and the controller are dropped, and garbage is
            // cleaned after them. The engine's functions are put back later still, so that what
            // the closing screens do in these frames reaches the recorders.
            run(0.1);
            unit_system_t::clean_garbage();
            engine_api_table._cmd_execute = saved_._cmd_execute;
            engine_api_table.snd_enforce_attributes = saved_.snd_enforce_attributes;
            engine_api_table.snd_restart = saved_.snd_restart;
            // The variables are static objects that stay in memory between tests, and the next
            // SetUp registers them again.
            for (cvar_t* v : game_variables) engine_api_table.cvar_unregister_variable(v);
            for (cvar_t& v : test_sound_variables) engine_api_table.cvar_unregister_variable(&v);
            // SetUp loads no language pack, but the language test switches to German and leaves
            // that pack loaded.
            lang_pack_release();
        }
        ui_options_game_hud = nullptr;
        // The label of the mouse menu is global and is changed by showing a screen, so it is put
        // back for the tests that follow.
        mouse_menu_label = "";
        mouse_menu_label_changed = false;
        ui_harness::TearDown();
    }

    std::string config_file() const { return home() + "/config.cfg"; }
    // A window that could not be inserted is reported and returned as null, and is not kept in
    // windows_. A test that removes its window by hand has to take it out of windows_ as well.
    c_item_t* open(const char* script, const char* wclass, const char* name)
    {
        c_item_t* window = ui_winsert(wclass, name, 0, script, true);
        EXPECT_NE(window, nullptr) << script;
        if (window) windows_.push_back(window);
        return window;
    }
    // Gives null for a missing window, a window without a handler or a handler of another type.
    // The hold ends on return, so the pointer is good just as long as the window keeps its
    // handler.
    template <class T>
    static T* handler_of(c_item_t* window)
    {
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<T*>(hold.entity());
    }
    // The screen's window shown, its fade-in ended.
    template <class T>
    T* show_screen(const char* script, const char* name, c_item_t** out = nullptr)
    {
        c_item_t* window = open(script, "options", name);
        // The window is handed out before the null check, so the caller's variable is written on
        // failure too.
        if (out) *out = window;
        if (!window) return nullptr;
        show(window);
        run(0.3);
        return handler_of<T>(window);
    }
    ui_handler_menu_options_gameplay_t* gameplay(c_item_t** out = nullptr)
    {
        return show_screen<ui_handler_menu_options_gameplay_t>("/ui/options/gameplay_menu.esc", "gameplay", out);
    }
    ui_handler_menu_options_audio_t* audio(c_item_t** out = nullptr)
    {
        return show_screen<ui_handler_menu_options_audio_t>("/ui/options/audio_menu.esc", "audio", out);
    }
    // Steps a frame with the key down and another with it up, so that press and release are seen
    // in separate frames. What the key sets off may come later and needs a run() after it.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    // Clicks the component directly, so the result depends neither on the pointer's position nor
    // on what lies over the button.
    void click(c_item_t* window, int id)
    {
        ui_comp_button_t* b = as<ui_comp_button_t>(view(window, id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
        step();
    }
    static ui_comp_slider_t* slider(c_item_t* window, int id) { return as<ui_comp_slider_t>(view(window, id)); }
    static std::string text(const char* variable) { return engine_api_table.cvar_get(variable)->get_string(); }
    static void set(const char* variable, const char* value) { engine_api_table.cvar_get(variable)->set(value); }
    static bool is_shown(c_item_t* window) { return ui_proc_t::has(ui_proc()->visible, window); }
    bool box_open() { return (game_process_->message_box_result() & UI_MSGBOX_OPEN) != 0; }
    std::string box_view(int id) { return member(view(game_process_->get_message_box_window(), id), "value"); }
    // The controller decides what the screens may do: with a game controller they refuse the
    // language and call the HUD. It may be set while a screen is already open.
    void start_game() { game_process_->set_controller(game_ctrl_make(unit_system_t::get_default())); }
    menu_ctrl_u* start_menu()
    {
        game_process_->set_controller(menu_ctrl_make(unit_system_t::get_default(), false));
        return ui_menu_controller();
    }
    // Whether the highlight stands at the row's corner less (17, 8).
    static bool highlight_at(c_item_t* window, int row_id)
    {
        // A row whose left is 100 and bottom is 300 needs the highlight at 83 and 292. The
        // comparison is exact, so a highlight still on its way would fail.
        const ui_rect_t& h = as<ui_view_t>(view(window, UI_OPTIONS_HIGHLIGHT))->coords;
        const ui_rect_t& r = as<ui_view_t>(view(window, row_id))->coords;
        return h.left == r.left - 17.0f && h.bottom == r.bottom - 8.0f;
    }

    std::vector<c_item_t*> windows_;
    engine_api_t saved_{};
};

// --- the rows ------------------------------------------------------------------------------

TEST_F(options_screens, keys_buttons_the_pointer_and_the_scroll_bar_move_the_highlight)
{
    c_item_t* window = nullptr;
    test_rows_t* rows = show_screen<test_rows_t>("/ui/options_rows.esc", "rows", &window);
    ASSERT_NE(rows, nullptr);
    ui_comp_slider_t* bar = slider(window, UI_OPTIONS_SCROLLBAR);
    ASSERT_NE(bar, nullptr);
    // Five rows give the scroll bar the values 0 to 4, one for each row index.
    EXPECT_EQ(bar->min, 0);
    EXPECT_EQ(bar->max, 4);
    const auto centre_of = [&](int row_id) {
        const ui_rect_t& r = as<ui_view_t>(view(window, row_id))->coords;
        return std::pair<float, float>{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The offset dx moves the pointer sideways within a row, so that a real pointer move can be
    // tested that does not change the row.
    const auto pointer_over = [&](int row_id, float dx) {
        const auto [x, y] = centre_of(row_id);
        move_pointer(x + dx, y);
        step();
    };
    // One input and the state expected after it. A pressed value of -1 means that no button shows
    // pressed, and rows_changed is the total since the screen was shown, not the change made by
    // the step.
    struct step_t {
        const char* what;
        std::function<void()> input;
        unsigned row;
        int pressed;
        int rows_changed;
    };
    // The steps build on one another, so their order matters. A Down key just presses the button,
    // and the row changes when the click comes 0.1 s later; a second Down in that time adds
    // nothing, so two keys lead from row 0 to row 1. Row id 200 is index 1. In this table the
    // total of row changes rises for the pointer alone, not for keys, buttons or the scroll bar.
    const step_t steps[] = {
        {"Up on the first row", [&] { press(UI_KEY_UP); run(0.15); }, 0, -1, 0},
        {"Down presses the down button", [&] { press(UI_KEY_DOWN); }, 0, UI_OPTIONS_DOWN, 0},
        {"another Down while it shows pressed", [&] { press(UI_KEY_DOWN); }, 0, UI_OPTIONS_DOWN, 0},
        {"the click 0.1 s later steps once", [&] { run(0.15); }, 1, -1, 0},
        {"the up button clicked", [&] { click(window, UI_OPTIONS_UP); }, 0, -1, 0},
        {"the scroll bar at 3", [&] { bar->set_value(3, true); step(); }, 3, -1, 0},
        {"the pointer over another row", [&] { pointer_over(200, 0.0f); }, 1, -1, 1},
        {"the pointer over the current row", [&] { pointer_over(200, 30.0f); }, 1, -1, 1},
        {"Down to the last row", [&] { for (int i = 0; i < 3; ++i) { press(UI_KEY_DOWN); run(0.15); } }, 4, -1, 1},
        {"Down on the last row", [&] { press(UI_KEY_DOWN); run(0.15); }, 4, -1, 1},
    };
    for (const step_t& s : steps) {
        s.input();
        EXPECT_EQ(rows->row, s.row) << s.what;
        EXPECT_EQ(rows->pressed_id, s.pressed) << s.what;
        EXPECT_EQ(rows->rows_changed, s.rows_changed) << s.what;
        // Whatever moved the row, the highlight and the scroll bar have to agree with it after the
        // same step.
        EXPECT_TRUE(highlight_at(window, rows->row_ids[rows->row])) << s.what;
        EXPECT_EQ(bar->get_value(), static_cast<int>(rows->row)) << s.what;
    }

    // Left hands the row to the leaf, which presses the row's left button: music off.
    press(UI_KEY_LEFT);
    // The current row is index 4, whose id is 500. The 0.15 s cover the delay between a button
    // showing pressed and its click.
    run(0.15);
    EXPECT_EQ(rows->lefts, std::vector<int>{500});
    EXPECT_EQ(text("s_music_enabled"), "0");
}

// --- what every screen does ----------------------------------------------------------------

TEST_F(options_screens, a_screen_hides_the_main_menu_and_writes_the_variables_whichever_way_it_is_left)
{
    // The controller is set before the screen is shown, because showing and leaving the screen
    // change its is_menu_shown.
    menu_ctrl_u* controller = start_menu();
    ASSERT_NE(controller, nullptr);
    c_item_t* mouse = open("/ui/mouse_menu.esc", "menu", "mouse");
    c_item_t* parent = open("/ui/submenu.esc", "menu", "parent");
    ASSERT_NE(mouse, nullptr);
    show(mouse);
    c_item_t* window = open("/ui/options/gameplay_menu.esc", "options", "gameplay");
    auto* screen = handler_of<ui_handler_menu_options_gameplay_t>(window);
    ASSERT_NE(screen, nullptr);
    // The same window is left twice, so the second pass also proves that the first one left the
    // screen fit to be shown again.
    for (const bool by_escape : {true, false}) {
        SCOPED_TRACE(by_escape ? "Escape" : "the back button");
        // Removed in each pass; otherwise the file written on Escape would satisfy the check for
        // the back button.
        std::filesystem::remove(config_file());
        // The first pass ends with the parent shown. Hidden again, it can prove that this pass
        // brought it back.
        ui_whide(parent);
        show(window);
        run(0.3);
        // The screen returns to the window set here, whether it is left by Escape or by the button
        // of the mouse menu.
        screen->parent_window = parent;
        EXPECT_EQ(mouse_menu_label, "@@ui_defaults@@");
        EXPECT_FALSE(controller->is_menu_shown);
        ASSERT_NE(screen->background.get(), nullptr);
        EXPECT_TRUE(is_shown(screen->background.get()));

        if (by_escape) {
            step();
            press(UI_KEY_ESCAPE);
        } else {
            click(mouse, UI_MOUSE_BACK);
        }
        // Leaving runs a fade-out, so what is visible is checked after it has had time to end.
        run(0.3);
        EXPECT_FALSE(is_shown(window));
        EXPECT_TRUE(is_shown(parent));
        EXPECT_FALSE(is_shown(screen->background.get()));
        EXPECT_TRUE(std::filesystem::exists(config_file())) << "written with nothing changed";
        EXPECT_EQ(mouse_menu_label, "@@ui_continue@@");
        EXPECT_TRUE(controller->is_menu_shown);
    }
}

// --- the gameplay screen -------------------------------------------------------------------

TEST_F(options_screens, the_language_steps_through_the_script_folders_in_the_main_menu_only)
{
    c_item_t* window = nullptr;
    ui_handler_menu_options_gameplay_t* screen = gameplay(&window);
    ASSERT_NE(screen, nullptr);
    // The list is in alphabetical order, so the default "en" stands at index 1, which is also the
    // last one.
    ASSERT_EQ(screen->languages, (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(screen->language, 1u);

    click(window, UI_GAMEPLAY_LANGUAGE_NEXT);
    EXPECT_EQ(text("g_lang"), "en") << "no wrap at the last";
    // A click that changes nothing must not queue a rebuild of the interface either.
    EXPECT_EQ(lines_run, std::vector<std::string>{});
    click(window, UI_GAMEPLAY_LANGUAGE_PREVIOUS);
    EXPECT_EQ(text("g_lang"), "de");
    EXPECT_EQ(screen->language, 0u);
    // The rebuild is queued rather than run at once. The translation below shows that the German
    // pack is in use although the recorded command did not run.
    EXPECT_EQ(lines_run, std::vector<std::string>{"1 g_ui_recache"});
    EXPECT_STREQ(lang_pack_translate("ui_on"), "Ein");

    // A folder whose name is no language name is refused by the variable.
    screen->languages = {"de", "x;quit"};
    // The index would go from 0 to 1, but the variable does not take "x;quit". Both have to stay
    // on "de", or the index would point to a language that is not in use.
    click(window, UI_GAMEPLAY_LANGUAGE_NEXT);
    EXPECT_EQ(text("g_lang"), "de");
    EXPECT_EQ(screen->language, 0u);

    // With an empty list even index 0 points to nothing, so neither button may read from it.
    screen->languages.clear();
    screen->language = 0;
    lines_run.clear();
    click(window, UI_GAMEPLAY_LANGUAGE_NEXT);
    click(window, UI_GAMEPLAY_LANGUAGE_PREVIOUS);
    EXPECT_EQ(text("g_lang"), "de") << "no folders: both buttons do nothing";
    EXPECT_EQ(lines_run, std::vector<std::string>{});

    start_game();
    // The list was emptied above. It is built again so that "en" could be chosen and the refusal
    // comes from the running game, not from a missing entry.
    screen->build_language_list();
    click(window, UI_GAMEPLAY_LANGUAGE_NEXT);
    EXPECT_EQ(text("g_lang"), "de");
    ASSERT_TRUE(box_open());
    EXPECT_EQ(box_view(UI_MSGBOX_CAPTION_VIEW), "@@ui_warning@@");
    EXPECT_EQ(box_view(UI_MSGBOX_TEXT_VIEW), "@@ui_in_main_menu_only@@");
}

// Goes through the same buttons in the main menu and then in a game, with one window left open
// throughout. Each click has to write the variable and the label; the HUD is told in a game alone,
// and the transmission row tells it nothing even there.
TEST_F(options_screens, a_two_state_row_sets_its_variable_its_view_and_in_a_game_the_hud)
{
    struct case_t {
        int button;
        const char* variable;
        const char* written;
        const char* shown;
        std::vector<std::string> hud;
    };
    // The button ids are the row id plus 10 or 20, for the two states.
    const case_t cases[] = {
        {210, "g_show_map", "0", "@@ui_off@@", {"minimap 0"}},
        {220, "g_show_map", "1", "@@ui_on@@", {"minimap 1"}},
        {310, "g_mph", "0", "KM/H", {"speed unit"}},
        {320, "g_mph", "1", "MPH", {"speed unit"}},
        {410, "g_atrans", "0", "@@ui_manual@@", {}},
        {620, "g_clock_24", "1", "24", {"clock"}},
    };
    c_item_t* window = nullptr;
    ASSERT_NE(gameplay(&window), nullptr);
    for (const bool is_game : {false, true}) {
        if (is_game) start_game();
        for (const case_t& c : cases) {
            SCOPED_TRACE(std::to_string(c.button) + (is_game ? " in a game" : " in the menu"));
            hud_calls.clear();
            click(window, c.button);
            EXPECT_EQ(text(c.variable), c.written);
            // Integer division finds the row's value view: 320 / 100 * 100 + 30 = 330.
            EXPECT_EQ(member(view(window, c.button / 100 * 100 + 30), "value"), c.shown);
            EXPECT_EQ(hud_calls, is_game ? c.hud : std::vector<std::string>{});
        }
    }

    // A value other than 0 and 1 shows the second label.
    set("g_mph", "2");
    // The variable was changed behind the screen's back; showing the window again makes it read
    // the value.
    ui_whide(window);
    show(window);
    step();
    EXPECT_EQ(member(view(window, 330), "value"), "MPH");
}

TEST_F(options_screens, the_view_distance_steps_within_its_range_and_enter_sets_it_back)
{
    start_game();
    // The controller is fetched to see whether a change of the variable also reaches its
    // draw_distance.
    base_ctrl_u* controller = ui_game_controller();
    ASSERT_NE(controller, nullptr);
    set("g_view_dist", "0.55");
    c_item_t* window = nullptr;
    ui_handler_menu_options_gameplay_t* screen = gameplay(&window);
    ASSERT_NE(screen, nullptr);
    ui_comp_slider_t* distance = slider(window, UI_GAMEPLAY_VIEW_DISTANCE_SLIDER);
    ASSERT_NE(distance, nullptr);
    // The slider counts in hundredths of the variable: 0.5 to 2.0 becomes 50 to 200, and 0.55
    // stands at 55.
    EXPECT_EQ(distance->min, 50);
    EXPECT_EQ(distance->max, 200);
    EXPECT_EQ(distance->get_value(), 55);

    click(window, 510);
    // A step that would leave the range is dropped, not cut to the limit: 55 - 10 = 45 is below
    // 50, so the value stays at 55. The quality stays too, since nothing was changed.
    EXPECT_EQ(text("g_view_dist"), "0.55") << "55 - 10 leaves the range";
    EXPECT_EQ(text("g_quality"), "2");

    set("g_view_dist", "1.0");
    // The variable was set directly, so the slider is brought to the same value by hand. The plus
    // button then gives 100 + 10 = 110, written as 1.1.
    distance->set_value(100, false);
    // Zeroed so that a value above 0 after the click can come just from the change being applied.
    controller->draw_distance = 0.0f;
    click(window, 520);
    EXPECT_EQ(text("g_view_dist"), "1.1");
    // A view distance of the player's own choice takes the quality from 2 to -1.
    EXPECT_EQ(text("g_quality"), "-1");
    EXPECT_EQ(distance->get_value(), 110);
    EXPECT_GT(controller->draw_distance, 0.0f) << "the controller's view distance follows";

    // With true the screen is told of the new value and writes 150 as 1.5. The calls that pass
    // false move the slider alone.
    distance->set_value(150, true);
    step();
    EXPECT_EQ(text("g_view_dist"), "1.5");

    EXPECT_EQ(member(view(window, UI_OPTIONS_HINT), "value"), " ");
    // The wait after each key is needed: a Down that comes while the button still shows pressed is
    // ignored, and the row would end short of 4.
    for (int i = 0; i < 4; ++i) {
        press(UI_KEY_DOWN);
        run(0.15);
    }
    ASSERT_EQ(screen->row, 4u);
    EXPECT_EQ(member(view(window, UI_OPTIONS_HINT), "value"), "@@ui_enter_to_default@@");
    // The last row sets the distance back on Enter: the variable to 1 and the slider to 100. The
    // hint is shown on this row and goes blank when the next Down leaves it.
    press(UI_KEY_ENTER);
    EXPECT_EQ(text("g_view_dist"), "1");
    EXPECT_EQ(distance->get_value(), 100);
    press(UI_KEY_DOWN);
    run(0.15);
    EXPECT_EQ(member(view(window, UI_OPTIONS_HINT), "value"), " ");
}

// Two passes over a fresh window: the main menu first, since the game controller set in the second
// pass stays until TearDown. Resetting takes the language back to "en" in the first pass and
// leaves it at "de" in the second; the clock keeps its value in both.
TEST_F(options_screens, the_gameplay_defaults_leave_the_clock_and_in_a_game_the_language)
{
    for (const bool is_game : {false, true}) {
        SCOPED_TRACE(is_game ? "in a game" : "in the main menu");
        c_item_t* window = nullptr;
        ui_handler_menu_options_gameplay_t* screen = gameplay(&window);
        ASSERT_NE(screen, nullptr);
        if (is_game) start_game();
        set("g_lang", "de");
        for (const char* v : {"g_show_map", "g_mph", "g_atrans", "g_clock_24"}) set(v, "0");
        set("g_view_dist", "1.7");
        // The variable was set to "de" directly, so the index is put on the same entry. It must
        // end at 1 in the main menu and stay at 0 in a game.
        screen->language = 0;
        screen->activate_focused();
        EXPECT_EQ(text("g_lang"), is_game ? "de" : "en");
        EXPECT_EQ(screen->language, is_game ? 0u : 1u);
        EXPECT_EQ(text("g_show_map"), "1");
        EXPECT_EQ(text("g_mph"), "1");
        EXPECT_EQ(text("g_atrans"), "1");
        EXPECT_EQ(text("g_clock_24"), "0") << "untouched";
        set("g_clock_24", "0");
        EXPECT_EQ(text("g_view_dist"), "1");
        EXPECT_EQ(text("g_quality"), "-1");
        EXPECT_EQ(member(view(window, 230), "value"), "@@ui_on@@");
        EXPECT_EQ(member(view(window, 430), "value"), "@@ui_auto@@");
        ui_whide(window);
        ui_wremove(window);
        // The window is the last one opened and was just removed, so it is taken off the list.
        // Otherwise TearDown would remove it a second time.
        windows_.pop_back();
        // Lets the removal run its course before the next pass inserts a window of the same name.
        run(0.1);
    }
}

// --- the audio screen ----------------------------------------------------------------------

TEST_F(options_screens, the_audio_rows_write_their_variables_and_apply_the_sound_at_once)
{
    // One input on one variable, with the value before and after it, the sound calls it may cause
    // and whether the views are refreshed.
    struct case_t {
        const char* what;
        const char* variable;
        const char* before;
        std::function<void(c_item_t*)> input;
        const char* written;
        int enforces;
        int restarts;
        bool is_refreshed;
    };
    c_item_t* window = nullptr;
    ui_handler_menu_options_audio_t* screen = audio(&window);
    ASSERT_NE(screen, nullptr);
    // Makes the input for a button. The id is captured by value because the returned function runs
    // later, in the loop over the cases.
    const auto button = [this](int id) { return [this, id](c_item_t* w) { click(w, id); }; };
    // A volume stops at the ends of its range: 0.95 plus a step is written as 1, and a step beyond
    // 1 or 0 still applies the sound once. Switching on what is at 1 does nothing at all, but 7 is
    // not 1 and is written as 1. The slider already shows its own value, so it causes no refresh.
    // The defaults restart the sound once and do not enforce the attributes.
    const case_t cases[] = {
        {"plus at 0.95", "s_sfx_volume", "0.95", button(120), "1", 1, 0, true},
        {"plus at 1.0", "s_music_volume", "1.0", button(220), "1", 1, 0, true},
        {"minus at 0.0", "s_sfx_volume", "0.0", button(110), "0", 1, 0, true},
        {"the slider at 73", "s_music_volume", "0.2",
         [this](c_item_t* w) {
             slider(w, 230)->set_value(73, true);
             step();
         },
         "0.73", 1, 0, false},
        {"on at 1", "s_sfx_enabled", "1", button(420), "1", 0, 0, false},
        {"off at 1", "s_reverse_stereo", "1", button(310), "0", 1, 0, true},
        {"on at 7", "s_music_enabled", "7", button(520), "1", 1, 0, true},
        {"defaults", "s_music_volume", "0.3",
         [screen](c_item_t*) {
             // With the variables all at 0, the defaults have to write each one of them; a
             // variable that was left out would be found after the loop.
             for (cvar_t& v : test_sound_variables) v.set("0");
             screen->activate_focused();
         },
         "1.0", 0, 1, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        set(c.variable, c.before);
        // The views show something else, so that a refresh shows.
        set_member(view(window, 330), "value", "stale");
        // Moves the slider without telling the screen, so that its variable is untouched and 5 is
        // left as a stale position for a refresh to correct.
        slider(window, 130)->set_value(5, false);
        // The counts are zeroed after the preparation, so that just the input under test is
        // counted.
        enforces = restarts = 0;
        c.input(window);
        EXPECT_EQ(text(c.variable), c.written);
        EXPECT_EQ(enforces, c.enforces);
        EXPECT_EQ(restarts, c.restarts);
        EXPECT_EQ(member(view(window, 330), "value") != "stale", c.is_refreshed);
        if (c.is_refreshed) {
            // The conversion cuts off fractions, which loses nothing here: in the refreshed cases
            // the effects volume is 0 or 1, so the slider stands at 0 or 100.
            EXPECT_EQ(slider(window, 130)->get_value(), static_cast<int>(std::stof(text("s_sfx_volume")) * 100));
        }
    }
    // The last case applied the defaults, so the variables must now hold their default text
    // exactly, "1.0" and not "1".
    for (cvar_t& v : test_sound_variables) EXPECT_STREQ(v.get_string(), v.default_text) << v.name;

    set("s_reverse_stereo", "3");
    // Refreshing reads the variable again without showing the screen anew, and 3 has to come out
    // as on.
    screen->refresh_audio_views();
    EXPECT_EQ(member(view(window, 330), "value"), "@@ui_on@@") << "any value other than 0 is on";
}

}  // namespace
}  // namespace zelvo
