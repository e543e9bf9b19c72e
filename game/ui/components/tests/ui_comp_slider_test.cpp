// The slider: its value arithmetic, keys and the wheel, dragging with capture, paging
// towards the pointer and the page-step table.
#include <gtest/gtest.h>

#include "game/game_classes.h"
#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Drives the two sliders of one window in two ways: by writing their fields and calling set_value,
// drag_to or page_step directly, and by sending pointer, key and wheel input that a following step
// delivers. Results are read back from get_value and from the actions recorded since the last
// take, so a check that concerns one cause empties the record just before it. Input is handled at
// the end of a frame, so a press needs one step to arrive and often another before its effect
// shows. Paging also depends on the time passed to step.
const entity_reg_t test_slider_class = game_entity_reg_of<ui_comp_slider_t>("test.comp.slider");

// The horizontal slider of sliders.esc: coords 100..300 x 100..120, a 20 x 20 knob.
constexpr int HORIZONTAL = 1;
// The vertical one: coords 600..620 x 100..400.
constexpr int VERTICAL = 2;

class slider : public ui_window_fixture {
protected:
    slider() : ui_window_fixture("/ui/sliders.esc") {}
    void register_classes() override { register_once(test_slider_class); }
    void SetUp() override
    {
        ui_window_fixture::SetUp();
        // A fatal gtest failure only returns from the function it occurs in, so the base set-up
        // has to be checked here before the fixture is used any further.
        if (HasFatalFailure()) return;
        // Drops what the set-up recorded; otherwise the first check of a test would also see
        // actions and layouts it did not cause.
        take_actions();
        take_layouts();
    }
    ui_comp_slider_t* get(int id) { return as<ui_comp_slider_t>(view(window_, id)); }
    ui_window_t* window() { return as<ui_window_t>(window_); }
    // The actions of types 2, 5 and 6 since the last take, as (type, first word).
    std::vector<std::pair<int, int>> value_actions()
    {
        // Taking empties the record, so actions of other types are lost here too, and a second
        // call without new input returns an empty list.
        std::vector<std::pair<int, int>> out;
        // An action of type 6 is listed with 0 in place of its first word, so expectations write
        // it as {6, 0}.
        for (const recorded_action_t& a : take_actions())
            if (a.type == 2 || a.type == 5 || a.type == 6)
                out.push_back({a.type, a.type == 6 ? 0 : static_cast<int>(a.words[0])});
        return out;
    }
    void press_and_release(uint16_t code)
    {
        // Press and release go into separate frames. The pair counts as one key stroke: the key
        // cases expect a single action 2 for both edges together.
        key(code, true);
        step();
        key(code, false);
        step();
    }
    // The vertices recorded into the layer text at its last build.
    unsigned layer_vertices()
    {
        // A layer without an entry counts as 0 vertices, which is why the drag test first checks
        // that its idle count is above 0.
        ui_layer_text_t* entry = window()->layer_text(1, false);
        if (!entry) return 0;
        unsigned count = 0;
        for (unsigned i = 0; i < entry->text.get_entry_count(); ++i) count += entry->text.get_entry(i)->vertex_count;
        return count;
    }
};

typedef std::vector<std::pair<int, int>> actions_t;

