// The window layer over SDL's dummy video driver: SDL events pushed into SDL's queue come
// out of the pump as window messages; the focus is synthetic there, so raising and hiding
// windows moves it.
#include "platform/os/os_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/os_keymap.h"
#include "platform/os/os_window_sdl.h"

namespace zelvo {
namespace {

// Return and keypad enter must keep separate codes, 28 and 156, although both type the same
// character. A key without a code gives 0, and the pump then sends no message for it, as the F13
// case further down shows.
TEST(os_keymap, scan_codes_give_the_keyboard_codes_of_the_trigger_names)
{
    struct key_case_t {
        SDL_Scancode scancode;
        uint8_t code;
    };
    const key_case_t cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},       {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_RETURN, 28},      {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157},      {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_PAUSE, 69},       {SDL_SCANCODE_NUMLOCKCLEAR, 197},
        {SDL_SCANCODE_PRINTSCREEN, 84}, {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_HOME, 199},       {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_KP_DIVIDE, 181},  {SDL_SCANCODE_LGUI, 218},
        {SDL_SCANCODE_RGUI, 219},       {SDL_SCANCODE_APPLICATION, 220},
        {SDL_SCANCODE_F13, 0},          {SDL_SCANCODE_MUTE, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const key_case_t& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(os_keymap_code(c.scancode), c.code);
    }
}

TEST(os_keymap, each_scan_code_is_listed_once)
{
    for (const os_keymap_entry_t& a : os_keymap) {
        // 0 is the answer for a key that isn't listed, so an entry with that code couldn't be told
        // from a missing one.
        EXPECT_NE(a.code, 0) << SDL_GetScancodeName(a.scancode);
        int count = 0;
        for (const os_keymap_entry_t& b : os_keymap) count += a.scancode == b.scancode ? 1 : 0;
        // The inner loop also meets the entry itself, so a count of 1 means that there is no
        // second one.
        EXPECT_EQ(count, 1) << SDL_GetScancodeName(a.scancode);
    }
}

TEST(os_window, the_quit_request_arrives_while_only_sdls_events_are_started)
{
    // Holds only if the tests before have shut the video down, as the TearDown of the window
    // fixture does.
    ASSERT_FALSE(os_video_is_started());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();  // as the sound starts them
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    std::vector<os_message_type_t> types;
    // The pump takes a plain function and a context pointer; a lambda without captures converts to
    // one, and the list travels as the context.
    os_events_pump(
        [](void* context, const os_message_t& m) {
            static_cast<std::vector<os_message_type_t>*>(context)->push_back(m.type);
        },
        &types);
    // SDL counts the starts of a subsystem, so this call balances the one above and leaves nothing
    // running for the next test.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(types, std::vector<os_message_type_t>{OS_MSG_QUIT_REQUEST});
}

// What the window procedure received, one line each.
std::string describe(const os_message_t& m)
{
    switch (m.type) {
    case OS_MSG_ACTIVATE:
        return std::string("activate ") + (m.a ? "on" : "off");
    case OS_MSG_ACTIVATE_APP:
        return std::string("app ") + (m.a ? "on" : "off");
    case OS_MSG_PAINT:
        return "paint";
    case OS_MSG_CLOSE:
        return "close";
    case OS_MSG_QUIT_REQUEST:
        return "quit";
    case OS_MSG_SIZE:
        return "size " + std::to_string(m.a) + "x" + std::to_string(m.b);
    case OS_MSG_MOVE:
        return "move " + std::to_string(m.a) + "," + std::to_string(m.b);
    case OS_MSG_KEY_DOWN:
        // The quotes make a key without characters visible, as in "down 157 ''".
        return "down " + std::to_string(m.code) + (m.repeat ? " repeat" : "") + " '" + std::string(m.chars) + "'";
    case OS_MSG_KEY_UP:
        return "up " + std::to_string(m.code);
    case OS_MSG_MOUSE_MOVE:
        return "mouse " + std::to_string(m.a) + "," + std::to_string(m.b);
    case OS_MSG_BUTTON_DOWN:
        // The number is the layer's own: 0 is left, 1 middle and 2 right, as the button test
        // shows.
        return "button down " + std::to_string(m.a);
    case OS_MSG_BUTTON_UP:
        return "button up " + std::to_string(m.a);
    case OS_MSG_WHEEL:
        return "wheel " + std::to_string(m.a);
    default:
        // A message of another type still appears in the list, so an unexpected one makes the
        // comparison fail.
        return "other";
    }
}

class os_window_dummy : public testing::Test {
protected:
    // The text is made at delivery, so nothing of the message has to outlive the callback. The
    // window pointer is kept for comparison.
    struct received_t {
        os_window* window;
        std::string text;
    };

