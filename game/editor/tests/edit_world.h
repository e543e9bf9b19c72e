// The editor tests' world: the UI test harness (the sample data, the game's classes, a
// game process without its start-up) with the game's bindings and global packets, a recording dialog
// backend, input played by the test, and an editor controller of a recording class made
// current and started as "edit" does.
//
// The recording class notes, in order, each call of the operations that the editor's
// other parts build (picking, editing, drawing, map and settings files, undo), with its
// arguments, and answers as the test says; the map and settings files can be let through.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// The game process first: its types are declared before the module's hidden ones.
#include "game/game_proc.h"
#include "game/ui/testing/ui_harness.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_input.h"
#include "platform/dialog/testing/dlg_recording_backend.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class recording_edit_ctrl_u : public edit_ctrl_u {
    ZX_UNIT(recording_edit_ctrl_u, edit_ctrl_u);

    void create_hud() override;
    bool ask_save_and_open(const char* path) override;
    bool open_map(const char* path) override;
    bool save_map_file(const char* name, bool flag) override;
    void new_map() override;
    void build_protos() override { note("build_protos"); }
    void rebuild_start_marker() override { note("rebuild_start_marker"); }
    void draw_scene() override { note("draw_scene"); }
    void show_tool(uint32_t shown) override { note("show_tool " + std::to_string(shown)); }
    void show_place_type(int32_t type) override { note("show_place_type " + std::to_string(type)); }
    void show_move_step(float step) override;
    void set_status_text(const char* text) override { note(std::string("status ") + text); }
    void read_settings() override;
    void write_settings() override;
    // Noted; with the real files let through also run.
    void clear_undo_files() override;
    // Noted; with the real files let through also run (as the clipboard's slots below).
    void undo() override;
    bool turn_selection() override;
    void copy_selection() override;
    void begin_paste() override;
    void export_selection_as() override;
    void refresh_map() override;
    void delete_selected_items() override { note("delete_selected_items"); }
    void raise_selection(bool up) override { note(up ? "raise up" : "raise down"); }
    void step_selection(int dx, int dz) override;
    void place() override { note("place"); }
    void delete_edge() override { note("delete_edge"); }
    void open_properties(uint8_t flags, bool of_node) override;
    void drag_selection() override { note("drag_selection"); }
    void drag_sign() override { note("drag_sign"); }
    void drag_height(float y) override;
    void drag_rotation(uint32_t axis, float y) override;
    void split_node(node_item_u*) override { note("split_node"); }
    void merge_dropped_node(node_item_u*) override { note("merge_dropped_node"); }
    void stamp_quad(bool remove) override { note(remove ? "stamp_quad remove" : "stamp_quad add"); }
    void add_sign() override { note("add_sign"); }
    void paste() override;
    void import_map_at(const vec3_t& point) override;
    // The HUD's commands, noted instead of run while record_commands is set.
    void edit_template(bool masked) override;
    void quit_editor() override;
    void preview_map() override;
    int32_t open_settings_dialog() override;
    // The pointer slots, noted instead of run while record_pointer is set; a noted move
    // answers pointer_answer.
    void on_pointer_move(vec3_t* out_point, float x, float y) override;
    void on_mouse_down(uint32_t button, uint8_t flags) override;
    void on_mouse_up(uint32_t button) override;

    void note(const std::string& call) { calls.push_back(call); }

    // Shared by every instance, so that the calls of destroy stay readable.
    static std::vector<std::string> calls;
    // While set, the map and settings files are the editor's own (open_map, save_map_file,
    // new_map, refresh_map, read_settings and write_settings run, unnoted; the undo and
    // clipboard slots run after their note, turn_selection unnoted); shared, so
    // that it holds from the start on. Cleared by each test's set-up.
    static bool real_files;
    bool open_answer = true;   // what open_map answers
    bool save_answer = true;   // what save_map_file answers
    bool turn_answer = false;  // what turn_selection answers
    bool record_commands = false;
    bool record_pointer = false;
    vec3_t pointer_answer;
};

// Input the test plays: impulses held with their values, impulses pressed in the next
// frame only, keys held.
class played_input_t : public edit_input_t {
public:
    float impulse_value(int impulse) override;
    bool impulse_pressed(int impulse) override { return pressed.count(impulse) != 0; }
    bool key_down(uint32_t code) override { return keys.count(code) != 0; }
    void cursor(float* x, float* y) override
    {
        *x = cursor_x;
        *y = cursor_y;
    }
    // The pointer moved by the editor stays where it was put.
    void set_cursor(float x, float y) override
    {
        cursor_x = x;
        cursor_y = y;
        ++cursor_moves;
    }

    std::map<int, float> held;
    std::set<int> pressed;
    std::set<uint32_t> keys;
    float cursor_x = 0.0f, cursor_y = 0.0f;
    unsigned cursor_moves = 0;
};

class edit_world : public ui_harness {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new editor made current and started over the game process's map path; null (and
    // a failure) when it cannot be made.
    recording_edit_ctrl_u* start_editor();
    // The editor released as a controller switch does, its garbage collected.
    void release_editor();
    // One frame of dt: the harness's, then the editor's update; the pressed impulses go.
    void frame(double dt = 1.0 / 60.0);
    // The calls recorded since the last take.
    std::vector<std::string> take_calls();
    // Whether a logged message contains the text.
    bool logged(const std::vector<std::string>& log, const std::string& text) const;

    test::dlg_recording_backend_t dialogs;
    played_input_t input;
    recording_edit_ctrl_u* editor = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
