/*
 * Checks the answers of the input device base class, used directly with no driver behind it, and
 * the helper that copies names into fixed buffers. The first test goes through the base's calls on
 * one device; the second gives inp_copy_name a short, a zero-sized and a null buffer.
 */
#include "inputbase/inp_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zelvo {
namespace {

TEST(inp_device, base_answers_as_a_device_without_joysticks_or_effects)
{
    inp_device_t device;
    EXPECT_EQ(device.kind, hw_device_t::KIND_INPUT);
    EXPECT_EQ(device.state, hw_device_t::STATE_SHUT_DOWN);
    EXPECT_FALSE(device.init());
    device.set_active(true);
    device.poll();
    const int32_t parameters[INP_FORCE_PARAMETER_COUNT] = {};
    EXPECT_EQ(device.force_create(0, 73), -1);
    EXPECT_FALSE(device.force_change(0, 1, parameters));
    EXPECT_FALSE(device.force_destroy(0, 1));
    EXPECT_FALSE(device.force_stop(0, 1));
    EXPECT_FALSE(device.force_play(0, 1, 1, 0));
    EXPECT_FALSE(device.reserved());
    EXPECT_EQ(device.joystick_count(), 0);
    EXPECT_FALSE(device.set_dead_zone(0, 0.5f, INP_DEAD_ZONE_ALL_AXES, 1));
    EXPECT_FLOAT_EQ(device.get_dead_zone(0, 0), -1.0f);
    EXPECT_EQ(device.capabilities(0), 0);

    char name[8];
    // Filled with 'x' first, so that an empty string can only come from the call writing the
    // terminator.
    std::memset(name, 'x', sizeof name);
    device.joystick_name(0, name, sizeof name);
    EXPECT_STREQ(name, "");
    std::memset(name, 'x', sizeof name);
    device.axis_name(0, 2, name, sizeof name);
    EXPECT_STREQ(name, "");
}

TEST(inp_device, names_are_cut_to_the_buffer_and_never_written_past_it)
{
    char buffer[6] = "abcde";
    // Size 4 holds three characters and the terminator: "joystick" becomes "joy", and the 'e'
    // behind stays.
    inp_copy_name("joystick", buffer, 4);
    EXPECT_STREQ(buffer, "joy");
    EXPECT_EQ(buffer[4], 'e');
    inp_copy_name("pad", buffer, 0);
    EXPECT_STREQ(buffer, "joy");
    inp_copy_name(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    // Passes by returning.
    inp_copy_name("pad", nullptr, 4);
}

}  // namespace
}  // namespace zelvo
