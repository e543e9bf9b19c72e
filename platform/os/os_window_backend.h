// The backend under the window layer.
//
// os_window.h keeps what every backend shares: the list of windows in creation order, the
// focus and the application's focus with the activation messages they send, the message
// queue, the cursor's show count and the modifier keys. A backend does the native part:
// windows, the pointer, and turning its own events into messages. The SDL backend is the
// default; tests of the program install a fake one (platform/os/testing) that records
// what it is asked and lets the test inject messages and move the focus.
//
// For backends only: the program uses os_window.h.
#pragma once

#include <cstdint>

#include "platform/os/os_window.h"

namespace zelvo {

// A window as the layer keeps it. Created and deleted by the layer; native is the
// backend's own object.
struct os_window {
    void* native = nullptr;
    bool is_shown = false;
    bool is_attached = false;
};

// The native half of the layer. Installed with os_window_backend_install, which does not
// take ownership.
class os_window_backend_t {
public:
    virtual ~os_window_backend_t() = default;

    // The first os_video_init and the last os_video_shutdown; false when the video cannot
    // start (logged by the backend).
    virtual bool video_init(const char* app_name) = 0;
    virtual void video_shutdown() = 0;
    virtual bool is_headless() const = 0;
    // Whether the layer makes the focus itself (see os_window.h).
    virtual bool is_focus_synthetic() const = 0;

    // Creates the native window of window->native (null, logged, on failure).
    virtual void* window_create(os_window* window, const char* title, unsigned width, unsigned height,
                                unsigned flags) = 0;
    virtual void* window_attach(os_window* window, uintptr_t native_window) = 0;
    virtual void window_destroy(os_window* window) = 0;
    virtual void window_show(os_window* window, bool is_shown) = 0;
    virtual void window_raise(os_window* window) = 0;
    virtual void window_set_title(os_window* window, const char* title) = 0;
    // The window's icon (os_video_set_icon's pixels, valid for the call only). A backend
    // that shows no icons ignores it.
    virtual void window_set_icon(os_window*, const uint8_t*, unsigned, unsigned) {}
    virtual void window_place(os_window* window, unsigned width, unsigned height, bool full_screen) = 0;
    virtual void window_move(os_window* window, int x, int y) = 0;
    virtual void window_get_client_size(const os_window* window, unsigned* width, unsigned* height) = 0;

    virtual void mouse_capture(os_window* window, bool is_captured) = 0;
    virtual void cursor_set_visible(bool is_visible) = 0;
    virtual void cursor_get_screen_pos(int* x, int* y) = 0;
    virtual void cursor_set_screen_pos(int x, int y) = 0;
    virtual void cursor_get_client_pos(const os_window* window, int* x, int* y) = 0;
    virtual void cursor_set_client_pos(os_window* window, int x, int y) = 0;

    // Turns the events that arose so far into messages (os_window_queue_message,
    // os_window_focus_changed), leaving input events alone while the input is claimed.
    // Called whether or not os_video_init started the video.
    virtual void collect_events(bool is_input_claimed) = 0;

    virtual void priority_raise() = 0;
};

// Makes the backend the layer's (null: the SDL backend) and forgets every window, the
// focus, the queue, the cursor count and the modifiers. For the program's start and for
// tests; never while windows are in use.
void os_window_backend_install(os_window_backend_t* backend);
// The SDL backend, and the installed one.
os_window_backend_t* os_window_backend_sdl();
os_window_backend_t* os_window_backend_current();

// Appends a message to the queue as it is.
void os_window_queue_message(const os_message_t& message);
// The focus moved to the window (null: to no window of ours); queues the activation
// messages.
void os_window_focus_changed(os_window* window);
// The window whose native object that is, or null.
os_window* os_window_find_native(const void* native);
// The focused window, or null.
os_window* os_window_focused();

// A message box is open from begin to end: the focus it takes stays the application's.
void os_window_message_box_begin();
void os_window_message_box_end();

}  // namespace zelvo
