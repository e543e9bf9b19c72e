// The software mixer: sums every playing buffer of an output into the blocks it submits.
//
// Each voice is read at its rate over the output's rate with linear interpolation, its
// position kept in 32.32 fixed point so that rates in exact ratio (22050 into 44100) move
// it by exact frames. Its gains are worked out once a block, from its volume and its 3D
// placement, and ramp linearly from the last block's so that changes do not click; a
// voice that has just started begins at its own. The sum is kept in float, clipped to ±1
// and converted with the same scale as the samples were read (128 for 8-bit, 32768 for
// 16-bit), so one voice at unity gain and rate comes through bit for bit.
#include <algorithm>
#include <cmath>

#include "platform/dsound/aud_buffer.h"
#include "platform/dsound/aud_detail.h"
#include "platform/dsound/aud_spatial.h"

namespace zelvo {

namespace {

constexpr double fixed_one = 4294967296.0;  // 1.0 in 32.32 fixed point
constexpr float fraction_scale = 1.0f / 4294967296.0f;

template <int bits>
float read_sample(const uint8_t* data, uint64_t index)
{
    if constexpr (bits == 8) {
        return (static_cast<float>(data[index]) - 128.0f) * (1.0f / 128.0f);
    } else {
        const uint8_t* at = data + index * 2;
        const int16_t value = static_cast<int16_t>(at[0] | (at[1] << 8));
        return static_cast<float>(value) * (1.0f / 32768.0f);
    }
}

// What one block of a voice needs: its gains at the block's start and end, and its step.
struct voice_block_t {
    float from[2];
    float to[2];
    uint64_t step;
};

// Adds n frames of the voice into mix (out_channels interleaved) and moves it on. A
// one-shot that reaches its end stops at 0 and adds nothing after it.
template <int bits, int channels, int out_channels>
void mix_voice_frames(aud_voice_t& voice, const voice_block_t& block, float* mix, uint32_t n)
{
    const uint8_t* data = voice.samples->data();
    const uint64_t frames = voice.frames;
    const uint64_t end = frames << 32;
    const uint64_t first_frame = voice.position >> 32;
    const float ramp_left = (block.to[0] - block.from[0]) / static_cast<float>(n);
    const float ramp_right = (block.to[1] - block.from[1]) / static_cast<float>(n);
    uint64_t position = voice.position;
    uint64_t laps = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint64_t index = position >> 32;
        const float fraction = static_cast<float>(static_cast<uint32_t>(position)) * fraction_scale;
        const bool at_last = index + 1 == frames;
        const bool has_next = !at_last || voice.is_looping;
        const uint64_t next = at_last ? 0 : index + 1;
        const float left_gain = block.from[0] + ramp_left * static_cast<float>(k + 1);
        const float right_gain = block.from[1] + ramp_right * static_cast<float>(k + 1);
        float left;
        float right;
        if constexpr (channels == 1) {
            const float a = read_sample<bits>(data, index);
            const float b = has_next ? read_sample<bits>(data, next) : 0.0f;
            left = right = a + fraction * (b - a);
        } else {
            const float a_left = read_sample<bits>(data, index * 2);
            const float a_right = read_sample<bits>(data, index * 2 + 1);
            const float b_left = has_next ? read_sample<bits>(data, next * 2) : 0.0f;
            const float b_right = has_next ? read_sample<bits>(data, next * 2 + 1) : 0.0f;
            left = a_left + fraction * (b_left - a_left);
            right = a_right + fraction * (b_right - a_right);
        }
        if constexpr (out_channels == 2) {
            mix[k * 2] += left * left_gain;
            mix[k * 2 + 1] += right * right_gain;
        } else if constexpr (channels == 2) {
            mix[k] += left * left_gain + right * right_gain;
        } else {
            mix[k] += left * left_gain;
        }
        position += block.step;
        if (position >= end) {
            if (!voice.is_looping) {
                voice.frames_read += frames - first_frame;
                voice.position = 0;
                voice.is_playing = false;
                return;
            }
            do {
                position -= end;
                ++laps;
            } while (position >= end);
        }
    }
    voice.frames_read += (position >> 32) + laps * frames - first_frame;
    voice.position = position;
}

template <int out_channels>
void mix_voice_dispatch(aud_voice_t& voice, const voice_block_t& block, float* mix, uint32_t n)
{
    const bool is_stereo = voice.format.channels == 2;
    if (voice.format.bits_per_sample == 8) {
        if (is_stereo)
            mix_voice_frames<8, 2, out_channels>(voice, block, mix, n);
        else
            mix_voice_frames<8, 1, out_channels>(voice, block, mix, n);
    } else {
        if (is_stereo)
            mix_voice_frames<16, 2, out_channels>(voice, block, mix, n);
        else
            mix_voice_frames<16, 1, out_channels>(voice, block, mix, n);
    }
}

// The voice's gains per output channel and the factor of its rate, for this block.
void voice_gains(const aud_core_t& core, const aud_voice_t& voice, float gains[2], float* pitch)
{
    const float volume = aud_volume_gain(voice.volume);
    const bool is_stereo_output = core.format.channels == 2;
    *pitch = 1.0f;
    if ((voice.flags & AUD_BUFFER_CTRL_3D) && voice.placement.mode != AUD_3D_MODE_OFF) {
        const aud_spatial_t place = aud_spatialise(core.listener, voice.placement);
        gains[0] = volume * (is_stereo_output ? place.left : place.distance_gain);
        gains[1] = volume * (is_stereo_output ? place.right : place.distance_gain);
        *pitch = place.pitch;
        return;
    }
    // A stereo buffer into a mono output plays as the mean of its channels.
    const float gain = !is_stereo_output && voice.format.channels == 2 ? volume * 0.5f : volume;
    gains[0] = gains[1] = gain;
}

void mix_voice(const aud_core_t& core, aud_voice_t& voice, float* mix, uint32_t n)
{
    voice_block_t block;
    float pitch;
    voice_gains(core, voice, block.to, &pitch);
    if (voice.is_fresh) {
        voice.gains[0] = block.to[0];
        voice.gains[1] = block.to[1];
        voice.is_fresh = false;
    }
    block.from[0] = voice.gains[0];
    block.from[1] = voice.gains[1];
    const double rate = static_cast<double>(voice.frequency ? voice.frequency : voice.format.frames_per_second) * pitch;
    const long long step = std::llround(rate / core.format.frames_per_second * fixed_one);
    block.step = static_cast<uint64_t>(std::max(1LL, step));
    if (core.format.channels == 2)
        mix_voice_dispatch<2>(voice, block, mix, n);
    else
        mix_voice_dispatch<1>(voice, block, mix, n);
    voice.gains[0] = block.to[0];
    voice.gains[1] = block.to[1];
}

void convert_block(const float* mix, size_t samples, int bits, uint8_t* out)
{
    for (size_t i = 0; i < samples; ++i) {
        const float value = std::clamp(mix[i], -1.0f, 1.0f);
        if (bits == 8) {
            out[i] = static_cast<uint8_t>(std::clamp(std::lrint(value * 128.0f) + 128, 0L, 255L));
        } else {
            const long sample = std::min(std::lrint(value * 32768.0f), 32767L);
            out[i * 2] = static_cast<uint8_t>(sample & 0xff);
            out[i * 2 + 1] = static_cast<uint8_t>((sample >> 8) & 0xff);
        }
    }
}

}  // namespace

void aud_core_t::pump()
{
    if (is_released || !is_open) return;
    const uint32_t wanted = backend->frames_wanted();
    if (wanted == 0) return;
    const uint32_t channels = format.channels;
    const uint32_t bytes_per_sample = format.bits_per_sample / 8u;
    output.resize(static_cast<size_t>(wanted) * format.block_align);
    mix_block.resize(static_cast<size_t>(AUD_MIX_BLOCK_FRAMES) * channels);
    for (uint32_t done = 0; done < wanted;) {
        const uint32_t n = std::min(AUD_MIX_BLOCK_FRAMES, wanted - done);
        std::fill(mix_block.begin(), mix_block.end(), 0.0f);
        for (aud_voice_t* voice : voices) {
            if (voice->is_playing) mix_voice(*this, *voice, mix_block.data(), n);
        }
        convert_block(mix_block.data(), static_cast<size_t>(n) * channels, format.bits_per_sample,
                      output.data() + static_cast<size_t>(done) * channels * bytes_per_sample);
        done += n;
    }
    backend->submit(output.data(), output.size());
}

}  // namespace zelvo
