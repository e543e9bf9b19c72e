/*
 * Keeps the host's windows in a fixed table of records and turns the window layer's messages into
 * changes of that table, of input activity and into the quit command. Creating or attaching a
 * window takes a record, and destroying or detaching it gives the record back; calls that take a
 * window go through resolve, where null means the current rendering window. Messages are pumped
 * into procedure, which finds the record by its native window. The state is one shared instance
 * without locking. oswindow_init has to come before windows are created, and oswindow_shutdown
 * ends those that remain.
 */
#include "host/oswindow.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/cmd_registry.h"
#include "host/oswindow_input.h"
#include "host/oswindow_legacy_input.h"
#include "platform/os/os_window.h"
#include "zxcore/files/fs.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

const char* const DEFAULT_TITLE = "Zelvox";
const char* const ATTACHED_TITLE = "<attached_window>";

// The host's windows: the fixed table with its mask of used records, the main window and
// the current rendering window, the application's state and the tracked cursor. Lives for
// the whole program.
struct window_host_t {
    oswindow_t records[OSWINDOW_MAX];
    // Bit i is set while records[i] is in use, so OSWINDOW_MAX must not exceed the number of bits
    // in an unsigned.
    unsigned used_mask = 0;
    oswindow_t* main = nullptr;
    // What a null window argument stands for. The latest rendering window created or attached
    // takes this place; when it is freed, null is left and no other window moves up.
    oswindow_t* current_render = nullptr;
    bool is_started = false;
    bool is_app_active = false;
    // While set, activation messages are dropped, not kept for later.
    bool are_reactions_held = false;
    oswindow_cursor_t cursor;
    oswindow_input_t* input = nullptr;
    oswindow_legacy_input_t legacy;
};

window_host_t& host()
{
    static window_host_t instance;
    return instance;
}

bool is_render_kind(int kind)
{
    return kind == OSWINDOW_RENDER || kind == OSWINDOW_RENDER_ALT;
}

// The two rendering kinds count as one, so a search for either can find a window of the other.
bool is_same_kind(int a, int b)
{
    return a == b || (is_render_kind(a) && is_render_kind(b));
}

unsigned index_of(const oswindow_t* window)
{
    return static_cast<unsigned>(window - host().records);
}

bool is_used(const oswindow_t* window)
{
    const window_host_t& h = host();
    if (window < h.records || window >= h.records + OSWINDOW_MAX) return false;
    return (h.used_mask & (1u << index_of(window))) != 0;
}

// The record a window argument means: null for the current rendering window.
oswindow_t* resolve(oswindow_t* window, const char* caller)
{
    // This may itself be null, without a log line, so callers test the result even when they
    // passed null.
    if (!window) return host().current_render;
    if (is_used(window)) return window;
    error("[sys] %s: %p is no window of the host", caller, static_cast<void*>(window));
    return nullptr;
}

oswindow_t* take_record()
{
    window_host_t& h = host();
    for (unsigned i = 0; i < OSWINDOW_MAX; ++i) {
        // The lowest free record is taken, so a pointer kept past its window's end may come to
        // name a different window.
        if (h.used_mask & (1u << i)) continue;
        h.used_mask |= 1u << i;
        oswindow_t* window = &h.records[i];
        *window = oswindow_t{};
        return window;
    }
    error("[sys] Can not create more windows - already %u windows exist.", OSWINDOW_MAX);
    return nullptr;
}

// Expects the native window to be gone or never made: only the pointer is cleared here. Dropping
// current_render and main keeps a later null argument from resolving to a free record.
void free_record(oswindow_t* window)
{
    window_host_t& h = host();
    if (h.current_render == window) h.current_render = nullptr;
    if (h.main == window) h.main = nullptr;
    window->title.assign(string::EMPTY);
    window->native = nullptr;
    window->capture_count = 0;
    h.used_mask &= ~(1u << index_of(window));
}

oswindow_t* record_of(const os_window* native)
{
    if (!native) return nullptr;
    window_host_t& h = host();
    for (unsigned i = 0; i < OSWINDOW_MAX; ++i) {
        if ((h.used_mask & (1u << i)) && h.records[i].native == native) return &h.records[i];
    }
    return nullptr;
}

