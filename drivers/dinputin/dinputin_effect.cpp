/*
 * Turns an effect kind and its block of values into the SDL_HapticEffect a force device plays.
 * dinputin_effect_type first picks an SDL type from what the device supports; dinputin_effect_make
 * then switches on that type to fill the matching member of the SDL union. The conversions keep no
 * state and clamp, so a block value out of range ends at a limit and does not wrap.
 */
#include "drivers/dinputin/dinputin_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "inputbase/inp_device.h"

namespace zelvo {

namespace {

// Indices 5 to 8 carry two names each: the sine case reads the periodic one, the condition case
// the other.
enum block_index_t {
    ATTACK_TIME = 0,
    FADE_TIME = 1,
    DURATION = 2,
    MAGNITUDE = 3,
    OFFSET = 4,
    PERIOD = 5,
    POSITIVE_COEFFICIENT = 5,
    PHASE = 6,
    NEGATIVE_COEFFICIENT = 6,
    ATTACK_LEVEL = 7,
    POSITIVE_SATURATION = 7,
    FADE_LEVEL = 8,
    NEGATIVE_SATURATION = 8,
    DEAD_BAND = 9,
};

constexpr int32_t at_rest[INP_FORCE_PARAMETER_COUNT] = {};

// Caps at 65535 ms for SDL's 16-bit fields: 70,000,000 us is 70000 ms, which a bare cast would
// turn into 4464.
uint16_t ms16(int32_t microseconds)
{
    return static_cast<uint16_t>(std::min<uint32_t>(dinputin_effect_ms(microseconds), 0xFFFF));
}

// Only an exact 0 means endless; a negative duration becomes a length of 0 ms.
uint32_t length_of(int32_t microseconds)
{
    return microseconds == 0 ? SDL_HAPTIC_INFINITY : dinputin_effect_ms(microseconds);
}

// Along the first axis: the steering axis of a wheel.
SDL_HapticDirection first_axis()
{
    SDL_HapticDirection direction = {};
    direction.type = SDL_HAPTIC_CARTESIAN;
    direction.dir[0] = 1;
    return direction;
}

}  // namespace

int16_t dinputin_effect_signed(int32_t value)
{
    // 5000 gives 16383.5, rounded away from zero to 16384. The clamp must come before the cast,
    // since converting a double outside the target's range is undefined.
    const double scaled = std::round(static_cast<double>(value) * 32767.0 / DINPUTIN_FORCE_FULL_SCALE);
    return static_cast<int16_t>(std::clamp(scaled, -32767.0, 32767.0));
}

uint16_t dinputin_effect_level(int32_t value)
{
    const double scaled = std::round(static_cast<double>(value) * 65535.0 / DINPUTIN_FORCE_FULL_SCALE);
    return static_cast<uint16_t>(std::clamp(scaled, 0.0, 65535.0));
}

uint32_t dinputin_effect_ms(int32_t microseconds)
{
    if (microseconds <= 0) return 0;
    // The sum is 64-bit so that adding 500 to a value near INT32_MAX cannot overflow. 1500 us
    // rounds to 2 ms; 400 us would round to 0 and is lifted to 1.
    return std::max<uint32_t>(1, static_cast<uint32_t>((static_cast<int64_t>(microseconds) + 500) / 1000));
}

uint16_t dinputin_effect_type(int kind, unsigned supported)
{
    switch (kind) {
    case DINPUTIN_EFFECT_DAMPER:
        if (supported & SDL_HAPTIC_DAMPER) return SDL_HAPTIC_DAMPER;
        if (supported & SDL_HAPTIC_FRICTION) return SDL_HAPTIC_FRICTION;
        return 0;
    case DINPUTIN_EFFECT_SPRING:
        return (supported & SDL_HAPTIC_SPRING) ? SDL_HAPTIC_SPRING : 0;
    case DINPUTIN_EFFECT_VIBRATION:
    case DINPUTIN_EFFECT_JOLT:
        // Sine comes first because it carries the period, phase and envelope; the rumble fallback
        // keeps only length and magnitude.
        if (supported & SDL_HAPTIC_SINE) return SDL_HAPTIC_SINE;
        if (supported & SDL_HAPTIC_LEFTRIGHT) return SDL_HAPTIC_LEFTRIGHT;
        return 0;
    default:
        return 0;
    }
}

SDL_HapticEffect dinputin_effect_make(uint16_t type, const int32_t* block)
{
    if (!block) block = at_rest;
    SDL_HapticEffect effect;
    // The effect is a union, so all its bytes are cleared: fields not set below, such as delay and
    // trigger button, stay 0 whichever member is used.
    SDL_memset(&effect, 0, sizeof effect);
    effect.type = type;
    switch (type) {
    case SDL_HAPTIC_SINE: {
        SDL_HapticPeriodic& p = effect.periodic;
        p.direction = first_axis();
        p.length = length_of(block[DURATION]);
        p.period = ms16(block[PERIOD]);
        p.magnitude = dinputin_effect_signed(block[MAGNITUDE]);
        p.offset = dinputin_effect_signed(block[OFFSET]);
        // The remainder of a negative number is negative in C++, hence the second step: -9000
        // becomes 27000, and 36000 becomes 0.
        p.phase = static_cast<uint16_t>(((block[PHASE] % 36000) + 36000) % 36000);
        p.attack_length = ms16(block[ATTACK_TIME]);
        p.attack_level = dinputin_effect_level(block[ATTACK_LEVEL]);
        p.fade_length = ms16(block[FADE_TIME]);
        p.fade_level = dinputin_effect_level(block[FADE_LEVEL]);
        break;
    }
    case SDL_HAPTIC_SPRING:
    case SDL_HAPTIC_DAMPER:
    case SDL_HAPTIC_FRICTION: {
        SDL_HapticCondition& c = effect.condition;
        c.direction = first_axis();
        c.length = length_of(block[DURATION]);
        // The block describes a single axis, so its values are repeated for each of SDL's three.
        for (int axis = 0; axis < 3; ++axis) {
            c.right_sat[axis] = dinputin_effect_level(block[POSITIVE_SATURATION]);
            c.left_sat[axis] = dinputin_effect_level(block[NEGATIVE_SATURATION]);
            c.right_coeff[axis] = dinputin_effect_signed(block[POSITIVE_COEFFICIENT]);
            c.left_coeff[axis] = dinputin_effect_signed(block[NEGATIVE_COEFFICIENT]);
            c.deadband[axis] = dinputin_effect_level(block[DEAD_BAND]);
            c.center[axis] = dinputin_effect_signed(block[OFFSET]);
        }
        break;
    }
    case SDL_HAPTIC_LEFTRIGHT: {
        SDL_HapticLeftRight& r = effect.leftright;
        r.length = length_of(block[DURATION]);
        // Widened before abs because INT32_MIN has no positive 32-bit counterpart. Without abs a
        // negative magnitude would clamp to 0 and leave the motors still.
        const int64_t magnitude = std::abs(static_cast<int64_t>(block[MAGNITUDE]));
        r.large_magnitude = dinputin_effect_level(static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX)));
        r.small_magnitude = r.large_magnitude;
        break;
    }
    default:
        break;
    }
    return effect;
}

}  // namespace zelvo