    void SetUp() override
    {
        // Set before os_video_init because SDL chooses its driver when the video starts. The other
        // variable is removed so that a value from the caller's environment can't affect the test.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("ZELVOX_OS_FOCUS");
        ASSERT_TRUE(os_video_init("zelvox"));
        window_ = os_window_create("first", 320, 240, 0);
        ASSERT_NE(window_, nullptr);
        // Messages caused by creating the window are fetched and dropped, so each test begins with
        // an empty list.
        pump();
        received_.clear();
    }
    void TearDown() override
    {
        // The claim isn't tied to a window, so a test that stops early while it is on would
        // otherwise hand it to the next one.
        os_set_input_claimed(false);
        os_video_shutdown();
        EXPECT_FALSE(os_video_is_started());
    }

    static void record(void* context, const os_message_t& message)
    {
        // Static because the pump calls a plain function; the context is the fixture passed by
        // pump.
        static_cast<os_window_dummy*>(context)->received_.push_back({message.window, describe(message)});
    }
    void pump() { os_events_pump(record, this); }
    // The texts received since the last call; showing a window makes SDL ask for a paint,
    // which most tests leave out.
    std::vector<std::string> texts(bool with_paint = false)
    {
        std::vector<std::string> list;
        for (const received_t& r : received_) {
            if (with_paint || r.text != "paint") list.push_back(r.text);
        }
        received_.clear();
        return list;
    }
    // For tests that look into received_ by index, where a paint in between would shift the
    // entries.
    void drop_paints()
    {
        std::erase_if(received_, [](const received_t& r) { return r.text == "paint"; });
    }
    // SDL events name their window by number, so a pushed event needs this id to reach the right
    // one.
    Uint32 id_of(os_window* window) { return SDL_GetWindowID(os_window_sdl_window(window)); }

