/*
 * Runs the console commands that drive the running game process. The host calls game_cmd_dispatch,
 * which takes the operation from the call's record and runs it on the process. Operations that
 * replace the controller answer GAME_CMD_AGAIN until the old one has stopped and is gone, and only
 * then set the new state and make the next controller. A screenshot spans two calls: the command
 * hides the HUD and asks for a capture, and the callback shows the HUD again and writes the
 * picture.
 */
#include "game/game_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/management/controller_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_manager.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/text/path.h"
#include "zxshared/console/arg.h"
#include "zxshared/font/png_save.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {

namespace {

constexpr char MAP_FOLDER[] = "/map";
constexpr char MAP_EXTENSION[] = ".mbd";
constexpr char MAP_USAGE[] = "Unexpected parameter count. Usage map map_name";

// The argument at index, the empty text past the last one.
const string& arg_at(const cmd_call_t* call, unsigned index)
{
    return index < call->args.count ? call->args.data[index] : string::EMPTY;
}

// The console line that runs the command word with one argument.
bool compose_line(mstring_t* line, const char* command, const string& argument)
{
    return line->printf("%s", command) && game_append_argument(line, argument.c_str());
}

}  // namespace

bool game_append_argument(mstring_t* line, const char* argument)
{
    if (!argument) argument = "";
    // An argument with none of these characters goes in bare: garage adds a blank and garage. An
    // empty one fails the first test and takes the quoted path, since a bare blank would add no
    // argument. A false result can leave part of the text on the line, so the caller must not run
    // it.
    if (*argument && !std::strpbrk(argument, " \t\"'\\$"))
        return line->append(string(" ")) && line->append(string(argument));
    string_dyn_t quoted;
    return arg_t::quote(&quoted, argument) && line->append(string(" \"")) && line->append(quoted) &&
           line->append(string("\""));
}

game_cmd_record_t game_commands[GAME_COMMAND_COUNT] = {
    {{"quit", game_cmd_dispatch}, &game_proc_t::cmd_quit},
    {{"map", game_cmd_dispatch}, &game_proc_t::cmd_map},
    {{"preview", game_cmd_dispatch}, &game_proc_t::cmd_preview},
    {{"exit", game_cmd_dispatch}, &game_proc_t::cmd_exit},
    {{"edit", game_cmd_dispatch}, &game_proc_t::cmd_edit},
    {{"pause", game_cmd_dispatch}, &game_proc_t::cmd_pause},
    {{"screenshot", game_cmd_dispatch}, &game_proc_t::cmd_screenshot},
    {{"g_mode", game_cmd_dispatch}, &game_proc_t::cmd_g_mode},
    {{"g_path", game_cmd_dispatch}, &game_proc_t::cmd_g_path},
    {{"g_ui_recache", game_cmd_dispatch}, &game_proc_t::cmd_g_ui_recache},
    {{"cheat", game_cmd_dispatch}, &game_proc_t::cmd_cheat},
    {{"profiler", game_cmd_dispatch}, &game_proc_t::cmd_profiler},
};

int game_cmd_dispatch(cmd_call_t* call)
{
    game_proc_t* game = game_proc();
    if (!game || !call || !call->record) return CMD_FAILED;
    // The cast is unchecked: a record that names this handler must be a game_cmd_record_t, as
    // those in game_commands are.
    const game_cmd_record_t* record = static_cast<const game_cmd_record_t*>(call->record);
    return (game->*record->operation)(call);
}

void game_register_commands()
{
    for (game_cmd_record_t& record : game_commands) engine_api_table._cmd_register_command(&record, GAME_QUEUE_ID);
    engine_api_table._cmd_register_command(&game_commands[0], GAME_QUEUE_ID);
}

void game_unregister_commands()
{
    for (game_cmd_record_t& record : game_commands) {
        if (engine_api_table.cmd_get(string(record.name)) == &record) engine_api_table.cmd_unregister_command(&record);
    }
}

