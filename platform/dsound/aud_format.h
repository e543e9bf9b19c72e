// The sample format of audio buffers and of the output.
//
// Samples are linear PCM, frames interleaved (left first in stereo). 8-bit samples are
// unsigned around 128, 16-bit samples signed little-endian. A format is consistent when
// block_align is channels × bits / 8 and bytes_per_second is rate × block_align; the layer
// refuses any other with AUD_BAD_FORMAT.
#pragma once

#include <cstdint>

namespace zelvo {

enum : uint16_t {
    AUD_FORMAT_PCM = 1,  // the only format tag taken
};

struct aud_format_t {
    uint16_t tag = AUD_FORMAT_PCM;
    uint16_t channels = 0;          // 1 mono, 2 stereo
    uint32_t frames_per_second = 0; // the sample rate in Hz
    uint32_t bytes_per_second = 0;  // frames_per_second × block_align
    uint16_t block_align = 0;       // bytes of one frame: channels × bits_per_sample / 8
    uint16_t bits_per_sample = 0;   // 8 or 16
};

// A consistent PCM format of the rate, sample size and channel count (not checked).
aud_format_t aud_format_pcm(uint32_t frames_per_second, uint16_t bits_per_sample, uint16_t channels);

}  // namespace zelvo
