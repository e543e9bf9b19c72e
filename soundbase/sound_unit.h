// The sound instance: a unit of the class "sound", made and driven by the host's sound
// front end (host/snd_frontend.h), read by the sound devices.
//
// The host owns the state bits from SOUND_HAS_CONTEXT up; a device reads them and sets
// only the fields it keeps (stream, hw_context). What a sound asks of the front end (its
// group volume, letting go of it when it is destroyed) goes through the owner the front
// end installs (sound_set_owner).
#pragma once

#include <cstdint>

#include "zxcore/units/unit.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {

class sound_resource_u;
class snd_stream_t;

enum sound_state_t : uint32_t {
    SOUND_POSITIONAL = 0x1,
    SOUND_MUSIC = 0x2,  // otherwise an effect
    SOUND_LOOPED = 0x4,
    SOUND_STREAMED = 0x8,
    SOUND_HAS_CONTEXT = 0x10,  // the device holds a voice for it
    SOUND_REQUESTED = 0x20,    // play requested
    SOUND_PLAYING = 0x40,
    SOUND_CHANGED = 0x80,  // attributes changed: the device must take them again
    SOUND_ONESHOT = 0x100,
    SOUND_MUTED = 0x200,  // its tag is not the current one
};

class sound_u;

// The front end as its sounds reach it.
class sound_owner_t {
public:
    virtual ~sound_owner_t() = default;
    virtual float get_volume(const sound_u* sound) = 0;
    // The sound is being destroyed: stop it, release its voice, unlist it, drop its resource.
    virtual void release(sound_u* sound) = 0;
};

// Installs the owner (null: none; sounds then have volume 1.0 and release nothing).
void sound_set_owner(sound_owner_t* owner);

class sound_u : public unit_t {
    ZX_UNIT(sound_u, unit_t);

    ~sound_u() override;

    // The group volume: the host's music volume for a music sound, else its effects volume.
    virtual float get_volume() const;

    // Asks the front end to play it from the next update on, and to give the device its
    // attributes again (SOUND_REQUESTED and SOUND_CHANGED; the other bits stay), or to stop
    // it.
    void play() { state |= SOUND_REQUESTED | SOUND_CHANGED; }
    void stop() { state &= ~uint32_t(SOUND_REQUESTED); }

    uint32_t state = SOUND_CHANGED;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    uint32_t reserved[3] = {0, 0, 0};
    float gain = 1.0f;
    float min_distance = 1.0f;
    float max_distance = 100000.0f;
    float pitch = 1.0f;
    float length = 0.0f;  // the resource's sample rate
    int tag = -1;         // -1: none
    sound_resource_u* resource = nullptr;  // holds a reference on the resource's item
    snd_stream_t* stream = nullptr;        // a streamed sound's stream, kept by the device
    void* hw_context = nullptr;            // the device's voice

    bool is_released = false;  // the owner has let go of it
};

}  // namespace zelvo
