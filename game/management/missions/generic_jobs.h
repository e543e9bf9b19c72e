// The maker of the generic jobs: how a mission point starts the job the player took.
//
// Every mission manager has one and offers it as its job maker: start_job makes a new
// generic mission the manager's current mission and starts it with the job; create_trailer
// then makes that mission's trailer for the point to place.
#pragma once

#include "game/management/missions/mission_links.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_manager_u;

// A member of its mission manager, working on it.
class generic_jobs_t : public mission_job_maker_t {
public:
    explicit generic_jobs_t(mission_manager_u* manager) : manager_(manager) {}

    // A new "generic_mission_ctrl" in the manager's unit system becomes the current
    // mission (the one before destroyed) and is started with job; false, with nothing
    // left running, when it cannot be made or started.
    bool start_job(const mission_job_t& job) override;
    // The current job's trailer (generic_mission_ctrl_u::create_trailer); null without a
    // current job.
    mission_trailer_t* create_trailer(unit_base_t* trailer_data, bool is_overweight) override;

private:
    mission_manager_u* manager_;
};

}  // namespace zelvo

#pragma GCC visibility pop
