/*
 * Runs an editor controller in a test world and keeps a text log of what it is asked to do. The
 * recording overrides add lines to a shared list through note, while flags decide whether the real
 * edit_ctrl_u code runs as well, runs instead, or is replaced by an answer the test has set. SetUp
 * prepares the harness, bindings, packets and input, then the test calls start_editor, moves on
 * with frame and reads the log with take_calls. TearDown releases the editor before the packets,
 * bindings and harness under it.
 */
#include "game/editor/tests/edit_world.h"

#include <cstdio>

#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/render/packets/global_packets.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

ZX_UNIT_DEFINE(recording_edit_ctrl_u);

std::vector<std::string> recording_edit_ctrl_u::calls;
bool recording_edit_ctrl_u::real_files = false;

void recording_edit_ctrl_u::create_hud()
{
    note("create_hud");
    edit_ctrl_u::create_hud();
}

bool recording_edit_ctrl_u::ask_save_and_open(const char* path)
{
    // The note comes before the real function runs, so calls it makes to other noted slots follow
    // it in the log.
    note(std::string("ask_save_and_open ") + (path ? path : "(none)"));
    return edit_ctrl_u::ask_save_and_open(path);
}

bool recording_edit_ctrl_u::open_map(const char* path)
{
    if (real_files) return edit_ctrl_u::open_map(path);
    note(std::string("open_map ") + (path ? path : "(none)"));
    // Only a successful answer changes map_path; a refused open leaves the earlier path, as a test
    // of a failed open needs.
    if (open_answer) map_path.assign(string(path));
    return open_answer;
}

bool recording_edit_ctrl_u::save_map_file(const char* name, bool flag)
{
    if (real_files) return edit_ctrl_u::save_map_file(name, flag);
    note(std::string("save_map_file ") + (name ? name : "(none)") + (flag ? " true" : " false"));
    // set_status_text is itself recorded, so a failed save leaves two lines: the save_map_file
    // line, then "status Save failed".
    if (!save_answer) set_status_text("Save failed");
    return save_answer;
}

void recording_edit_ctrl_u::new_map()
{
    if (real_files) return edit_ctrl_u::new_map();
    note("new_map");
}

void recording_edit_ctrl_u::refresh_map()
{
    if (real_files) return edit_ctrl_u::refresh_map();
    note("refresh_map");
}

void recording_edit_ctrl_u::read_settings()
{
    if (real_files) return edit_ctrl_u::read_settings();
    note("read_settings");
}

void recording_edit_ctrl_u::write_settings()
{
    if (real_files) return edit_ctrl_u::write_settings();
    note("write_settings");
}

void recording_edit_ctrl_u::show_move_step(float step)
{
    char text[32];
    // %g drops trailing zeros, so 0.5 gives "show_move_step 0.5" and 1.0 gives "show_move_step 1";
    // expected texts must be written that way.
    std::snprintf(text, sizeof text, "show_move_step %g", double(step));
    note(text);
}

int32_t recording_edit_ctrl_u::open_settings_dialog()
{
    if (!record_commands) return edit_ctrl_u::open_settings_dialog();
    note("open_settings_dialog");
    return 0;
}

void recording_edit_ctrl_u::edit_template(bool masked)
{
    if (!record_commands) return edit_ctrl_u::edit_template(masked);
    note(masked ? "edit_template true" : "edit_template false");
}

void recording_edit_ctrl_u::quit_editor()
{
    if (!record_commands) return edit_ctrl_u::quit_editor();
    note("quit_editor");
}

void recording_edit_ctrl_u::preview_map()
{
    if (!record_commands) return edit_ctrl_u::preview_map();
    note("preview_map");
}

void recording_edit_ctrl_u::on_pointer_move(vec3_t* out_point, float x, float y)
{
    // The real function runs unnoted unless record_pointer is set; a recorded move does no picking
    // and hands back pointer_answer whatever x and y are.
    if (!record_pointer) return edit_ctrl_u::on_pointer_move(out_point, x, y);
    char text[64];
    std::snprintf(text, sizeof text, "on_pointer_move %g %g", double(x), double(y));
    note(text);
    *out_point = pointer_answer;
}

void recording_edit_ctrl_u::on_mouse_down(uint32_t button, uint8_t flags)
{
    if (!record_pointer) return edit_ctrl_u::on_mouse_down(button, flags);
    // to_string takes the uint8_t as an int, so the flags appear as a number and not as a
    // character: button 1 with flags 4 gives "on_mouse_down 1 4".
    note("on_mouse_down " + std::to_string(button) + " " + std::to_string(flags));
}

void recording_edit_ctrl_u::on_mouse_up(uint32_t button)
{
    if (!record_pointer) return edit_ctrl_u::on_mouse_up(button);
    note("on_mouse_up " + std::to_string(button));
}

void recording_edit_ctrl_u::clear_undo_files()
{
    note("clear_undo_files");
    // Noted in both modes, unlike open_map or new_map, so a test with real files can still check
    // when this happens.
    if (real_files) edit_ctrl_u::clear_undo_files();
}

