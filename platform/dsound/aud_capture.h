// The capture backend: an output that keeps every byte, on a clock that the caller moves.
//
// Tests and tools install it with aud_set_backend_factory(aud_capture_backend_create,
// capture). The output plays only when the clock is advanced; it wants what brings its
// queue back to the latency target, and keeps every byte submitted since it was last
// opened, in the format it was opened in. Frames the clock played with nothing queued are
// counted as a silent gap. It can be told to fail its opens, and writes what it kept as
// a WAV file.
//
// The capture handle is owned by the caller (aud_capture_create / aud_capture_destroy);
// the backends made from it share its state and may outlive it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dsound/aud_backend.h"
#include "platform/dsound/aud_format.h"
#include "platform/dsound/aud_result.h"

namespace zelvo {

struct aud_capture_t;

// A new capture, closed, its clock at 0; null when out of memory.
aud_capture_t* aud_capture_create();
// Destroys the handle; null is ignored. Backends made from it go on working.
void aud_capture_destroy(aud_capture_t* capture);

// The factory of backends that play into the capture given as context.
aud_backend_t* aud_capture_backend_create(void* capture);

// Makes every open from now on fail (true) or succeed (false, the default).
void aud_capture_set_open_fails(aud_capture_t* capture, bool fails);

// Advances the clock of the open output by milliseconds or by frames of its rate; the
// output plays from its queue as a real one would. Ignored while closed.
void aud_capture_advance_ms(aud_capture_t* capture, uint32_t ms);
void aud_capture_advance_frames(aud_capture_t* capture, uint32_t frames);

// Whether an output is open, and its format (false and a zero format while closed).
bool aud_capture_is_open(const aud_capture_t* capture);
bool aud_capture_get_format(const aud_capture_t* capture, aud_format_t* out);

// The bytes kept since the last open (null when there are none) and their count.
const uint8_t* aud_capture_data(const aud_capture_t* capture, size_t* bytes);
// The frames played with nothing queued since the last open.
uint64_t aud_capture_gap_frames(const aud_capture_t* capture);
// Drops the bytes kept so far; the clock and the queue go on.
void aud_capture_clear(aud_capture_t* capture);

// Writes the kept bytes as a WAV file at the native path (see aud_wav_write).
// AUD_INVALID_CALL when nothing was ever opened.
aud_result_t aud_capture_write_wav(const aud_capture_t* capture, const char* path);

}  // namespace zelvo
