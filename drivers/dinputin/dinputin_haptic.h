// The haptic port: every force-feedback call of the input driver goes through it.
//
// The driver asks the port to start SDL's haptic subsystem, to open the force device of a
// joystick, and to create, change, run, stop and destroy effects on it. The SDL port
// (dinputin_haptic_sdl) calls SDL's haptic functions; tests put a recording port in its
// place (testing/dinputin_recording_port.h), since virtual joysticks have no force device.
#pragma once

#include <SDL_haptic.h>
#include <SDL_joystick.h>

#include <cstdint>

namespace zelvo {

class dinputin_haptic_port_t {
public:
    virtual ~dinputin_haptic_port_t() = default;

    // Starts the haptic subsystem (counted); false, with the reason in error(), when
    // there is none.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // The reason the last call failed.
    virtual const char* error() = 0;

    // Opens the force device of the joystick (index: its slot); null when it has none.
    virtual void* open(SDL_Joystick* joystick, int index) = 0;
    virtual void close(void* haptic) = 0;
    // The SDL_HAPTIC_ bits of what the device can play.
    virtual unsigned supported(void* haptic) = 0;
    // Sets the device's gain, 0 to 100.
    virtual bool set_gain(void* haptic, int gain) = 0;

    // Uploads a new effect: its id, or -1.
    virtual int create(void* haptic, const SDL_HapticEffect& effect) = 0;
    virtual bool update(void* haptic, int id, const SDL_HapticEffect& effect) = 0;
    // Plays the effect the number of times (SDL_HAPTIC_INFINITY: until stopped).
    virtual bool run(void* haptic, int id, uint32_t iterations) = 0;
    virtual bool stop_effect(void* haptic, int id) = 0;
    virtual void destroy(void* haptic, int id) = 0;
};

// The port over SDL's haptic functions; one static object.
dinputin_haptic_port_t* dinputin_haptic_sdl();

}  // namespace zelvo
