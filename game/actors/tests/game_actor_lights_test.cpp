// The player's truck's lights: the night rule, the head lights' packet, the brake,
// reversing and indicator lamps, the particle flags, the tunnel's light and the decals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/render/packets/eye_space_packets.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/scene_light.h"
#include "game/render/projected/projected_texture.h"
#include "game/world/environment/environment.h"
#include "game/world/roads/road_item.h"
#include "game_actor_sim.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// Sets the truck's switches, pedals, gear, ground and camera mode by hand, calls one update
// method, and reads the outcome from the vehicle's flag words, the police counters, the global
// light packets, the scene light or the decal records. The fixture adds a police unit and an
// environment to the base fixture's controller, since the offence, time and rain checks go through
// them. Because the tests mostly bypass update_frame, they must fill in frame_dt themselves before
// a method that counts time. The scissor test at the end needs none of this and calls a free
// function with its own camera matrix.
class game_actor_lights : public game_actor_sim {
protected:
    void SetUp() override
    {
        game_actor_sim::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code would carry on with an unprepared controller.
        if (HasFatalFailure()) return;
        game = dynamic_cast<game_ctrl_u*>(controller);
        ASSERT_NE(game, nullptr);
        unit_system_t* system = unit_system_t::get_default();
        police = static_cast<police_ctrl_u*>(police_ctrl_u::create_instance(system));
        game->police = police;
        environment = static_cast<environment_u*>(environment_u::create_instance(system));
        environment->set_owned(true);
        environment->add_ref();
        game->environment = environment;
    }
    void TearDown() override
    {
        // game is null when SetUp stopped early, and then neither the police unit nor the
        // environment was made.
        if (game) {
            game->police.reset();
            // The controller's link is cleared before the environment is released, so that it does
            // not keep a pointer to a released unit.
            game->environment = nullptr;
            unit_base_t::release_owned(environment);
        }
        for (road_item_u* road : roads_) unit_base_t::release_owned(road);
        game_actor_sim::TearDown();
    }
    // Makes a road item that carries only the railing numbers of its two sides, index 0 being the
    // right one. The fixture holds a reference in roads_ until TearDown, so a test may hand the
    // item to the vehicle without releasing it.
    road_item_u* road(uint16_t right_railing, uint16_t left_railing)
    {
        road_item_u* item = static_cast<road_item_u*>(road_item_u::create_instance(unit_system_t::get_default()));
        item->add_ref();
        item->set_owned(true);
        item->sides[0].railing = right_railing;
        item->sides[1].railing = left_railing;
        roads_.push_back(item);
        return item;
    }

    game_ctrl_u* game = nullptr;
    // Reached through game->police as well, which is reset in TearDown; this plain pointer is not
    // released separately.
    police_ctrl_u* police = nullptr;
    // Held by the reference added in SetUp, which TearDown gives back.
    environment_u* environment = nullptr;

private:
    std::vector<road_item_u*> roads_;
};

TEST_F(game_actor_lights, driving_without_head_lights_at_night_is_an_offence_of_the_frame_time)
{
    game_actor_u* truck = started_actor();
    struct row_t {
        // Day runs from minute 240 to minute 1260, both included, so 239 and 1261 are the nearest
        // night minutes. The offence needs night and the head lights off together, as the last row
        // shows.
        uint32_t minute;
        bool hlights;
        bool is_offence;
    } rows[] = {{239, false, true}, {240, false, false}, {700, false, false}, {1260, false, false},
                {1261, false, true}, {0, false, true},   {1261, true, false}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << "minute " << row.minute << " lights " << row.hlights);
        // The counter is cleared for each row so that an offence from the row before cannot show
        // up in this one.
        police->reset_offences();
        // The clock is in seconds. The extra 30 puts the time in the middle of the minute, and as
        // 1260.5 minutes still counts as day, the rule must work on whole minutes.
        environment->game_day_time = float(row.minute) * 60.0f + 30.0f;
        truck->hlights = row.hlights;
        truck->frame_dt = 0.125f;
        truck->update_lights();
        EXPECT_FLOAT_EQ(police->counters[POLICE_NO_LIGHTS], row.is_offence ? 0.125f : 0.0f);
    }
}

