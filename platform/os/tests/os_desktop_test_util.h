// Helpers of the layer's desktop tests: the layer's log captured, and the video started
// on SDL's dummy driver or on a private Xvfb display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/os_log.h"
#include "platform/os/os_window.h"
#include "platform/os/testing/xvfb_display.h"

namespace zelvo {

// Records the layer's messages while it lives.
class os_log_capture_t {
public:
    os_log_capture_t() { previous_ = os_log_set_handler(record); }
    ~os_log_capture_t() { os_log_set_handler(previous_); }
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> list;
        return list;
    }

private:
    static void record(os_log_level_t, const char* text) { texts().push_back(text); }
    os_log_fn previous_ = nullptr;
};

// Starts the video on the dummy driver for the test's life.
class dummy_video_test : public testing::Test {
protected:
    void SetUp() override
    {
        os_log_capture_t::texts().clear();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(os_video_init("zelvox"));
    }
    void TearDown() override { os_video_shutdown(); }

    os_log_capture_t log_;
};

// Starts the video on the X11 driver over a private Xvfb display; skipped without Xvfb.
class xvfb_video_test : public testing::Test {
protected:
    void SetUp() override
    {
        os_log_capture_t::texts().clear();
        display_ = std::make_unique<xvfb_display_t>();
        if (!display_->is_running()) GTEST_SKIP() << "no X server: " << display_->failure();
        setenv("DISPLAY", display_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(os_video_init("zelvox"));
        is_started_ = true;
    }
    void TearDown() override
    {
        if (is_started_) os_video_shutdown();
    }

    os_log_capture_t log_;
    std::unique_ptr<xvfb_display_t> display_;
    bool is_started_ = false;
};

}  // namespace zelvo
