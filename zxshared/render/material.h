// The data of a material.
//
// A material says how a surface is drawn: the effect that draws it, the textures, normal
// maps and specular map its effect's samplers read, its fixed-function colours, extra
// vectors for the shaders, a bias for the render queue and the substance it is made of.
// A material is the data of a memory-manager item (its `material_t` lies in the item's
// data); protos carry the material's item, and texture states (zxshared/effect/t_state.h)
// find a proto's textures in it. The material resource class and its ".mat" reader fill it
// (material_unit.h, mat_parse.h).
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

namespace zelvo {

class c_item_t;
class effect_u;

constexpr unsigned MATERIAL_TEXTURE_SLOTS = 8;
constexpr unsigned MATERIAL_NORMALMAP_SLOTS = 3;
constexpr unsigned MATERIAL_COLOR_COUNT = 2;
constexpr unsigned MATERIAL_AUX_COUNT = 9;

// Whether the item is a material's (its unit bound it with the material kind): only then
// does its data hold a material_t. Code that takes an item as a material asks first.
bool is_material_item(const c_item_t* item);

// Made in place in the item's data by the material's loader or creator. Every item pointer
// holds one item reference and the effect one unit reference; they are released by the
// material's unit when it unloads the data.
struct material_t {
    uint32_t reserved[2] = {0, 0};
    effect_u* effect = nullptr;
    c_item_t* textures[MATERIAL_TEXTURE_SLOTS] = {};       // texture objects; null when unset
    c_item_t* normal_maps[MATERIAL_NORMALMAP_SLOTS] = {};  // likewise
    c_item_t* specular_map = nullptr;
    vec4_t ambient{1.0f, 1.0f, 1.0f, 1.0f};
    vec4_t diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    vec4_t specular{0.0f, 0.0f, 0.0f, 1.0f};
    vec4_t emission{0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 100.0f;
    vec4_t colors[MATERIAL_COLOR_COUNT] = {};
    vec4_t aux[MATERIAL_AUX_COUNT] = {};
    int32_t queue_bias = 0;
    bool is_not_found = false;  // the stand-in for a material whose file was not found
    uint32_t substance = 0;     // an index into the substance table

    // The texture in slot (null for an empty slot or one past the 8 slots).
    c_item_t* get_texture(unsigned slot) const { return slot < MATERIAL_TEXTURE_SLOTS ? textures[slot] : nullptr; }
    // The normal map in slot (null for an empty slot or one past the 3 slots).
    c_item_t* get_normal_map(unsigned slot) const
    {
        return slot < MATERIAL_NORMALMAP_SLOTS ? normal_maps[slot] : nullptr;
    }
    // The size of the first texture (material_unit.cpp): false with "material: get_size()
    // failed, NULL texture item" without one, and false when it has no data.
    bool get_size(unsigned* width, unsigned* height, unsigned* depth) const;
};

}  // namespace zelvo
