// The player's trailer and the double with the player's truck: coupling, the perfect
// connection, the lost rule, load damage, drag, the shadow, the double's second trailer,
// and the truck's side (the "attach" action, the trailer's lamps, replacing the truck,
// the scales' fine).
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/base_camera.h"
#include "game/actors/game_actor.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/render/projected/projected_texture.h"
#include "game/traffic/traffic_player.h"
#include "game/model/model_format.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "host/inp_frontend.h"
#include "trailer_sim.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// A mission that says whether the truck is at its target and records its ends.
class target_mission_u : public base_mission_ctrl_u {
    ZX_UNIT(target_mission_u, base_mission_ctrl_u);

    bool is_at_target() override { return at_target; }
    // Only records the call, so a test can compare the whole history: success with a stop reads
    // "success stop", failure without one "failure".
    void finish(bool is_success, bool stop_truck) override
    {
        finishes.push_back(std::string(is_success ? "success" : "failure") + (stop_truck ? " stop" : ""));
    }

    bool at_target = false;
    std::vector<std::string> finishes;
};

ZX_UNIT_DEFINE(target_mission_u);

namespace {

// Gives each test a player's truck that already has its vehicle. The helpers place a trailer
// relative to the truck's hook, so the tests state distances and not world positions.
class trailer_actor_test : public trailer_sim {
protected:
    void SetUp() override
    {
        // The base sets up the world that player() draws on, so it runs first.
        trailer_sim::SetUp();
        truck = player();
        ASSERT_NE(truck->get_vehicle(), nullptr);
    }

    // Moves the trailer, level and turned like the truck, so that its kingpin lies the
    // distance from the truck's hook along the truck's x.
    void put_at_hook(trailer_u* trailer, float distance)
    {
        const quat_t rotation = truck->get_vehicle_orientation();
        // The rotation is set first, at the origin; the position follows once the hook is known.
        trailer->set_placement(placement_t(vec3_t(0, 0, 0), rotation));
        vec3_t hook;
        truck->get_hook_position(&hook);
        const vec3_t target = hook + normal_rotate(vec3_t(distance, 0, 0), rotation);
        // The kingpin is an offset in the trailer's own frame, so it is rotated before it is
        // subtracted. Without rotation, a target of (1, 1, 3) and a kingpin of (0, 1, -4) put the
        // trailer at (1, 0, 7).
        trailer->set_position(target - normal_rotate(trailer->kingpin, rotation));
    }

    // Hitches the trailer to the truck through the truck's own hitch.
    void couple(trailer_u* trailer, float distance = 0.0f)
    {
        put_at_hook(trailer, distance);
        // The candidate is named directly, so coupling here does not depend on the trailer having
        // offered itself, and distances can be tried freely.
        truck->set_attach_candidate(trailer);
        truck->hitch();
    }

