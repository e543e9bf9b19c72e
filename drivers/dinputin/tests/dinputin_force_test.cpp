// Force effects through the recording haptic port; a real force device only when SDL
// reports one.
#include <gtest/gtest.h>

#include "dinputin_test_support.h"
#include "drivers/dinputin/dinputin_effect.h"
#include "drivers/dinputin/dinputin_haptic.h"

namespace zelvo {
namespace {

// Adds one virtual wheel to the shared fixture. It belongs to the fixture rather than to a test
// body, so it stays attached until TearDown, across any shutdown and restart the test makes.
class dinputin_force_test : public dinputin_test {
protected:
    // A wheel with a force device; started.
    void start_wheel()
    {
        // Detection comes before the wheel is made, and start() detects again, so the wheel is
        // already attached when the device is initialised.
        ASSERT_TRUE(device_->detect());
        wheel_ = std::make_unique<dinputin_virtual_stick_t>("Wheel", 3, 8, 1);
        ASSERT_TRUE(start());
        ASSERT_EQ(device_->joystick_count(), 1);
    }

    void TearDown() override
    {
        // The wheel goes first, while SDL is still up; the base TearDown ends with SDL_Quit.
        wheel_.reset();
        dinputin_test::TearDown();
    }

    std::unique_ptr<dinputin_virtual_stick_t> wheel_;
};

// Each kind is created and changed, and the effect the port received is compared with what
// dinputin_effect_make builds from the same block. The expected types hold because the default
// haptic_bits_ include sine, spring and damper.
TEST_F(dinputin_force_test, each_kind_uploads_its_effect_and_handles_count_from_one)
{
    start_wheel();
    const int32_t damper[10] = {3000, 3000, 0, 4000, 0, 8000, 8000, 10000, 10000, 0};
    const int32_t vibration[10] = {3000, 3000, 200000, 5000, 0, 70000, 0, 10000, 10000, 0};
    const int32_t jolt[10] = {15000, 15000, 200000, 10000, 0, 70000, 0, 10000, 10000, 0};
    const int32_t spring[10] = {1000, 1000, 0, 4000, 0, 2500, 2500, 10000, 10000, 0};
    const struct {
        int kind;
        const int32_t* block;
        uint16_t type;
    } cases[] = {{73, damper, SDL_HAPTIC_DAMPER},
                 {65, vibration, SDL_HAPTIC_SINE},
                 {67, jolt, SDL_HAPTIC_SINE},
                 {70, spring, SDL_HAPTIC_SPRING}};
    int expected_handle = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int handle = device_->force_create(0, c.kind);
        EXPECT_EQ(handle, expected_handle++);
        ASSERT_TRUE(device_->force_change(0, handle, c.block));
        const int id = handle - 1;  // the port numbers its effects from 0
        const SDL_HapticEffect expected = dinputin_effect_make(c.type, c.block);
        ASSERT_EQ(port_->effects.count(id), 1u);
        // This compares the whole union, so bytes that no field sets must match as well. Both
        // sides have to be filled the same way from the start.
        EXPECT_EQ(std::memcmp(&port_->effects[id], &expected, sizeof expected), 0);
        EXPECT_EQ(port_->effects[id].type, c.type);
    }
    // 2500 of 10000 is a quarter, and 32767 / 4 = 8191.75 rounds to 8192. The spring is the fourth
    // case, so it has handle 4 and port number 3.
    EXPECT_EQ(port_->effects[3].condition.right_coeff[0], 8192);  // the spring at 2500

