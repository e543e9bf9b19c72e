// The showroom's turntable: its slides as tables of calls and frame times, the camera move,
// dragging, the blinking indicators, the copy of the player's truck, the floor pass's
// order of drawing, and the look count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/game_ctrl_unit.h"
#include "game/model/model_format.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/packets/pp_array.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/geometry/placement_node.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/vec_helpers.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// A turn about the vertical axis alone. The tests compare it with the plates' rotation by ==, so
// the angle has to match exactly, not nearly.
quat_t turned(float degrees)
{
    quat_t q;
    q.set(vec3_t(0, 1, 0), degrees);
    return q;
}

// One frame of a slide: its time step, then where the truck's plates stand, whether a
// truck is shown and waiting, and the slide time left.
struct slide_frame_t {
    // All fields but dt are read after the step, so a frame in which the waiting truck takes over
    // already shows the full time of the next slide.
    double dt;
    float plate_x;
    bool shown, waiting;
    float slide_left;
};

// Opens one showroom window for each test and keeps its turntable in v. The helpers bring a truck
// to rest, send pointer events and step a slide frame by frame, while the tests read and set the
// turntable's own fields directly.
class showroom_turntable : public showroom_world {
protected:
    void SetUp() override
    {
        showroom_world::SetUp();
        // A failed ASSERT in the base returns only from the base's SetUp, so the failure has to be
        // asked for here before the window is opened.
        if (HasFatalFailure()) return;
        window_ = open();
        ASSERT_NE(window_, nullptr);
        v = turntable(window_);
        ASSERT_NE(v, nullptr);
        // The tests use these six plates without checking them again, so a missing one stops the
        // test here.
        for (model_object_u* plate :
             {v->plate_truck.get(), v->plate_trailer.get(), v->plate_truck_mask.get(), v->plate_trailer_mask.get(),
              v->plate_truck_overlay.get(), v->plate_trailer_overlay.get()})
            ASSERT_NE(plate, nullptr) << "the sample plates";
    }
    void TearDown() override
    {
        // The test's references and its own units go first, while the window, the scene and the
        // controller still exist; the base's TearDown then takes those away. Held units give back
        // a reference, owned ones their ownership.
        for (unit_base_t* unit : held_) unit_base_t::release_link(unit);
        held_.clear();
        for (unit_base_t* unit : owned_) unit_base_t::release_owned(unit);
        owned_.clear();
        showroom_world::TearDown();
    }

    // A second truck in the storage: a copy of the first.
    void add_second_truck()
    {
        // The copy goes to the end, so its index is the old count: 1 when the sample storage holds
        // a single truck. It is marked as owned and referenced before the storage takes it, as the
        // storage's entries are released by ownership.
        vehicle_storage_u* storage = controller->truck_storage;
        unit_base_t* copy = storage->get_vehicle(0)->clone();
        ASSERT_NE(copy, nullptr);
        copy->set_owned(true);
        copy->add_ref();
        storage->vehicles.append(copy);
    }
    // Keeps unit in memory to look at after it went.
    template <class T>
    T* hold(T* unit)
    {
        // The extra reference keeps the memory readable, so a test can still ask is_alive() once
        // the turntable has destroyed the unit. TearDown gives the reference back; a null unit
        // passes through without being recorded.
        if (unit) {
            unit->add_ref();
            held_.push_back(unit);
        }
        return unit;
    }
    // The shown truck at rest.
    void show_truck_at_rest(unsigned index = 0)
    {
        ASSERT_TRUE(v->show_truck(index));
        // Two seconds cover the two slides of 0.35 s and the camera move of 1.5 s, so both have
        // ended when the test goes on.
        run(2.0, 0.05);
        ASSERT_NE(v->truck.get(), nullptr);
        ASSERT_EQ(v->slide_time, 0.0f);
    }

public:
    // Public because the tests pass the address of these methods to expect_frames: a test is a
    // derived class, and C++ does not let it form a pointer to a protected member named through
    // the base.
    const placement_t& truck_plates() const { return v->plate_truck->get_placement_node()->get_relative(); }
    const placement_t& trailer_plates() const { return v->plate_trailer->get_placement_node()->get_relative(); }

protected:
    void pointer(int type, uint32_t buttons, float x)
    {
        // The other fields of the event stay zero. The action has to answer false for each pointer
        // event sent here, also for those that turn the plates.
        ui_act_param_t param{};
        param.mouse.buttons = buttons;
        param.mouse.x = x;
        EXPECT_FALSE(v->action(nullptr, static_cast<ui_action_type>(type), &param));
    }

