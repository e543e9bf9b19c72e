/*
 * Requests a one-shot sound through the engine table and hands it to the caller's holder; a
 * missing table entry counts as no sound.
 */
#include "game/ui/dialogs/oneshot_sound.h"

#include "game/engine_api.h"

namespace zelvo {

sound_u* create_oneshot_sound(unit_ref_t<sound_u>& holder, const string& name, int flags, int tag)
{
    sound_u* sound = engine_api_table._snd_create_oneshot
                         ? engine_api_table._snd_create_oneshot(name, static_cast<unsigned>(flags), tag)
                         : nullptr;
    holder.set(sound);
    return sound;
}

}  // namespace zelvo
