/*
 * Decides which sounds hold a voice on the chosen sound device and keeps the console variables,
 * volumes and listener that influence this. Creating a sound loads its resource and lists it; the
 * setters mostly just change flags or stored values, and snd_update_state later compares what each
 * sound should do with what it is doing and starts, stops or refreshes its voice. The sounds call
 * back through the owner object for their volume and when they are released. All of it shares the
 * one front object, whose device pointer must be set and cleared together with the one in
 * sound_resource_u.
 */
#include "host/snd_frontend.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/hw_device_table.h"
#include "host/mm_api.h"
#include "soundbase/snd_shared.h"
#include "soundbase/sound_resource.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/console/cvar.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

constexpr unsigned REQUEST_LOADED = 3;

// Declared ahead because the volume variables below name it as their callback, while its body
// compares against one of them.
bool volume_changed(cvar_t* variable, const char* text);

cvar_t s_reverse_stereo = {"s_reverse_stereo", "0", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_music_volume = {"s_music_volume", "1.0", cvar_t::TYPE_FLOAT, volume_changed, true};
cvar_t s_sfx_volume = {"s_sfx_volume", "1.0", cvar_t::TYPE_FLOAT, volume_changed, true};
cvar_t s_music_enabled = {"s_music_enabled", "1", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_sfx_enabled = {"s_sfx_enabled", "1", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_acceleration = {"s_acceleration", "1", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_mix_rate = {"s_mix_rate", "44100", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_mix_depth = {"s_mix_depth", "16", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_mix_channels = {"s_mix_channels", "2", cvar_t::TYPE_INT, nullptr, true};
cvar_t s_device = {"s_device", "dsoundout", cvar_t::TYPE_STRING, nullptr, true};

// snd_register registers all of these; snd_shutdown takes them out again except s_device.
cvar_t* const variables[] = {&s_reverse_stereo, &s_music_volume, &s_sfx_volume,  &s_music_enabled,
                             &s_sfx_enabled,    &s_acceleration, &s_mix_rate,    &s_mix_depth,
                             &s_mix_channels,   &s_device};

int restart_handler(cmd_call_t*)
{
    snd_restart();
    return CMD_DONE;
}

cmd_record_t restart_record = {"s_restart", restart_handler};
cmd_record_t info_record = {"s_info", snd_device_info};

struct front_end_t {
    snd_device_t* device = nullptr;
    snd_listener_t listener;
    std::vector<sound_u*> sounds;    // every live sound, no reference
    std::vector<sound_u*> oneshots;  // one reference each
    float music_volume = 1.0f;
    float sfx_volume = 1.0f;
    float default_min_distance = 6.0f;
    float default_max_distance = 666.0f;
    // Sounds with another tag are muted, except those tagged -1. While this is -1 itself, every
    // sound created with a tag of its own starts muted.
    int current_tag = -1;
    // Not reset by snd_register, so a repeated registration does not register the class twice.
    bool is_class_registered = false;
};

front_end_t front;

bool is_on(const cvar_t& variable)
{
    // The first character alone decides: "0" is off, "1" and "2" are on.
    return variable.get_string()[0] != '0';
}

// Silent sounds need no mark, since snd_update_state passes on the attributes whenever it starts a
// voice.
void mark_playing_changed()
{
    for (sound_u* sound : front.sounds)
        if (sound->state & SOUND_PLAYING) sound->state |= SOUND_CHANGED;
}

// Accepts a text that is a number to its last character and keeps it within 0 to 1: "0.5" gives
// 0.5 and "1.7" gives 1, while "0.5x", a null text or NaN answers false and leaves the volume as
// it was.
bool volume_changed(cvar_t* variable, const char* text)
{
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so an older value would look like
    // a failure.
    errno = 0;
    const float value = text ? std::strtof(text, &end) : 0.0f;
    if (!text || end == text || *end != '\0' || errno == ERANGE || std::isnan(value)) return false;
    const float volume = std::clamp(value, 0.0f, 1.0f);
    (variable == &s_music_volume ? front.music_volume : front.sfx_volume) = volume;
    mark_playing_changed();
    return true;
}

// Takes the sound out of the one-shot list, dropping the list's reference.
void drop_oneshot(sound_u* sound)
{
    auto found = std::find(front.oneshots.begin(), front.oneshots.end(), sound);
    if (found == front.oneshots.end()) return;
    // The entry goes before the reference: dropping the last one can end the sound, and the list
    // must not still point to it then.
    front.oneshots.erase(found);
    sound->release_ref();
}

// Stops the sound's voice and releases it.
void silence(sound_u* sound)
{
    if (!front.device) return;
    // SOUND_REQUESTED is left alone, so a sound silenced for a device change can start again at a
    // later update.
    if (sound->state & SOUND_PLAYING) {
        sound->state &= ~uint32_t(SOUND_PLAYING);
        front.device->stop(sound);
    }
    if (sound->state & SOUND_HAS_CONTEXT) {
        sound->state &= ~uint32_t(SOUND_HAS_CONTEXT);
        front.device->release_context(sound);
    }
}

void stop_every_sound()
{
    // Walks a copy, so that a change to the live list during the calls cannot invalidate the
    // iteration.
    const std::vector<sound_u*> sounds = front.sounds;
    for (sound_u* sound : sounds) silence(sound);
    // Runs after the voices are given back and before the callers forget the device.
    _mm_hw_free_all(SND_HW_TYPE, nullptr);
}

void forget_device()
{
    front.device = nullptr;
    sound_resource_u::set_current_device(nullptr);
}

const char* resource_name(const sound_u* sound)
{
    return sound->resource && sound->resource->item ? sound->resource->item->get_name() : "<no resource>";
}

// The callbacks of every sound: sound_u asks here for its group's volume and reports its release.
class owner_t : public sound_owner_t {
public:
    float get_volume(const sound_u* sound) override
    {
        return (sound->state & SOUND_MUSIC) ? front.music_volume : front.sfx_volume;
    }

    void release(sound_u* sound) override
    {
        // The voice goes first, while the sound still has its resource and the device can work
        // with it.
        silence(sound);
        auto found = std::find(front.sounds.begin(), front.sounds.end(), sound);
        if (found != front.sounds.end()) front.sounds.erase(found);
        // A count of 0 means the one-shot list holds no reference any more, and dropping one again
        // would undercount.
        if (sound->get_ref_count() != 0) drop_oneshot(sound);
        if (sound->resource) {
            // Gives back the reference that _snd_create added to the item.
            if (c_item_t* item = sound->resource->item) item->release();
            sound->resource = nullptr;
        }
    }
};

owner_t owner;

}  // namespace

// Answers null only when the unit itself cannot be created. When the resource fails to load, the
// error is logged and the caller still gets a listed sound, whose resource is not set here.
sound_u* _snd_create(const string& name, unsigned flags, int tag)
{
    sound_set_owner(&owner);
    unit_system_t* system = get_engine_usystem();
    sound_u* sound = static_cast<sound_u*>(unit_system_t::create_unit(system, sound_u::unit_descriptor));
    if (!sound) {
        error("[snd] cannot create a sound for %s", name.c_str());
        return nullptr;
    }
    c_item_t* item = _mm_obtain_resource(REQUEST_LOADED, name, nullptr, 0);
    // The descriptor is compared because the static_cast below checks nothing, and the name may
    // belong to a unit of another class.
    if (item && item->unit && item->unit->get_descriptor() == &sound_resource_u::unit_descriptor) {
        item->add_ref();
        sound->resource = static_cast<sound_resource_u*>(item->unit);
        sound->length = static_cast<float>(sound->resource->rate);
    } else {
        error("Failed to load %s.", name.c_str());
    }
    sound->state |= flags | SOUND_CHANGED;
    sound->tag = tag;
    sound->min_distance = front.default_min_distance;
    sound->max_distance = front.default_max_distance;
    front.sounds.push_back(sound);
    // With current tag 2, a sound tagged 5 starts muted, while one tagged 2 or -1 does not.
    if (tag != front.current_tag && tag != -1) sound->state |= SOUND_MUTED;
    return sound;
}

// The added reference belongs to the one-shot list. It keeps the sound alive without its creator
// until snd_update_state finds that it should no longer sound, or snd_finish runs.
sound_u* _snd_create_oneshot(const string& name, unsigned flags, int tag)
{
    sound_u* sound = _snd_create(name, flags, tag);
    if (!sound) return nullptr;
    sound->state |= SOUND_ONESHOT;
    sound->add_ref();
    front.oneshots.push_back(sound);
    return sound;
}

// Brings the device in line with the flags, one sound at a time: start a voice that should sound
// and does not, silence one that should not, refresh one whose attributes changed. Without a
// device nothing happens and requests stay pending.
void snd_update_state()
{
    snd_device_t* device = front.device;
    if (!device) return;
    device->set_listener(&front.listener);
    const bool is_music_on = is_on(s_music_enabled);
    const bool is_sfx_on = is_on(s_sfx_enabled);
    // A copy, because dropping a one-shot below can remove it from front.sounds in the middle of
    // the walk.
    const std::vector<sound_u*> sounds = front.sounds;
    for (sound_u* sound : sounds) {
        uint32_t& state = sound->state;
        // A one-shot that has not been requested yet is passed over here too, so it is not dropped
        // before its first start.
        if (!(state & (SOUND_PLAYING | SOUND_REQUESTED))) continue;
        bool is_in_range = true;
        if (state & SOUND_POSITIONAL) {
            float squared = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float d = sound->position[i] - front.listener.position[i];
                squared += d * d;
            }
            // Comparing squares saves the root. An offset of 3, 4, 0 gives 25, which is in range
            // for a maximum distance of 6 (36) but not for 5, as the limit itself is outside.
            is_in_range = squared < sound->max_distance * sound->max_distance;
        }
        const bool is_switched_on = (state & SOUND_MUSIC) ? is_music_on : is_sfx_on;
        const bool should_sound =
            (state & SOUND_REQUESTED) && !(state & SOUND_MUTED) && is_switched_on && is_in_range;
        const bool is_sounding = (state & SOUND_PLAYING) != 0;
        if (should_sound && !is_sounding) {
            if (!device->create_context(sound)) {
                error("[snd] failed to create context for %s", resource_name(sound));
                // The request stays set, so the next update tries again.
                continue;
            }
            state |= SOUND_HAS_CONTEXT | SOUND_CHANGED;
            // The attributes are passed on before play, so the voice does not begin with a wrong
            // volume or place.
            device->update_attributes(sound);
            state &= ~uint32_t(SOUND_CHANGED);
            if (device->play(sound)) {
                state |= SOUND_PLAYING;
            } else {
                // A voice that does not start is given back, or the next update would make
                // another beside it.
                state &= ~uint32_t(SOUND_HAS_CONTEXT);
                device->release_context(sound);
            }
        } else if (!should_sound && is_sounding) {
            // A sound that is muted, switched off or out of range gives up its voice but keeps its
            // request, and gets a new voice once the conditions hold again, unless it is a
            // one-shot.
            silence(sound);
        } else if (should_sound && (state & SOUND_CHANGED)) {
            device->update_attributes(sound);
            state &= ~uint32_t(SOUND_CHANGED);
        }
        // Must stay the last step for the sound: the drop may destroy it, and state refers into
        // it. A one-shot that is out of range or muted is dropped as well, even if it is still
        // requested.
        if (!should_sound && (state & SOUND_ONESHOT)) drop_oneshot(sound);
    }
    device->commit();
}

void snd_listener(const float placement[7], const float velocity[3])
{
    for (int i = 0; i < 3; ++i) front.listener.position[i] = placement[i];
    // The placement holds the position in elements 0 to 2 and the four orientation values in 3 to
    // 6.
    for (int i = 0; i < 4; ++i) front.listener.orientation[i] = placement[3 + i];
    for (int i = 0; i < 3; ++i) front.listener.velocity[i] = velocity[i];
    // Positional sounds depend on the listener, so their voices need fresh attributes at the next
    // update.
    for (sound_u* sound : front.sounds)
        if ((sound->state & SOUND_PLAYING) && (sound->state & SOUND_POSITIONAL)) sound->state |= SOUND_CHANGED;
}

void snd_enforce_attributes()
{
    if (front.device) mark_playing_changed();
}

// Sets the mute flags only; voices stop or start at the next snd_update_state.
void snd_set_current_tag(int tag)
{
    front.current_tag = tag;
    for (sound_u* sound : front.sounds) {
        if (sound->tag == tag || sound->tag == -1) sound->state &= ~uint32_t(SOUND_MUTED);
        else sound->state |= SOUND_MUTED;
    }
}

// Ordinary sounds belong to their creators, so a remaining one is reported and left alone.
// One-shots lose the list's reference.
void snd_finish()
{
    const std::vector<sound_u*> sounds = front.sounds;
    for (sound_u* sound : sounds)
        if (!(sound->state & SOUND_ONESHOT)) error("undestroyed sound unit in snd_finish - BUG!");
    const std::vector<sound_u*> oneshots = front.oneshots;
    for (sound_u* sound : oneshots) drop_oneshot(sound);
}

void snd_rolloff_factor(float factor)
{
    // Reaches the device with the listener at the next snd_update_state.
    front.listener.rolloff_factor = factor;
}

void snd_distance_factor(float factor)
{
    front.listener.distance_factor = factor;
}

void snd_def_mm_distances(float minimum, float maximum)
{
    // Each sound copies these when it is created, so existing sounds keep their distances.
    front.default_min_distance = minimum;
    front.default_max_distance = maximum;
}

float snd_get_length()
{
    return 0.0f;
}

float snd_get_music_volume()
{
    return front.music_volume;
}

float snd_get_sfx_volume()
{
    return front.sfx_volume;
}

bool snd_is_accelerated()
{
    return is_on(s_acceleration);
}

bool snd_is_stereo_reversed()
{
    return is_on(s_reverse_stereo);
}

int snd_device_count()
{
    int count = 0;
    for (int i = 0; i < hw_device_count(); ++i)
        if (hw_device_get(i)->kind == hw_device_t::KIND_SOUND) ++count;
    message("[snd] device count : %d", count);
    return count;
}

snd_device_t* snd_device_get(int n)
{
    for (int i = 0, seen = 0; i < hw_device_count(); ++i) {
        hw_device_t* device = hw_device_get(i);
        if (device->kind != hw_device_t::KIND_SOUND) continue;
        // Here n counts sound devices, not table entries: in a table of render, sound, input,
        // sound, n = 1 finds the last entry. A negative or too large n ends in null.
        if (seen++ == n) return static_cast<snd_device_t*>(device);
    }
    message("[snd] get device = NULL");
    return nullptr;
}

// Ignores case and skips devices that were not detected, so a configured but absent device gives
// null.
snd_device_t* snd_eval_devicestring(const char* name)
{
    if (!name) return nullptr;
    for (int i = 0; i < hw_device_count(); ++i) {
        hw_device_t* device = hw_device_get(i);
        if (device->kind != hw_device_t::KIND_SOUND || !device->detected || !device->name) continue;
        if (strcasecmp(device->name, name) == 0) return static_cast<snd_device_t*>(device);
    }
    return nullptr;
}

// Replaces the current device and answers true only if the new one starts. Null just shuts down
// the old one and answers false; choosing the current device again restarts it from scratch.
bool snd_device_select(snd_device_t* device)
{
    if (front.device) {
        // Sounds still holding voices on the old device let go of them first.
        stop_every_sound();
        front.device->shutdown();
        // Marks the device so that snd_shutdown_devices does not shut it down a second time.
        front.device->state = hw_device_t::STATE_SHUT_DOWN;
        forget_device();
    }
    if (device) {
        message("[snd] select device (%s)", device->name ? device->name : "");
        // Both pointers are set before init, so code that runs inside it already finds the device;
        // a failed init clears them again.
        front.device = device;
        sound_resource_u::set_current_device(device);
        if (device->init()) return true;
        forget_device();
    }
    message("[snd] select device = NULL");
    return false;
}

snd_device_t* snd_device_current()
{
    return front.device;
}

void snd_device_suspend()
{
    if (front.device) front.device->suspend();
}

void snd_device_revive()
{
    if (front.device) front.device->revive();
}

void snd_device_shutdown()
{
    if (!front.device) return;
    stop_every_sound();
    front.device->shutdown();
    forget_device();
}

bool snd_init_devices()
{
    return snd_device_select(snd_eval_devicestring(s_device.get_string()));
}

// When s_device still names the current device, that device restarts in place. If this fails, or
// the name has changed, the device is forgotten and the one named is selected afresh.
bool snd_restart()
{
    if (snd_device_t* device = front.device) {
        stop_every_sound();
        if (device->name && strcasecmp(device->name, s_device.get_string()) == 0) {
            if (device->restart()) return true;
            forget_device();
        } else {
            device->shutdown();
            forget_device();
        }
    }
    return snd_device_select(snd_eval_devicestring(s_device.get_string()));
}

void snd_shutdown_devices()
{
    for (int i = 0; i < hw_device_count(); ++i) {
        hw_device_t* device = hw_device_get(i);
        if (device->kind != hw_device_t::KIND_SOUND || device->state == hw_device_t::STATE_SHUT_DOWN) continue;
        device->shutdown();
        device->state = hw_device_t::STATE_SHUT_DOWN;
    }
    forget_device();
}

void snd_shutdown()
{
    snd_finish();
    for (cvar_t* variable : variables)
        if (variable != &s_device) cvar_unregister_variable(variable);
}

int snd_device_info(cmd_call_t*)
{
    if (front.device) front.device->snd_dev_info();
    return CMD_DONE;
}

// Must run before snd_init_devices can follow a configured s_device. The owner is set first, so
// sounds have their callbacks from the beginning.
void snd_register()
{
    sound_set_owner(&owner);
    // The front end's values as at start (a new registration after a shutdown begins afresh).
    front.music_volume = front.sfx_volume = 1.0f;
    front.default_min_distance = 6.0f;
    front.default_max_distance = 666.0f;
    front.current_tag = -1;
    front.listener = snd_listener_t();
    for (cvar_t* variable : variables) _cvar_register_variable(variable, false);
    _cmd_register_command(&restart_record, CMD_NO_QUEUE);
    _cmd_register_command(&info_record, CMD_NO_QUEUE);
    // Without a bank the flag stays false, and a later registration tries again.
    if (unit_bank_t* bank = get_engine_ubank(); bank && !front.is_class_registered)
        front.is_class_registered = sound_u::register_class(*bank);
    snd_proc_init();
}

// The reference is to the live listener, so later changes show through it.
const snd_listener_t& snd_get_listener()
{
    return front.listener;
}

unsigned snd_sound_count()
{
    return static_cast<unsigned>(front.sounds.size());
}

// One-shots are in front.sounds too, so snd_sound_count includes them.
unsigned snd_oneshot_count()
{
    return static_cast<unsigned>(front.oneshots.size());
}

}  // namespace zelvo