namespace {

// Moves the truck to node 0 of the n-th quest point (from 0) of the world items in array
// order: the point's index in the array, or -1 when there is no such point.
long cheat_quest(game_ctrl_u* game, game_actor_u* actor, long n)
{
    long seen = 0;
    for (unsigned index = 0; index < game->items.get_count(); ++index) {
        unit_base_t* unit = game->items[index];
        if (!unit || !unit->is_alive()) continue;
        const kdop_item_u* item = static_cast<const kdop_item_u*>(unit);
        // The count goes up only for live quest points, because the type test comes first. With n
        // = 1 and points at indices 4 and 9, index 4 compares 0 with 1 and is passed over, then
        // index 9 compares 1 with 1 and is taken. A negative n matches no point.
        if (item->get_type() != ITEM_TYPE_QUEST_POINT || seen++ != n) continue;
        const node_item_u* node = item->get_node(0);
        if (!node) return -1;
        actor->move_truck_to(node->position);
        return long(index);
    }
    return -1;
}

// The HUD of the game controller's truck, or null.
game_hud_t* screenshot_hud()
{
    game_proc_t* game = game_proc();
    // The current controller may also be the menu or the editor; the dynamic cast then gives null,
    // and so does this function.
    auto* controller = game ? dynamic_cast<game_ctrl_u*>(game->get_controller()) : nullptr;
    game_actor_u* actor = controller ? controller->get_game_actor() : nullptr;
    return actor ? actor->hud : nullptr;
}

// The HUD was shown when the capture was asked for: the capture shows it again.
bool is_hud_hidden_for_capture = false;

void show_hud_after_capture()
{
    if (!is_hud_hidden_for_capture) return;
    is_hud_hidden_for_capture = false;
    if (game_hud_t* hud = screenshot_hud()) hud->set_visible(true);
}

}  // namespace

void game_screenshot_capture(const hbmp_t* image)
{
    // Comes before any file work, so that the HUD is back on every way out, a failed write or a
    // full directory included.
    show_hud_after_capture();
    // The number takes five digits, up to 99999, where the format has the four characters %05d, so
    // a name is one character longer than the format and fits the extra room.
    char name[sizeof GAME_SCREENSHOT_NAME + 8];
    for (unsigned number = 0; number < GAME_SCREENSHOT_LIMIT; ++number) {
        std::snprintf(name, sizeof name, GAME_SCREENSHOT_NAME, number);
        const string path(name);
        // Opening serves only to test whether the number is taken; the file is not read.
        if (file_t* existing = fs_open(path, FS_TYPE_TREE)) {
            delete existing;
            continue;
        }
        file_t* file = fs_create(path, FS_TYPE_TREE);
        if (!file) continue;
        const bool is_saved = png_save(file, image);
        // Closing is checked as well as saving, and the file object is deleted before a bad file
        // is removed by its path. Either failure ends the capture without trying another number.
        const bool is_closed = file->close();
        delete file;
        if (is_saved && is_closed) {
            message("screen shot: %s", name);
        } else {
            error("screen shot: %s could not be written - the file is removed", name);
            fs_remove(path, FS_TYPE_TREE);
        }
        return;
    }
    error("screenshot directory full!");
}

void game_proc_t::set_map_path(const string& name, const string& argument)
{
    // An empty name clears the path. A name that begins with a slash keeps its folder and gets the
    // map extension: /test/a.txt becomes /test/a.mbd. Any other name is composed with the map
    // folder and extension. The argument is replaced in all three cases.
    if (name.is_empty()) {
        map_path_.assign(string::EMPTY);
    } else if (name.c_str()[0] == '/') {
        map_path_.assign(name);
        v_change_extension(&map_path_, string(MAP_EXTENSION));
    } else {
        v_fncompose(&map_path_, string(MAP_FOLDER), name, string(MAP_EXTENSION));
    }
    map_argument_.assign(argument);
}

void game_proc_t::start_game()
{
    // Without a maker the function returns silently. The commands call it after the old controller
    // was released, so both this and a failed maker leave the process with no controller, and
    // draw_frame then clears the screen to black.
    if (!make_game_controller) return;
    controller_u* game = make_game_controller(unit_system_t::get_default());
    if (!game) {
        error("[game] the game controller could not be made");
        return;
    }
    // Set before start(), so that controller_ already refers to the new controller, with a
    // reference held, while it starts.
    set_controller(game);
    game->start();
}

void game_proc_t::start_editor()
{
    if (!make_edit_controller) return;
    controller_u* editor = make_edit_controller(unit_system_t::get_default());
    if (!editor) {
        error("[game] the editor controller could not be made");
        return;
    }
    set_controller(editor);
    editor->start();
}

void game_proc_t::start_menu(bool is_first_start)
{
    if (!make_menu_controller) return;
    controller_u* menu = make_menu_controller(unit_system_t::get_default(), is_first_start);
    if (!menu) {
        error("[game] the menu controller could not be made");
        return;
    }
    set_controller(menu);
    menu->start();
}

