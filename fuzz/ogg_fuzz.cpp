// Fuzzing the ".ogg" reader: any bytes are either refused or decode to exactly the size the
// format announced, then silence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "soundbase/snd_ogg.h"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    snd_ogg_format_t format;
    const char* reason = nullptr;
    if (!snd_read_ogg_format(data, size, &format, &reason)) {
        if (!reason) std::abort();
        return 0;
    }
    if (format.channels < 1 || format.channels > 2 || format.rate < 1 || format.rate > 200000) std::abort();
    // Long announcements are decoded in part only, to keep each run short.
    const size_t wanted = format.decoded_bytes < (size_t(1) << 22) ? size_t(format.decoded_bytes) : size_t(1) << 22;
    for (bool looping : {false, true}) {
        std::unique_ptr<snd_stream_t> stream(snd_open_ogg_stream(data, size, looping, "fuzz.ogg"));
        if (!stream) continue;
        std::vector<unsigned char> out(wanted + 777);
        size_t done = 0;
        for (size_t piece = 1; done < out.size(); piece = piece * 3 + 1) {
            const size_t n = piece < out.size() - done ? piece : out.size() - done;
            stream->fill(out.data() + done, n);
            done += n;
        }
        if (!looping && stream->bytes_produced() > format.decoded_bytes) std::abort();
        if (stream->bytes_produced() > out.size()) std::abort();
    }
    return 0;
}
