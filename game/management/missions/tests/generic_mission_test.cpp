// Generic jobs: the start (reward with its shares, description, points, marker, clock),
// the trailer the job maker makes for the mission point, delivery and backing bonus
// against the delivery node, a failure's retry question, and the job statistics.
#include <gtest/gtest.h>

#include "game/management/missions/generic_mission_ctrl.h"
#include "game/management/missions/tests/cargo_fixture.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/ui/ui_msgbox_box.h"

namespace zelvo {
namespace {

using mission_testing::trailer_actor_u;
using mission_testing::turned;
using mission_testing::expect_near;

// The delivery node stands apart from the target's own node, at x 520, z 40 against x 500, z 0, so
// a marker or a delivery measured from the wrong one shows. The helpers go through the manager's
// job maker, which keeps start_job() and create_trailer() in the tested path.
class generic_missions : public cargo_test {
protected:
    void SetUp() override
    {
        cargo_test::SetUp();
        cargo = static_cast<cargo_data_u*>(cargo_data_u::create_instance(system));
        cargo->add_ref();
        cargo->set_owned(true);
        // The @@ marks ask for a translation. The fixture's translate() has no word for this key
        // and hands it back, so the job's description shows a plain "cargo_logs".
        cargo->name = "@@cargo_logs@@";
        trailer_data = make_chat();  // any live unit stands for the trailer's data
        source = make_point(vec3_t(0, 0, 0));
        target = make_point(vec3_t(500, 0, 0));
        target->city_name = "Gamma";
        delivery = add_node(vec3_t(520, 0, 40));
        delivery->direction = vec3_t(0, 0, 1);
        target->set_node(JOB_DELIVERY_NODE, delivery);
    }
    void TearDown() override
    {
        // The mission goes before the points and the cargo it was started with. A test may have
        // ended its job already, so the call must also do with no mission there.
        manager->destroy_current_mission();
        for (mission_point_item_u* point : {source, target}) unit_base_t::release_owned(point);
        unit_base_t::release_owned(cargo);
        cargo_test::TearDown();
    }

    // Node slot 0 gives the point its own place. The delivery slot stays unset here; SetUp fills
    // it for the target alone.
    mission_point_item_u* make_point(const vec3_t& at)
    {
        auto* point = static_cast<mission_point_item_u*>(mission_point_item_u::create_instance(system));
        point->add_ref();
        point->set_owned(true);
        point->set_node(0, add_node(at));
        return point;
    }
    // A job through the manager's job maker, with its trailer.
    generic_mission_ctrl_u* take_job(float reward = 1000.0f, float time_limit_s = 0.0f, bool is_overweight = false)
    {
        mission_job_t job;
        job.cargo = cargo;
        job.source = source;
        job.destination = target;
        job.reward = reward;
        job.time_limit_s = time_limit_s;
        job.is_overweight = is_overweight;
        job.face = "face_acme";
        // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and can't stand in a
        // function that returns one. A job still running is replaced, which the loops over cases
        // rely on.
        EXPECT_TRUE(manager->job_maker->start_job(job));
        // The trailer needs the job just started: without one create_trailer() returns null. The
        // overweight flag goes in twice, in the job for the reward's share and here for the
        // trailer itself.
        EXPECT_NE(manager->job_maker->create_trailer(trailer_data, is_overweight), nullptr);
        return current<generic_mission_ctrl_u>();
    }
    // Delivers the current job: the trailer's axle at the delivery node, the truck's finish.
    void deliver()
    {
        trailer()->axle = placement_t(delivery->position, quat_t());
        ASSERT_TRUE(manager->current_mission->is_at_target());
        auto* mission = current<generic_mission_ctrl_u>();
        mission->finish(true, true);
        // The trailer and the marker go with the end.
        EXPECT_EQ(mission->cargo_trailer, nullptr);
        expect_near(mission->target_marker.get_placement().position, vec3_t(0, 0, 0));
        frame();  // the final chat stays open: the end waits
        final_point()->chat_open = false;
        frame();  // the summary (none: no secretary's quest)
        frame();  // state 2: the mission goes
        EXPECT_EQ(manager->current_mission, nullptr);
        unit_system_t::clean_garbage();
    }

