// The host's windows and window procedure against the layer's fake backend: what the host
// asks of the window system, and what messages make it do.
#include "host/oswindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "host/oswindow_input.h"
#include "platform/os/testing/os_window_fake.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// The input front end as the window procedure sees it: its answers are set by the test,
// and it records what it is told, one line each.
class recording_input_t : public oswindow_input_t {
public:
    // Stores the flag as well as recording the call, so is_active() answers as the host last
    // asked. Tests that write the flag directly leave no entry in calls, which keeps their setup
    // out of the expected lists.
    void set_active(bool active) override
    {
        is_active_value = active;
        calls.push_back(active ? "active" : "inactive");
    }
    void reset_impulses() override { calls.push_back("reset impulses"); }
    // Events are kept whole and apart from calls, so a test can compare their fields and their
    // order without the activation lines in between.
    void event(const inp_event_t& e) override { events.push_back(e); }
    bool is_active() const override { return is_active_value; }
    bool mouse_reports_delta() const override { return reports_delta; }
    bool is_device_chosen() const override { return is_device_chosen_value; }

    // All three answers start as false, so a test that expects key or mouse events has to switch
    // the input on first.
    bool is_active_value = false;
    bool reports_delta = false;
    bool is_device_chosen_value = false;
    std::vector<std::string> calls;
    std::vector<inp_event_t> events;
};

// Lives outside the fixture because the console calls a plain function that has no fixture to
// write to. SetUp empties it, so one test's quits do not count in the next.
std::vector<std::string> quit_calls;

int quit_handler(cmd_call_t*)
{
    quit_calls.push_back("quit");
    return CMD_DONE;
}

class oswindow : public console_test {
protected:
    void SetUp() override
    {
        console_test::SetUp();
        quit_calls.clear();
        // Tests look at quit_calls straight after sending a message, so the command has to run
        // while the message is being processed and not at some later point.
        _cmd_register_command(&quit_record_, CMD_NO_QUEUE);
        oswindow_bind_input(&input_);
    }
    // Takes things down in the reverse order of SetUp: the windows close while the input is still
    // bound, and the console goes last. Some tests have already shut the windows down themselves,
    // so the shutdown here also has to work with nothing open.
    void TearDown() override
    {
        oswindow_shutdown();
        oswindow_bind_input(nullptr);
        console_test::TearDown();
    }

    // Starts the windows and a framed rendering window of 400 x 300.
    oswindow_t* start_with_render_window(bool full_screen = false)
    {
        EXPECT_TRUE(oswindow_init("Test", "", 0));
        oswindow_t* render = oswindow_create(OSWINDOW_RENDER, "", 0, 400, 300, full_screen);
        EXPECT_NE(render, nullptr);
        // Drops what starting up asked of the fake, so that a test's first take_calls() shows only
        // what the test itself caused.
        fake_.take_calls();
        return render;
    }
    // Puts one message in the fake's queue and processes it at once, so its effects can be checked
    // on return. A null window leaves the native handle null, as for a quit request, which belongs
    // to no window.
    void send(os_message_type_t type, oswindow_t* window, int32_t a = 0, int32_t b = 0)
    {
        os_message_t message;
        message.type = type;
        message.window = window ? window->native : nullptr;
        message.a = a;
        message.b = b;
        fake_.inject(message);
        oswindow_process_message_queue();
    }
    // Like send(), but for keys, and without a window. The fixed time of 777 lets a test see that
    // the time stamp reaches the event unchanged.
    void send_key(os_message_type_t type, uint8_t code, const char* chars = "", bool repeat = false)
    {
        os_message_t message;
        message.type = type;
        message.code = code;
        message.repeat = repeat;
        message.time_ms = 777;
        // The copy is cut to the size of the field and always ends with a zero, whatever length
        // the test passes.
        std::snprintf(message.chars, sizeof message.chars, "%s", chars);
        fake_.inject(message);
        oswindow_process_message_queue();
    }

    os_window_fake_t fake_;
    recording_input_t input_;
    capture_log_t log_;
    cmd_record_t quit_record_{"quit", quit_handler};
};

