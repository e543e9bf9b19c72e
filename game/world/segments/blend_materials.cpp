/*
 * Fills a newly made material from two locked sources. Both builders work in the same order: make
 * the material, set its effect, lock the sources, hand over the textures, then average the
 * colours. The new material takes its own reference on its effect and on each texture, so it does
 * not rely on the sources once the locks are gone. Null sources need no branch of their own, since
 * their holder supplies a default material.
 */
#include "game/world/segments/blend_materials.h"

#include "zxcore/log/message.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The data of a source material while the holder lives; defaults for a null material or
// one whose data cannot be had.
class source_t {
public:
    // data_ already points at the defaults when this body runs, so a lock that yields no data
    // leaves it valid and the operators never give null.
    explicit source_t(material_u* material) : lock_(material ? material->item : nullptr)
    {
        if (lock_.get_data()) data_ = static_cast<const material_t*>(lock_.get_data());
    }
    const material_t& operator*() const { return *data_; }
    const material_t* operator->() const { return data_; }

private:
    static const material_t& defaults()
    {
        static const material_t values;
        return values;
    }
    c_item_lock_t lock_;
    const material_t* data_ = &defaults();
};

// Takes a reference on the new texture item and drops the old one.
void hold_texture(c_item_t** slot, c_item_t* texture)
{
    // The new reference comes before the release of the old one: if both are the same item,
    // releasing first could drop its last reference.
    if (texture) texture->add_ref();
    c_item_t* old = *slot;
    *slot = texture;
    if (old) old->release();
}

void set_effect(material_t* material, const char* name)
{
    effect_u* effect = r_effect_get(string(name));
    // A missing or dead effect is reported and stored as null; the caller goes on filling the
    // material.
    if (!effect || !effect->is_alive()) {
        error("Can not create the effect '%s'", name);
        effect = nullptr;
    }
    if (effect) effect->add_ref();
    effect_u* old = material->effect;
    material->effect = effect;
    unit_base_t::release_link(old);
}

vec4_t mean(const vec4_t& a, const vec4_t& b)
{
    return vec4_t{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f};
}

void average_colours(material_t* out, const material_t& a, const material_t& b)
{
    out->ambient = mean(a.ambient, b.ambient);
    out->diffuse = mean(a.diffuse, b.diffuse);
    out->specular = mean(a.specular, b.specular);
    out->emission = mean(a.emission, b.emission);
    // Halfway by interpolation: 10 and 30 give 10 + 20 x 0.5 = 20.
    out->shininess = a.shininess + (b.shininess - a.shininess) * 0.5f;
}

// The data of a material just made (resident, never in the LRU).
material_t* data_of(const resource_tie_t<material_u>& made)
{
    c_item_t* item = made ? made->item : nullptr;
    return item && item->is_resident() ? static_cast<material_t*>(item->data) : nullptr;
}

}  // namespace

resource_tie_t<material_u> create_road_transition_material(material_u* first, material_u* second, c_item_t* mask)
{
    resource_tie_t<material_u> made = create_material();
    material_t* out = data_of(made);
    if (!out) return resource_tie_t<material_u>();
    set_effect(out, BLEND_TRANSITION_EFFECT);
    const source_t a(first);
    const source_t b(second);
    // Only slot 0 falls back to the first material; when the second has no texture, slots 0 and 2
    // hold the same item, each with its own reference.
    hold_texture(&out->textures[0], b->textures[0] ? b->textures[0] : a->textures[0]);
    hold_texture(&out->textures[1], mask);
    hold_texture(&out->textures[2], a->textures[0]);
    average_colours(out, *a, *b);
    return made;
}

resource_tie_t<material_u> create_terrain_blend_material(material_u* first, material_u* second, bool both_generated)
{
    resource_tie_t<material_u> made = create_material();
    material_t* out = data_of(made);
    if (!out) return resource_tie_t<material_u>();
    set_effect(out, both_generated ? BLEND_TERRAIN_BOTH_EFFECT : BLEND_TERRAIN_EFFECT);
    const source_t a(first);
    const source_t b(second);
    hold_texture(&out->textures[0], a->textures[0]);
    out->aux[0] = a->aux[0];
    if (b->textures[0]) {
        hold_texture(&out->textures[1], b->textures[0]);
        out->aux[1] = b->aux[0];
    } else {
        // Without a second texture both layers draw the first.
        hold_texture(&out->textures[1], out->textures[0]);
        out->aux[1] = out->aux[0];
    }
    average_colours(out, *a, *b);
    // Must follow average_colours, which writes the mean specular and would overwrite this zero.
    out->specular = vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
    return made;
}

}  // namespace zelvo
