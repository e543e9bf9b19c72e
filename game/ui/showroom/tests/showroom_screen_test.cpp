// The showroom drawn by the "gl" driver: the sample room with the sample truck at rest on
// its plate and its reflection in the floor.
#include <gtest/gtest.h>

#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_comp_vehicle.h"

namespace zelvo {
namespace {

using showroom_screen = showroom_world_on<ui_screen_harness>;

TEST_F(showroom_screen, a_truck_on_its_plate_with_its_reflection)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_vehicle_t* v = turntable(window);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->show_truck(0));
    run(2.0, 0.05);
    expect_screenshot("showroom_vehicle");
}

}  // namespace
}  // namespace zelvo