TEST_F(oswindow, init_opens_the_hidden_main_window_and_shutdown_closes_everything)
{
    // An empty title makes the main window take the name "Zelvox". The module "game" has no icon
    // mounted here, which must not fail the start.
    ASSERT_TRUE(oswindow_init("", "game", 10));
    oswindow_t* main = oswindow_get_window(OSWINDOW_MAIN);
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->title.c_str(), "Zelvox");
    EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"video init 'zelvox'", "create 'Zelvox' 1x1 framed"}));
    EXPECT_FALSE(fake_.find(main->native)->is_shown);
    EXPECT_FALSE(oswindow_is_application_active());
    oswindow_create(OSWINDOW_RENDER, "", 0, 320, 240, false);
    oswindow_create(OSWINDOW_PLACEHOLDER, "", 0, 1, 1, false);
    fake_.take_calls();
    oswindow_shutdown();
    // All three windows carry the same title because each was created with an empty one. The video
    // system may close only after the last of them is gone.
    EXPECT_EQ(fake_.take_calls(),
              (std::vector<std::string>{"destroy 'Zelvox'", "destroy 'Zelvox'", "destroy 'Zelvox'", "video shutdown"}));
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN), nullptr);
}

TEST_F(oswindow, the_icon_of_the_module_is_its_image_in_the_tree_and_every_window_shows_it)
{
    mounted_folder_t icons("/system/icon");
    // Two columns, three rows from the top: red, green and blue rows, half transparent.
    const uint8_t rows[3 * 2 * 4] = {255, 0, 0, 128, 255, 0, 0, 128, 0, 255, 0, 128,
                                     0,   255, 0, 128, 0, 0, 255, 128, 0, 0, 255, 128};
    // Room for the header and the 24 pixel bytes of 2 x 3 pixels at 4 bytes each.
    std::string tga(tga_header_size + sizeof rows, '\0');
    ASSERT_TRUE(tga_compress(tga.data(), rows, 2, 3, HBMP_RGBA));
    // The file name is the module name, an underscore and the icon number, so "mod" and 3 in the
    // call below lead to mod_3.tga.
    icons.write("mod_3.tga", tga);
    ASSERT_TRUE(oswindow_init("Test", "mod", 3));
    oswindow_create(OSWINDOW_RENDER, "", 0, 320, 240, false);
    // The icon is set once per window, right after that window is created, so a window made later
    // than the main one gets it too.
    EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"video init 'zelvox'", "create 'Test' 1x1 framed",
                                                            "icon 'Test' 2x3", "create 'Test' 320x240 framed gl",
                                                            "icon 'Test' 2x3"}));
    ASSERT_EQ(fake_.last_icon.size(), sizeof rows);
    EXPECT_EQ(std::vector<uint8_t>(fake_.last_icon.begin(), fake_.last_icon.begin() + 4),
              (std::vector<uint8_t>{0, 0, 255, 128}))
        << "the top row comes first, blue green red alpha";
    // The blue bottom row 0, 0, 255, 128 comes out as 255, 0, 0, 128 at the very end. Together
    // with the red start this shows that red and blue are swapped and that the rows keep their
    // order.
    EXPECT_EQ(std::vector<uint8_t>(fake_.last_icon.end() - 4, fake_.last_icon.end()),
              (std::vector<uint8_t>{255, 0, 0, 128}));
    oswindow_shutdown();
    fake_.take_calls();

    // An icon that is not there, or is no image, leaves the windows without one.
    icons.write("bad_1.tga", "not an image");
    // "none" has no file at all and "bad" has one that cannot be decoded; both give a warning, no
    // icon call and a start that still succeeds.
    for (const char* module : {"none", "bad"}) {
        SCOPED_TRACE(module);
        log_.clear();
        ASSERT_TRUE(oswindow_init("Test", module, 1));
        EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"video init 'zelvox'", "create 'Test' 1x1 framed"}));
        EXPECT_TRUE(log_.contains("[sys] The window icon '/system/icon/" + std::string(module) + "_1.tga'",
                                  message_t::TYPE_WARNING));
        oswindow_shutdown();
        fake_.take_calls();
    }
}

