/*
 * Turns sounds and the listener into samples and settings of the audio layer's buffers. A buffer
 * is created from a format or duplicated from an existing one, and its maker must look at valid
 * before using it. A voice adds playback: play rewinds and starts it, update_stream keeps its ring
 * filled through refill and ends a stream that plays once, and update_attributes sends volume and
 * frequency through the two clamping conversions. Positional voices add a distance fade and a 3D
 * part. Their 3D settings and the listener's are deferred, so they take effect together when
 * commit runs after them.
 */
#include "drivers/dsoundout/ds_buffer.h"

#include <cmath>

#include "drivers/dsoundout/ds_host.h"
#include "soundbase/snd_listener.h"
#include "soundbase/snd_ogg.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// The host's z axis points the opposite way to the layer's. Positions, velocities and directions
// must all pass through here, or front and back would disagree between voices and listener.
aud_vector_t to_layer(const float v[3])
{
    return aud_vector_t{v[0], v[1], -v[2]};
}

aud_vector_t to_layer(const vec3_t& v)
{
    return aud_vector_t{v.x, v.y, -v.z};
}

}  // namespace

int32_t ds_volume_of(float gain)
{
    // Written as a negated test so that a NaN is caught here too and never reaches the logarithm.
    // A gain of 0.5 gives 2000 × -0.30103 = -602.06, truncated to -602; a gain of 2 gives 602 and
    // is clamped to the maximum below.
    if (!(gain > 0.0f)) return AUD_VOLUME_MIN;
    const double value = std::trunc(2000.0 * std::log10(static_cast<double>(gain)));
    if (value < double(AUD_VOLUME_MIN)) return AUD_VOLUME_MIN;
    if (value > double(AUD_VOLUME_MAX)) return AUD_VOLUME_MAX;
    return static_cast<int32_t>(value);
}

uint32_t ds_frequency_of(float frequency)
{
    // The fraction is dropped before the range tests: 100000.7 passes as 100000, while 99.9
    // becomes 99 and is raised to the minimum with a warning.
    const double whole = std::trunc(static_cast<double>(frequency));
    if (whole > DS_FREQUENCY_MAX) {
        warning("[dsoundout] set_freqency - value above maximum (%.1f)", static_cast<double>(frequency));
        return DS_FREQUENCY_MAX;
    }
    // Below the minimum, and anything that is not a number.
    if (!(whole >= DS_FREQUENCY_MIN)) {
        warning("[dsoundout] set_freqency - value below minimum (%.1f)", static_cast<double>(frequency));
        return DS_FREQUENCY_MIN;
    }
    return static_cast<uint32_t>(whole);
}

// Between n and m the layer's own roll-off does the work and the gain stays 1; from m to x the
// gain falls linearly to 0. With n = 100, x = 1000 and r = 1, m is (1100 - 100) / 2 = 500, so a
// distance of 750 gives (1000 - 750) / 500 = 0.5.
ds_fade_t ds_fade(float distance, float n, float x, float r)
{
    float d = distance;
    if (d < n) d = n;
    if (d > x) d = x;
    ds_fade_t fade;
    // With no roll-off (0 or less) the halfway point n / r is meaningless: fade linearly.
    const float m = r > 0.0f ? ((n + x) - n / r) * 0.5f : n;
    // A weak roll-off puts m before n: with n = 100, x = 1000 and r = 0.1, m is 50. The layer's
    // maximum is then pinned to n and the gain alone fades, so a distance of 550 gives 450 / 900 =
    // 0.5.
    if (!(r > 0.0f) || m < n) {
        fade.max_distance = n;
        // Without this test an empty range, x equal to n, would divide by zero.
        if (x <= n) {
            fade.gain = 0.0f;
        } else {
            const float g = (x - d) / (x - n);
            fade.gain = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
        }
    } else {
        fade.max_distance = x < m ? x : m;
        // Reached with both distances 0, where the division below would be 0 / 0.
        if (m == x)
            fade.gain = 0.0f;
        else
            fade.gain = d <= m ? 1.0f : (x - d) / (x - m);
    }
    return fade;
}

// --- ds_buffer_t ---

ds_buffer_t::ds_buffer_t(aud_system_t* system, const ds_format_t& format, uint32_t size, uint32_t flags)
    : system(system), size(size), block_align(static_cast<uint32_t>((format.bits * format.channels) / 8u))
{
    // Formats under one byte per frame would give 0 here. Frame counts are multiplied by this
    // value to get bytes, so with 0 a played lap or the end of a stream could not be detected.
    if (block_align == 0) block_align = 1;
    valid = create(flags | DS_CAPS_CTRL_FREQUENCY | DS_CAPS_CTRL_VOLUME, format, size);
    if (valid) positional = (flags & DS_CAPS_CTRL_3D) != 0;
}

