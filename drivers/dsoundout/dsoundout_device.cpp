/*
 * Runs the sound output: init opens the system with its primary buffer and listener, and shutdown
 * takes them down again. For a sound, create_context builds a voice that is kept in the sound's
 * hw_context, play and stop move the sound in and out of the playing and stream lists, and
 * release_context undoes it all. Static sounds duplicate one buffer cached on the resource's item,
 * while streamed sounds get a ring and a stream of their own. In use, set_listener comes before
 * update_attributes, which reads the stored listener, and commit comes last. The module guard is
 * locked once for an active device and twice for each voice.
 */
#include "drivers/dsoundout/dsoundout_device.h"

#include <new>

#include "drivers/dsoundout/ds_host.h"
#include "drivers/dsoundout/dsoundout_module.h"
#include "soundbase/snd_ogg.h"
#include "soundbase/sound_resource.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/oswindow_record.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

const string system_name{"DirectSound3D System"};
const string hardware_name{"DirectSound hardware"};

// These defaults count only where link_variables finds no host variable to follow.
cvar_t dsoundout_reverse_stereo = {"dsoundout_reverse_stereo", "0", cvar_t::TYPE_INT, nullptr, true};
cvar_t dsoundout_mix_rate = {"dsoundout_mix_rate", "44100", cvar_t::TYPE_INT, nullptr, true};
cvar_t dsoundout_mix_depth = {"dsoundout_mix_depth", "16", cvar_t::TYPE_INT, nullptr, true};
cvar_t dsoundout_mix_channels = {"dsoundout_mix_channels", "2", cvar_t::TYPE_INT, nullptr, true};

// The host variable each driver variable follows, in the table's order.
const char* const host_variables[] = {"s_reverse_stereo", "s_mix_rate", "s_mix_depth", "s_mix_channels"};

constexpr int MAIN_WINDOW_KIND = 4;

bool log_output(const char* description, const char* module, void*)
{
    message("[dsoundout] Available device : %s (%s)", description, module);
    return true;
}

// Does nothing when the module has no guard. Locks are counted in pairs across methods, so every
// path that takes one needs a matching unlock_guard later.
void lock_guard()
{
    if (dsoundout_guard_proc_t* guard = dsoundout_guard()) guard->lock();
}

void unlock_guard()
{
    if (dsoundout_guard_proc_t* guard = dsoundout_guard()) guard->unlock();
}

// Null for a null sound and for one without a voice, which the callers use as their guard. The
// cast is unchecked, so hw_context must hold nothing but what build_context put there.
ds_source_t* voice_of(const sound_u* sound)
{
    return sound ? static_cast<ds_source_t*>(sound->hw_context) : nullptr;
}

const char* name_of(const sound_u* sound)
{
    const sound_resource_u* resource = sound->resource;
    return resource && resource->item ? resource->item->get_name() : "<no resource>";
}

// Each driver variable becomes the shadow of its host variable, so that it reads the host's
// value; one the host does not have keeps its own.
void link_variables()
{
    for (unsigned i = 0; i < 4; ++i) {
        // The two tables are paired by index, so a variable added to one needs its host name at
        // the same place in the other, and the bound of 4 has to follow.
        cvar_t* variable = dsoundout_device_t::variables[i];
        cvar_t* master = ds_host::cvar_get(host_variables[i]);
        if (!master) {
            warning("[dsoundout] no host variable %s: %s keeps its own value", host_variables[i], variable->name);
            continue;
        }
        ds_host::cvar_link(variable, master);
    }
}

// The output's format from the mix variables (read as C integers: "0x5622" is 22050).
aud_format_t mix_format()
{
    const uint32_t channels = static_cast<uint32_t>(dsoundout_mix_channels.get_int());
    const uint32_t rate = static_cast<uint32_t>(dsoundout_mix_rate.get_int());
    const uint32_t bits = static_cast<uint32_t>(dsoundout_mix_depth.get_int());
    aud_format_t format;
    format.tag = AUD_FORMAT_PCM;
    format.channels = static_cast<uint16_t>(channels);
    format.frames_per_second = rate;
    format.bits_per_sample = static_cast<uint16_t>(bits);
    // With the defaults, 16 / 8 × 2 = 4 bytes per frame and 4 × 44100 = 176400 bytes per second.
    format.block_align = static_cast<uint16_t>((bits / 8u) * channels);
    format.bytes_per_second = format.block_align * rate;
    return format;
}

}  // namespace