    cargo_data_u* cargo = nullptr;
    unit_base_t* trailer_data = nullptr;
    mission_point_item_u* source = nullptr;
    mission_point_item_u* target = nullptr;
    node_item_u* delivery = nullptr;
};

TEST_F(generic_missions, a_timed_overweight_job_pays_half_as_much_again_and_describes_its_plain_reward)
{
    truck.time_shown = false;
    truck.vehicle_placement = placement_t(vec3_t(7, 0, 8), turned(10));
    generic_mission_ctrl_u* mission = take_job(1000.0f, 300.0f, true);
    ASSERT_NE(mission, nullptr);
    // The shares add up on the plain reward: 1000 + 20 % for the time limit + 30 % for the
    // overweight = 1500. Multiplied they would give 1560.
    EXPECT_EQ(mission->money_reward, 1500.0f);
    EXPECT_STREQ(mission->description.c_str(), "cargo_logs, Gamma, <color value=FF30FF30>$ 1.000");
    EXPECT_EQ(mission->points_reward, 2.0f);
    EXPECT_TRUE(mission->timed);
    EXPECT_EQ(mission->time_left, 300.0f);
    EXPECT_TRUE(truck.time_shown);
    EXPECT_STREQ(mission->avatar.c_str(), "face_acme");
    EXPECT_TRUE(mission->skip_final_on_failure);
    expect_near(mission->start_placement.position, vec3_t(7, 0, 8));

    // The shares one at a time. The time share doesn't depend on the limit's length: 60 s brings
    // 200 here as 300 s did above. A limit of 0 means an untimed job.
    const struct {
        float time_limit_s;
        bool is_overweight;
        float pays;
    } shares[] = {{0, false, 1000}, {60, false, 1200}, {0, true, 1300}};
    for (const auto& c : shares) {
        SCOPED_TRACE(c.pays);
        EXPECT_EQ(take_job(1000.0f, c.time_limit_s, c.is_overweight)->money_reward, c.pays);
    }
}

TEST_F(generic_missions, the_marker_stands_at_the_delivery_node_turned_along_its_direction)
{
    generic_mission_ctrl_u* mission = take_job();
    quat_t along;
    along.set_cartes(delivery->direction);
    EXPECT_EQ(mission->get_target_orientation(), along);
    expect_near(mission->get_target_position(), delivery->position);
    expect_near(mission->target_marker.get_placement().position, delivery->position);
    EXPECT_EQ(mission->target_marker.get_placement().rotation, along);
}

TEST_F(generic_missions, the_job_maker_makes_the_trailer_the_mission_point_places_and_marks_it_overweight)
{
    mission_job_t job;
    job.cargo = cargo;
    job.destination = target;
    job.reward = 800.0f;
    ASSERT_TRUE(manager->job_maker->start_job(job));
    mission_trailer_t* placed = manager->job_maker->create_trailer(trailer_data, true);
    ASSERT_NE(placed, nullptr);
    // The same trailer seen from two sides: placed is what the mission point works with, made is
    // the test's actor, so a call through the first must show in the fields of the second.
    trailer_actor_u* made = trailer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scene, scene);
    EXPECT_EQ(made->data, trailer_data);
    EXPECT_TRUE(made->overweight);
    expect_near(placed->get_size(), made->size);
    placed->set_placement(placement_t(vec3_t(3, 1, 4), turned(20)));
    placed->drop_to_ground();
    expect_near(made->placement.position, vec3_t(3, 1, 4));
    EXPECT_EQ(made->drops, 1);
    generic_mission_ctrl_u* mission = current<generic_mission_ctrl_u>();
    // Until it is hitched the trailer is what the marker points to; after that the marker moves on
    // to the delivery node.
    expect_near(mission->get_marker_position(), vec3_t(3, 1, 4));
    made->hitched = true;
    expect_near(mission->get_marker_position(), delivery->position);

