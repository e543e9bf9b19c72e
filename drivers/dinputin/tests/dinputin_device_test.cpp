// The device with SDL's dummy video driver: pushed keyboard and mouse events, and SDL's
// virtual joysticks.
#include <gtest/gtest.h>

#include "dinputin_test_support.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {
namespace {

// Text is expected on the key press before it, and modifiers as bits printed in hex: right Ctrl
// with right Alt is 0x20 + 0x08, shown as 28, and left Ctrl with right Shift is 0x10 + 0x02, shown
// as 12.
TEST_F(dinputin_test, keys_carry_their_codes_characters_and_modifiers)
{
    ASSERT_TRUE(start());
    const Uint32 before = SDL_GetTicks();
    push_key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    push_key(SDL_SCANCODE_A, true, KMOD_LSHIFT);
    push_text("A");
    // Both the repeat and its text must vanish; if only the key were dropped, the first press
    // would read 'AA'.
    push_key(SDL_SCANCODE_A, true, KMOD_LSHIFT, true);  // the key repeats: the UI repeats keys itself
    push_text("A");
    push_key(SDL_SCANCODE_A, false, KMOD_LSHIFT);
    push_key(SDL_SCANCODE_LSHIFT, false);
    push_key(SDL_SCANCODE_RETURN, true);
    push_text("\r");  // text behind the key follows its own 13
    push_key(SDL_SCANCODE_BACKSPACE, true, KMOD_RCTRL | KMOD_RALT);
    push_key(SDL_SCANCODE_TAB, true, KMOD_LCTRL | KMOD_RSHIFT);
    push_key(SDL_SCANCODE_ESCAPE, true, KMOD_LALT);
    push_key(SDL_SCANCODE_KP_ENTER, true);
    push_key(SDL_SCANCODE_E, true);
    // The expected press of E holds three characters, é, ü and ä. The euro is skipped without
    // using up a place, and neither ö nor the later z and q appear.
    push_text("\xc3\xa9\xe2\x82\xac\xc3\xbc\xc3\xa4\xc3\xb6");  // é € ü ä ö: the euro is no Latin-1
    push_text("z");                                             // text without a key of its own
    push_key(SDL_SCANCODE_F13, true);                           // a key the map does not know
    push_text("q");
    push_key(SDL_SCANCODE_PAUSE, true);
    const std::vector<inp_event_t> events = poll();
    EXPECT_EQ(describe(events),
              lines("key down 42 '' mods 01", "key down 30 'A' mods 01", "key up 30 '' mods 01", "key up 42 '' mods 00",
                    "key down 28 '\\x0d\\x0d' mods 00", "key down 14 '\\x08' mods 28", "key down 15 '\\x09' mods 12",
                    "key down 1 '\\x1b' mods 04", "key down 156 '\\x0d' mods 00",
                    "key down 18 '\\xe9\\xfc\\xe4' mods 00", "key down 69 '' mods 00"));
    const Uint32 after = SDL_GetTicks();
    for (const inp_event_t& e : events) {
        // The stamps must come from SDL's tick clock, or they would fall outside the two readings
        // taken around the test.
        EXPECT_GE(e.time_ms, before);
        EXPECT_LE(e.time_ms, after);
        EXPECT_EQ(e.repeat, 0);
    }
}

// Checks only the group of each modifier, so left and right may use either bit of their pair.
TEST_F(dinputin_test, the_modifier_bits_match_the_front_ends_groups)
{
    ASSERT_TRUE(start());
    const struct {
        Uint16 mod;
        uint8_t group;
    } cases[] = {{KMOD_LSHIFT, 0x03}, {KMOD_RSHIFT, 0x03}, {KMOD_LALT, 0x0C},
                 {KMOD_RALT, 0x0C},   {KMOD_LCTRL, 0x30},  {KMOD_RCTRL, 0x30}};
    for (const auto& c : cases) {
        push_key(SDL_SCANCODE_K, true, c.mod);
        // Polled inside the loop so that each modifier is judged on an event of its own.
        const std::vector<inp_event_t> events = poll();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].mods & c.group, 0) << c.mod;
        // No bit outside the group may be set, which would make the front end see a second
        // modifier.
        EXPECT_EQ(events[0].mods & ~c.group, 0) << c.mod;
    }
}