ds_buffer_t::ds_buffer_t(aud_system_t* system, const ds_buffer_t& original)
    : system(system), size(original.size), block_align(original.block_align)
{
    // Size, frame size and the 3D capability are taken from the original, since the duplicate
    // plays the same samples. On failure valid stays false and the maker has to discard the
    // object.
    const aud_result_t result = aud_system_duplicate_buffer(system, original.buffer, &buffer);
    if (result != AUD_OK) {
        buffer = nullptr;
        error("[dsoundout] error duplicating sound buffers!");
        return;
    }
    valid = true;
    positional = original.positional;
}

ds_buffer_t::~ds_buffer_t()
{
    aud_buffer_release(buffer);
}

bool ds_buffer_t::create(uint32_t flags, const ds_format_t& format, uint32_t bytes)
{
    // A 3D buffer must be mono, so more channels are refused before the layer is asked and buffer
    // stays null.
    if ((flags & DS_CAPS_CTRL_3D) && format.channels > 1) {
        error("[dsoundout] error creating sound buffer - stereo 3D sounds not supported!");
        return false;
    }
    aud_format_t wave;
    wave.tag = AUD_FORMAT_PCM;
    wave.channels = static_cast<uint16_t>(format.channels);
    wave.frames_per_second = format.rate;
    wave.bits_per_sample = static_cast<uint16_t>(format.bits);
    // Bytes per frame, from which the byte rate follows: 16 bits × 2 channels / 8 = 4, and at
    // 44100 frames per second 176400 bytes.
    wave.block_align = static_cast<uint16_t>((format.bits * format.channels) / 8u);
    wave.bytes_per_second = format.rate * wave.block_align;
    aud_buffer_desc_t desc;
    // The host is asked at every creation, so a change of its acceleration setting affects buffers
    // made afterwards, not existing ones.
    desc.flags = flags | (ds_host::snd_is_accelerated() ? DS_CAPS_DEFER_PLACEMENT : DS_CAPS_SOFTWARE);
    desc.bytes = bytes;
    desc.format = &wave;
    desc.algorithm_3d = (flags & DS_CAPS_CTRL_3D) ? AUD_3D_ALGORITHM_NO_VIRTUALISATION : AUD_3D_ALGORITHM_DEFAULT;
    const aud_result_t result = aud_system_create_buffer(system, &desc, &buffer);
    if (result != AUD_OK) {
        buffer = nullptr;
        error("[dsoundout] error creating sound buffer [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

bool ds_buffer_t::is_playing()
{
    uint32_t status = 0;
    const aud_result_t result = aud_buffer_get_status(buffer, &status);
    if (result != AUD_OK) {
        error("[dsoundout] error getting 'playing' status (%s)", aud_result_text(result));
        return false;
    }
    return (status & AUD_STATUS_PLAYING) != 0;
}

bool ds_buffer_t::restore()
{
    // The flag is cleared only on success, so a buffer that could not be restored still counts as
    // lost.
    if (aud_buffer_restore(buffer) != AUD_OK) return false;
    lost = false;
    return true;
}

// Works in three steps: find the span to write, lock it, then fill and unlock it. The span may
// wrap past the end of the ring, in which case the layer hands back two regions.
bool ds_buffer_t::refill(snd_stream_t* stream)
{
    if (!buffer) {
        error("[dsoundout] update called on NULL buffer");
        return false;
    }
    // The frames read before the cursor: a mixing between the two queries can then only
    // make the count look short, never a lap that was not read.
    uint64_t frames = 0;
    uint32_t play = 0;
    aud_result_t result = aud_buffer_get_frames_read(buffer, &frames);
    if (result == AUD_OK) result = aud_buffer_get_cursors(buffer, &play, nullptr);
    if (result != AUD_OK) {
        error("[dsoundout] failed to get play/write cursors [%s]", aud_result_text(result));
        return false;
    }
    uint32_t status = 0;
    bool is_playing = false;
    result = aud_buffer_get_status(buffer, &status);
    if (result != AUD_OK)
        error("[dsoundout] error getting 'playing' status (%s)", aud_result_text(result));
    else
        is_playing = (status & AUD_STATUS_PLAYING) != 0;

    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    if (is_playing) {
        uint32_t length;
        if (play > write_position) {
            length = play - write_position;
        } else if (play < write_position) {
            // The played part wraps: with size 176400, write position 100000 and play cursor
            // 30000, it is 76400 + 30000 = 106400 bytes.
            length = size - write_position + play;
        } else {
            // Equal: nothing was played, or a whole lap was.
            const uint64_t bytes_read = (frames - frames_at_refill) * block_align;
            length = bytes_read >= size ? size : 0;
        }
        // Recorded before the early return, so that the next call measures its lap from this one.
        frames_at_refill = frames;
        if (length == 0) return true;
        result = aud_buffer_lock(buffer, write_position, length, &region1, &bytes1, &region2, &bytes2, 0);
        // Moves on only once the lock succeeded, so a failed lock leaves the same start for the
        // next refill. The sum is taken in 64 bits so that it cannot overflow before the modulo;
        // in the wrapped example above it ends at 30000, the play cursor.
        if (result == AUD_OK) write_position = static_cast<uint32_t>((uint64_t(write_position) + length) % size);
    } else {
        frames_at_refill = frames;
        // This path leaves write_position alone. Code that refills a stopped buffer anew must put
        // both the cursor and write_position at 0 first, as restore_lost does.
        result = aud_buffer_lock(buffer, 0, 0, &region1, &bytes1, &region2, &bytes2,
                                 AUD_LOCK_FROM_WRITE_CURSOR | AUD_LOCK_ENTIRE_BUFFER);
    }
    if (result != AUD_OK) {
        error("[dsoundout] failed to lock buffer [%s]", aud_result_text(result));
        return false;
    }
    // Region 1 comes first in playing order and region 2 is the wrapped rest, so the stream must
    // fill them in this order. Without a stream the old samples stay.
    if (stream) {
        if (bytes1) stream->fill(region1, bytes1);
        if (bytes2) stream->fill(region2, bytes2);
    }
    result = aud_buffer_unlock(buffer, region1, bytes1, region2, bytes2);
    if (result != AUD_OK) {
        error("[dsoundout] failed to unlock buffer [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

// --- ds_source_t ---

void ds_source_t::update_attributes(const sound_u& sound, const snd_listener_t&)
{
    set_volume(sound.get_volume() * sound.gain);
    // The product is clamped by ds_frequency_of: 22050 × 1.5 plays at 33075, while 44100 × 3 =
    // 132300 is cut to 100000 with a warning.
    set_frequency(sound.length * sound.pitch);
}

bool ds_source_t::play()
{
    aud_buffer_set_cursor(buffer, 0);
    // Taken before the start, so that update_stream can count the bytes played in this run alone.
    aud_buffer_get_frames_read(buffer, &frames_at_play);
    const aud_result_t result = aud_buffer_play(buffer, looping ? uint32_t(AUD_PLAY_LOOPING) : 0u);
    // Not logged because the caller may recover: the device's play sees lost, restores and refills
    // the buffer, then tries once more.
    if (result == AUD_BUFFER_LOST) {
        lost = true;
        return false;
    }
    if (result != AUD_OK) {
        error("[dsoundout] error playing buffer [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

bool ds_source_t::stop()
{
    const aud_result_t result = aud_buffer_stop(buffer);
    if (result != AUD_OK) {
        error("[dsoundout] error stopping buffer [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

bool ds_source_t::set_volume(float gain)
{
    const aud_result_t result = aud_buffer_set_volume(buffer, ds_volume_of(gain));
    if (result != AUD_OK) {
        error("[dsoundout] error setting volume [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

bool ds_source_t::set_frequency(float frequency)
{
    const aud_result_t result = aud_buffer_set_frequency(buffer, ds_frequency_of(frequency));
    if (result != AUD_OK) {
        error("[dsoundout] error setting frequency [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

bool ds_source_t::update_stream(snd_stream_t* stream)
{
    // The refill comes first because reading from the stream may be what brings it to its end,
    // which the next line tests.
    const bool is_refilled = refill(stream);
    if (!play_stream_once || !stream || !stream->ended()) return is_refilled;
    // The ring loops over the stream; once the last byte of data has been played, the
    // sound is over.
    uint64_t frames = 0;
    if (aud_buffer_get_frames_read(buffer, &frames) != AUD_OK) return is_refilled;
    // Frames since play turned into bytes: at 4 bytes per frame, 10000 frames are 40000 bytes. The
    // count runs on over laps of the ring, so streams longer than the ring are measured correctly.
    const uint64_t played = (frames - frames_at_play) * block_align;
    if (played >= stream->bytes_produced() && is_playing()) stop();
    return is_refilled;
}

// --- ds_source_3d_t ---

ds_source_3d_t::ds_source_3d_t(aud_system_t* system, const ds_format_t& format, uint32_t size, uint32_t flags)
    : ds_source_t(system, format, size, flags)
{
    query_3d();
}

ds_source_3d_t::ds_source_3d_t(aud_system_t* system, const ds_buffer_t& original) : ds_source_t(system, original)
{
    query_3d();
}

ds_source_3d_t::~ds_source_3d_t()
{
    // Runs before the base destructor, so the 3D part is released ahead of the buffer it was
    // obtained from.
    aud_buffer_3d_release(buffer_3d);
}

// Called by both constructors. A voice whose 3D part cannot be had is marked invalid although its
// buffer exists, so that its maker discards it; a buffer that failed earlier is already invalid.
void ds_source_3d_t::query_3d()
{
    if (!buffer) return;
    const aud_result_t result = aud_buffer_get_3d(buffer, &buffer_3d);
    if (result != AUD_OK) {
        buffer_3d = nullptr;
        valid = false;
        error("[dsoundout] error getting 3D sound buffer interface [%s]", aud_result_text(result));
    }
}

void ds_source_3d_t::update_attributes(const sound_u& sound, const snd_listener_t& listener)
{
    float squared = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = sound.position[i] - listener.position[i];
        squared += d * d;
    }
    // The distance is measured in the host's space; negating z on both points would not change it.
    const ds_fade_t fade = ds_fade(std::sqrt(squared), sound.min_distance, sound.max_distance, listener.rolloff_factor);
    set_volume(sound.get_volume() * sound.gain * fade.gain);
    set_frequency(sound.length * sound.pitch);
    aud_buffer_3d_params_t params;
    params.position = to_layer(sound.position);
    params.velocity = to_layer(sound.velocity);
    // Two full circles make the sound radiate equally in all directions, so the cone's orientation
    // and outside volume have no audible effect.
    params.inside_cone_angle = 360;
    params.outside_cone_angle = 360;
    params.cone_orientation = aud_vector_t{1.0f, 0.0f, 0.0f};
    params.cone_outside_volume = 0;
    params.min_distance = sound.min_distance;
    // The fade's distance, not the sound's own: past it the gain set above takes over the fall to
    // silence.
    params.max_distance = fade.max_distance;
    params.mode = AUD_3D_MODE_NORMAL;
    const aud_result_t result = aud_buffer_3d_set_all(buffer_3d, &params, AUD_APPLY_DEFERRED);
    if (result != AUD_OK) error("[dsoundout] error setting 3d buffer parameters [%s]", aud_result_text(result));
}

// --- ds_listener_t ---

ds_listener_t::~ds_listener_t()
{
    aud_listener_release(listener);
}

bool ds_listener_t::set_listener(const snd_listener_t& from)
{
    const quat_t orientation(from.orientation[0], from.orientation[1], from.orientation[2], from.orientation[3]);
    // Turning the top vector over while the front stays put swaps left and right, which is how the
    // stereo is reversed.
    const vec3_t up = ds_host::snd_is_stereo_reversed() ? vec3_t(0.0f, -1.0f, 0.0f) : vec3_t(0.0f, 1.0f, 0.0f);
    aud_listener_params_t params;
    params.position = to_layer(from.position);
    params.velocity = to_layer(from.velocity);
    // Unrotated, the host looks along -z, which to_layer turns into (0, 0, 1).
    params.front = to_layer(normal_rotate(vec3_t(0.0f, 0.0f, -1.0f), orientation));
    params.top = to_layer(normal_rotate(up, orientation));
    params.distance_factor = from.distance_factor;
    params.rolloff_factor = from.rolloff_factor;
    params.doppler_factor = from.doppler_factor;
    const aud_result_t result = aud_listener_set_all(listener, &params, AUD_APPLY_DEFERRED);
    if (result != AUD_OK) {
        error("[dsoundout] set_listener failed [%s]", aud_result_text(result));
        return false;
    }
    return true;
}

bool ds_listener_t::commit()
{
    // Voices' deferred 3D settings are applied here too, so this belongs after set_listener and
    // the voices' update_attributes.
    const aud_result_t result = aud_listener_commit(listener);
    if (result != AUD_OK) {
        error("[dsoundout] commit deferred settings failed - %s", aud_result_text(result));
        return false;
    }
    return true;
}

}  // namespace zelvo
