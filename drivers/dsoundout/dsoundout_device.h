// The sound device "dsoundout": the host's sound device over the audio layer.
//
// The host's sound front end selects it by "s_device" and drives it every frame (hand the
// listener, create and start voices, update their attributes, stop and release them,
// commit). Each sound gets one voice (a ds_source_t, kept as the sound's hw_context):
// a static sound a duplicate of the static buffer kept in its resource's item, decoded
// once per resource; a streamed sound a ring of one second of its own, refilled from its
// stream while it plays. The module's guard process is locked once while the device is
// started and twice per voice, so the plug-in outlives everything it made.
#pragma once

#include "drivers/dsoundout/ds_buffer.h"
#include "soundbase/snd_device.h"
#include "soundbase/snd_listener.h"

namespace zelvo {

class cvar_t;
class snd_stream_t;
class sound_resource_u;

class dsoundout_device_t : public snd_device_t {
public:
    // Named "dsoundout", shut down; registers the four driver variables.
    dsoundout_device_t();
    // Unregisters the variables.
    ~dsoundout_device_t() override;

    // Whether an output opens ("[dsoundout] error detecting DirectSound8 [%s]" when not).
    bool detect() override;
    // Lists the outputs, follows the host's mix variables, opens the output in their format
    // with its listener; active and one lock on the guard when it succeeds.
    bool init() override;
    // Closes the output and gives the guard's lock back.
    void shutdown() override;

    const string& get_system_name() override;
    const string& get_hardware_name() override;
    // A voice for the sound; false, with nothing kept, when none can be made.
    bool create_context(sound_u* sound) override;
    void release_context(sound_u* sound) override;
    bool play(sound_u* sound) override;
    // Always false.
    bool stop(sound_u* sound) override;
    bool is_playing(sound_u* sound) override;
    void set_listener(const snd_listener_t* from) override;
    bool set_option(unsigned option, unsigned value) override;
    unsigned get_option(unsigned option) override;
    bool update_stream(sound_u* sound) override;
    void update_attributes(sound_u* sound) override;
    bool commit() override;
    void notify(void* argument) override;
    // Forgets the item's static buffer (its duplicates play on).
    void release_item(c_item_t* item) override;

    aud_system_t* system = nullptr;        // the output; null while not started
    snd_listener_t listener;               // the last listener given
    ds_listener_t* owned_listener = nullptr;  // null while not started

    // The driver's variables, shadows of the host's s_ variables once started.
    static cvar_t* const variables[4];

private:
    bool build_context(sound_u* sound);
    // The static buffer kept in the resource's item, made and filled when there is none;
    // null when it cannot be made.
    ds_buffer_t* static_buffer_of(sound_resource_u* resource, const ds_format_t& format, bool positional);
    // A streamed sound's ring, filled from a new stream of the resource. false when the
    // stream cannot be opened; true with a null source when the ring cannot be made.
    bool make_stream_voice(sound_resource_u* resource, const ds_format_t& format, bool positional, bool looped,
                           ds_source_t** source, snd_stream_t** stream);
    ds_buffer_t* create_buffer(const ds_format_t& format, uint32_t size, bool positional);
    ds_source_t* create_source(const ds_format_t& format, uint32_t size, bool positional);
    ds_source_t* make_source(const ds_buffer_t& original);
    bool restore_lost(sound_u* sound, ds_source_t* source, const char* name);
    void release_system();

    bool is_guard_locked_ = false;
};


}  // namespace zelvo
