#include "game/ui/dialogs/tests/career_truck.h"

#include <algorithm>

namespace zelvo {

ZX_UNIT_DEFINE(career_test_truck_u);

void career_test_truck_u::hire_driver(driver_data_u* driver)
{
    hired.push_back(driver);
    driver->add_ref();
    hired_drivers.append(driver);
}

void career_test_truck_u::fire_driver(driver_data_u* driver)
{
    hired.erase(std::find(hired.begin(), hired.end(), driver));
    for (unsigned i = 0; i < hired_drivers.get_count(); ++i) {
        if (hired_drivers[i] != driver) continue;
        hired_drivers.remove(i);
        unit_base_t::release_link(driver);
        return;
    }
}

void career_test_truck_u::fire_all()
{
    while (!hired.empty()) fire_driver(hired.back());
}

}  // namespace zelvo