TEST_F(game_actor_lights, the_head_lights_packet_follows_the_truck_and_takes_the_selected_beam)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    const quat_t quarter(0.7071068f, 0.0f, 0.7071068f, 0.0f);  // a quarter turn about y
    truck->set_vehicle_placement(placement_t(vec3_t(10, 0.5f, 20), quarter));
    // The expected values are built from the placement the vehicle reports, not from the one
    // passed in.
    const placement_t at = vehicle->get_placement();
    truck->hlights = true;
    truck->frame_dt = dt;
    truck->update_lights();
    ASSERT_TRUE(pp_global_truck_light);
    // Forward is -z, so the lamp sits 2.5 up and 2 ahead of the truck's position. The offset has
    // to be rotated before it is added, or it would stay ahead along the world's z after the truck
    // turns.
    const vec3_t position = at.position + normal_rotate(vec3_t(0, 2.5f, -2), at.rotation);
    const vec3_t direction = normal_rotate(vec3_t(0, -0.4f, -1), at.rotation);
    EXPECT_NEAR(pp_global_truck_light->world_position.x, position.x, 1e-4f);
    EXPECT_NEAR(pp_global_truck_light->world_position.y, position.y, 1e-4f);
    EXPECT_NEAR(pp_global_truck_light->world_position.z, position.z, 1e-4f);
    EXPECT_NEAR(pp_global_truck_light->world_spot_direction.x, direction.x, 1e-4f);
    EXPECT_NEAR(pp_global_truck_light->world_spot_direction.z, direction.z, 1e-4f);
    // The quarter turn carries -z onto the x axis, so x is about 1 in size. Without this check a
    // cone that ignored the rotation could only be told apart by the comparisons above.
    EXPECT_GT(std::fabs(direction.x), 0.9f) << "the cone turned with the truck";
    EXPECT_TRUE(vehicle->get_light_flag_word() & ACTOR_LIGHT_HEAD);
    truck->hlights = false;
    truck->update_lights();
    EXPECT_FALSE(vehicle->get_light_flag_word() & ACTOR_LIGHT_HEAD);

    // The packet: dark while off, the selected beam's whole record while on.
    pp_truck_light_u& packet = *pp_global_truck_light;
    // The head lights are off at this point, which must zero all three colours. Changing hlights
    // or low_beam does not alter the packet until this method runs again, hence the call after
    // each change below.
    truck->update_truck_light_packet();
    EXPECT_EQ(packet.diffuse.x, 0.0f);
    EXPECT_EQ(packet.ambient.x, 0.0f);
    EXPECT_EQ(packet.specular.x, 0.0f);
    truck->hlights = true;
    truck->low_beam = true;
    truck->update_truck_light_packet();
    EXPECT_EQ(packet.diffuse.x, 4.0f);
    EXPECT_EQ(packet.spot_exponent, 12.0f);
    EXPECT_EQ(packet.spot_cutoff, 80.0f);
    EXPECT_EQ(packet.attenuation.x, 1.0f);
    EXPECT_EQ(packet.attenuation.y, 0.0f);
    truck->low_beam = false;
    truck->update_truck_light_packet();
    EXPECT_EQ(packet.diffuse.x, 6.0f);
}