bool recording_edit_ctrl_u::turn_selection()
{
    if (real_files) return edit_ctrl_u::turn_selection();
    note("turn_selection");
    return turn_answer;
}

void recording_edit_ctrl_u::undo()
{
    note("undo");
    if (real_files) edit_ctrl_u::undo();
}

void recording_edit_ctrl_u::copy_selection()
{
    note("copy_selection");
    if (real_files) edit_ctrl_u::copy_selection();
}

void recording_edit_ctrl_u::begin_paste()
{
    note("begin_paste");
    if (real_files) edit_ctrl_u::begin_paste();
}

void recording_edit_ctrl_u::export_selection_as()
{
    note("export_selection_as");
    if (real_files) edit_ctrl_u::export_selection_as();
}

void recording_edit_ctrl_u::paste()
{
    note("paste");
    if (real_files) edit_ctrl_u::paste();
}

void recording_edit_ctrl_u::import_map_at(const vec3_t& point)
{
    note("import_map_at");
    if (real_files) edit_ctrl_u::import_map_at(point);
}

void recording_edit_ctrl_u::step_selection(int dx, int dz)
{
    note("step " + std::to_string(dx) + " " + std::to_string(dz));
}

void recording_edit_ctrl_u::open_properties(uint8_t flags, bool of_node)
{
    note("open_properties " + std::to_string(flags) + (of_node ? " node" : " item"));
}

void recording_edit_ctrl_u::drag_height(float y)
{
    char text[48];
    std::snprintf(text, sizeof text, "drag_height %g", double(y));
    note(text);
}

void recording_edit_ctrl_u::drag_rotation(uint32_t axis, float y)
{
    char text[48];
    std::snprintf(text, sizeof text, "drag_rotation %u %g", axis, double(y));
    note(text);
}

float played_input_t::impulse_value(int impulse)
{
    // find is used rather than operator[], so asking for an impulse that is not held gives 0
    // without adding it to the map.
    const auto found = held.find(impulse);
    return found == held.end() ? 0.0f : found->second;
}

void edit_world::SetUp()
{
    ui_harness::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // here before anything is built on the harness.
    if (HasFatalFailure() || IsSkipped()) return;
    game_bindings_load();
    // The game's global packets, as its start-up makes them: the fog, the lights, the cameras.
    ASSERT_TRUE(create_global_packets());
    // The editor's pointer slot, so that showing it leaves a pointer shown.
    ASSERT_NE(ui_pinsert(0, "/editor/pointer.esc"), nullptr);
    edit_input_set(&input);
    dialogs.box_answer = DLG_ANSWER_NO;
    // The log and real_files are static and outlive a fixture, so each test has to start by
    // resetting them.
    recording_edit_ctrl_u::calls.clear();
    recording_edit_ctrl_u::real_files = false;
}

void edit_world::TearDown()
{
    // The game process is missing when the base set-up stopped early; then there is no editor or
    // packet to release.
    if (game_process_) {
        release_editor();
        ui_premove(0);
        destroy_global_packets();
    }
    // input is a member of this fixture, so the registered pointer must be withdrawn before the
    // fixture is destroyed.
    edit_input_set(nullptr);
    game_bindings_free();
    ui_harness::TearDown();
}

recording_edit_ctrl_u* edit_world::start_editor()
{
    // An editor left from an earlier call goes first, so a test can call this again and still have
    // one current editor.
    release_editor();
    editor = static_cast<recording_edit_ctrl_u*>(recording_edit_ctrl_u::create_instance(unit_system_t::get_default()));
    EXPECT_NE(editor, nullptr);
    if (!editor) return nullptr;
    game_process_->set_controller(editor);
    // The editor is made the current controller before it starts. Calls noted during start stay in
    // the log until take_calls, so a test interested in later calls should take them once first.
    editor->start();
    return editor;
}

void edit_world::release_editor()
{
    if (!editor) return;
    game_process_->set_controller(nullptr);
    // The pointer is dropped before the garbage is collected, so it never refers to a collected
    // unit. The editor is not deleted directly; giving up the controller slot and collecting is
    // what ends it.
    editor = nullptr;
    unit_system_t::clean_garbage();
    step(0.0);
}

void edit_world::frame(double dt)
{
    step(dt);
    // Set after the harness's step and before the update, so that dt is the value in place when
    // the editor updates.
    game_process_->last_delta = dt;
    if (editor) editor->update();
    // Presses last one frame, even without an editor; held impulses and keys stay until the test
    // removes them.
    input.pressed.clear();
}

std::vector<std::string> edit_world::take_calls()
{
    std::vector<std::string> calls;
    // Swapping with an empty list returns the lines and clears the shared log in one step.
    calls.swap(recording_edit_ctrl_u::calls);
    return calls;
}

bool edit_world::logged(const std::vector<std::string>& log, const std::string& text) const
{
    // This is a substring match: "on_mouse_up 1" is also found in "on_mouse_up 10", and an empty
    // text matches any line.
    for (const std::string& line : log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace zelvo
