// Child processes of the platform layer: the exit code of a started child, and a start
// that fails with the system's error number.
#include <gtest/gtest.h>

#include "platform/os/os_process.h"

namespace zelvo {
namespace {

TEST(os_process_test, start_and_wait_give_the_exit_code)
{
    const char* argv[] = {"sh", "-c", "exit 42", nullptr};
    int error_number = -1;
    os_process_t* child = os_process_start("/bin/sh", argv, false, nullptr, &error_number);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(error_number, 0);
    int32_t code = -1;
    EXPECT_TRUE(os_process_wait(child, &code));
    EXPECT_EQ(code, 42);
    // Waited for: the child is gone.
    EXPECT_FALSE(os_process_wait(child, &code));
    os_process_close(child);

    // Without PATH search a bare name is a path in the working directory.
    const char* bare[] = {"sh", nullptr};
    EXPECT_EQ(os_process_start("sh-that-is-not-here", bare, false, nullptr, &error_number), nullptr);
    EXPECT_NE(error_number, 0);
}

}  // namespace
}  // namespace zelvo
