// The traffic drawn and heard: each vehicle's render objects after its delay, the decal
// quads and their buffers, drawing gated by detail level and segment, engine sounds by
// level and the drivers' wave.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/render/packets/packet_classes.h"
#include "game/traffic/traffic_unit.h"
#include "game/traffic/trailer_traffic.h"
#include "game/vehicle/trailer.h"
#include "game/world/roads/road_item.h"
#include "soundbase/sound_unit.h"
#include "trailer_sim.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

// The sample models of the built archive: cars 0..2 on four wheels, the truck 3 with its
// hook and driver; the sample trailer "trailer.waste".
class traffic_render : public trailer_sim {
protected:
    void SetUp() override
    {
        trailer_sim::SetUp();
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        ASSERT_TRUE(traffic_u::register_class(bank));
        ASSERT_TRUE(traffic_model_u::register_class(bank));
        ai = static_cast<traffic_u*>(make_unit(traffic_u::unit_descriptor));
        ASSERT_NE(ai, nullptr);
        ai->load_colors_and_models();
        ASSERT_EQ(ai->models.size(), 4u);
    }
    void TearDown() override
    {
        if (ai) {
            // The trailers are the fixture's.
            for (traffic_vehicle_t& v : ai->vehicles) v.trailer = nullptr;
            for (uint32_t i = ai->active_count; i-- > 0;) ai->remove_vehicle(ai->active_list[i]);
            ai->release_models();
        }
        trailer_sim::TearDown();
    }
    // A vehicle of the model with its render objects made, at the origin.
    traffic_vehicle_t* vehicle(uint32_t model)
    {
        traffic_vehicle_t* v = ai->take_vehicle();
        ai->slots[v->pool_index].model = model;
        EXPECT_TRUE(ai->choose_model(v, false));
        v->first_shape_size = model == 3 ? vec3_t(2.4f, 3, 8) : vec3_t(1.6f, 1.2f, 4);
        ai->create_render_objects(v);
        return v;
    }
    static sound_u* make_sound()
    {
        auto* sound = static_cast<sound_u*>(sound_u::create_instance(unit_system_t::get_default()));
        sound->add_ref();
        sound->set_owned(true);
        return sound;
    }

    traffic_u* ai = nullptr;
};

TEST_F(traffic_render, a_vehicle_gets_its_models_only_after_two_seconds)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    ai->slots[v->pool_index].model = 0;
    ASSERT_TRUE(ai->choose_model(v, false));
    EXPECT_FLOAT_EQ(v->render_delay, TRAFFIC_RENDER_DELAY);
    ai->prepare_render_objects(1.9f);
    EXPECT_EQ(v->model, nullptr);
    // Not drawn: no decal comes from it.
    v->detail_level = 3;
    ai->render(false, false);
    EXPECT_EQ(ai->decals.shadow.vertex_count, 0u);
    ai->prepare_render_objects(0.2f);
    ASSERT_NE(v->model, nullptr);
    ai->render(false, false);
    EXPECT_EQ(ai->decals.shadow.quad_count(), 1u);
}

TEST_F(traffic_render, the_models_share_one_paint_of_the_slots_colour_and_one_scene_light)
{
    v_seed(7);
    traffic_vehicle_t* car = vehicle(0);
    ASSERT_NE(car->model, nullptr);
    ASSERT_NE(car->paint, nullptr);
    ASSERT_NE(car->scene_light, nullptr);
    EXPECT_TRUE(car->paint->use_color);
    const traffic_slot_t& slot = ai->slots[car->pool_index];
    ASSERT_FALSE(slot.colors.empty());
    EXPECT_NE(std::find(slot.colors.begin(), slot.colors.end(), car->color_index), slot.colors.end());
    EXPECT_EQ(car->paint->color, ai->colors[car->color_index]);
    // Four wheels, no driver without a hook.
    for (unsigned w = 0; w < 4; ++w) EXPECT_NE(car->wheel_models[w], nullptr) << w;
    EXPECT_EQ(car->wheel_models[4], nullptr);
    EXPECT_EQ(car->driver, nullptr);

    traffic_vehicle_t* truck = vehicle(3);
    ASSERT_NE(truck->model, nullptr);
    ASSERT_EQ(truck->wheel_count, 4u);
    // Wheels 0 and 1 of the front wheel model, the rest of the rear one.
    for (unsigned w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        ASSERT_NE(truck->wheel_models[w], nullptr);
        const model_desc_u* desc = truck->wheel_models[w]->get_desc();
        EXPECT_EQ(desc, w < 2 ? ai->models[3]->wheel_f_desc.get() : ai->models[3]->wheel_r_desc.get());
    }
    ASSERT_NE(truck->driver, nullptr);
    EXPECT_NE(truck->driver_channel, 0xFFFFFFFFu);
    // Stopped until he waves.
    EXPECT_TRUE(truck->driver->is_channel_finished(truck->driver_channel));
    // Letting the vehicle go lets go of its models.
    ai->remove_vehicle(truck->pool_index);
    EXPECT_EQ(truck->model, nullptr);
    EXPECT_EQ(truck->driver, nullptr);
}

