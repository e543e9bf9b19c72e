// The road segment tests' world: the segment tests' world (graphics pools, render queues,
// materials of the effect "segfx", a world controller made current with its segment
// caches) with a segment pool of 8, the blend effects registered under their names, the
// shade noise table B all zeros (every vertex grey 0x808080), and world data of the test's
// own:
//   road materials 0 to 8: "/m/road<i>.mat" and kerb "/m/kerb<i>.mat" (7 and 8 share 2's);
//   terrain materials "/m/t0.mat", "/m/t1.mat"; terrain profile 0 "flat": heights 0, steps
//   1 m; sidewalks "/m/walk0.mat", "/m/walk1.mat";
//   the marking material "/m/mark.mat"; transition masks: stand-in items mask(0..2);
//   look 0 "plain": half width 3.5, no median, centre u 0, edge u 1, no markings, 2 lanes;
//   look 1 "marked": half width 3.5, median 1.5, centre u 0, edge u 1, a double centre
//   line, edge lines style 1 and lane dividers (6 marking strips);
//   railings 0 and 18 (the tunnel's) of the model "/model/rail/full" (road_railing_recipe),
//   railing 1 of "/model/rail/bare" (a "center15m" part only), railings 2 to 17 without a
//   model.
#pragma once

#include <string>

#include "game/world/roads/road_item.h"
#include "game/world/segments/tests/segment_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class resource_server_u;

// The railing model's parts, each one piece of material 0 ("/m/rail.mat") whose vertices
// lie at x 4 with normal (1, 0, 0), z along; vertex and index counts:
//   start15m 4, 6   center15m 3, 3 (z 0, 7.5 and 15; vertex 1 at y 1)   end15m 6, 6
//   startcol15m 3, 3   centercol15m 4, 6   endcol15m 5, 3
//   start5m 3, 3   center5m 3, 3 (z 0, 2.5, 5)   end5m 3, 3   and their col parts 3, 3.
// end15m's z are 0.01, 14.99, 7.5, 16, -1 and 15; start5m's 0, 5 and 15.
const char* road_railing_recipe();

class road_segment_world : public segment_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new node at position, owned by the world's node array.
    node_item_u* add_node(const vec3_t& position, const vec3_t& direction);
    // A new road owned by the world's item array, its save index its position.
    road_item_u* add_road();
    // A road from a to b (both nodes directed along b - a) with the length a record gives:
    // |b - a|. start: an existing node to start from (null: a new one).
    road_item_u* straight(const vec3_t& a, const vec3_t& b, node_item_u* start = nullptr);
    // The world data, which a test may change.
    resource_server_u* data() const;
    // The material of "/m/<name>.mat".
    material_u* material(const std::string& name) const;
    // The stand-in item of transition mask i.
    c_item_t* mask(unsigned i) const;
    // The material item of a slot's proto (null without a proto or material).
    static c_item_t* slot_material(const segment_t* segment, uint32_t slot);

    // Cleared before SetUp: the shoulders' effect is not registered.
    bool with_terrain_effect = true;
};

}  // namespace zelvo

#pragma GCC visibility pop
