// Preparing vehicle units over models made by the model writer: the wheel, hook, driver
// and cab locators, the refusals of incomplete models and of data the driving model cannot
// simulate, and a second prepare of one unit.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/vehicle/vehicle_data.h"
#include "vehicle_world.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Each entry is a locator name followed by x, y and z. Index 0 lies at negative x, and the front
// wheels lie at negative z.
const std::vector<std::string> FRONT = {"wheel_f_0 -1 0.5 -1.5", "wheel_f_1 1 0.5 -1.5"};
const std::vector<std::string> REAR = {"wheel_r_0 -1 0.5 1.5", "wheel_r_1 1 0.5 1.5"};

// The first list is taken by value and extended, so the shared constants stay unchanged; order is
// kept and duplicates are not removed.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compares exactly, without a tolerance: the coordinates must come through the model file and
// prepare unaltered. Three separate checks name the axis that differs.
void expect_at(const vec3_t& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// A refusal must drop all three ties, including those to models that loaded well, so that the
// vehicle does not stay half usable.
void expect_refused(const base_vehicle_data_u* vehicle)
{
    EXPECT_FALSE(vehicle->model);
    EXPECT_FALSE(vehicle->collision);
    EXPECT_FALSE(vehicle->rwheel_model);
}

class vehicle_locators : public vehicle_world {
protected:
    void SetUp() override
    {
        vehicle_world::SetUp();
        // The parts are loaded before any truck, because the truck texts link to them by name.
        ASSERT_NE(load(test_parts_text()), nullptr);
        write_model("wheel", WHEEL_RECIPE);
    }

    // Builds a truck unit from text and loads it. An entry in links replaces the part named by
    // that attribute, and an empty value leaves the truck without that part. A failed load stays
    // null through the cast, so callers check the result before using it.
    driveable_vehicle_data_u* truck(const std::string& name, const std::string& model,
                                    const std::map<std::string, std::string>& links = {},
                                    const std::string& extra = "", const std::string& wheel = "wheel")
    {
        return static_cast<driveable_vehicle_data_u*>(load(truck_text(name, model, links, extra, wheel)));
    }
};

TEST_F(vehicle_locators, rear_locators_0_1_4_5_give_four_positions_in_order_and_index_6_is_ignored)
{
    // Indices 2 and 3 are left out to show that a gap does not end the search, and index 6 is
    // present on both axles to show where it does end.
    write_model("gaps", body_recipe(join(FRONT, {"wheel_r_0 -1 0.5 1", "wheel_r_1 1 0.5 1", "wheel_r_4 -1 0.5 2",
                                                 "wheel_r_5 1 0.5 2", "wheel_r_6 0 0.5 3", "wheel_f_6 0 0.5 -3",
                                                 "driver -0.5 1.8 -2"})));
    driveable_vehicle_data_u* vehicle = truck("gaps", "gaps");
    ASSERT_NE(vehicle, nullptr);
    // The log starts after the load, so the count covers prepare alone.
    capture_log_t log;
    vehicle->prepare();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_TRUE(vehicle->has_models());
    // Asserted rather than expected, since the lines below index the array.
    ASSERT_EQ(vehicle->rwheel_positions.count, 4u);
    expect_at(vehicle->rwheel_positions[0], -1, 0.5f, 1);
    expect_at(vehicle->rwheel_positions[1], 1, 0.5f, 1);
    // The locator of index 4 moves up to position 2: the positions are packed in index order,
    // without holes for the absent ones.
    expect_at(vehicle->rwheel_positions[2], -1, 0.5f, 2);
    expect_at(vehicle->rwheel_positions[3], 1, 0.5f, 2);
    ASSERT_EQ(vehicle->fwheel_positions.count, 2u);
    expect_at(vehicle->fwheel_positions[1], 1, 0.5f, -1.5f);
    // The fallback hook lies at (0, 1, 5) and is not the zero point.
    expect_at(vehicle->thook_position, 0, 1, 5);  // no "hook_t"
    expect_at(vehicle->driver_pos, -0.5f, 1.8f, -2);
    EXPECT_EQ(vehicle->wheel_radius, 0.5f);
}

TEST_F(vehicle_locators, a_second_prepare_keeps_the_wheels_once_and_hook_t_gives_the_hook)
{
    write_model("twice", body_recipe(join(join(FRONT, REAR), {"hook_t 0 1.2 2.5"})));
    driveable_vehicle_data_u* vehicle = truck("twice", "twice");
    ASSERT_NE(vehicle, nullptr);
    vehicle->prepare();
    // Were the wheel positions appended to those of the first call, the counts below would be 4
    // instead of 2.
    vehicle->prepare();
    EXPECT_TRUE(vehicle->has_models());
    EXPECT_EQ(vehicle->rwheel_positions.count, 2u);
    EXPECT_EQ(vehicle->fwheel_positions.count, 2u);
    // This point differs from the fallback (0, 1, 5) in y and z, so it can only have come from the
    // locator.
    expect_at(vehicle->thook_position, 0, 1.2f, 2.5f);
}

TEST_F(vehicle_locators, incomplete_models_are_refused_with_their_message_and_the_ties_released)
{
    // Two wheel models with one fault each: the first has no "bb" locator, and the second has it
    // at the origin, which makes the wheel radius zero.
    write_model("nobb", "part w\npiece 0\n  box 1 1 1\nend\nlook default -\nvariant default\n");
    write_model("flat", "part w\npiece 0\n  box 1 1 1\nend\nlocator bb 0 0 0\nlook default -\nvariant default\n");
    // The name serves both as the model and as the truck unit, so it also appears in the expected
    // message.
    struct case_t {
        const char* name;
        std::vector<std::string> locators;
        const char* wheel;
        const char* message;
    };
    // A single rear wheel is an odd number too, yet it is reported as "Not enough": the minimum is
    // tested before the parity. Three wheels pass the minimum and fail as odd.
    const case_t cases[] = {
        {"odd", join(FRONT, join(REAR, {"wheel_r_2 0 0.5 2"})), "wheel", "Odd number (3) of rear wheels in model odd."},
        {"onerear", join(FRONT, {"wheel_r_3 0 0.5 2"}), "wheel", "Not enough (1) rear wheels in model onerear."},
        {"norear", FRONT, "wheel", "Not enough (0) rear wheels in model norear."},
        {"onefront", join(REAR, {"wheel_f_2 0 0.5 -2"}), "wheel", "Not enough (1) front wheels in model onefront."},
        {"oddfront", join(join(FRONT, REAR), {"wheel_f_5 0 0.5 -2"}), "wheel",
         "Odd number (3) of front wheels in model oddfront."},
        {"nobbtruck", join(FRONT, REAR), "nobb", "Missing bb bone in wheel. Model: nobbtruck."},
        {"flattruck", join(FRONT, REAR), "flat", "Wheel radius of model flattruck is not positive."},
        {"nofront", join(FRONT, REAR), "-", "Unable to load front wheel model for vehicle: nofront"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write_model(c.name, body_recipe(c.locators));
        driveable_vehicle_data_u* vehicle = truck(c.name, c.name, {}, "", c.wheel);
        ASSERT_NE(vehicle, nullptr);
        // The models are in place before prepare, so their absence afterwards is the work of the
        // refusal.
        ASSERT_TRUE(vehicle->has_models());
        capture_log_t log;
        vehicle->prepare();
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR)) << c.message;
        // Exactly one error: the first fault ends the preparation, and no follow-up messages
        // appear.
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        expect_refused(vehicle);
    }
}

