// Unit classes of the unit system's tests: a small class tree that uses every attribute
// type.
//
//   unit_base_t -> cargo_u                      anonymous, one real
//   unit_t -> machine_u (abstract)               serial
//          -> vehicle_u                         every single-value type
//          -> truck_u                           every array type, owned and linked units
//   unit_t -> part_u                            counts its deletions
//   unit_t -> tied_u                            resource ties
//
// They live in a namespace of their own, so that a test program that links the game's
// unit classes too (the game's own "vehicle") keeps the two apart; the using-directive
// lets the tests name them as members of zelvo.
#pragma once

#include "zxcore/units/unit_declare.h"

namespace zelvo {
namespace unit_samples {

class cargo_u : public unit_base_t {
    ZX_UNIT(cargo_u, unit_base_t);

    float load = 0;
};

class machine_u : public unit_t {
    ZX_UNIT(machine_u, unit_t);

    uint32_t serial = 0;
};

class vehicle_u : public machine_u {
    ZX_UNIT(vehicle_u, machine_u);

    string_dyn_t label;
    uint64_t code = 0;
    float mass = 0;
    vec2_t size;
    vec3_t offset;
    vec4_t colour;
    mat4_t frame{};
    quat_t turn;
    placement_t place;
    placement_scale_t place_scaled;
    placement_nonuniform_t place_stretched;
    plane_t ground;
    sphere_t reach;
    aabox_t bounds;
    int32_t gear = 0;
    uint32_t wheels = 0;
    int32_t lane = 0;
    uint32_t colour_id = 0;
    int64_t distance = 0;
    uint64_t odometer = 0;
    uint32_t flags = 0;
    bool running = false;
    int32_t fuel = 0;
    unit_base_t* engine = nullptr;
    unit_base_t* leader = nullptr;
};

class truck_u : public vehicle_u {
    ZX_UNIT(truck_u, vehicle_u);

    array_dyn_t<string_dyn_t> labels;
    array_dyn_t<uint64_t> codes;
    array_dyn_t<float> masses;
    array_dyn_t<vec2_t> sizes;
    array_dyn_t<vec3_t> points;
    array_dyn_t<vec4_t> colours;
    array_dyn_t<mat4_t> frames;
    array_dyn_t<quat_t> turns;
    array_dyn_t<placement_t> places;
    array_dyn_t<placement_scale_t> places_scaled;
    array_dyn_t<placement_nonuniform_t> places_stretched;
    array_dyn_t<plane_t> grounds;
    array_dyn_t<sphere_t> reaches;
    array_dyn_t<aabox_t> boxes;
    array_dyn_t<int32_t> gears;
    array_dyn_t<uint32_t> axles;
    array_dyn_t<int32_t> lanes;
    array_dyn_t<uint32_t> colour_ids;
    array_dyn_t<int64_t> distances;
    array_dyn_t<uint64_t> odometers;
    array_dyn_t<uint32_t> masks;
    array_dyn_t<bool> lights;
    array_dyn_t<int32_t> fuels;
    array_dyn_t<unit_base_t*> trailers;
    array_dyn_t<unit_base_t*> convoy;
};

// Counts how many parts were deleted, so tests see when the garbage collection ran.
class part_u : public unit_t {
    ZX_UNIT(part_u, unit_t);

    ~part_u() override { ++deleted; }

    float weight = 0;
    unit_base_t* inner = nullptr;   // owned
    unit_base_t* buddy = nullptr;   // linked

    static int deleted;
};

class tied_u : public unit_t {
    ZX_UNIT(tied_u, unit_t);

    float before = 0;
    unit_base_t* material = nullptr;
    array_dyn_t<unit_base_t*> textures;
};

// Registers every test class in bank.
void register_test_units(unit_bank_t& bank);

extern const unit_attr_t<UNIT_ATTR_REAL> mass_domain;
extern const unit_attr_t<UNIT_ATTR_ENUM> fuel_domain;
extern const unit_attr_t<UNIT_ATTR_OWNED_UNIT> engine_domain;

}  // namespace unit_samples
using namespace unit_samples;
}  // namespace zelvo
