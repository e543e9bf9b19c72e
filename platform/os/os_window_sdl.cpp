// The SDL backend of the window layer: SDL windows, the pointer, and SDL's events turned
// into window messages.
#include "platform/os/os_window_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/os_keymap.h"
#include "platform/os/os_latin1.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window_backend.h"

namespace zelvo {

namespace {

// Size of one fetch from SDL's queue, not a limit on the events handled: collect_events fetches
// until nothing is left.
constexpr unsigned EVENT_BATCH = 64;

// Valid just for windows whose native object this backend made; os_window_sdl_window checks that
// before using it for outside callers.
SDL_Window* sdl_of(const os_window* window)
{
    return static_cast<SDL_Window*>(window->native);
}

bool is_input_event(Uint32 type)
{
    // SDL numbers its events in blocks. Keys and text start at 0x300 and the mouse at 0x400, so
    // the range up to 0x500 covers both. The joystick range also takes in the game controller
    // events, which lie below the touch events.
    const bool is_key_or_mouse = type >= SDL_KEYDOWN && type < SDL_KEYDOWN + 0x200;
    const bool is_joystick = type >= SDL_JOYAXISMOTION && type < SDL_FINGERDOWN;
    return is_key_or_mouse || is_joystick;
}

// The characters a key types by itself, before any text SDL sends for it.
void add_key_chars(const SDL_Keysym& key, os_message_t* message)
{
    char c = 0;
    switch (key.sym) {
    case SDLK_BACKSPACE:
        c = 8;
        break;
    case SDLK_TAB:
        c = 9;
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        c = 13;
        break;
    case SDLK_ESCAPE:
        c = 27;
        break;
    default:
        // Control with a letter gives the control character of its place in the alphabet: for C,
        // 99 - 97 + 1 = 3.
        if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z)
            c = static_cast<char>(key.sym - SDLK_a + 1);
        break;
    }
    // A 0 here means no character yet, so append_text starts at the first place. The rest of the
    // array is already 0 from the message's defaults.
    message->chars[0] = c;
}

void append_text(const char* utf8, os_message_t* message)
{
    size_t length = std::strlen(message->chars);
    for (char c : os_utf8_to_latin1(utf8, 0)) {
        // Stops at three characters, so the fourth byte stays 0 and ends the string. The places
        // still unused are 0 as well, so no terminator has to be written.
        if (length >= sizeof message->chars - 1) break;
        message->chars[length++] = c;
    }
}

// Translates SDL events one at a time but holds two things back: a key down until its text has
// come, and a focus loss until the batch shows whether another window gains the focus.
// collect_events flushes both before it returns, so neither outlasts a call. The captured window
// and its virtual position do last between calls.
class sdl_backend_t : public os_window_backend_t {
public:
    bool video_init(const char* app_name) override
    {
        // Set before SDL starts, since the X11 driver reads it then. The final 0 keeps a value
        // that the environment already has.
        setenv("SDL_VIDEO_X11_WMCLASS", app_name, 0);
        SDL_SetHint(SDL_HINT_APP_NAME, app_name);
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Otherwise SDL may add a quit request when the last window is closed, and the program
        // would get OS_MSG_QUIT_REQUEST besides OS_MSG_CLOSE.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // SDL counts the starts of each subsystem, so this pairs with the SDL_QuitSubSystem in
        // video_shutdown and leaves the use by other parts of the program intact.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            os_log(OS_LOG_ERROR, "[sys] can not start the video: %s", SDL_GetError());
            return false;
        }
        const char* focus = std::getenv("ZELVOX_OS_FOCUS");
        // Decided once per start, and after SDL is running, because is_headless answers true until
        // then.
        is_focus_synthetic_ = is_headless() || (focus && std::strcmp(focus, "synthetic") == 0);
        captured_ = nullptr;
        return true;
    }