TEST_F(dinputin_test, a_frame_of_relative_motion_is_one_movement_event)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(SDL_SetRelativeMouseMode(SDL_TRUE), 0) << SDL_GetError();
    // Even steps move x by -1 and odd ones by 2, so 150 of each sum to 150; y gains 1 each time
    // and ends at 300.
    for (int i = 0; i < 300; ++i) push_motion(0, 0, i % 2 ? 2 : -1, 1);
    EXPECT_EQ(describe(poll()), lines("motion 150.0 300.0"));
    // The sum must start again from zero after each poll, or the same movement would be sent
    // twice.
    EXPECT_TRUE(poll().empty());
    // Motion that sums to nothing moves nothing.
    push_motion(0, 0, 5, -3);
    push_motion(0, 0, -5, 3);
    EXPECT_TRUE(poll().empty());
}

TEST_F(dinputin_test, absolute_motion_sends_the_latest_position_normalised_by_the_window)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    push_motion(10, 10, 10, 10);
    push_motion(100, 150, 90, 140);
    push_motion(300, 0, 200, -150);
    // The numbers fit a window of 400 by 300: x is 2 * 300 / 400 - 1 = 0.5, and y is 1 - 2 * 0 /
    // 300 = 1, so y points up. The two earlier positions leave no event.
    EXPECT_EQ(describe(poll()), lines("cursor 300 0 0.500 1.000"));
    push_motion(0, 300, -300, 300);
    EXPECT_EQ(describe(poll()), lines("cursor 0 300 -1.000 -1.000"));
}

// Motion is merged only up to the next button or wheel event. Merging across one would report a
// click at a place the pointer had not reached yet.
TEST_F(dinputin_test, buttons_and_the_wheel_follow_the_motion_before_them)
{
    ASSERT_TRUE(start());
    push_motion(200, 150, 0, 0);
    push_button(SDL_BUTTON_LEFT, true);
    push_button(SDL_BUTTON_RIGHT, true);
    push_button(SDL_BUTTON_MIDDLE, true);
    push_button(SDL_BUTTON_X1, true);
    push_button(SDL_BUTTON_X2, true);
    push_button(SDL_BUTTON_X2 + 1, true);  // no such button
    push_button(SDL_BUTTON_LEFT, false);
    // Stays apart from the first motion because button events lie between them.
    push_motion(100, 75, 0, 0);
    push_wheel(1);
    push_wheel(-2);
    // The second argument marks the wheel as reversed, so a step of 1 is expected as -120. Each
    // step counts 120, and a step of 0 sends nothing.
    push_wheel(1, true);
    push_wheel(0);
    EXPECT_EQ(describe(poll()), lines("cursor 200 150 0.000 0.000", "button down 0", "button down 1", "button down 2",
                                      "button down 3", "button down 4", "button up 0", "cursor 100 75 -0.500 0.500",
                                      "wheel up 120", "wheel down -240", "wheel down -120"));
}

// One event of each keyboard and mouse sort is pushed, so a path that forgets the active flag
// shows up here. Joysticks follow another rule, tested at the end.
TEST_F(dinputin_test, nothing_of_keys_and_mouse_while_inactive)
{
    ASSERT_TRUE(start());
    device_->set_active(false);
    push_key(SDL_SCANCODE_A, true);
    push_text("a");
    push_motion(5, 5, 5, 5);
    push_button(SDL_BUTTON_LEFT, true);
    push_wheel(1);
    EXPECT_TRUE(poll().empty());
    // Taken and dropped, not kept for later.
    device_->set_active(true);
    EXPECT_TRUE(poll().empty());
}

TEST_F(dinputin_test, the_lifecycle_locks_the_guard_once_and_revive_drops_what_queued_meanwhile)
{
    vprocess_t guard(0);
    // Set before start, since init is what takes the lock.
    device_->set_guard(&guard);
    EXPECT_EQ(device_->state, hw_device_t::STATE_SHUT_DOWN);
    EXPECT_EQ(std::string(device_->name), "dinputin");
    ASSERT_TRUE(start());
    EXPECT_EQ(device_->state, hw_device_t::STATE_ACTIVE);
    EXPECT_EQ(guard.lock_count, 1);
    EXPECT_TRUE(device_->init());  // already started: no second lock
    EXPECT_EQ(guard.lock_count, 1);
    EXPECT_TRUE(SDL_IsTextInputActive());

    // While suspended polls drop what queued, and revive drops what queued since.
    device_->suspend();
    push_key(SDL_SCANCODE_A, true);
    EXPECT_TRUE(poll().empty());
    // With a null buffer SDL_PeepEvents only counts what is queued. Zero shows that the poll took
    // the key off the queue and did not just ignore it.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP), 0);
    // No poll follows before revive, so only revive itself can drop this key. The B pushed later
    // shows that the device reads keys again.
    push_key(SDL_SCANCODE_D, true);
    device_->revive();
    EXPECT_EQ(device_->state, hw_device_t::STATE_ACTIVE);
    EXPECT_TRUE(poll().empty());
    push_key(SDL_SCANCODE_B, true);
    EXPECT_EQ(describe(poll()), lines("key down 48 '' mods 00"));

    device_->shutdown();
    EXPECT_EQ(device_->state, hw_device_t::STATE_SHUT_DOWN);
    EXPECT_EQ(guard.lock_count, 0);
    // A second shutdown must not unlock again, as the count would drop below the locks taken.
    device_->shutdown();
    EXPECT_EQ(guard.lock_count, 0);
    // Revive only resumes a suspended device; after a shutdown it must not start one.
    device_->revive();
    EXPECT_EQ(device_->state, hw_device_t::STATE_SHUT_DOWN);
    push_key(SDL_SCANCODE_C, true);
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(device_->joystick_count(), 0);
}

