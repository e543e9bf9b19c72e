// A whole drive on the sample data: the game process started on the build's "base.qar",
// "map flat" beginning a new game, and a minute of frames of 1/60 s through the game
// controller's frame (update and render), the driver's keys coming through the game's
// driving bindings from the input base library's recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The input front end's frame first: the game's headers hide names it uses.
#include "host/inp_state.h"

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/trailer_actor.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/math/rotation.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game_video_world.h"
#include "host/cmd_registry.h"
#include "host/hw_device_table.h"
#include "host/inp_frontend.h"
#include "inputbase/inp_shared.h"
#include "inputbase/testing/inp_recording_device.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"

#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr unsigned KEY_FORWARD = 200;   // "uarrow"
constexpr unsigned KEY_BACKWARD = 208;  // "darrow"
constexpr unsigned KEY_ATTACH = 20;     // "t"
constexpr unsigned KEY_LEFT = 203;      // "larrow"
constexpr unsigned KEY_RIGHT = 205;     // "rarrow"

bool finite(const vec3_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class drive_scenario : public game_video_world {
protected:
    void SetUp() override
    {
        game_video_world::SetUp();
        if (HasFatalFailure()) return;
        // The game starts on the sample archive of the build instead of the world's own.
        const char* bin = std::getenv("ZX_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "ZX_BIN_DIR names the build's program folder";
        std::filesystem::copy_file(std::string(bin) + "/base.qar", work_.path() + "/base.qar",
                                   std::filesystem::copy_options::overwrite_existing);
        // The keys come from a recording device, the one the game's input start-up takes.
        inp_shared_init(os_library_open_program());
        hw_device_insert(&keys_);
        ASSERT_TRUE(engine_api_table._cmd_execute(string("i_device scenario_keys"), CMD_NO_QUEUE));
        ASSERT_NE(start_game(), nullptr);
        ASSERT_TRUE(set_video_up());
        game_->make_game_controller = game_ctrl_make;
        inp_set_active(true);
    }
    void TearDown() override
    {
        if (game_) game_->set_controller(nullptr);
        set_current_controller(nullptr);
        unit_system_t::clean_garbage();
        game_video_world::TearDown();
        hw_device_remove(&keys_);
    }

    // Runs the line over frames until it is done; then the controller it made.
    game_ctrl_u* run(const char* line)
    {
        int answer = cmd_run_line(string(line), CMD_FIRST_RUN);
        for (unsigned frame = 0; answer >= 0 && frame < 10; ++frame) answer = cmd_run_line(string(line), answer);
        EXPECT_EQ(answer, CMD_DONE) << line;
        return dynamic_cast<game_ctrl_u*>(game_->get_controller());
    }
    // One frame of the game: the input front end's poll, the controller's update, then
    // (the missions' part of the frame) between, then the controller's render.
    void frame(game_ctrl_u* game, const std::function<void()>& between)
    {
        game_->last_delta = FRAME;
        game_->running_time += FRAME;
        keys_.polls.push_back(std::move(pending_));
        pending_.clear();
        inp_frame();
        game->update();
        between();
        game->render();
        unit_system_t::clean_garbage();
    }
    void key(unsigned code, bool down)
    {
        inp_event_t event = {};
        event.type = down ? INP_EVENT_KEY_DOWN : INP_EVENT_KEY_UP;
        event.a = int32_t(code);
        pending_.push_back(event);
    }

    // The driver keeps the truck on its lane: left or right held while the truck is off
    // the lane's line x0 or heading away from it; without a truck, the hands are off.
    void keep_lane(vehicle_4wheel_u* truck, float x0)
    {
        if (!truck) {
            // Hands off the wheel.
            if (steering_ != 0) key(steering_ < 0 ? KEY_LEFT : KEY_RIGHT, false);
            steering_ = 0;
            return;
        }
        const float x = truck->get_placement().position.x;
        const float vx = truck->get_body() ? truck->get_body()->get_linear_velocity().x : 0.0f;
        const float off = (x - x0) + 1.0f * vx;
        const int want = off > 0.3f ? -1 : off < -0.3f ? 1 : 0;  // -1 left, 1 right
        if (want == steering_) return;
        if (steering_ != 0) key(steering_ < 0 ? KEY_LEFT : KEY_RIGHT, false);
        if (want != 0) key(want < 0 ? KEY_LEFT : KEY_RIGHT, true);
        steering_ = want;
    }

    inp_recording_device_t keys_{"scenario_keys"};
    std::vector<inp_event_t> pending_;  // the key events of the next frame's poll
    int steering_ = 0;
};

// The cargo mission's part of the frame, as a mission double: the sample trailer set up in
// the controller's scene, aligned behind the truck with its kingpin 1 m behind the hook and
// dropped to the ground, then updated and drawn every frame.
class cargo_double_t {
public:
    bool setup(game_ctrl_u* game, game_actor_u* actor)
    {
        vehicle_storage_u* storage = game->trailer_storage;
        unit_base_t* data = nullptr;
        for (unsigned i = 0; storage && i < 16 && !data; ++i) {
            auto* vehicle = dynamic_cast<trailer_vehicle_data_u*>(storage->get_vehicle(i));
            if (vehicle && vehicle->name == string("waste")) data = vehicle;
        }
        EXPECT_NE(data, nullptr) << "the sample trailer \"trailer.waste\"";
        trailer = static_cast<trailer_actor_u*>(
            unit_system_t::create_unit(unit_system_t::get_default(), trailer_actor_u::unit_descriptor));
        if (!data || !trailer) return false;
        trailer->add_ref();
        trailer->set_owned(true);
        if (!trailer->setup(game->physics_scene, data, nullptr)) return false;
        EXPECT_GT(trailer->get_size().z, 0.0f);
        const placement_t truck = actor->get_vehicle()->get_placement();
        vec3_t hook;
        actor->get_hook_position(&hook);
        // Behind the truck is +z of its frame.
        const vec3_t kingpin = hook + normal_rotate(vec3_t(0.0f, 0.0f, 1.0f), truck.rotation);
        trailer->set_placement(placement_t(vec3_t(0, 0, 0), truck.rotation));
        trailer->set_placement(placement_t(kingpin - normal_rotate(trailer->kingpin, truck.rotation), truck.rotation));
        trailer->drop_to_ground();
        return true;
    }
    void frame()
    {
        if (!trailer) return;
        trailer->update();
        trailer->render(true);
    }
    void release()
    {
        if (trailer) unit_base_t::release_owned(trailer);
        trailer = nullptr;
    }

    trailer_actor_u* trailer = nullptr;
};

// Every body of the truck, the trailer and the traffic finite; the truck's and the
// trailer's wheels within 0.5 m of where they stood on the body at the start.
struct body_check_t {
    vec3_t truck_wheels[VEHICLE_WHEELS];
    vec3_t trailer_wheels[2];

    static vec3_t local(physics_dynamic_actor_t* body, physics_dynamic_actor_t* wheel)
    {
        const placement_t& b = body->get_world_placement();
        return normal_rotate_inv(wheel->get_world_placement().position - b.position, b.rotation);
    }
    void start(vehicle_4wheel_u* truck, trailer_u* trailer)
    {
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
            if (truck->wheels[i]) truck_wheels[i] = local(truck->get_body(), truck->wheels[i]);
        for (unsigned i = 0; i < 2; ++i)
            if (trailer->wheels[i]) trailer_wheels[i] = local(trailer->get_body(), trailer->wheels[i]);
    }
    static ::testing::AssertionResult sound(physics_dynamic_actor_t* body, const char* what)
    {
        if (!body) return ::testing::AssertionSuccess();
        const vec3_t p = body->get_world_placement().position;
        const vec3_t v = body->get_linear_velocity();
        if (finite(p) && finite(v)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " is not finite";
    }
    ::testing::AssertionResult check(vehicle_4wheel_u* truck, trailer_u* trailer, traffic_u* traffic) const
    {
        ::testing::AssertionResult all = sound(truck->get_body(), "the truck's body");
        for (unsigned i = 0; i < VEHICLE_WHEELS && all; ++i) {
            if (!truck->wheels[i]) continue;
            all = sound(truck->wheels[i], "a truck wheel");
            if (all && length(local(truck->get_body(), truck->wheels[i]) - truck_wheels[i]) > 0.5f)
                return ::testing::AssertionFailure() << "truck wheel " << i << " left its anchor";
        }
        if (all) all = sound(trailer->get_body(), "the trailer's body");
        for (unsigned i = 0; i < 2 && all; ++i) {
            if (!trailer->wheels[i]) continue;
            all = sound(trailer->wheels[i], "a trailer wheel");
            if (all && length(local(trailer->get_body(), trailer->wheels[i]) - trailer_wheels[i]) > 0.5f)
                return ::testing::AssertionFailure() << "trailer wheel " << i << " left its anchor";
        }
        for (uint32_t i = 0; traffic && all && i < traffic->active_count; ++i) {
            const traffic_vehicle_t* v = &traffic->vehicles[traffic->active_list[i]];
            if (!finite(v->current.position)) return ::testing::AssertionFailure() << "a traffic vehicle is not finite";
            all = sound(v->body, "a traffic vehicle's body");
        }
        return all;
    }
};

TEST_F(drive_scenario, a_new_game_on_the_flat_map_couples_tows_and_leaves_its_trailer_among_the_traffic)
{
    capture_log_t log;
    game_ctrl_u* game = run("map flat");
    ASSERT_NE(game, nullptr);
    game_actor_u* actor = game->get_game_actor();
    ASSERT_NE(actor, nullptr);
    vehicle_4wheel_u* truck = actor->get_vehicle();
    ASSERT_NE(truck, nullptr);
    cargo_double_t cargo;
    ASSERT_TRUE(cargo.setup(game, actor));
    trailer_actor_u* trailer = cargo.trailer;
    model_geom_u* geom = trailer->get_model() ? trailer->get_model()->get_geom() : nullptr;
    ASSERT_NE(geom, nullptr);
    const int brace_off = geom->find_part(string("brace_off"));
    ASSERT_GE(brace_off, 0);

    const vec3_t start = truck->get_placement().position;
    body_check_t bodies;
    bool is_started = false, was_hitched = false;
    float engine_started_at = -1.0f, fifty_at = -1.0f, stopped_at = -1.0f;
    int gear = truck->get_gear(), upshifts = 0;
    float rpm_before = truck->get_rpm();
    bool upshift_low = false;
    vec3_t left_at;
    bool is_left = false, is_coasting = false;
    bool is_reached = false;  // a traffic vehicle came within 12 m of the trailer left
    unsigned left_frames = 0;  // frames the trailer left was checked alone
    unsigned still_frames = 0;
    uint32_t traffic_ahead = 0, traffic_behind = 0;
    for (unsigned f = 1; f <= 3600; ++f) {
        const float t = float(f) * float(FRAME);
        if (f == 60) key(KEY_ATTACH, true);
        if (f == 61) key(KEY_ATTACH, false);
        // Full forward from 2 s; past 50 km/h the driver keeps to 60 km/h, the road's pace.
        if (f == 120) key(KEY_FORWARD, true);
        if (f > 120 && f < 2400 && fifty_at > 0.0f) {
            const bool fast = truck->get_speed_kmh() > 60.0f;
            if (fast != is_coasting) key(KEY_FORWARD, !fast);
            is_coasting = fast;
        }
        if (f == 2400) {
            EXPECT_TRUE(trailer->is_hitched()) << "the trailer in tow for the first 40 s";
            if (!is_coasting) key(KEY_FORWARD, false);
        }
        // From 40 s "backward" brakes, touched one frame in three so that the wheels do not
        // lock and the trailer follows straight.
        if (f >= 2400 && stopped_at < 0.0f && f % 3 != 2) key(KEY_BACKWARD, f % 3 == 0);
        // At a stop (the body slower than 0.3 m/s for half a second) the driver lets go of
        // the pedal and asks to leave the trailer.
        const bool is_still = f > 2400 && length(truck->get_body()->get_linear_velocity()) < 0.3f;
        still_frames = is_still ? still_frames + 1 : 0;
        if (stopped_at < 0.0f && still_frames >= 30) {
            EXPECT_TRUE(trailer->is_hitched()) << "the trailer in tow to the stop";
            EXPECT_LT(truck->get_speed_kmh(), 5.0f);
            stopped_at = t;
            if (f % 3 == 0) key(KEY_BACKWARD, false);
            key(KEY_ATTACH, true);
        } else if (stopped_at > 0.0f && !is_left && f > unsigned(stopped_at * 60.0f) + 1) {
            key(KEY_ATTACH, false);
        }
        keep_lane(stopped_at < 0.0f ? truck : nullptr, start.x);
        frame(game, [&] { cargo.frame(); });
        if (f == 1) {
            // Frame 1: the truck upright at the start (it is let down from a little above
            // the road) in gear 1, the trailer beside its hook offering itself.
            const placement_t at = truck->get_placement();
            EXPECT_LT(length(at.position - start), 0.5f);
            EXPECT_GT(normal_rotate(vec3_t(0, 1, 0), at.rotation).y, 0.99f);
            EXPECT_EQ(truck->get_gear(), 1);
            EXPECT_EQ(actor->get_attach_candidate(), trailer);
            bodies.start(truck, trailer);
        }
        ASSERT_TRUE(bodies.check(truck, trailer, game->get_traffic())) << "frame " << f;
        if (f == 59) {
            EXPECT_TRUE(truck->all_grounded) << "the truck stands on its four wheels";
        }
        if (f == 62) {
            // The attach action of the first second hitched the trailer.
            EXPECT_TRUE(trailer->is_hitched());
            EXPECT_EQ(actor->get_trailer(), trailer);
            vec3_t hook;
            actor->get_hook_position(&hook);
            EXPECT_LT(length(trailer->get_kingpin_position() - hook), 0.02f);
            EXPECT_TRUE(trailer->get_model()->is_part_visible(uint32_t(brace_off)));
            ASSERT_NE(actor->hud, nullptr);
            EXPECT_TRUE(actor->hud->is_element_shown(HUD_TRAILER_ICON)) << "the HUD's trailer icon";
        }
        was_hitched = was_hitched || trailer->is_hitched();
        if (!is_started && actor->engine_on) {
            is_started = true;
            engine_started_at = t;
        }
        // Under full forward the gearbox shifts up only above 2990 rpm.
        if (truck->get_gear() > gear && f > 120 && fifty_at < 0.0f) {
            ++upshifts;
            upshift_low = upshift_low || rpm_before <= 2990.0f;
        }
        gear = truck->get_gear();
        rpm_before = truck->get_rpm();
        if (fifty_at < 0.0f && truck->get_speed_kmh() >= 50.0f) {
            fifty_at = t;
            EXPECT_TRUE(trailer->is_hitched()) << "the trailer in tow at 50 km/h";
            EXPECT_GT(trailer->get_body()->get_world_placement().position.y, -1.0f) << "its wheels on the road";
            EXPECT_EQ(truck->ground_material, 13u) << "the truck's wheels on the asphalt's ground material";
        }
        if (stopped_at > 0.0f && !is_left && !trailer->is_hitched()) {
            is_left = true;
            left_at = trailer->get_body()->get_world_placement().position;
            EXPECT_EQ(actor->get_trailer(), nullptr);
            EXPECT_TRUE(trailer->support_shape && trailer->support_shape->is_enabled());
            key(KEY_FORWARD, true);
        }
        // The trailer let go stays where it was left, until the traffic, which does not see
        // a trailer standing in its lane, comes up to it (then the check ends).
        if (is_left && !is_reached) {
            const vec3_t trailer_at = trailer->get_body()->get_world_placement().position;
            if (traffic_u* traffic = game->get_traffic())
                for (uint32_t i = 0; i < traffic->active_count; ++i)
                    is_reached = is_reached ||
                                 length(traffic->vehicles[traffic->active_list[i]].current.position - trailer_at) < 12.0f;
            if (!is_reached) {
                EXPECT_LT(length(trailer_at - left_at), 0.5f) << "frame " << f;
                ++left_frames;
            }
        }
        if (traffic_u* traffic = game->get_traffic()) {
            const vec3_t at = truck->get_placement().position;
            for (uint32_t i = 0; i < traffic->active_count; ++i) {
                const float dz = traffic->vehicles[traffic->active_list[i]].current.position.z - at.z;
                traffic_ahead += dz < -50.0f ? 1u : 0u;
                traffic_behind += dz > 50.0f ? 1u : 0u;
            }
        }
    }
    EXPECT_TRUE(was_hitched);
    EXPECT_NEAR(engine_started_at, 2.0f + 1.25f, 0.1f) << "the starter runs 1.25 s after forward";
    EXPECT_GT(upshifts, 0);
    EXPECT_FALSE(upshift_low) << "up-shifts come above 2990 rpm";
    EXPECT_GT(fifty_at, 0.0f);
    EXPECT_LT(fifty_at, 40.0f);
    EXPECT_GT(stopped_at, 40.0f);
    EXPECT_TRUE(is_left) << "the attach action below 5 km/h leaves the trailer";
    EXPECT_GE(left_frames, 120u) << "the trailer left stood alone for 2 s at least";
    EXPECT_GT(traffic_ahead, 0u) << "traffic appears ahead on the road";
    EXPECT_GT(traffic_behind, 0u) << "and behind";
    // The trailer and then the models it held go while the graphics are up.
    cargo.release();
    for (int pass = 0; pass < 3; ++pass) unit_system_t::clean_garbage();
    EXPECT_FALSE(log.contains("[phys")) << "no physics error";
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
