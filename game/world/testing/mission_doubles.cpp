#include "game/world/testing/mission_doubles.h"

#include "game/world/network/node_item.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(test_quest_item_u);

unit_base_t* test_quest_item_u::clone() const
{
    return nullptr;
}

void test_quest_item_u::destroy()
{
    node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

std::vector<std::string> mission_journal_t::take()
{
    std::vector<std::string> out;
    out.swap(lines);
    return out;
}

void test_mission_player_t::set_parking_brake(bool on)
{
    parking_brake = on;
    journal_->add(on ? "brake 1" : "brake 0");
}

void test_mission_player_t::stop_motion()
{
    journal_->add("stop");
}

void test_mission_player_t::show_action_hint(kdop_item_u* item)
{
    hint_item = item;
    journal_->add("hint show");
}

void test_mission_player_t::hide_action_hint(kdop_item_u* item)
{
    if (hint_item == item) hint_item = nullptr;
    journal_->add("hint hide");
}

void test_mission_player_t::set_hud_visible(bool visible)
{
    hud_visible = visible;
    journal_->add(visible ? "hud 1" : "hud 0");
}

void test_mission_trailer_t::set_placement(const placement_t& to)
{
    placement = to;
    journal_->add("place");
}

void test_mission_trailer_t::drop_to_ground()
{
    is_dropped = true;
    journal_->add("drop");
}

void test_mission_manager_t::enter_mission_camera()
{
    journal_->add("camera");
}

bool test_mission_manager_t::start_job(const mission_job_t& job)
{
    jobs.push_back({job, job.face ? job.face : ""});
    jobs.back().job.face = nullptr;
    has_mission = true;
    journal_->add("job");
    return true;
}

mission_trailer_t* test_mission_manager_t::create_trailer(unit_base_t* data, bool is_overweight)
{
    journal_->add(is_overweight ? "trailer overweight" : "trailer");
    if (refuses_trailer) return nullptr;
    trailer_data = data;
    trailer = std::make_unique<test_mission_trailer_t>(journal_);
    return trailer.get();
}

mission_links_scope_t::mission_links_scope_t(mission_player_t* player, mission_manager_link_t* manager)
{
    mission_links().player = player;
    mission_links().missions = manager;
}

mission_links_scope_t::~mission_links_scope_t()
{
    mission_links().player = nullptr;
    mission_links().missions = nullptr;
}

}  // namespace zelvo
