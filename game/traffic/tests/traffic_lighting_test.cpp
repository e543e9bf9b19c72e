// A vehicle's scene light blended into the tunnel light on a tunnel road and back out.
#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/packets/pp_array.h"
#include "game/traffic/tests/traffic_world.h"
#include "game/world/roads/road_item.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

class traffic_lighting : public traffic_world {
protected:
    void SetUp() override
    {
        traffic_world::SetUp();
        // The globals of the world, made here when the world has none.
        made_globals = !pp_global_scene_light;
        if (made_globals) {
            vek4_packet_classes_register(unit_system_t::get_default()->get_bank());
            create_global_packets();
        }
        ASSERT_TRUE(pp_global_scene_light);
        ASSERT_TRUE(pp_global_tunnel_light);
        packets = new pp_array_t();
        light = pp_array_new_scene_light(packets);
        ASSERT_TRUE(light);
    }
    void TearDown() override
    {
        if (ai)
            for (traffic_vehicle_t& v : ai->vehicles) v.scene_light = nullptr;
        light.reset();
        delete packets;
        if (made_globals) destroy_global_packets();
        traffic_world::TearDown();
    }
    // Frames of 0.1 s until the blend is over (at most 3 s).
    void run_blend(traffic_vehicle_t* v)
    {
        for (int i = 0; i < 30; ++i) {
            ai->update_vehicle_lighting(v, 0.1f);
            if (!light->is_blending()) break;
        }
    }

    bool made_globals = false;
    pp_array_t* packets = nullptr;
    owner_ptr_t<pp_scene_light_u> light;
};

TEST_F(traffic_lighting, a_vehicle_blends_into_the_tunnel_light_and_back_out)
{
    std::vector<road_item_u*> roads = add_chain(1, 2, 200.0f);
    roads[1]->sides[0].railing = ROAD_TUNNEL_RAILING;
    for (road_item_u* road : roads) ai->add_road_item(road);
    traffic_vehicle_t* v = place(roads[1], 1, 50.0f);
    v->scene_light = light.get();
    ASSERT_EQ(light->master.get(), pp_global_scene_light.get());

    // In the tunnel: one blend, and the tunnel light is its master when it ends.
    ai->update_vehicle_lighting(v, 0.1f);
    EXPECT_TRUE(light->is_blending());
    run_blend(v);
    EXPECT_FALSE(light->is_blending());
    EXPECT_EQ(light->master.get(), pp_global_tunnel_light.get());
    ai->update_vehicle_lighting(v, 0.1f);
    EXPECT_FALSE(light->is_blending());

    // Out again: back to the scene light with the item's factor (1 without a segment).
    v->item.set(roads[0]);
    ai->update_vehicle_lighting(v, 0.1f);
    EXPECT_TRUE(light->is_blending());
    run_blend(v);
    EXPECT_EQ(light->master.get(), pp_global_scene_light.get());
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);

    // Off slow roads a dimmed light returns to full; on slow roads it takes the factor.
    light->set_intensity(0.4f);
    v->is_slow_road = false;
    ai->update_vehicle_lighting(v, 0.1f);
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
    light->set_intensity(0.4f);
    v->is_slow_road = true;
    ai->update_vehicle_lighting(v, 0.1f);
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
}

}  // namespace
}  // namespace zelvo
