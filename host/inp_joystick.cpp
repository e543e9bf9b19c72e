// Joysticks and force effects: the front end passes them to the chosen device by the
// joystick's trigger (323 + its index).
#include "host/inp_frontend.h"
#include "host/inp_state.h"

namespace zelvo {

namespace {

constexpr float RELEASED_DEAD_ZONE = 0.9f;  // the axes of a joystick that is no longer selected
constexpr float SELECTED_DEAD_ZONE = 0.0f;

// Does no check of its own, so callers first test inp_is_joystick_trigger; trigger 324, for
// example, gives index 1.
int index_of(int trigger)
{
    return trigger - static_cast<int>(INP_TRIGGER_JOYSTICK);
}

void set_all_dead_zones(int trigger, float value)
{
    // The stored selection can be INP_NO_JOYSTICK, so the trigger is tested here before it is
    // turned into an index.
    inp_device_t* device = inp_state().device;
    if (device && inp_is_joystick_trigger(trigger))
        device->set_dead_zone(index_of(trigger), value, INP_DEAD_ZONE_ALL_AXES, 1);
}

// The four direction triggers have consecutive codes from the given one. Clearing them also drops
// is_handled, so the frame's last step neither runs a command nor feeds an impulse for them.
void release_hat(unsigned first_direction)
{
    for (unsigned direction = 0; direction < 4; ++direction)
        inp_trigger_clear(inp_trigger(first_direction + direction));
}

}  // namespace

// The inverse of index_of for indexes from 0: index 1 gives 324. The upper end is not checked
// against the number of joysticks.
int inp_joystick_code(int index)
{
    return index < 0 ? INP_NO_JOYSTICK : static_cast<int>(INP_TRIGGER_JOYSTICK) + index;
}

extern "C" {

void inp_joy_switch(int first, int second)
{
    inp_state_t& s = inp_state();
    // The old selection gets its dead zone before the fields are overwritten, while its triggers
    // are still known.
    set_all_dead_zones(s.joystick_first, RELEASED_DEAD_ZONE);
    set_all_dead_zones(s.joystick_second, RELEASED_DEAD_ZONE);
    s.joystick_first = inp_is_joystick_trigger(first) ? first : INP_NO_JOYSTICK;
    s.joystick_second = inp_is_joystick_trigger(second) ? second : INP_NO_JOYSTICK;
    // on_hat presses a direction only when it is not down yet, so one left held by the old
    // joystick would swallow the new joystick's first press.
    release_hat(INP_TRIGGER_JS_LEFT);
    release_hat(INP_TRIGGER_JS2_LEFT);
    // Comes last so that a joystick that stays selected ends with 0: switching from 323 and 324 to
    // 324 and 323 sets both to 0.9 and then back to 0.
    set_all_dead_zones(s.joystick_first, SELECTED_DEAD_ZONE);
    set_all_dead_zones(s.joystick_second, SELECTED_DEAD_ZONE);
}

void inp_joy_get_name(int trigger, char* buffer, int size)
{
    // The buffer keeps its old content in this case, so a caller that prints it must fill it
    // beforehand.
    if (!inp_is_joystick_trigger(trigger)) return;
    if (inp_state().device)
        inp_state().device->joystick_name(index_of(trigger), buffer, size);
    else
        inp_copy_name("", buffer, size);
}

void inp_joy_get_axis_name(int trigger, int axis, char* buffer, int size)
{
    if (!inp_is_joystick_trigger(trigger)) return;
    if (inp_state().device)
        inp_state().device->axis_name(index_of(trigger), axis, buffer, size);
    else
        inp_copy_name("", buffer, size);
}

int inp_joy_get_count()
{
    return inp_state().joystick_count;
}

// A value set here lasts only until inp_joy_switch next selects or deselects the joystick, which
// overwrites all its axes.
void _inp_joy_set_dead_zone(int trigger, float value, int axis)
{
    inp_device_t* device = inp_state().device;
    if (device && inp_is_joystick_trigger(trigger)) device->set_dead_zone(index_of(trigger), value, axis, 1);
}

float inp_joy_get_dead_zone(int trigger, int axis)
{
    inp_device_t* device = inp_state().device;
    if (!device || !inp_is_joystick_trigger(trigger)) return -1.0f;
    return device->get_dead_zone(index_of(trigger), axis);
}

int inp_force_create(int trigger, int effect)
{
    // Tested before the device, so a wrong trigger gives 0 even when there is no device.
    if (!inp_is_joystick_trigger(trigger)) return 0;
    inp_device_t* device = inp_state().device;
    return device ? device->force_create(index_of(trigger), effect) : -1;
}

bool inp_force_change(int trigger, int effect, const int32_t* parameters)
{
    inp_device_t* device = inp_state().device;
    if (!device || !inp_is_joystick_trigger(trigger) || !parameters) return false;
    return device->force_change(index_of(trigger), effect, parameters);
}

bool inp_force_play(int trigger, int effect, int iterations, int flags)
{
    inp_device_t* device = inp_state().device;
    if (!device || !inp_is_joystick_trigger(trigger)) return false;
    return device->force_play(index_of(trigger), effect, iterations, flags);
}

bool inp_force_destroy(int trigger, int effect)
{
    // The trigger is tested first, so the true for a missing device is returned only for a valid
    // joystick trigger.
    if (!inp_is_joystick_trigger(trigger)) return false;
    inp_device_t* device = inp_state().device;
    return device ? device->force_destroy(index_of(trigger), effect) : true;
}

bool inp_force_stop(int trigger, int effect)
{
    if (!inp_is_joystick_trigger(trigger)) return false;
    inp_device_t* device = inp_state().device;
    return device ? device->force_stop(index_of(trigger), effect) : true;
}

}  // extern "C"

}  // namespace zelvo
