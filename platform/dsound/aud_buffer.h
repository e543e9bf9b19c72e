// Audio buffers: the primary buffer and the secondary buffers that hold samples.
//
// A secondary buffer is a ring of samples that the mixer reads from its play cursor,
// once to the end (a one-shot) or round and round (looping). The caller writes samples
// through aud_buffer_lock / aud_buffer_unlock while it plays. The play cursor is the next
// byte the mixer reads; everything before it has gone to the output's queue, so the write
// cursor equals the play cursor. A 64-bit count of frames read tells "nothing played"
// from "one whole lap" when the cursors are equal.
//
// The primary buffer holds no samples: it sets the output's format and gives the 3D
// listener. Calls that only secondary buffers take answer AUD_INVALID_CALL on it, and
// the other way round.
//
// Handles come from aud_system.h; each is released once with aud_buffer_release.
#pragma once

#include <cstdint>

#include "platform/dsound/aud_format.h"
#include "platform/dsound/aud_result.h"

namespace zelvo {

struct aud_buffer_t;
struct aud_buffer_3d_t;
struct aud_listener_t;

enum aud_lock_flags_t : uint32_t {
    AUD_LOCK_FROM_WRITE_CURSOR = 0x1,  // lock from the write cursor; the offset is ignored
    AUD_LOCK_ENTIRE_BUFFER = 0x2,      // lock the whole buffer; the byte count is ignored
};

enum aud_play_flags_t : uint32_t {
    AUD_PLAY_LOOPING = 0x1,  // wrap at the end instead of stopping
};

enum aud_status_flags_t : uint32_t {
    AUD_STATUS_PLAYING = 0x1,  // the mixer reads it
    AUD_STATUS_LOST = 0x2,     // lost: play answers AUD_BUFFER_LOST until it is restored
    AUD_STATUS_LOOPING = 0x4,  // playing and looping
};

enum : int32_t {
    AUD_VOLUME_MIN = -10000,  // hundredths of a decibel: silence
    AUD_VOLUME_MAX = 0,       // unity gain
};

enum : uint32_t {
    AUD_FREQUENCY_ORIGINAL = 0,  // the buffer's own sample rate
    AUD_FREQUENCY_MIN = 100,     // Hz
    AUD_FREQUENCY_MAX = 200000,  // Hz
};

// Releases the handle; null is ignored. The samples live on while a duplicate or a 3D
// part of the buffer lives.
void aud_buffer_release(aud_buffer_t* buffer);

// The format of the buffer's samples, or for the primary the output's format.
aud_result_t aud_buffer_get_format(aud_buffer_t* buffer, aud_format_t* out);

// Primary only: reopens the output in the format: consistent PCM of 1 or 2 channels, 8 or
// 16 bits and 8000 to 192000 Hz, else AUD_BAD_FORMAT. AUD_NO_OUTPUT when the output does
// not open in it; the output then goes on in its former format when it can.
aud_result_t aud_buffer_set_format(aud_buffer_t* primary, const aud_format_t* format);

// Locks bytes from offset for writing, in at most two regions: [offset, min(offset +
// bytes, size)) and, when that reaches the end, the rest from 0 (else region2 is null and
// bytes2 0). region2 and bytes2 may be null when the caller wants no second region.
// AUD_INVALID_PARAM for offset >= size, bytes > size, 0 bytes without
// AUD_LOCK_ENTIRE_BUFFER, unknown flags, or a buffer that is locked already. The memory
// belongs to the buffer and is valid until aud_buffer_unlock.
aud_result_t aud_buffer_lock(aud_buffer_t* buffer, uint32_t offset, uint32_t bytes, void** region1,
                             uint32_t* bytes1, void** region2, uint32_t* bytes2, uint32_t flags);

// Ends a lock: the regions are those the lock gave, the counts what was written (at most
// what was locked). AUD_INVALID_PARAM when the buffer is not locked or the regions differ.
aud_result_t aud_buffer_unlock(aud_buffer_t* buffer, void* region1, uint32_t bytes1, void* region2, uint32_t bytes2);

// Starts the buffer from its play cursor, looping with AUD_PLAY_LOOPING. A playing buffer
// keeps its place and only takes the new looping state. AUD_BUFFER_LOST for a lost buffer,
// AUD_UNINITIALISED when its system is released, AUD_INVALID_PARAM for unknown flags.
aud_result_t aud_buffer_play(aud_buffer_t* buffer, uint32_t flags);

// Stops the buffer; the play cursor stays where it is.
aud_result_t aud_buffer_stop(aud_buffer_t* buffer);

// The aud_status_flags_t of the buffer, as of the last mixing.
aud_result_t aud_buffer_get_status(aud_buffer_t* buffer, uint32_t* status);

// Mixes what the output wants, then gives the play and write cursors in bytes (equal).
// Either pointer may be null. AUD_UNINITIALISED when the system is released.
aud_result_t aud_buffer_get_cursors(aud_buffer_t* buffer, uint32_t* play, uint32_t* write);

// Moves the play cursor to offset, rounded down to a whole frame; also while playing.
// AUD_INVALID_PARAM for offset >= size.
aud_result_t aud_buffer_set_cursor(aud_buffer_t* buffer, uint32_t offset);

// Mixes what the output wants, then gives the number of frames the mixer has read from
// the buffer since it was made (wraps included; cursor moves are not reads).
// AUD_UNINITIALISED when the system is released.
aud_result_t aud_buffer_get_frames_read(aud_buffer_t* buffer, uint64_t* frames);

// The volume in hundredths of a decibel, AUD_VOLUME_MIN (silent) to AUD_VOLUME_MAX;
// takes effect at the next mixing. AUD_CONTROL_UNAVAILABLE without AUD_BUFFER_CTRL_VOLUME,
// AUD_INVALID_PARAM out of range.
aud_result_t aud_buffer_set_volume(aud_buffer_t* buffer, int32_t volume);
aud_result_t aud_buffer_get_volume(aud_buffer_t* buffer, int32_t* volume);

// The playback rate in Hz, AUD_FREQUENCY_MIN to AUD_FREQUENCY_MAX, or
// AUD_FREQUENCY_ORIGINAL for the buffer's own rate; takes effect at the next mixing. The
// getter gives the rate in use. AUD_CONTROL_UNAVAILABLE without AUD_BUFFER_CTRL_FREQUENCY,
// AUD_INVALID_PARAM out of range.
aud_result_t aud_buffer_set_frequency(aud_buffer_t* buffer, uint32_t frequency);
aud_result_t aud_buffer_get_frequency(aud_buffer_t* buffer, uint32_t* frequency);

// Makes a lost buffer playable again (its samples must then be written anew).
aud_result_t aud_buffer_restore(aud_buffer_t* buffer);

// Test hook: marks the buffer lost, as an output that took its memory away would. It
// stops, and its next play answers AUD_BUFFER_LOST until it is restored.
aud_result_t aud_buffer_mark_lost(aud_buffer_t* buffer);

// The 3D part of a buffer made with AUD_BUFFER_CTRL_3D, a new handle that keeps the
// buffer alive. AUD_NO_INTERFACE for other buffers and the primary.
aud_result_t aud_buffer_get_3d(aud_buffer_t* buffer, aud_buffer_3d_t** out);

// The listener of a primary made with AUD_BUFFER_CTRL_3D, a new handle that keeps the
// primary and the output alive. AUD_NO_INTERFACE for other buffers.
aud_result_t aud_buffer_get_listener(aud_buffer_t* primary, aud_listener_t** out);

// The linear gain of a volume in hundredths of a decibel: 10^(volume / 2000), and exactly
// 0 at AUD_VOLUME_MIN and below.
float aud_volume_gain(int32_t volume);

}  // namespace zelvo
