// Stand-ins for what the mission items talk to in a game: the player's truck with its
// HUD, the mission manager with its job controller, and the job's trailer; and a mission
// item that stands for the quest point. Each records
// what it was asked, in order, into one shared journal, so that a test can check the order
// of the calls across them. mission_links_scope_t installs them as the module-wide links
// for one test and takes them away again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/render/packets/unit_ref.h"
#include "game/world/points/mission_item.h"
#include "game/world/points/mission_links.h"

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

// The calls in order, one line each ("brake 1", "hint show", "drop" ...).
struct mission_journal_t {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    // The lines so far, emptied.
    std::vector<std::string> take();
};

class test_mission_player_t : public mission_player_t {
public:
    explicit test_mission_player_t(mission_journal_t* journal) : journal_(journal) {}
    placement_t get_vehicle_placement() const override { return placement; }
    float get_points() const override { return points; }
    void set_parking_brake(bool on) override;
    void stop_motion() override;
    void show_action_hint(kdop_item_u* item) override;
    void hide_action_hint(kdop_item_u* item) override;
    void set_hud_visible(bool visible) override;

    placement_t placement;
    float points = 0.0f;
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

class test_mission_manager_t : public mission_manager_link_t {
public:
    explicit test_mission_manager_t(mission_journal_t* journal) : journal_(journal) {}
    bool has_current_mission() const override { return has_mission; }
    void enter_mission_camera() override;
    uint32_t get_point_count() const override { return uint32_t(points.size()); }
    mission_point_item_u* get_point(uint32_t index) const override
    {
        return index < points.size() ? points[index] : nullptr;
    }
    // Records the job; the manager then has a current mission.
    bool start_job(const mission_job_t& job) override;
    // A new trailer (null when refuses_trailer), kept by the manager.
    mission_trailer_t* create_trailer(unit_base_t* trailer_data, bool is_overweight) override;

    bool has_mission = false;
    bool refuses_trailer = false;
    std::vector<mission_point_item_u*> points;
    std::vector<recorded_job_t> jobs;
    unit_base_t* trailer_data = nullptr;
    std::unique_ptr<test_mission_trailer_t> trailer;

private:
    mission_journal_t* journal_;
};

// Installs player and manager (either may be null) as the links; the destructor clears
// both links.
class mission_links_scope_t {
public:
    mission_links_scope_t(mission_player_t* player, mission_manager_link_t* manager);
    ~mission_links_scope_t();
    mission_links_scope_t(const mission_links_scope_t&) = delete;
    mission_links_scope_t& operator=(const mission_links_scope_t&) = delete;
};

}  // namespace zelvo

#pragma GCC visibility pop
