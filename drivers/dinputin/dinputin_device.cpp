/*
 * Turns SDL's queued keyboard, mouse and joystick events into inp_event_t records for the host,
 * and plays force effects through a haptic port. init opens the joysticks into fixed slots. Each
 * poll then empties the queue through take, sends a key or mouse motion still held back, and last
 * compares every stick's axes and hat with the values sent before. A burst, due after init and
 * revive, sends axes and hat even when unchanged. All events leave through send, which stamps the
 * time and the current modifiers. The force methods find a stick by slot and an effect by a handle
 * that counts per stick.
 */
#include "drivers/dinputin/dinputin_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "drivers/dinputin/dinputin_effect.h"
#include "inputbase/inp_shared.h"
#include "platform/os/os_keymap.h"
#include "platform/os/os_latin1.h"
#include "zxcore/log/message.h"
#include "zxshared/console/cvar.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

namespace {

// Size of the buffer for one read, not a limit on a poll: poll reads batches until the queue is
// empty.
constexpr int EVENT_BATCH = 64;
// The event types the pump leaves queued for the input driver: keyboard, mouse and
// joystick events.
constexpr Uint32 FIRST_INPUT_EVENT = SDL_KEYDOWN;
// Ends just below the first touch event, so touch events stay queued. Other kinds inside the
// range, such as game controller events, are taken off the queue and then ignored by take.
constexpr Uint32 LAST_INPUT_EVENT = SDL_FINGERDOWN - 1;

// Packs the modifiers held into one byte, left and right kept apart: left shift with right control
// gives 0x01 | 0x20 = 0x21.
uint8_t modifiers_of(Uint16 mod)
{
    uint8_t mods = 0;
    if (mod & KMOD_LSHIFT) mods |= 0x01;
    if (mod & KMOD_RSHIFT) mods |= 0x02;
    if (mod & KMOD_LALT) mods |= 0x04;
    if (mod & KMOD_RALT) mods |= 0x08;
    if (mod & KMOD_LCTRL) mods |= 0x10;
    if (mod & KMOD_RCTRL) mods |= 0x20;
    return mods;
}

// The character a key types by itself, before the text SDL sends for it; 0 for none.
char key_char(SDL_Keycode key)
{
    // SDL sends no text event for these control characters, so they have to come from the key
    // itself. Printable keys return 0 and get their characters in take_text.
    switch (key) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

// SDL counts the middle button as 2 and the right one as 3, so the numbers need a mapping and not
// just a subtraction. The -1 for further buttons makes take_button drop them.
int32_t button_of(Uint8 sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

// The position scaled to -1..1, x rightwards and y upwards; 0 across a side of no size.
float scaled(int32_t position, int size, bool is_vertical)
{
    if (size <= 0) return 0.0f;
    // Runs from 0 to 2 across the side. With size 800 and position 200 it is 0.5, which gives -0.5
    // as x and, with the direction reversed, 0.5 as y.
    const float unit = 2.0f * static_cast<float>(position) / static_cast<float>(size);
    return is_vertical ? 1.0f - unit : unit - 1.0f;
}

// A cvar that does not exist counts as feedback on.
bool is_feedback_off()
{
    const cvar_t* feedback = inp_host_cvar_get("i_feedback");
    return feedback && feedback->get_int() == 0;
}

// Without the cvar the factor is 1, which open_sticks turns into a gain of 100.
float force_gain()
{
    const cvar_t* gain = inp_host_cvar_get("i_force_gain");
    return gain ? gain->get_float() : 1.0f;
}

}  // namespace

dinputin_device_t::dinputin_device_t(dinputin_haptic_port_t* port) : port_(port)
{
    name = "dinputin";
}

dinputin_device_t::~dinputin_device_t()
{
    // The sticks are closed before the port and SDL's joystick subsystem stop, since their handles
    // belong to those two. shutdown leaves both running, so a later init can use them again; only
    // the destructor ends them.
    if (state != STATE_SHUT_DOWN) shutdown();
    if (is_haptic_started_) port_->stop();
    if (is_sdl_started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
}

bool dinputin_device_t::detect()
{
    if (!is_sdl_started_) {
        // Joysticks report while no window of ours has the focus: the front end decides
        // what input counts.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) {
            error("[dinputin] can not start SDL's events and joysticks: %s", SDL_GetError());
            return false;
        }
        is_sdl_started_ = true;
    }
    // The two flags allow a single attempt in the device's life: success sets the first and a
    // failure the second. Either way detect succeeds, because the device works without force
    // feedback.
    if (!is_haptic_started_ && !is_haptic_failure_logged_) {
        is_haptic_started_ = port_->start();
        if (!is_haptic_started_) {
            is_haptic_failure_logged_ = true;
            warning("[dinputin] no force feedback: %s", port_->error());
        }
    }
    return true;
}

bool dinputin_device_t::init()
{
    // A second init neither reopens the sticks nor locks the guard again, so one shutdown is
    // enough to undo it.
    if (state != STATE_SHUT_DOWN) return true;
    if (!detect()) return false;
    // Set before open_sticks, which reads it to decide whether to open the force devices.
    is_force_on_ = is_haptic_started_ && !is_feedback_off();
    open_sticks();
    // Read before text input is started, so that shutdown stops it only if it was off before init.
    was_text_input_active_ = SDL_IsTextInputActive() == SDL_TRUE;
    SDL_StartTextInput();
    has_key_ = false;
    has_motion_ = false;
    is_burst_due_ = true;
    state = STATE_ACTIVE;
    // Locked only once nothing can fail any more. is_locked_ records it, so that shutdown unlocks
    // exactly what init locked, even when it is called twice or without an init.
    if (guard_) {
        guard_->lock();
        is_locked_ = true;
    }
    return true;
}

void dinputin_device_t::shutdown()
{
    for (stick_t& s : sticks_) close_stick(s);
    sticks_.clear();
    if (state != STATE_SHUT_DOWN && !was_text_input_active_) SDL_StopTextInput();
    hw_device_t::shutdown();
    if (is_locked_ && guard_) guard_->unlock();
    is_locked_ = false;
}

void dinputin_device_t::revive()
{
    if (state == STATE_SHUT_DOWN) return;  // only init starts it
    hw_device_t::revive();
    // The queue holds events from the time of suspension. Flushing them also loses button events,
    // so buttons_down may be out of step with the sticks until the burst compares it with SDL's
    // state.
    SDL_FlushEvents(FIRST_INPUT_EVENT, LAST_INPUT_EVENT);
    has_key_ = false;
    has_motion_ = false;
    is_burst_due_ = true;
}

// Takes effect for events still queued, as the flag is tested when an event is taken. Joystick
// events do not test it and go on while input is inactive.
void dinputin_device_t::set_active(bool is_active)
{
    is_active_ = is_active;
}

void dinputin_device_t::open_sticks()
{
    // SDL returns a negative number on failure, which becomes 0 here; a count above the limit is
    // cut to the limit.
    const int count = std::min(std::max(SDL_NumJoysticks(), 0), INP_DEVICE_MAX_JOYSTICKS);
    sticks_.assign(static_cast<size_t>(count), stick_t{});
    // The slot equals SDL's device index at this moment. A stick that can not be opened keeps its
    // slot with a null joystick, so the ones behind it do not move up.
    for (int i = 0; i < count; ++i) {
        stick_t& s = sticks_[static_cast<size_t>(i)];
        dinputin_cut_name(SDL_JoystickNameForIndex(i), s.name);
        s.joystick = SDL_JoystickOpen(i);
        if (!s.joystick) {
            warning("[dinputin] joystick %d ('%s') can not be opened: %s", i, s.name, SDL_GetError());
            continue;
        }
        // SDL's button, axis, hat and removal events carry this instance id and not the device
        // index; slot_of translates it back.
        s.id = SDL_JoystickInstanceID(s.joystick);
        // Limits the count to the size of the per-axis arrays in stick_t. SDL's negative result on
        // an error becomes 0.
        s.axes = std::clamp(SDL_JoystickNumAxes(s.joystick), 0, DINPUTIN_AXES);
        s.has_hat = SDL_JoystickNumHats(s.joystick) > 0;
        s.buttons = std::clamp(SDL_JoystickNumButtons(s.joystick), 0, DINPUTIN_BUTTONS);
        if (!is_force_on_) continue;
        s.haptic = port_->open(s.joystick, i);
        if (!s.haptic) continue;
        s.haptic_supported = port_->supported(s.haptic);
        if (s.haptic_supported & SDL_HAPTIC_GAIN) {
            // A factor of 0.75 gives 75, and 2.5 gives 250, cut to 100. NaN is replaced by 100,
            // because converting it to int is undefined.
            const float gain = std::clamp(std::round(100.0f * force_gain()), 0.0f, 100.0f);
            if (!port_->set_gain(s.haptic, static_cast<int>(std::isnan(gain) ? 100.0f : gain)))
                warning("[dinputin] joystick %d ('%s') refuses the force gain: %s", i, s.name, port_->error());
        }
    }
}

// Goes from the inside out: effects, then the force device, then the joystick it was opened from.
// Name, axis and button counts and buttons_down are kept, since send_stick_state needs them to
// centre a removed stick and release its buttons. Calling it again on a closed stick does nothing
// more.
void dinputin_device_t::close_stick(stick_t& s)
{
    if (s.haptic) {
        for (const effect_t& e : s.effects) port_->destroy(s.haptic, e.id);
        port_->close(s.haptic);
    }
    s.effects.clear();
    s.haptic = nullptr;
    s.haptic_supported = 0;
    if (s.joystick) SDL_JoystickClose(s.joystick);
    s.joystick = nullptr;
}

int dinputin_device_t::slot_of(SDL_JoystickID id) const
{
    for (size_t i = 0; i < sticks_.size(); ++i) {
        // A closed stick keeps its old id, so the joystick pointer is tested too; late events of a
        // removed stick find no slot.
        if (sticks_[i].joystick && sticks_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// Returns removed and unopened sticks as well, so callers that need the joystick or the force
// device must test those pointers.
dinputin_device_t::stick_t* dinputin_device_t::stick(int joystick)
{
    if (joystick < 0 || joystick >= static_cast<int>(sticks_.size())) return nullptr;
    return &sticks_[static_cast<size_t>(joystick)];
}

// Sets owner only when it finds the effect. The result points into the stick's vector and is valid
// only until an effect is added or erased.
dinputin_device_t::effect_t* dinputin_device_t::effect(int joystick, int handle, stick_t** owner)
{
    stick_t* s = stick(joystick);
    if (!s || !s->haptic) return nullptr;
    for (effect_t& e : s->effects) {
        if (e.handle == handle) {
            *owner = s;
            return &e;
        }
    }
    return nullptr;
}

void dinputin_device_t::send(inp_event_t event, uint32_t time_ms)
{
    event.time_ms = time_ms;
    // The modifiers are those at the time of sending. A waiting key down still gets its own,
    // because take flushes it before the next key event changes mods_.
    event.mods = mods_;
    event.repeat = 0;
    inp_host_event(event);
}

void dinputin_device_t::poll()
{
    if (state == STATE_SHUT_DOWN) return;
    if (state == STATE_SUSPENDED) {
        // Dropped rather than left to fill SDL's queue, where the window's own events
        // would find no room; revive sends the joysticks' state again.
        SDL_FlushEvents(FIRST_INPUT_EVENT, LAST_INPUT_EVENT);
        return;
    }
    SDL_Event events[EVENT_BATCH];
    int count = 0;
    while ((count = SDL_PeepEvents(events, EVENT_BATCH, SDL_GETEVENT, FIRST_INPUT_EVENT, LAST_INPUT_EVENT)) > 0) {
        for (int i = 0; i < count; ++i) take(events[i]);
    }
    // A key down waits across batches but not across polls: if its text has not come by now, it
    // goes out without it, and take_text drops the text that arrives later.
    flush_key();
    flush_motion();
    // Comes after all events are taken, so an axis that moved many times in this poll is sent
    // once, with its latest value.
    for (size_t i = 0; i < sticks_.size(); ++i) send_stick_state(static_cast<int>(i), is_burst_due_);
    is_burst_due_ = false;
}

void dinputin_device_t::take(const SDL_Event& event)
{
    // Text must be handled before flush_key below, or the key it belongs to would be sent without
    // its characters. The editing events return early for the same reason.
    if (event.type == SDL_TEXTINPUT) {
        take_text(event.text);
        return;
    }
    if (event.type == SDL_TEXTEDITING || event.type == SDL_TEXTEDITING_EXT) return;
    // Any other event ends the wait for text and sends the key first, which keeps the order of
    // keys and clicks.
    flush_key();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        take_key(event.key);
        break;
    case SDL_MOUSEMOTION:
        take_motion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        take_button(event.button);
        break;
    case SDL_MOUSEWHEEL:
        take_wheel(event.wheel);
        break;
    default:
        if (event.type >= SDL_JOYAXISMOTION && event.type <= SDL_JOYDEVICEREMOVED) take_joystick(event);
        break;
    }
}

void dinputin_device_t::take_key(const SDL_KeyboardEvent& key)
{
    // Updated before the tests below, so the modifiers stay right while input is inactive and for
    // keys the key map does not know.
    mods_ = modifiers_of(key.keysym.mod);
    if (!is_active_ || key.repeat) return;
    const uint8_t code = os_keymap_code(key.keysym.scancode);
    if (code == 0) return;
    inp_event_t event = {};
    event.type = key.type == SDL_KEYDOWN ? INP_EVENT_KEY_DOWN : INP_EVENT_KEY_UP;
    event.a = code;
    event.time_ms = key.timestamp;
    // A key up types nothing and need not wait for text. Its key down has already gone out, as
    // take flushed it.
    if (key.type == SDL_KEYUP) {
        send(event, key.timestamp);
        return;
    }
    // The characters travel as bytes in event.b, in memory order, and the last one stays 0 as the
    // terminator. Tab gives 9, 0, 0, 0, and a letter starts with four zeros until take_text fills
    // them.
    char chars[4] = {key_char(key.keysym.sym), 0, 0, 0};
    std::memcpy(&event.b, chars, sizeof event.b);
    key_ = event;
    has_key_ = true;
}

void dinputin_device_t::take_text(const SDL_TextInputEvent& text)
{
    // No key waits when the key was a repeat, unmapped or pressed while inactive, so its text is
    // dropped as well. Holding a key thus types its character once here.
    if (!has_key_) return;
    char chars[4];
    std::memcpy(chars, &key_.b, sizeof chars);
    // Appends behind what is already there, be it from key_char or an earlier text event. For an
    // empty field and the text "abcd", the bytes become "abc" and the terminator.
    size_t length = std::strlen(chars);
    for (char c : os_utf8_to_latin1(text.text, 0)) {
        if (length >= sizeof chars - 1) break;
        chars[length++] = c;
    }
    std::memcpy(&key_.b, chars, sizeof key_.b);
}

void dinputin_device_t::flush_key()
{
    if (!has_key_) return;
    has_key_ = false;
    send(key_, key_.time_ms);
}

void dinputin_device_t::take_motion(const SDL_MouseMotionEvent& motion)
{
    // Drops the mouse events SDL makes up from touches.
    if (!is_active_ || motion.which == SDL_TOUCH_MOUSEID) return;
    const bool is_relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    // Relative motion and cursor positions become different events, so what was gathered in one
    // mode is sent before the other begins.
    if (has_motion_ && is_relative != is_motion_relative_) flush_motion();
    has_motion_ = true;
    is_motion_relative_ = is_relative;
    motion_x_ += static_cast<float>(motion.xrel);
    motion_y_ += static_cast<float>(motion.yrel);
    cursor_x_ = motion.x;
    cursor_y_ = motion.y;
    cursor_window_ = motion.windowID;
    motion_time_ = motion.timestamp;
}

void dinputin_device_t::flush_motion()
{
    if (!has_motion_) return;
    has_motion_ = false;
    inp_event_t event = {};
    if (is_motion_relative_) {
        // Movements that cancel out, such as 5 and then -5 in the same poll, send nothing.
        const bool is_moved = motion_x_ != 0.0f || motion_y_ != 0.0f;
        event.type = INP_EVENT_MOTION;
        event.a = inp_event_field(motion_x_);
        event.b = inp_event_field(motion_y_);
        motion_x_ = motion_y_ = 0.0f;
        if (is_moved) send(event, motion_time_);
        return;
    }
    // The sums grow in cursor mode too, where they are not used. Clearing them keeps them out of
    // the next relative movement.
    motion_x_ = motion_y_ = 0.0f;
    int width = 0, height = 0;
    SDL_Window* window = SDL_GetWindowFromID(cursor_window_);
    // The window may have been closed since the motion was queued. With no window at all the size
    // stays 0 and scaled returns 0 for both axes, while the pixel position is still sent.
    if (!window) window = SDL_GetMouseFocus();
    if (window) SDL_GetWindowSize(window, &width, &height);
    event.type = INP_EVENT_CURSOR;
    event.a = cursor_x_;
    event.b = cursor_y_;
    event.c = inp_event_field(scaled(cursor_x_, width, false));
    event.d = inp_event_field(scaled(cursor_y_, height, true));
    send(event, motion_time_);
}

void dinputin_device_t::take_button(const SDL_MouseButtonEvent& button)
{
    if (!is_active_ || button.which == SDL_TOUCH_MOUSEID) return;
    const int32_t number = button_of(button.button);
    if (number < 0) return;
    // Sends the motion first, so the host sees the pointer where it was when the button changed.
    flush_motion();
    inp_event_t event = {};
    event.type = button.type == SDL_MOUSEBUTTONDOWN ? INP_EVENT_BUTTON_DOWN : INP_EVENT_BUTTON_UP;
    event.a = number;
    send(event, button.timestamp);
}

void dinputin_device_t::take_wheel(const SDL_MouseWheelEvent& wheel)
{
    if (!is_active_ || wheel.which == SDL_TOUCH_MOUSEID) return;
    int32_t notches = wheel.y;
    // SDL marks reversed scrolling with this flag; turning the sign back makes positive mean up in
    // both cases.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // Purely horizontal scrolling has no vertical part and sends nothing.
    if (notches == 0) return;
    flush_motion();
    inp_event_t event = {};
    event.type = notches > 0 ? INP_EVENT_WHEEL_UP : INP_EVENT_WHEEL_DOWN;
    // The sign stays in the value: two notches up give 240, one notch down gives -120.
    event.a = notches * 120;
    send(event, wheel.timestamp);
}

void dinputin_device_t::take_joystick(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const int slot = slot_of(event.jbutton.which);
        // The button number is used as a shift into a 32-bit mask below, so it has to be bounded
        // first.
        if (slot < 0 || event.jbutton.button >= DINPUTIN_BUTTONS) return;
        stick_t& s = sticks_[static_cast<size_t>(slot)];
        s.time_ms = event.jbutton.timestamp;
        const uint32_t bit = 1u << event.jbutton.button;
        const bool is_down = event.type == SDL_JOYBUTTONDOWN;
        // Drops an event that tells what the host already knows, for example a press a burst has
        // sent before its event was taken. This keeps downs and ups alternating for each button.
        if (((s.buttons_down & bit) != 0) == is_down) return;
        s.buttons_down ^= bit;
        inp_event_t e = {};
        e.type = is_down ? INP_EVENT_JOY_BUTTON_DOWN : INP_EVENT_JOY_BUTTON_UP;
        e.a = slot;
        e.b = event.jbutton.button;
        send(e, event.jbutton.timestamp);
        break;
    }
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION: {
        // The values are read at the end of the poll; only the time is kept.
        const int slot = slot_of(event.type == SDL_JOYAXISMOTION ? event.jaxis.which : event.jhat.which);
        if (slot >= 0) sticks_[static_cast<size_t>(slot)].time_ms = event.common.timestamp;
        break;
    }
    case SDL_JOYDEVICEREMOVED: {
        const int slot = slot_of(event.jdevice.which);
        if (slot < 0) return;
        stick_t& s = sticks_[static_cast<size_t>(slot)];
        warning("[dinputin] joystick %d ('%s') was removed", slot, s.name);
        s.time_ms = event.jdevice.timestamp;
        // The buttons still held are not released here. send_stick_state at the end of this poll
        // does it, with the removal's time stamp.
        close_stick(s);
        break;
    }
    default:
        break;  // sticks added later are not used: the number is fixed at init
    }
}

void dinputin_device_t::send_stick_state(int slot, bool is_burst)
{
    stick_t& s = sticks_[static_cast<size_t>(slot)];
    // Without an event in this poll, as in a burst on an idle stick, the present time is used. The
    // stored time is then cleared, so it counts for one poll only.
    const uint32_t time_ms = s.time_ms ? s.time_ms : SDL_GetTicks();
    s.time_ms = 0;
    send_buttons(slot, s, is_burst, time_ms);
    for (int axis = 0; axis < s.axes; ++axis) {
        // A removed stick reads centred.
        const int16_t value = s.joystick ? SDL_JoystickGetAxis(s.joystick, axis) : 0;
        // The dead zone is applied before the comparison, so jitter inside it sends nothing, and a
        // changed zone shows up as a changed value.
        const int32_t raw = dinputin_axis_dead_zone(dinputin_axis_raw(value), s.dead_zone[axis]);
        if (!is_burst && raw == s.axis_sent[axis]) continue;
        s.axis_sent[axis] = raw;
        send_axis(slot, axis, raw, time_ms);
    }
    if (!s.has_hat) return;
    const int32_t hat = s.joystick ? dinputin_hat_position(SDL_JoystickGetHat(s.joystick, 0)) : DINPUTIN_HAT_CENTRED;
    if (!is_burst && hat == s.hat_sent) return;
    s.hat_sent = hat;
    // Axis -1 marks the hat.
    send_axis(slot, -1, hat, time_ms);
}

// Between polls the buttons come as events; a burst brings them to SDL's state, and a
// removed stick releases every button it held.
void dinputin_device_t::send_buttons(int slot, stick_t& s, bool is_burst, uint32_t time_ms)
{
    if (!is_burst && s.joystick) return;
    for (int b = 0; b < s.buttons; ++b) {
        const uint32_t bit = 1u << b;
        const bool is_down = s.joystick && SDL_JoystickGetButton(s.joystick, b) != 0;
        // Sends only the buttons that differ from what the host was told. After init buttons_down
        // is 0, so each button already held is sent as a press.
        if (is_down == ((s.buttons_down & bit) != 0)) continue;
        s.buttons_down ^= bit;
        inp_event_t e = {};
        e.type = is_down ? INP_EVENT_JOY_BUTTON_DOWN : INP_EVENT_JOY_BUTTON_UP;
        e.a = slot;
        e.b = b;
        send(e, time_ms);
    }
}

void dinputin_device_t::send_axis(int slot, int axis, int32_t value, uint32_t time_ms)
{
    inp_event_t e = {};
    e.type = INP_EVENT_JOY_AXIS;
    e.a = slot;
    e.b = axis;
    e.c = value;
    send(e, time_ms);
}

// Returns a handle of 1 or more, or -1 when the stick has no force device, can not play this kind
// or the port refuses. The effect is created without parameters; force_change supplies them.
int dinputin_device_t::force_create(int joystick, int effect_kind)
{
    stick_t* s = stick(joystick);
    if (!s || !s->haptic) return -1;
    const uint16_t type = dinputin_effect_type(effect_kind, s->haptic_supported);
    if (type == 0) {
        warning("[dinputin] joystick %d ('%s') can not play force effects of kind %d", joystick, s->name, effect_kind);
        return -1;
    }
    const int id = port_->create(s->haptic, dinputin_effect_make(type, nullptr));
    if (id < 0) {
        error("[dinputin] joystick %d ('%s') refuses a force effect of kind %d: %s", joystick, s->name, effect_kind,
              port_->error());
        return -1;
    }
    effect_t e;
    // Handles count up and are not used again while the stick stays open, so the handle of a
    // destroyed effect can not hit a newer one. Two sticks may both have a handle 1, which is why
    // each call names the joystick too.
    e.handle = s->next_handle++;
    e.id = id;
    e.type = type;
    s->effects.push_back(e);
    return e.handle;
}

bool dinputin_device_t::force_change(int joystick, int handle, const int32_t* parameters)
{
    stick_t* s = nullptr;
    effect_t* e = effect(joystick, handle, &s);
    if (!e || !parameters) return false;
    // The whole effect is built anew from the type kept since force_create, so the caller passes
    // the parameters alone.
    return port_->update(s->haptic, e->id, dinputin_effect_make(e->type, parameters));
}

bool dinputin_device_t::force_destroy(int joystick, int handle)
{
    stick_t* s = nullptr;
    effect_t* e = effect(joystick, handle, &s);
    if (!e) return false;
    port_->destroy(s->haptic, e->id);
    // The pointer's distance from the start of the vector gives the index to erase. The id is used
    // before this, as e no longer points to this effect afterwards.
    s->effects.erase(s->effects.begin() + (e - s->effects.data()));
    return true;
}

bool dinputin_device_t::force_stop(int joystick, int handle)
{
    stick_t* s = nullptr;
    effect_t* e = effect(joystick, handle, &s);
    return e && port_->stop_effect(s->haptic, e->id);
}

bool dinputin_device_t::force_play(int joystick, int handle, int iterations, int)
{
    stick_t* s = nullptr;
    effect_t* e = effect(joystick, handle, &s);
    if (!e) return false;
    // 0 and negative counts play until stopped; 3 plays three times.
    const uint32_t times = iterations <= 0 ? SDL_HAPTIC_INFINITY : static_cast<uint32_t>(iterations);
    return port_->run(s->haptic, e->id, times);
}

// A removed stick still gives its name; a slot that does not exist gives an empty one.
void dinputin_device_t::joystick_name(int joystick, char* buffer, int size)
{
    const stick_t* s = stick(joystick);
    inp_copy_name(s ? s->name : "", buffer, size);
}

void dinputin_device_t::axis_name(int joystick, int axis, char* buffer, int size)
{
    char text[24] = "";
    // Names count from 1, so axis 0 is "Axis 1". The limit is the device's, not the number of axes
    // the stick reports.
    if (stick(joystick) && axis >= 0 && axis < DINPUTIN_AXES) std::snprintf(text, sizeof text, "Axis %d", axis + 1);
    inp_copy_name(text, buffer, size);
}

// Counts slots, including sticks that were removed or could not be opened. It is 0 before init and
// after shutdown.
int dinputin_device_t::joystick_count()
{
    return static_cast<int>(sticks_.size());
}

bool dinputin_device_t::set_dead_zone(int joystick, float value, int axis, int)
{
    stick_t* s = stick(joystick);
    if (!s) return false;
    if (axis != INP_DEAD_ZONE_ALL_AXES && (axis < 0 || axis >= DINPUTIN_AXES)) return false;
    // Limits the zone to the range 0 to 1, so 1.5 becomes 1; NaN counts as no dead zone. The
    // setting lives in the slot and is gone after shutdown.
    const float zone = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // The next poll sends the axes whose value the new zone changes.
    for (int i = 0; i < DINPUTIN_AXES; ++i) {
        if (axis == INP_DEAD_ZONE_ALL_AXES || axis == i) s->dead_zone[i] = zone;
    }
    return true;
}

float dinputin_device_t::get_dead_zone(int joystick, int axis)
{
    stick_t* s = stick(joystick);
    // -1 can not be mistaken for a setting, as set_dead_zone stores nothing below 0.
    if (!s || axis < 0 || axis >= DINPUTIN_AXES) return -1.0f;
    return s->dead_zone[axis];
}

uint8_t dinputin_device_t::capabilities(int joystick)
{
    const stick_t* s = stick(joystick);
    if (!s) return 0;
    uint8_t bits = 0;
    // Depends on the open force device, so the bit disappears when the stick is removed, while the
    // hat and axis bits stay.
    if (s->haptic) bits |= DINPUTIN_CAP_FORCE;
    if (s->has_hat) bits |= DINPUTIN_CAP_HAT;
    if (s->axes >= 3) bits |= DINPUTIN_CAP_THREE_AXES;
    return bits;
}

}  // namespace zelvo