void set_input_active(bool is_active)
{
    if (host().input) host().input->set_active(is_active);
}

void bring_to_front(oswindow_t* window)
{
    os_window_show(window->native);
    os_window_raise(window->native);
}

// The application regained the focus: the rendering window comes forward; one of kind 3
// is only raised and focused, not shown again.
void bring_back(oswindow_t* window)
{
    if (window->kind == OSWINDOW_RENDER_ALT) {
        os_window_raise(window->native);
    } else {
        bring_to_front(window);
    }
}

void close_rendering_window()
{
    _cmd_execute("quit", CMD_NO_QUEUE);
    os_priority_raise();
}

// Follows the focus of rendering windows; other kinds, and windows without a record, leave the
// input alone. Losing the focus also resets the input's impulses.
void on_activate(oswindow_t* window, bool is_active)
{
    if (!window || !is_render_kind(window->kind)) return;
    if (is_active) {
        set_input_active(true);
        bring_to_front(window);
    } else {
        set_input_active(false);
        if (host().input) host().input->reset_impulses();
    }
}

void on_activate_app(oswindow_t* window, bool is_active)
{
    window_host_t& h = host();
    if (!window) return;
    // A placeholder counts on activation, standing in for the current rendering window, which then
    // comes forward. On deactivation just a rendering window clears the flag, so a placeholder
    // losing the focus changes nothing.
    if (is_active && (is_render_kind(window->kind) || window->kind == OSWINDOW_PLACEHOLDER)) {
        h.is_app_active = true;
        oswindow_t* render = is_render_kind(window->kind) ? window : h.current_render;
        if (render) bring_back(render);
    } else if (!is_active && is_render_kind(window->kind)) {
        h.is_app_active = false;
    }
}

void on_size(oswindow_t* window, int32_t width, int32_t height)
{
    // A minimised window reports 0 x 0; the client size is divided by, so it stays.
    if (!window || width <= 0 || height <= 0) return;
    window->width = static_cast<unsigned>(width);
    window->height = static_cast<unsigned>(height);
}

// The host's window procedure.
void procedure(void*, const os_message_t& message)
{
    window_host_t& h = host();
    oswindow_t* window = record_of(message.window);
    // Input is handled before the other messages: one whose window has no record goes to the
    // current rendering window, which may be null.
    if (oswindow_legacy_input_t::is_input_message(message)) {
        h.legacy.handle(message, h.input, window ? window : h.current_render, &h.cursor);
        return;
    }
    const bool is_activation = message.type == OS_MSG_ACTIVATE || message.type == OS_MSG_ACTIVATE_APP;
    // Activation messages end here for good; closing, sizing and quitting still get through while
    // reactions are held.
    if (is_activation && h.are_reactions_held) return;
    switch (message.type) {
    case OS_MSG_ACTIVATE:
        on_activate(window, message.a != 0);
        break;
    case OS_MSG_ACTIVATE_APP:
        on_activate_app(window, message.a != 0);
        break;
    case OS_MSG_CLOSE:
        // A close request destroys nothing by itself; it is answered with the quit command, and
        // for other kinds it is ignored.
        if (window && is_render_kind(window->kind)) close_rendering_window();
        break;
    case OS_MSG_QUIT_REQUEST:
        if (h.current_render) {
            close_rendering_window();
        } else {
            _cmd_execute("quit", CMD_NO_QUEUE);
        }
        break;
    case OS_MSG_SIZE:
        on_size(window, message.a, message.b);
        break;
    case OS_MSG_SIZE_MOVE_BEGIN:
        // Input is off while the user moves or resizes a window, and on again at the end,
        // whichever window the message named.
        set_input_active(false);
        break;
    case OS_MSG_SIZE_MOVE_END:
        set_input_active(true);
        break;
    default:
        break;
    }
}

unsigned flags_of(int kind, bool full_screen)
{
    unsigned flags = full_screen ? OS_WINDOW_FULL_SCREEN : 0u;
    if (is_render_kind(kind)) flags |= OS_WINDOW_GL;
    if (kind == OSWINDOW_PLACEHOLDER) flags |= OS_WINDOW_SHOWN_MINIMISED;
    return flags;
}