    void video_shutdown() override
    {
        // Releases the pointer while the video still runs, whichever window had captured it.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        captured_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool is_headless() const override
    {
        // Asked first, as there is no current driver before the video is started; that case counts
        // as headless.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
        const char* driver = SDL_GetCurrentVideoDriver();
        return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
    }

    bool is_focus_synthetic() const override { return is_focus_synthetic_; }

    void* window_create(os_window*, const char* title, unsigned width, unsigned height, unsigned flags) override
    {
        Uint32 sdl_flags = (flags & OS_WINDOW_SHOWN_MINIMISED) ? SDL_WINDOW_MINIMIZED : SDL_WINDOW_HIDDEN;
        // Headless windows are made without the OpenGL flag, which could make creation fail on a
        // driver that has no OpenGL.
        if ((flags & OS_WINDOW_GL) && !is_headless()) sdl_flags |= SDL_WINDOW_OPENGL;
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        if (flags & OS_WINDOW_FULL_SCREEN) {
            sdl_flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
            x = y = 0;
        }
        // A minimised window is shown during its creation, and the hint keeps it from taking the
        // focus. It is turned off again right after, so that showing a window later may activate
        // it.
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
        SDL_Window* sdl =
            SDL_CreateWindow(os_latin1_to_utf8(title).c_str(), x, y, clamp_size(width), clamp_size(height), sdl_flags);
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
        if (!sdl) os_log(OS_LOG_ERROR, "[sys] SDL can not create the window: %s", SDL_GetError());
        return sdl;
    }

    void* window_attach(os_window*, uintptr_t native_window) override
    {
        SDL_Window* sdl = SDL_CreateWindowFrom(reinterpret_cast<const void*>(native_window));
        if (!sdl)
            os_log(OS_LOG_ERROR, "[sys] SDL can not attach the window 0x%lx: %s",
                   static_cast<unsigned long>(native_window), SDL_GetError());
        return sdl;
    }

    void window_destroy(os_window* window) override
    {
        // captured_ would otherwise point to a deleted window, and motion events would still be
        // sent to it.
        if (captured_ == window) mouse_capture(window, false);
        SDL_DestroyWindow(sdl_of(window));
    }

    void window_show(os_window* window, bool is_shown) override
    {
        if (is_shown) {
            SDL_ShowWindow(sdl_of(window));
        } else {
            SDL_HideWindow(sdl_of(window));
        }
    }

    void window_raise(os_window* window) override
    {
        SDL_RaiseWindow(sdl_of(window));
        // X11 refuses the input focus to a window that is not visible, so a hidden one is just
        // raised.
        if (!is_headless() && window->is_shown) SDL_SetWindowInputFocus(sdl_of(window));
    }

    void window_set_title(os_window* window, const char* title) override
    {
        SDL_SetWindowTitle(sdl_of(window), os_latin1_to_utf8(title).c_str());
    }

    void window_set_icon(os_window* window, const uint8_t* bgra, unsigned width, unsigned height) override
    {
        // The surface uses the caller's pixels without copying them, and the cast is there because
        // SDL takes a pointer that is not const. A row is width * 4 bytes, so 128 for an icon 32
        // pixels wide. BGRA32 names the order of the bytes in memory, whatever the machine's byte
        // order.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(bgra), static_cast<int>(width), static_cast<int>(height), 32,
            static_cast<int>(width * 4), SDL_PIXELFORMAT_BGRA32);
        if (!surface) {
            os_log(OS_LOG_ERROR, "[sys] SDL can not make the window icon: %s", SDL_GetError());
            return;
        }
        SDL_SetWindowIcon(sdl_of(window), surface);  // SDL keeps its own copy
        SDL_FreeSurface(surface);
    }

