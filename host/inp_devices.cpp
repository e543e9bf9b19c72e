// The input front end's device, process, activity and mouse mode, and its seam to the
// window procedure.
#include <strings.h>

#include <cstdio>

#include "host/hw_device_table.h"
#include "host/inp_frontend.h"
#include "host/inp_state.h"
#include "host/oswindow.h"
#include "host/oswindow_input.h"
#include "host/process_list.h"
#include "platform/os/os_window.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr int INP_PROC_PRIORITY = -1500;

// "__inp_proc": runs the input frame first in every frame and shuts the devices down in
// the frame it is asked to end. Created by inp_init_devices, deleted by the scheduler.
class inp_proc_t : public vprocess_t {
public:
    inp_proc_t() : vprocess_t(INP_PROC_PRIORITY) { set_name("__inp_proc"); }
    ~inp_proc_t() override
    {
        // Cleared only if it still points here. With the pointer null, inp_init_devices can create
        // a new process.
        if (inp_state().process == this) inp_state().process = nullptr;
    }

    void handler() override { inp_frame(); }
    void system() override
    {
        // This also gives back the lock that inp_init_devices took on the process.
        if (life_state == LIFE_SHUTDOWN) inp_shutdown_devices();
    }
};

// The front end as the window procedure sees it.
class window_seam_t : public oswindow_input_t {
public:
    void set_active(bool is_active) override { inp_set_active(is_active); }
    void reset_impulses() override { inp_reset_impulses(); }
    void event(const inp_event_t& event) override { inp_event(&event); }
    bool is_active() const override { return inp_state().is_active; }
    bool mouse_reports_delta() const override { return inp_state().reports_delta; }
    bool is_device_chosen() const override { return inp_state().device != nullptr; }
};

// Lives for the whole program, so the pointer handed to oswindow_bind_input stays valid while
// bound.
window_seam_t window_seam;

// Holds the one capture of the cursor while input is active and the mouse reports
// movements, and no capture otherwise. A capture that the window lost with its
// destruction is forgotten.
void sync_capture()
{
    inp_state_t& s = inp_state();
    const oswindow_t* window = oswindow_get_window(OSWINDOW_RENDER);
    if (s.is_cursor_captured && (!window || window->capture_count == 0)) s.is_cursor_captured = false;
    const bool is_wanted = s.is_active && s.reports_delta;
    // Acting only on a difference keeps captures and releases in pairs. Without a window the flag
    // stays as it is, and a later call tries again.
    if (is_wanted == s.is_cursor_captured || !window) return;
    if (is_wanted)
        oswindow_capture_cursor(nullptr);
    else
        oswindow_release_cursor(nullptr);
    s.is_cursor_captured = is_wanted;
}

void name_impulses(const inp_impulse_name_t* names)
{
    // All names go first, so none from an earlier list survives. A null list therefore just clears
    // them; otherwise the entry with a null name ends it.
    for (inp_impulse_t& impulse : inp_state().impulses) impulse.name[0] = '\0';
    for (const inp_impulse_name_t* entry = names; entry && entry->name; ++entry) {
        // A negative code turns into a huge unsigned number here and is reported like any other
        // code out of range.
        inp_impulse_t* impulse = _inp_get_impulse_code(static_cast<unsigned>(entry->code));
        if (!impulse) {
            error("[inp] impulse '%s' has the code %d, outside 0 to %u", entry->name, entry->code,
                  INP_IMPULSE_COUNT - 1);
            continue;
        }
        _inp_name_impulse(impulse, entry->name);
    }
}

// The first input device of that name whose init succeeds, or null.
inp_device_t* choose_device(const char* name)
{
    const int count = hw_device_count();
    for (int i = 0; i < count; ++i) {
        hw_device_t* device = hw_device_get(i);
        // The name is tested because the comparison below cannot take null.
        if (!device || device->kind != hw_device_t::KIND_INPUT || !device->name) continue;
        if (strcasecmp(device->name, name) != 0) continue;
        // The kind is only a field that the device fills in, so the real type is checked before
        // the device is used as an input device.
        inp_device_t* input = dynamic_cast<inp_device_t*>(device);
        if (!input) {
            error("[inp] device '%s' is of the input kind but no input device", device->name);
            continue;
        }
        // A failed init does not end the search: another device of the same name further on still
        // gets its turn.
        if (hw_init(input)) return input;
        warning("[inp] Input device '%s' failed to start", device->name);
    }
    return nullptr;
}