    // Steps the frames, checking each after its step.
    void expect_frames(const placement_t& (showroom_turntable::*plates)() const,
                       const std::vector<slide_frame_t>& frames)
    {
        // The member pointer chooses whose plates are followed. The trace names the frame, since
        // the same lines check every row of the table.
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const slide_frame_t& f = frames[k];
            step(f.dt);
            EXPECT_NEAR((this->*plates)().position.x, f.plate_x, 1e-4f);
            EXPECT_EQ(v->truck.get() != nullptr, f.shown);
            EXPECT_EQ(v->next_truck.get() != nullptr, f.waiting);
            EXPECT_NEAR(v->slide_time, f.slide_left, 1e-5f);
        }
    }

    c_item_t* window_ = nullptr;
    ui_comp_vehicle_t* v = nullptr;
    std::vector<unit_base_t*> held_;   // references only
    std::vector<unit_base_t*> owned_;  // owned by the test
};

TEST_F(showroom_turntable, constants_are_the_rooms)
{
    // The factor is negative because the camera position is stored negated: a bounding sphere of
    // radius 4 would put z at about -10.41, which is an eye 10.41 in front of the plate.
    EXPECT_NEAR(showroom_camera_factor(), -2.6028352f, 1e-6f);
    EXPECT_TRUE(showroom_rest_rotation() == turned(135.0f));
    EXPECT_EQ(v->camera_position.z, -20.0f);
    EXPECT_EQ(v->turn_angle, 135.0f);
}

TEST_F(showroom_turntable, a_first_truck_waits_at_the_start_then_slides_in_to_rest)
{
    ASSERT_TRUE(v->show_truck(0));
    ASSERT_NE(v->next_truck.get(), nullptr);
    EXPECT_EQ(v->truck.get(), nullptr);
    EXPECT_EQ(truck_plates().position.x, 20.0f) << "the plates wait with it";
    EXPECT_TRUE(truck_plates().rotation == showroom_rest_rotation());
    const placement_t waiting = v->next_truck->get_placement();
    EXPECT_NEAR(waiting.position.x, 20.0f, 1e-3f);
    // This word leaves bits 4 and 8 clear, the two that the indicators switch on and off later.
    EXPECT_EQ(v->next_truck->get_light_flag_word(), 0x13u);
    // The time left is that of the slide-out, which runs its full length even with no truck to
    // take away. The truck therefore needs two slides to come to rest, 0.7 s in all.
    EXPECT_EQ(v->slide_time, 0.35f);
    // An empty slide-out, the takeover, then the slide-in from 20 to the origin; the last
    // frame overshoots and still ends exactly at rest.
    expect_frames(&showroom_turntable::truck_plates,
                  {
                      {0.2, 20.0f, false, true, 0.15f},
                      {0.2, 20.0f, true, false, 0.35f},
                      {0.1, (1.0f - 0.1f * 20.0f / 7.0f) * 20.0f, true, false, 0.25f},
                      {0.3, 0.0f, true, false, 0.0f},
                  });
    // With 0.25 s left, a step of 0.3 s would carry the plates to (1 - 0.4 * 20 / 7) * 20, about
    // -2.86, if the slide were not stopped at its end. Hence the exact comparison here.
    EXPECT_EQ(truck_plates().position, vec3_t(0, 0, 0));
    EXPECT_TRUE(truck_plates().rotation == showroom_rest_rotation());
    EXPECT_EQ(v->turn_angle, 135.0f);
    const placement_t shown = v->truck->get_placement();
    EXPECT_NEAR(shown.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(shown.position.z, 0.0f, 1e-3f);
}

TEST_F(showroom_turntable, a_second_show_within_the_slide_replaces_the_waiting_truck)
{
    ASSERT_TRUE(v->show_truck(0));
    // Without the held reference, asking the replaced truck whether it is alive would read memory
    // that may be gone.
    vehicle_u* first = hold(v->next_truck.get());
    step(0.1);
    ASSERT_TRUE(v->show_truck(0));
    vehicle_u* second = v->next_truck.get();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->is_alive()) << "the first waiting truck is destroyed";
    // The first 0.1 s is forgotten: the slide starts again at 0.35 instead of going on from 0.25.
    EXPECT_EQ(v->slide_time, 0.35f);
    // 0.4 s is enough for the slide-out of 0.35 s to end and the takeover to happen, though the
    // slide-in is still running.
    run(0.4, 0.05);
    EXPECT_EQ(v->truck.get(), second) << "only the second slides in";
}

