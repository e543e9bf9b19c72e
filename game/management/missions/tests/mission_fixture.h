// The mission tests' fixture and its stand-ins.
//
// Over the world tests' fixture: a mission manager in the test's unit system with a
// recording truck and an intro camera that counts its starts, the controller's item classes for quest points (type 13) and mission
// points (type 5) bound to recording stand-ins, the message box and the one-shot sounds
// recorded, a game process whose frame time the test sets, and helpers that make quests
// and chats with unit names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/world/items/item_factory.h"
#include "game/world/testing/world_fixture.h"
#include "soundbase/sound_unit.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// A quest point that records what the missions do with it.
class test_quest_point_u : public kdop_item_u, public quest_point_link_t {
    ZX_UNIT(test_quest_point_u, kdop_item_u);

    uint32_t get_type() const override { return ITEM_TYPE_QUEST_POINT; }
    quest_data_u* get_quest() const override { return quest; }
    void set_quest(quest_data_u* q) override { quest = q; }
    void set_active(bool is_active) override { active = is_active; }
    void set_chat(chat_data_u* c) override { chat = c; }
    void set_avatar(const string& a) override { avatar = a.c_str(); }
    void set_final(bool is_final) override { final = is_final; }
    void set_amounts(float p, float q) override { paid = p, penalty = q; }
    void add_reward_line(const string& line) override { lines.push_back(line.c_str()); }
    void show_chat() override { ++shows, chat_open = true; }
    bool is_chat_open() const override { return chat_open; }

    quest_data_u* quest = nullptr;  // not counted: the tests' quests outlive the points
    chat_data_u* chat = nullptr;
    bool active = false;
    bool final = false;
    bool chat_open = false;
    int shows = 0;
    float paid = -1.0f;
    float penalty = -1.0f;
    std::string avatar;
    std::vector<std::string> lines;
};

// A mission point that counts the searches for its city.
class test_mission_point_u : public kdop_item_u, public mission_point_link_t {
    ZX_UNIT(test_mission_point_u, kdop_item_u);

    uint32_t get_type() const override { return ITEM_TYPE_MISSION_POINT; }
    void assign_nearest_city() override { ++city_searches; }

    int city_searches = 0;
};

// The intro camera: counts its starts.
class test_intro_camera_u : public unit_t, public mission_camera_link_t {
    ZX_UNIT(test_intro_camera_u, unit_t);

    void start_intro() override { ++starts; }

    int starts = 0;
};

// The player's truck: records every call.
class test_truck_t : public mission_truck_t {
public:
    float get_points() const override { return points; }
    void add_points(float amount) override { points += amount, added_points.push_back(amount); }
    void add_money(float amount) override { money += amount, payments.push_back(amount); }
    void set_parking_brake(bool is_engaged) override { brake = is_engaged, ++brake_calls; }
    bool has_vehicle() const override { return vehicle; }
    float get_vehicle_damage() const override { return damage; }
    void set_vehicle_placement(const placement_t& p) override { placement = p, ++placements; }
    model_desc_u* get_vehicle_model() const override { return model; }
    void stop_vehicle() override {}
    bool has_hud() const override { return hud; }
    void show_hud_message(const string& text, float seconds) override
    {
        messages.push_back(std::string(text.c_str()) + " " + std::to_string(int(seconds)));
    }
    void show_mission_time(bool is_shown) override { time_shown = is_shown; }
    void set_mission_time(float seconds) override { mission_time = seconds; }
    placement_t get_vehicle_placement() const override { return vehicle_placement; }
    void set_vehicle_damage(float d) override { damage = d, calls.push_back("damage " + std::to_string(d)); }
    float get_tank() const override { return tank; }
    void set_tank(float level) override { tank = level, calls.push_back("tank " + std::to_string(level)); }
    bool is_engine_running() const override { return engine; }
    bool is_parking_brake_engaged() const override { return brake; }
    int get_gear() const override { return gear; }
    bool has_trailer() const override { return trailer; }
    void add_quest_passed() override { ++quests_passed; }
    void add_special_offer_income(float income) override { special_income += income; }
    unit_base_t* take_vehicle() override;
    void replace_truck(unit_base_t* data, const placement_t& p) override;
    void set_vehicle(unit_base_t* unit) override;
    void on_vehicle_changed() override { calls.push_back("relink"); }
    void load_interior() override { calls.push_back("interior"); }
    void create_driver() override { calls.push_back("driver"); }
    // Releases the vehicle units the truck holds.
    void release_vehicles();
    void show_action_hint(kdop_item_u*) override {}
    void hide_action_hint(kdop_item_u*) override {}
    void set_hud_visible(bool) override {}
    float get_vehicle_speed_kmh() const override { return speed_kmh; }
    void set_vehicle_light_flags(uint32_t bits) override { light_flags |= bits; }
    void clear_vehicle_light_flags(uint32_t bits) override { light_flags &= ~bits; }
    mission_job_statistics_t get_job_statistics() const override { return job_statistics; }
    void set_job_statistics(const mission_job_statistics_t& s) override { job_statistics = s; }
    // The service points' operations; no mission asks them.
    float get_money() const override { return money; }
    void refuel() override {}
    void pay_damage() override {}
    void pay_hotel() override {}
    uint32_t get_scales_fine() const override { return 0; }
    void pay_fine(uint32_t) override {}

