// The menu camera's tour, the mission camera's cut scene and the mirror camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/actors/menu_camera.h"
#include "game/actors/mission_camera.h"
#include "game/actors/truck_cameras.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/reflection_links.h"
#include "mission_fixture.h"
#include "zxcore/math/rotation.h"

namespace zelvo {
namespace {

// Distance in the ground plane; the height is left out because the tests check it on its own.
float horizontal(const vec3_t& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// A menu camera over a truck standing at the origin.
class menu_camera : public world_test {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the camera is created in its unit system; TearDown
        // releases the camera before the base fixture is taken down.
        world_test::SetUp();
        camera = static_cast<menu_camera_u*>(menu_camera_u::create_instance(system));
        camera->add_ref();
        camera->set_owned(true);
    }
    void TearDown() override
    {
        unit_base_t::release_owned(camera);
        world_test::TearDown();
    }
    // Steps of dt until the time since creation reaches seconds; the stages told, each with
    // its time.
    std::vector<std::pair<float, int>> run_to(float seconds, float dt = 0.25f)
    {
        std::vector<std::pair<float, int>> stages;
        // elapsed survives between calls, so seconds counts from creation: run_to(1.75) takes
        // seven steps and a following run_to(2.25) takes two more. The 1e-4 keeps a rounding error
        // in the sum from dropping the last step. The returned list holds only the stages told
        // during this call.
        while (elapsed + dt <= seconds + 1e-4f) {
            elapsed += dt;
            const menu_camera_stage_t stage = camera->advance(dt, truck, wheel);
            if (stage != MENU_STAGE_NONE) stages.emplace_back(elapsed, stage);
        }
        return stages;
    }

    menu_camera_u* camera = nullptr;
    placement_t truck{vec3_t(10, 0, 20), quat_t()};
    vec3_t wheel{11, 0.5f, 18};
    float elapsed = 0.0f;
};

// The shot time starts at 7, so 1.75 s gives 8.75, still under the hold of 9, and 2.25 s gives
// 9.25, inside the blend. After 5 s it is exactly 12, which does not yet change the shot; the step
// to 5.25 s does.
TEST_F(menu_camera, the_tour_from_creation_blends_after_2s_enters_shot_1_at_5s_and_leaves_it_at_9_5s)
{
    run_to(1.75f);
    EXPECT_EQ(camera->shot_index, 0u);
    EXPECT_FLOAT_EQ(menu_camera_u::blend_at(camera->shot_time), 0.0f) << "no blend before 2 s";
    run_to(2.25f);
    EXPECT_GT(menu_camera_u::blend_at(camera->shot_time), 0.0f) << "the first blend begins 2 s after creation";

    const auto entering = run_to(5.25f);
    ASSERT_EQ(entering.size(), 1u);
    EXPECT_FLOAT_EQ(entering[0].first, 5.25f) << "the first step past shot time 12";
    EXPECT_EQ(entering[0].second, MENU_STAGE_ENTERING);
    EXPECT_EQ(camera->shot_index, 1u);
    EXPECT_TRUE(camera->is_in_menu_shot());

    // Counted from the step at 5.25 s, 9.75 s is exactly 4.5 s into the shot and tells nothing;
    // the step at 10 s is the first one beyond it.
    const auto leaving = run_to(10.0f);
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_FLOAT_EQ(leaving[0].first - entering[0].first, 4.75f) << "the first step past 4.5 s into shot 1";
    EXPECT_EQ(leaving[0].second, MENU_STAGE_LEAVING);
    EXPECT_TRUE(camera->is_in_menu_shot()) << "still below 9 s of the shot";
    run_to(14.25f);
    EXPECT_FALSE(camera->is_in_menu_shot()) << "from shot time 9 on";
    EXPECT_EQ(camera->shot_index, 1u);
    const auto next = run_to(20.0f);
    EXPECT_TRUE(next.empty()) << "only shot 1 tells the menu";
    EXPECT_EQ(camera->shot_index, 2u);
}

// skip_shot moves only shot_time, so it works from shot 3 as well. From 7, a step of 1.75 gives
// 8.75 and 0.5 more gives 9.25, on either side of the blend's start. The factor is compared with
// exact values only at the middle and the end, so the curve between them is not fixed here.
TEST_F(menu_camera, skip_shot_starts_the_blend_two_seconds_later_and_the_blend_is_half_at_10_5s)
{
    camera->shot_index = 3;
    camera->shot_time = 2.0f;
    camera->skip_shot();
    EXPECT_FLOAT_EQ(camera->shot_time, MENU_CAMERA_START_TIME);
    camera->advance(1.75f, truck, wheel);
    EXPECT_FLOAT_EQ(menu_camera_u::blend_at(camera->shot_time), 0.0f);
    camera->advance(0.5f, truck, wheel);
    EXPECT_GT(menu_camera_u::blend_at(camera->shot_time), 0.0f);
    EXPECT_NEAR(menu_camera_u::blend_at(10.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(menu_camera_u::blend_at(12.0f), 1.0f, 1e-6f);
}

// Targets are offsets from the truck, so its position (5, 1, 5) does not enter the expected place
// of shot 1. Shot 0 is measured from the wheel: (6, 1, 4) less (5, 1, 5) is (1, 0, -1), plus one
// unit to the truck's side, turned with the truck.
TEST_F(menu_camera, shots_follow_the_truck_turned_by_its_rotation)
{
    quat_t turned;
    turned.set(vec3_t(0, 1, 0), 90.0f);
    const placement_t at(vec3_t(5, 1, 5), turned);
    const placement_t first = menu_camera_u::shot_target(1, at, wheel);
    const vec3_t expected = normal_rotate(vec3_t(-1.945923f, 0.367414f, -4.812248f), turned);
    EXPECT_NEAR(first.position.x, expected.x, 1e-5f);
    EXPECT_NEAR(first.position.z, expected.z, 1e-5f);
    EXPECT_FLOAT_EQ(first.rotation.w, 0.381207f) << "the shots' rotations are absolute";
    const placement_t zero = menu_camera_u::shot_target(0, at, vec3_t(6, 1, 4));
    const vec3_t side = normal_rotate(vec3_t(-1, 0, 0), turned);
    EXPECT_NEAR(zero.position.x, 1.0f + side.x, 1e-5f);
    EXPECT_NEAR(zero.position.z, -1.0f + side.z, 1e-5f);
    // A fresh camera starts from its first target and stands at it plus the truck.
    camera->advance(0.1f, at, vec3_t(6, 1, 4));
    EXPECT_NEAR(camera->placement.position.x, 6.0f + side.x, 1e-5f);
}

// Goes through update(), which takes its truck from the menu controller, and not through
// advance(), which is handed one. With no such truck even the clock must not move.
TEST_F(menu_camera, without_a_menu_truck_the_tour_stands_still)
{
    camera->update();
    EXPECT_FLOAT_EQ(camera->shot_time, MENU_CAMERA_START_TIME);
}

// The mirror camera beside the cab.
using mirror_camera = world_test;

TEST_F(mirror_camera, the_mirror_stands_at_its_sides_offset_looking_back_and_keeps_its_place_at_side_0)
{
    auto* camera = static_cast<mirror_camera_u*>(mirror_camera_u::create_instance(system));
    camera->add_ref();
    quat_t turned;
    turned.set(vec3_t(0, 1, 0), 90.0f);
    const placement_t truck(vec3_t(100, 0, 50), turned);
    const vec3_t left(-1, 0.5f, -3), right(1, 0.5f, -3);
    struct row_t {
        int side;
        vec3_t offset;
    };
    for (const row_t& row : {row_t{MIRROR_SIDE_LEFT, left + vec3_t(-1.5f, 2.7f, 0)},
                             row_t{MIRROR_SIDE_RIGHT, right + vec3_t(1.5f, 2.7f, 0)}}) {
        camera->place(row.side, truck, left, right);
        const vec3_t expected = truck.position + normal_rotate(row.offset, turned);
        EXPECT_NEAR(camera->placement.position.x, expected.x, 1e-4f) << row.side;
        EXPECT_NEAR(camera->placement.position.y, expected.y, 1e-4f) << row.side;
        EXPECT_NEAR(camera->placement.position.z, expected.z, 1e-4f) << row.side;
        // A camera looks along its own -Z and the truck's front is its -Z too, so looking back
        // means along the truck's +Z.
        const vec3_t looking = normal_rotate(vec3_t(0, 0, -1), camera->placement.rotation);
        const vec3_t back = normal_rotate(vec3_t(0, 0, 1), turned);
        EXPECT_NEAR(looking.x, back.x, 1e-4f) << "the mirror looks backwards";
        EXPECT_NEAR(looking.z, back.z, 1e-4f);
    }
    // A copy and not a reference, since the comparison would otherwise be between the placement
    // and itself. The call below passes a truck at the origin, so a placement computed anew would
    // differ.
    const placement_t kept = camera->placement;
    camera->place(MIRROR_SIDE_NONE, placement_t(vec3_t(0, 0, 0), quat_t()), left, right);
    EXPECT_EQ(camera->placement.position.x, kept.position.x);
    EXPECT_TRUE(camera->placement.rotation == kept.rotation);
    unit_base_t::release_link(camera);
}

// A running quest with its object and target where the test puts them.
class test_quest_u : public base_mission_ctrl_u {
    ZX_UNIT(test_quest_u, base_mission_ctrl_u);

    vec3_t get_subject_position() override { return subject.position; }
    quat_t get_subject_orientation() override { return subject.rotation; }
    vec3_t get_target_position() override { return target.position; }
    quat_t get_target_orientation() override { return target.rotation; }

    placement_t subject;
    placement_t target;
};
ZX_UNIT_DEFINE(test_quest_u);

// record_tag is a plain function put into the engine table, so it writes to this shared list
// instead of a fixture member; SetUp empties the list for each test.
std::vector<int> sound_tags;
void record_tag(int tag) { sound_tags.push_back(tag); }

// The mission camera in the mission tests' world, the manager's intro camera.
class mission_camera : public mission_test {
protected:
    void SetUp() override
    {
        mission_test::SetUp();
        ASSERT_TRUE(test_quest_u::register_class(bank));
        intro = static_cast<mission_camera_u*>(mission_camera_u::create_instance(system));
        intro->add_ref();
        intro->set_owned(true);
        intro->manager = manager;
        // The manager's own camera is released before its pointer is overwritten. From then on the
        // manager holds intro, so this fixture's TearDown does not release it.
        unit_base_t::release_owned(manager->mission_camera);
        manager->mission_camera = intro;
        sound_tags.clear();
        saved_tag_ = engine_api_table.snd_set_current_tag;
        engine_api_table.snd_set_current_tag = record_tag;
    }
    void TearDown() override
    {
        engine_api_table.snd_set_current_tag = saved_tag_;
        mission_test::TearDown();
    }
    test_quest_u* start_quest(const char* description)
    {
        auto* quest = static_cast<test_quest_u*>(unit_system_t::create_unit(system, test_quest_u::unit_descriptor));
        quest->description = string(description);
        manager->set_current_mission(quest);
        return quest;
    }

    mission_camera_u* intro = nullptr;
    decltype(engine_api_table.snd_set_current_tag) saved_tag_ = nullptr;
};

// The first text has 2 + 22 + 2 = 26 characters: the second step shows b, finds the tag behind it
// and jumps from 2 to 24. In the second text the tag is matched regardless of case, and 2 + 22 =
// 24 is cut to the length 8. The last step of each row changes nothing, as the timer is already 0.
TEST_F(mission_camera, the_typewriter_shows_a_colour_tag_whole_with_the_letter_before_it)
{
    struct row_t {
        const char* text;
        std::vector<unsigned> shown;  // after each 0.05 s step
    };
    const row_t rows[] = {
        {"ab<color value=FF00FF00>cd", {1, 24, 25, 26, 26}},
        // A tag cut short by the text's end shows what there is, never more.
        {"ab<COLOR", {1, 8, 8}},
        {"", {0, 0}},
    };
    for (const row_t& row : rows) {
        intro->text = string(row.text);
        intro->shown = 0;
        intro->type_timer = MISSION_CAMERA_TYPE_STEP;
        std::vector<unsigned> shown;
        for (size_t i = 0; i < row.shown.size(); ++i) {
            intro->type(MISSION_CAMERA_TYPE_STEP);
            shown.push_back(intro->shown);
        }
        EXPECT_EQ(shown, row.shown) << row.text;
        EXPECT_EQ(intro->shown_text(), std::string(row.text)) << "the whole text at the end";
        EXPECT_FLOAT_EQ(intro->type_timer, 0.0f) << "the typewriter stops";
    }
}

// At t = 6 the distance is 30 - 3.2 * 6 = 10.8 and the height 6 - 0.67 * 6 = 1.98.
TEST_F(mission_camera, phase_a_circles_in_on_the_object_and_phase_c_approaches_the_target)
{
    const placement_t object(vec3_t(10, 2, 10), quat_t());
    struct row_t {
        float t;
        float distance;
        float height;
    };
    for (const row_t& row : {row_t{0.0f, 30.0f, 6.0f}, row_t{6.0f, 10.8f, 1.98f}}) {
        const placement_t at = mission_camera_u::circle(row.t, object);
        const vec3_t base = object.position + vec3_t(0, 0, -3);  // the object faces (0, 0, 1)
        EXPECT_NEAR(horizontal(at.position - base), row.distance, 1e-3f) << row.t;
        EXPECT_NEAR(at.position.y - object.position.y, row.height, 1e-4f) << row.t;
        const vec3_t out = normal_rotate(vec3_t(0, 0, 1), at.rotation);
        // The product of the unit axis with the offset equals the full distance only when both
        // point the same way, so this also shows that the camera is turned towards base.
        EXPECT_NEAR(out.x * (at.position - base).x + out.z * (at.position - base).z, row.distance, 1e-3f)
            << "along the turned axis";
    }
    const placement_t target(vec3_t(0, 0, 0), quat_t());
    const placement_t end = mission_camera_u::approach(0.0f, target);
    EXPECT_NEAR(end.position.z, -30.0f, 1e-4f) << "turned half round: in front of the target";
    EXPECT_NEAR(end.position.y, 6.0f, 1e-5f);
    EXPECT_NEAR(mission_camera_u::approach(-6.0f, target).position.z, -49.2f, 1e-3f);
}

TEST_F(mission_camera, the_intro_runs_19s_and_hands_everything_back)
{
    auto* chase = static_cast<test_intro_camera_u*>(test_intro_camera_u::create_instance(system));
    chase->add_ref();
    world->active_camera = chase;
    world->draw_distance = 550.0f;
    test_quest_u* quest = start_quest("Go");
    quest->subject = placement_t(vec3_t(100, 0, 0), quat_t());
    quest->target = placement_t(vec3_t(0, 0, 200), quat_t());
    truck.brake = true;
    manager->enter_mission_camera();
    EXPECT_EQ(world->active_camera, intro);
    EXPECT_EQ(sound_tags, std::vector<int>{20});
    EXPECT_FLOAT_EQ(world->draw_distance, MISSION_CAMERA_DISTANCE);
    struct row_t {
        float until;
        vec3_t near;  // the place the camera is near of, within 60 m
    };
    // Object and target lie about 224 m apart, so a view within 60 m of one cannot be near the
    // other. At 5.9 s the camera is about 11 m out from its circle's centre, at 15.9 s about 30 m
    // from the target.
    for (const row_t& row : {row_t{5.9f, quest->subject.position}, row_t{15.9f, quest->target.position}}) {
        while (intro->time < row.until) intro->advance(0.1f);
        EXPECT_LT(std::sqrt(length_squared(intro->placement.position - row.near)), 60.0f) << row.until;
    }
    EXPECT_FALSE(quest->running) << "the quest waits for the intro's end";
    while (intro->time < 18.5f) intro->advance(0.1f);
    // Set directly, because many steps of 0.1 add up with rounding errors: 18.95 is then surely
    // below the end and 19.05 surely beyond it.
    intro->time = 18.9f;
    intro->advance(0.05f);
    EXPECT_EQ(world->active_camera, intro) << "held until 19 s";
    intro->advance(0.1f);
    EXPECT_EQ(sound_tags, (std::vector<int>{20, 10}));
    EXPECT_FLOAT_EQ(world->draw_distance, 550.0f);
    EXPECT_FALSE(truck.brake) << "the parking brake is released";
    EXPECT_EQ(world->active_camera, chase) << "the camera before the intro is current again";
    EXPECT_TRUE(quest->running);
    // finish() cleared is_running, so this step returns before it does anything.
    intro->advance(0.1f);
    EXPECT_EQ(sound_tags.size(), 2u) << "the end happens once";
}

}  // namespace
}  // namespace zelvo
