/*
 * Carries out the calls on buffer handles. A handle with a voice is a secondary buffer and one
 * without is the primary, so most calls first go through secondary_voice and then read or change
 * the voice that the mixer works from. Calls that report progress pump the core before they read,
 * so the position includes what the output has just taken. Results passed back through pointers
 * are cleared before the handle is checked, so a refused call leaves zeros or nulls there.
 */
#include "platform/dsound/aud_buffer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/dsound/aud_detail.h"

namespace zelvo {

namespace {

constexpr uint32_t lock_flags_known = AUD_LOCK_FROM_WRITE_CURSOR | AUD_LOCK_ENTIRE_BUFFER;
constexpr uint32_t play_flags_known = AUD_PLAY_LOOPING;
constexpr uint32_t output_rate_min = 8000;
constexpr uint32_t output_rate_max = 192000;

// The voice of a secondary buffer: AUD_INVALID_PARAM for a null handle, AUD_INVALID_CALL
// for the primary.
aud_result_t secondary_voice(aud_buffer_t* buffer, aud_voice_t** voice)
{
    *voice = nullptr;
    if (!buffer) return AUD_INVALID_PARAM;
    if (!buffer->voice) return AUD_INVALID_CALL;
    *voice = buffer->voice.get();
    return AUD_OK;
}

// The position is in frames with 32 fraction bits, and the cursor drops the fraction. A position
// of 10.5 frames with a block_align of 4 gives byte 40.
uint32_t play_cursor(const aud_voice_t& voice)
{
    return static_cast<uint32_t>(voice.position >> 32) * voice.format.block_align;
}

// Reopens the output in the format; on failure, in its former one when that opens.
aud_result_t reopen_output(aud_core_t& core, const aud_format_t& format)
{
    const aud_format_t former = core.format;
    const bool was_open = core.is_open;
    core.backend->close();
    core.is_open = false;
    // This is the mark aud_buffer_play sets on a start. Here every voice of the core gets it,
    // playing or not, because the output it was feeding has been closed.
    for (aud_voice_t* voice : core.voices) voice->is_fresh = true;
    if (core.backend->open(format)) {
        core.format = format;
        core.is_open = true;
        return AUD_OK;
    }
    // core.format changes only on success, so it still describes the former output here. An output
    // that was closed before the call stays closed. The caller gets AUD_NO_OUTPUT even when the
    // former format opens again.
    if (was_open) core.is_open = core.backend->open(former);
    return AUD_NO_OUTPUT;
}

}  // namespace

void aud_buffer_release(aud_buffer_t* buffer)
{
    delete buffer;
}

aud_result_t aud_buffer_get_format(aud_buffer_t* buffer, aud_format_t* out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = aud_format_t{0, 0, 0, 0, 0, 0};
    if (!buffer) return AUD_INVALID_PARAM;
    *out = buffer->voice ? buffer->voice->format : buffer->core->format;
    return AUD_OK;
}

aud_result_t aud_buffer_set_format(aud_buffer_t* primary, const aud_format_t* format)
{
    if (!primary || !format) return AUD_INVALID_PARAM;
    if (primary->voice) return AUD_INVALID_CALL;
    if (primary->core->is_released) return AUD_UNINITIALISED;
    if (!aud_format_is_consistent(*format, output_rate_min, output_rate_max)) return AUD_BAD_FORMAT;
    return reopen_output(*primary->core, *format);
}

aud_result_t aud_buffer_lock(aud_buffer_t* buffer, uint32_t offset, uint32_t bytes, void** region1,
                             uint32_t* bytes1, void** region2, uint32_t* bytes2, uint32_t flags)
{
    if (region1) *region1 = nullptr;
    if (bytes1) *bytes1 = 0;
    if (region2) *region2 = nullptr;
    if (bytes2) *bytes2 = 0;
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    // These checks come before the pump below, so a call refused here mixes nothing and moves no
    // cursor.
    if (!region1 || !bytes1 || (flags & ~lock_flags_known) != 0 || voice->is_locked) return AUD_INVALID_PARAM;

    const uint32_t size = static_cast<uint32_t>(voice->samples->size());
    // Pumping first moves the cursor past what the output wants now; otherwise the lock would
    // begin at bytes the mixer is about to read. Once the system is released there is nothing to
    // pump for, and the cursor is taken where it stands.
    if (flags & AUD_LOCK_FROM_WRITE_CURSOR) {
        if (!voice->core->is_released) voice->core->pump();
        offset = play_cursor(*voice);
    }
    // This sets only the length. Together with AUD_LOCK_FROM_WRITE_CURSOR the lock still starts at
    // the cursor and wraps round to it.
    if (flags & AUD_LOCK_ENTIRE_BUFFER) bytes = size;
    if (offset >= size || bytes > size || bytes == 0) return AUD_INVALID_PARAM;

    // With a size of 1000, an offset of 800 and 300 bytes, the first region is the 200 bytes up to
    // the end and the second the 100 bytes from the start.
    const uint32_t first = std::min(bytes, size - offset);
    // Without both pointers for a second region the wrapped part is left out of the lock, so the
    // caller must go by bytes1 and not by the count it asked for.
    const uint32_t second = region2 && bytes2 ? bytes - first : 0;
    uint8_t* data = voice->samples->data();
    voice->is_locked = true;
    // Kept so that aud_buffer_unlock can compare the caller's regions with the ones given out.
    voice->lock_region[0] = data + offset;
    voice->lock_bytes[0] = first;
    voice->lock_region[1] = second ? data : nullptr;
    voice->lock_bytes[1] = second;
    *region1 = voice->lock_region[0];
    *bytes1 = first;
    if (second) {
        *region2 = data;
        *bytes2 = second;
    }
    return AUD_OK;
}

// The caller has written straight into the samples, so nothing is copied here and the counts are
// only checked. A refused call leaves the lock in force, and the caller can try again with the
// right regions.
aud_result_t aud_buffer_unlock(aud_buffer_t* buffer, void* region1, uint32_t bytes1, void* region2, uint32_t bytes2)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (!voice->is_locked) return AUD_INVALID_PARAM;
    if (region1 != voice->lock_region[0] || bytes1 > voice->lock_bytes[0]) return AUD_INVALID_PARAM;
    // If the lock gave no second region, the stored values are null and 0, and the caller must
    // pass just those.
    if (region2 != voice->lock_region[1] || bytes2 > voice->lock_bytes[1]) return AUD_INVALID_PARAM;
    voice->is_locked = false;
    voice->lock_region[0] = voice->lock_region[1] = nullptr;
    voice->lock_bytes[0] = voice->lock_bytes[1] = 0;
    return AUD_OK;
}