    EXPECT_TRUE(device_->force_play(0, 1, 1, 0));
    // A count of 0 means without end: the port gets SDL_HAPTIC_INFINITY, as "run 1" in the list
    // below shows.
    EXPECT_TRUE(device_->force_play(0, 2, 0, 0));
    EXPECT_TRUE(device_->force_stop(0, 1));
    EXPECT_TRUE(device_->force_destroy(0, 2));
    EXPECT_FALSE(device_->force_destroy(0, 2));  // gone
    EXPECT_FALSE(device_->force_play(0, 2, 1, 0));
    EXPECT_EQ(device_->force_create(0, 65), 5);  // handles are not used again
    // The list holds what reached the port, in order. The second destroy and the play of handle 2
    // are missing from it, because the device refuses them itself.
    EXPECT_EQ(port_->calls,
              lines("create 0", "update 0", "create 1", "update 1", "create 2", "update 2", "create 3", "update 3",
                    "run 0 1", "run 1 " + std::to_string(SDL_HAPTIC_INFINITY), "stop 0", "destroy 1", "create 4"));
}

TEST_F(dinputin_force_test, unknown_handles_sticks_and_kinds_are_refused)
{
    start_wheel();
    const int32_t block[10] = {};
    // Nothing has been created yet, so handle 1 is as unknown as 0, -1 and 99.
    EXPECT_FALSE(device_->force_change(0, 1, block));
    EXPECT_FALSE(device_->force_play(0, 0, 1, 0));
    EXPECT_FALSE(device_->force_stop(0, -1));
    EXPECT_FALSE(device_->force_destroy(0, 99));
    EXPECT_EQ(device_->force_create(1, 70), -1);
    EXPECT_EQ(device_->force_create(-1, 70), -1);
    // The stick is valid here and the kind is not, and this refusal is logged with the stick's
    // name.
    EXPECT_EQ(device_->force_create(0, 66), -1);
    EXPECT_TRUE(log_.contains("[dinputin] joystick 0 ('Wheel') can not play force effects of kind 66",
                              message_t::TYPE_WARNING));
    // The refused creations used up no number, so the first one that succeeds still gets handle 1.
    const int handle = device_->force_create(0, 70);
    EXPECT_EQ(handle, 1);
    // A null block is refused here although dinputin_effect_make accepts one, and a handle of
    // joystick 0 is no use with joystick 1.
    EXPECT_FALSE(device_->force_change(0, handle, nullptr));
    EXPECT_FALSE(device_->force_change(1, handle, block));
}

TEST_F(dinputin_force_test, a_device_without_a_damper_rubs_and_one_without_a_sine_rumbles)
{
    // The bits must be set before the start, because start() copies them into the port.
    haptic_bits_ = SDL_HAPTIC_FRICTION | SDL_HAPTIC_LEFTRIGHT;
    start_wheel();
    // Kind 73 falls back from damper to friction and kind 67 from sine to left/right, while kind
    // 70 has nothing to fall back on.
    EXPECT_EQ(device_->force_create(0, 73), 1);
    EXPECT_EQ(port_->effects[0].type, SDL_HAPTIC_FRICTION);
    EXPECT_EQ(device_->force_create(0, 67), 2);
    EXPECT_EQ(port_->effects[1].type, SDL_HAPTIC_LEFTRIGHT);
    EXPECT_EQ(device_->force_create(0, 70), -1);  // no spring
}

// The gain is read at each start, so every row sets the variable, starts and shuts down again. It
// is a fraction turned into a percentage and held to 0..100: 0.333 gives 33, 2.5 gives 100 and -1
// gives 0.
TEST_F(dinputin_force_test, the_gain_follows_i_force_gain)
{
    const struct {
        const char* gain;
        int expected;
    } cases[] = {{"1.0", 100}, {"0.5", 50}, {"0.333", 33}, {"2.5", 100}, {"-1", 0}};
    ASSERT_TRUE(device_->detect());
    dinputin_virtual_stick_t wheel("Wheel", 3, 8, 1);
    for (const auto& c : cases) {
        set_host_variable("i_force_gain", c.gain);
        ASSERT_TRUE(start());
        ASSERT_NE(port_->device_of(0), nullptr);
        EXPECT_EQ(port_->device_of(0)->gain, c.expected) << c.gain;
        device_->shutdown();
        EXPECT_EQ(port_->device_of(0), nullptr);  // closed
    }
    // Without the variable, full gain; without the gain bit, none set.
    variables_reset();
    ASSERT_TRUE(start());
    EXPECT_EQ(port_->device_of(0)->gain, 100);
    device_->shutdown();
    haptic_bits_ = SDL_HAPTIC_SINE;
    ASSERT_TRUE(start());
    // -1 is the port's value for a gain never set, distinct from the 0 that the "-1" row asks for.
    EXPECT_EQ(port_->device_of(0)->gain, -1);
}

TEST_F(dinputin_force_test, i_feedback_0_turns_force_off)
{
    set_host_variable("i_feedback", "0");
    start_wheel();
    // The force device is not even opened, but the joystick itself still works: its capabilities
    // keep the hat and the axes and lack force.
    EXPECT_TRUE(port_->devices.empty());
    EXPECT_EQ(device_->force_create(0, 70), -1);
    EXPECT_EQ(device_->capabilities(0), DINPUTIN_CAP_HAT | DINPUTIN_CAP_THREE_AXES);
    // The changed variable is picked up by the next start, hence the shutdown before it.
    device_->shutdown();
    set_host_variable("i_feedback", "1");
    ASSERT_TRUE(start());
    EXPECT_EQ(device_->force_create(0, 70), 1);
}

TEST_F(dinputin_force_test, shutdown_destroys_the_effects_and_closes_the_force_device)
{
    start_wheel();
    device_->force_create(0, 70);
    device_->force_create(0, 65);
    device_->shutdown();
    // Effects are destroyed before the device that holds them is closed.
    EXPECT_EQ(port_->calls, lines("create 0", "create 1", "destroy 0", "destroy 1", "close 0"));
    EXPECT_EQ(device_->force_create(0, 70), -1);
}

TEST(dinputin_force, a_haptic_subsystem_that_does_not_start_only_turns_force_off)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    capture_log_t log;
    dinputin_recording_port_t port(SDL_HAPTIC_SPRING, false);
    {
        dinputin_device_t device(&port);
        ASSERT_TRUE(device.detect());
        ASSERT_TRUE(device.detect());
        dinputin_virtual_stick_t wheel("Wheel", 3, 8, 1);
        ASSERT_TRUE(device.init());
        EXPECT_EQ(device.joystick_count(), 1);
        EXPECT_EQ(device.force_create(0, 70), -1);
        EXPECT_TRUE(port.devices.empty());
    }
    // Two detections and an init try the haptic subsystem once and warn once. As it never started,
    // it is not stopped either.
    EXPECT_EQ(port.starts, 1);
    EXPECT_EQ(port.stops, 0);
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 1u);
    EXPECT_TRUE(log.contains("[dinputin] no force feedback: no haptic subsystem in this test"));
    SDL_Quit();
}

