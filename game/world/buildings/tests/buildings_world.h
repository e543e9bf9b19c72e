// The buildings tests' world: the road segment tests' world with the buildings and model
// classes, a physics scene of the ODE back end, the two building effects (the day effect
// flagged as such, the night effect likewise) and three materials: "/m/day.mat" and
// "/m/day2.mat" drawn with the day effect, "/m/plain.mat" with the segment tests' effect.
// The world data's building models and schemes are the test's own.
#pragma once

#include <string>
#include <vector>

#include "game/world/buildings/buildings_item.h"
#include "game/world/roads/tests/road_segment_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class effect_u;
class physics_scene_t;
struct building_model_t;

// One building model of a test: its kind and the parts its recipe gets.
struct building_shape_t {
    float length = 10.0f;  // z extent of its pieces
    float depth = 4.0f;    // x extent
    float height = 6.0f;
    unsigned looks = 2;    // looks "l0".."l<n-1>": material 0 "/m/day.mat", 1 "/m/day2.mat" (look 1 swaps them)
    bool one_layer = false;
    bool segmented = false;
    float nominal = 0.0f;  // the record's nominal length (0: from the model)
    float def_depth = 0.0f;
    float nudge = 0.0f;    // the z of every piece's vertex 1 (its others lie at z 0 and length)
    std::vector<std::string> missing;  // parts the recipe leaves out
};

class buildings_world : public road_segment_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the world's model list count records long, and the schemes; entries are model
    // indices (not checked, as the loader would).
    void set_model_count(unsigned count);
    void set_schemes(const std::vector<std::vector<int32_t>>& schemes);
    // Writes the model of record index from the shape under a new name and fills the
    // record as the loader would.
    void set_building(unsigned index, const building_shape_t& shape);
    building_model_t& record(unsigned index) const;
    // A new buildings item owned by the world's items, its save index its position; not
    // attached to nodes.
    buildings_item_u* add_row();
    // A row from a new node at a to one at b (both directed along b - a) on scheme, set up
    // with set_nodes (seeded, measured, drawn).
    buildings_item_u* row(const vec3_t& a, const vec3_t& b, uint32_t scheme, node_item_u* start = nullptr);

    // The logged messages that hold the text.
    int log_count(const std::string& text) const;

    physics_scene_t* scene = nullptr;
    effect_u* day_effect = nullptr;
    effect_u* night_effect = nullptr;

private:
    unsigned written_ = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
