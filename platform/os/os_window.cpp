// The shared half of the window layer: windows in creation order, the focus, the message
// queue, the cursor's show count and the modifier keys. The native half is the installed
// backend (os_window_backend.h).
#include "platform/os/os_window.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/os/os_log.h"
#include "platform/os/os_web_link.h"
#include "platform/os/os_window_backend.h"

namespace zelvo {

namespace {

// Messages one pump hands over at most, so that a procedure that posts a message for
// every message it gets cannot hold the program in the pump.
constexpr unsigned PUMP_LIMIT = 4096;

// One aggregate holds the whole state of the layer, so assigning a fresh layer_t() resets all of
// it at once. The backend pointer is reset too, which is why both places that do this set it again
// right after.
struct layer_t {
    os_window_backend_t* backend = nullptr;  // null until first used: the SDL backend
    unsigned video_count = 0;
    std::vector<os_window*> windows;  // creation order
    os_window* focused = nullptr;
    bool is_app_focused = false;
    bool is_box_open = false;
    // Set while a box is open, so that synthetic focus can return to this window. forget_window
    // clears it when the window goes, or the end of the box would focus a deleted window.
    os_window* focused_before_box = nullptr;
    std::deque<os_message_t> queue;
    int cursor_count = 0;
    unsigned modifiers = 0;
    bool is_input_claimed = false;
    std::vector<uint8_t> icon;  // the windows' icon, blue, green, red, alpha; empty: none
    unsigned icon_width = 0;
    unsigned icon_height = 0;
};

layer_t& layer()
{
    static layer_t instance;
    return instance;
}

// The choice is made at the first use, so a backend installed earlier wins and the SDL backend is
// not even asked for.
os_window_backend_t& backend()
{
    layer_t& l = layer();
    if (!l.backend) l.backend = os_window_backend_sdl();
    return *l.backend;
}

// Compares addresses without reading through the pointer, so null and handles that have left the
// list can be tested. The public window functions rely on this to ignore them.
bool is_listed(const os_window* window)
{
    const std::vector<os_window*>& windows = layer().windows;
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Leaves time_ms at 0, the value for "not known", because the layer and not an SDL event makes
// these messages.
void queue_activation(os_message_type_t type, os_window* window, bool is_active)
{
    os_message_t message;
    message.type = type;
    message.window = window;
    message.a = is_active ? 1 : 0;
    layer().queue.push_back(message);
}

void queue_app_activation(bool is_active)
{
    for (os_window* window : layer().windows) queue_activation(OS_MSG_ACTIVATE_APP, window, is_active);
}

// The application's focus follows the focus of its windows and message boxes.
void update_app_focus(os_window* losing, os_window* gaining)
{
    layer_t& l = layer();
    // Callers change l.focused or is_box_open first; this compares the result with the stored flag
    // to see whether the application's focus changed. Moving from window A to B leaves it true, so
    // the last branch queues ACTIVATE 0 for A and ACTIVATE 1 for B. Moving from A to none with no
    // box open queues ACTIVATE 0 for A, then ACTIVATE_APP 0 for every window.
    const bool is_app_focused = l.focused || l.is_box_open;
    if (is_app_focused && !l.is_app_focused) {
        l.is_app_focused = true;
        queue_app_activation(true);
        if (gaining) queue_activation(OS_MSG_ACTIVATE, gaining, true);
    } else if (!is_app_focused && l.is_app_focused) {
        if (losing) queue_activation(OS_MSG_ACTIVATE, losing, false);
        l.is_app_focused = false;
        // The release of a key held now goes to whichever program has the focus next, so without
        // this its bit would stay set.
        l.modifiers = 0;
        queue_app_activation(false);
    } else {
        if (losing) queue_activation(OS_MSG_ACTIVATE, losing, false);
        if (gaining) queue_activation(OS_MSG_ACTIVATE, gaining, true);
    }
}

// Maps a keyboard code to its modifier bit. Other codes, and the 0 of messages that are not keys,
// give 0, which changes nothing in track_modifiers.
unsigned modifier_of_key(uint8_t code)
{
    switch (code) {
    case 42:
        return OS_MOD_LSHIFT;
    case 54:
        return OS_MOD_RSHIFT;
    case 29:
        return OS_MOD_LCTRL;
    case 157:
        return OS_MOD_RCTRL;
    case 56:
        return OS_MOD_LALT;
    case 184:
        return OS_MOD_RALT;
    default:
        return 0;
    }
}

// Runs when a message is delivered, not when it is queued, so the state matches the message being
// handled. Left shift down (42) gives 0x01, right control down (157) then gives 0x09, and left
// shift up leaves 0x08.
void track_modifiers(const os_message_t& message)
{
    const unsigned bit = modifier_of_key(message.code);
    if (message.type == OS_MSG_KEY_DOWN) layer().modifiers |= bit;
    if (message.type == OS_MSG_KEY_UP) layer().modifiers &= ~bit;
}

void drop_messages_of(const os_window* window)
{
    std::deque<os_message_t>& queue = layer().queue;
    // The remaining messages keep their order. Those without a window, such as the quit request,
    // stay, since the window given here is not null.
    queue.erase(
        std::remove_if(queue.begin(), queue.end(), [window](const os_message_t& m) { return m.window == window; }),
        queue.end());
}

// The window must be in the list, because the iterator found below is erased unchecked;
// os_window_destroy tests that first.
void forget_window(os_window* window)
{
    layer_t& l = layer();
    // Comes before the messages are dropped, because it queues activation messages for this very
    // window. Those are removed with the rest, while the ones for other windows stay.
    if (l.focused == window) os_window_focus_changed(nullptr);
    if (l.focused_before_box == window) l.focused_before_box = nullptr;
    drop_messages_of(window);
    l.windows.erase(std::find(l.windows.begin(), l.windows.end(), window));
    delete window;
}

// Also without our video: another part of the program (the sound) may have started SDL's
// events, whose quit request the program must still see.
void collect_events()
{
    backend().collect_events(layer().is_input_claimed);
}

}  // namespace

void os_window_backend_install(os_window_backend_t* backend)
{
    layer_t& l = layer();
    // Frees the layer's own objects without asking the old backend to destroy the native ones or
    // to stop the video, so the caller must be done with both.
    for (os_window* window : l.windows) delete window;
    l = layer_t();
    l.backend = backend ? backend : os_window_backend_sdl();
}

os_window_backend_t* os_window_backend_current()
{
    return &backend();
}

void os_window_queue_message(const os_message_t& message)
{
    layer().queue.push_back(message);
}

void os_window_focus_changed(os_window* window)
{
    layer_t& l = layer();
    // Null passes, as it means that no window of ours has the focus; a window that is not listed
    // is ignored.
    if (window && !is_listed(window)) return;
    // A focus reported twice would otherwise send its activation messages twice.
    if (window == l.focused) return;
    os_window* losing = l.focused;
    // Must be stored before the call below, which reads l.focused to decide whether the
    // application still has the focus.
    l.focused = window;
    update_app_focus(losing, window);
}

os_window* os_window_find_native(const void* native)
{
    // A window is listed before its native object exists, so a search for null would match one
    // that is still being created.
    if (!native) return nullptr;
    for (os_window* window : layer().windows) {
        if (window->native == native) return window;
    }
    return nullptr;
}

os_window* os_window_focused()
{
    return layer().focused;
}

void os_window_message_box_begin()
{
    layer_t& l = layer();
    l.is_box_open = true;
    // Saved before the synthetic focus change below sets l.focused to null.
    l.focused_before_box = l.focused;
    // Gives the application the focus if none of its windows had it, since an open box counts. No
    // window gains or loses anything here, hence the two nulls.
    update_app_focus(nullptr, nullptr);
    if (backend().is_focus_synthetic()) os_window_focus_changed(nullptr);
}

// What arose while the box was open is taken while it still counts as focused, so that
// the focus it took from our window stays the application's.
void os_window_message_box_end()
{
    layer_t& l = layer();
    collect_events();
    l.is_box_open = false;
    // The window takes the focus back before the application's focus is judged again, so no
    // ACTIVATE_APP is sent, just ACTIVATE 1 for that window. Otherwise the application loses the
    // focus here unless a window of ours has it by now.
    if (backend().is_focus_synthetic() && l.focused_before_box) {
        os_window_focus_changed(l.focused_before_box);
    } else {
        update_app_focus(nullptr, nullptr);
    }
    l.focused_before_box = nullptr;
}

bool os_video_init(const char* app_name)
{
    layer_t& l = layer();
    // The backend is started by the first call alone. A failure leaves the count at 0, so a later
    // call tries again and needs no shutdown for the failed one.
    if (l.video_count == 0 && !backend().video_init(app_name ? app_name : "")) return false;
    ++l.video_count;
    return true;
}

// With a count of 2, the first call just lowers it to 1 and the second does the work. Windows go
// newest first through os_window_destroy, each call shortening the list, and before the backend
// stops the video they live on.
void os_video_shutdown()
{
    layer_t& l = layer();
    if (l.video_count == 0) return;
    if (--l.video_count > 0) return;
    while (!l.windows.empty()) os_window_destroy(l.windows.back());
    backend().video_shutdown();
    // The reset below would otherwise drop an installed backend, and the next use would silently
    // switch to SDL.
    os_window_backend_t* kept = l.backend;
    l = layer_t();
    l.backend = kept;
}

bool os_video_is_started()
{
    return layer().video_count > 0;
}

bool os_video_is_headless()
{
    return backend().is_headless();
}

bool os_video_set_icon(const uint8_t* bgra, unsigned width, unsigned height)
{
    constexpr unsigned ICON_MAX_SIDE = 256;
    layer_t& l = layer();
    if (l.video_count == 0) {
        os_log(OS_LOG_ERROR, "[sys] can not set the window icon: the video is not started");
        return false;
    }
    if (!bgra || width == 0 || height == 0 || width > ICON_MAX_SIDE || height > ICON_MAX_SIDE) {
        os_log(OS_LOG_ERROR, "[sys] a window icon of %ux%u pixels is refused", width, height);
        return false;
    }
    // Kept as a copy because windows created later need it too. An icon of 32 x 32 takes 4096
    // bytes, the largest, 256 x 256, takes 262144.
    l.icon.assign(bgra, bgra + size_t(width) * height * 4);
    l.icon_width = width;
    l.icon_height = height;
    // Attached windows belong to another part of the program, so their icon is left alone.
    for (os_window* window : l.windows)
        if (!window->is_attached) backend().window_set_icon(window, l.icon.data(), width, height);
    return true;
}

os_window* os_window_create(const char* title, unsigned width, unsigned height, unsigned flags)
{
    layer_t& l = layer();
    if (l.video_count == 0) {
        os_log(OS_LOG_ERROR, "[sys] can not create a window: the video is not started");
        return nullptr;
    }
    os_window* window = new os_window();
    // Listed before the backend is called, because os_window_focus_changed ignores windows that
    // are not listed. On failure pop_back takes this same entry off again, which holds as long as
    // the backend adds no window meanwhile.
    l.windows.push_back(window);
    window->native = backend().window_create(window, title ? title : "", width, height, flags);
    if (!window->native) {
        l.windows.pop_back();
        delete window;
        return nullptr;
    }
    // A minimised window counts as shown, so raising it may give it the synthetic focus.
    window->is_shown = (flags & OS_WINDOW_SHOWN_MINIMISED) != 0;
    if (!l.icon.empty()) backend().window_set_icon(window, l.icon.data(), l.icon_width, l.icon_height);
    return window;
}

os_window* os_window_attach(uintptr_t native_window)
{
    layer_t& l = layer();
    if (l.video_count == 0 || backend().is_headless()) return nullptr;
    os_window* window = new os_window();
    l.windows.push_back(window);
    window->native = backend().window_attach(window, native_window);
    if (!window->native) {
        l.windows.pop_back();
        delete window;
        return nullptr;
    }
    window->is_attached = true;
    window->is_shown = true;
    return window;
}

void os_window_destroy(os_window* window)
{
    if (!is_listed(window)) return;
    // The backend still needs window->native, so it goes first; forget_window deletes the object,
    // and the handle must not be used afterwards.
    backend().window_destroy(window);
    forget_window(window);
}

void os_window_show(os_window* window)
{
    if (!is_listed(window)) return;
    window->is_shown = true;
    backend().window_show(window, true);
}

void os_window_hide(os_window* window)
{
    if (!is_listed(window)) return;
    window->is_shown = false;
    backend().window_show(window, false);
    // Without a window system nobody reports the loss, so the layer does it. Showing a window has
    // no counterpart: it takes os_window_raise to focus it.
    if (backend().is_focus_synthetic() && layer().focused == window) os_window_focus_changed(nullptr);
}

void os_window_raise(os_window* window)
{
    if (!is_listed(window)) return;
    backend().window_raise(window);
    if (backend().is_focus_synthetic() && window->is_shown) os_window_focus_changed(window);
}

void os_window_set_title(os_window* window, const char* title)
{
    if (is_listed(window)) backend().window_set_title(window, title ? title : "");
}

void os_window_place(os_window* window, unsigned width, unsigned height, bool full_screen)
{
    if (is_listed(window)) backend().window_place(window, width, height, full_screen);
}

void os_window_move(os_window* window, int x, int y)
{
    if (is_listed(window)) backend().window_move(window, x, y);
}

bool os_window_get_client_size(const os_window* window, unsigned* width, unsigned* height)
{
    unsigned w = 0, h = 0;
    const bool is_known = is_listed(window);
    if (is_known) backend().window_get_client_size(window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return is_known;
}

bool os_window_has_focus(const os_window* window)
{
    // Without the null test, a null window would seem focused whenever no window is.
    return window && layer().focused == window;
}

void os_mouse_capture(os_window* window, bool is_captured)
{
    if (is_listed(window)) backend().mouse_capture(window, is_captured);
}

int os_cursor_show(bool show)
{
    layer_t& l = layer();
    // The backend is called just when the count crosses between -1 and 0. Two hides from 0 give -1
    // and -2 and one call; of two shows after that, the one reaching 0 calls again.
    const bool was_visible = l.cursor_count >= 0;
    l.cursor_count += show ? 1 : -1;
    const bool is_visible = l.cursor_count >= 0;
    if (is_visible != was_visible) backend().cursor_set_visible(is_visible);
    return l.cursor_count;
}

void os_cursor_get_screen_pos(int* x, int* y)
{
    // Locals give the backend valid pointers even when the caller passes null for a value it does
    // not need.
    int px = 0, py = 0;
    backend().cursor_get_screen_pos(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void os_cursor_set_screen_pos(int x, int y)
{
    backend().cursor_set_screen_pos(x, y);
}

void os_cursor_get_client_pos(const os_window* window, int* x, int* y)
{
    int px = 0, py = 0;
    if (is_listed(window)) backend().cursor_get_client_pos(window, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void os_cursor_set_client_pos(os_window* window, int x, int y)
{
    if (is_listed(window)) backend().cursor_set_client_pos(window, x, y);
}

void os_events_pump(os_window_proc_fn proc, void* context)
{
    layer_t& l = layer();
    collect_events();
    os_web_link_reap_children();
    // Messages beyond the limit stay queued, in order, for the next pump.
    for (unsigned delivered = 0; delivered < PUMP_LIMIT && !l.queue.empty(); ++delivered) {
        // Copied and removed before the procedure runs, because that may post messages, destroy
        // windows or shut the video down, each of which changes the queue.
        const os_message_t message = l.queue.front();
        l.queue.pop_front();
        // Done before the procedure is called, so os_keyboard_modifiers already counts this key.
        // It also happens when proc is null and the messages are merely discarded.
        track_modifiers(message);
        if (proc) proc(context, message);
    }
}

void os_post_message(const os_message_t& message)
{
    // Moves the backend's waiting events into the queue first; otherwise this message would
    // overtake them.
    collect_events();
    layer().queue.push_back(message);
}

void os_set_input_claimed(bool is_claimed)
{
    // Takes effect with the next collection of events; messages already translated are still
    // delivered.
    layer().is_input_claimed = is_claimed;
}

bool os_is_input_claimed()
{
    return layer().is_input_claimed;
}

unsigned os_keyboard_modifiers()
{
    return layer().modifiers;
}

void os_priority_raise()
{
    backend().priority_raise();
}

}  // namespace zelvo