aud_result_t aud_buffer_play(aud_buffer_t* buffer, uint32_t flags)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if ((flags & ~play_flags_known) != 0) return AUD_INVALID_PARAM;
    if (voice->core->is_released) return AUD_UNINITIALISED;
    if (voice->is_lost) return AUD_BUFFER_LOST;
    // Only a stopped buffer is started. For a playing one the fresh mark is left alone, so a
    // repeated play does not count as a new start.
    if (!voice->is_playing) {
        voice->is_playing = true;
        voice->is_fresh = true;
    }
    // Set on each call, so playing a looping buffer again without AUD_PLAY_LOOPING lets it run out
    // at its end.
    voice->is_looping = (flags & AUD_PLAY_LOOPING) != 0;
    return AUD_OK;
}

aud_result_t aud_buffer_stop(aud_buffer_t* buffer)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    voice->is_playing = false;
    return AUD_OK;
}

// Does not pump, so a one-shot that the next mixing would finish still shows as playing.
aud_result_t aud_buffer_get_status(aud_buffer_t* buffer, uint32_t* status)
{
    if (!status) return AUD_INVALID_PARAM;
    *status = 0;
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (voice->is_playing) *status |= AUD_STATUS_PLAYING;
    // is_looping keeps its value after a stop, so it counts only while the buffer plays.
    if (voice->is_playing && voice->is_looping) *status |= AUD_STATUS_LOOPING;
    if (voice->is_lost) *status |= AUD_STATUS_LOST;
    return AUD_OK;
}

aud_result_t aud_buffer_get_cursors(aud_buffer_t* buffer, uint32_t* play, uint32_t* write)
{
    if (play) *play = 0;
    if (write) *write = 0;
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (voice->core->is_released) return AUD_UNINITIALISED;
    voice->core->pump();
    if (play) *play = play_cursor(*voice);
    if (write) *write = play_cursor(*voice);
    return AUD_OK;
}

aud_result_t aud_buffer_set_cursor(aud_buffer_t* buffer, uint32_t offset)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (offset >= voice->samples->size()) return AUD_INVALID_PARAM;
    // Dividing first drops a part frame: with a block_align of 4, offset 10 becomes frame 2, byte
    // 8. The cast to 64 bits must come before the shift, which would not fit in 32. The fraction
    // bits become zero.
    voice->position = static_cast<uint64_t>(offset / voice->format.block_align) << 32;
    return AUD_OK;
}

