// The secretary's reward lines: trucks, parts and accessories that fit, quests and
// trailers unlocked by the points a mission brings.
#include <gtest/gtest.h>

#include "game/management/missions/mission_rewards.h"
#include "game/management/missions/tests/mission_fixture.h"
#include "game/model/model_desc.h"
#include "game/model/testing/model_fixtures.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_storage.h"

namespace zelvo {

namespace {

// The fixture calls the reward function directly through lines(), without playing a mission, and
// fills the world's lists with units whose game_points the test chooses. The truck and trailer
// storages start empty for each test.
class mission_rewards : public mission_test {
protected:
    void SetUp() override
    {
        mission_test::SetUp();
        models_ = std::make_unique<mounted_folder_t>("/model/fx");
        models_->write("fixture.pmg", model_fixture_pmg());
        models_->write("fixture.pmd", model_fixture_pmd());
        world->truck_storage = storage();
        world->trailer_storage = storage();
    }
    void TearDown() override
    {
        // The base is torn down first, while the model folder is still mounted; models_ is the
        // last to go.
        mission_test::TearDown();
        models_.reset();
    }

    // The fixture's model: looks "default" and "dark", parts "body" and "door".
    model_desc_u* model()
    {
        model_desc_u* desc = model_desc_obtain(string("/model/fx/fixture.pmd"));
        // The geometry is attached by hand the first time; later calls find it set and leave it as
        // it is.
        if (desc && !desc->get_geometry()) desc->set_geometry(model_geom_obtain(string("/model/fx/fixture.pmg")));
        return desc;
    }
    vehicle_storage_u* storage()
    {
        vehicle_storage_u* made = static_cast<vehicle_storage_u*>(vehicle_storage_u::create_instance(system));
        made->add_ref();
        made->set_owned(true);
        return made;
    }
    template <class UNIT>
    UNIT* own(owned_units_t* units, float game_points, const char* name = "")
    {
        // The unit is referenced and marked as owned before it enters the list, so the list can
        // later let it go through release_owned_units. An empty name leaves the unit unnamed,
        // which is enough for engines or wheels; accessories need one, since the fit is judged by
        // it.
        UNIT* unit = static_cast<UNIT*>(UNIT::create_instance(system));
        unit->add_ref();
        unit->set_owned(true);
        unit->game_points = game_points;
        if (*name) {
            EXPECT_TRUE(unit->set_name(string(name)));
        }
        units->append(unit);
        return unit;
    }
    void add_vehicle(vehicle_storage_u* to, float game_points, const char* name)
    {
        // The text goes into the vehicle's name field, which the reward line shows. The unit's own
        // name stays empty, so two vehicles cannot clash over it.
        own<driveable_vehicle_data_u>(&to->vehicles, game_points)->name = name;
    }
    // The lines for the points from old to new.
    std::vector<std::string> lines(float old_points, float new_points, model_desc_u* truck_model = nullptr)
    {
        test_quest_point_u* point = static_cast<test_quest_point_u*>(test_quest_point_u::create_instance(system));
        const unsigned count = mission_add_reward_lines(point, *world, *manager, truck_model, old_points, new_points);
        // The lines are copied out before the point is discarded, since they live inside it.
        std::vector<std::string> made = point->lines;
        // The returned count must agree with the lines really added, and this is checked on every
        // call of the helper.
        EXPECT_EQ(count, made.size());
        unit_base_t::discard(point);
        return made;
    }

private:
    std::unique_ptr<mounted_folder_t> models_;
};

TEST_F(mission_rewards, a_truck_is_unlocked_above_the_old_points_up_to_the_new_and_the_backing_bonus_counts)
{
    add_vehicle(world->truck_storage, 4, "Old");
    add_vehicle(world->truck_storage, 5, "Five");
    add_vehicle(world->truck_storage, 10, "Ten");
    add_vehicle(world->truck_storage, 15, "Fifteen");
    add_vehicle(world->truck_storage, 20, "Twenty");
    // The lower bound is open and the upper one closed. With 4 to 14, the truck at 4 was already
    // had, 5 and 10 are new, and 15 is still out of reach.
    EXPECT_EQ(lines(4, 14), (std::vector<std::string>{"Truck - Five", "Truck - Ten"}));

    make_quest(MISSION_SECRETARY_QUEST);
    truck.points = 4.0f;
    test_mission_u* m = start_mission();
    // The truck has 4 points and the reward brings 10, which makes 14. "Fifteen" can appear only
    // if the backing bonus is added in before the lines are made; "Twenty" stays out.
    m->points_reward = 10.0f;
    m->backing_bonus = true;
    m->finish(true, false);
    frame();
    ASSERT_NE(final_point(), nullptr);
    EXPECT_EQ(final_point()->lines, (std::vector<std::string>{"Truck - Five", "Truck - Ten", "Truck - Fifteen"}))
        << "the bonus point is counted before it is given";
}

TEST_F(mission_rewards, parts_give_one_line_and_accessories_only_when_they_fit_the_truck)
{
    model_desc_u* truck_model = model();
    ASSERT_NE(truck_model, nullptr);
    // Each row carries a function rather than a unit, so that its part is created inside the loop,
    // after the lists have been emptied.
    struct part_case_t {
        const char* name;
        std::function<void()> add;
        model_desc_u* model;
        bool line;
    };
    // All parts cost 8 points, inside the range 5 to 10, so the fit alone decides the accessory
    // rows. A "paint." name is looked up among the model's looks and an "acc." name among its
    // parts, which is why "acc.dark" fails although "dark" is a look.
    const part_case_t cases[] = {
        {"an engine", [&] { own<engine_data_u>(&world->engines, 8); }, nullptr, true},
        {"brakes", [&] { own<brakes_data_u>(&world->brakes, 8); }, nullptr, true},
        {"a transmission", [&] { own<transmission_data_u>(&world->transmissions, 8); }, nullptr, true},
        {"wheels", [&] { own<wheel_data_u>(&world->wheels, 8); }, nullptr, true},
        {"a paint among the looks", [&] { own<accessory_data_u>(&world->accessories, 8, "paint.dark"); }, truck_model, true},
        {"a part of the model", [&] { own<accessory_data_u>(&world->accessories, 8, "acc.door"); }, truck_model, true},
        {"a paint it lacks", [&] { own<accessory_data_u>(&world->accessories, 8, "paint.blue"); }, truck_model, false},
        {"a part it lacks", [&] { own<accessory_data_u>(&world->accessories, 8, "acc.horn"); }, truck_model, false},
        {"a look name as a part", [&] { own<accessory_data_u>(&world->accessories, 8, "acc.dark"); }, truck_model, false},
        {"no truck model", [&] { own<accessory_data_u>(&world->accessories, 8, "acc.door"); }, nullptr, false},
    };
    for (const part_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a part left from the row before would give the "Parts" line and hide a
        // wrong result.
        for (owned_units_t* units : {&world->engines, &world->brakes, &world->transmissions, &world->wheels,
                                     &world->accessories})
            release_owned_units(units);
        c.add();
        EXPECT_EQ(lines(5, 10, c.model), c.line ? std::vector<std::string>{"Parts"} : std::vector<std::string>{});
    }
    own<engine_data_u>(&world->engines, 9);
    own<wheel_data_u>(&world->wheels, 9);
    EXPECT_EQ(lines(5, 10), (std::vector<std::string>{"Parts"})) << "one line for all";
    // The engine and the wheels at 9 equal the old points, so they count as already unlocked.
    EXPECT_TRUE(lines(9, 10).empty()) << "already had";
}

TEST_F(mission_rewards, quests_and_trailers_follow_the_trucks_and_parts_in_their_order)
{
    // The trailer is added first and the truck second, so the expected order comes from the reward
    // function and not from the order of creation.
    add_vehicle(world->trailer_storage, 7, "Tanker");
    add_vehicle(world->truck_storage, 7, "Hauler");
    own<engine_data_u>(&world->engines, 7);
    quest_data_u* quest = make_quest("", 7);
    quest->name = "Delivery";
    // The list of unfinished quests gets a reference of its own.
    quest->add_ref();
    manager->unfinished_quests.append(quest);
    // This quest has the same 7 points but is not put among the unfinished quests, so it must give
    // no line.
    make_quest("", 7)->name = "Not listed";
    EXPECT_EQ(lines(6, 7),
              (std::vector<std::string>{"Truck - Hauler", "Parts", "Quest - Delivery", "Cargo - Tanker"}));
    // Seven was the closed upper bound above and is the open lower bound here, so the same units
    // are not announced twice.
    EXPECT_TRUE(lines(7, 20).empty());
}

}  // namespace

}  // namespace zelvo