// Releases every capture the window holds.
void release_all_captures(oswindow_t* window)
{
    // Nested captures collapse into one release: a count of 3 is set to 1 and
    // oswindow_release_cursor takes it to 0, which frees the mouse and restores the cursor. A
    // count of 0 must leave early, or setting it to 1 would release a capture that was not made.
    // The record has to be in use still, as that call resolves it.
    if (window->capture_count == 0) return;
    window->capture_count = 1;
    oswindow_release_cursor(window);
}

// The pixels of a ".tga" image as the window layer takes them: four bytes (blue, green,
// red, alpha) a pixel, rows from the top. False, logged, for an image that cannot be read.
bool read_icon(const char* path, std::vector<uint8_t>* bgra, unsigned* width, unsigned* height)
{
    file_t* file = fs_open(string(path), FS_TYPE_TREE);
    if (!file) {
        warning("[sys] The window icon '%s' can not be opened.", path);
        return false;
    }
    std::vector<uint8_t> bytes(file->size());
    const bool is_read = bytes.empty() || file->read(bytes.data(), uint32_t(bytes.size()));
    delete file;
    const hbmp_type_t type = is_read ? tga_type(bytes.data(), bytes.size()) : HBMP_NONE;
    *width = tga_x_size(bytes.data(), bytes.size());
    *height = tga_y_size(bytes.data(), bytes.size());
    // Other image types get size 0, which leaves pixels empty and ends in the warning below.
    const unsigned pixel_size = type == HBMP_BGR || type == HBMP_BGRA ? hbmp_pixel_size(type) : 0;
    std::vector<uint8_t> pixels(size_t(*width) * *height * pixel_size);
    if (!pixel_size || pixels.empty() || !tga_decompress(pixels.data(), bytes.data(), bytes.size())) {
        warning("[sys] The window icon '%s' is no true-colour TGA image.", path);
        return false;
    }
    // Rows are stored from the bottom unless the descriptor's origin bit says the top.
    constexpr uint8_t ORIGIN_TOP = 0x20;
    const bool is_top_first = (bytes[17] & ORIGIN_TOP) != 0;
    bgra->resize(size_t(*width) * *height * 4);
    for (unsigned y = 0; y < *height; ++y) {
        // In a 32-row image stored from the bottom, output row 0 is read from stored row 31 and
        // output row 31 from stored row 0.
        const uint8_t* row = pixels.data() + size_t(is_top_first ? y : *height - 1 - y) * *width * pixel_size;
        uint8_t* out = bgra->data() + size_t(y) * *width * 4;
        for (unsigned x = 0; x < *width; ++x, row += pixel_size, out += 4) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
            out[3] = pixel_size == 4 ? row[3] : 255;
        }
    }
    return true;
}

// The icon of the class: the image that stands for the module's icon resource.
void set_class_icon(const char* module, int number)
{
    char path[256];
    // Module "abc" with number 2 gives /system/icon/abc_2.tga; a path longer than 255 characters
    // is cut, not written past the buffer.
    std::snprintf(path, sizeof path, "/system/icon/%s_%d.tga", module, number);
    std::vector<uint8_t> bgra;
    unsigned width = 0, height = 0;
    if (read_icon(path, &bgra, &width, &height)) os_video_set_icon(bgra.data(), width, height);
}

}  // namespace

void oswindow_bind_input(oswindow_input_t* input)
{
    host().input = input;
}

bool oswindow_init(const string& title, const string& icon_module, int icon_number)
{
    window_host_t& h = host();
    if (h.is_started) {
        warning("[sys] oswindow_init: the windows are started already");
        return true;
    }
    if (!os_video_init("zelvox")) {
        error("[sys] Window class registration failed.");
        return false;
    }
    h.is_started = true;
    h.is_app_active = false;
    // oswindow_create borrows the main window's title for an empty one, but there is no main
    // window yet, so the default is put in here.
    const string main_title = title.is_empty() ? string(DEFAULT_TITLE) : title;
    oswindow_t* main = oswindow_create(OSWINDOW_MAIN, main_title, 0, 1, 1, false);
    if (!main) {
        h.is_started = false;
        os_video_shutdown();
        return false;
    }
    h.main = main;
    if (!icon_module.is_empty()) set_class_icon(icon_module.c_str(), icon_number);
    return true;
}

