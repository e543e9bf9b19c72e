// Native windows, their messages, the mouse cursor and the keyboard's modifier state.
//
// The layer gives the program top-level windows and one queue of window messages, over
// SDL's video and events (or, in tests, a fake backend, os_window_backend.h). A program
// starts the video once (os_video_init, counted: the graphics and input drivers start it
// too), creates its windows hidden, and once a frame lets os_events_pump hand every
// waiting message, in order, to its window procedure: what the system did (a key, a
// click, a size), translated into the system's terms (keyboard codes of os_keymap.h,
// client pixels, wheel amounts of 120 a notch), and what the program posted itself.
//
// Focus: the application has the focus while one of its windows or one of its message
// boxes (os_message_box.h) has it. A change of the application's focus sends
// OS_MSG_ACTIVATE_APP to every window in creation order: on a gain before the window that
// gains the focus gets OS_MSG_ACTIVATE, on a loss after the window that loses it got
// OS_MSG_ACTIVATE. Moving the focus between our own windows sends only OS_MSG_ACTIVATE.
// Headless (see os_video_is_headless), or with ZELVOX_OS_FOCUS=synthetic in the
// environment, the layer makes the focus itself: raising a shown window focuses it,
// hiding or destroying the focused window leaves none focused.
//
// Quitting: SDL's quit request (the window manager's, SIGINT, SIGTERM) arrives as
// OS_MSG_QUIT_REQUEST; closing a window's frame as OS_MSG_CLOSE of that window.
//
// The mouse: a captured mouse (os_mouse_capture) reports motion relative to a virtual
// client position that the program may move (os_cursor_set_client_pos) without the
// pointer moving on screen. The cursor shows while its show count is 0 or more.
//
// Single-threaded: every function is called from the program's one thread.
#pragma once

#include <cstdint>