TEST_F(oswindow, a_refused_class_or_main_window_fails_the_start)
{
    fake_.refuses_video = true;
    EXPECT_FALSE(oswindow_init("Test", "", 0));
    EXPECT_TRUE(log_.contains("[sys] Window class registration failed.", message_t::TYPE_ERROR));
    fake_.refuses_video = false;
    fake_.refuses_windows = true;
    // Discards the calls of the first failed start, so the list below belongs to the second one
    // alone.
    fake_.take_calls();
    EXPECT_FALSE(oswindow_init("Test", "", 0));
    EXPECT_TRUE(log_.contains("[sys] Window creation failed.", message_t::TYPE_ERROR));
    // The video system was already up when the window was refused, so the failing start has to
    // shut it down again before it returns.
    EXPECT_EQ(fake_.take_calls(),
              (std::vector<std::string>{"video init 'zelvox'", "create 'Test' 1x1 framed refused", "video shutdown"}));
    fake_.refuses_windows = false;
    // A start after two failed ones works, so a failure must not leave state behind that blocks
    // the next attempt.
    EXPECT_TRUE(oswindow_init("Test", "", 0));
}

TEST_F(oswindow, windows_of_each_kind_are_made_as_their_kind_needs)
{
    ASSERT_TRUE(oswindow_init("Game", "", 0));
    fake_.take_calls();
    struct create_case_t {
        int kind;
        const char* title;
        unsigned width, height;
        bool full_screen;
        const char* expected;
    };
    const create_case_t cases[] = {
        {OSWINDOW_RENDER, "", 640, 480, false, "create 'Game' 640x480 framed gl"},
        {OSWINDOW_RENDER_ALT, "Other", 800, 600, true, "create 'Other' 800x600 full screen gl"},
        {OSWINDOW_PLACEHOLDER, "", 1, 1, false, "create 'Game' 1x1 framed minimised"},
    };
    for (const create_case_t& c : cases) {
        SCOPED_TRACE(c.expected);
        oswindow_t* window = oswindow_create(c.kind, c.title, 0, c.width, c.height, c.full_screen);
        ASSERT_NE(window, nullptr);
        // Only the first call is compared, because a full-screen window also hides the cursor and
        // so asks for more than its creation.
        EXPECT_EQ(fake_.take_calls().at(0), c.expected);
        EXPECT_EQ(window->kind, c.kind);
        unsigned width = 0, height = 0;
        oswindow_get_properties(window, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    EXPECT_FALSE(fake_.is_cursor_visible);  // the full-screen window hides it
    oswindow_t* alt = oswindow_get_window(OSWINDOW_RENDER_ALT);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_RENDER), alt);  // the first rendering window, either kind
    // Asking for either rendering kind matches both, and the window made first wins: the query for
    // OSWINDOW_RENDER_ALT returns the 640 x 480 window of kind OSWINDOW_RENDER.
    EXPECT_EQ(alt->kind, OSWINDOW_RENDER);
    // A kind outside the known ones gives null and an error in the log, not a window with default
    // settings.
    EXPECT_EQ(oswindow_create(7, "", 0, 1, 1, false), nullptr);
    EXPECT_TRUE(log_.contains("[sys] oswindow_create: there is no window kind 7", message_t::TYPE_ERROR));
}

TEST_F(oswindow, the_ninth_window_is_refused_and_the_eight_stay)
{
    ASSERT_TRUE(oswindow_init("Test", "", 0));
    // The main window takes one of the eight records, so seven more fill the table.
    for (int i = 0; i < 7; ++i) ASSERT_NE(oswindow_create(OSWINDOW_RENDER, "", 0, 64, 64, false), nullptr) << i;
    fake_.take_calls();
    EXPECT_EQ(oswindow_create(OSWINDOW_RENDER, "", 0, 64, 64, false), nullptr);
    EXPECT_TRUE(log_.contains("[sys] Can not create more windows - already 8 windows exist.", message_t::TYPE_ERROR));
    EXPECT_TRUE(fake_.take_calls().empty());  // nothing was asked of the system
    EXPECT_EQ(fake_.windows().size(), 8u);
    EXPECT_EQ(oswindow_attach(OSWINDOW_RENDER, 99), nullptr);
    // Destroying one brings the count from 8 to 7, and the creation below brings it back to 8,
    // which shows that a freed record is used again.
    oswindow_destroy(nullptr);  // the current rendering window: one record free again
    EXPECT_NE(oswindow_create(OSWINDOW_RENDER, "", 0, 64, 64, false), nullptr);
    EXPECT_EQ(fake_.windows().size(), 8u);
}

