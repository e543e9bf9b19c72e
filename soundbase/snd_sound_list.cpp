/*
 * Searches linearly through a vector of sound pointers: append accepts duplicates, and remove
 * takes out one entry while keeping the order of the others.
 */
#include "soundbase/snd_sound_list.h"

#include <algorithm>

namespace zelvo {

void snd_sound_list_t::append(sound_u* sound)
{
    sounds_.push_back(sound);
}

bool snd_sound_list_t::remove(sound_u* sound)
{
    auto found = std::find(sounds_.begin(), sounds_.end(), sound);
    if (found == sounds_.end()) return false;
    sounds_.erase(found);
    return true;
}

bool snd_sound_list_t::contains(const sound_u* sound) const
{
    return std::find(sounds_.begin(), sounds_.end(), sound) != sounds_.end();
}

}  // namespace zelvo