TEST_F(showroom_turntable, a_slide_out_leaves_in_the_dragged_turn_and_an_overshoot_passes_minus_20)
{
    add_second_truck();
    show_truck_at_rest(0);
    // The pointer goes 30 units to the right, so the rest angle of 135 becomes 165. The slide-out
    // has to keep this angle, while the truck that comes in starts from 135 again.
    pointer(UI_ACTION_MOUSE_PRESSED, 1, 100.0f);
    pointer(UI_ACTION_MOUSE_MOVED, 0, 130.0f);
    pointer(UI_ACTION_MOUSE_RELEASED, 1, 130.0f);
    ASSERT_EQ(v->turn_angle, 165.0f);
    ASSERT_TRUE(v->show_truck(1));
    EXPECT_EQ(truck_plates().position.x, 0.0f) << "the plates stay with the leaving truck";
    vehicle_u* waiting = v->next_truck.get();
    step(0.1);
    // The part of the slide that has passed is 0.1 / 0.35, written as 0.1 * 20 / 7; the plates are
    // then at about -5.71.
    EXPECT_NEAR(truck_plates().position.x, -(0.1f * 20.0f / 7.0f) * 20.0f, 1e-4f);
    EXPECT_TRUE(truck_plates().rotation == turned(165.0f));
    // The frame that overshoots: beyond -20, and the waiting truck takes over in it.
    step(0.3);
    // After 0.4 s of a 0.35 s slide the plates are at about -22.86: the slide-out is not cut off
    // at its end as the slide-in is. The extra 0.05 s is not taken from the next slide either,
    // which starts with its full 0.35.
    EXPECT_NEAR(truck_plates().position.x, -(0.4f * 20.0f / 7.0f) * 20.0f, 1e-4f);
    EXPECT_LT(truck_plates().position.x, -20.0f);
    EXPECT_EQ(v->truck.get(), waiting);
    EXPECT_EQ(v->next_truck.get(), nullptr);
    EXPECT_EQ(v->turn_angle, 135.0f);
    EXPECT_EQ(v->slide_time, 0.35f);
}

TEST_F(showroom_turntable, the_shown_index_again_and_an_index_past_the_storage_change_nothing)
{
    show_truck_at_rest(0);
    vehicle_u* shown = v->truck.get();
    // Asking for the truck already shown counts as a success, but starts neither a slide nor a
    // camera move.
    EXPECT_TRUE(v->show_truck(0));
    EXPECT_EQ(v->truck.get(), shown);
    EXPECT_EQ(v->next_truck.get(), nullptr);
    EXPECT_EQ(v->slide_time, 0.0f);
    EXPECT_EQ(v->camera_blend, 0.0f);

    // The count is the first index past the end, so this is the smallest one that must be refused.
    const unsigned past = controller->truck_storage->get_count();
    EXPECT_FALSE(v->show_truck(past));
    EXPECT_EQ(v->truck.get(), shown);
    EXPECT_EQ(v->next_truck.get(), nullptr);

    // A trailer shown: a refused truck still takes the trailer away.
    ASSERT_TRUE(v->show_trailer(0));
    EXPECT_EQ(v->truck.get(), nullptr) << "a change of kind removes the truck at once";
    // One second is longer than the two slides together, so the trailer is at rest at the origin.
    run(1.0, 0.05);
    ASSERT_NE(v->trailer.get(), nullptr);
    EXPECT_EQ(trailer_plates().position, vec3_t(0, 0, 0));
    // The result is false and yet the trailer goes: the change of kind takes effect before the
    // index is refused, so a caller that gets false cannot count on the old vehicle still being
    // shown.
    EXPECT_FALSE(v->show_truck(past));
    EXPECT_EQ(v->trailer.get(), nullptr);
    EXPECT_FALSE(v->show_trailer(controller->trailer_storage->get_count()));
}