TEST_F(oswindow, null_means_the_current_rendering_window_and_without_one_nothing)
{
    ASSERT_TRUE(oswindow_init("Test", "", 0));
    // The values start at 5, so the zeros expected below prove that the call writes both results
    // even when there is no window.
    unsigned width = 5, height = 5;
    oswindow_get_properties(nullptr, &width, &height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    oswindow_show(nullptr);
    oswindow_set_properties(nullptr, 10, 10);
    fake_.take_calls();
    oswindow_t* render = oswindow_create(OSWINDOW_RENDER, "Render", 0, 320, 240, false);
    fake_.take_calls();
    oswindow_show(nullptr);
    oswindow_set_properties(nullptr, 500, 400);
    oswindow_move_to(nullptr, 20, 30);
    oswindow_set_title(nullptr, "Renamed");
    oswindow_hide(nullptr);
    // The fake names a window by its current title, so the calls up to the renaming say 'Render'
    // and the hide after it says 'Renamed'.
    EXPECT_EQ(fake_.take_calls(),
              (std::vector<std::string>{"show 'Render'", "place 'Render' 500x400 framed", "move 'Render' 20,30",
                                        "title 'Render' 'Renamed'", "hide 'Renamed'"}));
    EXPECT_STREQ(render->title.c_str(), "Renamed");
    // Either result pointer may be null; a caller that wants only the width passes nothing for the
    // height.
    oswindow_get_properties(nullptr, &width, nullptr);
    EXPECT_EQ(width, 500u);
    oswindow_destroy(nullptr);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_RENDER), nullptr);
    oswindow_show(nullptr);
    // Only the destruction is listed: the show after it finds no rendering window and asks nothing
    // of the system.
    EXPECT_EQ(fake_.take_calls(), std::vector<std::string>{"destroy 'Renamed'"});
}

TEST_F(oswindow, an_attached_window_is_wrapped_and_only_released)
{
    ASSERT_TRUE(oswindow_init("Test", "", 0));
    EXPECT_EQ(oswindow_attach(OSWINDOW_RENDER, 4242), nullptr);  // headless: nothing to wrap
    // The handle is logged in hexadecimal: 4242 is 4096 + 146, which is 0x1092.
    EXPECT_TRUE(log_.contains("[sys] Can not attach the native window 0x1092.", message_t::TYPE_ERROR));
    fake_.is_headless_value = false;
    oswindow_t* attached = oswindow_attach(OSWINDOW_RENDER, 4242);
    ASSERT_NE(attached, nullptr);
    EXPECT_STREQ(attached->title.c_str(), "<attached_window>");
    EXPECT_TRUE(attached->is_attached);
    // The caller gives no size when attaching, so the record has to take 64 x 48 from the window
    // itself.
    EXPECT_EQ(attached->width, 64u);
    EXPECT_EQ(attached->height, 48u);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_RENDER), attached);
    oswindow_t* own = oswindow_create(OSWINDOW_PLACEHOLDER, "", 0, 1, 1, false);
    oswindow_detach(own);  // not attached: refused, the window stays
    EXPECT_TRUE(log_.contains("was not attached", message_t::TYPE_ERROR));
    EXPECT_EQ(oswindow_get_window(OSWINDOW_PLACEHOLDER), own);
    oswindow_detach(attached);
    // Detaching also frees the host's record, so the window no longer counts as the current
    // rendering window.
    EXPECT_EQ(oswindow_get_window(OSWINDOW_RENDER), nullptr);
}

TEST_F(oswindow, capture_is_counted_and_the_last_release_restores_the_cursor)
{
    oswindow_t* render = start_with_render_window();
    // Screen and client positions get different values, so the expected 700,500 shows that the
    // pointer goes back to its place on the screen and not to the one inside the window.
    fake_.screen_x = 700;
    fake_.screen_y = 500;
    fake_.client_x = 30;
    fake_.client_y = 40;
    struct step_t {
        bool is_capture;
        std::vector<std::string> calls;
        bool is_visible;
    };
    // The count runs 1, 2, 1, 0, 0. Only the steps from 0 to 1 and from 1 to 0 reach the system;
    // the last release must stop at 0, since the count is unsigned and would wrap.
    const step_t steps[] = {
        {true, {"capture 'Test' on", "cursor hidden"}, false},
        {true, {}, false},
        {false, {}, false},
        {false, {"capture 'Test' off", "screen pos 700,500", "cursor shown"}, true},
        {false, {}, true},  // one release too many changes nothing
    };
    int number = 0;
    for (const step_t& step : steps) {
        SCOPED_TRACE(number++);
        if (step.is_capture) {
            oswindow_capture_cursor(nullptr);
        } else {
            fake_.screen_x = fake_.screen_y = 0;  // the pointer moved while captured
            oswindow_release_cursor(render);
        }
        EXPECT_EQ(fake_.take_calls(), step.calls);
        EXPECT_EQ(fake_.is_cursor_visible, step.is_visible);
    }
    EXPECT_EQ(fake_.captured, nullptr);
    EXPECT_EQ(render->capture_count, 0u);
}

