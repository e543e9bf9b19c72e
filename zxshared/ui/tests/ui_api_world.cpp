#include "ui_api_world.h"

#include <cstdio>

#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/process_list.h"
#include "zxcore/strings/string.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

input_stand_in_t input;
// Names of the logging windows that consume the events they are given; SetUp empties it.
std::set<std::string> consuming;
// The UI context that was current when a log_window_t last ran its handler.
r_context_t* handler_context = nullptr;

namespace {

const entity_reg_t log_window_class = entity_reg_of<log_window_t>("test.logwindow");

// The window and the handler are siblings at the root, in this order, so that h is the entity
// after the window when ui_winsert looks for a handler.
const char WIN_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.logwindow\" { evalues { \"name\" : \"w\" \"coords\" : \"100 100 300 200\" } entities {\n"
    "    entity \"test.view\" { evalues { \"name\" : \"v\" \"layer\" : \"1\" } } } }\n"
    "  entity \"test.handler\" { evalues { \"name\" : \"h\" } }\n"
    "} } }";
const char PLAIN_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.logwindow\" { evalues { \"name\" : \"p\" \"coords\" : \"0 0 64 64\" } }\n"
    "} } }";
const char VIEW_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.view\" { evalues { \"name\" : \"v\" } }\n"
    "} } }";
// Has only a server section, so loading it for the client gives no block.
const char SERVER_ESC[] =
    "estruct { server { entities {\n"
    "  entity \"test.logwindow\" { evalues { \"name\" : \"s\" } }\n"
    "} } }";

void stand_in_cursor(float* x, float* y)
{
    if (x) *x = input.cursor_x;
    if (y) *y = input.cursor_y;
}

// Hands out the records in order, then null. The record is copied before pop_front destroys it,
// and the static copy is overwritten by the next fetch.
const inp_keycode_t* stand_in_fetch()
{
    static inp_keycode_t fetched;
    if (input.records.empty()) return nullptr;
    fetched = input.records.front();
    input.records.pop_front();
    return &fetched;
}

void stand_in_impulses(bool is_on)
{
    input.impulse_calls.push_back(is_on);
}

void log_of(const entity_base_t* entity, const std::string& what)
{
    ui_log.push_back(std::string(entity->get_name()) + " " + what);
}

// %g drops trailing zeros, so 5.0 is logged as "5" and 2.5 as "2.5".
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The loop covers the siblings and the recursion their children, so the whole tree below a first
// child is searched; null gives false.
bool is_locked_below(const c_item_t* item)
{
    for (; item; item = item->next_sibling) {
        if (item->lock_count > 0 || is_locked_below(item->first_child)) return true;
    }
    return false;
}

}  // namespace

void log_window_t::handler()
{
    log_of(this, "handler");
    handler_context = ui_context();
    ui_window_t::handler();
}

// The base draw is not called, so the queue is left untouched.
void log_window_t::draw(r_queue_t*)
{
    log_of(this, "draw");
}

void log_window_t::handle_event(ui_event_t* event)
{
    switch (event->kind) {
    case UI_EVENT_MOUSE:
        log_of(this, "mouse " + number(event->mouse.x) + " " + number(event->mouse.y) + " " +
                         std::to_string(event->mouse.buttons));
        break;
    case UI_EVENT_KEY:
        log_of(this, "key " + std::to_string(event->key.code));
        break;
    case UI_EVENT_JOYSTICK: {
        std::string directions;
        // The values are joined without separators: 1, 0, 2, 0 becomes "1020".
        for (uint8_t d : event->joystick.directions) directions += std::to_string(d);
        log_of(this, "joy " + directions + " " + std::to_string(event->joystick.buttons));
        break;
    }
    default:
        break;
    }
    // Comes after the logging, so a consumed event still appears in the log of the window that
    // consumed it.
    if (consuming.count(get_name())) event->consume();
}