// A vehicle of the other kind still waiting is dropped too, so that it never takes over
// after the new one and shows both at once.
TEST_F(showroom_turntable, a_change_of_kind_during_a_slide_drops_the_waiting_vehicle_of_the_other_kind)
{
    // The first half has a trailer waiting when a truck is asked for. The second half starts with
    // a truck at rest and ends with the reverse case, a truck waiting when a trailer is asked for.
    ASSERT_TRUE(v->show_trailer(0));
    step(0.1);
    ASSERT_NE(v->next_trailer.get(), nullptr);
    ASSERT_TRUE(v->show_truck(0));
    EXPECT_EQ(v->next_trailer.get(), nullptr);
    // Running well past both slides would bring out a forgotten waiting vehicle, as it would have
    // taken over by then.
    run(2.0, 0.05);
    EXPECT_NE(v->truck.get(), nullptr);
    EXPECT_EQ(v->trailer.get(), nullptr);

    ASSERT_TRUE(v->show_trailer(0));
    EXPECT_EQ(v->truck.get(), nullptr);
    EXPECT_EQ(v->next_truck.get(), nullptr);
    ASSERT_TRUE(v->show_truck(0));
    step(0.1);
    ASSERT_TRUE(v->show_trailer(0));
    EXPECT_EQ(v->next_truck.get(), nullptr);
    run(2.0, 0.05);
    EXPECT_NE(v->trailer.get(), nullptr);
    EXPECT_EQ(v->truck.get(), nullptr);
}

TEST_F(showroom_turntable, the_camera_reaches_the_framing_distance_exactly_at_the_end_of_its_move)
{
    // An x and a y that differ from each other and from zero show that the move changes the
    // distance alone.
    v->camera_position = vec3_t(1.0f, -3.0f, -20.0f);
    ASSERT_TRUE(v->show_truck(0));
    sphere_t sphere;
    ASSERT_TRUE(v->next_truck->get_model()->get_geom()->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere));
    const vec3_t from = v->camera_from;
    // The distance follows from the size of the waiting truck, not of the shown one, so the camera
    // starts to move while the plates are still empty.
    const vec3_t to(1.0f, -3.0f, sphere.radius * showroom_camera_factor());
    EXPECT_EQ(from, vec3_t(1.0f, -3.0f, -20.0f));
    EXPECT_EQ(v->camera_to, to);
    EXPECT_EQ(v->camera_blend, 1.5f);
    for (int k = 1; k <= 5; ++k) {
        step(0.25);
        // The blend counts down in seconds from 1.5, so multiplying by 2/3 gives the part still to
        // go: after the first step 1.25 is left and the camera is 1/6 of the way in time, before
        // smoothing.
        const float left = 1.5f - 0.25f * float(k);
        EXPECT_NEAR(v->camera_blend, left, 1e-5f);
        const vec3_t expected = vec3_lerp_smooth(from, to, 1.0f - v->camera_blend * (2.0f / 3.0f));
        EXPECT_NEAR(v->camera_position.z, expected.z, 1e-4f);
        EXPECT_EQ(v->camera_position.x, 1.0f);
        EXPECT_EQ(v->camera_position.y, -3.0f);
    }
    // The sixth step uses up the 1.5 s. The position must now equal the target exactly, with no
    // rounding left over from the interpolation.
    step(0.25);
    EXPECT_EQ(v->camera_position, to);
    EXPECT_EQ(v->camera_blend, 0.0f);
}