void oswindow_shutdown()
{
    window_host_t& h = host();
    if (!h.is_started) return;
    // The main window is passed over here and goes after the others; the window layer is shut down
    // only once the recorded windows have been given back.
    for (unsigned i = 0; i < OSWINDOW_MAX; ++i) {
        oswindow_t* window = &h.records[i];
        if (!is_used(window) || window == h.main) continue;
        if (window->is_attached) {
            oswindow_detach(window);
        } else {
            oswindow_destroy(window);
        }
    }
    if (h.main) oswindow_destroy(h.main);
    h.is_started = false;
    h.is_app_active = false;
    os_video_shutdown();
}

oswindow_t* oswindow_create(int kind, const string& title, int, unsigned width, unsigned height, bool full_screen)
{
    window_host_t& h = host();
    if (kind < OSWINDOW_RENDER || kind > OSWINDOW_PLACEHOLDER) {
        error("[sys] oswindow_create: there is no window kind %d", kind);
        return nullptr;
    }
    oswindow_t* window = take_record();
    if (!window) return nullptr;
    window->title.assign(title.is_empty() && h.main ? static_cast<const string&>(h.main->title) : title);
    window->native = os_window_create(window->title.c_str(), width, height, flags_of(kind, full_screen));
    if (!window->native) {
        error("[sys] Window creation failed.");
        free_record(window);
        return nullptr;
    }
    window->kind = kind;
    window->width = width;
    window->height = height;
    window->is_full_screen = full_screen;
    if (full_screen) os_cursor_show(false);
    if (is_render_kind(kind)) h.current_render = window;
    // The record is complete by now, which matters because procedure looks it up by native window
    // and reads its kind while the messages are handled.
    if (kind == OSWINDOW_MAIN || kind == OSWINDOW_PLACEHOLDER) oswindow_process_message_queue();
    return window;
}

void oswindow_destroy(oswindow_t* window)
{
    window = resolve(window, "oswindow_destroy");
    if (!window) return;
    // The capture goes first, since releasing it needs the native window; showing the cursor then
    // undoes the hiding done when a full-screen window was created.
    release_all_captures(window);
    if (window->is_full_screen) os_cursor_show(true);
    os_window_destroy(window->native);
    free_record(window);
}

oswindow_t* oswindow_attach(int kind, uintptr_t native_window)
{
    oswindow_t* window = take_record();
    if (!window) return nullptr;
    window->native = os_window_attach(native_window);
    if (!window->native) {
        error("[sys] Can not attach the native window 0x%lx.", static_cast<unsigned long>(native_window));
        free_record(window);
        return nullptr;
    }
    window->title.assign(string(ATTACHED_TITLE));
    window->is_attached = true;
    window->kind = kind;
    os_window_get_client_size(window->native, &window->width, &window->height);
    if (is_render_kind(kind)) host().current_render = window;
    return window;
}

void oswindow_detach(oswindow_t* window)
{
    window = resolve(window, "oswindow_detach");
    if (!window) return;
    // Refused for windows the host created, so null works only when the current rendering window
    // was attached.
    if (!window->is_attached) {
        error("[sys] oswindow_detach: '%s' was not attached; destroy it instead", window->title.c_str());
        return;
    }
    release_all_captures(window);
    os_window_destroy(window->native);
    free_record(window);
}

oswindow_t* oswindow_get_window(int kind)
{
    window_host_t& h = host();
    for (unsigned i = 0; i < OSWINDOW_MAX; ++i) {
        if ((h.used_mask & (1u << i)) && is_same_kind(h.records[i].kind, kind)) return &h.records[i];
    }
    return nullptr;
}

void oswindow_show(oswindow_t* window)
{
    if ((window = resolve(window, "oswindow_show"))) os_window_show(window->native);
}

void oswindow_hide(oswindow_t* window)
{
    if ((window = resolve(window, "oswindow_hide"))) os_window_hide(window->native);
}