TEST_F(traffic_render, drawing_is_gated_by_detail_level_and_flags)
{
    traffic_vehicle_t* v = vehicle(0);
    // (detail level, low_detail_only, near_only, shadows queued)
    const struct {
        uint32_t level;
        bool low, near;
        uint32_t shadows;
    } cases[] = {
        {0, false, false, 0}, {1, false, false, 1}, {2, false, false, 1}, {3, false, false, 1},
        {2, false, true, 0},  {3, false, true, 1},  {1, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.low << " " << c.near);
        v->detail_level = c.level;
        ai->render(c.low, c.near);
        EXPECT_EQ(ai->decals.shadow.quad_count(), c.shadows);
    }
}

TEST_F(traffic_render, a_road_without_its_segment_hides_a_vehicle_but_not_a_wreck)
{
    traffic_vehicle_t* v = vehicle(0);
    auto* road = static_cast<road_item_u*>(make_unit(road_item_u::unit_descriptor));
    ASSERT_NE(road, nullptr);
    ASSERT_FALSE(road->is_segment_ready());
    v->item.set(road);
    v->detail_level = 3;
    v->visible = true;
    ai->render(false, false);
    EXPECT_FALSE(v->visible);
    EXPECT_EQ(ai->decals.shadow.quad_count(), 0u);
    v->wreck = 1;
    ai->render(false, false);
    EXPECT_EQ(ai->decals.shadow.quad_count(), 1u);
    v->item.reset();
}

TEST_F(traffic_render, the_driver_and_wheels_follow_the_placement_near_the_camera_only)
{
    traffic_vehicle_t* v = vehicle(3);
    ASSERT_NE(v->driver, nullptr);
    quat_t turn;
    turn.set(vec3_t(0, 1, 0), 90.0f);
    // At the origin, inside the tests' view (the identity projection and camera).
    v->interpolated = placement_t(vec3_t(0, 0, 0), turn);
    const vec3_t driver_at = v->interpolated.position + normal_rotate(v->driver_position, turn);
    const vec3_t wheel_at = v->interpolated.position + normal_rotate(v->wheel_positions[1], turn);
    const placement_t away(vec3_t(0, -100, 0), quat_t());
    // (detail level, the driver and wheels placed)
    const struct {
        uint32_t level;
        bool near;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        v->model->get_node().set_relative(away);
        v->driver->get_node().set_relative(away);
        v->wheel_models[1]->get_node().set_relative(away);
        v->detail_level = c.level;
        ai->render(false, false);
        EXPECT_NEAR(length(v->model->get_node().get_relative().position - v->interpolated.position), 0.0f, 1e-4f);
        const vec3_t driver = v->driver->get_node().get_relative().position;
        EXPECT_NEAR(length(driver - (c.near ? driver_at : away.position)), 0.0f, 1e-4f);
        ASSERT_TRUE(v->visible);
        const vec3_t wheel = v->wheel_models[1]->get_node().get_relative().position;
        EXPECT_NEAR(length(wheel - (c.near ? wheel_at : away.position)), 0.0f, 1e-4f);
    }
}

TEST_F(traffic_render, a_wreck_is_drawn_from_its_body_and_its_wheels_from_the_wheel_bodies)
{
    traffic_vehicle_t* v = vehicle(0);
    v->wreck = 1;
    v->interpolated = placement_t(vec3_t(30, 0, -70), quat_t());
    v->body = scene->create_dynamic_actor();
    ASSERT_NE(v->body, nullptr);
    const placement_t lying(vec3_t(0.1f, 0.5f, -0.2f), quat_t());
    v->body->set_world_placement(lying);
    for (unsigned i = 0; i < TRAFFIC_WRECK_WHEELS; ++i) {
        v->wheel_bodies[i] = scene->create_dynamic_actor();
        v->wheel_bodies[i]->set_world_placement(placement_t(vec3_t(float(i), 0.3f, -9), quat_t()));
    }
    v->detail_level = 3;
    ai->render(false, false);
    EXPECT_NEAR(length(v->model->get_node().get_relative().position - lying.position), 0.0f, 1e-4f);
    // Its shadow lies under the body, not where it was last driven.
    const float* corner = ai->decals.shadow.vertices[0].position;
    EXPECT_NEAR(corner[1], 0.55f, 1e-4f);
    ASSERT_TRUE(v->visible);
    for (unsigned i = 0; i < TRAFFIC_WRECK_WHEELS; ++i) {
        const vec3_t wheel = v->wheel_models[i]->get_node().get_relative().position;
        EXPECT_NEAR(length(wheel - vec3_t(float(i), 0.3f, -9)), 0.0f, 1e-4f) << i;
    }
}

