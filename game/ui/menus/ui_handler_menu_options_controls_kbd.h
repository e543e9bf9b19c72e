// The keyboard controls page ("ui.handler.menu.options.controls.kbd",
// "/ui/options/controls_kbd_menu.esc"): the truck's 26 driving actions, each with the two
// input triggers bound to it (the binding ids 1 and 2 of the host's input front end are the
// primary and the secondary slot), the active controllers, and the way to the joystick page.
//
// Rows (fixed on the window, 80 … 190): 80 the page row (Right, or its button 86, opens the
// joystick page when there is a joystick), 90 the active controllers (94 previous, 96 next,
// 92 the label), 100 … 190 ten action rows showing the actions scroll + 0 … 9 (id + 2 the
// label, id + 4 the primary cell, id + 6 the secondary cell). Other views: 10 the highlight,
// 20 up, 30 down, 40 the scroll bar over the positions 0 … 27 (scroll + row), 50 the hint.
//
// Enter on an action row, or a pointer press on one of its cells, waits for the next key,
// mouse button, joystick button or joystick direction and binds it to the selected slot of
// that action, taking the trigger from whatever it served before; Escape cancels. While a
// joystick is active the two steering actions show "---" and cannot be bound. Enter on the
// first two rows, or the mouse menu's "@@ui_defaults@@", asks whether the built-in driving
// bindings should come back. The selected cell pulses while shown. Hiding the page writes
// the bindings to "/home/controls.def" and the variables to "/home/config.cfg".
//
// A row page of the options that keeps its own navigation: its handle runs the menu base's
// handle and then its own table, never the row base's.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_options_submenu.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

struct inp_trigger_t;

// One driving action: its label key and either a host impulse or a console command
// (impulse -1).
struct kbd_action_t {
    char label[64];
    int32_t impulse;
    const char* command;
};

inline constexpr unsigned KBD_ACTION_COUNT = 26;
inline constexpr unsigned KBD_ROW_COUNT = 12;
inline constexpr unsigned KBD_ACTION_ROWS = 10;
// The first two rows are fixed; the list of actions starts at row 2.
inline constexpr unsigned KBD_FIRST_ACTION_ROW = 2;
inline constexpr unsigned KBD_MAX_SCROLL = KBD_ACTION_COUNT - KBD_ACTION_ROWS;
// The scroll bar's last position: scroll 16 on row 11.
inline constexpr int KBD_LAST_POSITION = KBD_MAX_SCROLL + KBD_ROW_COUNT - 1;

extern const kbd_action_t kbd_actions[KBD_ACTION_COUNT];
extern const int32_t kbd_row_view_ids[KBD_ROW_COUNT];

// The views.
enum ui_kbd_view_t : int32_t {
    UI_KBD_PAGE_ROW = 80,
    UI_KBD_PAGE_LEFT = 84,
    UI_KBD_PAGE_RIGHT = 86,
    UI_KBD_CONTROLLERS_ROW = 90,
    UI_KBD_CONTROLLERS_LABEL = 92,
    UI_KBD_CONTROLLERS_PREVIOUS = 94,
    UI_KBD_CONTROLLERS_NEXT = 96,
    UI_KBD_FIRST_ACTION_ROW = 100,
};
// An action row's label, primary and secondary cell are its id plus these.
inline constexpr int UI_KBD_LABEL = 2;
inline constexpr int UI_KBD_PRIMARY = 4;
inline constexpr int UI_KBD_SECONDARY = 6;

// The cell texts.
inline constexpr const char* UI_KBD_CELL_FORMAT = "<color value=FFFFFFFF>%s<color value=FFFFFFFF>";
inline constexpr const char* UI_KBD_CELL_NONE = "<color value=FFFFFFFF>@@ui_na@@<color value=FFFFFFFF>";
inline constexpr const char* UI_KBD_CELL_LOCKED = "---";

class ui_handler_menu_options_controls_kbd_t : public ui_options_submenu_t {
public:
    ui_handler_menu_options_controls_kbd_t();
    ~ui_handler_menu_options_controls_kbd_t() override;

    // The menu base's pulse and pressed button, the selected cell's pulse, the defaults
    // question's answer.
    void handler() override;
    // While waiting every event is taken (bound, or ignored); else the table of the page.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The background, the label, row 1 with the list at its top, every view refreshed.
    void on_wshow() override;
    // The bindings and the variables stored.
    void on_whide() override;
    // The defaults question.
    void activate_focused() override;
    // One row up or down, scrolling the list at its ends; the scroll bar follows.
    void step_row(bool up) override;

    virtual const char* get_class_name() const;

    // The labels and cells of the ten action rows from the host's bindings.
    void refresh_bindings();
    void refresh_controllers_label();
    void refresh_hint();
    // The selected cell's colour tag gets the alpha trunc(level x 255); only a text that
    // begins with "<color value=" is touched.
    void tint_cell(float level);
    // Binds the trigger of code to the current action's selected slot; false (nothing
    // changed) for a code without a named trigger or on a row without an action.
    bool assign(unsigned code);
    // The scroll bar dragged to position p.
    void scroll_to(int position);
    void step_active_joystick(bool up);
    // The joystick page shown with its first joystick and this page hidden; nothing
    // without a joystick.
    void open_joystick_page();
    // Shows the yes/no question; defaults_asked only when the box took it.
    void ask_defaults();

    // The action index of the current row, or -1 on the first two rows.
    int current_action() const;
    // Whether the action cannot be bound now: a steering action while a joystick is active.
    static bool is_locked(unsigned action);
    // The next trigger after `after` (first: null) bound to the action, or null.
    static inp_trigger_t* next_bound_trigger(unsigned action, inp_trigger_t* after);

    bool primary_column = true;
    bool waiting_for_key = false;
    bool defaults_asked = false;
    uint32_t scroll = 0;

private:
    // The highlight moved to the current row.
    void place_highlight();
    void set_scroll_position();
    // Selects the column of the current action and starts waiting unless it is locked.
    void select_cell(bool primary);
    // The trigger code an event names while waiting; false for none.
    static bool waiting_code(ui_action_type type, const ui_act_param_t* param, unsigned* code);
    bool is_from_own_window(const ui_view_t* source) const;
};

}  // namespace zelvo

#pragma GCC visibility pop
