// The recording fake of a graphics driver.
//
// fake_driver_t counts its init calls and runs an optional callback in each (a test can
// look at the world at that moment, as the front end starts drivers after the renderer
// process). add_device registers a device with it as a driver plug-in does.
#pragma once

#include <functional>

#include "rendbase/r_driver.h"

namespace zelvo {

class fake_driver_t : public r_driver_t {
public:
    // A driver named name (the text must outlive the driver) without devices.
    explicit fake_driver_t(const char* name = "fake") { this->name = name; }

    void init() override
    {
        ++init_count;
        if (on_init) on_init();
    }

    // device_register.
    bool add_device(r_device_t* device) { return device_register(device); }

    unsigned init_count = 0;
    std::function<void()> on_init;
};

}  // namespace zelvo