// Only where SDL reports a force device: a spring created, changed, played and stopped.
TEST(dinputin_force, a_real_force_device_plays_the_spring)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC) != 0) GTEST_SKIP() << SDL_GetError();
    int joystick = -1;
    for (int i = 0; i < SDL_NumJoysticks() && joystick < 0; ++i) {
        SDL_Joystick* j = SDL_JoystickOpen(i);
        // SDL_JoystickIsHaptic returns -1 on an error, so comparing with SDL_TRUE counts that as
        // no force device.
        if (j && SDL_JoystickIsHaptic(j) == SDL_TRUE) joystick = i;
        if (j) SDL_JoystickClose(j);
    }
    if (joystick < 0 || joystick >= INP_DEVICE_MAX_JOYSTICKS) {
        // GTEST_SKIP returns from the test, so SDL has to be shut down before it.
        SDL_Quit();
        GTEST_SKIP() << "no joystick with force feedback";
    }
    {
        dinputin_device_t device(dinputin_haptic_sdl());
        ASSERT_TRUE(device.detect());
        ASSERT_TRUE(device.init());
        const int handle = device.force_create(joystick, 70);
        // A force device without a spring gives -1, and the test then ends without playing
        // anything.
        if (handle > 0) {
            const int32_t spring[10] = {1000, 1000, 0, 0, 0, 2500, 2500, 10000, 10000, 0};
            EXPECT_TRUE(device.force_change(joystick, handle, spring));
            EXPECT_TRUE(device.force_play(joystick, handle, 1, 0));
            EXPECT_TRUE(device.force_stop(joystick, handle));
            EXPECT_TRUE(device.force_destroy(joystick, handle));
        }
        device.shutdown();
    }
    SDL_Quit();
}

}  // namespace
}  // namespace zelvo
