/*
 * Implements the recording truck, trailer, job maker and quest item for tests of mission items.
 * The doubles write to the journal they were given, so one list shows the order of calls across
 * them, while fields keep the last values for direct checks. The job maker also changes the real
 * manager, through set_test_mission, so that a started job leaves it with a current mission.
 */
#include "game/world/testing/mission_doubles.h"

#include "game/management/missions/base_mission_ctrl.h"
#include "game/world/network/node_item.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(test_quest_item_u);

unit_base_t* test_quest_item_u::clone() const
{
    return nullptr;
}

void test_quest_item_u::destroy()
{
    // The node reference is dropped first, while the unit is still whole; the parent's destroy
    // comes last.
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

void test_mission_truck_t::set_parking_brake(bool is_engaged)
{
    parking_brake = is_engaged;
    journal_->add(is_engaged ? "brake 1" : "brake 0");
}

void test_mission_truck_t::stop_vehicle()
{
    journal_->add("stop");
}

void test_mission_truck_t::show_hud_message(const string& text, float seconds)
{
    journal_->add("message " + std::string(text.c_str()) + " " + std::to_string(int(seconds)));
}

void test_mission_truck_t::replace_truck(unit_base_t* vehicle_data, const placement_t& at)
{
    replaced_by = vehicle_data;
    journal_->add(at.position == vec3_t(0, 0, 0) ? "replace at origin" : "replace");
}

void test_mission_truck_t::show_action_hint(kdop_item_u* item)
{
    hint_item = item;
    journal_->add("hint show");
}

void test_mission_truck_t::hide_action_hint(kdop_item_u* item)
{
    // Hiding another item's hint leaves the shown one in place, but the call is journalled either
    // way.
    if (hint_item == item) hint_item = nullptr;
    journal_->add("hint hide");
}

void test_mission_truck_t::set_hud_visible(bool is_visible)
{
    hud_visible = is_visible;
    journal_->add(is_visible ? "hud 1" : "hud 0");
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

bool test_job_maker_t::start_job(const mission_job_t& job)
{
    // The face text is copied and the pointer in the kept job cleared, so the record does not rely
    // on the caller's string staying alive. A null face is kept as an empty string.
    jobs.push_back({job, job.face ? job.face : ""});
    jobs.back().job.face = nullptr;
    set_test_mission(manager, true);
    journal_->add("job");
    return true;
}

mission_trailer_t* test_job_maker_t::create_trailer(unit_base_t* data, bool is_overweight)
{
    journal_->add(is_overweight ? "trailer overweight" : "trailer");
    // Journalled before the refusal, so a refused request still shows in the order of calls.
    if (refuses_trailer) return nullptr;
    trailer_data = data;
    // The maker owns the trailer: a second request destroys the first one, and pointers to it
    // become invalid.
    trailer = std::make_unique<test_mission_trailer_t>(journal_);
    return trailer.get();
}

// Does nothing for a null manager, which lets a job maker without one still record jobs. A mission
// that is already current is kept, not replaced.
void set_test_mission(mission_manager_u* manager, bool has_mission)
{
    if (!manager) return;
    if (!has_mission) {
        manager->destroy_current_mission();
    } else if (!manager->current_mission) {
        unit_system_t* system = manager->get_system();
        manager->set_current_mission(static_cast<base_mission_ctrl_u*>(base_mission_ctrl_u::create_instance(system)));
    }
}

}  // namespace zelvo
