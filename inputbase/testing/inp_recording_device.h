// A recording input device for the tests of the input front end.
//
// It stands in for an input driver's device: it is detected when present, its init
// succeeds or fails as the test says, every poll delivers the next scripted frame of
// events through inp_host_event (none once the script is used up), and it has the
// joysticks the test gives it, with names, axis names and capability bytes. It records
// every other call in order as one line of text ("init", "shutdown", "suspend", "revive",
// "active on", "dead zone 0 0.90 -1 1", "force create 1 73", "force play 1 2 1 0", ...) and
// keeps the dead zones set. Force effects get the handles 1, 2, ... in creation order.
//
// Beside it, makers of the event records in the form the input front end reads them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "inputbase/inp_device.h"
#include "inputbase/inp_event.h"

namespace zelvo {

class inp_recording_device_t : public inp_device_t {
public:
    struct joystick_t {
        std::string name;
        std::vector<std::string> axes;  // the axis names, by axis index
        uint8_t capabilities = 0;
    };

    explicit inp_recording_device_t(const char* device_name, bool init_succeeds = true);
    ~inp_recording_device_t() override;

    bool is_present = true;  // the answer of detect
    bool init_succeeds;      // the answer of init
    std::vector<joystick_t> joysticks;
    // Each poll takes the frame at the front and delivers its events.
    std::deque<std::vector<inp_event_t>> polls;
    int poll_count = 0;
    // Every call but poll, in order.
    std::vector<std::string> calls;
    // The dead zones set, by joystick and axis (-1: every axis).
    std::map<std::pair<int, int>, float> dead_zones;

    // The calls recorded since the last take, which empties the record.
    std::vector<std::string> take_calls();

    bool detect() override { return is_present; }
    bool init() override;
    void shutdown() override;
    void suspend() override;
    void revive() override;
    void set_active(bool is_active) override;
    void poll() override;
    int force_create(int joystick, int effect) override;
    bool force_change(int joystick, int handle, const int32_t* parameters) override;
    bool force_destroy(int joystick, int handle) override;
    bool force_stop(int joystick, int handle) override;
    bool force_play(int joystick, int handle, int iterations, int flags) override;
    void joystick_name(int joystick, char* buffer, int size) override;
    void axis_name(int joystick, int axis, char* buffer, int size) override;
    int joystick_count() override { return static_cast<int>(joysticks.size()); }
    bool set_dead_zone(int joystick, float value, int axis, int is_applied_now) override;
    float get_dead_zone(int joystick, int axis) override;
    uint8_t capabilities(int joystick) override;

private:
    bool is_joystick(int joystick) const { return joystick >= 0 && joystick < static_cast<int>(joysticks.size()); }
    bool is_effect(int joystick, int handle) const;
    void record(const std::string& call) { calls.push_back(call); }

    std::string name_;
    std::map<int, int> effects_;  // handle to joystick
    int next_handle_ = 1;
};

// Event records as a driver fills them.
inp_event_t inp_test_key(bool is_pressed, int code, char character = 0, uint8_t mods = 0);
inp_event_t inp_test_button(bool is_pressed, int button);
inp_event_t inp_test_wheel(bool is_up);
inp_event_t inp_test_cursor(int x, int y, float normalised_x, float normalised_y);
inp_event_t inp_test_motion(float dx, float dy);
inp_event_t inp_test_joy_button(bool is_pressed, int joystick, int button);
// axis -1 is the hat (value in hundredths of degrees, -1 centred).
inp_event_t inp_test_joy_axis(int joystick, int axis, int value);

}  // namespace zelvo