// The order must match host_variables: link_variables joins the two by position.
cvar_t* const dsoundout_device_t::variables[4] = {&dsoundout_reverse_stereo, &dsoundout_mix_rate,
                                                  &dsoundout_mix_depth, &dsoundout_mix_channels};

dsoundout_device_t::dsoundout_device_t()
{
    // Calls through a host pointer, so ds_host::bind must have run before a device is constructed.
    for (cvar_t* variable : variables) ds_host::_cvar_register_variable(variable, false);
    name = "dsoundout";
}

dsoundout_device_t::~dsoundout_device_t()
{
    for (cvar_t* variable : variables) ds_host::cvar_unregister_variable(variable);
    // The listener belongs to the system's primary buffer, so it goes before the system is
    // released.
    delete owned_listener;
    owned_listener = nullptr;
    // Shut down before it is deleted, normally; an output left open is not leaked.
    release_system();
}

void dsoundout_device_t::release_system()
{
    aud_system_release(system);
    // A null system also makes create_context refuse new voices until the next init.
    system = nullptr;
}

bool dsoundout_device_t::detect()
{
    // Opens a throwaway system just to see whether it can be done; the device's own system is not
    // touched.
    aud_system_t* probe = nullptr;
    const aud_result_t result = aud_system_create(&probe);
    if (result != AUD_OK) {
        error("[dsoundout] error detecting DirectSound8 [%s]", aud_result_text(result));
        return false;
    }
    aud_system_release(probe);
    return true;
}

// Builds the output in dependent steps: system, cooperative level, primary buffer, its format,
// listener. A step that fails releases what the earlier ones made and answers false, so neither
// the active state nor the guard lock is reached.
bool dsoundout_device_t::init()
{
    aud_list_outputs(log_output, nullptr);
    // Must precede mix_format below, which would otherwise read the driver's defaults instead of
    // the host's values.
    link_variables();
    if (system) release_system();
    aud_result_t result = aud_system_create(&system);
    if (result != AUD_OK) {
        system = nullptr;
        error("[dsoundout] error creating DS [%s]", aud_result_text(result));
        return false;
    }
    oswindow_t* window = ds_host::oswindow_get_window(MAIN_WINDOW_KIND);
    // The priority level is what allows the format of the primary buffer to be set further down.
    result = aud_system_set_cooperative_level(system, window ? window->native : nullptr, AUD_COOPERATION_PRIORITY);
    if (result != AUD_OK) {
        error("[dsoundout] error setting cooperative level [%s]", aud_result_text(result));
        release_system();
        return false;
    }
    aud_buffer_desc_t desc;
    // The 3D control is needed for the listener query below. The format is not given here but set
    // on the finished buffer.
    desc.flags = DS_CAPS_PRIMARY | DS_CAPS_CTRL_3D;
    aud_buffer_t* primary = nullptr;
    result = aud_system_create_buffer(system, &desc, &primary);
    if (result != AUD_OK) {
        error("[dsoundout] error creating primary buffer [%s]", aud_result_text(result));
        release_system();
        return false;
    }
    const aud_format_t format = mix_format();
    result = aud_buffer_set_format(primary, &format);
    if (result != AUD_OK) {
        error("[dsoundout] error setting format of primary buffer [%s]", aud_result_text(result));
        aud_buffer_release(primary);
        release_system();
        return false;
    }
    aud_listener_t* listener_part = nullptr;
    result = aud_buffer_get_listener(primary, &listener_part);
    if (result != AUD_OK) {
        error("[dsoundout] error querying 3D listener [%s]", aud_result_text(result));
        aud_buffer_release(primary);
        release_system();
        return false;
    }
    // A repeated init still holds the listener of the previous output, which is replaced here.
    delete owned_listener;
    owned_listener = new (std::nothrow) ds_listener_t(listener_part);
    // The listener keeps the primary alive.
    aud_buffer_release(primary);
    if (!owned_listener) {
        // With no ds_listener_t to own it, the listener part has to be released by hand.
        aud_listener_release(listener_part);
        error("[dsoundout] error querying 3D listener [%s]", aud_result_text(AUD_OUT_OF_MEMORY));
        release_system();
        return false;
    }
    snd_device_t::init();
    state = STATE_ACTIVE;
    // A second init without a shutdown in between must not take another lock, since shutdown gives
    // back just one.
    if (!is_guard_locked_) {
        lock_guard();
        is_guard_locked_ = true;
    }
    return true;
}

