/*
 * Builds PCM format descriptions and checks them, both deriving the frame size and byte rate from
 * the same products, so what aud_format_pcm fills in for a supported layout passes the check when
 * its rate is in range.
 */
#include "platform/dsound/aud_format.h"

#include "platform/dsound/aud_detail.h"

namespace zelvo {

aud_format_t aud_format_pcm(uint32_t frames_per_second, uint16_t bits_per_sample, uint16_t channels)
{
    aud_format_t format;
    format.tag = AUD_FORMAT_PCM;
    format.channels = channels;
    format.frames_per_second = frames_per_second;
    format.bits_per_sample = bits_per_sample;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame, hence 176400 bytes a second at 44100 Hz.
    format.block_align = static_cast<uint16_t>(channels * bits_per_sample / 8);
    format.bytes_per_second = frames_per_second * format.block_align;
    return format;
}

bool aud_format_is_consistent(const aud_format_t& format, uint32_t min_rate, uint32_t max_rate)
{
    if (format.tag != AUD_FORMAT_PCM) return false;
    if (format.channels != 1 && format.channels != 2) return false;
    if (format.bits_per_sample != 8 && format.bits_per_sample != 16) return false;
    if (format.frames_per_second < min_rate || format.frames_per_second > max_rate) return false;
    const uint32_t block_align = format.channels * format.bits_per_sample / 8u;
    return format.block_align == block_align && format.bytes_per_second == format.frames_per_second * block_align;
}

}  // namespace zelvo