TEST_F(dinputin_test, joysticks_are_counted_and_named_at_init)
{
    ASSERT_TRUE(device_->detect());
    // Eight axes and 40 buttons are more than the 7 and 32 that are reported, so the limits come
    // into play.
    dinputin_virtual_stick_t wheel("Test Wheel", 8, 40, 1);
    dinputin_virtual_stick_t pad("A Pad With A Rather Long Name Indeed", 2, 4, 0);
    ASSERT_TRUE(wheel.is_attached());
    ASSERT_TRUE(start());
    ASSERT_EQ(device_->joystick_count(), 2);
    dinputin_virtual_stick_t late("Late", 2, 2, 0);  // the number stays as init found it
    EXPECT_EQ(device_->joystick_count(), 2);

    char name[64];
    device_->joystick_name(0, name, sizeof name);
    EXPECT_STREQ(name, "Test Wheel");
    device_->joystick_name(1, name, sizeof name);
    EXPECT_STREQ(name, "A Pad With A Rather Long Name I");
    device_->joystick_name(2, name, sizeof name);
    EXPECT_STREQ(name, "");
    // A buffer of 5 holds four characters and the terminator, so the caller's size limits the copy
    // as well.
    device_->joystick_name(0, name, 5);
    EXPECT_STREQ(name, "Test");

    // Axis 7 exists on the wheel but lies past the last reported one, so it has no name. Axis 3 of
    // the pad has one although the pad has two axes: names depend on the number alone.
    const struct {
        int joystick;
        int axis;
        const char* name;
    } axes[] = {{0, 0, "Axis 1"}, {0, 6, "Axis 7"}, {0, 7, ""}, {0, 16, ""}, {0, -1, ""}, {1, 3, "Axis 4"}, {2, 0, ""}};
    for (const auto& a : axes) {
        device_->axis_name(a.joystick, a.axis, name, sizeof name);
        EXPECT_STREQ(name, a.name) << a.joystick << " " << a.axis;
    }
    // Force feedback (the recording port gives every stick a force device), hat, 3 axes.
    EXPECT_EQ(device_->capabilities(0), 0x7);
    // The pad has no hat and only two axes, which leaves the force bit. A slot without a stick has
    // no bits at all.
    EXPECT_EQ(device_->capabilities(1), 0x1);
    EXPECT_EQ(device_->capabilities(2), 0);
}

TEST_F(dinputin_test, the_first_poll_sends_every_axis_and_the_hat_then_only_changes)
{
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t wheel("Test Wheel", 8, 40, 1);
    // Also covers the lowest SDL value, which has to end at -65535 and not at -65537.
    wheel.set_axis(2, -32768);  // a pedal at rest
    // Pressed before the device starts, yet expected as a button down in the first poll. Buttons
    // come ahead of the axes, and the hat comes last.
    wheel.set_button(5, true);
    dinputin_virtual_stick_t::pump();
    ASSERT_TRUE(start());
    EXPECT_EQ(describe(poll()),
              lines("joy 0 button down 5", "joy 0 axis 0 0", "joy 0 axis 1 0", "joy 0 axis 2 -65535", "joy 0 axis 3 0",
                    "joy 0 axis 4 0", "joy 0 axis 5 0", "joy 0 axis 6 0", "joy 0 hat -1"));
    EXPECT_TRUE(poll().empty());

    // However often an axis moves in a frame, one event with where it ended.
    for (int v = -32767; v <= 32767; v += 4096) {
        // Sixteen values from -32767 to 28673, each pumped so that SDL sees every step; only the
        // final 32767 set after the loop may be reported.
        wheel.set_axis(0, static_cast<Sint16>(v));
        dinputin_virtual_stick_t::pump();
    }
    wheel.set_axis(0, 32767);
    wheel.set_axis(7, 32767);  // past the seventh axis: dropped
    wheel.set_hat(0, SDL_HAT_RIGHTUP);
    wheel.set_button(5, false);
    wheel.set_button(31, true);
    wheel.set_button(32, true);  // past the 32nd button: dropped
    // The last values were set without a pump, so poll() has to bring them in itself.
    EXPECT_EQ(describe(poll()),
              lines("joy 0 button up 5", "joy 0 button down 31", "joy 0 axis 0 65535", "joy 0 hat 4500"));
    // Setting the values a stick already has must stay silent.
    wheel.set_axis(0, 32767);
    wheel.set_hat(0, SDL_HAT_RIGHTUP);
    EXPECT_TRUE(poll().empty());
    wheel.set_hat(0, SDL_HAT_CENTERED);
    wheel.set_axis(1, -32767);
    EXPECT_EQ(describe(poll()), lines("joy 0 axis 1 -65535", "joy 0 hat -1"));
}

