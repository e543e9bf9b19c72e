// The ground a prefab's traffic light glow falls on: the roads beyond its exits, built
// apart when they have no segment, in the road segment tests' world.
#include <gtest/gtest.h>

#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/world/roads/road_flags.h"
#include "game/render/decals/decal_mesh.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/segment.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// Checks that traffic light glows are cast onto a neighbouring road even when that road has no
// segment. The fixture extends the road world with a one-entry prefab table and a one-entry light
// table, and registers both unit classes before any unit is created. The test hangs a prefab on
// the end of a straight road, makes the lights twice and counts the decals after each pass.
class prefab_ground : public road_segment_world {
protected:
    void SetUp() override
    {
        road_segment_world::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(prefab_item_u::register_class(unit_system_t::get_default()->get_bank()));
        ASSERT_TRUE(tr_light_item_u::register_class(unit_system_t::get_default()->get_bank()));
        // The descriptor has to be in the file system first, because prefab_desc_obtain below
        // takes it by path.
        write("/prefab/tee.pdd", prefab_desc_write(prefab_test_junction(3, 1, true)));
        resource_server_u* server = data();
        server->prefabs.data = new prefab_def_t[1];
        server->prefabs.count = 1;
        server->prefabs[0].descriptor.set(prefab_desc_obtain(string("/prefab/tee.pdd")));
        ASSERT_TRUE(server->prefabs[0].descriptor.get());
        server->tr_lights.data = new tr_light_def_t[1];
        server->tr_lights.count = 1;
    }
    // The lights of the prefab that have a glow.
    static unsigned glows(const prefab_item_u* prefab)
    {
        unsigned count = 0;
        for (const tr_light_item_u* light : prefab->lights) count += light->decal != nullptr;
        return count;
    }
};

TEST_F(prefab_ground, a_road_without_a_segment_is_built_apart_for_the_glow_and_let_go_of)
{
    road_item_u* road = straight(vec3_t(-100, 0, 0), vec3_t(-10, 0, 0));
    ASSERT_EQ(road->get_segment(), nullptr);
    auto* prefab = static_cast<prefab_item_u*>(prefab_item_u::create_instance(unit_system_t::get_default()));
    prefab->add_ref();
    prefab->set_owned(true);
    world->items.append(prefab);
    prefab->item_flags = PREFAB_FLAG_TRAFFIC_LIGHTS;
    // Node 1 is where the road arrives, so the road sits on its backward edge and lies beyond the
    // prefab's first slot.
    prefab->set_nodes(road->get_node(1), nullptr);
    prefab->update_placement();
    EXPECT_EQ(road->get_node(1)->backward_edge.get(), road);

    prefab->make_traffic_lights();
    ASSERT_EQ(prefab->lights.count, 3u);
    EXPECT_EQ(glows(prefab), 3u) << "each light's glow finds the road's surface";
    EXPECT_EQ(road->get_segment(), nullptr) << "the build apart is let go of";

    // A terrain-only road gives no ground.
    road->item_flags |= ROAD_TERRAIN;
    // The same prefab makes its lights again. A count of 0 after 3 shows that the road's flags are
    // read on each call and that no glow survives from the first pass.
    prefab->make_traffic_lights();
    EXPECT_EQ(glows(prefab), 0u);
}

}  // namespace
}  // namespace zelvo