    void window_place(os_window* window, unsigned width, unsigned height, bool full_screen) override
    {
        SDL_Window* sdl = sdl_of(window);
        // Sets both properties in either direction, so a window can switch between full screen and
        // framed repeatedly. The results match what window_create gives for the two cases.
        SDL_SetWindowBordered(sdl, full_screen ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowAlwaysOnTop(sdl, full_screen ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(sdl, clamp_size(width), clamp_size(height));
        if (full_screen) {
            SDL_SetWindowPosition(sdl, 0, 0);
        } else {
            SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }

    void window_move(os_window* window, int x, int y) override { SDL_SetWindowPosition(sdl_of(window), x, y); }

    void window_get_client_size(const os_window* window, unsigned* width, unsigned* height) override
    {
        // Stays 0 if SDL does not fill it in, and a negative size is also turned into 0 before the
        // conversion to unsigned.
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl_of(window), &w, &h);
        *width = static_cast<unsigned>(w > 0 ? w : 0);
        *height = static_cast<unsigned>(h > 0 ? h : 0);
    }

    void mouse_capture(os_window* window, bool is_captured) override
    {
        if (is_captured) {
            // Read before captured_ is set, so the virtual position starts from the real pointer.
            // When this window already holds the capture, the call returns the virtual position
            // itself, and capturing again does not move it.
            cursor_get_client_pos(window, &virtual_x_, &virtual_y_);
            captured_ = window;
            SDL_SetRelativeMouseMode(SDL_TRUE);
        } else if (captured_ == window) {
            // Reached when the window holding the capture lets go; a release by another window is
            // ignored.
            SDL_SetRelativeMouseMode(SDL_FALSE);
            captured_ = nullptr;
        }
    }

    void cursor_set_visible(bool is_visible) override { SDL_ShowCursor(is_visible ? SDL_ENABLE : SDL_DISABLE); }

    void cursor_get_screen_pos(int* x, int* y) override { SDL_GetGlobalMouseState(x, y); }

    void cursor_set_screen_pos(int x, int y) override { SDL_WarpMouseGlobal(x, y); }

    void cursor_get_client_pos(const os_window* window, int* x, int* y) override
    {
        if (captured_ == window) {
            *x = virtual_x_;
            *y = virtual_y_;
        } else if (SDL_GetMouseFocus() == sdl_of(window)) {
            // SDL gives this position relative to the window under the pointer, so it fits just
            // when that is our window.
            SDL_GetMouseState(x, y);
        } else {
            // Derives the position from screen coordinates: a pointer at 500, 300 and a window at
            // 400, 250 give 100, 50. Left of or above the window the result is negative.
            int window_x = 0, window_y = 0;
            SDL_GetGlobalMouseState(x, y);
            SDL_GetWindowPosition(sdl_of(window), &window_x, &window_y);
            *x -= window_x;
            *y -= window_y;
        }
    }

    void cursor_set_client_pos(os_window* window, int x, int y) override
    {
        if (captured_ == window) {
            // Changes the numbers without moving the pointer; the next relative motion is added to
            // them.
            virtual_x_ = x;
            virtual_y_ = y;
        } else {
            SDL_WarpMouseInWindow(sdl_of(window), x, y);
        }
    }

    void collect_events(bool is_input_claimed) override
    {
        // Tests for events and not for video, because another part of the program may have started
        // the events alone.
        if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
        SDL_PumpEvents();
        std::vector<SDL_Event> left_for_input;
        SDL_Event events[EVENT_BATCH];
        int count = 0;
        while ((count = SDL_PeepEvents(events, EVENT_BATCH, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
            for (int i = 0; i < count; ++i) {
                if (is_input_claimed && is_input_event(events[i].type)) {
                    // Set aside until the loop ends. Put back at once, they would be fetched again
                    // and the loop would not finish.
                    left_for_input.push_back(events[i]);
                } else {
                    translate(events[i]);
                }
            }
        }
        // The waiting key goes first, so that it precedes the activation messages which a
        // held-back focus loss queues.
        flush_key();
        flush_focus_loss();
        if (!left_for_input.empty())
            SDL_PeepEvents(left_for_input.data(), static_cast<int>(left_for_input.size()), SDL_ADDEVENT, 0, 0);
    }

    void priority_raise() override { setpriority(PRIO_PROCESS, 0, -10); }

private:
    // Keeps sizes from 1 to 16384, so 0 becomes 1 and 20000 becomes 16384, and the conversion to
    // int cannot overflow.
    static int clamp_size(unsigned size) { return size == 0 ? 1 : (size > 16384 ? 16384 : static_cast<int>(size)); }

    // An id that SDL does not know gives a null SDL window, for which the search returns null.
    os_window* window_of(Uint32 window_id) const { return os_window_find_native(SDL_GetWindowFromID(window_id)); }

    // Input for a window that is not ours (or none) belongs to the focused window.
    os_window* input_window_of(Uint32 window_id) const
    {
        os_window* window = window_of(window_id);
        return window ? window : os_window_focused();
    }

    void queue(os_message_type_t type, os_window* window, Uint32 time_ms, int32_t a = 0, int32_t b = 0)
    {
        os_message_t message;
        message.type = type;
        message.window = window;
        message.a = a;
        message.b = b;
        message.time_ms = time_ms;
        os_window_queue_message(message);
    }

    void translate(const SDL_Event& event)
    {
        if (event.type == SDL_TEXTINPUT) {
            // SDL sends the text behind its key down, so it is added to the key still waiting.
            // Text without a waiting key is dropped.
            if (has_key_) append_text(event.text.text, &key_);
            return;
        }
        // Returns before the flush, since composing text must not part a key from the text that
        // follows.
        if (event.type == SDL_TEXTEDITING) return;
        // Any other event ends the wait for text and keeps the order. Key down, text "a", key up
        // become one OS_MSG_KEY_DOWN with "a" in chars, then OS_MSG_KEY_UP.
        flush_key();
        switch (event.type) {
        case SDL_QUIT:
            queue(OS_MSG_QUIT_REQUEST, nullptr, event.quit.timestamp);
            break;
        case SDL_WINDOWEVENT:
            translate_window(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            translate_key(event.key);
            break;
        case SDL_MOUSEMOTION:
            translate_motion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            translate_button(event.button);
            break;
        case SDL_MOUSEWHEEL:
            translate_wheel(event.wheel);
            break;
        default:
            break;
        }
    }

    void translate_window(const SDL_WindowEvent& event)
    {
        os_window* window = window_of(event.windowID);
        if (!window) return;
        switch (event.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            queue(OS_MSG_PAINT, window, event.timestamp);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            queue(OS_MSG_CLOSE, window, event.timestamp);
            break;
        // SDL sends this event for size changes by the user and by the program alike, so
        // window_place is reported too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            queue(OS_MSG_SIZE, window, event.timestamp, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_MOVED:
            queue(OS_MSG_MOVE, window, event.timestamp, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (is_focus_synthetic_) break;
            // Cancels the held-back loss. When A loses and B gains the focus, the call below
            // queues ACTIVATE 0 for A and ACTIVATE 1 for B, with no ACTIVATE_APP; when A itself
            // regains it, nothing is queued.
            losing_focus_ = nullptr;
            os_window_focus_changed(window);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Held back to the end of the batch: when another of our windows gains the
            // focus right behind, the application keeps it.
            if (!is_focus_synthetic_ && os_window_focused() == window) losing_focus_ = window;
            break;
        default:
            break;
        }
    }

    void translate_key(const SDL_KeyboardEvent& event)
    {
        const uint8_t code = os_keymap_code(event.keysym.scancode);
        // A key without a keyboard code gives no message, and text that follows it is dropped as
        // well, since no key is waiting.
        if (code == 0) return;
        os_message_t message;
        message.type = event.type == SDL_KEYDOWN ? OS_MSG_KEY_DOWN : OS_MSG_KEY_UP;
        message.window = input_window_of(event.windowID);
        message.code = code;
        message.time_ms = event.timestamp;
        if (event.type == SDL_KEYUP) {
            // Needs no wait, as a release types nothing, and translate has already queued any
            // earlier key down.
            os_window_queue_message(message);
            return;
        }
        message.repeat = event.repeat != 0;
        add_key_chars(event.keysym, &message);
        key_ = message;
        has_key_ = true;
    }

    void translate_motion(const SDL_MouseMotionEvent& event)
    {
        // SDL also makes mouse motion out of touches; those copies are skipped.
        if (event.which == SDL_TOUCH_MOUSEID) return;
        os_window* window = captured_ ? captured_ : input_window_of(event.windowID);
        int x = event.x, y = event.y;
        if (captured_) {
            // Adds the relative motion to the virtual position, so 100 with a motion of -5 gives
            // 95. It is not limited to the client area and may become negative.
            virtual_x_ += event.xrel;
            virtual_y_ += event.yrel;
            x = virtual_x_;
            y = virtual_y_;
        }
        queue(OS_MSG_MOUSE_MOVE, window, event.timestamp, x, y);
    }

    void translate_button(const SDL_MouseButtonEvent& event)
    {
        int32_t button = 0;
        switch (event.button) {
        case SDL_BUTTON_LEFT:
            button = OS_MOUSE_LEFT;
            break;
        case SDL_BUTTON_MIDDLE:
            button = OS_MOUSE_MIDDLE;
            break;
        case SDL_BUTTON_RIGHT:
            button = OS_MOUSE_RIGHT;
            break;
        default:
            return;  // the side buttons have no message
        }
        const os_message_type_t type = event.type == SDL_MOUSEBUTTONDOWN ? OS_MSG_BUTTON_DOWN : OS_MSG_BUTTON_UP;
        queue(type, input_window_of(event.windowID), event.timestamp, button);
    }

    void translate_wheel(const SDL_MouseWheelEvent& event)
    {
        float turn = event.preciseY;
        // Undoes the system's reversed scrolling, so that positive still means away from the user.
        if (event.direction == SDL_MOUSEWHEEL_FLIPPED) turn = -turn;
        // Half a notch gives 60 and a full one towards the user -120. A turn that rounds to 0,
        // such as a purely horizontal one, sends no message.
        const int32_t amount = static_cast<int32_t>(std::lround(turn * 120.0f));
        if (amount != 0) queue(OS_MSG_WHEEL, input_window_of(event.windowID), event.timestamp, amount);
    }

    void flush_key()
    {
        if (!has_key_) return;
        has_key_ = false;
        os_window_queue_message(key_);
    }

    void flush_focus_loss()
    {
        if (!losing_focus_) return;
        // The loss counts just if this window is still the focused one; the layer then tells the
        // window and, with no box open, the application.
        if (os_window_focused() == losing_focus_) os_window_focus_changed(nullptr);
        losing_focus_ = nullptr;
    }

    // True until video_init decides, so a message box opened before the video starts uses the
    // layer's own focus handling.
    bool is_focus_synthetic_ = true;
    os_window* captured_ = nullptr;
    int virtual_x_ = 0;
    int virtual_y_ = 0;
    os_message_t key_;  // the key down waiting for its text
    bool has_key_ = false;
    os_window* losing_focus_ = nullptr;
};

sdl_backend_t& sdl_backend()
{
    static sdl_backend_t instance;
    return instance;
}

}  // namespace

os_window_backend_t* os_window_backend_sdl()
{
    return &sdl_backend();
}

SDL_Window* os_window_sdl_window(const os_window* window)
{
    if (!window || !os_video_is_started()) return nullptr;
    // Reads window->native, so the window must still exist. The lookup confirms that the layer
    // lists this very object.
    if (os_window_find_native(window->native) != window) return nullptr;
    // Under another backend native is not an SDL window, and the cast in sdl_of would give a wrong
    // pointer.
    if (os_window_backend_current() != os_window_backend_sdl()) return nullptr;
    return sdl_of(window);
}

uintptr_t os_window_x11_id(const os_window* window)
{
    SDL_Window* sdl = os_window_sdl_window(window);
    if (!sdl || os_video_is_headless()) return 0;
    SDL_SysWMinfo info;
    // SDL checks the version in the structure to learn its layout, so it has to be filled in
    // before the query.
    SDL_VERSION(&info.version);
    // The subsystem tells which member of the union is filled in; x11 may be read just when it
    // says X11.
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    return static_cast<uintptr_t>(info.info.x11.window);
#else
    return 0;
#endif
}

}  // namespace zelvo
