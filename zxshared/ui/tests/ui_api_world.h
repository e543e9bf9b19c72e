// The world of the window API, UI process and "ui" command tests: the UI test world
// (ui_world.h) with the real UI process started by ui_init, the host's input functions
// replaced by stand-ins that the test feeds and that count the impulse handling calls, and
// a logging window class:
//   "test.logwindow"  a window that logs "<name> handler", "<name> draw" and each event it
//                     is handed ("<name> mouse <x> <y> <buttons>", "<name> key <code>",
//                     "<name> joy <left><right><up><down> <buttons>"), and consumes the
//                     events while its name is in consuming
// Scripts of the archive:
//   /ui/win.esc      a logging window of 200 x 100 at (100, 100) with a view on layer 1,
//                    then a test handler
//   /ui/plain.esc    a logging window of 64 x 64 at the origin, without handler
//   /ui/view.esc     a view at the root
//   /ui/server.esc   a window on the server side only
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "ui_world.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_proc.h"

namespace zelvo {

class log_window_t : public ui_window_t {
public:
    void handler() override;
    void draw(r_queue_t* queue) override;
    void handle_event(ui_event_t* event) override;
    using ui_window_t::draw;
};

// The host's input as the stand-ins give it.
struct input_stand_in_t {
    float cursor_x = -1.0f;  // -1..1, as inp_cursor_info gives it
    float cursor_y = -1.0f;
    std::deque<inp_keycode_t> records;  // fetched one by one, then null
    std::vector<bool> impulse_calls;    // the arguments of inp_handle_impulses
};
extern input_stand_in_t input;
extern std::set<std::string> consuming;
// The UI context when a logging window's handler last ran.
extern r_context_t* handler_context;

class ui_api_world : public ui_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Inserts the script as a window of that class and name.
    c_item_t* insert(const char* name, const char* wclass = "", unsigned flags = 0,
                     const char* script = "/ui/plain.esc");
    // The names of the windows of a list, in list order.
    static std::vector<std::string> names(const vptrlist_t& list);
    static std::string name_of(c_item_t* window);
    // The visible list's names, top first.
    std::vector<std::string> visible() const { return names(ui->visible); }
    // Asks the UI process to shut down and runs frames until it has died; false when it
    // does not die.
    bool stop_ui();
    // Runs a console line through the host (immediate).
    static void run(const char* line);
    // The log's texts since the last call.
    std::vector<std::string> take_texts();
    // Whether an item of the memory manager is locked.
    static bool any_item_locked();

    static inp_keycode_t key_record(uint16_t code, bool pressed);
    static inp_keycode_t mouse_record(uint32_t buttons, bool pressed);
    static inp_keycode_t joystick_record(uint8_t left, uint8_t right, uint8_t up, uint8_t down, uint32_t buttons = 0);

    ui_proc_t* ui = nullptr;

private:
    void (*saved_cursor_)(float*, float*) = nullptr;
    const inp_keycode_t* (*saved_fetch_)() = nullptr;
    void (*saved_impulses_)(bool) = nullptr;
    size_t log_read_ = 0;
};

}  // namespace zelvo
