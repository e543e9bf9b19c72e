/*
 * Plays the host for the driver under test and feeds it made-up SDL input. The input base looks up
 * inp_event and cvar_get in this very program; the first appends to a list of delivered events,
 * the second answers from a map of variables. A test sets variables, calls start(), pushes SDL
 * events and calls poll(), which returns what the device delivered, and describe() turns that into
 * text to compare. The list and the map outlive each test, so SetUp empties them before it builds
 * the port and the device.
 */
#include "dinputin_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inputbase/inp_shared.h"
#include "platform/os/os_library.h"

namespace zelvo {

namespace {

// cvar_get hands out pointers into this map. Map nodes do not move when others are added, so a
// pointer stays good until the map is cleared.
std::map<std::string, cvar_t> variables;

}  // namespace

std::vector<inp_event_t>& delivered_events()
{
    static std::vector<inp_event_t> events;
    return events;
}

void set_host_variable(const char* name, const char* value)
{
    // An existing entry is rewritten in place, so a pointer obtained earlier sees the new value.
    // Text too long for the fields is cut.
    cvar_t& v = variables[name];
    std::snprintf(v.name, sizeof v.name, "%s", name);
    std::snprintf(v.value_text, sizeof v.value_text, "%s", value);
}

void variables_reset()
{
    variables.clear();
}

}  // namespace zelvo

// The host's two functions the device calls, exported under the host's names.
extern "C" {
void inp_event(const void* event)
{
    // The event is copied, so the caller's memory need only last for the call.
    zelvo::delivered_events().push_back(*static_cast<const zelvo::inp_event_t*>(event));
}
zelvo::cvar_t* cvar_get(const char* name)
{
    auto found = zelvo::variables.find(name);
    return found == zelvo::variables.end() ? nullptr : &found->second;
}
}

namespace zelvo {

void dinputin_test::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    variables.clear();
    delivered_events().clear();
    inp_shared_init(os_library_open_program());
    // The port is made before the device, which keeps using it through a plain pointer.
    port_ = std::make_unique<dinputin_recording_port_t>(haptic_bits_);
    device_ = std::make_unique<dinputin_device_t>(port_.get());
}

void dinputin_test::TearDown()
{
    // The device is destroyed while its port, the window and SDL still exist; SDL_Quit comes last.
    device_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

bool dinputin_test::start()
{
    // Copied at every start, so a test can change haptic_bits_ between two starts.
    port_->supported_bits = haptic_bits_;
    if (!device_->detect()) return false;
    // The window is made once and kept, so a restart after shutdown() uses the same one.
    if (!window_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        window_ = SDL_CreateWindow("dinputin test", 0, 0, 400, 300, SDL_WINDOW_HIDDEN);
    }
    if (!device_->init()) return false;
    device_->set_active(true);
    return true;
}

std::vector<inp_event_t> dinputin_test::poll()
{
    dinputin_virtual_stick_t::pump();
    // Drops whatever was delivered before this poll, such as during the start, so the result holds
    // the events of this poll alone.
    delivered_events().clear();
    device_->poll();
    return delivered_events();
}

void dinputin_test::push_key(SDL_Scancode scancode, bool is_down, Uint16 mod, bool is_repeat)
{
    SDL_Event e = {};
    e.type = is_down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = is_down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = is_repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    // The modifiers travel in the event alone; pushing an event does not change SDL's own keyboard
    // state.
    e.key.keysym.mod = mod;
    e.key.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    SDL_PushEvent(&e);
}

void dinputin_test::push_text(const char* utf8)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    e.text.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    SDL_PushEvent(&e);
}

void dinputin_test::push_motion(int x, int y, int dx, int dy)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    // Position and movement are independent here; a test may give a pair that does not add up.
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    SDL_PushEvent(&e);
}

void dinputin_test::push_button(Uint8 button, bool is_down)
{
    SDL_Event e = {};
    e.type = is_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = is_down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    SDL_PushEvent(&e);
}

void dinputin_test::push_wheel(int y, bool is_flipped)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.preciseY = static_cast<float>(y);
    // Flipping sets the direction flag alone and leaves the sign of y as given.
    e.wheel.direction = is_flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    SDL_PushEvent(&e);
}

std::string describe(const inp_event_t& event)
{
    char text[128];
    switch (event.type) {
    case INP_EVENT_KEY_DOWN:
    case INP_EVENT_KEY_UP: {
        char chars[5];
        inp_event_chars(event, chars);
        std::string shown;
        for (const char* c = chars; *c; ++c) {
            char one[8];
            const unsigned char u = static_cast<unsigned char>(*c);
            // Printable ASCII is shown as it is and other bytes in hex, so "é" reads \xc3\xa9 and
            // a failed comparison stays legible.
            if (u >= 32 && u < 127)
                std::snprintf(one, sizeof one, "%c", *c);
            else
                std::snprintf(one, sizeof one, "\\x%02x", u);
            shown += one;
        }
        std::snprintf(text, sizeof text, "key %s %d '%s' mods %02x", event.type == INP_EVENT_KEY_DOWN ? "down" : "up",
                      event.a, shown.c_str(), event.mods);
        break;
    }
    case INP_EVENT_CURSOR:
        // The cursor event carries integers in a and b but floats in c and d, stored in integer
        // fields and read back by inp_event_float.
        std::snprintf(text, sizeof text, "cursor %d %d %.3f %.3f", event.a, event.b, inp_event_float(event.c),
                      inp_event_float(event.d));
        break;
    case INP_EVENT_MOTION:
        std::snprintf(text, sizeof text, "motion %.1f %.1f", inp_event_float(event.a), inp_event_float(event.b));
        break;
    case INP_EVENT_BUTTON_DOWN:
    case INP_EVENT_BUTTON_UP:
        std::snprintf(text, sizeof text, "button %s %d", event.type == INP_EVENT_BUTTON_DOWN ? "down" : "up", event.a);
        break;
    case INP_EVENT_WHEEL_UP:
    case INP_EVENT_WHEEL_DOWN:
        std::snprintf(text, sizeof text, "wheel %s %d", event.type == INP_EVENT_WHEEL_UP ? "up" : "down", event.a);
        break;
    case INP_EVENT_JOY_BUTTON_DOWN:
    case INP_EVENT_JOY_BUTTON_UP:
        std::snprintf(text, sizeof text, "joy %d button %s %d", event.a,
                      event.type == INP_EVENT_JOY_BUTTON_DOWN ? "down" : "up", event.b);
        break;
    case INP_EVENT_JOY_AXIS:
        // A negative axis number marks the hat, whose position is in c.
        if (event.b < 0)
            std::snprintf(text, sizeof text, "joy %d hat %d", event.a, event.c);
        else
            std::snprintf(text, sizeof text, "joy %d axis %d %d", event.a, event.b, event.c);
        break;
    default:
        std::snprintf(text, sizeof text, "type %d", event.type);
        break;
    }
    return text;
}

std::vector<std::string> describe(const std::vector<inp_event_t>& events)
{
    std::vector<std::string> lines;
    for (const inp_event_t& e : events) lines.push_back(describe(e));
    return lines;
}

}  // namespace zelvo
