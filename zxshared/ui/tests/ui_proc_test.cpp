// The UI process over frames with a recording context and the input stand-ins: the update
// and draw passes, the splash, input gathering into the event ring and the dispatch of
// mouse, key and joystick events, and the shutdown.
#include <gtest/gtest.h>

#include "host/process_list.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "ui_api_world.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

class ui_frames : public ui_api_world {
protected:
    void SetUp() override
    {
        ui_api_world::SetUp();
        // The context keeps the address of device, which is why device is declared first and
        // destroyed last.
        context = std::make_unique<fake_context_t>(&device);
    }
    void TearDown() override
    {
        // The world goes down first, so the context still exists while the base class closes the
        // UI.
        ui_api_world::TearDown();
        context.reset();
    }
    // One UI frame; the events the windows were handed in it.
    std::vector<std::string> frame()
    {
        take_log();
        zelvo::ui_process(context.get());
        std::vector<std::string> handed;
        for (const std::string& entry : take_log()) {
            // Handler and draw entries come in each frame for the shown windows, so they are left
            // out to keep the expected lists to events.
            if (entry.find(" handler") == std::string::npos && entry.find(" draw") == std::string::npos)
                handed.push_back(entry);
        }
        return handed;
    }
    // Each window shown goes above those shown before it, unless flags say otherwise, so tests
    // list their calls from the bottom up.
    c_item_t* show(const char* name, unsigned flags = 0, const char* script = "/ui/plain.esc")
    {
        c_item_t* window = insert(name, "", flags, script);
        ui_wshow(window, 0);
        return window;
    }
    void clear_windows()
    {
        // The capture is released first, so that no window of the last case holds it while it is
        // removed.
        ui_wcapture(nullptr);
        while (!ui->visible.is_empty()) ui_wremove(static_cast<c_item_t*>(ui->visible.get_head()->value));
        // The next case uses names such as "a" and "b" again, so the removed windows get some
        // frames to go away.
        for (int i = 0; i < 3; ++i) process_frame();
    }
    // Moves the cursor to the reference position (x, y) of the whole screen.
    static void move_to(float x, float y)
    {
        // Turns 0 to 1024 into -1 to 1, the reverse of what the UI does with the cursor: 512 gives
        // 0 and 10 gives -0.98046875. It holds only while the viewport rectangle is the whole 1024
        // by 768.
        input.cursor_x = x / 512.0f - 1.0f;
        input.cursor_y = y / 384.0f - 1.0f;
    }

    fake_device_t device;
    std::unique_ptr<fake_context_t> context;
};

using texts_t = std::vector<std::string>;

TEST_F(ui_frames, windows_run_and_draw_from_the_bottom_to_the_top_then_the_pointer)
{
    show("a");
    show("b");
    c_item_t* pointer = ui_pinsert(0, "/ui/plain.esc");
    ASSERT_NE(pointer, nullptr);
    as<entity_base_t>(pointer)->set_name("p");
    ui_pshow(0);
    move_to(512.0f, 384.0f);
    take_log();
    zelvo::ui_process(context.get());
    // Handlers and drawing go upwards with the pointer last, while the mouse goes downwards from b
    // to a. The pointer gets no mouse event.
    const texts_t expected = {"a handler", "b handler", "p handler",         "a draw",
                              "b draw",    "p draw",    "b mouse 512 384 0", "a mouse 512 384 0"};
    EXPECT_EQ(take_log(), expected);
    ui_view_t* shown_pointer = as<ui_view_t>(pointer);
    // The pointer is 64 by 64, so its corner is at 512 - 32 = 480 and 384 - 32 = 352.
    EXPECT_EQ(shown_pointer->coords.left, 480.0f) << "the pointer's centre follows the mouse";
    EXPECT_EQ(shown_pointer->coords.bottom, 352.0f);
}

