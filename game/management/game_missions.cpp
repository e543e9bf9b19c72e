// The game controller's side of the missions: its mission manager, whether a quest
// mission runs, and the segments the running mission lets go of.
#include "game/management/game_ctrl_unit.h"

#include "game/actors/game_actor.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"

namespace zelvo {

namespace {

// The class of the generic jobs, which are no quests.
constexpr char GENERIC_MISSION_CLASS[] = "generic_mission_ctrl";

}  // namespace

mission_manager_u* game_ctrl_u::get_mission_manager() const
{
    unit_base_t* unit = mission_manager.get();
    if (!unit || !unit->is_alive()) return nullptr;
    return dynamic_cast<mission_manager_u*>(unit);
}

bool game_ctrl_u::is_on_mission() const
{
    const mission_manager_u* missions = get_mission_manager();
    const base_mission_ctrl_u* mission = missions ? missions->current_mission : nullptr;
    if (!mission || !mission->is_alive()) return false;
    const unit_system_t* system = get_system();
    const unit_descriptor_t* generic = system ? system->find_unit_type(string(GENERIC_MISSION_CLASS)) : nullptr;
    return !generic || !unit_system_t::inherits_from(mission->get_descriptor(), generic);
}

void game_ctrl_u::on_segment_removed(segment_t* segment)
{
    base_ctrl_u::on_segment_removed(segment);
    if (game_actor_u* truck = get_game_actor()) truck->remove_decal_receiver(segment);
    mission_manager_u* missions = get_mission_manager();
    if (missions && missions->current_mission) missions->current_mission->remove_decal_receiver(segment);
}

}  // namespace zelvo