    hud_actor_u* truck = nullptr;
};

TEST_F(trailer_actor_test, a_trailer_offers_itself_within_reach_of_the_hook)
{
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    // The reach includes its limit: 1.2 is still offered, 1.21 is not.
    const struct {
        float distance;
        bool offered;
    } cases[] = {{0.0f, true}, {1.2f, true}, {1.21f, false}, {5.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // Clears the offer of the case before, which would otherwise pass for one made at this
        // distance.
        truck->set_attach_candidate(nullptr);
        put_at_hook(trailer, c.distance);
        trailer->update_frame(0.0f);
        trailer->offer_coupling();
        EXPECT_EQ(truck->get_attach_candidate() == trailer, c.offered);
    }
    // A hitched trailer offers nothing through its update.
    couple(trailer);
    // Cleared after coupling, so that a candidate found below could only come from update().
    truck->set_attach_candidate(nullptr);
    trailer->update();
    EXPECT_EQ(truck->get_attach_candidate(), nullptr);
}

TEST_F(trailer_actor_test, only_a_first_precise_coupling_is_perfect)
{
    const struct {
        const char* name;
        float first;
        float second;
        std::vector<std::string> messages;
        size_t applause;
    } cases[] = {
        {"first precise", 0.2f, 0.0f, {"@@ui_perfect_connect@@ 7"}, 1},
        {"first loose", 1.0f, 0.1f, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        truck->messages.clear();
        trailer_sounds.clear();
        // A new trailer for each case, because first_hitch is cleared by the first coupling and
        // stays so.
        trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
        ASSERT_NE(trailer, nullptr);
        couple(trailer, c.first);
        EXPECT_EQ(truck->get_trailer(), trailer);
        EXPECT_TRUE(trailer->is_hitched());
        EXPECT_FALSE(trailer->first_hitch);
        truck->unhitch();
        EXPECT_EQ(truck->get_trailer(), nullptr);
        EXPECT_FALSE(trailer->is_hitched());
        couple(trailer, c.second);
        EXPECT_EQ(truck->messages, c.messages);
        EXPECT_EQ(trailer_sounds.size(), c.applause);
        // The sound is looked at only where one is expected, as the list is empty otherwise.
        if (c.applause) {
            EXPECT_EQ(trailer_sounds[0], "/sound/ui/aplaus.ogg 0 10");
        }
        // Leaves the truck free for the next case's trailer.
        truck->unhitch();
    }
}

TEST_F(trailer_actor_test, a_jackknife_or_a_roll_loses_the_trailer_once)
{
    const struct {
        const char* name;
        quat_t turn;  // of the trailer against the truck
        bool lost;
    } cases[] = {
        {"turned 110", turned(110), true},
        {"turned 100", turned(100), false},
        {"rolled 55", turned(55, vec3_t(0, 0, 1)), true},
        {"rolled 45", turned(45, vec3_t(0, 0, 1)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
        ASSERT_NE(trailer, nullptr);
        couple(trailer);
        ASSERT_TRUE(trailer->is_hitched());
        truck->messages.clear();  // the perfect connection's
        const placement_t at = trailer->get_world_placement();
        // The turn is multiplied onto the truck's orientation, so the angle is the one between the
        // two vehicles, whatever way the truck faces. The position stays as it was.
        trailer->set_placement(placement_t(at.position, truck->get_vehicle_orientation() * c.turn));
        // Updated twice, so that a loss reported again on the next frame would show as a second
        // message.
        trailer->update_frame(0.0f);
        trailer->update_frame(0.0f);
        EXPECT_EQ(trailer->is_hitched(), !c.lost);
        EXPECT_EQ(truck->get_trailer() == nullptr, c.lost);
        EXPECT_EQ(truck->messages, c.lost ? std::vector<std::string>{"@@ui_trailer_lost@@ 5"}
                                          : std::vector<std::string>{});
        // A lost trailer is already off; one that held must be let go before the next case couples
        // its own.
        if (!c.lost) truck->unhitch();
    }
}

TEST_F(trailer_actor_test, collisions_raise_the_load_damage_up_to_one)
{
    const struct {
        float damage;
        float fragility;
        float speed;
        float after;
    } cases[] = {{0.0f, 0.0f, 20.0f, 0.002f}, {0.1f, 1.0f, 10.0f, 0.102f}, {0.9995f, 0.5f, 20.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        EXPECT_NEAR(trailer_damage_after(c.damage, c.fragility, c.speed), c.after, 1e-6f);
    }
    // A contact of the moving body with still ground: the sample's fragility is 0.5.
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    ASSERT_EQ(trailer->collision_shapes[0]->get_listener() != nullptr, true);
    physics_shape_t* still = box(vec3_t(0, -50, 0), vec3_t(1, 1, 1));
    // A speed of 5, from the sides 3 and 4. With a fragility of 0.5 one contact adds 1.5 x 5 x
    // 0.0001 = 0.00075.
    trailer->get_body()->set_linear_velocity(vec3_t(3, 0, 4));
    // The contact is reported by hand, so the result does not depend on the simulation bringing
    // the two shapes together.
    trailer->on_contact(trailer->collision_shapes[0], still, vec3_t(0, 0, 0));
    EXPECT_NEAR(trailer->get_damage(), 1.5f * 5.0f * 0.0001f, 1e-6f);
}

TEST_F(trailer_actor_test, the_hud_shows_the_towed_trailer_and_its_load_damage)
{
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    physics_shape_t* still = box(vec3_t(0, -50, 0), vec3_t(1, 1, 1));
    trailer->get_body()->set_linear_velocity(vec3_t(3, 0, 4));
    // Damages the trailer while it is still free, so that coupling has an earlier value to bring
    // to the display.
    trailer->on_contact(trailer->collision_shapes[0], still, vec3_t(0, 0, 0));
    EXPECT_EQ(truck->trailer_damage, -1.0f) << "a trailer not towed is not shown";

    couple(trailer);
    EXPECT_TRUE(truck->trailer_icon);
    EXPECT_FLOAT_EQ(truck->trailer_damage, trailer->get_damage()) << "the damage it had before";
    // The velocity is set again, so this contact too counts with a speed of 5.
    trailer->get_body()->set_linear_velocity(vec3_t(3, 0, 4));
    trailer->on_contact(trailer->collision_shapes[0], still, vec3_t(0, 0, 0));
    EXPECT_FLOAT_EQ(truck->trailer_damage, trailer->get_damage());
    // More than a single contact's damage, so the second one was added to the first and did not
    // replace it.
    EXPECT_GT(truck->trailer_damage, 1.5f * 5.0f * 0.0001f);

    truck->unhitch();
    EXPECT_FALSE(truck->trailer_icon);
}

TEST_F(trailer_actor_test, the_drag_opposes_the_motion_along_the_trailer_without_pushing_down)
{
    const struct {
        float speed;
        bool overweight;
        float mass;
        float drag;
    } cases[] = {{4, false, 10000, 200}, {-4, false, 10000, -200}, {0, false, 10000, 0},
                 {4, false, 0, 0},       {4, true, 0, 200},         {9, true, 5, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_NEAR(trailer_drag_of(c.speed, c.overweight, c.mass), c.drag, 1e-3f);
    }
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    // The slope is tried both ways, because the drag along the trailer then has a vertical part of
    // 200 x sin 20, about 68.4, once upwards and once downwards.
    for (float pitch : {20.0f, -20.0f}) {
        SCOPED_TRACE(pitch);
        const quat_t rotation = turned(pitch, vec3_t(1, 0, 0));
        trailer->set_placement(placement_t(vec3_t(0, 20, 0), rotation));
        // Starts from no force, so what is read back below is what apply_drag added.
        trailer->get_body()->set_force(vec3_t(0, 0, 0));
        // The trailer moves towards its own front, -z, at 4, so the expected drag is 200 along its
        // own +z.
        trailer->get_body()->set_linear_velocity(normal_rotate(vec3_t(0, 0, -4), rotation));
        trailer->apply_drag();
        vec3_t expected = normal_rotate(vec3_t(0, 0, 200), rotation);
        // The downward part is dropped and the other two are kept, so on one of the slopes the
        // force is no longer exactly along the trailer.
        expected.y = std::max(expected.y, 0.0f);
        const vec3_t force = trailer->get_body()->get_force();
        EXPECT_NEAR(force.x, expected.x, 0.05f);
        EXPECT_NEAR(force.y, expected.y, 0.05f);
        EXPECT_NEAR(force.z, expected.z, 0.05f);
    }
}

// Checks the shadow's box and scales first, then when it is updated and drawn, and last the matrix
// that takes world points to the texture.
TEST_F(trailer_actor_test, the_shadow_spans_the_trailer_and_is_not_drawn_on_its_side)
{
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    projected_texture_u* shadow = trailer->get_shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_STREQ(shadow->get_material_path().c_str(), "/material/decal/proj_shadow.mat");
    sphere_t sphere;
    ASSERT_TRUE(trailer->get_model()->get_geom()->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere));
    // The box's length comes from the model's bounding sphere, so the expected z values are stated
    // by its radius.
    const float r = sphere.radius;
    EXPECT_NEAR(trailer->shadow_min.x, -1.2f, 1e-4f);
    EXPECT_NEAR(trailer->shadow_min.y, -30.0f, 1e-4f);
    EXPECT_NEAR(trailer->shadow_min.z, -r, 1e-4f);
    EXPECT_NEAR(trailer->shadow_max.x, 1.2f, 1e-4f);
    EXPECT_NEAR(trailer->shadow_max.y, 1.5f, 1e-4f);
    EXPECT_NEAR(trailer->shadow_max.z, r, 1e-4f);
    // The scales are one over the box's side with a margin: the width of 2.4 gives 1 / 3.12, about
    // 0.32. The length of 2r is taken as 2.35r.
    EXPECT_NEAR(trailer->shadow_scale.x, 1.0f / (1.3f * 2.4f), 1e-5f);
    EXPECT_NEAR(trailer->shadow_scale.z, 1.0f / (2.35f * r), 1e-5f);

    // Without a current camera nothing is updated (the truck's own camera is current
    // since the truck was made).
    camera_set_current(controller, nullptr);
    EXPECT_FALSE(trailer->update_shadow(0.1f));
    // A plain trailer_u stands in as the current camera, which is enough for the shadow to be
    // updated again.
    camera_set_current(controller, make_unit(trailer_u::unit_descriptor));
    const struct {
        const char* name;
        quat_t rotation;
        bool drawn;
    } cases[] = {{"upright", quat_t::zero, true}, {"on its side", turned(70, vec3_t(0, 0, 1)), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trailer->set_placement(placement_t(vec3_t(0, 5, 0), c.rotation));
        // A marker value: it survives render_extra only if the shadow's rectangle is not written,
        // which is how the test tells whether the shadow was drawn.
        trailer->shadow_rect[1] = -7.0f;
        trailer->render_extra();
        EXPECT_EQ(trailer->shadow_rect[1] != -7.0f, c.drawn);
    }
    // Upright at (0, 5, 0) the texture matrix takes the trailer's centre to the texture's
    // middle and its front end (-z) to the texture's y of 0.5 - r x scale: y and z are
    // exchanged so that the texture falls downwards.
    trailer->set_placement(placement_t(vec3_t(0, 5, 0), quat_t::zero));
    ASSERT_TRUE(trailer->update_shadow(0.0f));
    const mat4_t& m = trailer->get_shadow_matrix();
    const auto apply = [&m](const vec3_t& p) {
        // The matrix is read row by row, with the translation in elements 3, 7 and 11.
        return vec3_t(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                      m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    };
    const vec3_t centre = apply(vec3_t(0, 5, 0));
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.5f, 1e-4f);
    // The front corner at half the width, 1.2. It lands near (0.885, 0.074), still inside the
    // texture, which is what the margins in the scales are for.
    const vec3_t front = apply(vec3_t(1.2f, 5, -r));
    EXPECT_NEAR(front.x, 0.5f + 1.2f / (1.3f * 2.4f), 1e-4f);
    EXPECT_NEAR(front.y, 0.5f - 1.0f / 2.35f, 1e-4f);
}

// Follows the second trailer through a placement, a plain move and a loss. The first trailer
// carries it along each time, until the second comes off alone.
TEST_F(trailer_actor_test, the_double_tows_its_second_trailer_at_the_rear_hook)
{
    // Both trailers use the same data, so the double's length is twice one trailer's and one
    // kingpin serves for both in the offset below.
    trailer_vehicle_data_u* data = waste();
    trailer_double_actor_u* pair = make_trailer<trailer_double_actor_u>(data, data);
    ASSERT_NE(pair, nullptr);
    trailer_actor_u* second = pair->get_second();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->is_hitched());
    // The qualified call asks for the length of the first trailer alone; the plain one answers for
    // the pair.
    EXPECT_NEAR(pair->get_size().z, 2.0f * pair->trailer_u::get_size().z, 1e-4f);

    const placement_t p(vec3_t(5, 1, -20), turned(40));
    pair->set_placement(p);
    const placement_t behind = second->get_world_placement();
    // The second trailer's kingpin lies on the first one's rear hook, so their origins differ by
    // hook minus kingpin. With a hook at z = 5 and a kingpin at z = -4 the second stands 9 behind,
    // turned with the first.
    const vec3_t offset = normal_rotate(vec3_t(0, 0, data->thook_position.z - pair->kingpin.z), p.rotation);
    EXPECT_NEAR(length(behind.position - (p.position + offset)), 0.0f, 1e-3f);

    const vec3_t hook_before = pair->get_rear_hook_position();
    const vec3_t second_before = second->get_world_placement().position;
    // A move without a turn, so the second trailer must shift by exactly what the rear hook
    // shifted.
    pair->set_position(vec3_t(-3, 2, 7));
    const vec3_t moved = pair->get_rear_hook_position() - hook_before;
    EXPECT_NEAR(length(second->get_world_placement().position - (second_before + moved)), 0.0f, 1e-4f);

    // Coupled to the truck, the second trailer at 110 degrees comes off once.
    couple(pair);
    ASSERT_TRUE(pair->is_hitched());
    truck->messages.clear();  // the perfect connection's
    const placement_t first = pair->get_world_placement();
    // Turned against the first trailer and not against the truck, since the second trailer's angle
    // is measured from the one that tows it.
    second->set_placement(placement_t(second->get_world_placement().position, first.rotation * turned(110)));
    // Two frames again, so a repeated loss would leave a second message.
    pair->update_frame(0.01f);
    pair->update_frame(0.01f);
    EXPECT_TRUE(pair->is_second_lost());
    EXPECT_FALSE(second->is_hitched());
    // Losing the second trailer leaves the first one on the truck.
    EXPECT_TRUE(pair->is_hitched());
    EXPECT_EQ(truck->messages, std::vector<std::string>{"@@ui_trailer_lost@@ 5"});
    // The second trailer's own update never ran: it never probed the ground.
    EXPECT_EQ(second->probe_timer, 0.0f);
    EXPECT_GT(pair->probe_timer, 0.0f);
    truck->unhitch();
}

TEST_F(trailer_actor_test, a_double_whose_second_trailer_fails_tows_none)
{
    capture_log_t log;
    // The truck's data is given where a trailer's is needed, so the second trailer's setup fails
    // while the first still succeeds.
    trailer_double_actor_u* pair = make_trailer<trailer_double_actor_u>(waste(), sample_truck());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->get_second(), nullptr);
    EXPECT_TRUE(log.contains("second trailer cannot be set up", message_t::TYPE_ERROR));
    // Moving and updating must work with no second trailer, and its absence must not be reported
    // as a loss.
    pair->set_position(vec3_t(1, 2, 3));
    pair->update_frame(0.01f);
    EXPECT_FALSE(pair->is_second_lost());
}

TEST_F(trailer_actor_test, jumping_to_the_free_camera_takes_the_trailer_along)
{
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    couple(trailer);
    ASSERT_TRUE(trailer->is_hitched());
    // Taken before the jump; the same offset afterwards shows that the two moved as one.
    const vec3_t offset = trailer->get_world_placement().position - truck->get_vehicle_placement().position;
    // The mode and position are set by hand, so no camera input is needed before the jump.
    truck->camera_mode = ACTOR_CAMERA_FREE;
    truck->free_camera_position = vec3_t(100, 3, -50);
    truck->jump_to_free_camera();
    EXPECT_NEAR(length(truck->get_vehicle_placement().position - vec3_t(100, 3, -50)), 0.0f, 1e-3f);
    EXPECT_NEAR(length(trailer->get_world_placement().position - (vec3_t(100, 3, -50) + offset)), 0.0f, 1e-3f);
    truck->unhitch();
}

TEST_F(trailer_actor_test, the_truck_hitches_on_attach_and_lets_go_only_when_slow)
{
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    // 0.5 lies within the reach of 1.2, so the trailer offers itself.
    put_at_hook(trailer, 0.5f);
    trailer->update_frame(0.0f);
    trailer->offer_coupling();
    ASSERT_EQ(truck->get_attach_candidate(), trailer);
    // This time the coupling goes through the player's input, from the offered candidate to the
    // hitch.
    press(ACTOR_IMPULSE_ATTACH);
    truck->read_impulses(dt);
    ASSERT_EQ(truck->get_trailer(), trailer);
    const placement_t safe = trailer->get_world_placement();
    // Hitching also records where the trailer stands as its safe placement.
    EXPECT_NEAR(length(truck->safe_trailer_placement.position - safe.position), 0.0f, 1e-4f);

    // The lamps follow the truck's (head lights and the left indicator's first half
    // second); the scales fine an overweight load.
    truck->hlights = true;
    truck->left_indicator = true;
    truck->blink_phase = 0.0f;
    truck->update_frame(dt);
    // 0x5 has bits 0 and 2 set and no others, so a further lamp coming on would fail the test as
    // well.
    EXPECT_EQ(trailer->get_light_flag_word(), 0x5u);
    EXPECT_EQ(truck->get_scales_fine(), 0u);
    static_cast<mission_trailer_link_t*>(trailer)->set_overweight(true);
    EXPECT_EQ(truck->get_scales_fine(), GAME_ACTOR_SCALES_FINE);
    EXPECT_TRUE(truck->has_trailer());

    const struct {
        float kmh;
        bool hitched;
    } cases[] = {{5.0f, true}, {20.0f, true}, {4.9f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kmh);
        // The vehicle's speed is in metres per second: 20 km/h is about 5.56.
        truck->get_vehicle()->speed = c.kmh / 3.6f;
        // Pressed anew for each case, so every speed is tried with an attach of its own.
        press(ACTOR_IMPULSE_ATTACH);
        truck->read_impulses(dt);
        EXPECT_EQ(trailer->is_hitched(), c.hitched);
    }
    EXPECT_EQ(truck->get_trailer(), nullptr);
    // The load is still marked overweight, but the truck no longer tows it, so the fine is gone.
    EXPECT_EQ(truck->get_scales_fine(), 0u);
}

TEST_F(trailer_actor_test, replacing_the_truck_unhitches_its_trailer_first)
{
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    couple(trailer);
    ASSERT_TRUE(trailer->is_hitched());
    // The trailer is on the hook of the vehicle that is about to be replaced, and must be off it
    // afterwards.
    truck->replace_truck(sample_truck(), placement_t(vec3_t(0, 0, 0), quat_t::zero));
    EXPECT_FALSE(trailer->is_hitched());
    EXPECT_EQ(truck->get_trailer(), nullptr);
    ASSERT_NE(truck->get_vehicle(), nullptr);
    // Steps the world with the new vehicle and the freed trailer, so trouble that appears only
    // once the simulation goes on has a chance to show.
    run_steps(5);
}

// The same trailer is coupled and let go under two missions. Away from the target, unhitching only
// frees the trailer; at the target it also finishes the mission, as a success that stops the
// truck.
TEST_F(trailer_actor_test, unhitching_at_the_mission_target_finishes_the_mission)
{
    auto* game = static_cast<game_ctrl_u*>(controller);
    unit_system_t* system = unit_system_t::get_default();
    // The manager is installed for this test and taken away again at its end.
    game->mission_manager = mission_manager_u::create_instance(system);
    mission_manager_u* missions = game->get_mission_manager();
    ASSERT_NE(missions, nullptr);
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    const struct {
        bool at_target;
        std::vector<std::string> finishes;
    } cases[] = {{false, {}}, {true, {"success stop"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_target);
        // A new mission for each case, so its list of ends starts empty.
        auto* mission = static_cast<target_mission_u*>(target_mission_u::create_instance(system));
        mission->at_target = c.at_target;
        missions->set_current_mission(mission);
        couple(trailer);
        ASSERT_TRUE(trailer->is_hitched());
        truck->unhitch();
        EXPECT_FALSE(trailer->is_hitched());
        EXPECT_EQ(mission->finishes, c.finishes);
    }
    // The mission is taken out before the manager that points to it goes.
    missions->set_current_mission(nullptr);
    game->mission_manager.reset();
}

TEST_F(trailer_actor_test, a_destroyed_trailer_leaves_the_truck_without_a_link)
{
    // Created by hand and not through make_trailer, because the test destroys the trailer itself.
    trailer_actor_u* trailer = static_cast<trailer_actor_u*>(trailer_actor_u::create_instance(unit_system_t::get_default()));
    // One reference and the owned flag are what release_owned gives back below.
    trailer->add_ref();
    trailer->set_owned(true);
    ASSERT_TRUE(trailer->setup(scene, waste(), nullptr));
    couple(trailer);
    ASSERT_EQ(truck->get_trailer(), trailer);
    // Destroyed while still hitched: the truck must not keep a pointer to it.
    unit_base_t::release_owned(trailer);
    EXPECT_EQ(truck->get_trailer(), nullptr);
    // The field is tested as well as the getter, so a stale pointer could not hide behind it.
    EXPECT_EQ(truck->trailer, nullptr);
}

TEST_F(trailer_actor_test, the_traffic_sees_a_towed_trailer_between_the_truck_axles)
{
    trailer_actor_u* trailer = static_cast<trailer_actor_u*>(trailer_actor_u::create_instance(unit_system_t::get_default()));
    trailer->add_ref();
    trailer->set_owned(true);
    ASSERT_TRUE(trailer->setup(scene, waste(), nullptr));
    // Made once, before the coupling, and asked again after each change, so it must look at the
    // truck's present state and keep no copy.
    const actor_traffic_player_t seen(truck);
    vec3_t alone[3];
    ASSERT_EQ(seen.get_obstacle_points(alone), 2u);

    // The trailer's position is put between the two points the truck gave alone, which themselves
    // stay the same.
    couple(trailer);
    vec3_t towing[3];
    ASSERT_EQ(seen.get_obstacle_points(towing), 3u);
    EXPECT_EQ(towing[0], alone[0]);
    EXPECT_EQ(towing[1], trailer->get_world_placement().position);
    EXPECT_EQ(towing[2], alone[1]);

    truck->unhitch();
    // Released only after unhitching, so the count of 2 below follows an ordinary uncoupling and
    // not the destruction of a towed trailer.
    unit_base_t::release_owned(trailer);
    EXPECT_EQ(seen.get_obstacle_points(towing), 2u);
}

}  // namespace

}  // namespace zelvo

#pragma GCC visibility pop