TEST_F(slider, values_follow_the_position_and_the_range)
{
    ui_comp_slider_t* s = get(HORIZONTAL);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->user_type_bits & UI_TYPE_SLIDER);
    struct case_t {
        const char* name;
        int min, max;
        float position;
        int value;
    };
    // The value is min + position x (max - min), rounded: 0.375 x 100 = 37.5 gives 38, -50 + 0.25
    // x 100 = -25, and the reversed range 100 + 0.25 x -100 = 75.
    const case_t cases[] = {
        {"37.5 rounds up", 0, 100, 0.375f, 38},  {"the start", 0, 100, 0.0f, 0},
        {"the end", 0, 100, 1.0f, 100},          {"an offset range", -50, 50, 0.25f, -25},
        {"a reversed range", 100, 0, 0.25f, 75},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        s->min = c.min;
        s->max = c.max;
        s->position = c.position;
        EXPECT_EQ(s->get_value(), c.value);
    }
    s->min = 0;
    s->max = 100;
    s->position = 0.5f;
    // set_value returns the value held before the call and limits the new one to the range: 150
    // puts the position at 1, and -20 below puts it at 0.
    EXPECT_EQ(s->set_value(150, false), 50) << "the value before";
    EXPECT_FLOAT_EQ(s->position, 1.0f);
    EXPECT_EQ(s->get_value(), 100);
    s->set_value(-20, false);
    EXPECT_FLOAT_EQ(s->position, 0.0f);
    EXPECT_EQ(value_actions(), actions_t{}) << "no action without notify";
    s->set_value(30, true);
    EXPECT_EQ(value_actions(), (actions_t{{2, 30}}));
    // With min equal to max the range has no width to divide by. The position must then become 0,
    // replacing the 0.5 set here, and the value stays 7 whatever is asked for.
    s->min = s->max = 7;
    s->position = 0.5f;
    s->set_value(9, false);
    EXPECT_FLOAT_EQ(s->position, 0.0f) << "min = max";
    EXPECT_EQ(s->get_value(), 7);

    EXPECT_FLOAT_EQ(floor_float(-0.5f), -1.0f);
    EXPECT_FLOAT_EQ(floor_float(2.75f), 2.0f);
    // clamp_float takes addresses, so the limits and the inputs have to be named variables rather
    // than literals.
    const float low = 1.0f, high = 2.0f;
    const float below = 0.5f, inside = 1.5f, above = 3.0f;
    EXPECT_FLOAT_EQ(clamp_float(&below, &low, &high), 1.0f);
    EXPECT_FLOAT_EQ(clamp_float(&inside, &low, &high), 1.5f);
    EXPECT_FLOAT_EQ(clamp_float(&above, &low, &high), 2.0f);
}

