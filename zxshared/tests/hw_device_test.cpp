// The device base: what a new device holds and what the base operations do.
#include "zxshared/hw/hw_device.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(hw_device, new_device_is_shut_down_without_kind_name_or_detection)
{
    hw_device_t device;
    EXPECT_EQ(device.state, hw_device_t::STATE_SHUT_DOWN);
    // The number is checked beside the name, so renumbering the states fails here.
    EXPECT_EQ(device.state, 2);
    EXPECT_EQ(device.kind, 0);
    EXPECT_FALSE(device.detected);
    EXPECT_EQ(device.name, nullptr);
    EXPECT_EQ(device.reserved, nullptr);
}

TEST(hw_device, base_neither_detects_nor_starts_and_its_state_operations_set_the_state)
{
    hw_device_t* device = new hw_device_t();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->detect());
    EXPECT_FALSE(device->init());
    EXPECT_EQ(device->state, hw_device_t::STATE_SHUT_DOWN);  // a failed init starts nothing

    // A step calls one operation through a member pointer and gives the state expected afterwards.
    struct step_t {
        void (hw_device_t::*operation)();
        int state;
    };
    // The order matters, since each step starts from the state the last one left. handler comes
    // once after suspend and once after shutdown, and must leave 1 and 2 as they are.
    const step_t steps[] = {{&hw_device_t::revive, 0},   {&hw_device_t::suspend, 1},
                            {&hw_device_t::handler, 1},  {&hw_device_t::revive, 0},
                            {&hw_device_t::shutdown, 2}, {&hw_device_t::handler, 2}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Names the failing step, as all steps share the same check.
        SCOPED_TRACE(i);
        (device->*steps[i].operation)();
        EXPECT_EQ(device->state, steps[i].state);
    }
    delete device;
}

}  // namespace
}  // namespace zelvo
