// The joystick page of the controls ("ui.handler.menu.options.controls.joy",
// "/ui/options/controls_joy_menu.esc"): force feedback and its gain, steering sensitivity,
// the steering function parameter, the axes that steer, accelerate and brake, and their
// dead zones, all console variables of the game that the player's truck reads again after
// every change.
//
// Rows 80, 90, 100, 200 … 1000. 80 the joystick shown (84 previous, 86 next, 81 its name in
// "@@ui_joy_config@@"): previous on the first joystick goes back to the keyboard page; 90
// the active controllers (94, 96, 92) as on the keyboard page; 100 force feedback (110 on,
// 120 off, 130 its text); the settings rows 200, 300, 400, 600, 800, 1000 step their
// variable by 0.1 within 0 … 1 with id + 10 and id + 20 and show it × 100 on the slider
// id + 30; the axis rows 500, 700, 900 show their axis name on id + 30. Enter on an axis
// row, or a pointer press on its name, waits for an axis of the joystick to move by more
// than 0.5 from where it stood and takes it for the row (Escape: no axis, 7; a row step
// cancels); the same axis for accelerator and brake sets "g_joy_axis_combine". An axis
// number outside 0 … 6 shows "@@ui_no_axis@@". The mouse menu's "@@ui_defaults@@" asks,
// and on yes puts the page's variables back. Hiding the page writes the bindings and the
// variables.
//
// Like the keyboard page, a row page that keeps its own navigation.
#pragma once

#include <cstdint>
#include <string>

#include "game/ui/menus/ui_options_submenu.h"
#include "zxshared/host_api/inp_record.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned JOY_ROW_COUNT = 12;
extern const int32_t joy_row_ids[JOY_ROW_COUNT];

// The views that are not a row's id plus an offset.
enum ui_joy_view_t : int32_t {
    UI_JOY_PAGE_ROW = 80,
    UI_JOY_NAME = 81,
    UI_JOY_PREVIOUS = 84,
    UI_JOY_NEXT = 86,
    UI_JOY_CONTROLLERS_ROW = 90,
    UI_JOY_CONTROLLERS_LABEL = 92,
    UI_JOY_CONTROLLERS_PREVIOUS = 94,
    UI_JOY_CONTROLLERS_NEXT = 96,
    UI_JOY_FEEDBACK_ON = 110,
    UI_JOY_FEEDBACK_OFF = 120,
    UI_JOY_FEEDBACK_TEXT = 130,
    UI_JOY_STEER_ROW = 500,
    UI_JOY_THROTTLE_ROW = 700,
    UI_JOY_BRAKE_ROW = 900,
};

// The axis number that means none.
inline constexpr int JOY_NO_AXIS = 7;
// How far an axis moves from its place to be chosen.
inline constexpr float JOY_CAPTURE_DISTANCE = 0.5f;

class ui_handler_menu_options_controls_joy_t : public ui_options_submenu_t {
public:
    ui_handler_menu_options_controls_joy_t();
    ~ui_handler_menu_options_controls_joy_t() override;

    // The menu base's frame, the capture watched, the defaults question's answer.
    void handler() override;
    // Escape ends a capture with no axis; else the menu base's, then the page's table.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    // The defaults question.
    void activate_focused() override;
    // One row up or down (a capture ends); the row's value view and then the highlight get
    // the keyboard focus.
    void step_row(bool up) override;

    virtual const char* get_class_name() const;

    // The joystick's name, the sliders, the axis names and the force feedback text.
    void refresh_joystick_views();
    void refresh_controllers_label();
    void refresh_hint();
    // The settings: each ends with the player's truck reading its controls again.
    void step_setting(const char* variable, bool up);
    void slider_setting(const char* variable, int slider_value);
    void switch_setting(const char* variable, bool on);
    void update_combine();
    // The joystick's axes noted and the capture started; nothing for joystick -1 or one
    // without a trigger record.
    void start_capture();
    void step_joystick(bool up);
    void step_active_joystick(bool up);

    // The axis variable of a row id, or null.
    static const char* axis_variable(int row_id);
    // The text an axis view shows for the axis number.
    std::string axis_text(int axis) const;

    int32_t joystick = 0;
    bool capturing_axis = false;
    float axis_snapshot[INP_JOYSTICK_AXES] = {};
    bool defaults_asked = false;

private:
    void place_highlight();
    // The axis chosen: stored for the current row, the capture ended.
    void end_capture(int axis);
    bool is_from_own_window(const ui_view_t* source) const;
    const inp_trigger_t* joystick_record() const;
};

}  // namespace zelvo

#pragma GCC visibility pop
