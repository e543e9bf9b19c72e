// Writes PCM samples as a WAV file, for listening to what the mixer made.
#pragma once

#include <cstddef>

#include "platform/dsound/aud_format.h"
#include "platform/dsound/aud_result.h"

namespace zelvo {

// Writes a RIFF WAVE file of the samples at the native path. The file is written beside
// the target under a temporary name, every write and the close are checked, and only
// then is it renamed over the target: on failure the temporary file is removed, an old
// file at the path is kept, and the answer is AUD_FAILED. AUD_INVALID_PARAM for a null
// path or format, or more samples than a WAV file holds.
aud_result_t aud_wav_write(const char* path, const aud_format_t* format, const void* data, size_t bytes);

}  // namespace zelvo