    // SDL_PushEvent only queues the event and doesn't update SDL's own keyboard state, so
    // modifiers and the repeat flag must be written into the event itself.
    void push_key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event event = {};
        event.type = type;
        event.key.windowID = id_of(window_);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void push_text(const char* utf8)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id_of(window_);
        // Copies at most what the event's fixed array holds and always terminates it.
        SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void push_window_event(Uint8 what, Sint32 data1 = 0, Sint32 data2 = 0)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id_of(window_);
        event.window.event = what;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void push_button(Uint32 type, Uint8 button)
    {
        SDL_Event event = {};
        event.type = type;
        event.button.windowID = id_of(window_);
        event.button.button = button;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void push_wheel(float x, float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = id_of(window_);
        // Only the precise fields are filled. They can carry half a notch, and since the
        // whole-number fields stay 0, the expected messages can come only from these.
        event.wheel.preciseX = x;
        event.wheel.preciseY = y;
        event.wheel.direction = direction;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void push_motion(Sint32 x, Sint32 y, Sint32 xrel, Sint32 yrel)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id_of(window_);
        // Position and movement are set apart from each other, so a test can show which of the two
        // the layer used.
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static os_message_t key_message(os_message_type_t type, uint8_t code)
    {
        os_message_t message;
        message.type = type;
        message.code = code;
        return message;
    }

    os_window* window_ = nullptr;
    std::vector<received_t> received_;
};

TEST_F(os_window_dummy, the_dummy_driver_is_headless_and_without_video_everything_is)
{
    EXPECT_TRUE(os_video_is_headless());
    os_video_shutdown();
    EXPECT_FALSE(os_video_is_started());
    EXPECT_TRUE(os_video_is_headless());
    EXPECT_EQ(os_window_create("late", 10, 10, 0), nullptr);  // no video, no window
    // Started again so that TearDown finds running video to shut down.
    ASSERT_TRUE(os_video_init("zelvox"));
}

TEST_F(os_window_dummy, keys_carry_their_code_and_the_latin1_characters_they_type)
{
    struct key_case_t {
        const char* title;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        const char* text;  // a text event behind the key, or null
        const char* expected;
    };
    // The text arrives as UTF-8 and leaves as Latin-1: the bytes C3 A9 are U+00E9 and become the
    // single byte E9, while E2 82 AC is U+20AC, beyond one byte, and is dropped. Keys without a
    // text event, such as control with C, still carry their control character, here 3.
    const key_case_t cases[] = {
        {"plain letter", SDL_SCANCODE_E, SDLK_e, KMOD_NONE, "e", "down 18 'e'"},
        {"accented letter as one byte", SDL_SCANCODE_E, SDLK_e, KMOD_NONE, "\xc3\xa9", "down 18 '\xe9'"},
        {"euro sign dropped", SDL_SCANCODE_E, SDLK_e, KMOD_RALT, "\xe2\x82\xac", "down 18 ''"},
        {"at most three characters", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "abcd", "down 30 'abc'"},
        {"control and a letter", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr, "down 46 '\x03'"},
        {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, nullptr, "down 14 '\x08'"},
        {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, nullptr, "down 15 '\x09'"},
        {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, nullptr, "down 28 '\x0d'"},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, nullptr, "down 156 '\x0d'"},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, nullptr, "down 1 '\x1b'"},
        {"right control", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, nullptr, "down 157 ''"},
    };
    for (const key_case_t& c : cases) {
        SCOPED_TRACE(c.title);
        push_key(SDL_KEYDOWN, c.scancode, c.sym, c.mod);
        if (c.text) push_text(c.text);
        // Key and text are both queued before the pump runs, because the text must end up in the
        // message of the key ahead of it and not in one of its own.
        pump();
        EXPECT_EQ(texts(), std::vector<std::string>{c.expected});
    }
}

TEST_F(os_window_dummy, text_without_a_key_ups_repeats_and_unknown_keys)
{
    push_text("x");                                     // no key before it: dropped
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F13, SDLK_F13);  // no keyboard code
    // The repeat flag comes from the event; no earlier press of W is needed.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w, KMOD_NONE, true);
    push_key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w);
    push_text("w");  // behind a release: dropped
    pump();
    // Of five events only two give messages. W has the code 17, and its quotes stay empty because
    // no text followed the press directly.
    EXPECT_EQ(texts(), (std::vector<std::string>{"down 17 repeat ''", "up 17"}));
}

TEST_F(os_window_dummy, mouse_buttons_and_the_wheel)
{
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);  // side buttons have no message
    // One notch is 120, so 1.0 gives 120 and -0.5 gives -60. The flipped direction turns the sign
    // round: 2.0 gives -240.
    push_wheel(0.0f, 1.0f);
    push_wheel(0.0f, -0.5f);
    push_wheel(0.0f, 2.0f, SDL_MOUSEWHEEL_FLIPPED);
    push_wheel(1.0f, 0.0f);  // horizontal: no message
    pump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"button down 0", "button up 2", "button down 1", "wheel 120",
                                                 "wheel -60", "wheel -240"}));
}

TEST_F(os_window_dummy, window_events_and_the_quit_request)
{
    push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    push_window_event(SDL_WINDOWEVENT_MOVED, 12, 34);
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    pump();
    ASSERT_EQ(received_.size(), 5u);
    EXPECT_EQ(received_[0].window, window_);
    // The quit request concerns the whole program, so it names no window, while the messages
    // before it carry the one from their event.
    EXPECT_EQ(received_[4].window, nullptr);
    EXPECT_EQ(texts(true), (std::vector<std::string>{"size 640x480", "move 12,34", "paint", "close", "quit"}));
}

TEST_F(os_window_dummy, posted_messages_keep_their_place_among_the_events)
{
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    // Code 99 belongs to neither of the pushed keys, so its place in the result is unmistakable.
    // It must come out between press and release, which a separate queue emptied before or after
    // SDL's wouldn't give.
    os_post_message(key_message(OS_MSG_KEY_UP, 99));
    push_key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    pump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"down 30 ''", "up 99", "up 30"}));
}

