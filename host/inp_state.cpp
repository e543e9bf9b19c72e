/*
 * Holds the input front end's single state object and the basic operations on it: reset, lookup by
 * name or code, impulse reads and the event and key-code queues. inp_state_clear gives the
 * triggers their codes and names, so lookups by name depend on it. inp_event collects events for
 * inp_frame, whose processing queues key-code records; the application reads these until the next
 * frame empties the queue.
 */
#include "host/inp_state.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "host/inp_frontend.h"
#include "host/inp_trigger_names.h"

namespace zelvo {

namespace {

bool is_named(const char* record_name, const char* name)
{
    // An empty name is refused because cleared impulses have empty names and would otherwise
    // match.
    return name && name[0] && strcasecmp(record_name, name) == 0;
}

}  // namespace

inp_state_t& inp_state()
{
    static inp_state_t state;
    return state;
}

void inp_state_clear()
{
    // Must come before the assignment, which overwrites the triggers' command pointers.
    inp_free_commands();
    inp_state_t& s = inp_state();
    s = inp_state_t{};
    for (unsigned code = 0; code < INP_TRIGGER_COUNT; ++code) {
        inp_trigger_t& t = s.triggers[code];
        t = inp_trigger_t{};
        t.code = code;
        std::snprintf(t.name, sizeof t.name, "%s", inp_trigger_name(code));
        // Position 0 means up, so an untouched hat needs the centred value explicitly.
        t.hat = INP_HAT_CENTRED;
    }
    for (inp_impulse_t& impulse : s.impulses) impulse = inp_impulse_t{};
}

// is_handled must go with is_down: a trigger that is up but handled still feeds its value to its
// impulse. Bindings and joystick axes stay.
void inp_trigger_clear(inp_trigger_t* trigger)
{
    trigger->is_down = false;
    trigger->is_handled = false;
    trigger->is_rebound = false;
    trigger->is_release_pending = false;
    trigger->value = 0.0f;
}

void inp_queue_keycode(const inp_keycode_t& record)
{
    inp_state_t& s = inp_state();
    if (s.keycode_count >= INP_KEYCODE_QUEUE_SIZE) return;
    s.keycodes[s.keycode_count++] = record;
}

extern "C" {

inp_trigger_t* _inp_get_trigger_name(const char* name)
{
    for (inp_trigger_t& t : inp_state().triggers) {
        if (is_named(t.name, name)) return &t;
    }
    return nullptr;
}

inp_trigger_t* _inp_get_trigger_code(unsigned code)
{
    return inp_trigger(code);
}

float inp_impulse_value(int code)
{
    // A negative code wraps to a large unsigned one, -1 to 4294967295, and fails the range test.
    const inp_impulse_t* impulse = _inp_get_impulse_code(static_cast<unsigned>(code));
    return impulse ? impulse->value : 0.0f;
}

bool inp_impulse_is_activated(int code)
{
    inp_impulse_t* impulse = _inp_get_impulse_code(static_cast<unsigned>(code));
    if (!impulse) return false;
    const bool was_activated = impulse->is_activated;
    // Reading consumes the flag, so a second reader gets false. inp_reset_impulses leaves it
    // alone, so an unread activation survives into later frames.
    impulse->is_activated = false;
    return was_activated;
}

inp_impulse_t* _inp_get_impulse_name(const char* name)
{
    for (inp_impulse_t& impulse : inp_state().impulses) {
        if (is_named(impulse.name, name)) return &impulse;
    }
    return nullptr;
}

inp_impulse_t* _inp_get_impulse_code(unsigned code)
{
    return code < INP_IMPULSE_COUNT ? &inp_state().impulses[code] : nullptr;
}

void _inp_name_impulse(inp_impulse_t* impulse, const char* name)
{
    if (!impulse) return;
    std::snprintf(impulse->name, sizeof impulse->name, "%s", name ? name : "");
}

void inp_reset_impulses()
{
    for (inp_impulse_t& impulse : inp_state().impulses) impulse.value = 0.0f;
}

void inp_handle_impulses(bool is_on)
{
    // The count may fall below 0: two lowerings from 1 give -1, and handling resumes only after
    // two raises.
    inp_state().handling_count += is_on ? 1 : -1;
}

void inp_event(const void* event)
{
    inp_state_t& s = inp_state();
    if (!event || s.event_count >= INP_EVENT_QUEUE_SIZE) return;
    // Copies a whole inp_event_t, so the caller must pass a full record but need not keep it.
    std::memcpy(&s.events[s.event_count++], event, sizeof(inp_event_t));
}

const inp_keycode_t* inp_fetch_keycode()
{
    inp_state_t& s = inp_state();
    return s.keycode_read < s.keycode_count ? &s.keycodes[s.keycode_read++] : nullptr;
}

void inp_reset_keycode_queue()
{
    inp_state().keycode_count = 0;
    // Without this, a read position of 3 would hide the next frame's first three records.
    inp_state().keycode_read = 0;
}

void inp_cursor_info(float* x, float* y)
{
    if (x) *x = inp_state().triggers[INP_TRIGGER_CURSOR_X].value;
    if (y) *y = inp_state().triggers[INP_TRIGGER_CURSOR_Y].value;
}

}  // extern "C"

}  // namespace zelvo