TEST_F(dinputin_test, the_hat_reports_each_direction)
{
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t stick("Hat", 1, 1, 1);
    ASSERT_TRUE(start());
    // Takes the first report of the axis and the hat, so that the loop sees hat changes alone.
    poll();
    const struct {
        Uint8 bits;
        int position;
    } cases[] = {{SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
                 {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
                 {SDL_HAT_CENTERED, -1}};
    // Each case differs from the one before it, and the first from the centred start. That order
    // matters, because an unchanged hat sends no event.
    for (const auto& c : cases) {
        stick.set_hat(0, c.bits);
        EXPECT_EQ(describe(poll()), lines("joy 0 hat " + std::to_string(c.position)));
    }
}

TEST_F(dinputin_test, dead_zones_apply_to_one_axis_or_all)
{
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t stick("Stick", 3, 1, 0);
    // 16384 is just over half way: it reads as 32769 of 65535, or 0.50002, which puts it barely
    // outside the 0.5 zone used below.
    stick.set_axis(0, 16384);
    stick.set_axis(1, 16384);
    stick.set_axis(2, -32767);
    ASSERT_TRUE(start());
    EXPECT_FLOAT_EQ(device_->get_dead_zone(0, 0), 0.0f);
    // -1 marks an unknown axis or stick and cannot be mistaken for a dead zone, which lies in
    // 0..1.
    EXPECT_EQ(device_->get_dead_zone(0, 7), -1.0f);
    EXPECT_EQ(device_->get_dead_zone(0, -1), -1.0f);
    EXPECT_EQ(device_->get_dead_zone(1, 0), -1.0f);
    EXPECT_EQ(describe(poll()), lines("joy 0 axis 0 32769", "joy 0 axis 1 32769", "joy 0 axis 2 -65535"));

    EXPECT_TRUE(device_->set_dead_zone(0, 0.5f, 1, 1));
    EXPECT_FLOAT_EQ(device_->get_dead_zone(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(device_->get_dead_zone(0, 0), 0.0f);
    // (0.500023 - 0.5) / 0.5 * 65535 is 3. The stick has not moved, so a new zone alone must cause
    // an event, and only for the axis it was set on.
    EXPECT_EQ(describe(poll()), lines("joy 0 axis 1 3"));  // 0.50002 just outside the zone

    // Axis 2 at its end reads the same through the wider zone: no event.
    EXPECT_TRUE(device_->set_dead_zone(0, 0.9f, INP_DEAD_ZONE_ALL_AXES, 1));
    // The zone is stored for all seven axes, though this stick has three.
    for (int axis = 0; axis < DINPUTIN_AXES; ++axis) EXPECT_FLOAT_EQ(device_->get_dead_zone(0, axis), 0.9f);
    // Both axes now lie inside the zone: axis 0 falls from 32769 and axis 1 from 3.
    EXPECT_EQ(describe(poll()), lines("joy 0 axis 0 0", "joy 0 axis 1 0"));

    // Clamped to 0..1; unknown sticks and axes refused.
    EXPECT_TRUE(device_->set_dead_zone(0, 7.0f, 0, 1));
    EXPECT_FLOAT_EQ(device_->get_dead_zone(0, 0), 1.0f);
    EXPECT_TRUE(device_->set_dead_zone(0, -3.0f, 0, 1));
    EXPECT_FLOAT_EQ(device_->get_dead_zone(0, 0), 0.0f);
    EXPECT_FALSE(device_->set_dead_zone(0, 0.5f, 7, 1));
    // A negative number other than the all-axes value must be refused, not taken to mean every
    // axis.
    EXPECT_FALSE(device_->set_dead_zone(0, 0.5f, -2, 1));
    EXPECT_FALSE(device_->set_dead_zone(1, 0.5f, 0, 1));
    EXPECT_FALSE(device_->set_dead_zone(-1, 0.5f, 0, 1));
}

TEST_F(dinputin_test, a_removed_stick_keeps_its_slot_reads_centred_and_refuses_force)
{
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t wheel("Wheel", 3, 8, 1);
    dinputin_virtual_stick_t pad("Pad", 2, 2, 0);
    ASSERT_TRUE(start());
    // The device's first effect id is 1, whereas the recording port numbers its own effects from
    // 0, so the two ids must not be mixed up.
    const int effect = device_->force_create(0, 70);
    ASSERT_EQ(effect, 1);
    poll();
    wheel.set_axis(0, 32767);
    wheel.set_hat(0, SDL_HAT_LEFT);
    wheel.set_button(2, true);
    EXPECT_EQ(describe(poll()), lines("joy 0 button down 2", "joy 0 axis 0 65535", "joy 0 hat 27000"));

    wheel.detach();
    const std::vector<std::string> events = describe(poll());
    // Whatever was held is released, so the game is not left with a stuck button or a turned
    // wheel. Axes 1 and 2 already read 0 and send nothing.
    EXPECT_EQ(events, lines("joy 0 button up 2", "joy 0 axis 0 0", "joy 0 hat -1"));
    EXPECT_TRUE(log_.contains("[dinputin] joystick 0 ('Wheel') was removed", message_t::TYPE_WARNING));
    // The slot stays, with its name, because closing the gap would renumber the pad behind it.
    EXPECT_EQ(device_->joystick_count(), 2);
    char name[32];
    device_->joystick_name(0, name, sizeof name);
    EXPECT_STREQ(name, "Wheel");
    EXPECT_EQ(device_->force_create(0, 70), -1);
    const int32_t block[10] = {};
    // The id was valid before the removal, so these calls must fail because the stick is gone and
    // not because the effect is unknown.
    EXPECT_FALSE(device_->force_change(0, effect, block));
    EXPECT_FALSE(device_->force_play(0, effect, 1, 0));
    EXPECT_FALSE(device_->force_stop(0, effect));
    EXPECT_FALSE(device_->force_destroy(0, effect));
    EXPECT_EQ(device_->capabilities(0) & DINPUTIN_CAP_FORCE, 0);
    // The release events are sent once, not on every poll after the removal.
    EXPECT_TRUE(poll().empty());

    // The other stick, now SDL's first, still reports as the second.
    pad.set_axis(1, 32767);
    EXPECT_EQ(describe(poll()), lines("joy 1 axis 1 65535"));
}

// Events dropped during the suspension cannot be replayed, so revive has to lead to a fresh report
// of the stick's current state.
TEST_F(dinputin_test, a_stick_moved_while_suspended_reports_where_it_is_after_revive)
{
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t stick("Stick", 2, 2, 1);
    ASSERT_TRUE(start());
    poll();
    device_->suspend();
    stick.set_axis(1, 32767);
    stick.set_button(1, true);
    stick.set_hat(0, SDL_HAT_DOWN);
    // Polling while suspended must neither report the changes nor use them up for the report after
    // revive.
    EXPECT_TRUE(poll().empty());
    device_->revive();
    // Axis 0 is listed although it never moved: as in the first poll, each axis of the stick and
    // the hat are sent whether they changed or not.
    EXPECT_EQ(describe(poll()),
              lines("joy 0 button down 1", "joy 0 axis 0 0", "joy 0 axis 1 65535", "joy 0 hat 18000"));
    // Afterwards the device is back to sending changes only, and it knows the button was down.
    stick.set_button(1, false);
    EXPECT_EQ(describe(poll()), lines("joy 0 button up 1"));
}

TEST_F(dinputin_test, joysticks_report_while_input_is_inactive)
{
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t stick("Stick", 1, 1, 0);
    ASSERT_TRUE(start());
    poll();
    // The active flag gates the keyboard and mouse only. The stick is moved after the flag is
    // cleared, so these events cannot be left over from before.
    device_->set_active(false);
    stick.set_button(0, true);
    stick.set_axis(0, -32767);
    EXPECT_EQ(describe(poll()), lines("joy 0 button down 0", "joy 0 axis 0 -65535"));
}

}  // namespace
}  // namespace zelvo
