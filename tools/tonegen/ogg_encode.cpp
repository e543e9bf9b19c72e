/*
 * Encodes interleaved float samples as a complete Ogg Vorbis file in memory. Samples pass in
 * chunks through the Vorbis analysis, which yields blocks; blocks become packets, and packets are
 * gathered into Ogg pages that are appended to the result. The sine helper only makes samples and
 * hands them to the same encoder.
 */
#include <vorbis/vorbisenc.h>

#include <cmath>

#include "tools/tonegen/tone_recipe.h"

namespace zelvo {

namespace {

// Header and body point into memory owned by the stream, so they are copied before the next libogg
// call can reuse it.
void append_page(std::string* out, const ogg_page& page)
{
    out->append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string ogg_encode(const std::vector<float>& interleaved, int channels, int rate)
{
    // Also protects the division by channels further down.
    if (channels < 1) return std::string();
    vorbis_info info;
    vorbis_info_init(&info);
    // Variable bit rate at quality 0.4, on a scale that ends at 1. On failure only info has been
    // set up, so it alone is cleared.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return std::string();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number: the same recipe gives the same bytes.
    ogg_stream_init(&stream, 1234);

    std::string out;
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    // The three headers must go in this order, and flushing them at once makes the audio begin on
    // a fresh page, as Vorbis in Ogg requires.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append_page(&out, page);

    // The division drops an incomplete last frame: 5 samples in 2 channels make 2 frames.
    const long frames = static_cast<long>(interleaved.size() / static_cast<size_t>(channels));
    bool is_last = false;
    for (long done = 0; !is_last;) {
        const long count = frames - done < 1024 ? frames - done : 1024;
        // Writing 0 frames tells the encoder that the input has ended, so the loop needs one round
        // after the last samples to drain what it still holds. 2500 frames go in as 1024, 1024,
        // 452 and then 0.
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
            is_last = true;
        } else {
            // Vorbis wants one array per channel. In stereo, with done at 1024, buffer[1][1] comes
            // from sample (1024 + 1) * 2 + 1 = 2051.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (long i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[size_t((done + i) * channels + c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here because the bitrate manager hands the packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) append_page(&out, page);
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) append_page(&out, page);

    // Released in reverse order of setup: the block and the analysis state refer to info, so info
    // goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string ogg_encode_sine(int channels, int rate, double seconds, double frequency)
{
    const long frames = static_cast<long>(seconds * rate);
    const double pi = 3.14159265358979323846;
    // A channel count below 1 gives an empty vector here, and ogg_encode then answers an empty
    // string.
    std::vector<float> samples(size_t(frames) * size_t(channels > 0 ? channels : 0));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] = static_cast<float>(0.5 * std::sin(2.0 * pi * frequency * double(i) / rate));
    return ogg_encode(samples, channels, rate);
}

}  // namespace zelvo