    float points = 0.0f;
    float money = 0.0f;
    bool brake = false;
    int brake_calls = 0;
    bool vehicle = true;
    float damage = 0.0f;
    placement_t placement;
    int placements = 0;
    model_desc_u* model = nullptr;
    bool hud = true;
    bool time_shown = true;
    float mission_time = -1.0f;
    std::vector<float> added_points;
    std::vector<float> payments;
    std::vector<std::string> messages;
    placement_t vehicle_placement;
    float tank = 0.5f;
    bool engine = false;
    int gear = 0;
    bool trailer = false;
    int quests_passed = 0;
    float special_income = 0.0f;
    unit_base_t* vehicle_unit = nullptr;  // counted: the vehicle driven
    unit_base_t* lent_data = nullptr;     // not counted: the data replace_truck was given
    std::vector<std::string> calls;       // the lending and restoring calls, in order
    float speed_kmh = 0.0f;
    uint32_t light_flags = 0;
    mission_job_statistics_t job_statistics;
};

// A mission with a cargo damage the test sets.
class test_mission_u : public base_mission_ctrl_u {
    ZX_UNIT(test_mission_u, base_mission_ctrl_u);

    float get_cargo_damage() override { return cargo_damage; }

    float cargo_damage = 0.0f;
};

// What the message box and the sound front end were asked, by the fixture's stand-ins.
struct mission_records_t {
    std::vector<std::string> boxes;   // "caption|text|buttons|default button"
    uint32_t box_result = 0;          // what the box answers
    std::vector<std::string> sounds;  // "path flags tag", one a one-shot made
    std::vector<sound_u*> made;       // the one-shots, each with a reference of the records
};
extern mission_records_t mission_records;

class mission_test : public world_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A quest with the unit name (none for ""), its points and open flag, and as many
    // initial chats.
    quest_data_u* make_quest(const char* name, float game_points = 0.0f, bool open = true, unsigned chats = 1);
    chat_data_u* make_chat();
    // A quest point in the item array with its quest.
    test_quest_point_u* add_quest_point(quest_data_u* quest);
    test_mission_point_u* add_mission_point();
    // A new test mission made the manager's current mission.
    test_mission_u* start_mission();
    // The manager's current mission as the test's class, or null.
    test_mission_u* mission() const;
    // The final point the mission holds now, or null.
    test_quest_point_u* final_point() const;
    // The frame: sets the game process's frame time and runs the manager's update.
    void frame(double seconds = 0.1);

    test_truck_t truck;
    mission_manager_u* manager = nullptr;
    test_intro_camera_u* camera = nullptr;  // the manager's intro camera
    std::unique_ptr<game_proc_t> process;

private:
    std::vector<unit_base_t*> made_;  // the quests and chats, held by the test
    decltype(engine_api_table._snd_create_oneshot) saved_oneshot_ = nullptr;
    const item_type_row_t* saved_rows_ = nullptr;
    unsigned saved_row_count_ = 0;
    mission_message_box_show_fn saved_show_ = nullptr;
    mission_message_box_result_fn saved_result_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