TEST_F(showroom_turntable, dragging_turns_by_a_degree_a_unit_only_with_the_first_button_and_at_rest)
{
    show_truck_at_rest(0);
    // A press with button value 2 must not start a drag, so the move after it leaves the angle
    // alone.
    pointer(UI_ACTION_MOUSE_PRESSED, 2, 100.0f);
    pointer(UI_ACTION_MOUSE_MOVED, 0, 130.0f);
    EXPECT_FALSE(v->dragging);
    EXPECT_EQ(v->turn_angle, 135.0f);

    pointer(UI_ACTION_MOUSE_PRESSED, 1, 100.0f);
    // Moves are sent with no button set, so the drag depends on the earlier press and not on the
    // buttons of the move itself.
    pointer(UI_ACTION_MOUSE_MOVED, 0, 130.0f);
    EXPECT_EQ(v->turn_angle, 165.0f);
    EXPECT_TRUE(truck_plates().rotation == turned(165.0f));
    // Each move counts from the one before: 100 to 130 gives +30 and 165, then 130 to 120 gives
    // -10 and 155.
    pointer(UI_ACTION_MOUSE_MOVED, 0, 120.0f);
    EXPECT_EQ(v->turn_angle, 155.0f);
    pointer(UI_ACTION_MOUSE_RELEASED, 1, 120.0f);
    pointer(UI_ACTION_MOUSE_MOVED, 0, 200.0f);
    EXPECT_EQ(v->turn_angle, 155.0f) << "released";

    // During a slide the angle follows the pointer, the placement the slide.
    v->slide_time = 0.2f;
    const placement_t before = truck_plates();
    pointer(UI_ACTION_MOUSE_PRESSED, 1, 0.0f);
    pointer(UI_ACTION_MOUSE_MOVED, 0, 10.0f);
    EXPECT_EQ(v->turn_angle, 165.0f);
    EXPECT_TRUE(truck_plates().rotation == before.rotation);
}

TEST_F(showroom_turntable, the_indicators_blink_in_the_first_half_of_each_second_on_truck_and_trailer)
{
    struct case_t {
        const char* name;
        bool is_trailer;
    };
    for (const case_t& c : {case_t{"truck", false}, case_t{"trailer", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.is_trailer ? v->show_trailer(0) : v->show_truck(0));
        // One second brings the vehicle to rest, so the word read below is that of the shown
        // vehicle and not of a waiting one.
        run(1.0, 0.05);
        auto word = [&] { return c.is_trailer ? v->trailer->get_light_flag_word() : v->truck->get_light_flag_word(); };
        // The blink has been running during the slides; starting it at 0 makes the frames below
        // fall at known phases.
        v->blink_phase = 0.0f;
        const struct {
            double dt;
            bool lit;
        } frames[] = {{0.25, true}, {0.25, true}, {0.2, false}, {0.25, false}, {0.05, true}};
        // From 0 the steps end at 0.25, 0.5, 0.7, 0.95 and 1.0. So exactly half a second still
        // counts as lit, and the indicators come back on when the second is full.
        for (const auto& f : frames) {
            step(f.dt);
            EXPECT_EQ((word() & 12u) == 12u, f.lit) << v->blink_phase;
            // Both bits have to go out together; the check above alone would accept one of them
            // staying on.
            EXPECT_EQ(word() & 12u, f.lit ? 12u : 0u);
            EXPECT_EQ(word() & 0x13u, 0x13u) << "the lights stay on";
        }
    }
}

TEST_F(showroom_turntable, a_copy_of_the_players_truck_stands_at_rest_lit_by_the_lamp_in_the_players_paint)
{
    // The cast holds because the fixture leaves is_menu false, so set_up made a game controller.
    auto* g = static_cast<game_ctrl_u*>(controller);
    auto* actor = static_cast<game_actor_u*>(
        unit_system_t::create_unit(unit_system_t::get_default(), game_actor_u::unit_descriptor));
    ASSERT_NE(actor, nullptr);
    g->game_actor = actor;
    // The lowest byte is the first colour component: 0x99, 0x66 and 0x33 become x, y and z, or
    // 0.6, 0.4 and 0.2. The three differ so that a swapped order would show.
    actor->truck_color = 0xFF336699u;

    auto* source = static_cast<vehicle_4wheel_u*>(
        unit_system_t::create_unit(unit_system_t::get_default(), vehicle_4wheel_u::unit_descriptor));
    ASSERT_NE(source, nullptr);
    source->set_owned(true);
    source->add_ref();
    // The test owns the source, and TearDown releases it before the scene it was set up in is
    // deleted.
    owned_.push_back(source);
    // The source itself does without the truck light, so the lamp found on the copy must come from
    // the turntable and not from the source's setting.
    source->use_truck_light = false;
    ASSERT_TRUE(
        source->setup(scene, static_cast<driveable_vehicle_data_u*>(controller->truck_storage->get_vehicle(0))));

    // A value that no slide starts or ends with, so that both a restart and a reset would be seen.
    v->slide_time = 0.125f;
    ASSERT_TRUE(v->show_vehicle_copy(source));
    // The copy is in truck at once, without waiting in next_truck or sliding in; the camera move
    // is still started, as the blend below shows.
    vehicle_u* copy = v->truck.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<vehicle_u*>(source));
    EXPECT_EQ(v->slide_time, 0.125f) << "the slide timer is not touched";
    pp_array_t* packets = copy->get_model()->get_packets();
    ASSERT_NE(packets, nullptr);
    EXPECT_EQ((*packets)[PP_SLOT_TRUCK_LIGHT], static_cast<unit_base_t*>(pp_global_truck_light.get()));
    // The wheels too, not only the body: the lamp lights the whole copy.
    ASSERT_FALSE(copy->rwheel_model_instance.is_empty());
    for (unit_base_t* wheel : copy->rwheel_model_instance) {
        pp_array_t* wheel_packets = static_cast<model_object_u*>(wheel)->get_packets();
        ASSERT_NE(wheel_packets, nullptr);
        EXPECT_EQ((*wheel_packets)[PP_SLOT_TRUCK_LIGHT], static_cast<unit_base_t*>(pp_global_truck_light.get()));
    }
    ASSERT_NE(copy->paint, nullptr);
    EXPECT_NEAR(copy->paint->color.x, 0x99 / 255.0f, 1e-6f);
    EXPECT_NEAR(copy->paint->color.y, 0x66 / 255.0f, 1e-6f);
    EXPECT_NEAR(copy->paint->color.z, 0x33 / 255.0f, 1e-6f);
    const placement_t at = copy->get_placement();
    EXPECT_NEAR(at.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.position.z, 0.0f, 1e-3f);
    EXPECT_EQ(v->camera_blend, 1.5f);
    EXPECT_EQ(v->get_look_count(), copy->get_model()->get_desc()->get_look_count());

    v->slide_time = 0.0f;
    // The controller gives up the actor while both still exist, before the teardown.
    g->game_actor.reset();
}