void dsoundout_device_t::shutdown()
{
    // The base class shuts down first, while the listener and the system still exist.
    snd_device_t::shutdown();
    delete owned_listener;
    owned_listener = nullptr;
    release_system();
    // Only the lock a successful init took is given back.
    if (is_guard_locked_) {
        is_guard_locked_ = false;
        unlock_guard();
    }
}

const string& dsoundout_device_t::get_system_name()
{
    return system_name;
}

const string& dsoundout_device_t::get_hardware_name()
{
    return hardware_name;
}

ds_buffer_t* dsoundout_device_t::create_buffer(const ds_format_t& format, uint32_t size, bool positional)
{
    // The object can exist although the layer refused the buffer, so both the pointer and valid
    // are tested. The caller owns the result.
    ds_buffer_t* buffer = new (std::nothrow) ds_buffer_t(system, format, size, positional ? uint32_t(DS_CAPS_CTRL_3D) : 0u);
    if (buffer && buffer->valid) return buffer;
    delete buffer;
    error("[dsoundout] create buffer failed (size: %zu)", static_cast<size_t>(size));
    return nullptr;
}

ds_source_t* dsoundout_device_t::create_source(const ds_format_t& format, uint32_t size, bool positional)
{
    ds_source_t* source = positional ? new (std::nothrow) ds_source_3d_t(system, format, size, DS_CAPS_CTRL_3D)
                                     : new (std::nothrow) ds_source_t(system, format, size, 0);
    // A positional voice is also invalid when its buffer was made but its 3D part could not be
    // obtained.
    if (source && source->valid) return source;
    delete source;
    error("[dsoundout] create source failed (size: %zu)", static_cast<size_t>(size));
    return nullptr;
}

// The class follows the original's capability, because a duplicate can only have the 3D part its
// original was made with. The result may be null or invalid; build_context checks for both.
ds_source_t* dsoundout_device_t::make_source(const ds_buffer_t& original)
{
    if (original.positional) return new (std::nothrow) ds_source_3d_t(system, original);
    return new (std::nothrow) ds_source_t(system, original);
}

// The first static sound of a resource decodes it into a buffer kept on the item, and later ones
// get that same buffer. The item owns it until release_item, so callers must not delete it.
ds_buffer_t* dsoundout_device_t::static_buffer_of(sound_resource_u* resource, const ds_format_t& format,
                                                  bool positional)
{
    c_item_t* item = resource->item;
    if ((item->flags & C_ITEM_HW_VALID) && item->hw_data) return static_cast<ds_buffer_t*>(item->hw_data);
    ds_buffer_t* shared = create_buffer(format, resource->data_size, positional);
    if (!shared) return nullptr;
    snd_stream_t* fill = resource->open_stream(0);
    if (!fill) {
        // The item has not been changed yet, so a later call can try again.
        delete shared;
        return nullptr;
    }
    // The new buffer is not playing, so refill locks it whole and one call writes all the samples.
    shared->refill(fill);
    resource->close_stream(fill);
    // Data left on the item without the valid flag is stale and is freed before being replaced.
    delete static_cast<ds_buffer_t*>(item->hw_data);
    item->flags |= C_ITEM_HW_VALID;
    item->hw_data = shared;
    return shared;
}

