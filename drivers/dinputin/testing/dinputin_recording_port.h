// A haptic port for tests: every joystick it is asked about has a force device that can
// play the SDL_HAPTIC_ bits given, and every call is recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "drivers/dinputin/dinputin_haptic.h"

namespace zelvo {

class dinputin_recording_port_t : public dinputin_haptic_port_t {
public:
    struct device_t {
        int index = 0;  // the joystick's slot
        bool is_open = true;
        int gain = -1;  // -1: never set
    };

    // What the force devices can play; is_startable false makes start fail.
    explicit dinputin_recording_port_t(unsigned supported, bool is_startable = true);

    bool start() override;
    void stop() override;
    const char* error() override { return "no haptic subsystem in this test"; }
    void* open(SDL_Joystick* joystick, int index) override;
    void close(void* haptic) override;
    unsigned supported(void* haptic) override;
    bool set_gain(void* haptic, int gain) override;
    int create(void* haptic, const SDL_HapticEffect& effect) override;
    bool update(void* haptic, int id, const SDL_HapticEffect& effect) override;
    bool run(void* haptic, int id, uint32_t iterations) override;
    bool stop_effect(void* haptic, int id) override;
    void destroy(void* haptic, int id) override;

    // The device opened for the joystick slot, or null.
    device_t* device_of(int index);

    unsigned supported_bits;
    bool is_startable;
    int starts = 0;
    int stops = 0;
    std::vector<device_t*> devices;           // every one opened, in order (owned)
    std::map<int, SDL_HapticEffect> effects;  // by id, as last uploaded
    std::vector<std::string> calls;           // "create 0", "update 0", "run 0 1", "stop 0", "destroy 0"

    ~dinputin_recording_port_t() override;
};

}  // namespace zelvo
