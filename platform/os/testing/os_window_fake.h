// A fake window backend for the tests of the program's window code.
//
// Constructing it installs it under the window layer (os_window_backend.h); destroying it
// puts the SDL backend back. It shows nothing: it keeps each window's title, size and
// state, the pointer and the capture, records every call in order as one line of text
// ("create 'Zelvox' 1x1 framed", "show 'Zelvox'", "capture 'Zelvox' on", "cursor hidden",
// "screen pos 10,20", "client pos 'Zelvox' 200,150", "priority high"), refuses to start the
// video or to create a window when told to, and lets the test inject messages and move the
// focus. The focus changes only when the test moves it, unless synthetic focus is asked
// for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/os_window_backend.h"

namespace zelvo {

class os_window_fake_t : public os_window_backend_t {
public:
    // What the fake knows of one of its windows.
    struct window_t {
        std::string title;
        unsigned width = 0;
        unsigned height = 0;
        unsigned flags = 0;
        bool is_full_screen = false;
        bool is_shown = false;
        bool is_minimised = false;
        bool is_attached = false;
        int x = 0;
        int y = 0;
    };

    os_window_fake_t();
    ~os_window_fake_t() override;

    // Refusals on demand.
    bool refuses_video = false;
    bool refuses_windows = false;
    // The answers of is_headless and is_focus_synthetic.
    bool is_headless_value = true;
    bool is_focus_synthetic_value = false;

    // Every call, in order.
    std::vector<std::string> calls;
    // The pointer: screen position, the client position it reports, visibility, capture.
    int screen_x = 0;
    int screen_y = 0;
    int client_x = 0;
    int client_y = 0;
    bool is_cursor_visible = true;
    os_window* captured = nullptr;
    bool is_priority_raised = false;
    // The pixels of the last icon set (blue, green, red, alpha, rows from the top).
    std::vector<uint8_t> last_icon;

    // The fake's record of a window of the layer (null when it is not one of its own).
    window_t* find(const os_window* window);
    // The windows created and not destroyed, in creation order.
    std::vector<os_window*> windows() const;
    // The calls recorded since the last take, which empties the record.
    std::vector<std::string> take_calls();

    // Queues a message as the system would send it.
    void inject(const os_message_t& message);
    // Moves the focus to the window (null: away from the application).
    void set_focus(os_window* window);

    bool video_init(const char* app_name) override;
    void video_shutdown() override;
    bool is_headless() const override { return is_headless_value; }
    bool is_focus_synthetic() const override { return is_focus_synthetic_value; }
    void* window_create(os_window* window, const char* title, unsigned width, unsigned height, unsigned flags) override;
    void* window_attach(os_window* window, uintptr_t native_window) override;
    void window_destroy(os_window* window) override;
    void window_show(os_window* window, bool is_shown) override;
    void window_raise(os_window* window) override;
    void window_set_title(os_window* window, const char* title) override;
    // Records "icon 'title' WxH" and keeps the pixels in last_icon.
    void window_set_icon(os_window* window, const uint8_t* bgra, unsigned width, unsigned height) override;
    void window_place(os_window* window, unsigned width, unsigned height, bool full_screen) override;
    void window_move(os_window* window, int x, int y) override;
    void window_get_client_size(const os_window* window, unsigned* width, unsigned* height) override;
    void mouse_capture(os_window* window, bool is_captured) override;
    void cursor_set_visible(bool is_visible) override;
    void cursor_get_screen_pos(int* x, int* y) override;
    void cursor_set_screen_pos(int x, int y) override;
    void cursor_get_client_pos(const os_window* window, int* x, int* y) override;
    void cursor_set_client_pos(os_window* window, int x, int y) override;
    void collect_events(bool) override {}
    void priority_raise() override;

private:
    std::string name_of(const os_window* window);
    void record(const std::string& call) { calls.push_back(call); }

    std::vector<std::pair<os_window*, window_t*>> windows_;
};

}  // namespace zelvo