aud_result_t aud_buffer_get_frames_read(aud_buffer_t* buffer, uint64_t* frames)
{
    if (!frames) return AUD_INVALID_PARAM;
    *frames = 0;
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (voice->core->is_released) return AUD_UNINITIALISED;
    voice->core->pump();
    *frames = voice->frames_read;
    return AUD_OK;
}

aud_result_t aud_buffer_set_volume(aud_buffer_t* buffer, int32_t volume)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (!(voice->flags & AUD_BUFFER_CTRL_VOLUME)) return AUD_CONTROL_UNAVAILABLE;
    if (volume < AUD_VOLUME_MIN || volume > AUD_VOLUME_MAX) return AUD_INVALID_PARAM;
    voice->volume = volume;
    return AUD_OK;
}

aud_result_t aud_buffer_get_volume(aud_buffer_t* buffer, int32_t* volume)
{
    if (!volume) return AUD_INVALID_PARAM;
    *volume = 0;
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (!(voice->flags & AUD_BUFFER_CTRL_VOLUME)) return AUD_CONTROL_UNAVAILABLE;
    *volume = voice->volume;
    return AUD_OK;
}

aud_result_t aud_buffer_set_frequency(aud_buffer_t* buffer, uint32_t frequency)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    if (!(voice->flags & AUD_BUFFER_CTRL_FREQUENCY)) return AUD_CONTROL_UNAVAILABLE;
    // AUD_FREQUENCY_ORIGINAL is 0, below the minimum, so it needs its own exception from the range
    // check.
    if (frequency != AUD_FREQUENCY_ORIGINAL && (frequency < AUD_FREQUENCY_MIN || frequency > AUD_FREQUENCY_MAX))
        return AUD_INVALID_PARAM;
    voice->frequency = frequency;
    return AUD_OK;
}

aud_result_t aud_buffer_get_frequency(aud_buffer_t* buffer, uint32_t* frequency)
{
    if (!frequency) return AUD_INVALID_PARAM;
    *frequency = 0;
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    // The stored 0 for the original rate is turned into the real one: a 22050 Hz buffer that was
    // never changed reports 22050, not 0.
    if (!(voice->flags & AUD_BUFFER_CTRL_FREQUENCY)) return AUD_CONTROL_UNAVAILABLE;
    *frequency = voice->frequency ? voice->frequency : voice->format.frames_per_second;
    return AUD_OK;
}

aud_result_t aud_buffer_restore(aud_buffer_t* buffer)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    // Only the mark is cleared. aud_buffer_mark_lost also stopped the buffer, so it stays silent
    // until the next aud_buffer_play, which starts from the cursor as it stands.
    voice->is_lost = false;
    return AUD_OK;
}

aud_result_t aud_buffer_mark_lost(aud_buffer_t* buffer)
{
    aud_voice_t* voice;
    if (const aud_result_t result = secondary_voice(buffer, &voice); result != AUD_OK) return result;
    voice->is_lost = true;
    voice->is_playing = false;
    return AUD_OK;
}

// Each call makes another handle on the same voice, so settings made through one are seen through
// the others, and each handle needs its own release. The allocation does not throw; a failed one
// leaves null in out, which the last line turns into AUD_OUT_OF_MEMORY.
aud_result_t aud_buffer_get_3d(aud_buffer_t* buffer, aud_buffer_3d_t** out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = nullptr;
    if (!buffer) return AUD_INVALID_PARAM;
    if (!buffer->voice || !(buffer->flags & AUD_BUFFER_CTRL_3D)) return AUD_NO_INTERFACE;
    *out = new (std::nothrow) aud_buffer_3d_t{buffer->voice};
    return *out ? AUD_OK : AUD_OUT_OF_MEMORY;
}

aud_result_t aud_buffer_get_listener(aud_buffer_t* primary, aud_listener_t** out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = nullptr;
    if (!primary) return AUD_INVALID_PARAM;
    if (primary->voice || !(primary->flags & AUD_BUFFER_CTRL_3D)) return AUD_NO_INTERFACE;
    *out = new (std::nothrow) aud_listener_t{primary->core};
    return *out ? AUD_OK : AUD_OUT_OF_MEMORY;
}

float aud_volume_gain(int32_t volume)
{
    // Without this the lowest volume would give 10^-5, faint but not silent. Above it, -2000 gives
    // 0.1 and 0 gives 1.
    if (volume <= AUD_VOLUME_MIN) return 0.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

}  // namespace zelvo
