// The cargo and tutorial tests' fixture and its stand-ins.
//
// Over the mission tests' fixture: the trailer classes "trailer_actor" and
// "trailer_double_actor" bound to recording stand-ins, a vehicle unit that records what is
// done to the player's own truck, the parameter packets, a real physics scene in the
// world controller, the marker models ("/model/point/unload.pmd" and "generic.pmd", the
// geometry and animation of the model fixtures) and the box ("/model/misc/box.pmd" with
// its collision of one 0.5 m box) written by the model writer.
#pragma once

#include <gtest/gtest.h>

#include "game/management/missions/cargo_mission_ctrl.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/tests/mission_fixture.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_physics_server_t;
class physics_scene_t;

namespace mission_testing {

// The trailer: answers what the test sets, counts what it is asked.
class trailer_actor_u : public unit_t, public mission_trailer_link_t {
    ZX_UNIT(trailer_actor_u, unit_t);

    bool setup(physics_scene_t* s, unit_base_t* d, unit_base_t* second) override
    {
        scene = s, data = d, second_data = second;
        return setup_answer;
    }
    vec3_t get_size() const override { return size; }
    placement_t get_world_placement() const override { return placement; }
    void set_world_placement(const placement_t& p) override { placement = p, ++placements; }
    void drop_to_ground() override { ++drops; }
    placement_t get_axle_placement() const override { return axle; }
    bool is_hitched() const override { return hitched; }
    float get_damage() const override { return damage; }
    void set_damage(float d) override { damage = d; }
    bool is_second_lost() const override { return second_lost; }
    void update_trailer() override { ++updates; }
    void render_trailer(bool is_main) override { renders += is_main ? 1 : 0; }
    void render_trailer_extra() override { ++extra_renders; }
    void set_overweight(bool is) override { overweight = is; }
    void remove_decal_receiver(const void* receiver) override { removed_receiver = receiver; }

    static bool setup_answer;          // what setup answers
    static trailer_actor_u* last;      // the trailer made last (not counted)

    explicit trailer_actor_u(unit_system_t* system) : unit_t(system) { last = this; }

    physics_scene_t* scene = nullptr;
    unit_base_t* data = nullptr;
    unit_base_t* second_data = nullptr;
    vec3_t size{2.4f, 2.6f, 8.0f};
    placement_t placement;
    placement_t axle;
    int placements = 0;
    int drops = 0;
    bool hitched = false;
    float damage = 0.0f;
    bool second_lost = false;
    int updates = 0;
    int renders = 0;
    int extra_renders = 0;
    bool overweight = false;
    const void* removed_receiver = nullptr;
};

class trailer_double_actor_u : public trailer_actor_u {
    ZX_UNIT(trailer_double_actor_u, trailer_actor_u);
};

// The player's own vehicle: its calls go to the truck's list.
class test_vehicle_u : public unit_t, public mission_vehicle_link_t {
    ZX_UNIT(test_vehicle_u, unit_t);

    void set_vehicle_position(const vec3_t& p) override;
    void set_vehicle_placement(const placement_t& p) override;
    placement_t placed;  // the last placement given
    void freeze() override { calls->push_back("freeze"); }
    void unfreeze() override { calls->push_back("unfreeze"); }
    void drop_to_ground() override { calls->push_back("drop"); }
    void stop_motion() override { calls->push_back("stop"); }

    std::vector<std::string>* calls = nullptr;
};

// A turn of degrees about y.
inline quat_t turned(float degrees)
{
    quat_t q;
    q.set(vec3_t(0, 1, 0), degrees);
    return q;
}

// got equals want within 1e-4 on each axis.
inline void expect_near(const vec3_t& got, const vec3_t& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

}  // namespace mission_testing

class cargo_test : public mission_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A quest with a trailer data unit (none with has_trailer false), the reward, its
    // success and fail chats, listed as unfinished.
    quest_data_u* make_cargo_quest(float reward = 10000.0f, bool has_trailer = true);
    // A new mission of the class made the manager's current mission.
    template <class MISSION>
    MISSION* begin()
    {
        MISSION* made = static_cast<MISSION*>(MISSION::create_instance(system));
        manager->set_current_mission(made);
        return made;
    }
    // The manager's current mission as MISSION, or null.
    template <class MISSION>
    MISSION* current() const
    {
        return dynamic_cast<MISSION*>(manager->current_mission);
    }
    // Gives the truck an own vehicle unit of the test.
    mission_testing::test_vehicle_u* give_own_vehicle();
    mission_testing::trailer_actor_u* trailer() const { return mission_testing::trailer_actor_u::last; }

    physics_scene_t* scene = nullptr;
    chat_data_u* success_chat = nullptr;
    chat_data_u* fail_chat = nullptr;
    std::unique_ptr<mounted_folder_t> misc;  // "/model/misc"

private:
    ode_physics_server_t* server_ = nullptr;
    unsigned quests_ = 0;
    std::unique_ptr<mounted_folder_t> points_;
};

}  // namespace zelvo

#pragma GCC visibility pop
