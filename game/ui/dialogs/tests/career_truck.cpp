/*
 * Lets the test truck's hired drivers go, last first, until none is left.
 */
#include "game/ui/dialogs/tests/career_truck.h"

namespace zelvo {

ZX_UNIT_DEFINE(career_test_truck_u);

void career_test_truck_u::fire_all()
{
    while (!get_hired_drivers().empty()) fire_driver(get_hired_drivers().back());
}

}  // namespace zelvo