TEST_F(oswindow, destroying_a_window_releases_its_captures_and_its_full_screen_cursor)
{
    oswindow_t* render = start_with_render_window(true);
    EXPECT_FALSE(fake_.is_cursor_visible);
    // Two captures sit on top of the cursor already hidden for full screen. Destroying the window
    // has to undo all of it, yet the capture is switched off only once.
    oswindow_capture_cursor(render);
    oswindow_capture_cursor(render);
    fake_.take_calls();
    oswindow_destroy(render);
    EXPECT_EQ(fake_.take_calls(),
              (std::vector<std::string>{"capture 'Test' off", "screen pos 0,0", "cursor shown", "destroy 'Test'"}));
    EXPECT_TRUE(fake_.is_cursor_visible);  // the count is back at 0
    EXPECT_EQ(fake_.captured, nullptr);
}

TEST_F(oswindow, the_pump_recentres_only_beyond_a_quarter_of_the_size)
{
    // The distance is measured on each axis by itself, and a quarter exactly is still allowed: x =
    // 300 is 100 from the middle and stays, 301 is 101 away and re-centres. For y, 225 is 75 away
    // and stays, while 226 and 74 are both 76 away.
    oswindow_t* render = start_with_render_window();  // 400 x 300: middle 200,150; quarters 100, 75
    input_.is_active_value = true;
    input_.reports_delta = true;
    oswindow_capture_cursor(render);
    oswindow_centre_cursor(render);
    struct move_case_t {
        int x, y;
        bool recentres;
    };
    const move_case_t cases[] = {
        {300, 150, false}, {301, 150, true}, {100, 150, false}, {99, 150, true},
        {200, 225, false}, {200, 226, true}, {200, 74, true},   {280, 90, false},
    };
    for (const move_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        send(OS_MSG_MOUSE_MOVE, render, c.x, c.y);
        // Drops whatever the move itself caused, so that only the pump's calls are compared.
        fake_.take_calls();
        oswindow_frame_pump();
        const std::vector<std::string> expected =
            c.recentres ? std::vector<std::string>{"client pos 'Test' 200,150"} : std::vector<std::string>{};
        EXPECT_EQ(fake_.take_calls(), expected);
        // Puts the tracked position back in the middle, so each case starts from 200,150 and does
        // not depend on the one before.
        oswindow_centre_cursor(render);
    }
    input_.reports_delta = false;  // positions: no re-centring
    // This point is 199 and 149 from the middle, far beyond both quarters, so only the input's
    // mode can explain that nothing happens.
    send(OS_MSG_MOUSE_MOVE, render, 399, 299);
    fake_.take_calls();
    oswindow_frame_pump();
    EXPECT_TRUE(fake_.take_calls().empty());
}

TEST_F(oswindow, closing_the_rendering_window_runs_quit_and_raises_the_priority)
{
    oswindow_t* render = start_with_render_window();
    send(OS_MSG_CLOSE, oswindow_get_window(OSWINDOW_MAIN));  // not a rendering window
    EXPECT_TRUE(quit_calls.empty());
    send(OS_MSG_CLOSE, render);
    EXPECT_EQ(quit_calls, std::vector<std::string>{"quit"});
    EXPECT_TRUE(fake_.is_priority_raised);
}

TEST_F(oswindow, the_quit_request_closes_the_rendering_window_or_only_quits)
{
    ASSERT_TRUE(oswindow_init("Test", "", 0));
    send(OS_MSG_QUIT_REQUEST, nullptr);
    EXPECT_EQ(quit_calls, std::vector<std::string>{"quit"});
    // Without a rendering window the request runs the command directly. The priority is raised
    // only on the way through closing a window, so it tells the two paths apart.
    EXPECT_FALSE(fake_.is_priority_raised);
    oswindow_create(OSWINDOW_RENDER, "", 0, 64, 64, false);
    send(OS_MSG_QUIT_REQUEST, nullptr);
    EXPECT_EQ(quit_calls, (std::vector<std::string>{"quit", "quit"}));
    EXPECT_TRUE(fake_.is_priority_raised);
}