TEST_F(ui_frames, with_a_splash_window_only_the_splash_runs_and_draws_and_no_input_is_read)
{
    show("a");
    c_item_t* splash = insert("s");
    ui_set_splash(splash);
    // This record is there to be left alone by the splash frame.
    input.records = {key_record(30, true)};
    move_to(10.0f, 10.0f);
    take_log();
    zelvo::ui_process(context.get());
    EXPECT_EQ(take_log(), texts_t({"s handler", "s draw"}));
    EXPECT_EQ(input.records.size(), 1u) << "the key-code queue is not read";
    EXPECT_EQ(visible(), texts_t({"a"})) << "the splash is hidden again";
    EXPECT_EQ(ui_wfocused(), ui_wget(nullptr, "a", true)) << "showing the splash for the moment";
    ui_set_splash(nullptr);
    // The input was only put off: with the splash gone, the same cursor position and key arrive in
    // the next frame.
    EXPECT_EQ(frame(), texts_t({"a mouse 10 10 0", "a key 30"}));
}

TEST_F(ui_frames, mouse_events_pass_modal_no_focus_capturing_and_captured_windows_by_the_rule)
{
    struct shown_t {
        const char* name;
        unsigned flags;
    };
    struct case_t {
        const char* what;
        std::vector<shown_t> bottom_up;  // shown in this order: the last on top
        const char* captured;            // the captured window, or null
        const char* capturing;           // the window whose view captures its events, or null
        texts_t handed;
    };
    const unsigned E = UI_WINDOW_EVENT_FILTER;
    // Traced for the modal row: the windows are visited as m, b, e; m gets the event and closes
    // the way, b is passed over, and e still gets it because it is an event filter.
    const case_t cases[] = {
        {"every window from the top",
         {{"b", 0}, {"a", 0}},
         nullptr,
         nullptr,
         {"a mouse 100 100 0", "b mouse 100 100 0"}},
        {"a modal window stops the event for all but event filters",
         {{"e", E}, {"b", 0}, {"m", UI_WINDOW_MODAL}},
         nullptr,
         nullptr,
         {"m mouse 100 100 0", "e mouse 100 100 0"}},
        {"a window with 0x20 never gets it, even as a filter",
         {{"n", 0}, {"f", UI_WINDOW_NO_FOCUS | E}},
         nullptr,
         nullptr,
         {"n mouse 100 100 0"}},
        {"a window whose view captures events blocks as a modal one",
         {{"e", E}, {"b", 0}, {"c", 0}},
         nullptr,
         "c",
         {"c mouse 100 100 0", "e mouse 100 100 0"}},
        {"a consumed event goes no further", {{"b", 0}, {"x", 0}}, nullptr, nullptr, {"x mouse 100 100 0"}},
        {"the captured window alone gets it", {{"b", 0}, {"a", 0}}, "b", nullptr, {"b mouse 100 100 0"}},
    };
    consuming = {"x"};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        clear_windows();
        for (const shown_t& s : c.bottom_up) {
            const bool is_capturing = c.capturing && std::string(c.capturing) == s.name;
            // Only /ui/win.esc has a view, and capture_events below needs one as first_child.
            c_item_t* window = show(s.name, s.flags, is_capturing ? "/ui/win.esc" : "/ui/plain.esc");
            if (c.captured && std::string(c.captured) == s.name) ui_wcapture(window);
            if (is_capturing) {
                // The window's capture captures the UI too; without that, its capture blocks.
                as<ui_window_t>(window)->capture_events(window->first_child, true, false);
                ui_wcapture(nullptr);
            }
        }
        // The point lies outside the plain windows, which cover 64 by 64 at the origin, so the
        // expected lists also show that an event is handed on without regard to a window's bounds.
        move_to(100.0f, 100.0f);
        EXPECT_EQ(frame(), c.handed) << "showing a window makes the next frame report the mouse";
    }
}

