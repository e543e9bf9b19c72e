// What every options screen shares, and the base of the screens that show a list of rows.
//
// The options menu makes each screen's window in the group "options" and links it back to
// itself, so that Escape fades a screen out to the options menu. Every screen, while shown,
// puts its own text into the mouse menu's activate button ("@@ui_defaults@@", or
// "@@ui_apply@@" for the display screen) and puts "@@ui_continue@@" back when hidden; every
// hide writes the variables to "/home/config.cfg" (there is no cancel); over the main menu
// the main menu's window is hidden while a screen shows. ui_options_show_conventions and
// ui_options_hide_conventions do those steps for every screen.
//
// ui_options_submenu_t adds a background window ("/ui/background.esc", bottommost,
// unfocusable, the game's impulses left on) and a vertical list of rows: a highlight frame
// marks the current row; Up and Down press the up and down buttons (the step follows their
// click 0.1 s later, so keys and clicks take one path), the scroll bar's value is the row
// index, the pointer over a row makes it current, and Left and Right go to the leaf's
// row_left and row_right. Its handle always answers false, so a leaf's own handling runs
// after it.
//
// Settings are written as texts: integers with "%d", floats with "%g" (six significant
// digits) through cvar_t::set, and read from the current text of the variable that
// cvar_get answers (strtol base 0, strtod). A variable that is not registered is skipped.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_menu_handler.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The views every row screen names.
enum ui_options_view_t : int32_t {
    UI_OPTIONS_HIGHLIGHT = 10,
    UI_OPTIONS_UP = 20,
    UI_OPTIONS_DOWN = 30,
    UI_OPTIONS_SCROLLBAR = 40,
    UI_OPTIONS_HINT = 50,
};

// A row's left button, right button and value view are the row's id plus these.
inline constexpr int UI_OPTIONS_LEFT = 10;
inline constexpr int UI_OPTIONS_RIGHT = 20;
inline constexpr int UI_OPTIONS_VALUE = 30;

// The file every hide writes.
inline constexpr const char* UI_OPTIONS_CONFIG_FILE = "/home/config.cfg";

// Showing a screen: the activate label set and announced; the main menu hidden when the
// active controller is the menu's.
void ui_options_show_conventions(const char* activate_label);
// Hiding a screen: "@@ui_continue@@" set and announced, the variables stored, the main menu
// shown again when the active controller is the menu's.
void ui_options_hide_conventions();

// The variable's text; "" when it is not registered.
const char* ui_option_get_text(const char* name);
// The variable's value read from its text; 0 when it is not registered.
int ui_option_get_int(const char* name);
float ui_option_get_float(const char* name);
// The variable set to the text; false when it is not registered or refused the text.
bool ui_option_set_text(const char* name, const char* text);
// The variable set to the number printed with "%d" / "%g".
bool ui_option_set_int(const char* name, int value);
bool ui_option_set_float(const char* name, float value);
// The variable set to its default; false when it is not registered.
bool ui_option_set_default(const char* name);

class ui_options_submenu_t : public ui_menu_handler_t {
public:
    ui_options_submenu_t();
    // Drops the reference to the background window.
    ~ui_options_submenu_t() override;

    // The menu base's, then the rows' navigation (see above). Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The background window made; the scroll bar's range set to the rows.
    void on_wcreate() override;
    // The background window removed (the reference stays), the base's, row back to 0.
    void on_wdestroy() override;
    // The background shown, the base's, the main menu hidden.
    void on_wshow() override;
    // The background hidden, the window's hide, the main menu shown again. The leaves wrap
    // it in hide_screen.
    void on_whide() override;

    // One row up or down, no wrap; the scroll bar set to the row in every case.
    virtual void step_row(bool up);
    // The pointer made another row current. Nothing here.
    virtual void row_changed();
    // Left on the current row. Nothing here.
    virtual void row_left(int row_id);
    // Right on the current row: the row's view gets the keyboard focus.
    virtual void row_right(int row_id);

    // The highlight moved to row index r.
    void move_highlight(unsigned r);
    // The scroll bar's value set to row without notification.
    void set_scrollbar();
    // The hide of the row screens: the label back, the base's hide, the variables stored,
    // the main menu shown again.
    void hide_screen();
    // The view of id shows text as its value.
    void set_view_text(int id, const char* text);
    // The slider of id gets the range and the value, without notification.
    void set_slider(int id, int min, int max, int value);
    // The slider's value; fallback when there is no slider of id.
    int slider_value(int id, int fallback);
    // Whether the active controller is a game's.
    static bool in_game();
    // The screen's rows (ids, count) with the views every row screen names, the highlight
    // offset by (dx, dy) from a row.
    void use_rows(const int32_t* ids, uint32_t count, float dx, float dy);

    uint32_t row = 0;
    const int32_t* row_ids = nullptr;
    uint32_t row_count = 0;
    int32_t highlight_id = -1;
    float highlight_dy = 0.0f;
    float highlight_dx = 0.0f;
    int32_t up_id = -1;
    int32_t down_id = -1;
    int32_t scrollbar_id = -1;
    c_item_ptr_t background;

private:
    // The first row whose view contains the point, or -1.
    int row_at(float x, float y);
};

}  // namespace zelvo

#pragma GCC visibility pop
