// The top menus of the sample data over the UI harness: the main menu's items, questions
// and submenus, the mouse menu's buttons, the options menu over a driving game, the pause
// menu's pause, items and questions, and the scrolling credits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/engine_api.h"
#include "game/game_classes.h"
#include "game/game_commands.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/menus/ui_handler_menu_credits.h"
#include "game/ui/menus/ui_handler_menu_main.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/menus/ui_handler_menu_options.h"
#include "game/ui/menus/ui_handler_menu_pause.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/menus/ui_web_page.h"
#include "game/ui/testing/ui_harness.h"
#include "game/ui/ui_msgbox_box.h"
#include "host/cmd_registry.h"
#include "platform/os/os_web_link.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// The submenus that the sample data lacks.
class test_menu_t : public ui_menu_handler_t {};
// Registered in SetUp before the menus are opened, so that scripts naming this handler class can
// create it.
const entity_reg_t test_menu_class = game_entity_reg_of<test_menu_t>("test.handler.menu");

// A job that records how it was finished.
class test_job_u : public base_mission_ctrl_u {
    ZX_UNIT(test_job_u, base_mission_ctrl_u);

    // Records the call and does not pass it to the base class, so the job stays the current one
    // after it was finished. The cancelling test needs that to ask its question a second time.
    void finish(bool is_success, bool stop_truck) override { finishes.push_back({is_success, stop_truck}); }

    std::vector<std::pair<bool, bool>> finishes;
};
ZX_UNIT_DEFINE(test_job_u);

// What the menus ran: "<queue> <line>" for each line run at once (-1) or queued.
std::vector<std::string> lines_run;
// The addresses the menus wanted to open, in order. Like the other records they outlive a test and
// are emptied in SetUp.
std::vector<std::string> pages_opened;
std::vector<int> sound_tags;