TEST_F(slider, focused_keys_and_the_wheel_step_by_tick)
{
    ui_comp_slider_t* h = get(HORIZONTAL);
    ui_comp_slider_t* v = get(VERTICAL);
    ASSERT_TRUE(h && v);
    // Focus comes first because keys act on a focused slider; the take after it leaves the key
    // cases an empty record.
    window()->focus(view(window_, HORIZONTAL));
    step();
    take_actions();
    struct case_t {
        const char* name;
        int id;
        int min, max, value;
        uint16_t key;
        int result;
    };
    // A horizontal slider reacts to Left and Right only, a vertical one to all four keys, with Up
    // and Left lowering the value. A key that steps reports action 2 even if the value cannot
    // change: Right at 100 gives {2, 100}, and both keys on the reversed range give {2, 40}.
    const case_t cases[] = {
        {"Right at 37", HORIZONTAL, 0, 100, 37, UI_KEY_RIGHT, 38},
        {"Right at 100", HORIZONTAL, 0, 100, 100, UI_KEY_RIGHT, 100},
        {"Left at 0", HORIZONTAL, 0, 100, 0, UI_KEY_LEFT, 0},
        {"Left at 37", HORIZONTAL, 0, 100, 37, UI_KEY_LEFT, 36},
        {"Up on a horizontal slider", HORIZONTAL, 0, 100, 37, UI_KEY_UP, 37},
        {"a reversed range, Right", HORIZONTAL, 100, 0, 40, UI_KEY_RIGHT, 40},
        {"a reversed range, Left", HORIZONTAL, 100, 0, 40, UI_KEY_LEFT, 40},
        {"vertical: Up steps down", VERTICAL, 0, 100, 50, UI_KEY_UP, 49},
        {"vertical: Left steps down", VERTICAL, 0, 100, 50, UI_KEY_LEFT, 49},
        {"vertical: Down steps up", VERTICAL, 0, 100, 50, UI_KEY_DOWN, 51},
        {"vertical: Right steps up", VERTICAL, 0, 100, 50, UI_KEY_RIGHT, 51},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ui_comp_slider_t* s = get(c.id);
        // Moving the focus takes a frame to settle, so it is done only when the case switches to
        // the other slider.
        if (!s->focused) {
            window()->focus(view(window_, c.id));
            step();
        }
        s->min = c.min;
        s->max = c.max;
        s->set_value(c.value, false);
        // Taken after the focus change and the silent set_value, so that the expectation below
        // covers the key stroke alone.
        take_actions();
        press_and_release(c.key);
        EXPECT_EQ(s->get_value(), c.result);
        // Tells the keys that step from those that do not: Up at 37 on the horizontal slider must
        // leave the record empty, not report an unchanged value.
        const bool is_step = c.key == UI_KEY_LEFT || c.key == UI_KEY_RIGHT || s->vertical;
        EXPECT_EQ(value_actions(), (is_step ? actions_t{{2, c.result}} : actions_t{}));
    }
    {
        SCOPED_TRACE("tick 5 stops at the range's end");
        h->min = 0;
        h->max = 100;
        h->tick = 5;
        window()->focus(view(window_, HORIZONTAL));
        // 97 + 5 would be 102; the step is cut at max, so the result is 100 rather than a refused
        // step.
        h->set_value(97, false);
        step();
        press_and_release(UI_KEY_RIGHT);
        EXPECT_EQ(h->get_value(), 100);
        h->tick = 1;
    }
    {
        SCOPED_TRACE("the wheel steps a vertical slider under the pointer");
        // No call to focus here: moving the pointer over the slider is what must focus it, as the
        // assertion after the step checks.
        move_pointer(610.0f, 250.0f);
        step();
        ASSERT_TRUE(v->focused);
        v->min = 0;
        v->max = 100;
        v->set_value(50, false);
        take_actions();
        wheel(true);
        step();
        EXPECT_EQ(v->get_value(), 51);
        // Each wheel event goes into its own frame and moves the value by one tick: 50, 51, then
        // 50 and 49.
        wheel(false);
        step();
        wheel(false);
        step();
        EXPECT_EQ(v->get_value(), 49);
    }
    {
        SCOPED_TRACE("an unfocused slider passes the key on");
        // The flag is cleared by hand and the event passed straight to handle_event, bypassing the
        // window. The kind of the event is the evidence: it must come back unchanged, as must the
        // value.
        h->focused = 0;
        h->set_value(37, false);
        ui_event_t event = {};
        event.kind = UI_EVENT_KEY;
        event.key.code = UI_KEY_RIGHT;
        event.key.pressed = 0;
        h->handle_event(&event);
        EXPECT_EQ(event.kind, UI_EVENT_KEY) << "not consumed";
        EXPECT_EQ(h->get_value(), 37);
    }
}

