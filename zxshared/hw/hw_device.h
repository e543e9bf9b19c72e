// Hardware devices.
//
// Every graphics, sound and input device is an object of a class derived from
// hw_device_t. A plug-in or a base library creates its devices and inserts them into the
// host's device table (host/hw_device_table.h), which detects each on insertion and runs
// the handler of every active one once a frame; the front ends choose their devices from
// the table and start, suspend, revive and stop them through the host's hw_ functions.
//
//   2 shut down --init (the derived class sets 0 on success)--> 0 active
//   0 active --suspend--> 1 suspended --revive--> 0 active
//   any --shutdown--> 2 shut down
#pragma once

#include "zxcore/system/alloc.h"

namespace zelvo {

// The base of every device. Owned by the plug-in or library that created it, which
// removes it from the host's table before deleting it; the table only points at it.
// Overrides of shutdown, suspend and revive call the base operation (or set the same
// state themselves), so the state always says what the device is.
class hw_device_t : public zx_object_t {
public:
    enum state_t {
        STATE_ACTIVE = 0,     // its handler runs every frame
        STATE_SUSPENDED = 1,  // the application lost the focus; no handler
        STATE_SHUT_DOWN = 2,  // not started or stopped; no handler
    };
    enum kind_t {
        KIND_NONE = 0,      // not set by the derived class
        KIND_GRAPHICS = 1,
        KIND_SOUND = 2,
        KIND_INPUT = 3,
    };

    // Shut down, kind 0, not detected, no name.
    hw_device_t();
    virtual ~hw_device_t();

    // Whether the hardware is present. The base answers false.
    virtual bool detect();
    // Starts the device; a derived device sets STATE_ACTIVE when it succeeds. The base
    // answers false and stays shut down.
    virtual bool init();
    // Stops the device: the base sets STATE_SHUT_DOWN.
    virtual void shutdown();
    // Pauses the device while the application is inactive: the base sets STATE_SUSPENDED.
    virtual void suspend();
    // Resumes a suspended device: the base sets STATE_ACTIVE.
    virtual void revive();
    // The device's work of one frame, called by the host while it is active. The base does
    // nothing.
    virtual void handler();

    int state = STATE_SHUT_DOWN;  // a state_t
    int kind = KIND_NONE;         // a kind_t, set by the derived class
    bool detected = false;        // the answer of the last detect, stored by the device table
    const char* name = nullptr;   // the name the front ends select it by; the device keeps the text
    void* reserved = nullptr;     // free for the derived class; the host never reads it
};

}  // namespace zelvo
