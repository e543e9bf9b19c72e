// The mission item tests' fixture: the point items' fixture with the mission point class,
// the mission data classes, the missions and the trailer data registered, the world a game
// controller with its mission manager, which holds the stand-ins of the truck and the job
// maker (mission_doubles.h), and helpers that make named companies, cargos, trailers and
// conversation steps.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "game/management/mission_data_units.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/testing/mission_doubles.h"
#include "points_fixture.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_test : public points_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The world becomes a new game controller with a new mission manager holding the truck
    // and the job maker, or a plain world controller without them (as the editor's); call
    // before adding nodes and items. SetUp makes the game.
    void become_game();
    void become_editor();
    // Empties the manager's list of mission points and points.
    void clear_points();
    // A named unit of class T ("company.alpha"), held by the test until its end.
    template <class T>
    T* named(const std::string& name)
    {
        T* unit = static_cast<T*>(T::create_instance(system));
        EXPECT_TRUE(unit->set_name(string(name.c_str())));
        unit->add_ref();  // the test's own, so that no garbage pass takes it
        units_.push_back(unit);
        return unit;
    }
    // A cargo "cargo.<name>" carried by a trailer of that many game points.
    cargo_data_u* cargo(const std::string& name, float game_points);
    // A company "company.<name>" that sends out and receives in.
    company_data_u* company(const std::string& name, const std::vector<cargo_data_u*>& out,
                            const std::vector<cargo_data_u*>& in);
    // A conversation step "chat.<name>".
    chat_data_u* step(const std::string& name, int32_t type, float probability = 1.0f, const char* message = "");
    // A mission point of the world on a new node 0 at position, with company; listed by the
    // mission manager and in points.
    mission_point_item_u* point_at(const vec3_t& position, company_data_u* owner);

    mission_journal_t journal;
    test_mission_truck_t player{&journal};
    test_job_maker_t maker{&journal};
    mission_manager_u* missions = nullptr;  // the game's; null in the editor
    std::vector<mission_point_item_u*> points;

private:
    std::vector<unit_base_t*> units_;
};

// Appends link to a unit's link array.
void add_link(array_dyn_t<unit_base_t*>* links, unit_base_t* unit);

}  // namespace zelvo

#pragma GCC visibility pop
