// The driver's wrappers of the audio layer's buffers: a sound's voice (a source), the
// static buffers that sources of one resource duplicate, and the listener.
//
// A ds_buffer_t owns one secondary buffer of the layer. A streamed sound's buffer is a
// ring of one second that refill tops up behind the play cursor; a static sound's buffer
// holds the whole decoded resource and is duplicated for every sound that plays it, the
// duplicates sharing its samples. Every failure of the layer is logged with the result's
// name in brackets.
#pragma once

#include <cstdint>

#include "platform/dsound/aud_buffer.h"
#include "platform/dsound/aud_buffer_3d.h"
#include "platform/dsound/aud_listener.h"
#include "platform/dsound/aud_system.h"

namespace zelvo {

class sound_u;
class snd_stream_t;
struct snd_listener_t;

// The sample format of a sound resource.
struct ds_format_t {
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
};

// Creation flags of the buffers, as the driver passes them to the layer.
enum ds_caps_t : uint32_t {
    DS_CAPS_PRIMARY = AUD_BUFFER_PRIMARY,
    DS_CAPS_SOFTWARE = AUD_BUFFER_SOFTWARE,
    DS_CAPS_CTRL_3D = AUD_BUFFER_CTRL_3D,
    DS_CAPS_CTRL_FREQUENCY = AUD_BUFFER_CTRL_FREQUENCY,
    DS_CAPS_CTRL_VOLUME = AUD_BUFFER_CTRL_VOLUME,
    DS_CAPS_DEFER_PLACEMENT = AUD_BUFFER_DEFER_PLACEMENT,
};

constexpr uint32_t DS_FREQUENCY_MIN = 100;
constexpr uint32_t DS_FREQUENCY_MAX = 100000;

// The volume of a linear gain in hundredths of a decibel: 2000 × log10(gain) truncated,
// within -10000..0; a gain of 0 or less (or not a number) is silence, -10000.
int32_t ds_volume_of(float gain);
// The whole hertz of a frequency within 100..100000; out of range it warns
// "[dsoundout] set_freqency - value above maximum (%.1f)" or "... below minimum (%.1f)".
uint32_t ds_frequency_of(float frequency);

// How a positional sound fades: the maximum distance handed to the layer and the gain
// that takes the volume down to silence at the sound's own maximum distance.
struct ds_fade_t {
    float max_distance = 0.0f;
    float gain = 0.0f;
};
// The fade at a distance from the listener, with the sound's minimum and maximum distance
// and the listener's roll-off factor. Never a NaN: a roll-off of 0 or less fades linearly
// from the minimum distance.
ds_fade_t ds_fade(float distance, float min_distance, float max_distance, float rolloff);

class ds_buffer_t {
public:
    // A new buffer of size bytes in the format; flags are the caller's creation flags, to
    // which the frequency and volume controls are added. valid tells whether it was made.
    ds_buffer_t(aud_system_t* system, const ds_format_t& format, uint32_t size, uint32_t flags);
    // A duplicate sharing the samples of a static buffer.
    ds_buffer_t(aud_system_t* system, const ds_buffer_t& original);
    virtual ~ds_buffer_t();

    // Whether the layer plays it; false (logged) when the status cannot be had.
    bool is_playing();
    // Makes a lost buffer playable again; its samples must then be written anew.
    bool restore();
    // Fills from the stream: while playing, the part played since the last refill (from
    // the write position up to the play cursor, the whole ring when a whole lap was read);
    // while stopped, the whole buffer from its cursor.
    bool refill(snd_stream_t* stream);

    aud_system_t* system;           // borrowed from the device
    aud_buffer_t* buffer = nullptr; // owned; null when creation failed
    uint32_t size = 0;              // bytes
    uint32_t write_position = 0;    // where the next refill starts
    bool valid = false;
    bool positional = false;  // made 3D-capable
    bool lost = false;        // a play found it lost
    uint32_t block_align = 1;
    uint64_t frames_at_refill = 0;  // the layer's frames read at the last refill

private:
    bool create(uint32_t flags, const ds_format_t& format, uint32_t size);
};

// The voice of a non-positional sound.
class ds_source_t : public ds_buffer_t {
public:
    using ds_buffer_t::ds_buffer_t;

    // Volume (group volume × sound volume) and frequency (sample rate × pitch).
    virtual void update_attributes(const sound_u& sound, const snd_listener_t& listener);

    void set_looping(bool is_looping) { looping = is_looping; }
    // Plays from the start, looping when set. A lost buffer is flagged and answers false
    // without a message.
    bool play();
    bool stop();
    bool set_volume(float gain);
    bool set_frequency(float frequency);
    // A streamed voice: refills from the stream, and a ring that plays its stream once
    // (play_stream_once) stops when the play cursor has passed the stream's last byte.
    bool update_stream(snd_stream_t* stream);

    bool looping = false;
    bool play_stream_once = false;
    uint64_t frames_at_play = 0;  // the layer's frames read when play started it
};

// The voice of a positional sound: a mono buffer with its 3D part.
class ds_source_3d_t : public ds_source_t {
public:
    ds_source_3d_t(aud_system_t* system, const ds_format_t& format, uint32_t size, uint32_t flags);
    ds_source_3d_t(aud_system_t* system, const ds_buffer_t& original);
    ~ds_source_3d_t() override;

    // The fade of the distance to the listener on the volume, the frequency, and the 3D
    // place (z negated into the layer's space), deferred until the commit.
    void update_attributes(const sound_u& sound, const snd_listener_t& listener) override;

    aud_buffer_3d_t* buffer_3d = nullptr;

private:
    void query_3d();
};

// The listener of the primary buffer.
class ds_listener_t {
public:
    explicit ds_listener_t(aud_listener_t* listener) : listener(listener) {}
    ~ds_listener_t();

    // The host's listener, deferred: place, velocity, and its orientation turned into the
    // front and top vectors (top turned over when the stereo is reversed); z negated.
    bool set_listener(const snd_listener_t& from);
    // Applies every deferred setting.
    bool commit();

    aud_listener_t* listener;
};

}  // namespace zelvo
