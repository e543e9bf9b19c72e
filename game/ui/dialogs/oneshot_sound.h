// A one-shot sound held by its caller.
//
// The host's front end keeps a one-shot sound in its own list until the sound has stopped
// playing; a caller that wants to look at the sound or stop it early holds a counted
// reference of its own in a unit_ref_t. play (sound_u::play, soundbase/sound_unit.h) asks
// the front end to start it at its next sound update.
#pragma once

#include "game/render/packets/unit_ref.h"
#include "soundbase/sound_unit.h"

namespace zelvo {
class string;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The tag that plays under whatever tag is current.
inline constexpr int ONESHOT_ANY_TAG = -1;

// The host's one-shot sound of the resource name with flags and tag: holder references it
// (one more on the sound's count), or holds nothing when the host made none. The sound the
// holder had before is released first. Answers the sound, or null.
sound_u* create_oneshot_sound(unit_ref_t<sound_u>& holder, const string& name, int flags, int tag);

}  // namespace zelvo

#pragma GCC visibility pop