TEST_F(os_window_dummy, modifiers_follow_the_delivered_keys_and_clear_on_focus_loss)
{
    struct step_t {
        os_message_type_t type;
        uint8_t code;
        unsigned expected;
    };
    // The expected masks build up from row to row. Code 30 is a letter and leaves the mask alone,
    // and releasing 42 clears only the left shift, so the right one can be set on its own
    // afterwards.
    const step_t steps[] = {
        {OS_MSG_KEY_DOWN, 42, OS_MOD_LSHIFT},
        {OS_MSG_KEY_DOWN, 157, OS_MOD_LSHIFT | OS_MOD_RCTRL},
        {OS_MSG_KEY_DOWN, 56, OS_MOD_LSHIFT | OS_MOD_RCTRL | OS_MOD_LALT},
        {OS_MSG_KEY_DOWN, 30, OS_MOD_LSHIFT | OS_MOD_RCTRL | OS_MOD_LALT},
        {OS_MSG_KEY_UP, 42, OS_MOD_RCTRL | OS_MOD_LALT},
        {OS_MSG_KEY_DOWN, 54, OS_MOD_RSHIFT | OS_MOD_RCTRL | OS_MOD_LALT},
        {OS_MSG_KEY_DOWN, 184, OS_MOD_RSHIFT | OS_MOD_RCTRL | OS_MOD_LALT | OS_MOD_RALT},
    };
    for (const step_t& step : steps) {
        os_post_message(key_message(step.type, step.code));
        // Pumped at each step, because the mask follows messages as they are delivered, not as
        // they are posted.
        pump();
        EXPECT_EQ(os_keyboard_modifiers(), step.expected) << int(step.code);
    }
    os_window_show(window_);
    os_window_raise(window_);  // the application gains the focus...
    os_window_hide(window_);   // ...and loses it
    pump();
    // Four modifiers were still down after the last step and no release was sent, so only the loss
    // of focus can have cleared them. Without that, a key released in another program would seem
    // held on return.
    EXPECT_EQ(os_keyboard_modifiers(), 0u);
}

TEST_F(os_window_dummy, application_activation_reaches_every_window_around_the_window_activation)
{
    os_window* second = os_window_create("second", 100, 100, 0);
    ASSERT_NE(second, nullptr);
    pump();
    received_.clear();

    os_window_raise(window_);  // hidden: raising it does not focus it
    pump();
    EXPECT_TRUE(texts().empty());

    os_window_show(window_);
    os_window_raise(window_);
    pump();
    drop_paints();
    // Gaining the focus first tells both windows, in the order they were made, that the
    // application is active, and then the raised window that it is.
    ASSERT_EQ(received_.size(), 3u);
    EXPECT_EQ(received_[0].window, window_);
    EXPECT_EQ(received_[1].window, second);
    EXPECT_EQ(received_[2].window, window_);
    EXPECT_EQ(texts(), (std::vector<std::string>{"app on", "app on", "activate on"}));
    EXPECT_TRUE(os_window_has_focus(window_));

    os_window_show(second);
    os_window_raise(second);  // between our own windows: no application message
    pump();
    drop_paints();
    ASSERT_EQ(received_.size(), 2u);
    // The old window is told before the new one, so there is no moment at which both count as
    // active.
    EXPECT_EQ(received_[0].window, window_);
    EXPECT_EQ(received_[1].window, second);
    EXPECT_EQ(texts(), (std::vector<std::string>{"activate off", "activate on"}));

    os_window_hide(second);
    pump();
    drop_paints();
    // Losing the focus runs the other way round: the window is switched off first, then both
    // windows hear that the application is.
    ASSERT_EQ(received_.size(), 3u);
    EXPECT_EQ(received_[0].window, second);
    EXPECT_EQ(received_[1].window, window_);
    EXPECT_EQ(received_[2].window, second);
    EXPECT_EQ(texts(), (std::vector<std::string>{"activate off", "app off", "app off"}));
}

