// The fixture of the input front end's tests: empty consoles, a scheduler with running
// clocks, the fake window backend, the front end registered and bound to this program's
// inp_event, the command "rec" that records what it is run with, and recording input
// devices inserted into the device table for the test's life.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "inputbase/testing/inp_recording_device.h"
#include "platform/os/testing/os_window_fake.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/oswindow_record.h"

namespace zelvo {

class input_test : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A recording device in the device table until the test ends.
    inp_recording_device_t& add_device(const char* name, bool init_succeeds = true);
    // The device "rec_dev" with the joysticks, chosen with impulse_names_, input active:
    // the input process runs.
    inp_recording_device_t& start_device(std::vector<inp_recording_device_t::joystick_t> joysticks = {});
    // The host's windows and a 400 x 300 rendering window (without the focus).
    oswindow_t* open_window();
    // One frame of the scheduler; the device delivers the events in its poll.
    void frame(std::vector<inp_event_t> events = {});
    // The lines "rec" ran since the last take.
    std::vector<std::string> take_commands();
    // This frame's key-code records, each as a line ("key down 59 'a' 3", "mouse up 1 0",
    // "wheel up", "joystick down 16", "hat 0110" by left, right, up, down).
    std::vector<std::string> keycodes();
    inp_trigger_t& trigger(const char* name);
    // Runs a console line.
    void run(const char* line);

    os_window_fake_t fake_;
    capture_log_t log_;
    inp_recording_device_t* device_ = nullptr;           // the one start_device chose
    const inp_impulse_name_t* impulse_names_ = nullptr;  // the table start_device names the impulses with

private:
    std::deque<inp_recording_device_t> devices_;
};

}  // namespace zelvo
