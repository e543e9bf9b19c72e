// The input device "dinputin": keyboard, mouse, joysticks and force feedback over SDL2.
//
// While the front end has chosen it, the window layer's pump leaves SDL's key, text,
// mouse and joystick events queued (os_set_input_claimed), and each poll takes them in
// order and hands them to the host as input events (inp_event.h):
//   - keys by the key map (platform/os/os_keymap.h), repeats dropped (the UI repeats keys
//     itself), with the characters they type: Backspace 8, Tab 9, Enter 13, Escape 27 and
//     the Latin-1 text SDL sends right behind the key, 3 bytes at most;
//   - the mouse: in SDL's relative mode one movement event with the summed motion (y
//     positive toward the user, which the front end counts as "mouseup"), otherwise one
//     cursor event with the latest position, each sent before the next button or wheel
//     event and at the end of the poll; buttons left 0, right 1, middle 2, the side
//     buttons 3 and 4; one wheel event per SDL wheel event;
//   - joysticks: buttons 0 to 31 as they come; axes 0 to 6 and hat 0 at the end of the
//     poll, one event each when the value changed (every one on the first poll after
//     init or revive).
// Every event carries SDL's time stamp and the modifier keys held (left and right shift
// 0x01 and 0x02, alt 0x04 and 0x08, control 0x10 and 0x20). While input is inactive keys
// and mouse are dropped.
//
// init opens up to ten joysticks; their number stays fixed until shutdown. A joystick
// that is removed keeps its slot, reads centred and plays no more force effects.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <vector>

#include "drivers/dinputin/dinputin_haptic.h"
#include "drivers/dinputin/dinputin_joystick.h"
#include "inputbase/inp_device.h"
#include "inputbase/inp_event.h"

namespace zelvo {

class vprocess_t;

// Created by the plug-in's dl_register, which inserts it into the host's device table, and
// deleted by the plug-in's guard when the guard dies, after the front end has shut it down.
class dinputin_device_t : public inp_device_t {
public:
    // Force effects go through the port, which the device does not own.
    explicit dinputin_device_t(dinputin_haptic_port_t* port);
    ~dinputin_device_t() override;

    // The process a successful init locks and shutdown unlocks (the plug-in's guard);
    // null: none.
    void set_guard(vprocess_t* guard) { guard_ = guard; }

    // Starts SDL's events and joysticks; a haptic subsystem that does not start only
    // turns force feedback off (logged once).
    bool detect() override;
    // Opens the joysticks and, unless i_feedback is "0", their force devices with the
    // gain 100 x i_force_gain; starts text input.
    bool init() override;
    // Closes every joystick and force device.
    void shutdown() override;
    // Drops the input events queued while suspended; the next poll sends every axis, the
    // hat and the buttons held. (A poll while suspended drops what is queued.)
    void revive() override;

    void set_active(bool is_active) override;
    void poll() override;
    int force_create(int joystick, int effect) override;
    bool force_change(int joystick, int handle, const int32_t* parameters) override;
    bool force_destroy(int joystick, int handle) override;
    bool force_stop(int joystick, int handle) override;
    // Plays the effect iterations times (0 or less: until stopped); no flags are defined.
    bool force_play(int joystick, int handle, int iterations, int flags) override;
    void joystick_name(int joystick, char* buffer, int size) override;
    void axis_name(int joystick, int axis, char* buffer, int size) override;
    int joystick_count() override;
    bool set_dead_zone(int joystick, float value, int axis, int is_applied_now) override;
    float get_dead_zone(int joystick, int axis) override;
    uint8_t capabilities(int joystick) override;

private:
    struct effect_t {
        int handle = 0;
        int id = -1;  // the port's
        uint16_t type = 0;
    };

    struct stick_t {
        SDL_Joystick* joystick = nullptr;  // null once removed
        SDL_JoystickID id = -1;
        char name[DINPUTIN_NAME_SIZE] = {};
        int axes = 0;  // reported axes, up to DINPUTIN_AXES
        bool has_hat = false;
        int buttons = 0;  // reported buttons, up to DINPUTIN_BUTTONS
        void* haptic = nullptr;
        unsigned haptic_supported = 0;
        float dead_zone[DINPUTIN_AXES] = {};
        int32_t axis_sent[DINPUTIN_AXES] = {};
        int32_t hat_sent = DINPUTIN_HAT_CENTRED;
        uint32_t buttons_down = 0;  // as sent
        uint32_t time_ms = 0;       // of its latest event in this poll
        std::vector<effect_t> effects;
        int next_handle = 1;
    };

    stick_t* stick(int joystick);
    effect_t* effect(int joystick, int handle, stick_t** owner);
    void open_sticks();
    void close_stick(stick_t& s);
    int slot_of(SDL_JoystickID id) const;

    void send(inp_event_t event, uint32_t time_ms);
    void take(const SDL_Event& event);
    void take_key(const SDL_KeyboardEvent& key);
    void take_text(const SDL_TextInputEvent& text);
    void take_motion(const SDL_MouseMotionEvent& motion);
    void take_button(const SDL_MouseButtonEvent& button);
    void take_wheel(const SDL_MouseWheelEvent& wheel);
    void take_joystick(const SDL_Event& event);
    void flush_key();
    void flush_motion();
    void send_stick_state(int slot, bool is_burst);
    void send_buttons(int slot, stick_t& s, bool is_burst, uint32_t time_ms);
    void send_axis(int slot, int axis, int32_t value, uint32_t time_ms);

    dinputin_haptic_port_t* port_;
    vprocess_t* guard_ = nullptr;
    bool is_locked_ = false;
    bool is_sdl_started_ = false;
    bool is_haptic_started_ = false;
    bool is_haptic_failure_logged_ = false;
    bool was_text_input_active_ = false;
    bool is_active_ = false;
    bool is_force_on_ = false;
    bool is_burst_due_ = false;
    uint8_t mods_ = 0;

    std::vector<stick_t> sticks_;

    // The key down waiting for the text behind it.
    bool has_key_ = false;
    inp_event_t key_ = {};
    // The mouse motion of this poll not yet sent.
    bool has_motion_ = false;
    bool is_motion_relative_ = false;
    float motion_x_ = 0.0f;
    float motion_y_ = 0.0f;
    int32_t cursor_x_ = 0;
    int32_t cursor_y_ = 0;
    uint32_t cursor_window_ = 0;
    uint32_t motion_time_ = 0;
};

}  // namespace zelvo