// Puts the pixel position and the two cursor triggers at the same point: the value 0 is the
// middle, as in inp_cursor_info_set.
void centre_cursor()
{
    inp_state_t& s = inp_state();
    unsigned width = 0, height = 0;
    oswindow_get_properties(nullptr, &width, &height);
    s.cursor_x = static_cast<float>(width / 2);
    s.cursor_y = static_cast<float>(height / 2);
    s.triggers[INP_TRIGGER_CURSOR_X].value = 0.0f;
    s.triggers[INP_TRIGGER_CURSOR_Y].value = 0.0f;
    oswindow_centre_cursor(nullptr);
}

// Learns the device's joysticks into their triggers; without a device there are none.
void learn_joysticks()
{
    inp_state_t& s = inp_state();
    int count = s.device ? s.device->joystick_count() : 0;
    if (count > static_cast<int>(INP_MAX_JOYSTICKS)) {
        warning("[inp] the input device has %d joysticks; the first %u are used", count, INP_MAX_JOYSTICKS);
        count = static_cast<int>(INP_MAX_JOYSTICKS);
    }
    if (count < 0) count = 0;
    s.joystick_count = count;
    // Runs over every joystick trigger, not just count of them, so that going from two joysticks
    // to one clears the second one's name and capabilities.
    for (int i = 0; i < static_cast<int>(INP_MAX_JOYSTICKS); ++i) {
        inp_trigger_t* joystick = inp_trigger(INP_TRIGGER_JOYSTICK + static_cast<unsigned>(i));
        joystick->joystick_name[0] = '\0';
        joystick->capabilities = 0;
        if (i >= count) continue;
        joystick->capabilities = s.device->capabilities(i);
        s.device->joystick_name(i, joystick->joystick_name, sizeof joystick->joystick_name);
    }
}

// A joystick setting at or past the number of joysticks becomes "-1"; returns its index.
int checked_joystick_setting(cvar_t* setting)
{
    // With two joysticks 0 and 1 pass and 2 becomes -1. A negative setting is below any count and
    // passes unchanged.
    if (setting->get_int() < inp_state().joystick_count) return setting->get_int();
    setting->set("-1");
    return setting->get_int();
}

void select_joysticks()
{
    inp_state_t& s = inp_state();
    // Correcting a setting can run its change callback, which would switch joysticks at once. The
    // hold puts that off until both are checked, and then one switch covers the pair.
    s.are_joystick_settings_held = true;
    const int first = checked_joystick_setting(&inp_variables().joystick1);
    const int second = checked_joystick_setting(&inp_variables().joystick2);
    s.are_joystick_settings_held = false;
    inp_joy_switch(inp_joystick_code(first), inp_joystick_code(second));
}

// Shuts the chosen device down; the window messages feed the input again.
void forget_device()
{
    inp_state_t& s = inp_state();
    // Makes a repeated call harmless, as when inp_init_input runs after inp_shutdown_devices.
    if (!s.device) return;
    hw_shutdown(s.device);
    s.device = nullptr;
    os_set_input_claimed(false);
}

}  // namespace

void inp_bind_window_seam(bool is_bound)
{
    oswindow_bind_input(is_bound ? &window_seam : nullptr);
}