TEST_F(slider, a_drag_captures_the_events_and_reports_its_end)
{
    ui_comp_slider_t* s = get(HORIZONTAL);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->travel, 180) << "200 wide less the 20 of the knob";
    EXPECT_FALSE(s->vertical);
    s->set_value(50, false);
    step();
    // The vertex count with the knob built into the layer. It serves as the baseline for both
    // later checks: fewer vertices during the drag, the same number after it.
    const unsigned idle_vertices = layer_vertices();
    EXPECT_GT(idle_vertices, 0u);
    take_actions();

    move_pointer(200.0f, 110.0f);  // the knob lies at 190..210
    step();
    pointer_button(0, true);
    step();
    EXPECT_TRUE(s->dragging);
    EXPECT_EQ(value_actions(), (actions_t{{5, 1}})) << "action 5 with the press's button mask";
    EXPECT_EQ(window()->get_capture(), view(window_, HORIZONTAL));
    EXPECT_TRUE(s->draw_bits & UI_DRAW_GEOMETRY) << "the knob is drawn every frame";
    step();  // events come at the end of a frame: the layer is rebuilt in the next
    EXPECT_LT(layer_vertices(), idle_vertices) << "the layer holds the track alone";
    EXPECT_EQ(s->get_value(), 50);

    // The pointer holds the knob at its middle, 10 from its left edge, so x = 236 puts that edge
    // at 226, and (226 - 100) / 180 = 0.7 gives 70. The other two lie outside the slider; they
    // still arrive because of the capture and are limited to 0 and 100.
    const std::pair<float, int> moves[] = {{236.0f, 70}, {20.0f, 0}, {900.0f, 100}};
    for (const auto& [x, value] : moves) {
        SCOPED_TRACE(x);
        move_pointer(x, 110.0f);
        step();
        EXPECT_EQ(s->get_value(), value) << "clamped to the range";
    }
    EXPECT_EQ(value_actions(), actions_t{}) << "nothing while moving without action_on_drag";
    pointer_button(0, false);
    step();
    EXPECT_FALSE(s->dragging);
    // The final value is reported before the end of the drag, so a receiver of action 6 already
    // has the value from action 2.
    EXPECT_EQ(value_actions(), (actions_t{{2, 100}, {6, 0}}));
    EXPECT_EQ(window()->get_capture(), nullptr);
    EXPECT_FALSE(s->draw_bits & UI_DRAW_GEOMETRY);
    step();
    EXPECT_EQ(layer_vertices(), idle_vertices) << "the knob is back in the layer";

    {
        SCOPED_TRACE("action_on_drag: one action 2 a moving step");
        s->action_on_drag = 1;
        move_pointer(290.0f, 110.0f);  // the knob at 100 lies at 280..300
        step();
        pointer_button(0, true);
        step();
        // Removes the action 5 of the press, leaving only moves and the release to compare.
        take_actions();
        move_pointer(209.0f, 110.0f);
        step();
        move_pointer(200.0f, 110.0f);
        step();
        pointer_button(0, false);
        step();
        // 209 puts the knob's left edge at 199, and 99 / 180 gives 55; 200 gives 90 / 180, or 50.
        // The second {2, 50} comes from the release, which reports the value even though the last
        // move already did.
        EXPECT_EQ(value_actions(), (actions_t{{2, 55}, {2, 50}, {2, 50}, {6, 0}}));
    }
}

TEST_F(slider, drag_to_rounds_ties_to_even)
{
    ui_comp_slider_t* s = get(HORIZONTAL);
    ASSERT_NE(s, nullptr);
    // A travel of 10 over a range of 5 makes half values easy to hit. From the track's start at
    // 100, 105 gives 5 / 10 x 5 = 2.5, which goes to 2, and 107 gives 3.5, which goes to 4. 105.9
    // also gives 2: its fraction is dropped first, since 2.95 would round to 3. 96 and 150 are
    // limited to the range.
    s->travel = 10;
    s->min = 0;
    s->max = 5;
    const std::pair<float, int> cases[] = {{105.0f, 2}, {107.0f, 4}, {105.9f, 2}, {96.0f, 0}, {150.0f, 5}};
    for (const auto& [x, value] : cases) {
        SCOPED_TRACE(x);
        s->drag_to(x, 110.0f);
        EXPECT_EQ(s->get_value(), value);
    }
    s->travel = 0;
    s->drag_to(150.0f, 110.0f);
    EXPECT_EQ(s->get_value(), 0) << "no travel: min";
}