void ui_api_world::SetUp()
{
    ui_world::SetUp();
    input = input_stand_in_t();
    consuming.clear();
    open_world({{"ui/win.esc", WIN_ESC},
                {"ui/plain.esc", PLAIN_ESC},
                {"ui/view.esc", VIEW_ESC},
                {"ui/server.esc", SERVER_ESC}});
    entity_register(&log_window_class);
    saved_cursor_ = host_api::inp_cursor_info;
    saved_fetch_ = host_api::inp_fetch_keycode;
    saved_impulses_ = host_api::inp_handle_impulses;
    host_api::inp_cursor_info = stand_in_cursor;
    host_api::inp_fetch_keycode = stand_in_fetch;
    host_api::inp_handle_impulses = stand_in_impulses;
    ui_init();
    ui = ui_proc();
    ASSERT_NE(ui, nullptr);
    // Skips the startup texts, so that take_texts returns only what the test itself causes.
    log_read_ = log.entries.size();
}

void ui_api_world::TearDown()
{
    // A test may have stopped the UI already.
    if (ui_proc()) {
        EXPECT_TRUE(stop_ui());
    }
    if (saved_cursor_) host_api::inp_cursor_info = saved_cursor_;
    if (saved_fetch_) host_api::inp_fetch_keycode = saved_fetch_;
    if (saved_impulses_) host_api::inp_handle_impulses = saved_impulses_;
    ui_world::TearDown();
}

// A failed insert is reported under the window's name, but null is still returned, so the caller
// goes on with it.
c_item_t* ui_api_world::insert(const char* name, const char* wclass, unsigned flags, const char* script)
{
    c_item_t* window = ui_winsert(wclass, name, flags, script, true);
    EXPECT_NE(window, nullptr) << name;
    return window;
}

std::string ui_api_world::name_of(c_item_t* window)
{
    // The name is copied into the result before the hold is released at the end of the scope.
    ui_hold_t hold(window);
    return hold.entity() ? hold.entity()->get_name() : "?";
}

std::vector<std::string> ui_api_world::names(const vptrlist_t& list)
{
    std::vector<std::string> out;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next)
        out.push_back(name_of(static_cast<c_item_t*>(node->value)));
    return out;
}

// The deferred shutdown only requests the end; the frames carry it out, at most ten of them. The
// ui pointer is cleared because the process it named is gone.
bool ui_api_world::stop_ui()
{
    ui_proc()->shutdown(false);
    for (int i = 0; i < 10 && ui_proc(); ++i) process_frame();
    ui = nullptr;
    return ui_proc() == nullptr;
}

void ui_api_world::run(const char* line)
{
    host_api::_cmd_execute(string(line), CMD_NO_QUEUE);
}

std::vector<std::string> ui_api_world::take_texts()
{
    std::vector<std::string> texts;
    // log_read_ moves along with the copying, so each entry is returned once.
    for (; log_read_ < log.entries.size(); ++log_read_) texts.push_back(log.entries[log_read_].text);
    return texts;
}

bool ui_api_world::any_item_locked()
{
    mm_manager_t* manager = mm_get_active();
    if (!manager) return false;
    for (unsigned i = 0; i < mm_manager_t::BUCKET_COUNT; ++i) {
        // Items in a bucket are chained by bucket_next, and each one's tree hangs from
        // first_child, so both links must be followed to see every item.
        for (c_item_t* item = manager->get_bucket(i); item; item = item->bucket_next) {
            if (item->lock_count > 0 || is_locked_below(item->first_child)) return true;
        }
    }
    return false;
}

inp_keycode_t ui_api_world::key_record(uint16_t code, bool pressed)
{
    inp_keycode_t record = {};
    record.kind = INP_KEYCODE_KEY;
    record.pressed = pressed;
    record.key.code = code;
    return record;
}

inp_keycode_t ui_api_world::mouse_record(uint32_t buttons, bool pressed)
{
    inp_keycode_t record = {};
    record.kind = INP_KEYCODE_MOUSE;
    record.pressed = pressed;
    record.mouse.buttons = buttons;
    return record;
}

// The hat is filled through the INP_HAT_ indices, so the argument order here need not match the
// order in the array.
inp_keycode_t ui_api_world::joystick_record(uint8_t left, uint8_t right, uint8_t up, uint8_t down, uint32_t buttons)
{
    inp_keycode_t record = {};
    record.kind = INP_KEYCODE_JOYSTICK;
    record.joystick.buttons = buttons;
    record.joystick.hat[INP_HAT_LEFT] = left;
    record.joystick.hat[INP_HAT_RIGHT] = right;
    record.joystick.hat[INP_HAT_UP] = up;
    record.joystick.hat[INP_HAT_DOWN] = down;
    return record;
}

}  // namespace zelvo
