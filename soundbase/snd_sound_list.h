// A list of sounds in insertion order, as a sound device keeps its contexts, its playing
// sounds and its streamed sounds.
#pragma once

#include <cstddef>
#include <vector>

namespace zelvo {

class sound_u;

class snd_sound_list_t {
public:
    // Puts the sound at the tail.
    void append(sound_u* sound);
    // Takes out the first entry of the sound; false when the sound is not listed.
    bool remove(sound_u* sound);
    bool contains(const sound_u* sound) const;
    size_t count() const { return sounds_.size(); }
    // Calls fn(sound) for every sound listed when the walk starts, in order, skipping those
    // that fn (or anything it calls) has removed meanwhile.
    template <class Fn>
    void for_each(Fn fn)
    {
        const std::vector<sound_u*> snapshot = sounds_;
        for (sound_u* sound : snapshot)
            if (contains(sound)) fn(sound);
    }

private:
    std::vector<sound_u*> sounds_;
};

}  // namespace zelvo