// The result tells build_context which failure to report: true with a null source means the voice
// could not be created and gets a further message, false means the stream could not be opened. On
// success the ring is already full before the first play.
bool dsoundout_device_t::make_stream_voice(sound_resource_u* resource, const ds_format_t& format, bool positional,
                                           bool looped, ds_source_t** source, snd_stream_t** stream)
{
    // One second of sound: 16 bits × 44100 × 2 channels / 8 = 176400 bytes.
    const uint32_t size = (format.bits * format.rate * format.channels) / 8u;
    *source = create_source(format, size, positional);
    if (!*source) return true;
    // A looped stream starts its data over at the end, so the ring wraps seamlessly.
    *stream = resource->open_stream(looped ? unsigned(sound_resource_u::STREAM_LOOP) : 0u);
    if (!*stream) {
        delete *source;
        *source = nullptr;
        return false;
    }
    (*source)->refill(*stream);
    return true;
}

bool dsoundout_device_t::build_context(sound_u* sound)
{
    sound_resource_u* resource = sound->resource;
    // A resource that is still queued for loading is refused like a missing one, since its format
    // and data are needed right away.
    if (!resource || !resource->is_alive() || resource->is_queued() || !resource->item) {
        error("[dsoundout] NULL sound resource");
        return false;
    }
    // Holds the resource while its buffer or stream is being made; both the failure path and the
    // success path below release it.
    resource->add_ref();
    const ds_format_t format{resource->channels, resource->rate, resource->bits};
    const bool is_positional = (sound->state & SOUND_POSITIONAL) != 0;
    const bool is_looped = (sound->state & SOUND_LOOPED) != 0;
    const bool is_streamed = (sound->state & SOUND_STREAMED) != 0;
    ds_source_t* source = nullptr;
    snd_stream_t* stream = nullptr;
    bool is_made;
    if (is_streamed) {
        is_made = make_stream_voice(resource, format, is_positional, is_looped, &source, &stream);
    } else {
        ds_buffer_t* shared = static_buffer_of(resource, format, is_positional);
        is_made = shared != nullptr;
        if (shared) source = make_source(*shared);
    }
    if (is_made && !source) error("[dsoundout] create sound source failed");
    // Covers a voice that was never made and one made but invalid. The stream is closed here
    // because the sound has not taken it over yet.
    if (!source || !source->valid) {
        delete source;
        if (stream) resource->close_stream(stream);
        resource->release_ref();
        return false;
    }
    // A stream's ring always loops; one played once stops after the stream's last byte.
    source->set_looping(is_streamed || is_looped);
    source->play_stream_once = is_streamed && !is_looped;
    // From here on the sound holds the stream, and release_context closes it.
    if (is_streamed) sound->stream = stream;
    sound->hw_context = source;
    // The first of the voice's two locks; create_context takes the second once this has succeeded.
    lock_guard();
    resource->release_ref();
    return true;
}

bool dsoundout_device_t::create_context(sound_u* sound)
{
    // The system is null before init and after shutdown, when no buffer can be made.
    if (!sound || !system || !build_context(sound)) return false;
    lock_guard();
    context_list.append(sound);
    return true;
}

void dsoundout_device_t::release_context(sound_u* sound)
{
    ds_source_t* source = voice_of(sound);
    // A sound without a voice holds no locks, so calling this twice does not unlock the guard too
    // often.
    if (!source) return;
    context_list.remove(sound);
    // Normally stopped first; a voice is never left listed once it is gone.
    playing_list.remove(sound);
    stream_list.remove(sound);
    if (sound->stream) {
        // Goes back through its resource when the sound still has one; otherwise the stream is
        // deleted directly.
        if (sound->resource)
            sound->resource->close_stream(sound->stream);
        else
            delete sound->stream;
        sound->stream = nullptr;
    }
    // Deletes the voice's own buffer. The buffer a static voice was duplicated from stays with the
    // item for other sounds.
    delete source;
    sound->hw_context = nullptr;
    // Gives back the two locks taken by build_context and create_context.
    unlock_guard();
    unlock_guard();
}