TEST_F(oswindow, dragging_the_frame_switches_the_input_off_until_it_ends)
{
    oswindow_t* render = start_with_render_window();
    send(OS_MSG_SIZE_MOVE_BEGIN, render);
    EXPECT_FALSE(input_.is_active_value);
    send(OS_MSG_SIZE_MOVE_END, render);
    // The order of the recorded calls proves both switches; the flag alone would not, as it is
    // false from the start.
    EXPECT_EQ(input_.calls, (std::vector<std::string>{"inactive", "active"}));
}

TEST_F(oswindow, a_size_with_a_zero_side_is_not_stored)
{
    oswindow_t* render = start_with_render_window();
    struct size_case_t {
        int32_t width, height;
        unsigned stored_width, stored_height;
    };
    // The cases share one window and build on each other: the first stores 640 x 480, and the next
    // three must leave it. With 0 x 200 the valid side is dropped too, so the stored size never
    // mixes two messages.
    const size_case_t cases[] = {
        {640, 480, 640, 480}, {0, 0, 640, 480}, {0, 200, 640, 480}, {300, 0, 640, 480}, {320, 200, 320, 200}};
    for (const size_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        send(OS_MSG_SIZE, render, c.width, c.height);
        EXPECT_EQ(render->width, c.stored_width);
        EXPECT_EQ(render->height, c.stored_height);
    }
}

TEST_F(oswindow, alt_tab_away_and_back_with_and_without_held_reactions)
{
    oswindow_t* render = start_with_render_window();
    oswindow_t* main = oswindow_get_window(OSWINDOW_MAIN);
    // Changing the focus only queues the fake's activation messages; they take effect when the
    // queue is processed on the next line.
    fake_.set_focus(render->native);
    oswindow_process_message_queue();
    EXPECT_TRUE(oswindow_is_application_active());
    EXPECT_EQ(input_.calls, std::vector<std::string>{"active"});
    EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"show 'Test'", "raise 'Test'", "show 'Test'",
                                                            "raise 'Test'"}));  // app activation, then the window's

    fake_.set_focus(nullptr);  // alt-tab away
    oswindow_process_message_queue();
    EXPECT_FALSE(oswindow_is_application_active());
    // Held impulses are reset after the input goes inactive, so a key that is down when the user
    // switches away does not stay active.
    EXPECT_EQ(input_.calls, (std::vector<std::string>{"active", "inactive", "reset impulses"}));

    oswindow_hold_reactions(true);  // back while held: nothing reacts
    fake_.set_focus(render->native);
    oswindow_process_message_queue();
    EXPECT_FALSE(oswindow_is_application_active());
    EXPECT_EQ(input_.calls.size(), 3u);
    // The focus is taken away again before the hold ends, so the next activation starts from an
    // inactive application, both for the system and for the host.
    fake_.set_focus(nullptr);
    oswindow_process_message_queue();
    oswindow_hold_reactions(false);

    fake_.take_calls();
    fake_.set_focus(main->native);  // the main window's activation is no rendering window's
    oswindow_process_message_queue();
    EXPECT_TRUE(oswindow_is_application_active());  // the rendering window got the app activation
    // The input follows the activation of a rendering window, not that of the application, so
    // focusing the main window adds no fourth call.
    EXPECT_EQ(input_.calls.size(), 3u);
    EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"show 'Test'", "raise 'Test'"}));
}

TEST_F(oswindow, a_rendering_window_of_kind_3_is_only_raised_when_the_application_returns)
{
    ASSERT_TRUE(oswindow_init("Test", "", 0));
    oswindow_t* render = oswindow_create(OSWINDOW_RENDER_ALT, "", 0, 64, 64, true);
    oswindow_t* placeholder = oswindow_create(OSWINDOW_PLACEHOLDER, "Holder", 0, 1, 1, false);
    fake_.take_calls();
    fake_.set_focus(placeholder->native);
    oswindow_process_message_queue();
    EXPECT_TRUE(oswindow_is_application_active());
    // The application's activation reaches the rendering window and the placeholder; both
    // bring the rendering window back, and the placeholder's own activation does nothing.
    EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"raise 'Test'", "raise 'Test'"}));
    // The focus went to the placeholder, so the input is not switched on although the application
    // is active.
    EXPECT_TRUE(input_.calls.empty());
    (void)render;
}

