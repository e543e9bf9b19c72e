// The sound front end: the host's snd_ exports.
//
// The front end chooses the sound device named by "s_device" among the sound devices of the
// device table, keeps every live sound (sound_u, soundbase/sound_unit.h) and the
// one-shot sounds, and once a frame (snd_update_state) decides which of them must sound:
// requested, not muted by its tag, its switch ("s_music_enabled" or "s_sfx_enabled") on and,
// for a positional sound, nearer to the listener than its maximum distance. It then has the
// device create, start, update, stop and release their voices.
//
// The sound list does not count references: a sound leaves it when it is destroyed. The
// one-shot list holds one reference on each of its sounds until the sound has stopped
// sounding, so that a one-shot nobody else holds is destroyed after that update.
#pragma once

#include "soundbase/snd_device.h"
#include "soundbase/snd_listener.h"
#include "soundbase/sound_unit.h"
#include "zxcore/strings/string.h"

namespace zelvo {

struct cmd_call_t;

extern "C" {

// A new sound of the resource (loaded now, type 3); a resource that cannot be had logs the
// error "Failed to load %s." and leaves the sound without one. flags join the state; the
// tag, the default distances and the changed mark are set; a tag that is neither the
// current one nor -1 mutes it. The caller gets no reference of its own.
sound_u* _snd_create(const string& name, unsigned flags, int tag);
// _snd_create, marked one-shot and kept by the one-shot list until it has stopped.
sound_u* _snd_create_oneshot(const string& name, unsigned flags, int tag);
// The frame's decision (see above); nothing without a current device.
void snd_update_state();
// Stores the listener (position, orientation quaternion w x y z) and its velocity; marks
// every playing positional sound's attributes as changed.
void snd_listener(const float placement[7], const float velocity[3]);
// With a current device, marks every playing sound's attributes as changed.
void snd_enforce_attributes();
// Makes the tag current: sounds of that tag or -1 are unmuted, every other one muted.
void snd_set_current_tag(int tag);
// At shutdown: drops every one-shot from the one-shot list; any other sound still listed is
// reported with the error "undestroyed sound unit in snd_finish - BUG!".
void snd_finish();
void snd_rolloff_factor(float factor);
void snd_distance_factor(float factor);
// The minimum and maximum distance of new sounds (6 and 666 at start).
void snd_def_mm_distances(float minimum, float maximum);
float snd_get_length();
float snd_get_music_volume();
float snd_get_sfx_volume();
bool snd_is_accelerated();
bool snd_is_stereo_reversed();
// The number of sound devices in the device table; logs "[snd] device count : %d".
int snd_device_count();
// The n-th sound device of the table, or null with "[snd] get device = NULL".
snd_device_t* snd_device_get(int n);
// The first detected sound device of that name (case ignored), or null.
snd_device_t* snd_eval_devicestring(const char* name);
// Stops every sound and shuts the current device down, then makes the device current and
// starts it: "[snd] select device (%s)"; true when it started. Null, or a device that does
// not start, leaves none: "[snd] select device = NULL", false.
bool snd_device_select(snd_device_t* device);
snd_device_t* snd_device_current();
void snd_device_suspend();
void snd_device_revive();
// Stops every sound, shuts the current device down and forgets it.
void snd_device_shutdown();
// Selects the device named by "s_device".
bool snd_init_devices();
// Stops every sound; restarts the current device when "s_device" still names it, else
// shuts it down and selects the named one. Whether a device runs afterwards.
bool snd_restart();
// Shuts down every sound device of the table that is not shut down and forgets the current.
void snd_shutdown_devices();
// snd_finish, then unregisters the sound variables except "s_device".
void snd_shutdown();
// The handler of "s_info": the current device's snd_dev_info. -2.
int snd_device_info(cmd_call_t* call);

}  // extern "C"

// Registers the ten variables, "s_restart" and "s_info", the class "sound" in the engine's
// unit bank, and starts the sound base library's process.
void snd_register();

// The listener as the front end keeps it.
const snd_listener_t& snd_get_listener();
// The number of listed sounds and of one-shots.
unsigned snd_sound_count();
unsigned snd_oneshot_count();

}  // namespace zelvo