TEST_F(os_window_dummy, destroying_the_focused_window_takes_the_focus_and_its_messages)
{
    os_window* second = os_window_create("second", 100, 100, 0);
    os_window_show(second);
    os_window_raise(second);
    // push_window_event aims at window_, so this paint request sits in the queue beside the focus
    // messages of the second window and must survive its destruction.
    push_window_event(SDL_WINDOWEVENT_EXPOSED);  // for the first window: stays
    os_window_destroy(second);                   // its queued messages go with it
    pump();
    ASSERT_FALSE(received_.empty());
    // Not one message may name the destroyed window, since a receiver would be handed a pointer to
    // something that no longer exists.
    for (const received_t& r : received_) EXPECT_EQ(r.window, window_) << r.text;
    drop_paints();
    received_.push_back({window_, "paint"});
    // The first window still learns that the application became active and inactive again,
    // although the window that had the focus was gone before the pump ran.
    EXPECT_EQ(texts(true), (std::vector<std::string>{"app on", "app off", "paint"}));  // one paint at least
    EXPECT_FALSE(os_window_has_focus(second));
}

TEST_F(os_window_dummy, claimed_input_stays_queued_for_the_input_driver)
{
    // While the claim holds, the pump has to leave keyboard and mouse events in SDL's queue, where
    // another reader can fetch them, and still deliver window events.
    os_set_input_claimed(true);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    pump();
    EXPECT_EQ(texts(true), std::vector<std::string>{"paint"});
    SDL_Event left[4];
    // Peeking leaves the events in place. Two remain of the three pushed, because the paint was
    // taken out from between them.
    ASSERT_EQ(SDL_PeepEvents(left, 4, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 2);
    EXPECT_EQ(left[0].type, static_cast<Uint32>(SDL_KEYDOWN));
    EXPECT_EQ(left[1].type, static_cast<Uint32>(SDL_MOUSEBUTTONDOWN));
    os_set_input_claimed(false);
    pump();
    // Once the claim ends, the same events come out in their old order; none was lost or delivered
    // twice.
    EXPECT_EQ(texts(), (std::vector<std::string>{"down 30 ''", "button down 0"}));
}

TEST_F(os_window_dummy, a_captured_mouse_moves_a_virtual_client_position)
{
    os_cursor_set_client_pos(window_, 0, 0);
    int x = -1, y = -1;
    os_mouse_capture(window_, true);
    os_cursor_set_client_pos(window_, 160, 120);
    os_cursor_get_client_pos(window_, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 120);
    // While captured, only the movement counts: from 160,120 the step 5,-3 leads to 165,117 and
    // 10,0 to 175,117. The event's own position 1,1 is ignored.
    push_motion(1, 1, 5, -3);
    push_motion(1, 1, 10, 0);
    pump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"mouse 165,117", "mouse 175,117"}));
    os_mouse_capture(window_, false);
    push_motion(7, 8, 1, 1);
    pump();
    // Without capture the event's position is passed on as it is, and the virtual one plays no
    // part.
    EXPECT_EQ(texts(), std::vector<std::string>{"mouse 7,8"});
}

TEST_F(os_window_dummy, the_cursor_shows_while_its_count_is_not_negative)
{
    // Each call moves the count by one and returns the new value. Two hides therefore need two
    // shows: at -1 the cursor is still hidden, at 0 it is back. The test ends at the count it
    // began with.
    EXPECT_EQ(os_cursor_show(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(os_cursor_show(false), -2);
    EXPECT_EQ(os_cursor_show(true), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(os_cursor_show(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(os_window_dummy, windows_keep_their_size_and_title)
{
    unsigned width = 0, height = 0;
    EXPECT_TRUE(os_window_get_client_size(window_, &width, &height));
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    os_window_place(window_, 500, 400, false);
    EXPECT_TRUE(os_window_get_client_size(window_, &width, &height));
    EXPECT_EQ(width, 500u);
    EXPECT_EQ(height, 400u);
    // The layer takes Latin-1 and SDL wants UTF-8, so the single byte E9 must arrive as C3 A9.
    os_window_set_title(window_, "caf\xe9");
    EXPECT_STREQ(SDL_GetWindowTitle(os_window_sdl_window(window_)), "caf\xc3\xa9");
    EXPECT_FALSE(os_window_get_client_size(nullptr, &width, &height));
    // The size is set to 0 on failure, so the 500 of the call before can't be mistaken for an
    // answer.
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(os_window_attach(1234), nullptr);  // headless: nothing to attach
}

}  // namespace
}  // namespace zelvo