TEST_F(oswindow, activate_main_window_brings_the_rendering_window_forward_and_hides_the_main_one)
{
    start_with_render_window();
    oswindow_activate_main_window();
    // Both windows are titled 'Test': the show and the raise are for the rendering window, and the
    // hide is for the main one.
    EXPECT_EQ(fake_.take_calls(), (std::vector<std::string>{"show 'Test'", "raise 'Test'", "hide 'Test'"}));
}

// One expected event of the legacy input.
struct expected_event_t {
    int32_t type, a, b;
    uint8_t mods;
};

void expect_events(const std::vector<inp_event_t>& events, const std::vector<expected_event_t>& expected)
{
    // The sizes must agree before the loop, which uses one index for both lists. The assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].type, expected[i].type);
        EXPECT_EQ(events[i].a, expected[i].a);
        EXPECT_EQ(events[i].b, expected[i].b);
        EXPECT_EQ(events[i].mods, expected[i].mods);
    }
}

TEST_F(oswindow, keys_become_events_with_their_characters_and_the_modifiers)
{
    start_with_render_window();
    input_.is_active_value = true;
    // The modifier state is updated before the event is built, so a modifier's own press already
    // carries its bit and its release no longer does. Releasing 157 while 42 is held therefore
    // leaves only shift.
    send_key(OS_MSG_KEY_DOWN, 157, "");     // right control
    send_key(OS_MSG_KEY_DOWN, 46, "\x03");  // C with control
    send_key(OS_MSG_KEY_DOWN, 42, "");      // left shift
    send_key(OS_MSG_KEY_DOWN, 18, "E\xe9!", true);
    send_key(OS_MSG_KEY_UP, 157);
    send_key(OS_MSG_KEY_UP, 42);
    send_key(OS_MSG_KEY_DOWN, 56, "");   // left alt
    send_key(OS_MSG_KEY_DOWN, 184, "");  // right alt: no modifier bit
    ASSERT_EQ(input_.events.size(), 8u);
    int32_t c_chars = 0, e_chars = 0;
    // The characters travel as four raw bytes in one integer. Each literal gives exactly four with
    // its closing zero, so copying the bytes yields the value to compare with.
    std::memcpy(&c_chars, "\x03\0\0", 4);
    std::memcpy(&e_chars, "E\xe9!", 4);
    expect_events(input_.events, {
                                     {INP_EVENT_KEY_DOWN, 157, 0, INP_MOD_CONTROL},
                                     {INP_EVENT_KEY_DOWN, 46, c_chars, INP_MOD_CONTROL},
                                     {INP_EVENT_KEY_DOWN, 42, 0, INP_MOD_CONTROL | INP_MOD_SHIFT},
                                     {INP_EVENT_KEY_DOWN, 18, e_chars, INP_MOD_CONTROL | INP_MOD_SHIFT},
                                     {INP_EVENT_KEY_UP, 157, 0, INP_MOD_SHIFT},
                                     {INP_EVENT_KEY_UP, 42, 0, 0},
                                     {INP_EVENT_KEY_DOWN, 56, 0, INP_MOD_LEFT_ALT},
                                     {INP_EVENT_KEY_DOWN, 184, 0, INP_MOD_LEFT_ALT},
                                 });
    EXPECT_EQ(input_.events[3].repeat, 1);
    EXPECT_EQ(input_.events[2].repeat, 0);
    EXPECT_EQ(input_.events[3].time_ms, 777u);
    // Room for the four bytes held in the event and a closing zero.
    char chars[5];
    inp_event_chars(input_.events[3], chars);
    EXPECT_STREQ(chars, "E\xe9!");
}

