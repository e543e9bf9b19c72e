// The records read from the world definition files of "/def/world/".
//
// Plain records that world items refer to by index (the number of the record's key in its
// file). A record that fails to load keeps its place, so the numbering never shifts. Ties
// are null when their field is empty, "-" where "-" is allowed, or the file does not load.
// The resource server (resource_server_unit.h) owns every record and releases what it
// holds; the cache members that the loader leaves empty are filled by their users.
#pragma once

#include <cstdint>

#include "game/model/model_anim.h"
#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "game/vehicle/prefab_desc.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

typedef resource_tie_t<material_u> material_tie_t;
typedef resource_tie_t<model_desc_u> model_tie_t;
typedef resource_tie_t<model_anim_u> anim_tie_t;
typedef resource_tie_t<model_coll_u> coll_tie_t;
// A prefab descriptor (".pdd").
typedef resource_tie_t<prefab_desc_u> prefab_tie_t;

// The values of a terrain profile list.
inline constexpr unsigned TERRAIN_PROFILE_VALUES = 64;

// road_look_t::flags
enum : uint32_t {
    ROAD_LOOK_ONE_WAY = 1u << 0,
    ROAD_LOOK_FLAG_A = 1u << 1,
    ROAD_LOOK_FLAG_B = 1u << 2,
};

// A road cross-section; real1 + real2 is the sideways distance of a side from the centre
// line, lanes the lane count of the traffic.
struct road_look_t {
    string_dyn_t name;
    float real1 = 0, real2 = 0, real3 = 0, real4 = 0;
    int32_t int1 = 0, int2 = 0, lanes = 0;
    uint32_t flags = 0;
};

struct road_decal_t {
    float real1 = 0, real2 = 0, real3 = 0, real4 = 0;
    material_tie_t material;
};

struct terrain_profile_t {
    string_dyn_t name;
    float heights[TERRAIN_PROFILE_VALUES] = {};
    float steps[TERRAIN_PROFILE_VALUES] = {};
};

// A terrain stamp: width x height cells in the order of its file, allocated with the
// host's mem_sys_alloc (null when the file is missing).
struct stamp_t {
    string_dyn_t name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t* cells = nullptr;
};

// The road builds fill the two cache members on a railing's first use (road_railings.h),
// also through the world data they read as const.
struct railing_t {
    mutable void* cache_block = nullptr;        // filled by its user; freed with mem_sys_free
    mutable unit_base_t* cache_unit = nullptr;  // owned; filled by its user
    model_tie_t model;
};

// The buildings rows complete a record on its first use (building_model.h): the template,
// the bend factors, and the lengths the file left at 0.
struct building_model_t {
    unit_base_t* cache_unit = nullptr;  // owned model template; filled by its user
    model_tie_t model;
    int32_t variant = 0;          // the look the template is made with
    void* cache_block = nullptr;  // the bend factors; filled by its user; freed with mem_sys_free
    float real1 = 0;              // nominal length along the road, metres
    float real2 = 0;              // depth behind the curve, metres
    float centre_length = 0;      // a segmented model's centre piece; filled by its user
    bool kind5 = false;  // the descriptor's sixth header word is 5: one layer
    bool kind6 = false;  // ... is 6: segmented (start, centre and end pieces)
};

struct building_scheme_t {
    string_dyn_t name;
    array_dyn_t<int32_t> models;  // indices into the building models, all valid
};

struct model_def_t {
    bool flag = false;
    int32_t value = 0;
    model_tie_t model;
};

struct prefab_def_t {
    model_tie_t model;
    prefab_tie_t descriptor;
};

struct sign_def_t {
    int32_t kind = 0;
    model_tie_t model;
    coll_tie_t collision;
    bool flag_a = false;
    bool flag_b = false;
    material_tie_t decal;
    float size[3] = {3.0f, 3.0f, 3.0f};
    float offset[3] = {0, 0, 0};  // x, y (always 0), z
};

struct tr_light_def_t {
    string_dyn_t name;
    model_tie_t models[3];
    coll_tie_t collisions[3];
    bool flag = false;
};

struct mover_def_t {
    model_tie_t model;
    model_tie_t cache;  // left empty by the loader
    anim_tie_t animation;
    string_dyn_t text;
};

struct vegetation_model_t {
    unit_base_t* cache_unit = nullptr;  // owned; filled by its user
    model_tie_t model;
};

// vegetation_scheme_t::flags: bits 0 to 3 are flag1 to flag4.
struct vegetation_scheme_t {
    string_dyn_t name;
    array_dyn_t<int32_t> models;  // indices into the vegetation models, not checked here
    float real1 = 0, real2 = 0, real3 = 0;
    uint32_t flags = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