TEST_F(slider, a_press_beside_the_knob_pages_towards_the_pointer)
{
    ui_comp_slider_t* s = get(HORIZONTAL);
    ASSERT_NE(s, nullptr);
    move_pointer(150.0f, 110.0f);  // right of the knob at 100..120
    step(0.0);
    take_actions();
    pointer_button(0, true);
    step();  // the press comes at the end of the frame, the first step in the next
    EXPECT_TRUE(s->paging);
    EXPECT_FALSE(s->page_down);
    // The first step comes without a delay; later ones are 0.15 s apart. After a further 0.1 s
    // nothing may happen, and the 0.06 s below brings the sum to 0.16 s.
    step(0.01);
    EXPECT_EQ(s->get_value(), 1) << "at once";
    step(0.1);
    EXPECT_EQ(s->get_value(), 1);
    step(0.06);
    EXPECT_EQ(s->get_value(), 2) << "0.15 s later";
    // Fifteen more steps need about 2.25 s, so 3 s is long enough for paging to end by itself. At
    // 16 the knob's edge is at 148.8, short of 150; at 17 it is at 150.6.
    run(3.0);
    EXPECT_EQ(s->get_value(), 17) << "the knob's 120 + 17 x 1.8 covers 150";
    EXPECT_FALSE(s->paging);
    const std::vector<std::pair<int, int>> actions = value_actions();
    EXPECT_EQ(actions.size(), 17u) << "one action 2 a step";
    pointer_button(0, false);
    step();

    {
        SCOPED_TRACE("the release stops it");
        move_pointer(290.0f, 110.0f);
        step();
        pointer_button(0, true);
        step();
        step(0.01);
        EXPECT_EQ(s->get_value(), 18);
        pointer_button(0, false);
        step(0.01);
        EXPECT_FALSE(s->paging);
        // Long enough for six more steps, had the paging gone on.
        run(1.0);
        EXPECT_EQ(s->get_value(), 18);
    }
    {
        SCOPED_TRACE("leaving the slider ends the pointer grab and stops it");
        move_pointer(110.0f, 110.0f);  // left of the knob
        step();
        pointer_button(0, true);
        step();
        step(0.01);
        EXPECT_TRUE(s->page_down);
        EXPECT_EQ(s->get_value(), 17);
        // The button is still held; leaving the slider's height is enough to end the paging. The
        // release further down only restores the button for the next block.
        move_pointer(110.0f, 300.0f);
        step(0.01);
        EXPECT_FALSE(s->paging);
        run(1.0);
        EXPECT_EQ(s->get_value(), 17);
        pointer_button(0, false);
        step();
    }
    {
        SCOPED_TRACE("the end of the range stops it");
        ASSERT_TRUE(set_member(view(window_, HORIZONTAL), "margin", "10"));  // the knob at 100 ends at 290
        step();
        s->set_value(98, false);
        // 296 lies beyond the 290 the knob can reach, so it can never cover the pointer, and only
        // the end of the range can stop the paging.
        move_pointer(296.0f, 110.0f);
        step();
        pointer_button(0, true);
        run(1.0);
        EXPECT_EQ(s->get_value(), 100);
        EXPECT_FALSE(s->paging);
        pointer_button(0, false);
        step();
    }
}

