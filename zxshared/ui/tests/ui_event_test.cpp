// The default control callback over a table of events, and the rectangle operations of
// the UI.
#include <gtest/gtest.h>

#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect_ops.h"

namespace zelvo {
namespace {

// Builds a key event from a zeroed one, so that a field not set here stays 0. In the table below
// the modifiers 1 and 2 are the two shift keys and 4 is ctrl.
ui_event_t key(uint16_t code, bool pressed, uint8_t modifiers = 0)
{
    ui_event_t event = {};
    event.kind = UI_EVENT_KEY;
    event.key.code = code;
    event.key.pressed = pressed;
    event.key.modifiers = modifiers;
    return event;
}

// For a wheel event pressed carries the direction instead of a button state: 1 gives bit 32 and 0
// gives bit 16 in the table below.
ui_event_t mouse(uint32_t buttons, bool pressed, bool wheel = false)
{
    ui_event_t event = {};
    event.kind = UI_EVENT_MOUSE;
    event.mouse.buttons = buttons;
    event.mouse.pressed = pressed;
    event.mouse.wheel = wheel;
    return event;
}

// buttons is a mask, so 1 is button 0, 2 is button 1, 4 is button 2, and 6 is buttons 1 and 2
// together.
ui_event_t joystick(uint32_t buttons, bool pressed, uint8_t left = 0, uint8_t right = 0, uint8_t up = 0,
                    uint8_t down = 0)
{
    ui_event_t event = {};
    event.kind = UI_EVENT_JOYSTICK;
    event.joystick.buttons = buttons;
    event.joystick.pressed = pressed;
    // The order of the directions is fixed: left, right, up, down.
    event.joystick.directions[0] = left;
    event.joystick.directions[1] = right;
    event.joystick.directions[2] = up;
    event.joystick.directions[3] = down;
    return event;
}

TEST(ui_controls, the_default_callback_maps_each_event_to_its_bits)
{
    struct case_t {
        const char* what;
        ui_event_t event;
        int bits;
    };
    // Tab acts on the press, the arrows and escape on the release, and enter on both with a bit
    // for each. Of several joystick buttons or directions the first in order wins, but a button
    // and a direction add up: button 0 with up gives 1 + 16 = 17.
    const case_t cases[] = {
        {"tab pressed", key(15, true), 64},
        {"tab released", key(15, false), 0},
        {"shift+tab pressed", key(15, true, 1), 128},
        {"right shift+tab pressed", key(15, true, 2), 128},
        {"shift+tab released", key(15, false, 1), 0},
        {"ctrl+tab pressed", key(15, true, 4), 0},
        {"enter pressed", key(28, true), 1},
        {"enter released", key(28, false), 2},
        {"keypad enter pressed", key(156, true), 1},
        {"keypad enter released", key(156, false), 2},
        {"shift+enter pressed", key(28, true, 1), 0},
        {"left released", key(203, false), 4},
        {"right released", key(205, false), 8},
        {"up released", key(200, false), 16},
        {"down released", key(208, false), 32},
        {"down pressed", key(208, true), 0},
        {"escape released", key(1, false), 256},
        {"escape pressed", key(1, true), 0},
        {"shift+escape released", key(1, false, 1), 0},
        {"other key", key(30, true), 0},
        {"left button pressed", mouse(1, true), 1},
        {"left button released", mouse(1, false), 2},
        {"right button", mouse(2, true), 0},
        {"movement", mouse(0, false), 0},
        {"wheel pressed 1", mouse(0, true, true), 32},
        {"wheel pressed 0", mouse(0, false, true), 16},
        {"wheel with a button", mouse(2, true, true), 0},
        {"joystick button 0 pressed", joystick(1, true), 1},
        {"joystick button 0 released", joystick(1, false), 2},
        {"joystick button 1 pressed", joystick(2, true), 64},
        {"joystick button 1 released", joystick(2, false), 0},
        {"joystick button 2 pressed", joystick(4, true), 128},
        {"joystick buttons 1 and 2 pressed", joystick(6, true), 64},
        {"joystick left", joystick(0, false, 1), 4},
        {"joystick right", joystick(0, false, 0, 1), 8},
        {"joystick up", joystick(0, false, 0, 0, 1), 16},
        {"joystick down", joystick(0, false, 0, 0, 0, 1), 32},
        {"joystick right and down: the first only", joystick(0, false, 0, 1, 0, 1), 8},
        {"joystick button 0 and up", joystick(1, true, 0, 0, 1), 17},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback takes a pointer to an event it may change, and the rows are const, so it
        // gets a copy.
        ui_event_t event = c.event;
        EXPECT_EQ(ui_default_ctrlcallback(&event), c.bits);
    }
    // A zeroed event has no kind set and must give no bits.
    ui_event_t none = {};
    EXPECT_EQ(ui_default_ctrlcallback(&none), 0);
}

TEST(ui_rects, contain_their_border_unite_intersect_and_overlap)
{
    // The fields are left, right, top, bottom, and y grows upwards, so top is the larger number.
    const ui_rect_t r = {0, 10, 10, 0};
    EXPECT_TRUE(ui_rect_contains(r, 0, 0));
    EXPECT_TRUE(ui_rect_contains(r, 10, 10));
    EXPECT_TRUE(ui_rect_contains(r, 5, 10));
    // The border belongs to the rectangle, but a hundredth beyond it is already outside.
    EXPECT_FALSE(ui_rect_contains(r, 10.01f, 5));
    EXPECT_FALSE(ui_rect_contains(r, 5, -0.01f));

    ui_rect_t u = r;
    // The union takes the outermost edges: left min(0, 20) = 0, right max(10, 30) = 30, top
    // max(10, 40) = 40, bottom min(0, 30) = 0.
    ui_rect_unite(&u, {20, 30, 40, 30});
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.right, 30);
    EXPECT_EQ(u.top, 40);
    EXPECT_EQ(u.bottom, 0);
    // This one is 200 high but only 0.05 wide, so it is ignored; otherwise left would become -50
    // and top 100.
    ui_rect_unite(&u, {-50, -49.95f, 100, -100});  // narrower than 0.1
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 40);

    ui_rect_t c = {0, 10, 10, 0};
    // The intersection takes the innermost edges: left max(0, 5) = 5, right min(10, 20) = 10, top
    // min(10, 20) = 10, bottom max(0, 5) = 5.
    EXPECT_TRUE(ui_rect_intersect(&c, {5, 20, 20, 5}));
    EXPECT_EQ(c.left, 5);
    EXPECT_EQ(c.right, 10);
    EXPECT_EQ(c.top, 10);
    EXPECT_EQ(c.bottom, 5);
    ui_rect_t d = {0, 10, 10, 0};
    // The other's left edge, 11, lies beyond the right edge, 10, so nothing is common.
    EXPECT_FALSE(ui_rect_intersect(&d, {11, 20, 20, 11}));
    EXPECT_EQ(d.right, 10);

    EXPECT_TRUE(ui_rect_overlaps(r, {10, 20, 20, 10}));  // a common corner
    // The heights meet, but a gap of 0.5 in x is enough to keep them apart.
    EXPECT_FALSE(ui_rect_overlaps(r, {10.5f, 20, 20, 0}));
}

}  // namespace
}  // namespace zelvo
