// Model animation resources (".pma").
//
// One animation of a model: a key for each animated bone (channel) in each frame, the
// duration from each frame to the next and, when flagged, a root translation per frame.
// The model instances play them on the geometry's bones. Read in place like the geometry
// (model_geom.h); the layout is in model_format.h.
#pragma once

#include <cstdint>

#include "game/model/model_view.h"
#include "zxcore/strings/string.h"
#include "zxshared/resource/resource_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class name "model_anim", no attributes. Created by the memory manager for the item that
// model_anim_obtain asks for; while bound it holds the model layer's lock. Accessors lock
// the item for their duration and answer zeros and null pointers on data that cannot be
// made resident.
class model_anim_u : public resource_unit_u {
    ZX_UNIT(model_anim_u, resource_unit_u);

    void bind_item(c_item_t* bound) override;
    void unbind_item(c_item_t* bound) override;
    // Reads and checks the file: a wrong first word "[model] Model animation '%s' has
    // incorrect file version %u - expected version %u", a failed check "[model] Model
    // animation '%s' is malformed.".
    bool load_memory() override;

    uint32_t get_frame_count();
    uint32_t get_flags();  // 0x2 root translations, 0x4 root rotation
    uint32_t get_channel_count();
    // The length in seconds as the file gives it.
    float get_length();
    const float* get_frame_durations();
    // A bone index of the geometry for each channel.
    const uint8_t* get_channel_bones();
    // Frame-major: frame f, channel c at f x channel count + c.
    const pma_key_t* get_keys();
    // A float3 a frame; null unless flag 0x2 is set.
    const float* get_root_translations();
};

// The animation of the path, loaded, or null; no reference added.
model_anim_u* model_anim_obtain(const string& path);

}  // namespace zelvo

#pragma GCC visibility pop
