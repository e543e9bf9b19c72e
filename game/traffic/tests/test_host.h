// The traffic's host in tests: the camera, the scene and the trailers the test gives, and
// the offences and box queries the traffic asked for.
#pragma once

#include <utility>
#include <vector>

#include "game/traffic/traffic_host.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// What the traffic asks of the game, kept for the test to read and set.
struct test_host_t : traffic_host_t {
    vec3_t get_camera_position() const override { return camera; }
    physics_scene_t* get_physics_scene() const override { return scene; }
    unsigned get_trailer_count() const override { return unsigned(trailers.size()); }
    unit_base_t* get_trailer(unsigned index) const override
    {
        return index < trailers.size() ? trailers[index] : nullptr;
    }
    void add_offence(int kind, float amount) override { offences.emplace_back(kind, amount); }
    void query_box(const vec3_t& centre, const vec3_t&) override { queries.push_back(centre); }

    vec3_t camera{0, 0, 0};
    physics_scene_t* scene = nullptr;
    std::vector<unit_base_t*> trailers;
    std::vector<std::pair<int, float>> offences;
    std::vector<vec3_t> queries;
};

}  // namespace zelvo

#pragma GCC visibility pop