TEST_F(ui_frames, keys_and_the_joystick_go_to_the_focused_window_and_the_filters_until_consumed)
{
    show("under", UI_WINDOW_EVENT_FILTER);
    show("b");
    show("a");
    show("f", UI_WINDOW_EVENT_FILTER | UI_WINDOW_NO_FOCUS);
    ASSERT_EQ(visible(), texts_t({"f", "a", "b", "under"}));
    // f is on top but takes no focus, so a below it keeps it.
    ASSERT_EQ(ui_wfocused(), ui_wget(nullptr, "a", true));
    // Uses up the mouse event that showing the windows causes.
    frame();
    input.records = {key_record(30, true), joystick_record(0, 0, 0, 0, 1)};
    // b is passed over because it is neither focused nor a filter. Unlike with the mouse,
    // UI_WINDOW_NO_FOCUS does not keep f from getting keys and joystick events.
    EXPECT_EQ(frame(),
              texts_t({"f key 30", "a key 30", "under key 30", "f joy 0000 1", "a joy 0000 1", "under joy 0000 1"}));
    consuming = {"a"};
    input.records = {key_record(31, false)};
    // f lies above a and has had the key before a consumes it; under lies below and gets nothing.
    EXPECT_EQ(frame(), texts_t({"f key 31", "a key 31"}));
}

TEST_F(ui_frames, the_mouse_gives_an_event_only_when_it_moved)
{
    show("a");
    move_to(512.0f, 384.0f);
    EXPECT_EQ(frame(), texts_t({"a mouse 512 384 0"}));
    EXPECT_EQ(frame(), texts_t()) << "an unmoved mouse gives no event";
    // From 0 to 1/512 is one unit: (1/512 + 1) * 512 = 513.
    input.cursor_x = 1.0f / 512.0f;
    EXPECT_EQ(frame(), texts_t({"a mouse 513 384 0"})) << "a move of one unit gives exactly one";
    EXPECT_EQ(frame(), texts_t());
    input.records = {mouse_record(1, true), mouse_record(1, false)};
    // The number is the button concerned and not the buttons held, so the press and the release
    // log the same text.
    EXPECT_EQ(frame(), texts_t({"a mouse 513 384 1", "a mouse 513 384 1"})) << "buttons at the last position";
    ui_set_viewport_rect(rect_t{0.0f, 512.0f, 384.0f, 0.0f});
    // The cursor has not moved, but its position has: 513 / 1024 * 512 = 256.5 and 384 / 768 * 384
    // = 192, and that alone gives an event.
    EXPECT_EQ(frame(), texts_t({"a mouse 256.5 192 0"})) << "the cursor maps onto the viewport rectangle";
}

TEST_F(ui_frames, the_ring_holds_255_events_of_a_frame_in_order_and_drops_the_newest)
{
    show("a");
    frame();
    // The codes start at 1, so entry i of the result must be key i + 1; 256 to 300 are read and
    // dropped.
    for (uint16_t code = 1; code <= 300; ++code) input.records.push_back(key_record(code, true));
    const texts_t handed = frame();
    ASSERT_EQ(handed.size(), 255u);
    for (size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], "a key " + std::to_string(i + 1));
    EXPECT_TRUE(input.records.empty()) << "the queue is read to its end";
    input.records = {key_record(7, true)};
    EXPECT_EQ(frame(), texts_t({"a key 7"})) << "the next frame starts with an empty ring";
}

TEST_F(ui_frames, hat_directions_are_reported_only_when_they_change_to_set)
{
    show("a");
    frame();
    // Each record is compared with the one before it. A held left reports 0000, adding right
    // reports right alone, and after a record with nothing set left can report again.
    input.records = {joystick_record(1, 0, 0, 0), joystick_record(1, 0, 0, 0), joystick_record(1, 1, 0, 0),
                     joystick_record(0, 0, 0, 0), joystick_record(1, 0, 1, 1), key_record(2, true)};
    // Goes in between the last joystick record and the key, so the key's arrival shows that
    // reading goes on past it.
    input.records.insert(input.records.begin() + 5, inp_keycode_t{});
    input.records[5].kind = 7;
    EXPECT_EQ(frame(),
              texts_t({"a joy 1000 0", "a joy 0000 0", "a joy 0100 0", "a joy 0000 0", "a joy 1011 0", "a key 2"}))
        << "records of another kind are skipped";
}