bool dsoundout_device_t::restore_lost(sound_u* sound, ds_source_t* source, const char* name)
{
    // The play may have failed for another reason than a lost buffer, and then there is nothing to
    // restore.
    if (!source->lost) return false;
    if (!source->restore()) {
        error("[dsoundout] cannot restore lost buffer.(%s)", name);
        return false;
    }
    // The samples are written anew from the start of the buffer.
    aud_buffer_set_cursor(source->buffer, 0);
    // The refill below writes the whole stopped buffer from its start, so the next refill during
    // playback must begin at 0 as well.
    source->write_position = 0;
    // The sound's own stream is read on from where it stands; it is not reopened.
    if (sound->state & SOUND_STREAMED) return sound->stream && source->refill(sound->stream);
    // A static buffer's data comes from a fresh stream of its resource.
    sound_resource_u* resource = sound->resource;
    snd_stream_t* fill = resource ? resource->open_stream(0) : nullptr;
    if (!fill) return false;
    const bool is_filled = source->refill(fill);
    resource->close_stream(fill);
    return is_filled;
}

bool dsoundout_device_t::play(sound_u* sound)
{
    ds_source_t* source = voice_of(sound);
    if (!source) return false;
    // One recovery is tried: restore and refill a lost buffer, then play again. The sound enters
    // the lists only after a play that succeeded.
    if (!source->play()) {
        const char* name = name_of(sound);
        if (!restore_lost(sound, source, name)) {
            error("[dsoundout] cannot restore buffer data (%s)", name);
            return false;
        }
        if (!source->play()) {
            error("[dsoundout] cannot play restored buffer (%s)", name);
            return false;
        }
    }
    playing_list.append(sound);
    if (sound->state & SOUND_STREAMED) stream_list.append(sound);
    return true;
}

bool dsoundout_device_t::stop(sound_u* sound)
{
    ds_source_t* source = voice_of(sound);
    if (!source) return false;
    // A voice may have ended by itself, for instance a stream that update_stream stopped after its
    // last byte. It is still listed then, so the removals below do not depend on this test.
    if (source->is_playing()) source->stop();
    playing_list.remove(sound);
    if (sound->state & SOUND_STREAMED) stream_list.remove(sound);
    return false;
}

bool dsoundout_device_t::is_playing(sound_u* sound)
{
    ds_source_t* source = voice_of(sound);
    return source && source->is_playing();
}

void dsoundout_device_t::set_listener(const snd_listener_t* from)
{
    if (!from) return;
    if (owned_listener) owned_listener->set_listener(*from);
    // Kept as a copy for update_attributes, whose distance fade needs the position and roll-off,
    // even when there is no output to pass it to.
    listener = *from;
}

bool dsoundout_device_t::set_option(unsigned, unsigned)
{
    return true;
}

unsigned dsoundout_device_t::get_option(unsigned)
{
    return 0;
}

bool dsoundout_device_t::update_stream(sound_u* sound)
{
    ds_source_t* source = voice_of(sound);
    if (!source) {
        error("[dsoundout] sound source with no hw_context in the stream list");
        return false;
    }
    // The answer is that of the refill; a stream that has just played out and been stopped does
    // not count as a failure.
    return source->update_stream(sound->stream);
}

void dsoundout_device_t::update_attributes(sound_u* sound)
{
    if (ds_source_t* source = voice_of(sound)) source->update_attributes(*sound, listener);
}

bool dsoundout_device_t::commit()
{
    // False without a listener, that is before a successful init or after shutdown.
    return owned_listener && owned_listener->commit();
}

void dsoundout_device_t::notify(void*)
{}

void dsoundout_device_t::release_item(c_item_t* item)
{
    if (!item) return;
    // With the flag cleared and the pointer null, the next static sound of this resource decodes
    // it into a new buffer.
    item->flags &= ~uint32_t(C_ITEM_HW_VALID);
    delete static_cast<ds_buffer_t*>(item->hw_data);
    item->hw_data = nullptr;
}

}  // namespace zelvo
