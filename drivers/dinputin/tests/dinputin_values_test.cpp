// The joystick's values and the force effects' fields, as tables.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/dinputin/dinputin_effect.h"
#include "drivers/dinputin/dinputin_joystick.h"

namespace zelvo {
namespace {

// The full throw of 32767 maps to 65535, rounded to nearest: 16384 * 65535 / 32767 is just above
// 32768.5 and gives 32769. SDL's range reaches one further on the negative side, so -32768 is held
// at -65535.
TEST(dinputin_values, axes_span_the_front_ends_raw_range)
{
    const struct {
        int16_t sdl;
        int32_t raw;
    } cases[] = {
        {0, 0}, {32767, 65535}, {-32767, -65535}, {-32768, -65535}, {1, 2}, {-1, -2}, {16384, 32769},
    };
    for (const auto& c : cases) EXPECT_EQ(dinputin_axis_raw(c.sdl), c.raw) << c.sdl;
}

// Values inside the zone become 0 and the rest is stretched so that full throw still gives 65535.
// With zone 0.5 the cut is at 32767.5, so 49151 lies halfway along what remains and gives 32767. A
// zone of 1.0 leaves nothing, not even full throw.
TEST(dinputin_values, the_dead_zone_cuts_and_rescales)
{
    const struct {
        float zone;
        int32_t raw;
        int32_t out;
    } cases[] = {
        {0.0f, 0, 0},         {0.0f, 6553, 6553},     {0.0f, -65535, -65535}, {0.5f, 0, 0},         {0.5f, 32767, 0},
        {0.5f, 32768, 0},     {0.5f, 49151, 32767},   {0.5f, -49151, -32767}, {0.5f, 65535, 65535}, {0.9f, 58981, 0},
        {0.9f, 62258, 32765}, {0.9f, -65535, -65535}, {1.0f, 65535, 0},       {1.0f, -65535, 0},    {1.0f, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zone " << c.zone << " raw " << c.raw);
        // One unit of slack allows for float rounding; the symmetry check that follows is exact.
        EXPECT_NEAR(dinputin_axis_dead_zone(c.raw, c.zone), c.out, 1);
        // Symmetric about the centre.
        EXPECT_EQ(dinputin_axis_dead_zone(-c.raw, c.zone), -dinputin_axis_dead_zone(c.raw, c.zone));
    }
}

// Each step clockwise adds 4500. Up is already 0, so a centred hat needs -1, and so does a pair of
// opposite directions.
TEST(dinputin_values, the_hat_reads_hundredths_of_degrees_clockwise_from_up)
{
    const struct {
        uint8_t bits;
        int32_t position;
    } cases[] = {
        {SDL_HAT_CENTERED, -1},     {SDL_HAT_UP, 0},
        {SDL_HAT_RIGHTUP, 4500},    {SDL_HAT_RIGHT, 9000},
        {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},  {SDL_HAT_LEFT, 27000},
        {SDL_HAT_LEFTUP, 31500},    {SDL_HAT_UP | SDL_HAT_DOWN, -1},  // no direction
    };
    for (const auto& c : cases) EXPECT_EQ(dinputin_hat_position(c.bits), c.position) << int(c.bits);
}

TEST(dinputin_values, names_are_cut_to_31_bytes_between_characters)
{
    // One buffer serves all the calls, so a shorter name after a longer one also proves that the
    // end is written anew.
    char buffer[DINPUTIN_NAME_SIZE];
    dinputin_cut_name("Wheel", buffer);
    EXPECT_STREQ(buffer, "Wheel");
    // A null name gives an empty string.
    dinputin_cut_name(nullptr, buffer);
    EXPECT_STREQ(buffer, "");
    const std::string ascii(40, 'w');
    dinputin_cut_name(ascii.c_str(), buffer);
    EXPECT_EQ(std::string(buffer), std::string(31, 'w'));
    // "é" is two bytes: 30 ASCII bytes and the character do not fit in 31, so it goes whole.
    const std::string split = std::string(30, 'w') + "\xc3\xa9" + "x";
    dinputin_cut_name(split.c_str(), buffer);
    EXPECT_EQ(std::string(buffer), std::string(30, 'w'));
    // A three-byte character that ends exactly at the cut stays.
    const std::string fits = std::string(28, 'w') + "\xe2\x82\xac" + "x";
    dinputin_cut_name(fits.c_str(), buffer);
    EXPECT_EQ(std::string(buffer), std::string(28, 'w') + "\xe2\x82\xac");
}

// The first choice wins when everything is supported. Kind 73 then falls back from damper to
// friction, and kinds 65 and 67 from sine to left/right. Kind 70 takes a spring or nothing. The
// result 0 means that the effect can not be played, whether the kind is unknown or the device
// lacks the type.
TEST(dinputin_values, kinds_choose_the_effect_the_device_can_play)
{
    const unsigned all =
        SDL_HAPTIC_SINE | SDL_HAPTIC_LEFTRIGHT | SDL_HAPTIC_SPRING | SDL_HAPTIC_DAMPER | SDL_HAPTIC_FRICTION;
    const struct {
        int kind;
        unsigned supported;
        uint16_t type;
    } cases[] = {
        {73, all, SDL_HAPTIC_DAMPER},
        {73, SDL_HAPTIC_FRICTION, SDL_HAPTIC_FRICTION},
        {73, SDL_HAPTIC_SINE, 0},
        {70, all, SDL_HAPTIC_SPRING},
        {70, SDL_HAPTIC_DAMPER, 0},
        {65, all, SDL_HAPTIC_SINE},
        {65, SDL_HAPTIC_LEFTRIGHT, SDL_HAPTIC_LEFTRIGHT},
        {67, SDL_HAPTIC_SINE, SDL_HAPTIC_SINE},
        {67, SDL_HAPTIC_LEFTRIGHT, SDL_HAPTIC_LEFTRIGHT},
        {67, SDL_HAPTIC_SPRING, 0},
        {66, all, 0},
        {0, all, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " supported " << c.supported);
        EXPECT_EQ(dinputin_effect_type(c.kind, c.supported), c.type);
    }
}

TEST(dinputin_values, scales_and_times_convert_within_their_ranges)
{
    // The scale of 10000 maps to 32767 and rounds to nearest, so 5000 gives 16384 from 16383.5.
    // Larger input is clipped first, and INT32_MIN stops at -32767, which keeps the range
    // symmetric.
    EXPECT_EQ(dinputin_effect_signed(10000), 32767);
    EXPECT_EQ(dinputin_effect_signed(-10000), -32767);
    EXPECT_EQ(dinputin_effect_signed(5000), 16384);
    EXPECT_EQ(dinputin_effect_signed(20000), 32767);
    EXPECT_EQ(dinputin_effect_signed(INT32_MIN), -32767);
    // Levels have no sign: 10000 becomes 65535 and anything negative becomes 0.
    EXPECT_EQ(dinputin_effect_level(10000), 65535);
    EXPECT_EQ(dinputin_effect_level(5000), 32768);
    EXPECT_EQ(dinputin_effect_level(-1), 0);
    EXPECT_EQ(dinputin_effect_level(INT32_MAX), 65535);
    // Microseconds are rounded to the nearest millisecond, but a positive time never drops below
    // 1, so 499 gives 1. That matters because a duration of 0 means an endless effect. INT32_MAX
    // must come through the rounding without overflow.
    EXPECT_EQ(dinputin_effect_ms(0), 0u);
    EXPECT_EQ(dinputin_effect_ms(1), 1u);
    EXPECT_EQ(dinputin_effect_ms(499), 1u);
    EXPECT_EQ(dinputin_effect_ms(1499), 1u);
    EXPECT_EQ(dinputin_effect_ms(1500), 2u);
    EXPECT_EQ(dinputin_effect_ms(200000), 200u);
    EXPECT_EQ(dinputin_effect_ms(-5), 0u);
    EXPECT_EQ(dinputin_effect_ms(INT32_MAX), 2147484u);
}

// The blocks the game sends: the light vibration, the crash jolt and the self-centring
// spring at 40 km/h.
TEST(dinputin_values, the_games_blocks_become_these_effects)
{
    // For a sine the block holds, in order, attack time, fade time, duration, magnitude, offset,
    // period, phase, attack level and fade level. Times are in microseconds and strengths are out
    // of 10000.
    const int32_t vibration[10] = {3000, 3000, 200000, 5000, 0, 70000, 9000, 10000, 5000, 0};
    SDL_HapticEffect e = dinputin_effect_make(SDL_HAPTIC_SINE, vibration);
    EXPECT_EQ(e.type, SDL_HAPTIC_SINE);
    EXPECT_EQ(e.periodic.attack_length, 3);
    EXPECT_EQ(e.periodic.fade_length, 3);
    EXPECT_EQ(e.periodic.length, 200u);
    EXPECT_EQ(e.periodic.magnitude, 16384);
    EXPECT_EQ(e.periodic.offset, 0);
    EXPECT_EQ(e.periodic.period, 70);
    EXPECT_EQ(e.periodic.phase, 9000);
    EXPECT_EQ(e.periodic.attack_level, 65535);
    EXPECT_EQ(e.periodic.fade_level, 32768);
    EXPECT_EQ(e.periodic.direction.type, SDL_HAPTIC_CARTESIAN);
    EXPECT_EQ(e.periodic.direction.dir[0], 1);

    // The duration 0 becomes infinity, and the negative phase is brought into the circle: -9000 +
    // 36000 = 27000. The magnitude keeps its sign.
    const int32_t forever[10] = {0, 0, 0, -10000, 2500, 1, -9000, 0, 0, 0};
    e = dinputin_effect_make(SDL_HAPTIC_SINE, forever);
    EXPECT_EQ(e.periodic.length, SDL_HAPTIC_INFINITY);
    EXPECT_EQ(e.periodic.magnitude, -32767);
    EXPECT_EQ(e.periodic.offset, 8192);
    EXPECT_EQ(e.periodic.period, 1);  // 1 µs still lasts a millisecond
    EXPECT_EQ(e.periodic.phase, 27000);

    const int32_t spring[10] = {1000, 1000, 0, 2000, 0, 10000, 10000, 10000, 10000, 0};
    e = dinputin_effect_make(SDL_HAPTIC_SPRING, spring);
    EXPECT_EQ(e.type, SDL_HAPTIC_SPRING);
    EXPECT_EQ(e.condition.length, SDL_HAPTIC_INFINITY);
    // The block has one set of values, and the effect repeats it on all three axes.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(e.condition.right_coeff[axis], 32767);
        EXPECT_EQ(e.condition.left_coeff[axis], 32767);
        EXPECT_EQ(e.condition.right_sat[axis], 65535);
        EXPECT_EQ(e.condition.left_sat[axis], 65535);
        EXPECT_EQ(e.condition.deadband[axis], 0);
        EXPECT_EQ(e.condition.center[axis], 0);
    }

    // For a condition the fifth value is the centre, followed by right and left coefficient, right
    // and left saturation and the dead band. They all differ here, so a swapped pair would show.
    // For example, 8000 gives 26213.6, rounded to 26214, and 1000 gives a dead band of 6553.5,
    // rounded to 6554.
    const int32_t damper[10] = {3000, 3000, 1500, 0, -5000, 8000, -2500, 2500, 5000, 1000};
    e = dinputin_effect_make(SDL_HAPTIC_FRICTION, damper);
    EXPECT_EQ(e.type, SDL_HAPTIC_FRICTION);
    EXPECT_EQ(e.condition.length, 2u);
    EXPECT_EQ(e.condition.right_coeff[0], 26214);
    EXPECT_EQ(e.condition.left_coeff[0], -8192);
    EXPECT_EQ(e.condition.right_sat[0], 16384);
    EXPECT_EQ(e.condition.left_sat[0], 32768);
    EXPECT_EQ(e.condition.deadband[0], 6554);
    EXPECT_EQ(e.condition.center[0], -16384);

    // Left/right magnitudes have no sign, so -22000 counts by its size, is clipped to 10000 and
    // drives both motors at 65535.
    const int32_t jolt[10] = {15000, 15000, 200000, -22000, 0, 70000, 0, 10000, 10000, 0};
    e = dinputin_effect_make(SDL_HAPTIC_LEFTRIGHT, jolt);
    EXPECT_EQ(e.type, SDL_HAPTIC_LEFTRIGHT);
    EXPECT_EQ(e.leftright.length, 200u);
    EXPECT_EQ(e.leftright.large_magnitude, 65535);
    EXPECT_EQ(e.leftright.small_magnitude, 65535);

    // No block: an effect at rest that lasts until stopped.
    e = dinputin_effect_make(SDL_HAPTIC_DAMPER, nullptr);
    EXPECT_EQ(e.condition.length, SDL_HAPTIC_INFINITY);
    EXPECT_EQ(e.condition.right_coeff[0], 0);
}

}  // namespace
}  // namespace zelvo