TEST_F(ui_frames, the_draw_pass_leaves_the_view_and_camera_stacks_as_found_and_unbinds_the_streams)
{
    show("a");
    viewport_t outer;
    outer.rect = rect_t{1.0f, 2.0f, 3.0f, 4.0f};
    gfx_view_push(&outer);
    // A shift by 5 in x marks the test's own camera, so that it is recognised after the frame;
    // back is its inverse, which the push takes as well.
    const mat4_t moved = {{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const mat4_t back = {{1, 0, 0, -5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    gfx_camera_push_load(moved, back);
    ui_set_viewport_rect(rect_t{0.0f, 1024.0f, 768.0f, 0.0f});
    // Drops earlier calls, so that the last ones recorded are those of this frame.
    context->calls.clear();
    ui->running_time = 2.5;
    zelvo::ui_process(context.get());
    // rect_t is left, right, top, bottom, so 2 is the right edge pushed above.
    EXPECT_EQ(gfx_view_get().rect.right, 2.0f);
    EXPECT_EQ(gfx_camera_matrix().m[3], 5.0f);
    gfx_camera_pop();
    gfx_view_pop();
    EXPECT_EQ(context->time, 2.5f);
    const fake_call_t* view = context->calls.last("viewport");
    ASSERT_NE(view, nullptr);
    const viewport_t set = view->record_as<viewport_t>();
    // The viewport's own rectangle is 640 by 480, while the projection below keeps the reference
    // units of 1024 by 768.
    EXPECT_EQ(set.rect.right, 640.0f);
    EXPECT_EQ(set.rect.top, 480.0f);
    EXPECT_EQ(set.depth_near, -1.0f);
    EXPECT_EQ(set.near_distance, -1.0f);  // the orthographic projection's depths
    EXPECT_EQ(set.far_distance, 1.0f);
    EXPECT_TRUE(set.orthographic);
    EXPECT_FALSE(set.scissor);
    EXPECT_EQ(set.ortho_rect.right, 1024.0f);
    EXPECT_EQ(set.ortho_rect.top, 768.0f);
    const texts_t calls = context->calls.strings();
    // size() is unsigned, so with fewer than two calls the index below would wrap around.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "vertex_stream(null)");
    EXPECT_EQ(calls.back(), "index_stream(null)");
}

// Sets up one of each thing the UI can hold on to: a shown, a hidden and a self managed window, a
// pointer, a splash and a capture. The shutdown has to let go of them by itself, as the test
// releases none.
TEST_F(ui_frames, a_shutdown_lets_go_of_everything_and_the_process_dies_with_no_item_locked)
{
    c_item_t* shown = show("a");
    insert("hidden", "", 0, "/ui/win.esc");
    insert("own", "", UI_WINDOW_SELF_MANAGED);
    ui_pinsert(3, "/ui/plain.esc");
    ui_pshow(3);
    ui_set_splash(shown);
    ui_wcapture(shown);
    zelvo::ui_process(context.get());
    // From here the test asks through the API functions and not through ui, whose process is dead.
    ASSERT_TRUE(stop_ui());
    EXPECT_FALSE(any_item_locked());
    EXPECT_EQ(ui_wfocused(), nullptr);
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_EQ(ui_phigh(), 0);
    take_texts();
    run("ui !ls");
    // The host may still log something of its own for the line, so only texts from the UI process
    // are ruled out.
    for (const std::string& text : take_texts()) EXPECT_EQ(text.find("[__ui_proc]"), std::string::npos) << text;
    // A frame without a UI process still has to return.
    zelvo::ui_process(context.get());
}

}  // namespace
}  // namespace zelvo
