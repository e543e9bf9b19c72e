// Force effects: the game's effect kinds and parameter blocks as SDL haptic effects.
//
// The game asks for four kinds of effect and describes each with a block of ten 32-bit
// values at a full scale of 10000, times in microseconds:
//
//   index  periodic kinds (65, 67)         condition kinds (73, 70)
//   0      attack time                     -
//   1      fade time                       -
//   2      duration (0: until stopped)     duration (0: until stopped)
//   3      magnitude                       -
//   4      offset                          offset (the centre)
//   5      period                          positive coefficient
//   6      phase, 1/100 degree             negative coefficient
//   7      attack level                    positive saturation
//   8      fade level                      negative saturation
//   9      -                               dead band
//
// Kinds: 73 a damper (friction where the device has no damper), 70 the self-centring
// spring, 65 a light vibration and 67 the crash jolt (both a sine wave, or the rumble
// motors where the device has no sine). Magnitudes, offsets and coefficients become
// -32767..32767, levels, saturations and the dead band 0..65535, and microseconds
// milliseconds (at least 1 when not 0).
#pragma once

#include <SDL_haptic.h>

#include <cstdint>

namespace zelvo {

enum dinputin_effect_kind_t : int {
    DINPUTIN_EFFECT_VIBRATION = 65,
    DINPUTIN_EFFECT_JOLT = 67,
    DINPUTIN_EFFECT_SPRING = 70,
    DINPUTIN_EFFECT_DAMPER = 73,
};

constexpr int32_t DINPUTIN_FORCE_FULL_SCALE = 10000;

// The SDL effect type that plays the kind on a device that can play the SDL_HAPTIC_ bits
// supported; 0 when the kind is unknown or the device cannot play it.
uint16_t dinputin_effect_type(int kind, unsigned supported);

// The SDL effect of that type (from dinputin_effect_type) described by the block of
// INP_FORCE_PARAMETER_COUNT values; a null block describes an effect at rest.
SDL_HapticEffect dinputin_effect_make(uint16_t type, const int32_t* block);

// The conversions of the block's values.
int16_t dinputin_effect_signed(int32_t value);      // full scale to -32767..32767
uint16_t dinputin_effect_level(int32_t value);      // full scale to 0..65535
uint32_t dinputin_effect_ms(int32_t microseconds);  // at least 1 ms when not 0; negative is 0

}  // namespace zelvo
