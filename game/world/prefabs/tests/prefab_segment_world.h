// The prefab segment tests' world: the road segment tests' world (segment pool, materials,
// terrain materials "/m/t0.mat" and "/m/t1.mat", terrain profile 0 "flat") with the
// model classes, prefab items and a physics scene of the ODE back end, and one prefab in
// the world data's list whose model and descriptor a test writes.
//
// The standard prefab ("two_way") has two exits 20 m apart on the z axis: exit 0 at the
// origin pointing +z, exit 1 at (0, 0, 20) pointing -z. Exit 0's strip runs along
// x = -5 from z = 0 to 20, exit 1's along x = 5 from z = 20 to 0, each with edge normals
// (0, 1, 0). Its model has the part "vis" (one triangle, material 0 of look "default",
// whose vertex alpha is 100) and the part "coll" (two triangles).
#pragma once

#include <string>

#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/roads/tests/road_segment_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class prefab_segment_world : public road_segment_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the prefab's model from a recipe and its descriptor under new names
    // ("/prefab/p<i>.pmd", ".pdd"), and puts both in the world data's prefab list as entry 0.
    void set_prefab(const std::string& model_recipe, const prefab_desc_spec_t& descriptor);
    // The path of the descriptor written last.
    const std::string& descriptor_path() const { return descriptor_path_; }
    // The standard prefab's descriptor and model recipe.
    static prefab_desc_spec_t two_way();
    static std::string two_way_model();
    // A new prefab of list entry 0 owned by the world's items, attached at a new node at
    // position with the rotation, its placement updated; each exit q quads of profile 0.
    prefab_item_u* add_prefab(const vec3_t& position, int16_t rotation_y = 0, uint32_t quads = 0);
    // A road of the "plain" look from a to b whose start or end is an existing node.
    road_item_u* road_between(node_item_u* start, node_item_u* end);
    // Sets terrain profile 0.
    void set_profile(const float* heights, const float* steps, unsigned count);

private:
    unsigned written_ = 0;
    std::string descriptor_path_;
};

}  // namespace zelvo

#pragma GCC visibility pop
