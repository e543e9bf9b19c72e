// Runs before the core library is started: the first slot call must detect the processor,
// fill every slot and then run the chosen function with the caller's arguments.
#include <gtest/gtest.h>

#include "zxcore/system/alloc.h"
#include "zxcore/system/dispatch.h"

using namespace zelvo;

namespace {

bool slots_filled_before_main = false;
float quotient_before_main = 0;

// A static initialiser of another module that uses a slot.
struct early_user_t {
    early_user_t()
    {
        const div_fn trampoline = div_acc;
        quotient_before_main = div_acc(7.0f, 2.0f);
        slots_filled_before_main = div_acc != trampoline && sqrt_rgh != nullptr && zxcore_system_new == nullptr;
    }
} early_user;

}  // namespace

TEST(dispatch_before_init, first_call_detects_and_passes_the_arguments_on)
{
    EXPECT_TRUE(slots_filled_before_main);
    EXPECT_EQ(quotient_before_main, 3.5f);
    EXPECT_EQ(sqrt_acc(16.0f), 4.0f);
}

TEST(dispatch_before_init, colour_streams_leave_the_destination_untouched)
{
    uint32_t destination[3] = {1, 2, 3};
    const uint32_t a[3] = {9, 9, 9}, b[3] = {7, 7, 7};
    rgb_stream_add(destination, a, b, 3);
    rgb_stream_scaled_add(destination, a, b, 3, 0.5f);
    rgb_stream_scale_const(destination, a, 0xFFFFFFFFu, 3);
    EXPECT_EQ(destination[0], 1u);
    EXPECT_EQ(destination[2], 3u);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
