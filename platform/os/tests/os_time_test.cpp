// Clocks of the platform layer.
#include <gtest/gtest.h>

#include "platform/os/os_time.h"

namespace zelvo {
namespace {

TEST(platform_sleep, sleeps_at_least_the_time_asked)
{
    const uint64_t start = os_time_us();
    os_sleep_ms(2);
    EXPECT_GE(os_time_us() - start, 2000u);
    os_sleep_ms(0);
}

}  // namespace
}  // namespace zelvo
