// Ogg Vorbis in memory: its format, and streams that decode it on demand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

constexpr size_t SND_MAX_DECODED_BYTES = size_t(1) << 28;

// Decoded 16-bit little-endian PCM, interleaved, from the start of a resource's data up to
// the decoded size its format announces (never more, whatever the pages hold).
class snd_stream_t {
public:
    virtual ~snd_stream_t() = default;
    // Writes exactly size bytes: the data, carrying partial frames from one call to the
    // next; past the end the stream starts over when looping, else writes silence and has
    // ended. A decode error ends it with one error message.
    virtual void fill(void* destination, size_t size) = 0;
    virtual bool ended() const = 0;
    // Bytes of data written so far (silence not counted).
    virtual uint64_t bytes_produced() const = 0;
};

// A stream over encoded Ogg Vorbis bytes it copies; null with the error "[snd] '%s': %s"
// when they do not open. looping: start over at the end.
snd_stream_t* snd_open_ogg_stream(const void* bytes, size_t size, bool looping, const char* name);

// The format of encoded Ogg Vorbis bytes; false with the reason when they cannot be played.
struct snd_ogg_format_t {
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint64_t decoded_bytes = 0;
};
bool snd_read_ogg_format(const void* bytes, size_t size, snd_ogg_format_t* format, const char** reason);

}  // namespace zelvo