TEST_F(slider, page_steps_in_both_directions_and_orientations)
{
    ui_comp_slider_t* h = get(HORIZONTAL);
    ui_comp_slider_t* v = get(VERTICAL);
    ASSERT_TRUE(h && v);
    // A margin of -5 lets the knob reach 5 units past the track's ends; ranges of one unit a
    // value: the horizontal knob lies at 95 + value .. 115 + value, the vertical one from
    // 405 - value down to 385 - value.
    for (int id : {HORIZONTAL, VERTICAL}) {
        ASSERT_TRUE(set_member(view(window_, id), "margin", "-5"));
        get(id)->min = 0;
    }
    h->max = 190;
    v->max = 290;
    step();
    ASSERT_EQ(h->travel, 190);
    ASSERT_EQ(v->travel, 290);
    ASSERT_TRUE(v->vertical);
    struct case_t {
        const char* name;
        ui_comp_slider_t* s;
        bool down;
        int value;
        unsigned tick;
        float x, y;
        int result;
        bool paging;
    };
    // A step that would carry the knob past the pointer without covering it, or past the track's
    // end, is shortened one unit at a time. From 80 with tick 5 and the pointer at 178, 85 puts
    // the knob at 180..200 and 84 at 179..199, both past it; 83 gives 178..198, which covers it
    // and ends the paging. If the step shrinks to 0, the value stays and paging ends too.
    const case_t cases[] = {
        {"right: short of the pointer", h, false, 50, 5, 200, 110, 55, true},
        {"right: onto the pointer", h, false, 80, 5, 197, 110, 85, false},
        {"right: past the pointer, s - 1 until on it", h, false, 80, 5, 178, 110, 83, false},
        {"right: past the track's end, s - 1", h, false, 183, 5, 299, 110, 185, false},
        {"right: at the end of the range", h, false, 190, 5, 299, 110, 190, false},
        {"right: beside the knob's height, no step reaches it", h, false, 50, 3, 160, 130, 50, false},
        {"left: short of the pointer", h, true, 100, 5, 120, 110, 95, true},
        {"left: past the track's end, s - 1", h, true, 7, 5, 101, 110, 5, false},
        {"left: onto the pointer", h, true, 100, 5, 192, 110, 95, false},
        {"towards min, vertical: short of the pointer", v, true, 100, 5, 610, 390, 95, true},
        {"towards min, vertical: past the track's end, s - 1", v, true, 8, 5, 610, 399, 5, false},
        {"towards min, vertical: onto the pointer", v, true, 100, 5, 610, 302, 95, false},
        {"towards max, vertical: its edge short of the pointer", v, false, 100, 5, 610, 150, 105, true},
        {"towards max, vertical: past the pointer, s - 1", v, false, 254, 5, 610, 150, 255, true},
        {"towards max, vertical: no step left", v, false, 255, 5, 610, 150, 255, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        c.s->set_value(c.value, false);
        c.s->tick = c.tick;
        // Sets by hand what a press would leave behind, so page_step can be called once without
        // frames or timing.
        c.s->last_mouse_x = c.x;
        c.s->last_mouse_y = c.y;
        c.s->page_down = c.down;
        c.s->paging = 1;
        take_actions();
        c.s->page_step();
        EXPECT_EQ(c.s->get_value(), c.result);
        EXPECT_EQ(c.s->paging != 0, c.paging);
        // Unlike a key at the end of the range, a page step that changes nothing reports nothing.
        EXPECT_EQ(value_actions(), (c.result != c.value ? actions_t{{2, c.result}} : actions_t{}));
    }
    {
        SCOPED_TRACE("a press picks the direction: towards min below a vertical knob, towards max above it");
        ASSERT_TRUE(set_member(view(window_, VERTICAL), "margin", "0"));
        v->max = 100;
        v->tick = 1;
        v->set_value(50, false);
        step();
        // The rectangle's top holds the larger y, and larger y means a smaller value on this
        // slider. A press 20 beyond top must therefore page down, and one 20 before bottom must
        // page up.
        const ui_rect_t knob = v->knob_rect(v->position);
        const std::pair<float, bool> presses[] = {{knob.top + 20.0f, true}, {knob.bottom - 20.0f, false}};
        for (const auto& [y, down] : presses) {
            SCOPED_TRACE(y);
            move_pointer(610.0f, y);
            step();
            pointer_button(0, true);
            step();
            EXPECT_EQ(v->page_down != 0, down);
            step(0.01);
            EXPECT_EQ(v->get_value(), down ? 49 : 51) << "the knob moves towards the pointer";
            pointer_button(0, false);
            step();
            // Puts the knob back where the rectangle was measured, so the second press point still
            // lies beside it.
            v->set_value(50, false);
            step();
        }
    }
}

}  // namespace
}  // namespace zelvo