bool game_proc_t::is_controller_stopped(int step)
{
    // The stop request goes out on the first run only; later runs just poll. With busy_count 2 on
    // the first run the answer is false, and it turns true on a later run that finds 0. Having no
    // controller counts as stopped.
    if (step == CMD_FIRST_RUN && controller_) controller_->stop();
    return !controller_ || controller_->busy_count == 0;
}

bool game_proc_t::is_controller_switched(int step)
{
    if (!is_controller_stopped(step)) return false;
    // Giving up the process's reference need not end the controller, so the switch also waits
    // until no controller is current. On the runs after that controller_ is null, and only this
    // last test still decides.
    release_controller();
    return current_controller() == nullptr;
}

int game_proc_t::cmd_quit(cmd_call_t* call)
{
    if (!is_controller_stopped(call->step)) return GAME_CMD_AGAIN;
    engine_api_table.process_terminate_all();
    return CMD_DONE;
}

// "map" and "preview" end by making the game controller current and starting it, "exit" the
// menu controller (with the splash when it is the first controller since start-up), "edit"
// the editor controller. All four hide the console window last.

int game_proc_t::cmd_map(cmd_call_t* call)
{
    // The count includes the command word, so a map name makes it 2. The test comes before the
    // switch, so a wrong call leaves the running controller alone.
    if (call->args.count < 2) {
        error("%s", MAP_USAGE);
        return CMD_DONE;
    }
    if (!is_controller_switched(call->step)) return GAME_CMD_AGAIN;
    // What follows the switch runs once, on the last run of the command. A pause left on would
    // keep handler() from updating the new controller.
    is_update_paused_ = false;
    game_bindings_apply();
    engine_api_table.inp_set_mouse_reports_delta(true);
    set_map_path(arg_at(call, 1), arg_at(call, 2));
    game_mode_ = GAME_MODE_GAME;
    start_game();
    hide_console_window();
    return CMD_DONE;
}

int game_proc_t::cmd_preview(cmd_call_t* call)
{
    if (call->args.count != 2) {
        error("%s", MAP_USAGE);
        return CMD_DONE;
    }
    if (!is_controller_switched(call->step)) return GAME_CMD_AGAIN;
    game_bindings_apply();
    // The empty argument also clears one that an earlier "map" left behind.
    set_map_path(arg_at(call, 1), string::EMPTY);
    // This mode is what makes a later "exit" go back to the editor instead of the menu.
    game_mode_ = GAME_MODE_TEST_DRIVE;
    start_game();
    hide_console_window();
    return CMD_DONE;
}

int game_proc_t::cmd_exit(cmd_call_t* call)
{
    // Cleared before the switch, so that a paused controller is updated again while it is
    // stopping.
    is_update_paused_ = false;
    if (game_mode_ == GAME_MODE_TEST_DRIVE) {
        // A test drive ends in the editor on the map it drove.
        string_dyn_t name;
        // Only the bare name is kept: /map/harbor.mbd gives harbor, from which set_map_path
        // composes the path again when "edit" runs.
        v_fnsplit(map_path_, nullptr, &name, nullptr);
        string_dyn_t line;
        if (compose_line(&line, "edit", name)) {
            // The "edit" command stops and replaces the controller itself, so this one returns
            // without touching it, and the mode stays test drive until "edit" changes it.
            engine_api_table._cmd_execute(line, CMD_NO_QUEUE);
        } else {
            error("The map name '%s' does not fit a command line; the test drive goes on.", name.c_str());
        }
        return CMD_DONE;
    }
    if (!is_controller_switched(call->step)) return GAME_CMD_AGAIN;
    map_path_.assign(string::EMPTY);
    game_bindings_apply();
    // Must be read before the mode is overwritten below: GAME_MODE_NONE means that no command here
    // has set a mode yet.
    const bool is_first_controller = game_mode_ == GAME_MODE_NONE;
    start_menu(is_first_controller);
    game_mode_ = GAME_MODE_MENU;
    hide_console_window();
    return CMD_DONE;
}

int game_proc_t::cmd_edit(cmd_call_t* call)
{
    if (!is_controller_switched(call->step)) return GAME_CMD_AGAIN;
    // With any other number of arguments the editor starts without a map path.
    if (call->args.count == 2) {
        set_map_path(arg_at(call, 1), string::EMPTY);
    } else {
        map_path_.assign(string::EMPTY);
    }
    game_mode_ = GAME_MODE_EDITOR;
    start_editor();
    hide_console_window();
    return CMD_DONE;
}

