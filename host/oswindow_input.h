// What the host's window procedure asks of the input front end.
//
// Focus changes switch the input on and off and clear the impulses; while no input device
// is chosen, keyboard and mouse messages become input events; the frame's pump re-centres
// a captured cursor while the mouse reports movements. The window code reaches the input
// front end only through this interface, which the front end binds at its start
// (oswindow_bind_input); until one is bound, the input counts as inactive, no device as
// chosen, and nothing is sent.
#pragma once

#include "inputbase/inp_event.h"

namespace zelvo {

class oswindow_input_t {
public:
    virtual ~oswindow_input_t() = default;

    virtual void set_active(bool is_active) = 0;       // inp_set_active
    virtual void reset_impulses() = 0;                 // inp_reset_impulses
    virtual void event(const inp_event_t& event) = 0;  // inp_event
    virtual bool is_active() const = 0;                // inp_is_active
    virtual bool mouse_reports_delta() const = 0;      // inp_mouse_reports_delta
    virtual bool is_device_chosen() const = 0;         // an input device feeds the events
};

// Binds the input front end (null: none); the caller keeps it alive while bound.
void oswindow_bind_input(oswindow_input_t* input);

}  // namespace zelvo