TEST_F(oswindow, mouse_moves_buttons_and_the_wheel_become_events)
{
    oswindow_t* render = start_with_render_window();  // 400 x 300
    input_.is_active_value = true;
    input_.reports_delta = true;
    oswindow_capture_cursor(render);
    oswindow_centre_cursor(render);  // tracked at 200,150
    // Shift stays down for the rest of the test, so the mouse events below must carry its bit; its
    // own key event is cleared away next.
    send_key(OS_MSG_KEY_DOWN, 42, "");
    input_.events.clear();
    send(OS_MSG_MOUSE_MOVE, render, 210, 140);  // right 10, up 10
    send(OS_MSG_MOUSE_MOVE, render, 210, 140);  // no movement: no event
    // Movement counts from the previous position, not from the middle: 205 - 210 gives -5, and 140
    // - 160 gives -20 because upwards is positive.
    send(OS_MSG_MOUSE_MOVE, render, 205, 160);  // left 5, down 20
    ASSERT_EQ(input_.events.size(), 2u);
    EXPECT_EQ(input_.events[0].type, INP_EVENT_MOTION);
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[0].a), 10.0f);
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[0].b), 10.0f);
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[1].a), -5.0f);
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[1].b), -20.0f);
    EXPECT_EQ(input_.events[1].mods, INP_MOD_SHIFT);

    input_.events.clear();
    input_.reports_delta = false;
    send(OS_MSG_MOUSE_MOVE, render, 100, 75);
    send(OS_MSG_MOUSE_MOVE, render, 400, 0);
    ASSERT_EQ(input_.events.size(), 2u);
    EXPECT_EQ(input_.events[0].type, INP_EVENT_CURSOR);
    EXPECT_EQ(input_.events[0].a, 100);
    EXPECT_EQ(input_.events[0].b, 75);
    // The position is also given on a scale from -1 to 1 across the window: 100 of 400 is 2 * 0.25
    // - 1 = -0.5, and 75 of 300 from the top is 1 - 2 * 0.25 = 0.5. The corner 400,0 gives 1 and
    // 1.
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[0].c), -0.5f);
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[0].d), 0.5f);  // y upwards
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[1].c), 1.0f);
    EXPECT_FLOAT_EQ(inp_event_float(input_.events[1].d), 1.0f);

    input_.events.clear();
    send(OS_MSG_BUTTON_DOWN, render, OS_MOUSE_LEFT);
    send(OS_MSG_BUTTON_DOWN, render, OS_MOUSE_RIGHT);
    send(OS_MSG_BUTTON_UP, render, OS_MOUSE_MIDDLE);
    send(OS_MSG_WHEEL, render, 120);
    // The sign picks the event type and the amount is passed on with its sign, so -240 makes one
    // wheel-down event and not two of 120.
    send(OS_MSG_WHEEL, render, -240);
    expect_events(input_.events, {
                                     {INP_EVENT_BUTTON_DOWN, INP_BUTTON_LEFT, 0, INP_MOD_SHIFT},
                                     {INP_EVENT_BUTTON_DOWN, INP_BUTTON_RIGHT, 0, INP_MOD_SHIFT},
                                     {INP_EVENT_BUTTON_UP, INP_BUTTON_MIDDLE, 0, INP_MOD_SHIFT},
                                     {INP_EVENT_WHEEL_UP, 120, 0, INP_MOD_SHIFT},
                                     {INP_EVENT_WHEEL_DOWN, -240, 0, INP_MOD_SHIFT},
                                 });
    // Pins the numbers themselves, since the comparisons above would hold with other values for
    // these names.
    EXPECT_EQ(INP_BUTTON_RIGHT, 1);
    EXPECT_EQ(INP_BUTTON_MIDDLE, 2);
}

TEST_F(oswindow, nothing_is_sent_while_the_input_is_inactive_or_a_device_is_chosen)
{
    oswindow_t* render = start_with_render_window();
    struct state_case_t {
        const char* title;
        bool is_active;
        bool is_device_chosen;
        size_t events;
    };
    const state_case_t cases[] = {
        {"inactive", false, false, 0},
        {"device chosen", true, true, 0},
        {"active without a device", true, false, 4},
    };
    for (const state_case_t& c : cases) {
        SCOPED_TRACE(c.title);
        input_.events.clear();
        input_.is_active_value = c.is_active;
        input_.is_device_chosen_value = c.is_device_chosen;
        send_key(OS_MSG_KEY_DOWN, 30, "a");
        send_key(OS_MSG_KEY_UP, 30);
        send(OS_MSG_BUTTON_DOWN, render, OS_MOUSE_LEFT);
        send(OS_MSG_WHEEL, render, 120);
        EXPECT_EQ(input_.events.size(), c.events);
    }
    oswindow_bind_input(nullptr);  // no input front end: nothing at all
    send_key(OS_MSG_KEY_DOWN, 30, "a");
    // Closing does not depend on the input: with none bound the key is dropped, yet the window
    // still runs quit.
    send(OS_MSG_CLOSE, render);
    EXPECT_EQ(quit_calls.size(), 1u);
}

}  // namespace
}  // namespace zelvo
