// The drivers the player has hired: counted links in the saved hired_drivers list.
#include "game/actors/game_actor.h"

#include "game/management/world_data_units.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

// The one cached vector is rebuilt on every call, so a reference returned earlier shows the new
// contents too. The view takes no references of its own.
const std::vector<driver_data_u*>& game_actor_u::get_hired_drivers() const
{
    hired_view_.clear();
    for (unit_base_t* unit : hired_drivers) {
        if (!unit || !unit->is_alive()) continue;
        if (!unit_system_t::inherits_from(unit->get_descriptor(), &driver_data_u::unit_descriptor)) continue;
        hired_view_.push_back(static_cast<driver_data_u*>(unit));
    }
    return hired_view_;
}

void game_actor_u::hire_driver(driver_data_u* driver)
{
    if (!driver) return;
    // This reference belongs to the list entry, and fire_driver gives it back. Hiring twice makes
    // two entries.
    driver->add_ref();
    hired_drivers.append(driver);
}

void game_actor_u::fire_driver(driver_data_u* driver)
{
    for (unsigned i = 0; i < hired_drivers.get_count(); ++i) {
        if (hired_drivers[i] != driver) continue;
        // The entry goes before its reference, so the list never points at a driver the release
        // may have destroyed.
        hired_drivers.remove(i);
        unit_base_t::release_link(driver);
        return;
    }
}

}  // namespace zelvo
