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
#include "game/world/roads/sign_decal.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/segment.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

unsigned projections = 0;
bool saw_tree = false;
array_dyn_t<unit_base_t*> decal_packets;

class counted_decal_t : public sign_decal_t {
public:
    explicit counted_decal_t(r_proto_t* proto) : proto_(proto) {}
    ~counted_decal_t() override { proto_->release(); }
    r_proto_t* get_proto() override { return proto_; }

private:
    r_proto_t* proto_;
};

sign_decal_t* count_projection(kdop_tree_t* tree, const vec3_t&, const vec3_t&, const quat_t&)
{
    ++projections;
    saw_tree = saw_tree || tree != nullptr;
    r_proto_t* proto = host_api::gfx_alloc_proto();
    proto->parameter_packets = &decal_packets;
    return new counted_decal_t(proto);
}

class prefab_ground : public road_segment_world {
protected:
    void SetUp() override
    {
        road_segment_world::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(prefab_item_u::register_class(unit_system_t::get_default()->get_bank()));
        ASSERT_TRUE(tr_light_item_u::register_class(unit_system_t::get_default()->get_bank()));
        write("/prefab/tee.pdd", prefab_desc_write(prefab_test_junction(3, 1, true)));
        resource_server_u* server = data();
        server->prefabs.data = new prefab_def_t[1];
        server->prefabs.count = 1;
        server->prefabs[0].descriptor.set(prefab_desc_obtain(string("/prefab/tee.pdd")));
        ASSERT_TRUE(server->prefabs[0].descriptor.get());
        server->tr_lights.data = new tr_light_def_t[1];
        server->tr_lights.count = 1;
        projections = 0;
        saw_tree = false;
        sign_decal_set_projector(count_projection);
    }
    void TearDown() override
    {
        sign_decal_set_projector(nullptr);
        road_segment_world::TearDown();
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
    prefab->set_nodes(road->get_node(1), nullptr);
    prefab->update_placement();
    EXPECT_EQ(road->get_node(1)->backward_edge.get(), road);

    prefab->make_traffic_lights();
    ASSERT_EQ(prefab->lights.count, 3u);
    EXPECT_EQ(projections, 3u) << "each light's glow finds the road's surface";
    EXPECT_TRUE(saw_tree);
    EXPECT_EQ(road->get_segment(), nullptr) << "the build apart is let go of";

    // A terrain-only road gives no ground.
    road->item_flags |= ROAD_TERRAIN;
    projections = 0;
    prefab->make_traffic_lights();
    EXPECT_EQ(projections, 0u);
}

}  // namespace
}  // namespace zelvo