extern "C" {

void inp_init_devices()
{
    inp_state_t& s = inp_state();
    // A second call does nothing while the process exists.
    if (s.process) return;
    inp_proc_t* process = new inp_proc_t();
    if (!process) return;
    s.process = process;
    process_add(process, nullptr);
    process->lock();
    // Remembers the lock so that inp_shutdown_devices releases it exactly once, however often it
    // is called.
    s.is_process_locked = true;
}

void inp_shutdown_devices()
{
    inp_state_t& s = inp_state();
    forget_device();
    if (s.process && s.is_process_locked) s.process->unlock();
    s.is_process_locked = false;
}

// Can be called again to change the device: the old one is shut down before the new one is looked
// for. The later steps rely on the choice, as the joysticks are learned from the chosen device and
// their settings are then checked against its count.
void inp_init_input(const inp_impulse_name_t* names)
{
    inp_state_t& s = inp_state();
    name_impulses(names);
    forget_device();
    // A copy, so that the outdated name can be replaced below without changing the variable.
    char name[cvar_t::TEXT_SIZE];
    std::snprintf(name, sizeof name, "%s", inp_variables().device.get_string());
    if (strcasecmp(name, "dinput") == 0) {
        error(
            "[inp] Fix your configuration file - 'dinput' is no longer valid value for i_device variable. Use "
            "'dinputin' instead.");
        std::snprintf(name, sizeof name, "dinputin");
    }
    s.device = choose_device(name);
    if (s.device) {
        os_set_input_claimed(true);
        // The new device has not seen earlier calls of inp_set_active, so it is told the present
        // state.
        s.device->set_active(s.is_active);
    } else if (name[0] && strcasecmp(name, "os") != 0) {
        // An empty name or "os" asks for the window messages on purpose and gets no warning.
        warning("[inp] Input device '%s' not found, falling back to legacy support.", name);
    }
    centre_cursor();
    inp_set_mouse_reports_delta(true);
    learn_joysticks();
    select_joysticks();
}

// Saves both flags before the calls below overwrite them. Freeze and thaw belong in pairs: a
// second freeze in a row would save the flags already turned off.
void inp_freeze_input()
{
    inp_state_t& s = inp_state();
    s.frozen_reports_delta = s.reports_delta;
    s.frozen_is_active = s.is_active;
    if (s.device) hw_suspend(s.device);
    // Input may still be active here, so the cursor is released at once.
    inp_set_mouse_reports_delta(false);
    inp_set_active(false);
}

bool inp_thaw_input()
{
    inp_state_t& s = inp_state();
    // Input is normally still off here, so this only notes a waiting change. With both saved flags
    // true, the next call then turns input on and captures the cursor once.
    inp_set_mouse_reports_delta(s.frozen_reports_delta);
    inp_set_active(s.frozen_is_active);
    if (s.device) hw_revive(s.device);
    return true;
}

bool inp_is_active()
{
    return inp_state().is_active;
}

void inp_set_active(bool is_active)
{
    inp_state_t& s = inp_state();
    // A mouse mode changed while input was off counts as a change too, because its capture has not
    // been brought up to date yet.
    const bool is_changed = s.is_active != is_active || s.is_mouse_change_waiting;
    s.is_active = is_active;
    if (s.device) s.device->set_active(is_active);
    if (is_changed) {
        s.is_mouse_change_waiting = false;
        sync_capture();
    }
    // A key let go while input was off would otherwise read as held.
    for (inp_trigger_t& t : s.triggers) {
        // Only held triggers are zeroed; the others, such as a cursor position, keep their value.
        // The loop runs on every call, even when the active flag stays the same.
        if (t.is_down) t.value = 0.0f;
        t.is_down = false;
        t.is_handled = false;
        t.is_rebound = false;
    }
}

bool inp_mouse_reports_delta()
{
    return inp_state().reports_delta;
}

// Returns the earlier mode so that a caller can restore it. While input is off the capture is left
// alone, and inp_set_active catches up later.
bool inp_set_mouse_reports_delta(bool reports_delta)
{
    inp_state_t& s = inp_state();
    const bool previous = s.reports_delta;
    s.reports_delta = reports_delta;
    if (s.is_active)
        sync_capture();
    else if (previous != reports_delta)
        s.is_mouse_change_waiting = true;
    return previous;
}

void inp_set_mouse_sensitivity(float sensitivity)
{
    char text[cvar_t::TEXT_SIZE];
    std::snprintf(text, sizeof text, "%f", sensitivity);
    // Goes through the variable, so that it and the state agree: on_sensitivity reads the text
    // back. 0.33 is written as "0.330000".
    inp_variables().sensitivity.set(text);
}

float inp_get_mouse_sensitivity()
{
    return inp_state().sensitivity;
}

// x runs from -1 at the left to 1 at the right, y from -1 at the bottom to 1 at the top, while
// pixels count downwards. In a 640 by 480 window (0, 0) becomes 320, 240 and (-1, 1) becomes 0, 0.
void inp_cursor_info_set(float x, float y)
{
    inp_state_t& s = inp_state();
    s.triggers[INP_TRIGGER_CURSOR_X].value = x;
    s.triggers[INP_TRIGGER_CURSOR_Y].value = y;
    unsigned width = 0, height = 0;
    oswindow_get_properties(nullptr, &width, &height);
    // Without a size there is nothing to scale by: the triggers have their new values, and the
    // pixel position stays.
    if (width == 0 || height == 0) return;
    s.cursor_x = (x + 1.0f) * 0.5f * static_cast<float>(width);
    s.cursor_y = (1.0f - y) * 0.5f * static_cast<float>(height);
}

}  // extern "C"

}  // namespace zelvo
