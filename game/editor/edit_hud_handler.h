// The editor HUD's handler ("ui.handler.editor.hud", "/ui/editor/editorhud.esc"): it fills
// the tool (110), item type (120) and grid step (140) lists, turns the command buttons into
// editor commands, passes the mouse of the editing area (6666) to the editor controller and
// shows the cursor position (100) and the status line (130). A press on the editing area
// captures the window's events until its release, so that a drag leaving the area still
// reaches the editor. The menu handler's navigation and fades run as well.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_menu_handler.h"

namespace zelvo {
class c_item_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class edit_ctrl_u;

enum edit_hud_view_t : int32_t {
    EDIT_HUD_NEW = 10,
    EDIT_HUD_OPEN = 20,
    EDIT_HUD_SAVE = 30,
    EDIT_HUD_SAVE_AS = 35,
    EDIT_HUD_TEMPLATE = 40,
    EDIT_HUD_PREVIEW = 50,
    EDIT_HUD_QUIT = 70,
    EDIT_HUD_SETTINGS = 80,
    EDIT_HUD_CURSOR = 100,
    EDIT_HUD_TOOLS = 110,
    EDIT_HUD_PLACE_TYPES = 120,
    EDIT_HUD_STATUS = 130,
    EDIT_HUD_GRID_STEPS = 140,
    EDIT_HUD_AREA = 6666,
};

// The help window's close button.
inline constexpr int32_t EDIT_HELP_CLOSE = 100;

// One entry of a HUD list: its text and value.
struct edit_hud_entry_t {
    const char* text;
    uint32_t value;
};

// The entries of the three lists, in list order.
extern const edit_hud_entry_t EDIT_HUD_TOOL_ENTRIES[14];
extern const edit_hud_entry_t EDIT_HUD_PLACE_TYPE_ENTRIES[11];
extern const edit_hud_entry_t EDIT_HUD_GRID_STEP_ENTRIES[7];

// The status text as shown: the characters " ' ` and the bytes 0x91 to 0x94 and 0xB4
// dropped, at most the first 255 characters looked at; out holds at least 256 bytes.
void edit_hud_strip_quotes(const char* text, char* out);

// Created by the entity class registry when the editor inserts its HUD window; attached to
// it and destroyed with it.
class ui_handler_editor_hud_t : public ui_menu_handler_t {
public:
    ui_handler_editor_hud_t();
    ~ui_handler_editor_hud_t() override;

    // The menu handler's, then the buttons, the editing area's mouse and the list choices.
    // Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The menu handler's, then the three lists filled.
    void on_wcreate() override;
    // The menu handler's fade, then the editor's labels.
    void pre_wdraw() override;
    virtual const char* get_class_name() const;

    // "Height : [ y ] " in height mode, else "[ x, z ] ", into the cursor view.
    virtual void show_cursor_position(float x, float y, float z, bool height_mode);
    // Select the list entry of that value; nothing when none has it.
    virtual void show_tool(uint32_t tool);
    virtual void show_place_type(int32_t type);
    // The grid step in metres, selected as its value in centimetres (rounded).
    virtual void show_move_step(float step);
    virtual void set_status_text(const char* text);

    bool capturing = false;

private:
    // The list of the dropdown id is filled with entries (once: a filled list is kept).
    void fill_list(int id, const edit_hud_entry_t* entries, unsigned count);
    // The dropdown id selects its entry of value, without reporting it.
    void select_value(int id, uint32_t value);
    void set_view_text(int id, const char* text);
};

// The editor help window's handler ("ui.handler.editor.help", "/ui/editor/editorhelp.esc"):
// Escape and its button 100 close the window; everything else goes to the menu handler.
class ui_handler_editor_help_t : public ui_menu_handler_t {
public:
    ui_handler_editor_help_t();
    ~ui_handler_editor_help_t() override;

    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    virtual const char* get_class_name() const;
};

// The HUD handler of the editor's HUD window, or null.
ui_handler_editor_hud_t* edit_hud_handler_of(c_item_t* handler_item);

}  // namespace zelvo

#pragma GCC visibility pop
