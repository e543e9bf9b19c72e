// The day and night looks of buildings segments (declared with segment_t in segment.h).
#include "game/management/resource_server_unit.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/segments/segment.h"
#include "zxshared/effect/effect.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// Puts effect in place of the material's effect, one reference moving with it.
void replace_effect(material_t* material, effect_u* effect)
{
    effect->add_ref();
    effect_u* old = material->effect;
    material->effect = effect;
    unit_base_t::release_link(old);
}

}  // namespace

void segment_t::set_building_light(bool day)
{
    if (kind != SEGMENT_BUILDINGS) return;
    const resource_server_u* data = buildings_world_data();
    effect_u* wanted = data ? data->building_effects[day ? 0 : 1] : nullptr;
    if (!wanted) return;
    const uint32_t leaving = day ? SEGMENT_EFFECT_BUILDING_NIGHT : SEGMENT_EFFECT_BUILDING_DAY;
    for (uint32_t slot = 0; slot < proto_count; ++slot) {
        c_item_t* item = protos && protos[slot] ? protos[slot]->material : nullptr;
        if (!item) continue;
        c_item_lock_t lock(item);
        auto* material = static_cast<material_t*>(lock.get_data());
        if (material && material->effect && material->effect != wanted && (material->effect->flags & leaving))
            replace_effect(material, wanted);
    }
}

}  // namespace zelvo