TEST_F(vehicle_locators, data_the_driving_model_cannot_simulate_is_refused_with_the_reason)
{
    // A body with sound locators is shared by all the cases, which leaves the linked data as the
    // reason for a refusal.
    write_model("body", body_recipe(join(FRONT, REAR)));
    // A complete tyre, used for the other half of a wheel unit so that the unit has a single
    // fault.
    const std::string tyre = std::string(" { ") + TEST_TYRE + " }\n";
    // Each unit here breaks one rule: six coefficients in place of seven, a zero a[3], a zero
    // a[4], no lateral tyre, a zero differential ratio, no positive ratio, and a zero among the
    // forward ratios. In ts.zero the first forward ratio is 3, so checking just the first one
    // would not find the zero at index 2.
    ASSERT_NE(load(std::string("KviNunit{\n") +
                   "wheel_data : ts.short { pacejka_longitudinal: .ts_s1\n pacejka_lateral: .ts_s2 }\n"
                   "pacejka_data : .ts_s1 { a: 6\n a[0]: 0\n a[1]: 1\n a[2]: 0\n a[3]: 3\n a[4]: 1\n a[5]: 0 }\n"
                   "pacejka_data : .ts_s2" + tyre +
                   "wheel_data : ts.flat3 { pacejka_longitudinal: .ts_f1\n pacejka_lateral: .ts_f2 }\n"
                   "pacejka_data : .ts_f1" + tyre +
                   "pacejka_data : .ts_f2 { a: 7\n a[0]: 0\n a[1]: 1\n a[2]: 0\n a[3]: 0\n a[4]: 1\n a[5]: 0\n"
                   " a[6]: 0 }\n"
                   "wheel_data : ts.flat4 { pacejka_longitudinal: .ts_g1\n pacejka_lateral: .ts_g2 }\n"
                   "pacejka_data : .ts_g1 { a: 7\n a[0]: 0\n a[1]: 1\n a[2]: 0\n a[3]: 3\n a[4]: 0\n a[5]: 0\n"
                   " a[6]: 0 }\n"
                   "pacejka_data : .ts_g2" + tyre +
                   "wheel_data : ts.half { pacejka_longitudinal: .ts_h1 }\n"
                   "pacejka_data : .ts_h1" + tyre +
                   "transmission_data : ts.nodiff { differential_ratio: 0\n ratios: 2\n ratios[0]: -3\n"
                   " ratios[1]: 3 }\n"
                   "transmission_data : ts.reverse { ratios: 1\n ratios[0]: -3 }\n"
                   "transmission_data : ts.zero { ratios: 3\n ratios[0]: -3\n ratios[1]: 3\n ratios[2]: 0 }\n"
                   "}\n"),
              nullptr);
    struct case_t {
        const char* name;
        std::map<std::string, std::string> links;
        const char* reason;
    };
    // The first five cases remove one part by an empty link; the others replace one part with a
    // faulty unit from above. All remaining links keep their sound defaults.
    const case_t cases[] = {
        {"s1", {{"chasis_data", ""}}, "no chasis_data"},
        {"s2", {{"brakes_data", ""}}, "no brakes_data"},
        {"s3", {{"engine_data", ""}}, "no engine_data"},
        {"s4", {{"transmission_data", ""}}, "no transmission_data"},
        {"s5", {{"wheel_data", ""}}, "no wheel_data"},
        {"s6", {{"wheel_data", "ts.short"}}, "pacejka_longitudinal has fewer than seven coefficients"},
        {"s7", {{"wheel_data", "ts.flat3"}}, "pacejka_lateral has a[3] or a[4] zero"},
        {"s8", {{"wheel_data", "ts.flat4"}}, "pacejka_longitudinal has a[3] or a[4] zero"},
        {"s9", {{"wheel_data", "ts.half"}}, "no pacejka_lateral"},
        {"s10", {{"transmission_data", "ts.nodiff"}}, "differential_ratio is zero"},
        {"s11", {{"transmission_data", "ts.reverse"}}, "no forward gear"},
        {"s12", {{"transmission_data", "ts.zero"}}, "a forward ratio is zero"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        driveable_vehicle_data_u* vehicle = truck(c.name, "body", c.links);
        ASSERT_NE(vehicle, nullptr);
        capture_log_t log;
        vehicle->prepare();
        // The message names the truck unit and not the shared body model, so it leads to the data
        // that has to be corrected.
        const std::string message = std::string("Vehicle ") + c.name + " cannot be simulated: " + c.reason;
        EXPECT_TRUE(log.contains(message, message_t::TYPE_ERROR)) << message;
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        expect_refused(vehicle);
    }
    // The counterpart to the refusals: the same body with all links at their defaults prepares
    // without an error.
    driveable_vehicle_data_u* whole = truck("whole", "body");
    ASSERT_NE(whole, nullptr);
    capture_log_t log;
    whole->prepare();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_TRUE(whole->has_models());
}

TEST_F(vehicle_locators, the_cab_points_come_from_the_interior_model_with_a_missing_mirror_point_zero)
{
    write_model("cab_body", body_recipe(join(FRONT, REAR)));
    // mirror_r2 is left out on purpose, between points that are present.
    write_model("interior", body_recipe({"toy 0.1 1.5 -2", "mirror_l0 -1 1 0", "mirror_l1 -1 2 0", "mirror_l2 -1 3 0",
                                         "mirror_l3 -1 4 0", "mirror_r0 1 1 0", "mirror_r1 1 2 0",
                                         "mirror_r3 1 4 0"}));
    driveable_vehicle_data_u* vehicle = truck("cab", "cab_body", {}, " interior_model: \"/vt/interior.pmd\"\n");
    ASSERT_NE(vehicle, nullptr);
    vehicle->prepare();
    ASSERT_TRUE(vehicle->has_models());
    expect_at(vehicle->interior_toy, 0.1f, 1.5f, -2);
    ASSERT_EQ(vehicle->interior_mirror_left.count, 4u);
    ASSERT_EQ(vehicle->interior_mirror_right.count, 4u);
    expect_at(vehicle->interior_mirror_left[3], -1, 4, 0);
    expect_at(vehicle->interior_mirror_right[1], 1, 2, 0);
    // The absent point keeps its place as zero, and the count stays 4. Were it skipped, mirror_r3
    // would move down to index 2 and a reader would take it for the wrong point.
    expect_at(vehicle->interior_mirror_right[2], 0, 0, 0);
    // A second reading has to replace the points; appending would make eight.
    vehicle->read_interior_locators();
    EXPECT_EQ(vehicle->interior_mirror_left.count, 4u) << "read again, still four points";
}

TEST_F(vehicle_locators, a_trailer_takes_its_hook_and_is_refused_without_one)
{
    // The two hooks lie at opposite ends, "hook" at z -3.5 and "hook_t" at z 4.2, so a mix-up of
    // the two would show.
    write_model("hooked", body_recipe(join(REAR, {"hook 0 1.2 -3.5", "hook_t 0 1.2 4.2"})));
    write_model("unhooked", body_recipe(REAR));
    // The text is written out here because a trailer has neither front wheels nor linked parts,
    // which the truck text supplies.
    const auto trailer = [this](const std::string& name, const std::string& model) {
        return static_cast<trailer_vehicle_data_u*>(
            load("KviNunit{\ntrailer_vehicle_data : lr." + name + " {\n name: " + name + "\n model: \"/vt/" + model +
                 ".pmd\"\n collision: \"/vt/" + model + ".pmc\"\n rwheel_model: \"/vt/wheel.pmd\"\n}\n}\n"));
    };
    trailer_vehicle_data_u* hooked = trailer("hooked", "hooked");
    trailer_vehicle_data_u* unhooked = trailer("unhooked", "unhooked");
    ASSERT_TRUE(hooked && unhooked);
    // One log serves both trailers, so the count of zero has to be checked before the unhooked one
    // is prepared.
    capture_log_t log;
    hooked->prepare();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << "a trailer needs no front wheels or parts";
    EXPECT_TRUE(hooked->has_models());
    expect_at(hooked->hook_position, 0, 1.2f, -3.5f);
    expect_at(hooked->thook_position, 0, 1.2f, 4.2f);
    EXPECT_EQ(hooked->rwheel_positions.count, 2u);
    unhooked->prepare();
    EXPECT_TRUE(log.contains("Missing hook locator in model unhooked.", message_t::TYPE_ERROR));
    expect_refused(unhooked);
}

}  // namespace
}  // namespace zelvo
