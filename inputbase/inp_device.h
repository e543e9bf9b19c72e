// The input device class.
//
// An input driver offers each of its input devices to the host as an inp_device_t: a
// hardware device (zxshared/hw/hw_device.h) of kind 3 with the operations the host's input
// front end calls beyond those of every device. The front end chooses one input device by
// name, starts it with init and, once a frame, lets it poll: the device then hands the
// frame's events, one record each (inp_event.h), to the host through inp_host_event
// (inp_shared.h). The device also carries up to ten joysticks, numbered 0 to 9, with their
// names, axis names, dead zones, capability bytes and force effects.
//
// The base class answers every operation as a device without joysticks or force feedback
// would: nothing polled, no name, no dead zone (-1.0), no effect (-1), false.
#pragma once

#include <cstdint>

#include "zxshared/hw/hw_device.h"

namespace zelvo {

constexpr int INP_DEVICE_MAX_JOYSTICKS = 10;
constexpr int INP_FORCE_PARAMETER_COUNT = 10;  // 32-bit values of one force change
constexpr int INP_DEAD_ZONE_ALL_AXES = -1;     // the axis argument that means every axis

// The base of every input device. Owned by the driver that created it, which removes it
// from the host's device table before deleting it. Its operations follow those of
// hw_device_t in this order; a derived device overrides what it supports.
class inp_device_t : public hw_device_t {
public:
    // Kind 3 (input), shut down, not detected, no name.
    inp_device_t();
    ~inp_device_t() override;

    // Tells the device whether the application takes input now.
    virtual void set_active(bool is_active);
    // Delivers the events that arose since the last poll through inp_host_event.
    virtual void poll();
    // Creates a force effect of the kind on the joystick: its handle, 1 or more, or -1
    // when it cannot be made.
    virtual int force_create(int joystick, int effect);
    // Changes the effect's parameters: a block of INP_FORCE_PARAMETER_COUNT values, whose
    // meaning depends on the effect's kind. False when the effect is unknown.
    virtual bool force_change(int joystick, int handle, const int32_t* parameters);
    // Destroys the effect; false when it is unknown.
    virtual bool force_destroy(int joystick, int handle);
    // Stops the effect; false when it is unknown.
    virtual bool force_stop(int joystick, int handle);
    // Plays the effect the number of times (flags as the driver defines them); false when
    // it is unknown.
    virtual bool force_play(int joystick, int handle, int iterations, int flags);
    // Kept for the drivers' layout; the base answers false and the host never calls it.
    virtual bool reserved();
    // Writes the joystick's name into the buffer of size bytes (terminated, cut to fit);
    // the empty text when the joystick is unknown.
    virtual void joystick_name(int joystick, char* buffer, int size);
    // Writes the name of one axis of the joystick, as joystick_name does.
    virtual void axis_name(int joystick, int axis, char* buffer, int size);
    // The number of joysticks, 0 to INP_DEVICE_MAX_JOYSTICKS.
    virtual int joystick_count();
    // Sets the dead zone of one axis (INP_DEAD_ZONE_ALL_AXES: every axis) as a share of
    // the axis' range, 0 to 1; is_applied_now (the host passes 1) applies it at once.
    // False when the joystick or the axis is unknown.
    virtual bool set_dead_zone(int joystick, float value, int axis, int is_applied_now);
    // The dead zone of the axis, or -1.0 when it is not known.
    virtual float get_dead_zone(int joystick, int axis);
    // The joystick's capability byte (the driver's bits), 0 when it is unknown.
    virtual uint8_t capabilities(int joystick);
};

// Writes the text into the buffer of size bytes, terminated and cut to fit; nothing for a
// null buffer or a size below 1.
void inp_copy_name(const char* text, char* buffer, int size);

}  // namespace zelvo
