/*
 * Starting a job makes the mission current in the manager first and only then fills it with the
 * job, so a failed start is undone through the manager. The trailer comes in a second call, which
 * looks the mission up again as the manager's current one.
 */
#include "game/management/missions/generic_jobs.h"

#include "game/management/missions/generic_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "zxcore/log/message.h"

namespace zelvo {

bool generic_jobs_t::start_job(const mission_job_t& job)
{
    unit_base_t* unit = generic_mission_ctrl_u::create_instance(manager_->get_system());
    if (!unit) {
        error("[mission] The job's mission could not be made.");
        return false;
    }
    auto* mission = static_cast<generic_mission_ctrl_u*>(unit);
    // From here the manager owns the unit; that is why the failure path below goes through the
    // manager and does not release the unit itself.
    manager_->set_current_mission(mission);
    if (mission->start(job.cargo, job.source, job.destination, job.reward, job.time_limit_s, job.is_overweight,
                       job.face)) {
        return true;
    }
    manager_->destroy_current_mission();
    return false;
}

mission_trailer_t* generic_jobs_t::create_trailer(unit_base_t* trailer_data, bool is_overweight)
{
    // The current mission may be of another kind, such as a cargo quest; the cast then gives null
    // and no trailer is made.
    auto* mission = dynamic_cast<generic_mission_ctrl_u*>(manager_->current_mission);
    if (!mission || !mission->is_alive()) {
        error("[mission] There is no job to make a trailer for.");
        return nullptr;
    }
    return mission->create_trailer(trailer_data, is_overweight);
}

}  // namespace zelvo
