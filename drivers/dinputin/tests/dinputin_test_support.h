// The fixture of the driver's tests: SDL's dummy video driver, the input base bound to
// this program's inp_event and cvar_get (which serve the events and variables below), a
// device over a recording haptic port, and helpers that push SDL's events.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/dinputin/dinputin_device.h"
#include "drivers/dinputin/testing/dinputin_recording_port.h"
#include "drivers/dinputin/testing/dinputin_virtual_stick.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

// The events inp_event received, and the variables cvar_get answers (absent: null).
std::vector<inp_event_t>& delivered_events();
void set_host_variable(const char* name, const char* value);
void variables_reset();

class dinputin_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Detects and starts the device with input active; false when init failed.
    bool start();
    // Lets SDL report joystick changes, then polls: the events of that poll.
    std::vector<inp_event_t> poll();

    // Pushes SDL events as the system would queue them.
    void push_key(SDL_Scancode scancode, bool is_down, Uint16 mod = KMOD_NONE, bool is_repeat = false);
    void push_text(const char* utf8);
    void push_motion(int x, int y, int dx, int dy);
    void push_button(Uint8 button, bool is_down);
    void push_wheel(int y, bool is_flipped = false);

    unsigned haptic_bits_ = SDL_HAPTIC_SINE | SDL_HAPTIC_SPRING | SDL_HAPTIC_DAMPER | SDL_HAPTIC_GAIN;
    std::unique_ptr<dinputin_recording_port_t> port_;
    std::unique_ptr<dinputin_device_t> device_;
    SDL_Window* window_ = nullptr;  // 400 x 300, from start
    capture_log_t log_;
};

// A compact form of an event for comparisons: "key down 30 'a' mods 01", "cursor 100 150
// -0.500 0.000", "motion 3.0 -2.0", "button down 0", "wheel up 120", "joy 0 button down 3",
// "joy 0 axis 1 65535", "joy 0 hat 9000".
std::string describe(const inp_event_t& event);
std::vector<std::string> describe(const std::vector<inp_event_t>& events);
// The lines as a vector, to compare with.
template <class... Texts>
std::vector<std::string> lines(const Texts&... texts)
{
    return {std::string(texts)...};
}

}  // namespace zelvo