TEST_F(traffic_render, the_shadow_and_light_quads_lie_under_and_ahead_of_the_vehicle)
{
    traffic_vehicle_t* v = vehicle(0);
    placement_t at(vec3_t(10, 2, -30), quat_t());
    ai->decals.reset();
    ai->add_decals(v, at);
    ASSERT_EQ(ai->decals.shadow.quad_count(), 1u);
    EXPECT_EQ(ai->decals.light.quad_count(), 0u);
    // Corners at ±0.65 × the first shape's x and z, 0.05 above.
    const float hx = 0.65f * 1.6f, hz = 0.65f * 4.0f;
    const vec3_t shadow[4] = {{10 - hx, 2.05f, -30 + hz}, {10 - hx, 2.05f, -30 - hz},
                              {10 + hx, 2.05f, -30 + hz}, {10 + hx, 2.05f, -30 - hz}};
    for (unsigned i = 0; i < 4; ++i) {
        const float* p = ai->decals.shadow.vertices[i].position;
        EXPECT_NEAR(length(vec3_t(p[0], p[1], p[2]) - shadow[i]), 0.0f, 1e-4f) << i;
    }
    EXPECT_EQ(ai->decals.shadow.index_count, 6u);

    // The headlights throw a pool 10 m long and 4 m wide each way, 0.6 × z + 10 ahead.
    v->light_flags = TRAFFIC_LIGHT_HEAD;
    ai->decals.reset();
    ai->add_decals(v, at);
    ASSERT_EQ(ai->decals.light.quad_count(), 1u);
    const vec3_t centre(10, 2.15f, -30 - 0.6f * 4.0f - 10.0f);
    vec3_t sum(0, 0, 0);
    float min_x = 1e9f, max_x = -1e9f, min_z = 1e9f, max_z = -1e9f;
    for (unsigned i = 0; i < 4; ++i) {
        const float* p = ai->decals.light.vertices[i].position;
        sum += vec3_t(p[0], p[1], p[2]);
        min_x = std::min(min_x, p[0]), max_x = std::max(max_x, p[0]);
        min_z = std::min(min_z, p[2]), max_z = std::max(max_z, p[2]);
        EXPECT_NEAR(p[1], centre.y, 1e-4f);
    }
    EXPECT_NEAR(length(sum * 0.25f - centre), 0.0f, 1e-4f);
    EXPECT_NEAR(max_x - min_x, 8.0f, 1e-4f);
    EXPECT_NEAR(max_z - min_z, 20.0f, 1e-4f);

    // A wreck on its side casts no shadow; lifted more than 0.2 it throws no light.
    v->wreck = 1;
    v->interpolated.position = at.position;
    quat_t side;
    side.set(vec3_t(0, 0, 1), 90.0f);
    ai->decals.reset();
    ai->add_decals(v, placement_t(at.position, side));
    EXPECT_EQ(ai->decals.shadow.quad_count(), 0u);
    EXPECT_EQ(ai->decals.light.quad_count(), 1u);
    ai->decals.reset();
    ai->add_decals(v, placement_t(at.position + vec3_t(0, 0.3f, 0), at.rotation));
    EXPECT_EQ(ai->decals.shadow.quad_count(), 1u);
    EXPECT_EQ(ai->decals.light.quad_count(), 0u);
}

TEST_F(traffic_render, a_trailer_casts_its_own_shadow_unless_tipped)
{
    traffic_vehicle_t* v = vehicle(3);
    trailer_traffic_u* trailer = make_trailer<trailer_traffic_u>(waste());
    ASSERT_NE(trailer, nullptr);
    const placement_t behind(vec3_t(0, 0, 12), quat_t());
    trailer->set_placement(behind);
    v->trailer = trailer;
    ai->decals.reset();
    ai->add_decals(v, placement_t(vec3_t(0, 0, 0), quat_t()));
    ASSERT_EQ(ai->decals.shadow.quad_count(), 2u);
    // The second quad spans ±0.65 × the trailer's size around its placement.
    const vec3_t size = trailer->get_size();
    const placement_t at = trailer->get_world_placement();
    const float* first = ai->decals.shadow.vertices[4].position;
    const float* last = ai->decals.shadow.vertices[7].position;
    EXPECT_NEAR(std::fabs(last[0] - first[0]), 2 * 0.65f * size.x, 1e-3f);
    EXPECT_NEAR(std::fabs(last[2] - first[2]), 2 * 0.65f * size.z, 1e-3f);
    EXPECT_NEAR(first[1], at.position.y + 0.05f, 1e-3f);

    // Lying on its side it casts none; the truck still does.
    quat_t side;
    side.set(vec3_t(0, 0, 1), 90.0f);
    trailer->set_placement(placement_t(behind.position, side));
    ai->decals.reset();
    ai->add_decals(v, placement_t(vec3_t(0, 0, 0), quat_t()));
    EXPECT_EQ(ai->decals.shadow.quad_count(), 1u);
}

