// Prefab descriptors written from records, for tests and fuzz seeds.
//
// prefab_desc_write lays out a version 14 descriptor the way prefab_desc_view.h reads one:
// the 64-byte header, then the exits, curves, light locators, edge points and edge normals
// one table after the other. The fields a view does not read are zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/prefabs/prefab_desc_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

struct prefab_desc_spec_t {
    uint32_t version = 14;
    std::vector<prefab_exit_t> exits;
    std::vector<prefab_curve_t> curves;
    std::vector<prefab_locator_t> locators;
    std::vector<vec3_t> edge_points;
    std::vector<vec3_t> edge_normals;  // as many as edge_points
};

std::string prefab_desc_write(const prefab_desc_spec_t& spec);

// An exit at position, pointing in direction, with the given number of lane curves
// (0, 1, 2 ...) and no edge points.
prefab_exit_t prefab_test_exit(const vec3_t& position, const vec3_t& direction, uint32_t lanes);
// The descriptor of a junction with n exits on a circle of radius 10 around the origin,
// each pointing inwards with lanes lane curves, a straight curve from each exit to the
// next, and a light locator at every exit (facing it) when with_lights.
prefab_desc_spec_t prefab_test_junction(uint32_t n, uint32_t lanes, bool with_lights);

// The header word at index of a written descriptor set to value (for broken variants).
void prefab_desc_set_word(std::string* bytes, unsigned index, uint32_t value);

}  // namespace zelvo

#pragma GCC visibility pop
