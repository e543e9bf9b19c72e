/*
 * Stands in for the window system in tests: each backend call that acts is written down as one
 * line of text and applied to plain fields that a test can read back. The constructor puts the
 * object under the window layer, so calls made through the layer land here, while inject and
 * set_focus send messages and focus changes the other way. Creating or attaching a window adds a
 * heap record keyed by the layer's window pointer, which later calls look up and window_destroy
 * frees. Refused calls are logged too, but leave no record.
 */
#include "platform/os/testing/os_window_fake.h"

#include <algorithm>

namespace zelvo {

os_window_fake_t::os_window_fake_t()
{
    os_window_backend_install(this);
}

os_window_fake_t::~os_window_fake_t()
{
    // The layer lets go of this backend first, and only then are the records of windows that the
    // test left open freed.
    os_window_backend_install(nullptr);
    for (auto& [window, record] : windows_) delete record;
}

os_window_fake_t::window_t* os_window_fake_t::find(const os_window* window)
{
    for (auto& [known, record] : windows_) {
        if (known == window) return record;
    }
    return nullptr;
}

std::vector<os_window*> os_window_fake_t::windows() const
{
    std::vector<os_window*> list;
    for (const auto& entry : windows_) list.push_back(entry.first);
    return list;
}

std::vector<std::string> os_window_fake_t::take_calls()
{
    std::vector<std::string> taken;
    // Swapping with an empty list hands over the lines and empties calls in one step.
    taken.swap(calls);
    return taken;
}

void os_window_fake_t::inject(const os_message_t& message)
{
    os_window_queue_message(message);
}

void os_window_fake_t::set_focus(os_window* window)
{
    os_window_focus_changed(window);
}

std::string os_window_fake_t::name_of(const os_window* window)
{
    const window_t* record = find(window);
    // A window without a record, such as one already destroyed, is written as a bare ?, which the
    // quotes keep apart from a window titled ?.
    return record ? "'" + record->title + "'" : "?";
}

bool os_window_fake_t::video_init(const char* app_name)
{
    record(std::string("video init '") + app_name + "'" + (refuses_video ? " refused" : ""));
    return !refuses_video;
}

void os_window_fake_t::video_shutdown()
{
    record("video shutdown");
}

void* os_window_fake_t::window_create(os_window* window, const char* title, unsigned width, unsigned height,
                                      unsigned flags)
{
    const bool is_full_screen = (flags & OS_WINDOW_FULL_SCREEN) != 0;
    record("create '" + std::string(title) + "' " + std::to_string(width) + "x" + std::to_string(height) +
           (is_full_screen ? " full screen" : " framed") + ((flags & OS_WINDOW_GL) ? " gl" : "") +
           ((flags & OS_WINDOW_SHOWN_MINIMISED) ? " minimised" : "") + (refuses_windows ? " refused" : ""));
    if (refuses_windows) return nullptr;
    window_t* created = new window_t();
    created->title = title;
    created->width = width;
    created->height = height;
    created->flags = flags;
    created->is_full_screen = is_full_screen;
    // A new window counts as hidden until window_show, except that one asked for minimised starts
    // both shown and minimised.
    created->is_shown = created->is_minimised = (flags & OS_WINDOW_SHOWN_MINIMISED) != 0;
    // The record lives on the heap, so the pointer returned here stays good when windows_ grows.
    windows_.emplace_back(window, created);
    return created;
}

void* os_window_fake_t::window_attach(os_window* window, uintptr_t native_window)
{
    record("attach " + std::to_string(native_window) + (refuses_windows ? " refused" : ""));
    if (refuses_windows) return nullptr;
    window_t* attached = new window_t();
    attached->title = "attached " + std::to_string(native_window);
    // The native window is not looked at, so the size is 64 by 48 whatever its real one.
    attached->width = 64;
    attached->height = 48;
    attached->is_attached = attached->is_shown = true;
    windows_.emplace_back(window, attached);
    return attached;
}

void os_window_fake_t::window_destroy(os_window* window)
{
    // The line is written while the record still exists, since name_of takes the title from it.
    record("destroy " + name_of(window));
    // The capture ends with its window, without a "capture" line in calls.
    if (captured == window) captured = nullptr;
    auto at = std::find_if(windows_.begin(), windows_.end(), [window](const auto& e) { return e.first == window; });
    if (at == windows_.end()) return;
    delete at->second;
    windows_.erase(at);
}

void os_window_fake_t::window_show(os_window* window, bool is_shown)
{
    // Logging comes before the if, inside which the name record means the window's record and no
    // longer the method.
    record((is_shown ? "show " : "hide ") + name_of(window));
    if (window_t* record = find(window)) {
        record->is_shown = is_shown;
        record->is_minimised = false;
    }
}

void os_window_fake_t::window_raise(os_window* window)
{
    record("raise " + name_of(window));
}

void os_window_fake_t::window_set_title(os_window* window, const char* title)
{
    // The old title serves as the name, since the record changes afterwards: renaming A to B logs
    // "title 'A' 'B'".
    record("title " + name_of(window) + " '" + title + "'");
    if (window_t* record = find(window)) record->title = title;
}

void os_window_fake_t::window_set_icon(os_window* window, const uint8_t* bgra, unsigned width, unsigned height)
{
    // Widening to size_t before multiplying keeps the byte count from wrapping in unsigned; 16 by
    // 8 pixels copy 512 bytes, which bgra must hold.
    last_icon.assign(bgra, bgra + size_t(width) * height * 4);
    record("icon " + name_of(window) + " " + std::to_string(width) + "x" + std::to_string(height));
}

void os_window_fake_t::window_place(os_window* window, unsigned width, unsigned height, bool full_screen)
{
    record("place " + name_of(window) + " " + std::to_string(width) + "x" + std::to_string(height) +
           (full_screen ? " full screen" : " framed"));
    if (window_t* record = find(window)) {
        record->width = width;
        record->height = height;
        record->is_full_screen = full_screen;
    }
}

void os_window_fake_t::window_move(os_window* window, int x, int y)
{
    record("move " + name_of(window) + " " + std::to_string(x) + "," + std::to_string(y));
    if (window_t* record = find(window)) {
        record->x = x;
        record->y = y;
    }
}

void os_window_fake_t::window_get_client_size(const os_window* window, unsigned* width, unsigned* height)
{
    // For a window without a record both outputs keep what the caller put there.
    if (window_t* record = find(window)) {
        *width = record->width;
        *height = record->height;
    }
}

void os_window_fake_t::mouse_capture(os_window* window, bool is_captured)
{
    record("capture " + name_of(window) + (is_captured ? " on" : " off"));
    // A new capture replaces the holder at once, but a release counts only from the holder, so a
    // late release by A leaves B's capture alone.
    if (is_captured) {
        captured = window;
    } else if (captured == window) {
        captured = nullptr;
    }
}

void os_window_fake_t::cursor_set_visible(bool is_visible)
{
    record(is_visible ? "cursor shown" : "cursor hidden");
    is_cursor_visible = is_visible;
}

void os_window_fake_t::cursor_get_screen_pos(int* x, int* y)
{
    *x = screen_x;
    *y = screen_y;
}

void os_window_fake_t::cursor_set_screen_pos(int x, int y)
{
    record("screen pos " + std::to_string(x) + "," + std::to_string(y));
    screen_x = x;
    screen_y = y;
}

void os_window_fake_t::cursor_get_client_pos(const os_window*, int* x, int* y)
{
    *x = client_x;
    *y = client_y;
}

void os_window_fake_t::cursor_set_client_pos(os_window* window, int x, int y)
{
    record("client pos " + name_of(window) + " " + std::to_string(x) + "," + std::to_string(y));
    // Screen and client positions are kept apart: setting one does not move the other, so a test
    // that needs both must set both.
    client_x = x;
    client_y = y;
}

void os_window_fake_t::priority_raise()
{
    record("priority high");
    is_priority_raised = true;
}

}  // namespace zelvo