TEST_F(traffic_render, full_decal_buffers_drop_further_quads)
{
    // 100 shadows of 50 trucks with trailers: the buffer keeps 58 and writes nothing past it.
    ai->decals.reset();
    unsigned kept = 0;
    for (unsigned i = 0; i < 100; ++i) kept += ai->decals.shadow.add_quad(vec3_t(0, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 0, 1));
    EXPECT_EQ(kept, TRAFFIC_SHADOW_QUADS);
    EXPECT_EQ(ai->decals.shadow.vertex_count, TRAFFIC_SHADOW_QUADS * 4);
    EXPECT_EQ(ai->decals.shadow.index_count, TRAFFIC_SHADOW_QUADS * 6);
    for (unsigned i = 0; i < 60; ++i) ai->decals.light.add_quad(vec3_t(0, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 0, 1));
    EXPECT_EQ(ai->decals.light.quad_count(), TRAFFIC_LIGHT_QUADS);
    // The shared indices: quad q uses 4q + (0, 1, 2, 2, 1, 3), the light's too.
    EXPECT_EQ(ai->decals.light.indices, ai->decals.shadow.indices);
    const uint16_t* q57 = ai->decals.shadow.indices + 57 * 6;
    EXPECT_EQ(std::vector<uint16_t>(q57, q57 + 6), (std::vector<uint16_t>{228, 229, 230, 230, 229, 231}));
    // The next render starts from nothing.
    ai->render(false, false);
    EXPECT_EQ(ai->decals.shadow.vertex_count, 0u);
    EXPECT_EQ(ai->decals.light.index_count, 0u);
}

TEST_F(traffic_render, the_engine_plays_near_the_camera_and_stops_for_a_wreck)
{
    traffic_vehicle_t* v = vehicle(0);
    v->engine = make_sound();
    // (detail level, wreck, playing after)
    const struct {
        uint32_t level;
        bool wreck;
        bool playing;
    } cases[] = {{2, false, true}, {3, false, true}, {1, false, false}, {0, false, false}, {3, false, true},
                 {3, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.wreck);
        v->detail_level = c.level;
        v->wreck = c.wreck;
        ai->update_engine_sound(v);
        EXPECT_EQ((v->engine->state & SOUND_REQUESTED) != 0, c.playing);
    }
}

TEST_F(traffic_render, a_truck_driver_within_40_m_waves_once_and_honks)
{
    traffic_vehicle_t* truck = vehicle(3);
    ASSERT_NE(truck->driver, nullptr);
    truck->horn = make_sound();
    truck->wave_done = false;
    // Too far: nothing.
    ai->set_detail_level(truck, 1700.0f);
    EXPECT_FALSE(truck->wave_done);
    ai->set_detail_level(truck, 1600.0f);
    EXPECT_TRUE(truck->wave_done);
    EXPECT_TRUE(truck->horn->state & SOUND_REQUESTED);
    EXPECT_FALSE(truck->driver->is_channel_finished(truck->driver_channel));
    // Once: the horn stays quiet until the flag is drawn again.
    truck->horn->stop();
    ai->set_detail_level(truck, 100.0f);
    EXPECT_FALSE(truck->horn->state & SOUND_REQUESTED);
    // The player's horn re-draws the flag for every vehicle 1.75 s later.
    // About a third of the draws clear it: the first replies that do let him wave again.
    // Meanwhile he drives 100 m from the camera, too far to wave on his own.
    truck->current = truck->previous = truck->interpolated = placement_t(vec3_t(0, 0, -100), quat_t());
    unsigned replies = 0;
    for (; replies < 30 && truck->wave_done; ++replies) {
        ai->start_horn_reply();
        ai->update(1.8f, traffic_frame_t());
    }
    ASSERT_FALSE(truck->wave_done);
    ai->set_detail_level(truck, 100.0f);
    EXPECT_TRUE(truck->wave_done);
    EXPECT_TRUE(truck->horn->state & SOUND_REQUESTED);
    // A car has no driver to wave.
    traffic_vehicle_t* car = vehicle(0);
    ai->set_detail_level(car, 100.0f);
    EXPECT_FALSE(car->wave_done);
}

}  // namespace
}  // namespace zelvo