TEST_F(showroom_turntable, the_look_count_is_that_of_the_waiting_or_shown_truck_and_0_without_one)
{
    EXPECT_EQ(v->get_look_count(), 0u);
    // With neither a waiting nor a shown truck the call must simply do nothing.
    v->set_look(0);  // nothing to set
    ASSERT_TRUE(v->show_truck(0));
    // No step has run, so the truck is still waiting, and its looks are already the ones counted.
    const unsigned looks = v->next_truck->get_model()->get_desc()->get_look_count();
    EXPECT_GT(looks, 0u);
    EXPECT_EQ(v->get_look_count(), looks);
}


// The mirrored camera shows the vehicle's reflection in the floor (y = 0): a floor point is
// seen where the plain camera sees it, a point h above the floor where the plain camera
// sees the point h below it; the camera stands above the floor and looks down at it.
TEST_F(showroom_turntable, the_mirrored_camera_reflects_the_world_in_the_floor)
{
    const vec3_t position(1.5f, -2.5f, -12.0f);  // stored negated: the eye 2.5 m up
    quat_t rotation;
    rotation.set(vec3_t(1, 0, 0), 15.0f);
    // Applying the camera writes the global camera packet, so the point is transformed right after
    // it with the matrix found there. The result is in camera space, before projection, which lets
    // the depth be compared as well.
    const auto seen = [&](bool mirrored, const vec3_t& point) {
        showroom_apply_camera(position, rotation, render_context(), mirrored);
        vec3_t out;
        _mult_point_matrix(&out, &point, pp_global_camera->matrix, 1, sizeof(vec3_t), sizeof(vec3_t));
        return out;
    };
    // Points on the floor are their own twins; for the others only the sign of y changes, so (0.5,
    // 1.2, 1) in the mirror must match (0.5, -1.2, 1) in the plain view.
    const struct {
        vec3_t point;
        vec3_t plain_twin;  // the point the plain camera must see at the same place
    } cases[] = {
        {vec3_t(0, 0, 0), vec3_t(0, 0, 0)},
        {vec3_t(2, 0, -3), vec3_t(2, 0, -3)},
        {vec3_t(0.5f, 1.2f, 1), vec3_t(0.5f, -1.2f, 1)},
        {vec3_t(-1, 3, 4), vec3_t(-1, -3, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        const vec3_t mirrored = seen(true, c.point);
        const vec3_t plain = seen(false, c.plain_twin);
        EXPECT_NEAR(mirrored.x, plain.x, 1e-4f);
        EXPECT_NEAR(mirrored.y, plain.y, 1e-4f);
        EXPECT_NEAR(mirrored.z, plain.z, 1e-4f);
    }
}

// The floor pass, recorded: the room's view, the masks' view at depth 0.9999..1, the
// mirrored view with the mirrored camera, then the room's view again; each queued model
// takes its placement into its model packet, so a packet set aside beforehand shows
// whether the model was drawn. (The recording context draws no world material, so the
// views, not the draws, tell the steps apart.)
TEST_F(showroom_turntable, the_floor_pass_draws_plates_masks_the_mirrored_vehicle_then_overlays)
{
    const placement_t aside(vec3_t(999.0f, 0.0f, 0.0f), quat_t());
    // The value 999 serves as a marker: as long as it is found in the packet's matrix, no draw has
    // written the model's real placement over it.
    auto set_aside = [&](model_object_u* m) { m->get_model_packet()->set_placement(aside); };
    auto drawn = [](model_object_u* m) {
        const mat4_t& matrix = *m->get_model_packet()->get_matrix();
        for (unsigned k = 0; k < 16; ++k)
            if (matrix[k] == 999.0f) return false;
        return true;
    };
    auto record = [&] {
        viewport_t room_view;
        room_view.rect = rect_t{0, 512, 384, 0};
        room_view.near_distance = 5.0f;
        room_view.far_distance = 200.0f;
        room_view.fov = 50.0f;
        // The pass asks the context for the current view, so this answer is the view it has to
        // derive its own from and put back at the end.
        context()->set_query_answer(R_QUERY_VIEWPORT, room_view);
        r_context_t* const before = ui_context();
        set_ui_context(render_context());
        // Calls recorded by earlier frames stay in the list, so the reading starts after them.
        const size_t first = context()->calls.calls.size();
        v->draw_floor_pass();
        set_ui_context(before);
        std::vector<viewport_t> views;
        const std::vector<fake_call_t>& calls = context()->calls.calls;
        for (size_t k = first; k < calls.size(); ++k)
            if (calls[k].name == "viewport") views.push_back(calls[k].record_as<viewport_t>());
        return views;
    };
    model_object_u* const truck_side[] = {v->plate_truck.get(), v->plate_truck_mask.get(),
                                          v->plate_truck_overlay.get()};
    model_object_u* const trailer_side[] = {v->plate_trailer.get(), v->plate_trailer_mask.get(),
                                            v->plate_trailer_overlay.get()};

    show_truck_at_rest(0);
    // The trailer's plates are marked too, since the pass has to leave them out while a truck is
    // shown.
    for (model_object_u* m : truck_side) set_aside(m);
    for (model_object_u* m : trailer_side) set_aside(m);
    set_aside(v->truck->get_model());
    const std::vector<viewport_t> views = record();
    // At the masks' depth, back to 0..1, mirrored, and the room's again.
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0].depth_near, 0.9999f);
    EXPECT_EQ(views[0].depth_far, 1.0f);
    EXPECT_FALSE(views[0].driver_flag);
    EXPECT_EQ(views[1].depth_near, 0.0f);
    EXPECT_FALSE(views[1].driver_flag);
    EXPECT_TRUE(views[2].driver_flag);
    EXPECT_EQ(views[2].depth_near, 0.0f);
    // The mirrored view keeps the near distance of the room's view; the driver flag is what sets
    // it apart.
    EXPECT_EQ(views[2].near_distance, 5.0f);
    EXPECT_FALSE(views[3].driver_flag);
    EXPECT_EQ(views[3].rect.right, 512.0f) << "the room's view";
    EXPECT_LT(pp_global_camera->matrix[5], 0.0f) << "the mirrored camera flips the world's y";
    for (model_object_u* m : truck_side) EXPECT_TRUE(drawn(m));
    for (model_object_u* m : trailer_side) EXPECT_FALSE(drawn(m)) << "no trailer shown";
    EXPECT_TRUE(drawn(v->truck->get_model())) << "the reflection";

    // Nothing shown and nothing waiting: the views alone.
    v->truck.reset();
    for (model_object_u* m : truck_side) set_aside(m);
    EXPECT_EQ(record().size(), 4u);
    for (model_object_u* m : truck_side) EXPECT_FALSE(drawn(m));
}

}  // namespace
}  // namespace zelvo