int game_proc_t::cmd_pause(cmd_call_t*)
{
    is_update_paused_ = !is_update_paused_;
    return CMD_DONE;
}

int game_proc_t::cmd_screenshot(cmd_call_t*)
{
    // The capture is taken without the HUD; the callback shows it again.
    if (game_hud_t* hud = screenshot_hud(); hud && hud->is_visible()) {
        // Set only when the HUD was visible, so that a HUD already hidden stays hidden after the
        // capture.
        is_hud_hidden_for_capture = true;
        hud->set_visible(false);
    }
    // The host reports a request it cannot take.
    if (engine_api_table.gfx_screen_capture(game_screenshot_capture)) return CMD_DONE;
    // A refused request must undo the hiding here. If nothing was hidden, the flag is false and
    // the call does nothing.
    show_hud_after_capture();
    return CMD_FAILED;
}

int game_proc_t::cmd_g_mode(cmd_call_t* call)
{
    // Five counts the command word and the four texts handed to change_video_mode.
    if (call->args.count != 5) {
        error("Unable to change mode - not enough params.");
        return CMD_FAILED;
    }
    const bool is_changed = change_video_mode(arg_at(call, 1).c_str(), arg_at(call, 2).c_str(), arg_at(call, 3).c_str(),
                                              arg_at(call, 4).c_str());
    ui_recache();  // the windows' texts are laid out again for the mode now set
    return is_changed ? CMD_DONE : CMD_FAILED;
}

int game_proc_t::cmd_g_path(cmd_call_t* call)
{
    if (call->args.count != 2) {
        error("Unable to change path - not enough parameters - usage: g_path path");
        return CMD_FAILED;
    }
    change_render_path(arg_at(call, 1).c_str());
    ui_recache();
    return CMD_DONE;
}

int game_proc_t::cmd_g_ui_recache(cmd_call_t*)
{
    ui_recache();
    return CMD_DONE;
}

int game_proc_t::cmd_cheat(cmd_call_t* call)
{
    if (call->args.count < 2) return CMD_FAILED;
    // A cheat needs a game in progress: a current game controller with its truck and a
    // live mission manager.
    auto* game = current_game();
    // Each step depends on the one before, so a non-null missions below also means that game and
    // actor are valid.
    game_actor_u* actor = game && game->is_alive() ? game->get_game_actor() : nullptr;
    mission_manager_u* missions = actor ? game->get_mission_manager() : nullptr;
    if (!missions) return CMD_FAILED;
    const char* word = call->args.data[1].c_str();
    // "all" stands for money and points together; it does not move the truck.
    const bool is_all = std::strcmp(word, "all") == 0;
    if (is_all || std::strcmp(word, "money") == 0) {
        actor->add_money(GAME_CHEAT_MONEY);
        message("CHEAT - $ %f money added.", double(GAME_CHEAT_MONEY));
    }
    const bool is_award = is_all || std::strcmp(word, "points") == 0;
    if (is_award) {
        actor->add_points(GAME_CHEAT_POINTS);
        message("CHEAT - %f points added.", double(GAME_CHEAT_POINTS));
    }
    // Money, points and all are done by now. For "quest" this is false until the move below
    // succeeds, and for an unknown word it stays false and leads to the error.
    bool is_done = is_award || std::strcmp(word, "money") == 0;
    if (std::strcmp(word, "quest") == 0) {
        // Base 0 also accepts prefixed numbers: 0x10 is 16 and 010 is 8. A missing or non-numeric
        // argument gives 0, the first quest point.
        const long n = std::strtol(arg_at(call, 2).c_str(), nullptr, 0);
        const long index = cheat_quest(game, actor, n);
        is_done = index >= 0;
        if (is_done) {
            message("CHEAT - MOVED TO QUEST #%u (%u).", unsigned(n), unsigned(index));
        } else {
            error("CHEAT - there is no quest point #%ld to move to.", n);
        }
    } else if (!is_done) {
        error("CHEAT - unknown cheat '%s' (money, points, all or quest N).", word);
    }
    // The award has just updated the quest points; once is enough.
    if (!is_award) missions->update_quest_points();
    return is_done ? CMD_DONE : CMD_FAILED;
}

int game_proc_t::cmd_profiler(cmd_call_t*)
{
    return toggle_profiler_window() ? CMD_DONE : CMD_FAILED;
}

}  // namespace zelvo