TEST_F(game_actor_lights, brake_reversing_and_indicator_lamps_follow_the_state_and_the_blink)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    truck->hlights = true;  // no offence noise
    // The brake lamp needs more than 0.1 of pedal. The blink phase first advances by the step,
    // wraps at 1 and lights the lamps up to and including 0.5: 0.25 + 0.25 = 0.5 is lit, 0.26 +
    // 0.25 = 0.51 is dark, and 0.9 + 0.25 wraps to 0.15 and is lit. Gear -1 blinks both indicators
    // beside the steady reversing lamp, while gear -2 lights the reversing lamp alone.
    struct row_t {
        float brake;
        int gear;
        bool left, right;
        float phase_before;  // blink phase before the step of 0.25 s
        uint32_t word;       // the lamps of the word that the step leaves
    } rows[] = {
        {0.1f, 1, false, false, 0.0f, 0},
        {0.11f, 1, false, false, 0.0f, ACTOR_LIGHT_BRAKE},
        {0.0f, -1, false, false, 0.0f, ACTOR_LIGHT_REVERSE | ACTOR_LIGHT_LEFT | ACTOR_LIGHT_RIGHT},
        {0.0f, -1, false, false, 0.5f, ACTOR_LIGHT_REVERSE},
        {0.0f, -2, false, false, 0.0f, ACTOR_LIGHT_REVERSE},
        {0.0f, 1, true, false, 0.25f, ACTOR_LIGHT_LEFT},  // phase 0.5: still lit
        {0.0f, 1, true, false, 0.26f, 0},
        {0.0f, 1, false, true, 0.9f, ACTOR_LIGHT_RIGHT},  // wraps to 0.15
        {0.0f, 1, true, true, 0.0f, ACTOR_LIGHT_LEFT | ACTOR_LIGHT_RIGHT},
    };
    // The head lights are on throughout and set their own bit in the same word, so the comparison
    // has to mask it out.
    const uint32_t lamps = ACTOR_LIGHT_BRAKE | ACTOR_LIGHT_LEFT | ACTOR_LIGHT_RIGHT | ACTOR_LIGHT_REVERSE;
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << "brake " << row.brake << " gear " << row.gear << " phase "
                                        << row.phase_before);
        vehicle->brake = row.brake;
        vehicle->gear = row.gear;
        truck->left_indicator = row.left;
        truck->right_indicator = row.right;
        truck->blink_phase = row.phase_before;
        truck->frame_dt = 0.25f;
        truck->update_lights();
        EXPECT_EQ(vehicle->get_light_flag_word() & lamps, row.word);
    }
}

TEST_F(game_actor_lights, effect_flags_follow_engine_speed_rain_shelter_slip_and_ground)
{
    // The rows sit on either side of each limit. Smoke needs less than 1400 rpm and throttle above
    // 0.1. Spray needs more than 15 km/h, rain above 0.3 and no shelter. Slip of 0.51 counts at 16
    // km/h, but 0.9 does not at 14. Ground 16 gives gravel, and 15, 17 and 18 give dust, though
    // not at 10 km/h. The last row shows that the effects combine instead of excluding each other.
    struct row_t {
        float n, throttle, kmh, rain;
        bool sheltered;
        float slip;
        uint32_t ground;
        uint32_t word;
    } rows[] = {
        {1399, 0.11f, 0, 0, false, 0, 12, ACTOR_PARTICLE_SMOKE},
        {1400, 0.5f, 0, 0, false, 0, 12, 0},
        {800, 0.1f, 0, 0, false, 0, 12, 0},
        {2000, 0, 16, 0.31f, false, 0, 12, ACTOR_PARTICLE_SPRAY},
        {2000, 0, 16, 0.31f, true, 0, 12, 0},
        {2000, 0, 15, 0.9f, false, 0, 12, 0},
        {2000, 0, 16, 0.3f, false, 0, 12, 0},
        {2000, 0, 16, 0, false, 0.51f, 12, ACTOR_PARTICLE_SLIP},
        {2000, 0, 14, 0, false, 0.9f, 12, 0},
        {2000, 0, 16, 0, false, 0, 16, ACTOR_PARTICLE_GRAVEL},
        {2000, 0, 16, 0, false, 0, 15, ACTOR_PARTICLE_DUST},
        {2000, 0, 16, 0, false, 0, 17, ACTOR_PARTICLE_DUST},
        {2000, 0, 16, 0, false, 0, 18, ACTOR_PARTICLE_DUST},
        {2000, 0, 10, 0, false, 0, 18, 0},
        {1000, 0.5f, 20, 0.5f, false, 0.6f, 16,
         ACTOR_PARTICLE_SMOKE | ACTOR_PARTICLE_SPRAY | ACTOR_PARTICLE_SLIP | ACTOR_PARTICLE_GRAVEL},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(testing::Message() << r.n << " " << r.throttle << " " << r.kmh << " " << r.rain << " "
                                        << r.sheltered << " " << r.slip << " " << r.ground);
        EXPECT_EQ(game_actor_effect_flags(r.n, r.throttle, r.kmh, r.rain, r.sheltered, r.slip, r.ground), r.word);
    }

    // The truck writes its particle word from its vehicle and keeps the bits it does not own.
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    // Bit 0x100 stands for a flag the truck does not manage and must survive. The dust bit is one
    // it does manage, left over from other ground, and must be cleared.
    vehicle->set_particle_flags(0x100 | ACTOR_PARTICLE_DUST);
    vehicle->speed = 20.0f / 3.6f;
    vehicle->ground_material = 16;
    environment->rain_intensity = 0.8f;
    truck->update_effect_flags();
    EXPECT_EQ(vehicle->get_particle_flag_word(), 0x100u | ACTOR_PARTICLE_SPRAY | ACTOR_PARTICLE_GRAVEL);
}

