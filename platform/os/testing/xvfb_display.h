// A private X display for tests that need a real window: an Xvfb server of its own on a
// free display number, stopped when the object goes. The server does not reset when its
// last client leaves, so a test that closes every window can open the next at once.
#pragma once

#include <string>

namespace zelvo {

class xvfb_display_t {
public:
    // Starts Xvfb with one screen of that geometry ("width x height x depth") and waits until
    // it takes clients.
    explicit xvfb_display_t(const char* screen = "1024x768x24");
    ~xvfb_display_t();
    xvfb_display_t(const xvfb_display_t&) = delete;
    xvfb_display_t& operator=(const xvfb_display_t&) = delete;

    // Whether the server runs; when it does not, why.
    bool is_running() const { return !display_.empty(); }
    const std::string& failure() const { return failure_; }
    // The display name, as in ":12"; "" when the server does not run.
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string failure_;
};

}  // namespace zelvo
