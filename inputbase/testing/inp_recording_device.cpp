/*
 * Stands in for a real input device in tests: it notes control calls as text lines, replays
 * prepared events and keeps force effects and dead zones in maps. A poll takes one frame from the
 * front of polls and sends its events through inp_host_event, so inp_shared_init must have bound
 * the host for them to arrive. Requests are noted before they are checked, so refused ones show in
 * the list as well; polls are only counted, and name, capability and dead zone queries leave no
 * line. The inp_test_ functions build event records for such frames.
 */
#include "inputbase/testing/inp_recording_device.h"

#include <cstdarg>
#include <cstdio>

#include "inputbase/inp_shared.h"

namespace zelvo {

namespace {

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    char text[256];
    va_list args;
    va_start(args, pattern);
    // Text beyond 255 characters is cut, never written past the array.
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

inp_event_t make_event(int32_t type, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0)
{
    inp_event_t event = {};
    event.type = type;
    event.a = a;
    event.b = b;
    event.c = c;
    event.d = d;
    // A fixed time makes records built from equal values equal in all fields.
    event.time_ms = 1000;
    return event;
}

}  // namespace

inp_recording_device_t::inp_recording_device_t(const char* device_name, bool succeeds)
    : init_succeeds(succeeds), name_(device_name)
{
    // The base's name points into the device's own copy, so the caller's text may go away, but
    // name_ must not change while the device is in use.
    name = name_.c_str();
}

inp_recording_device_t::~inp_recording_device_t() = default;

std::vector<std::string> inp_recording_device_t::take_calls()
{
    std::vector<std::string> taken;
    // The swap leaves calls empty, so the next take returns only what was noted since this one.
    taken.swap(calls);
    return taken;
}

bool inp_recording_device_t::init()
{
    record("init");
    // On a refused start the state stays as it was.
    if (init_succeeds) state = STATE_ACTIVE;
    return init_succeeds;
}

void inp_recording_device_t::shutdown()
{
    record("shutdown");
    inp_device_t::shutdown();
}

void inp_recording_device_t::suspend()
{
    record("suspend");
    inp_device_t::suspend();
}

void inp_recording_device_t::revive()
{
    record("revive");
    inp_device_t::revive();
}

void inp_recording_device_t::set_active(bool is_active)
{
    record(is_active ? "active on" : "active off");
}

void inp_recording_device_t::poll()
{
    ++poll_count;
    if (polls.empty()) return;
    // The frame is moved out and dropped from the queue before the first event goes out, so the
    // loop stays valid even if handling an event changes polls.
    const std::vector<inp_event_t> frame = std::move(polls.front());
    polls.pop_front();
    for (const inp_event_t& event : frame) inp_host_event(event);
}

bool inp_recording_device_t::is_effect(int joystick, int handle) const
{
    const auto found = effects_.find(handle);
    // The handle must belong to this joystick: an effect made on joystick 0 is unknown when asked
    // for on joystick 1.
    return found != effects_.end() && found->second == joystick;
}

int inp_recording_device_t::force_create(int joystick, int effect)
{
    record(format("force create %d %d", joystick, effect));
    if (!is_joystick(joystick)) return -1;
    effects_[next_handle_] = joystick;
    // Handles only count up, so that of a destroyed effect is not given to a later one.
    return next_handle_++;
}

bool inp_recording_device_t::force_change(int joystick, int handle, const int32_t* parameters)
{
    std::string line = format("force change %d %d", joystick, handle);
    // Null parameters give a line without values and the answer false; otherwise the block must
    // hold all INP_FORCE_PARAMETER_COUNT values.
    for (int i = 0; parameters && i < INP_FORCE_PARAMETER_COUNT; ++i) line += format(" %d", parameters[i]);
    record(line);
    return parameters && is_effect(joystick, handle);
}

bool inp_recording_device_t::force_destroy(int joystick, int handle)
{
    record(format("force destroy %d %d", joystick, handle));
    if (!is_effect(joystick, handle)) return false;
    effects_.erase(handle);
    return true;
}

bool inp_recording_device_t::force_stop(int joystick, int handle)
{
    record(format("force stop %d %d", joystick, handle));
    return is_effect(joystick, handle);
}

bool inp_recording_device_t::force_play(int joystick, int handle, int iterations, int flags)
{
    record(format("force play %d %d %d %d", joystick, handle, iterations, flags));
    return is_effect(joystick, handle);
}

void inp_recording_device_t::joystick_name(int joystick, char* buffer, int size)
{
    inp_copy_name(is_joystick(joystick) ? joysticks[joystick].name.c_str() : "", buffer, size);
}

void inp_recording_device_t::axis_name(int joystick, int axis, char* buffer, int size)
{
    const char* text = "";
    // The joystick is checked first, because the axis bound is read from its entry.
    if (is_joystick(joystick) && axis >= 0 && axis < static_cast<int>(joysticks[joystick].axes.size()))
        text = joysticks[joystick].axes[axis].c_str();
    inp_copy_name(text, buffer, size);
}

bool inp_recording_device_t::set_dead_zone(int joystick, float value, int axis, int is_applied_now)
{
    // The line shows two decimals, the map keeps the full value: 0.256 is noted as 0.26.
    record(format("dead zone %d %.2f %d %d", joystick, value, axis, is_applied_now));
    if (!is_joystick(joystick)) return false;
    dead_zones[{joystick, axis}] = value;
    return true;
}

float inp_recording_device_t::get_dead_zone(int joystick, int axis)
{
    const auto found = dead_zones.find({joystick, axis});
    // An axis's own value wins over the one for all axes, whichever was set last. With 0.2 set for
    // all and 0.5 for axis 1, axis 1 answers 0.5 and axis 2 answers 0.2; with neither set, the
    // base's -1.0 is the answer.
    if (found != dead_zones.end()) return found->second;
    const auto all = dead_zones.find({joystick, INP_DEAD_ZONE_ALL_AXES});
    return all != dead_zones.end() ? all->second : inp_device_t::get_dead_zone(joystick, axis);
}

uint8_t inp_recording_device_t::capabilities(int joystick)
{
    return is_joystick(joystick) ? joysticks[joystick].capabilities : 0;
}

inp_event_t inp_test_key(bool is_pressed, int code, char character, uint8_t mods)
{
    inp_event_t event = make_event(is_pressed ? INP_EVENT_KEY_DOWN : INP_EVENT_KEY_UP, code);
    // Without the cast, a character above 127 could be sign-extended where char is signed: 0xE4
    // would become 0xFFFFFFE4 and fill the other character bytes of b too.
    event.b = static_cast<unsigned char>(character);
    event.mods = mods;
    return event;
}

inp_event_t inp_test_button(bool is_pressed, int button)
{
    return make_event(is_pressed ? INP_EVENT_BUTTON_DOWN : INP_EVENT_BUTTON_UP, button);
}

inp_event_t inp_test_wheel(bool is_up)
{
    // One notch, with the sign matching the type.
    return make_event(is_up ? INP_EVENT_WHEEL_UP : INP_EVENT_WHEEL_DOWN, is_up ? 120 : -120);
}

inp_event_t inp_test_cursor(int x, int y, float normalised_x, float normalised_y)
{
    // The scaled position travels as the floats' bit patterns; a plain conversion to integer would
    // turn 0.5 into 0.
    return make_event(INP_EVENT_CURSOR, x, y, inp_event_field(normalised_x), inp_event_field(normalised_y));
}

inp_event_t inp_test_motion(float dx, float dy)
{
    return make_event(INP_EVENT_MOTION, inp_event_field(dx), inp_event_field(dy));
}

inp_event_t inp_test_joy_button(bool is_pressed, int joystick, int button)
{
    return make_event(is_pressed ? INP_EVENT_JOY_BUTTON_DOWN : INP_EVENT_JOY_BUTTON_UP, joystick, button);
}

inp_event_t inp_test_joy_axis(int joystick, int axis, int value)
{
    // An axis of -1 makes this a hat event.
    return make_event(INP_EVENT_JOY_AXIS, joystick, axis, value);
}

}  // namespace zelvo