TEST_F(game_actor_lights, a_tunnel_road_blends_the_truck_into_the_tunnel_light_and_back_to_the_sun)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    if (!vehicle->scene_light) vehicle->create_model_packets();
    pp_scene_light_u* light = vehicle->scene_light;
    ASSERT_NE(light, nullptr);
    ASSERT_TRUE(pp_global_tunnel_light && pp_global_scene_light);
    truck->frame_dt = 0.1f;
    // The tunnel railing is on the left side only, which is enough to make the road a tunnel.
    vehicle->ground_item.set(road(0, ROAD_TUNNEL_RAILING));
    truck->update_tunnel_light();
    EXPECT_TRUE(light->is_blending());
    EXPECT_EQ(light->blend_target.get(), pp_global_tunnel_light.get());
    // The call above only started the blend, so these seven steps of 0.1 s bring it to 0.7 s, and
    // the next call completes the 0.8 s and makes the target the new master.
    for (int i = 0; i < 7; ++i) truck->update_tunnel_light();
    EXPECT_TRUE(light->is_blending()) << "0.7 s of the 0.8-s blend";
    truck->update_tunnel_light();
    EXPECT_FALSE(light->is_blending());
    EXPECT_EQ(light->master.get(), pp_global_tunnel_light.get());
    truck->update_tunnel_light();
    // The truck is still on the tunnel road, but its light already follows the tunnel's, so no
    // second blend may start.
    EXPECT_FALSE(light->is_blending()) << "one blend only";

    // Out of the tunnel: back to the sun with the segment factor (1 without a segment).
    vehicle->ground_item.set(road(ROAD_TUNNEL_RAILING - 1, 0));
    truck->update_tunnel_light();
    EXPECT_TRUE(light->is_blending());
    EXPECT_EQ(light->blend_target.get(), pp_global_scene_light.get());
    EXPECT_FLOAT_EQ(light->target_intensity, 1.0f);
    // Eight steps would finish the blend; the ninth leaves room for rounding in the summed time.
    for (int i = 0; i < 9; ++i) truck->update_tunnel_light();
    EXPECT_EQ(light->master.get(), pp_global_scene_light.get());
    // Following the sun, a factor change above 0.01 is applied and a smaller one is not.
    light->intensity = 0.995f;
    truck->update_tunnel_light();
    // The factor is 1, so 0.995 is only 0.005 off and stays, whereas 0.98 below is 0.02 off and is
    // replaced.
    EXPECT_FLOAT_EQ(light->intensity, 0.995f);
    light->intensity = 0.98f;
    truck->update_tunnel_light();
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
}

