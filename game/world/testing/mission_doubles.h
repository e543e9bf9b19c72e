// Stand-ins for what the mission items talk to in a game beside the mission manager: the
// player's truck with its HUD, the maker of the generic jobs and the job's trailer; and a
// mission item that stands for the quest point. Each records what it was asked, in order,
// into one shared journal, so that a test can check the order of the calls across them.
// A test gives the truck and the job maker to a real mission manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/render/packets/unit_ref.h"
#include "game/world/points/mission_item.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// Stands for the quest point: a mission item with one node that counts its
// start_mission calls. Registered by the tests that make it; its clone gives nothing.
class test_quest_item_u : public mission_item_u {
    ZX_UNIT(test_quest_item_u, mission_item_u);

    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t) const override { return node.get(); }
    void set_node(uint32_t, node_item_u* to) override { node.set(to); }
    void start_mission() override { ++missions_started; }
    uint32_t reserved_query() override { return 0; }

    unit_ref_t<node_item_u> node;
    int missions_started = 0;
};

// The calls in order, one line each ("brake 1", "hint show", "drop", "message @@key@@ 10"
// ...).
struct mission_journal_t {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    // The lines so far, emptied.
    std::vector<std::string> take();
};

// The player's truck with its vehicle and HUD; the calls the mission items make are
// journalled, the missions' own are kept in fields.
class test_mission_truck_t : public mission_truck_t {
public:
    explicit test_mission_truck_t(mission_journal_t* journal) : journal_(journal) {}
    float get_points() const override { return points; }
    void add_points(float amount) override { points += amount; }
    void add_money(float amount) override { money += amount; }
    void set_parking_brake(bool is_engaged) override;
    bool has_vehicle() const override { return vehicle; }
    float get_vehicle_damage() const override { return damage; }
    void set_vehicle_placement(const placement_t& to) override { placement = to; }
    model_desc_u* get_vehicle_model() const override { return nullptr; }
    placement_t get_vehicle_placement() const override { return placement; }
    void stop_vehicle() override;
    bool has_hud() const override { return hud; }
    void show_hud_message(const string& text, float seconds) override;
    void show_mission_time(bool) override {}
    void set_mission_time(float) override {}
    void show_action_hint(kdop_item_u* item) override;
    void hide_action_hint(kdop_item_u* item) override;
    void set_hud_visible(bool is_visible) override;
    // What the cargo missions ask of the truck; the points never ask it.
    void set_vehicle_damage(float) override {}
    float get_tank() const override { return 1.0f; }
    void set_tank(float) override {}
    bool is_engine_running() const override { return false; }
    bool is_parking_brake_engaged() const override { return false; }
    int get_gear() const override { return 0; }
    bool has_trailer() const override { return trailer; }
    void add_quest_passed() override {}
    void add_special_offer_income(float) override {}
    unit_base_t* take_vehicle() override { return nullptr; }
    void replace_truck(unit_base_t* vehicle_data, const placement_t& at) override;
    void set_vehicle(unit_base_t*) override {}
    void on_vehicle_changed() override {}
    void load_interior() override {}
    void create_driver() override {}
    float get_vehicle_speed_kmh() const override { return 0.0f; }
    void set_vehicle_light_flags(uint32_t) override {}
    void clear_vehicle_light_flags(uint32_t) override {}
    mission_job_statistics_t get_job_statistics() const override { return {}; }
    void set_job_statistics(const mission_job_statistics_t&) override {}
    // The service points' operations: journalled ("refuel", "fine 10000" ...); the
    // amounts are the truck's own rules, not the stand-in's.
    float get_money() const override { return money; }
    void refuel() override { journal_->add("refuel"); }
    void pay_damage() override { journal_->add("repair"); }
    void pay_hotel() override { journal_->add("hotel"); }
    uint32_t get_scales_fine() const override { return scales_fine; }
    void pay_fine(uint32_t amount) override { journal_->add("fine " + std::to_string(amount)); }

    placement_t placement;
    float points = 0.0f;
    float money = 0.0f;
    float damage = 0.0f;
    uint32_t scales_fine = 0;
    bool trailer = false;
    unit_base_t* replaced_by = nullptr;  // the vehicle data of the last replace_truck
    bool vehicle = true;
    bool hud = true;
    bool parking_brake = false;
    bool hud_visible = false;
    kdop_item_u* hint_item = nullptr;  // the item whose hint is shown; null for none

private:
    mission_journal_t* journal_;
};

class test_mission_trailer_t : public mission_trailer_t {
public:
    explicit test_mission_trailer_t(mission_journal_t* journal) : journal_(journal) {}
    vec3_t get_size() const override { return size; }
    void set_placement(const placement_t& to) override;
    void drop_to_ground() override;

    vec3_t size{2.5f, 4.0f, 12.0f};
    placement_t placement;
    bool is_dropped = false;

private:
    mission_journal_t* journal_;
};

// A job as start_job was given it, its texts and units kept.
struct recorded_job_t {
    mission_job_t job;
    std::string face;
};

// The maker of the generic jobs: a started job becomes the manager's current mission as a
// bare base mission; its trailers are stand-ins.
class test_job_maker_t : public mission_job_maker_t {
public:
    explicit test_job_maker_t(mission_journal_t* journal) : journal_(journal) {}
    // Records the job; the manager then has a current mission.
    bool start_job(const mission_job_t& job) override;
    // A new trailer (null when refuses_trailer), kept by the maker.
    mission_trailer_t* create_trailer(unit_base_t* trailer_data, bool is_overweight) override;

    mission_manager_u* manager = nullptr;
    bool refuses_trailer = false;
    std::vector<recorded_job_t> jobs;
    unit_base_t* trailer_data = nullptr;
    std::unique_ptr<test_mission_trailer_t> trailer;

private:
    mission_journal_t* journal_;
};

// Gives manager a current mission (a new base mission) or none.
void set_test_mission(mission_manager_u* manager, bool has_mission);

}  // namespace zelvo

#pragma GCC visibility pop