namespace zelvo {

// A native window, created by os_window_create or os_window_attach and released by
// os_window_destroy.
typedef struct os_window os_window;

// Flags of os_window_create.
enum os_window_flags_t : unsigned {
    OS_WINDOW_FULL_SCREEN = 0x1,      // borderless and top-most at 0, 0; else framed and centred
    OS_WINDOW_GL = 0x2,               // drawable with OpenGL (attributes set beforehand)
    OS_WINDOW_SHOWN_MINIMISED = 0x4,  // shown minimised, without taking the focus; else hidden
};

// Mouse buttons in messages.
enum os_mouse_button_t {
    OS_MOUSE_LEFT = 0,
    OS_MOUSE_MIDDLE = 1,
    OS_MOUSE_RIGHT = 2,
};

// Keyboard modifier bits of os_keyboard_modifiers.
enum os_modifier_t : unsigned {
    OS_MOD_LSHIFT = 0x01,
    OS_MOD_RSHIFT = 0x02,
    OS_MOD_LCTRL = 0x04,
    OS_MOD_RCTRL = 0x08,
    OS_MOD_LALT = 0x10,
    OS_MOD_RALT = 0x20,
};

enum os_message_type_t {
    OS_MSG_ACTIVATE,         // the window gained (a = 1) or lost (a = 0) the focus
    OS_MSG_ACTIVATE_APP,     // the application gained (a = 1) or lost (a = 0) the focus
    OS_MSG_PAINT,            // the window's content must be drawn again
    OS_MSG_CLOSE,            // the user asked to close the window
    OS_MSG_QUIT_REQUEST,     // the system asked the program to end; no window
    OS_MSG_SIZE,             // the client size changed: a width, b height (pixels)
    OS_MSG_MOVE,             // the window moved: a x, b y (screen pixels)
    OS_MSG_SIZE_MOVE_BEGIN,  // the user starts dragging the frame (X11 never tells)
    OS_MSG_SIZE_MOVE_END,    // the user ends dragging the frame (X11 never tells)
    OS_MSG_KEY_DOWN,         // key: code, repeat, chars
    OS_MSG_KEY_UP,           // key: code
    OS_MSG_MOUSE_MOVE,       // a x, b y: the cursor's client position (virtual while captured)
    OS_MSG_BUTTON_DOWN,      // a: the os_mouse_button_t
    OS_MSG_BUTTON_UP,        // a: the os_mouse_button_t
    OS_MSG_WHEEL,            // a: the turn, 120 a notch, positive away from the user
};

// One window message. The window is null for the quit request, and for input that no
// window of ours has the focus of.
struct os_message_t {
    os_message_type_t type = OS_MSG_PAINT;
    os_window* window = nullptr;
    int32_t a = 0;
    int32_t b = 0;
    uint8_t code = 0;      // keys: the keyboard code (os_keymap.h), 1 to 255
    bool repeat = false;   // key down: sent again because the key is held
    char chars[4] = {};    // key down: up to 3 Latin-1 characters the key types, then 0
    uint32_t time_ms = 0;  // when it happened, on SDL's millisecond clock (0: not known)
};

// Receives one message; context is the pointer given to os_events_pump.
typedef void (*os_window_proc_fn)(void* context, const os_message_t& message);

// Starts the video and the events for a program of that name (its window class), counted:
// each successful call needs one os_video_shutdown. False, logged, when the window system
// cannot be reached.
bool os_video_init(const char* app_name);
// Undoes one os_video_init; the last one destroys the windows still open, stops the
// video and forgets the focus, the queue, the cursor's show count and the modifiers.
void os_video_shutdown();
// Whether os_video_init has started the video and it has not been shut down.
bool os_video_is_started();
// Whether nothing can be shown to a user: the video is not started (by us or a driver),
// or runs on SDL's "dummy" or "offscreen" driver. Asked before any call that would show
// something on its own (message boxes, the clipboard, web links).
bool os_video_is_headless();
// The icon of the program's windows, those open and those created later until the last
// os_video_shutdown: width x height pixels of four bytes (blue, green, red, alpha), rows
// from the top; the pixels are copied. False, logged, when the video is not started or a
// side is 0 or above 256.
bool os_video_set_icon(const uint8_t* bgra, unsigned width, unsigned height);

// Creates a window with that client size and title (UTF-8 is not assumed: Latin-1 text is
// shown as it is meant), hidden unless OS_WINDOW_SHOWN_MINIMISED. Null, logged, on
// failure or when the video is not started.
os_window* os_window_create(const char* title, unsigned width, unsigned height, unsigned flags);
// Wraps a window that another program part made (an X11 window id); destroying the wrapper
// leaves that window alone. Null when headless or when the id is not a window.
os_window* os_window_attach(uintptr_t native_window);
// Destroys the window (or releases the wrapper of an attached one) and drops its queued
// messages. Null is ignored.
void os_window_destroy(os_window* window);

void os_window_show(os_window* window);
void os_window_hide(os_window* window);
// Puts the window on top of the others and gives it the focus.
void os_window_raise(os_window* window);
void os_window_set_title(os_window* window, const char* title);
// Gives the window that client size: full screen at 0, 0, otherwise centred on the screen.
void os_window_place(os_window* window, unsigned width, unsigned height, bool full_screen);
// Moves the window's frame to that screen position without resizing it.
void os_window_move(os_window* window, int x, int y);
// The client size in pixels; false (both 0) for a null window.
bool os_window_get_client_size(const os_window* window, unsigned* width, unsigned* height);
// Whether the window has the focus.
bool os_window_has_focus(const os_window* window);

// Captures the mouse for the window (relative motion, the pointer confined) or releases
// it. The virtual client position starts at the pointer's position.
void os_mouse_capture(os_window* window, bool is_captured);
// Raises (show) or lowers the cursor's show count; the cursor shows while it is 0 or more.
// Returns the new count. The count starts at 0.
int os_cursor_show(bool show);
// The pointer's screen position, and moving it there.
void os_cursor_get_screen_pos(int* x, int* y);
void os_cursor_set_screen_pos(int x, int y);
// The cursor's client position in the window (the virtual one while captured), and
// moving it there.
void os_cursor_get_client_pos(const os_window* window, int* x, int* y);
void os_cursor_set_client_pos(os_window* window, int x, int y);

// Hands every waiting message to proc, in the order they arose or were posted: the
// system's events first translated (SDL's, also while only another part of the program,
// such as the sound, has started them), then messages that the procedure's work queued in
// the meantime (focus changes), until the queue is empty. Also reaps finished children of
// os_web_link_open.
void os_events_pump(os_window_proc_fn proc, void* context);
// Queues a message behind every event that has arisen so far.
void os_post_message(const os_message_t& message);
// While claimed, the pump leaves the system's key, text, mouse and joystick events queued
// for the input driver that reads them itself; other events and posted messages still
// come.
void os_set_input_claimed(bool is_claimed);
bool os_is_input_claimed();
// The modifier keys held (os_modifier_t bits), from the key messages delivered so far,
// posted ones included; all released when the application loses the focus.
unsigned os_keyboard_modifiers();

// Raises the scheduling priority of the program (nice -10); refusal is ignored.
void os_priority_raise();

}  // namespace zelvo