TEST_F(game_actor_lights, the_decals_take_their_boxes_from_the_truck_and_draw_only_where_they_should)
{
    game_actor_u* truck = started_actor();
    ASSERT_NE(truck->shadow_decal.unit, nullptr) << "a new game makes the decals";
    ASSERT_NE(truck->low_beam_decal.unit, nullptr);
    ASSERT_NE(truck->high_beam_decal.unit, nullptr);
    EXPECT_EQ(std::string(truck->shadow_decal.unit->get_material_path().c_str()), "/material/decal/proj_shadow.mat");
    EXPECT_EQ(std::string(truck->low_beam_decal.unit->get_material_path().c_str()), "/material/decal/beam_lo.mat");
    EXPECT_EQ(std::string(truck->high_beam_decal.unit->get_material_path().c_str()), "/material/decal/beam_hi.mat");
    const vec3_t e = truck->get_vehicle()->get_shape_extent_max();
    // The shadow's scale divides by this extent, so a zero would make the checks below
    // meaningless.
    ASSERT_GT(e.x, 0.0f);
    const game_actor_decal_t& shadow = truck->shadow_decal;
    EXPECT_FLOAT_EQ(shadow.box_min.x, -0.55f * e.x);
    EXPECT_FLOAT_EQ(shadow.box_max.x, 0.55f * e.x);
    EXPECT_FLOAT_EQ(shadow.box_min.y, -30.0f);
    EXPECT_FLOAT_EQ(shadow.box_max.y, e.y);
    const float r = shadow.box_max.z;
    EXPECT_GT(r, 0.0f) << "the model's radius";
    EXPECT_FLOAT_EQ(shadow.box_min.z, -r);
    // The scales span a little more than the box: its width of 1.1 x e.x comes to 1.1 / 1.3, about
    // 0.85, and its length of 2r to 2 / 2.35, again about 0.85.
    EXPECT_FLOAT_EQ(shadow.scale.x, 1.0f / (1.3f * e.x));
    EXPECT_FLOAT_EQ(shadow.scale.z, 1.0f / (2.35f * r));
    // The offset lies ahead of the truck, along -z. With e.z = 4, for example, the low beam's is 1
    // - 34 / 2 = -16 and the high beam's 1 - 74 / 2 = -36.
    EXPECT_FLOAT_EQ(truck->low_beam_decal.offset.z, 1.0f - (e.z + 30.0f) * 0.5f);
    EXPECT_FLOAT_EQ(truck->high_beam_decal.offset.z, 1.0f - (e.z + 70.0f) * 0.5f);
    EXPECT_FLOAT_EQ(truck->low_beam_decal.box_max.x, 12.5f);
    EXPECT_FLOAT_EQ(truck->high_beam_decal.box_min.z, -35.0f);
    EXPECT_FLOAT_EQ(truck->high_beam_decal.scale.x, 1.0f / 60.0f);

    // Which pass draws: the shadow outside the cab and bumper views, the selected beam only
    // with the head lights on, its pool closer in the bumper view.
    truck->set_vehicle_placement(placement_t(vec3_t(5, 1, 7), quat_t::zero));
    const vec3_t at = truck->get_vehicle()->get_placement().position;
    // A null decal means that the pass draws nothing. The shadow does not depend on the head
    // lights, and the beam is drawn in the cab and bumper views too. The bumper view scales the
    // beam's offset by 0.92, so an offset of -16 would become -14.72.
    struct pass_t {
        int mode;
        bool hlights, low_beam, is_beam;
        const game_actor_decal_t* decal;
        float z;  // the projector's z offset from the truck
    } passes[] = {
        {ACTOR_CAMERA_CHASE, false, true, false, &truck->shadow_decal, 0.0f},
        {ACTOR_CAMERA_CAB, true, true, false, nullptr, 0.0f},
        {ACTOR_CAMERA_BUMPER, true, true, false, nullptr, 0.0f},
        {ACTOR_CAMERA_CHASE, false, true, true, nullptr, 0.0f},
        {ACTOR_CAMERA_CHASE, true, true, true, &truck->low_beam_decal, truck->low_beam_decal.offset.z},
        {ACTOR_CAMERA_CAB, true, false, true, &truck->high_beam_decal, truck->high_beam_decal.offset.z},
        {ACTOR_CAMERA_BUMPER, true, true, true, &truck->low_beam_decal, truck->low_beam_decal.offset.z * 0.92f},
    };
    for (const pass_t& pass : passes) {
        SCOPED_TRACE(testing::Message() << "mode " << pass.mode << " lights " << pass.hlights << " beam " << pass.is_beam);
        truck->camera_mode = pass.mode;
        truck->hlights = pass.hlights;
        truck->low_beam = pass.low_beam;
        vec3_t p(0, 0, 0);
        EXPECT_EQ(truck->get_decal_pass(pass.is_beam, &p), pass.decal);
        // The position is checked only when a decal is returned, as a pass that draws nothing has
        // no projector to place.
        if (pass.decal) {
            EXPECT_NEAR(p.x, at.x, 1e-4f);
            EXPECT_NEAR(p.z, at.z + pass.z, 1e-3f);
        }
    }

    // Replacing the truck keeps the decals and fits them again; destroying it drops them.
    projected_texture_u* kept = truck->shadow_decal.unit;
    truck->on_vehicle_changed();
    EXPECT_EQ(truck->shadow_decal.unit, kept);
    EXPECT_FLOAT_EQ(truck->shadow_decal.box_max.z, r);
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

TEST(game_actor_decal_scissor, corners_are_lifted_to_the_receivers_before_projection_so_the_rectangle_hugs_them)
{
    // A camera at the origin looking down -z onto a view of 200 x 100.
    mat4_t vp;
    // With the camera at the origin and unrotated, the projection alone serves as the whole
    // view-projection matrix.
    r_frustum_projection_matrix(&vp, rect_t{0, 200, 0, 100}, 1.0f, 100.0f, 60.0f);
    vec3_t corners[8];
    // Bits 0, 1 and 2 of the index choose x, y and z, so corner 7 is (2, 2, -20). The box reaches
    // from 30 below the camera to 2 above it.
    for (unsigned i = 0; i < 8; ++i)
        corners[i] = vec3_t((i & 1) ? 2.0f : -2.0f, (i & 2) ? 2.0f : -30.0f, (i & 4) ? -20.0f : -10.0f);
    const rect_t hugged = game_actor_decal_scissor(corners, -1.0f, 0.5f, vp, 200.0f, 100.0f);
    vec3_t lifted[8];
    // Repeats the lifting by hand: heights of -30 become -1 and heights of 2 become 0.5, the
    // receivers' range.
    for (unsigned i = 0; i < 8; ++i) lifted[i] = vec3_t(corners[i].x, std::clamp(corners[i].y, -1.0f, 0.5f), corners[i].z);
    // A lowest height above the highest, here 1 and 0, means that there are no receivers, so the
    // corners are projected at the heights given.
    const rect_t by_hand = game_actor_decal_scissor(lifted, 1.0f, 0.0f, vp, 200.0f, 100.0f);  // no receivers
    EXPECT_FLOAT_EQ(hugged.left, by_hand.left);
    EXPECT_FLOAT_EQ(hugged.right, by_hand.right);
    EXPECT_FLOAT_EQ(hugged.top, by_hand.top);
    EXPECT_FLOAT_EQ(hugged.bottom, by_hand.bottom);
    EXPECT_GT(hugged.bottom, 0.0f) << "the box's floor 30 m down does not widen it";
    EXPECT_LT(hugged.top, 100.0f);
    EXPECT_LT(hugged.left, hugged.right);
    // Screen y grows upwards here, so bottom is the smaller number and 0 is the lower edge.
    EXPECT_LT(hugged.bottom, hugged.top);

    // Without receivers the whole box counts: it reaches the screen's lower edge.
    const rect_t whole = game_actor_decal_scissor(corners, 1.0f, 0.0f, vp, 200.0f, 100.0f);
    // At 30 down and 10 ahead the floor lies far outside a 60 degree view, and the result is held
    // at the edge, which makes the exact comparison valid.
    EXPECT_EQ(whole.bottom, 0.0f);
    EXPECT_GE(whole.top, hugged.top);

    // A corner behind the camera counts at the screen's lower edge; all stay on screen.
    corners[7].z = 5.0f;
    // The camera looks along -z, so z = 5 puts corner 7 behind it, where the perspective divide
    // would mirror the point to the wrong side. Counting it at the lower edge drops bottom to 0,
    // although the same receivers kept it above 0 before.
    const rect_t behind = game_actor_decal_scissor(corners, -1.0f, 0.5f, vp, 200.0f, 100.0f);
    EXPECT_EQ(behind.bottom, 0.0f);
    EXPECT_GE(behind.left, 0.0f);
    EXPECT_LE(behind.right, 200.0f);
}

}  // namespace
}  // namespace zelvo