// Runs the top menus with the command, sound tag and web page functions replaced by recorders.
// Tests open windows from the sample scripts, drive them with keys, clicks or direct calls to the
// handler, step frames and compare the records. The opened windows stay in windows_ for TearDown,
// and a test that removes one itself takes it off the list.
class top_menus : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A failed or skipped base SetUp does not end this function by itself, so it is checked
        // before the harness is used.
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&test_menu_class);
        lines_run.clear();
        pages_opened.clear();
        sound_tags.clear();
        // Each engine function is saved before it is replaced. The recorder for commands reports
        // success without running the line, so "quit" and "map flat" have no effect in the tests.
        saved_execute_ = engine_api_table._cmd_execute;
        engine_api_table._cmd_execute = [](const string& line, int queue) {
            lines_run.push_back(std::to_string(queue) + " " + line.c_str());
            return true;
        };
        saved_tag_ = engine_api_table.snd_set_current_tag;
        engine_api_table.snd_set_current_tag = [](int tag) { sound_tags.push_back(tag); };
        // Pages are noted instead of being opened in a browser; TearDown puts the platform's
        // function back.
        game_web_link_open = [](const char* url) {
            pages_opened.push_back(url);
            return true;
        };
        // The pointers have to exist because the menus show and hide them, which the tests read
        // back through ui_pindex.
        game_process_->insert_pointers();
        game_process_->insert_message_box_window();
        ASSERT_NE(game_process_->get_message_box_window(), nullptr);
    }
    void TearDown() override
    {
        // TearDown runs after a failed SetUp too, and there may be no game process then.
        if (game_process_) {
            for (c_item_t* window : windows_) ui_wremove(window);
            windows_.clear();
            game_process_->remove_message_box_window();
            // Starting a new game and leaving for the main menu put up the loading window, so it
            // is taken down here whichever test ran.
            game_process_->show_loading_window(false);
            game_process_->set_controller(nullptr);
            set_current_controller(nullptr);
            ui_premove(0);
            ui_premove(1);
            // These frames and the cleaning of garbage come before the engine's functions are
            // restored, so a command run while the menus close is still recorded and not executed.
            run(0.1);
            unit_system_t::clean_garbage();
            engine_api_table._cmd_execute = saved_execute_;
            engine_api_table.snd_set_current_tag = saved_tag_;
        }
        // Stands outside the check because it needs no game process.
        game_web_link_open = os_web_link_open;
        ui_harness::TearDown();
    }

    // The window of the script inserted as the menu controller or the HUD does, kept
    // until the end of the test.
    c_item_t* open(const char* script, const char* wclass, const char* name)
    {
        c_item_t* window = ui_winsert(wclass, name, 0, script, true);
        if (window) windows_.push_back(window);
        return window;
    }
    // Null stands for a missing window, a missing handler or one of another type. The pointer
    // outlives the hold and is good just while the window keeps its handler.
    template <class T>
    static T* handler_of(c_item_t* window)
    {
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<T*>(hold.entity());
    }
    // Shows the window and lets its fade-in end.
    void show_settled(c_item_t* window)
    {
        show(window);
        run(0.3);
    }
    // Press and release fall in separate frames. Where an answer or a movement takes longer, the
    // tests step or run on after it.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    // The click goes straight to the component, without the pointer. A missing button ends this
    // helper and not the calling test.
    void click(c_item_t* window, int id)
    {
        ui_comp_button_t* b = as<ui_comp_button_t>(view(window, id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
        step();
    }
    static bool is_shown(c_item_t* window) { return ui_proc_t::has(ui_proc()->visible, window); }
    static bool view_shown(c_item_t* window, int id) { return as<ui_view_t>(view(window, id))->shown != 0; }
    std::string box_text()
    {
        return member(view(game_process_->get_message_box_window(), 110), "value");
    }
    bool box_open() { return (game_process_->message_box_result() & UI_MSGBOX_OPEN) != 0; }
    // A game controller made current, with a running job when asked.
    test_job_u* start_game(bool with_job)
    {
        // The controller is set first, since ui_game_controller finds the game through it.
        game_process_->set_controller(game_ctrl_make(unit_system_t::get_default()));
        game_ctrl_u* game = ui_game_controller();
        // Null means either no controller or no job wanted, so callers that pass false ignore the
        // result.
        if (!game || !with_job) return nullptr;
        unit_system_t* system = unit_system_t::get_default();
        // A static local is initialised once in the program's run, so later tests do not register
        // the class again.
        static const bool is_registered = test_job_u::register_class(system->get_bank());
        (void)is_registered;
        auto* manager = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
        // The manager is attached to the game and then given the job, the path by which the pause
        // menu finds a running job.
        game->mission_manager = manager;
        auto* job = static_cast<test_job_u*>(test_job_u::create_instance(system));
        manager->set_current_mission(job);
        return job;
    }

    std::vector<c_item_t*> windows_;
    decltype(engine_api_t::_cmd_execute) saved_execute_ = nullptr;
    decltype(engine_api_t::snd_set_current_tag) saved_tag_ = nullptr;
};

// --- the main menu -------------------------------------------------------------------------

TEST_F(top_menus, the_main_menu_asks_before_quitting_and_quits_on_yes)
{
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    ASSERT_NE(main, nullptr);
    show_settled(main);
    press(UI_KEY_ESCAPE);
    ASSERT_TRUE(box_open());
    EXPECT_EQ(box_text(), "@@ui_quit_confirm@@");
    EXPECT_TRUE(as<ui_view_t>(view(game_process_->get_message_box_window(), 30))->focused) << "No is focused";
    // Enter takes the focused answer, which is No. The menu gets another frame before the records
    // are checked, so that an answer handled late would be noticed.
    press(UI_KEY_ENTER);
    EXPECT_FALSE(box_open());
    step();
    EXPECT_EQ(lines_run, std::vector<std::string>{}) << "No leaves everything as it was";
    EXPECT_FALSE(handler_of<ui_handler_menu_main_t>(main)->quit_pending);

    press(UI_KEY_ESCAPE);
    // Left moves the focus from No to Yes. The quit is then queued, as the leading 1 in the record
    // shows.
    press(UI_KEY_LEFT);
    press(UI_KEY_ENTER);
    step();
    EXPECT_EQ(lines_run, std::vector<std::string>{"1 quit"});
}

TEST_F(top_menus, a_quit_asked_while_another_box_is_open_takes_no_answer)
{
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    ASSERT_NE(main, nullptr);
    show_settled(main);
    ui_handler_menu_main_t* menu = handler_of<ui_handler_menu_main_t>(main);
    ASSERT_TRUE(game_process_->show_message_box(" ", "@@another@@", UI_MSGBOX_YES_NO, 4));
    step();
    // Called on the handler directly, because the open box would take the keys. A quit_pending
    // left set here would take the other box's Yes as an answer to the quit question.
    menu->item_activated(UI_MAIN_QUIT);
    EXPECT_FALSE(menu->quit_pending) << "the box refused the question";
    EXPECT_EQ(box_text(), "@@another@@");
    press(UI_KEY_LEFT);
    press(UI_KEY_ENTER);  // Yes to the other question
    run(0.1);
    // Yes was given to the other question, so no quit may have been run.
    EXPECT_EQ(lines_run, std::vector<std::string>{});
}

TEST_F(top_menus, the_main_menu_starts_a_new_game_and_labels_its_focus)
{
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    ASSERT_NE(main, nullptr);
    show_settled(main);
    ui_handler_menu_main_t* menu = handler_of<ui_handler_menu_main_t>(main);
    EXPECT_EQ(menu->focused_id, UI_MAIN_NEW_GAME);
    EXPECT_EQ(member(view(main, 300), "value"), "@@ui_new_game@@");
    EXPECT_EQ(ui_pindex(), 0);
    press(UI_KEY_RIGHT);
    // The items move when the focus changes; the wait lets that end before the focus and its label
    // are checked and the next key is pressed.
    run(0.5);
    EXPECT_EQ(menu->focused_id, UI_MAIN_OPTIONS);
    EXPECT_EQ(member(view(main, 300), "value"), "@@ui_options@@");
    press(UI_KEY_LEFT);
    run(0.5);
    press(UI_KEY_ENTER);
    // The leading -1 marks a line run at once, unlike the quit, which is queued with 1. The
    // loading window is up and the pointer hidden by then.
    EXPECT_EQ(lines_run, std::vector<std::string>{"-1 map flat"}) << "run at once";
    EXPECT_NE(game_process_->get_loading_window(), nullptr);
    EXPECT_EQ(ui_pindex(), -1);
}

TEST_F(top_menus, the_main_menu_opens_its_submenus_and_they_return_to_it)
{
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    ASSERT_NE(main, nullptr);
    show_settled(main);
    ui_handler_menu_main_t* menu = handler_of<ui_handler_menu_main_t>(main);
    // The submenus come from the links the main menu holds, so the test also proves that the menu
    // created all four of them.
    const std::pair<int, c_item_t*> items[] = {{UI_MAIN_SHOWROOM, menu->showroom_window.get()},
                                               {UI_MAIN_LOAD_GAME, menu->loadgame_window.get()},
                                               {UI_MAIN_OPTIONS, menu->options_window.get()},
                                               {UI_MAIN_CREDITS, menu->credits_window.get()}};
    for (const auto& [id, submenu] : items) {
        SCOPED_TRACE(id);
        ASSERT_NE(submenu, nullptr);
        menu->item_activated(id);
        // The main menu stays visible while it fades out; the submenu is expected after the run
        // that follows.
        EXPECT_TRUE(is_shown(main)) << "the fade-out runs first";
        run(0.5);
        EXPECT_FALSE(is_shown(main));
        EXPECT_TRUE(is_shown(submenu));
        ui_menu_handler_t* sub = handler_of<ui_menu_handler_t>(submenu);
        ASSERT_NE(sub, nullptr);
        // The parent link is what the way back depends on: the submenu fades out to the window
        // stored there.
        EXPECT_EQ(sub->parent_window, main);
        // Checked before the next fade is started, so that the way back begins from rest.
        ASSERT_EQ(sub->fade_state, UI_MENU_FADE_NONE) << "the fade-in has ended";
        sub->fade_out_to(sub->parent_window);
        run(0.3);
        EXPECT_TRUE(is_shown(main));
        EXPECT_FALSE(is_shown(submenu));
        run(0.3);  // the main menu's fade-in
    }
}

TEST_F(top_menus, the_main_menu_shows_the_mods_note_and_tells_the_menu_controller)
{
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    ASSERT_NE(main, nullptr);
    game_process_->set_controller(menu_ctrl_make(unit_system_t::get_default(), false));
    menu_ctrl_u* menu = ui_menu_controller();
    ASSERT_NE(menu, nullptr);
    // Cleared first, so that finding it set can come just from the main menu being shown.
    menu->is_idle_slide_enabled = false;
    show_settled(main);
    EXPECT_FALSE(view_shown(main, UI_MAIN_MENU_MODS_VIEW)) << "no mods";
    EXPECT_TRUE(menu->is_idle_slide_enabled) << "set on show";
    ui_whide(main);
    step();
    EXPECT_FALSE(menu->is_idle_slide_enabled) << "cleared on hide";

    temp_folder_t mods;
    // The content is no archive, yet the assertion below expects the file to count as a loaded
    // mod. The note follows mods_loaded alone.
    mods.write("mod/extra.qar", "not an archive");
    game_process_->mount_mods(string(mods.path().c_str()));
    ASSERT_TRUE(game_process_->mods_loaded());
    // The menu is shown again because the note is updated on showing, not when the mods are
    // mounted.
    show_settled(main);
    EXPECT_TRUE(view_shown(main, UI_MAIN_MENU_MODS_VIEW));
}

// --- the mouse menu ------------------------------------------------------------------------

TEST_F(top_menus, the_mouse_menu_acts_on_the_current_menu)
{
    c_item_t* mouse = open("/ui/mouse_menu.esc", "mouse", "menu");
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(main, nullptr);
    show_settled(mouse);
    show_settled(main);
    // The back button follows the menu on top: hidden for a menu without a parent, shown for one
    // that has a parent to return to.
    EXPECT_FALSE(view_shown(mouse, UI_MOUSE_BACK)) << "the main menu has no parent";

    ui_handler_menu_main_t* menu = handler_of<ui_handler_menu_main_t>(main);
    menu->item_activated(UI_MAIN_OPTIONS);
    run(0.6);
    c_item_t* options = menu->options_window.get();
    ASSERT_TRUE(is_shown(options));
    EXPECT_TRUE(view_shown(mouse, UI_MOUSE_BACK)) << "the options menu has one";
    // The mouse menu acts on the handler stored in this static member, so it has to change along
    // with the visible menu.
    EXPECT_EQ(ui_menu_handler_t::current, handler_of<ui_menu_handler_t>(options));

    // The button belongs to the mouse menu, but the options menu is the one that fades back to its
    // parent.
    click(mouse, UI_MOUSE_BACK);
    run(0.5);
    EXPECT_FALSE(is_shown(options));
    EXPECT_TRUE(is_shown(main));
    EXPECT_FALSE(view_shown(mouse, UI_MOUSE_BACK));

    click(mouse, UI_MOUSE_ACTIVATE);
    EXPECT_EQ(lines_run, std::vector<std::string>{"-1 map flat"}) << "the main menu's focused new game";

    // The text and the flag are set together. The mouse menu takes the text over in its next frame
    // and clears the flag, so a new text without the flag has no such signal.
    mouse_menu_label = "@@ui_buy@@";
    mouse_menu_label_changed = true;
    step();
    EXPECT_EQ(member(view(mouse, UI_MOUSE_ACTIVATE), "value"), "@@ui_buy@@");
    EXPECT_FALSE(mouse_menu_label_changed);

    click(mouse, UI_MOUSE_GAME_PAGE);
    click(mouse, UI_MOUSE_PUBLISHER_PAGE);
    EXPECT_EQ(pages_opened, (std::vector<std::string>{"https://example.org/hauler/",
                                                      "https://example.org/hauler/publisher/"}));
}

TEST_F(top_menus, the_mouse_menus_quit_lifts_the_pause_and_its_pointer_reset_drops_its_focus)
{
    c_item_t* mouse = open("/ui/mouse_menu.esc", "mouse", "menu");
    ASSERT_NE(mouse, nullptr);
    show_settled(mouse);
    ui_handler_menu_mouse_t* menu = handler_of<ui_handler_menu_mouse_t>(mouse);

    ui_view_t* activate = as<ui_view_t>(view(mouse, UI_MOUSE_ACTIVATE));
    activate->focus(true);
    // Focus is kept in two places, the view and the window's grab. Both are checked before and
    // after, as a grab left behind would still point to the view.
    ASSERT_EQ(as<ui_window_t>(mouse)->get_focus_grab(), activate->own_item);
    // The action is passed to the handler directly, with no pointer event behind it.
    menu->handle(as<ui_view_t>(mouse), static_cast<ui_action_type>(17), nullptr);
    EXPECT_FALSE(activate->focused);
    EXPECT_EQ(as<ui_window_t>(mouse)->get_focus_grab(), nullptr);

    // The pause is set before the question so that the test can see it lifted on Yes.
    game_process_->set_update_paused(true);
    click(mouse, UI_MOUSE_QUIT);
    ASSERT_TRUE(menu->quit_pending);
    EXPECT_EQ(box_text(), "@@ui_quit_confirm@@");
    press(UI_KEY_LEFT);
    press(UI_KEY_ENTER);
    // The answer is handled in a later frame, where the quit is queued, the pause lifted and the
    // pending flag cleared.
    step();
    EXPECT_EQ(lines_run, std::vector<std::string>{"1 quit"});
    EXPECT_FALSE(game_process_->is_update_paused());
    EXPECT_FALSE(menu->quit_pending);
}

// --- the options menu ----------------------------------------------------------------------

TEST_F(top_menus, over_a_driving_game_the_options_move_into_the_band)
{
    game_register_commands();
    game_process_->make_game_controller = nullptr;
    // The map really has to load here, so the recorder is replaced by the engine's own function.
    engine_api_table._cmd_execute = saved_execute_;
    // An answer of 0 or more asks for the command to be run again with that answer, and a negative
    // one ends it. The loop allows ten frames, so a load that does not finish fails at the game
    // mode check instead of hanging.
    int answer = cmd_run_line(string("map flat"), CMD_FIRST_RUN);
    for (int frame = 0; answer >= 0 && frame < 10; ++frame) {
        // Garbage is cleaned between the runs of the command, as it would otherwise stay until the
        // load is over.
        unit_system_t::clean_garbage();
        answer = cmd_run_line(string("map flat"), answer);
    }
    game_unregister_commands();
    ASSERT_EQ(game_process_->get_game_mode(), GAME_MODE_GAME);

    c_item_t* options = open("/ui/options_full.esc", "menu", "options");
    ASSERT_NE(options, nullptr);
    show_settled(options);
    // Both the window and its band view have to take the same place: full width, from 292 to 548,
    // which is 256 units high. Their areas are checked along with the coordinates, since moving
    // one does not prove the other.
    for (ui_view_t* v : {as<ui_view_t>(options), as<ui_view_t>(view(options, UI_OPTIONS_BAND_VIEW))}) {
        EXPECT_EQ(v->coords.left, 0.0f);
        EXPECT_EQ(v->coords.right, 1024.0f);
        EXPECT_EQ(v->coords.top, 548.0f);
        EXPECT_EQ(v->coords.bottom, 292.0f);
        EXPECT_EQ(v->area.top, 548.0f);
        EXPECT_EQ(v->area.bottom, 292.0f);
    }
}

TEST_F(top_menus, the_options_menu_covers_the_main_menu_and_opens_both_controls_screens)
{
    c_item_t* options = open("/ui/options_menu.esc", "menu", "options");
    ASSERT_NE(options, nullptr);
    // The window was opened before the controller existed, so what the options do to the main menu
    // has to happen on showing.
    game_process_->set_controller(menu_ctrl_make(unit_system_t::get_default(), false));
    menu_ctrl_u* controller = ui_menu_controller();
    ASSERT_NE(controller, nullptr);
    ui_handler_menu_options_t* menu = handler_of<ui_handler_menu_options_t>(options);
    EXPECT_NE(menu->display_window.get(), nullptr) << "the display screen comes from the data";
    show_settled(options);
    EXPECT_FALSE(controller->is_menu_shown);
    EXPECT_EQ(as<ui_view_t>(options)->coords.bottom, 292.0f) << "the sample band is not moved";

    // Test windows stand in for the two controls screens.
    c_item_t* keyboard = open("/ui/showroom_menu.esc", "options", "controls_kbd");
    c_item_t* joystick = open("/ui/loadgame_menu.esc", "options", "controls_joy");
    // The links are set by hand before the click. Activating the controls item then shows the
    // keyboard window, and both windows get the options as parent although just one is shown.
    menu->controls_kbd_window.set(keyboard);
    menu->controls_joy_window.set(joystick);
    press(UI_KEY_RIGHT);
    run(0.5);
    ASSERT_EQ(menu->focused_id, UI_OPTIONS_CONTROLS);
    EXPECT_EQ(member(view(options, 300), "value"), "@@ui_controls@@");
    click(options, UI_MENU_ACTIVATE_BUTTON);
    run(0.3);
    EXPECT_TRUE(is_shown(keyboard));
    EXPECT_FALSE(is_shown(options));
    EXPECT_TRUE(controller->is_menu_shown) << "hiding the options shows the main menu";
    EXPECT_EQ(handler_of<ui_menu_handler_t>(keyboard)->parent_window, options);
    EXPECT_EQ(handler_of<ui_menu_handler_t>(joystick)->parent_window, options);

    // The keyboard window is hidden and made the parent, so that seeing it again proves the back
    // button went there.
    ui_whide(keyboard);
    show_settled(options);
    menu->parent_window = keyboard;
    click(options, UI_MENU_BACK_BUTTON);
    run(0.3);
    EXPECT_FALSE(is_shown(options));
    EXPECT_TRUE(is_shown(keyboard)) << "510 fades back to the parent";
    // The two windows belong to the test. The menu's links to them are dropped before TearDown
    // removes the windows.
    menu->controls_kbd_window.reset();
    menu->controls_joy_window.reset();
}

// --- the pause menu ------------------------------------------------------------------------

TEST_F(top_menus, the_pause_menu_pauses_and_resumes_the_game)
{
    start_game(false);
    c_item_t* pause = open("/ui/pause_menu.esc", "menu", "pause");
    ASSERT_NE(pause, nullptr);
    ui_handler_menu_pause_t* menu = handler_of<ui_handler_menu_pause_t>(pause);
    // The pointer is hidden beforehand, so that index 0 after showing can come just from the menu.
    ui_pshow(-1);
    ui_handler_show_window(menu);
    run(0.3);
    // Pausing sets sound tag 20, and resuming sets 10 as checked below. Exactly one call is
    // expected in each case.
    EXPECT_EQ(sound_tags, std::vector<int>{20});
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_TRUE(game_process_->is_update_paused());
    EXPECT_EQ(member(view(pause, 300), "value"), "@@ui_call_secretary@@");

    for (bool by_escape : {true, false}) {
        SCOPED_TRACE(by_escape ? "Escape" : "510");
        sound_tags.clear();
        if (by_escape)
            press(UI_KEY_ESCAPE);
        else
            click(pause, UI_MENU_BACK_BUTTON);
        // Checked after the key's or click's own frames with no extra run, which a fade-out would
        // need.
        EXPECT_FALSE(is_shown(pause)) << "hidden without a fade";
        EXPECT_EQ(sound_tags, std::vector<int>{10});
        EXPECT_FALSE(game_process_->is_update_paused());
        EXPECT_EQ(ui_pindex(), -1);
        // Shown again so that the second way out, and after the loop the submenu, also start from
        // a paused game.
        show_settled(pause);
    }

    // A submenu keeps the pause.
    menu->item_activated(UI_PAUSE_OPTIONS);
    run(0.3);
    EXPECT_TRUE(is_shown(menu->options_window.get()));
    EXPECT_FALSE(is_shown(pause));
    // Hiding the menu is not what ends the pause: going to a submenu hides it too, and the game
    // must stay paused there.
    EXPECT_TRUE(game_process_->is_update_paused());
}

TEST_F(top_menus, the_pause_menus_items_follow_the_job)
{
    struct case_t {
        bool with_job;
        int focus_before;
        int focus_after;
    };
    // A running job offers cancelling and blocks loading and saving; without one it is the other
    // way round. A focus on a blocked item moves to one that is enabled, while new game is enabled
    // in both states and keeps the focus.
    const case_t cases[] = {
        {true, UI_PAUSE_LOAD_GAME, UI_PAUSE_CANCEL_JOB},
        {true, UI_PAUSE_SAVE_GAME, UI_PAUSE_CANCEL_JOB},
        {false, UI_PAUSE_CANCEL_JOB, UI_PAUSE_SECRETARY},
        {false, UI_PAUSE_NEW_GAME, UI_PAUSE_NEW_GAME},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.focus_before);
        start_game(c.with_job);
        c_item_t* pause = open("/ui/pause_menu.esc", "menu", "pause");
        ASSERT_NE(pause, nullptr);
        ui_handler_menu_pause_t* menu = handler_of<ui_handler_menu_pause_t>(pause);
        // Set before the window is shown, because showing is what updates the items and corrects
        // the focus.
        menu->focused_id = c.focus_before;
        show_settled(pause);
        EXPECT_EQ(menu->item_enabled_flags[1], c.with_job) << "cancel job";
        EXPECT_EQ(menu->item_enabled_flags[2], !c.with_job) << "load game";
        EXPECT_EQ(menu->item_enabled_flags[3], !c.with_job) << "save game";
        EXPECT_EQ(menu->focused_id, c.focus_after);
        ui_wremove(pause);
        windows_.pop_back();
        run(0.1);
        // The next case needs a game of its own, with or without a job, so the controller is
        // dropped and its units are cleaned up.
        game_process_->set_controller(nullptr);
        unit_system_t::clean_garbage();
    }
}