void oswindow_set_properties(oswindow_t* window, unsigned width, unsigned height)
{
    window = resolve(window, "oswindow_set_properties");
    if (!window) return;
    window->width = width;
    window->height = height;
    os_window_place(window->native, width, height, window->is_full_screen);
}

void oswindow_get_properties(oswindow_t* window, unsigned* width, unsigned* height)
{
    window = resolve(window, "oswindow_get_properties");
    if (width) *width = window ? window->width : 0;
    if (height) *height = window ? window->height : 0;
}

void oswindow_move_to(oswindow_t* window, int x, int y)
{
    if ((window = resolve(window, "oswindow_move_to"))) os_window_move(window->native, x, y);
}

void oswindow_set_title(oswindow_t* window, const string& title)
{
    window = resolve(window, "oswindow_set_title");
    if (!window) return;
    window->title.assign(title);
    os_window_set_title(window->native, window->title.c_str());
}

// Swaps what is on screen: the current rendering window comes forward and the main window is
// hidden, then pending messages are handled at once. Which record is the main window does not
// change.
void oswindow_activate_main_window()
{
    window_host_t& h = host();
    if (h.current_render) bring_to_front(h.current_render);
    if (h.main) os_window_hide(h.main->native);
    oswindow_process_message_queue();
}

void oswindow_process_message_queue()
{
    os_events_pump(procedure, nullptr);
}

bool oswindow_is_application_active()
{
    return host().is_app_active;
}

void oswindow_hold_reactions(bool is_held)
{
    host().are_reactions_held = is_held;
}

void oswindow_capture_cursor(oswindow_t* window)
{
    window = resolve(window, "oswindow_capture_cursor");
    // Captures nest: only the step from 0 to 1 takes the mouse, saves the screen position and
    // hides the cursor. Later ones just raise the count, so the saved position stays that of the
    // first.
    if (!window || window->capture_count++ > 0) return;
    window_host_t& h = host();
    os_mouse_capture(window->native, true);
    os_cursor_get_screen_pos(&window->saved_cursor_x, &window->saved_cursor_y);
    os_cursor_show(false);
    os_cursor_get_client_pos(window->native, &h.cursor.x, &h.cursor.y);
}

void oswindow_release_cursor(oswindow_t* window)
{
    window = resolve(window, "oswindow_release_cursor");
    // The test for 0 comes before the decrement, so a release without a capture leaves the count
    // at 0. With 2 captures the first release stops here, and the second gives the mouse back and
    // restores the position.
    if (!window || window->capture_count == 0 || --window->capture_count > 0) return;
    os_mouse_capture(window->native, false);
    os_cursor_set_screen_pos(window->saved_cursor_x, window->saved_cursor_y);
    os_cursor_show(true);
}

void oswindow_centre_cursor(oswindow_t* window)
{
    window = resolve(window, "oswindow_centre_cursor");
    if (!window) return;
    window_host_t& h = host();
    // The tracked position moves together with the real cursor; otherwise the next
    // oswindow_frame_pump could still see the old distance and centre again.
    h.cursor.x = static_cast<int>(window->width / 2);
    h.cursor.y = static_cast<int>(window->height / 2);
    os_cursor_set_client_pos(window->native, h.cursor.x, h.cursor.y);
}

void oswindow_frame_pump()
{
    window_host_t& h = host();
    oswindow_process_message_queue();
    // Read after pumping, as a handled message may have changed or cleared the current rendering
    // window.
    oswindow_t* window = h.current_render;
    if (!window || window->capture_count == 0 || !h.input) return;
    if (!h.input->is_active() || !h.input->mouse_reports_delta()) return;
    const int dx = std::abs(h.cursor.x - static_cast<int>(window->width / 2));
    const int dy = std::abs(h.cursor.y - static_cast<int>(window->height / 2));
    // Centring starts past a quarter of the size from the middle on either axis: at 640 x 480 the
    // middle is (320, 240) and the limits are 160 and 120, so x = 480 stays and x = 481 is
    // centred. This keeps a captured cursor away from the window's borders, where its movement
    // would end.
    if (dx > static_cast<int>(window->width / 4) || dy > static_cast<int>(window->height / 4))
        oswindow_centre_cursor(window);
}

}  // namespace zelvo