    // A job without its delivery node starts nothing.
    target->set_node(JOB_DELIVERY_NODE, nullptr);
    // The refused start also ends the job that was running, so create_trailer() has no job to
    // serve and logs it.
    EXPECT_FALSE(manager->job_maker->start_job(job));
    EXPECT_EQ(manager->current_mission, nullptr);
    EXPECT_EQ(manager->job_maker->create_trailer(trailer_data, false), nullptr);
    EXPECT_TRUE(log.contains("[mission] There is no job to make a trailer for."));
}

TEST_F(generic_missions, the_trailer_is_delivered_against_the_delivery_node_as_for_cargo)
{
    // The limit is exclusive: 2.9 m counts as delivered, 3.0 m does not. A heading 6 degrees off
    // still delivers but costs the bonus, so position and heading are judged apart.
    const struct {
        const char* what;
        vec3_t offset;
        float degrees;  // the trailer's heading off the node's direction
        bool delivered, bonus;
    } cases[] = {
        {"2.9 m aside, in line", {2.9f, 0, 0}, 0, true, true},
        {"3.0 m aside", {3.0f, 0, 0}, 0, false, false},
        {"at the node, 6 degrees off", {0, 0, 0}, 6, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        generic_mission_ctrl_u* mission = take_job();
        quat_t heading;
        heading.set_cartes(delivery->direction);
        heading = turned(c.degrees) * heading;
        trailer()->axle = placement_t(delivery->position + c.offset, heading);
        trailer()->placement.rotation = heading;
        EXPECT_EQ(mission->is_at_target(), c.delivered);
        EXPECT_EQ(mission->backing_bonus, c.bonus);
    }
}

TEST_F(generic_missions, a_failed_job_shows_no_final_chat_and_asks_for_a_retry_in_the_next_frame)
{
    // With the final quest there, the missing final point below comes from the failure and not
    // from a missing quest.
    make_quest(MISSION_FINAL_QUEST);
    generic_mission_ctrl_u* mission = take_job();
    mission->finish(false, true);
    EXPECT_EQ(final_point(), nullptr);
    EXPECT_TRUE(mission_records.boxes.empty());
    EXPECT_EQ(mission->cargo_trailer, nullptr);
    expect_near(mission->target_marker.get_placement().position, vec3_t(0, 0, 0));
    frame();
    EXPECT_EQ(mission_records.boxes, std::vector<std::string>{" |@@ui_want_retry@@|3|2"});
    EXPECT_TRUE(mission->retry_pending);
    EXPECT_TRUE(truck.payments.empty());
    EXPECT_EQ(truck.job_statistics.job_delivered, 0u);
}

TEST_F(generic_missions, delivered_jobs_pay_less_the_damage_share_and_count_into_the_job_statistics)
{
    make_quest(MISSION_FINAL_QUEST);
    take_job(1000.0f, 60.0f, true);
    trailer()->damage = 0.5f;
    deliver();
    // The payment takes the damage off: 1500 * (1 - 0.5) = 750. The statistics below count the
    // full 1500.
    EXPECT_EQ(truck.payments, std::vector<float>{750.0f});
    EXPECT_EQ(truck.job_statistics.job_delivered, 1u);
    EXPECT_EQ(truck.job_statistics.max_job_income, 1500.0f);
    // The first job has to set the minimum outright; compared against a starting 0 it would stay
    // 0.
    EXPECT_EQ(truck.job_statistics.min_job_income, 1500.0f);

    // Without shares the second job counts its plain 800, so the total is 1500 + 800 = 2300, the
    // minimum falls to 800 and the maximum stays.
    take_job(800.0f);
    deliver();
    const mission_job_statistics_t& figures = truck.job_statistics;
    EXPECT_EQ(figures.job_delivered, 2u);
    EXPECT_EQ(figures.total_job_income, 2300.0f);
    EXPECT_EQ(figures.total_company_job_income, 2300.0f);
    EXPECT_EQ(figures.max_job_income, 1500.0f);
    EXPECT_EQ(figures.min_job_income, 800.0f);
    EXPECT_EQ(truck.quests_passed, 0);  // a job is no quest
}

TEST_F(generic_missions, the_job_draws_updates_and_forwards_to_its_trailer)
{
    generic_mission_ctrl_u* mission = take_job();
    frame();
    mission->render();
    mission->render_extra();
    int segment = 0;
    mission->remove_decal_receiver(&segment);
    EXPECT_EQ(trailer()->updates, 1);
    EXPECT_EQ(trailer()->renders, 1);
    EXPECT_EQ(trailer()->extra_renders, 1);
    EXPECT_EQ(trailer()->removed_receiver, &segment);
}

}  // namespace
}  // namespace zelvo