TEST_F(top_menus, cancelling_the_job_finishes_it_and_resumes)
{
    test_job_u* job = start_game(true);
    ASSERT_NE(job, nullptr);
    c_item_t* pause = open("/ui/pause_menu.esc", "menu", "pause");
    ASSERT_NE(pause, nullptr);
    ui_handler_menu_pause_t* menu = handler_of<ui_handler_menu_pause_t>(pause);
    show_settled(pause);
    menu->item_activated(UI_PAUSE_CANCEL_JOB);
    ASSERT_TRUE(menu->cancel_pending);
    EXPECT_EQ(box_text(), "@@ui_job_cancel_confirm@@");
    press(UI_KEY_LEFT);
    press(UI_KEY_ENTER);
    step();
    // The job is finished once, as not successful and with the truck stopped.
    EXPECT_EQ(job->finishes, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_FALSE(is_shown(pause));
    EXPECT_FALSE(game_process_->is_update_paused());
    EXPECT_FALSE(menu->cancel_pending);

    // The job ends while the question is open: the game still resumes.
    show_settled(pause);
    menu->item_activated(UI_PAUSE_CANCEL_JOB);
    // The open question now refers to a job that is gone. The menu has to look the job up when the
    // answer comes; a pointer kept from the question would be stale. The test's own job pointer is
    // not used from here on.
    ui_game_controller()->get_mission_manager()->destroy_current_mission();
    press(UI_KEY_LEFT);
    press(UI_KEY_ENTER);
    step();
    EXPECT_FALSE(is_shown(pause));
    EXPECT_FALSE(game_process_->is_update_paused());
}

TEST_F(top_menus, the_pause_menu_returns_to_the_main_menu_on_yes)
{
    start_game(false);
    c_item_t* pause = open("/ui/pause_menu.esc", "menu", "pause");
    ASSERT_NE(pause, nullptr);
    ui_handler_menu_pause_t* menu = handler_of<ui_handler_menu_pause_t>(pause);
    show_settled(pause);
    menu->item_activated(UI_PAUSE_MAIN_MENU);
    // The flag marks that the next answer of the box belongs to this question.
    ASSERT_TRUE(menu->mainmenu_pending);
    EXPECT_EQ(box_text(), "@@ui_mainmenu_confirm@@");
    press(UI_KEY_ENTER);  // No
    step();
    EXPECT_EQ(lines_run, std::vector<std::string>{});
    // No must leave no trace: no command and no loading window, and the same question can be asked
    // again.
    EXPECT_EQ(game_process_->get_loading_window(), nullptr);
    menu->item_activated(UI_PAUSE_MAIN_MENU);
    press(UI_KEY_LEFT);
    press(UI_KEY_ENTER);
    step();
    // The exit is queued, while the loading window is already up in the same frame.
    EXPECT_EQ(lines_run, std::vector<std::string>{"1 exit"});
    EXPECT_NE(game_process_->get_loading_window(), nullptr);
    EXPECT_TRUE(menu->resuming);
}

// --- the credits ---------------------------------------------------------------------------

TEST_F(top_menus, the_credits_scroll_down_wrap_and_close_on_a_key)
{
    c_item_t* main = open("/ui/main_menu.esc", "menu", "main");
    c_item_t* mouse = open("/ui/mouse_menu.esc", "mouse", "menu");
    ASSERT_NE(main, nullptr);
    auto* controller = static_cast<menu_ctrl_u*>(menu_ctrl_make(unit_system_t::get_default(), false));
    game_process_->set_controller(controller);
    // The credits hide the mouse menu through this link of the controller, so it has to be set
    // before they are shown.
    controller->mouse_menu_window.set(mouse);
    show_settled(mouse);
    show_settled(main);
    ui_handler_menu_main_t* menu = handler_of<ui_handler_menu_main_t>(main);
    c_item_t* credits = menu->credits_window.get();
    ASSERT_NE(credits, nullptr);
    ui_view_t* text = as<ui_view_t>(view(credits, UI_CREDITS_TEXT_VIEW));
    // Coordinates grow upwards, so the height is top less bottom. With its top at 0 the text has
    // its bottom at -height, wholly below the screen.
    const float height = text->coords.top - text->coords.bottom;
    ASSERT_GT(height, 0.0f);
    EXPECT_EQ(text->coords.top, 0.0f) << "the text waits just off the screen";

    menu->item_activated(UI_MAIN_CREDITS);
    run(0.25);
    ASSERT_TRUE(is_shown(credits));
    EXPECT_FALSE(as<ui_view_t>(mouse)->shown) << "both menus hidden";
    EXPECT_FALSE(controller->is_menu_shown);
    EXPECT_EQ(ui_pindex(), -1);
    const float bottom = text->coords.bottom;
    // Twenty frames of 0.05 s at 50 units a second move the text by 2.5 each, 50 in all.
    run(1.0, 0.05);
    EXPECT_NEAR(text->coords.bottom - bottom, 50.0f, 0.5f) << "50 units a second";
    // The time left until the bottom reaches 768, plus 0.1 s. From a bottom of 68 it would be 700
    // / 50 + 0.1 = 14.1 s.
    run((768.0f - text->coords.bottom) / 50.0f + 0.1f, 0.05);
    EXPECT_LT(text->coords.bottom, 0.0f) << "past the reference height it starts again";
    // The extra 0.1 s may have moved the text by up to 5 units since it started again, hence the
    // wide tolerance.
    EXPECT_NEAR(text->coords.bottom, -height, 5.0f);

    // Moves the text well away from its start, so that finding it there after closing proves it
    // was put back.
    run(2.0, 0.05);
    press(UI_KEY_ENTER);
    run(0.3);
    EXPECT_FALSE(is_shown(credits));
    EXPECT_TRUE(is_shown(main));
    EXPECT_TRUE(as<ui_view_t>(mouse)->shown);
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_NEAR(text->coords.bottom, -height, 0.01f) << "the text is put back";
    EXPECT_EQ(text->coords.left, 0.0f);
    // The window is removed by TearDown before the controller goes, so the link is dropped once it
    // has served its purpose.
    controller->mouse_menu_window.reset();

    // A pointer move closes them too.
    run(0.3);
    menu->item_activated(UI_MAIN_CREDITS);
    run(0.5);
    ASSERT_TRUE(is_shown(credits));
    // Two moves with a frame between them give the credits a real change of position, from (500,
    // 400) to (520, 420), and not just a first position.
    move_pointer(500.0f, 400.0f);
    step();
    move_pointer(520.0f, 420.0f);
    run(0.4);
    EXPECT_FALSE(is_shown(credits));
}

}  // namespace
}  // namespace zelvo
