// The program's own path and the system's version, as the platform layer reports them.
#include "platform/os/os_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace zelvo {
namespace {

TEST(os_system, program_path_is_the_resolved_executable)
{
    char path[PATH_MAX];
    ASSERT_TRUE(os_program_path(path, sizeof path));
    char expected[PATH_MAX];
    // /proc/self/exe is a link; realpath follows it, so both sides are compared as resolved paths.
    ASSERT_NE(realpath("/proc/self/exe", expected), nullptr);
    EXPECT_STREQ(path, expected);

    // Starts non-empty so that the empty string afterwards proves that the failed call cleared it;
    // four bytes can't hold the path.
    char tiny[4] = "abc";
    EXPECT_FALSE(os_program_path(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
    EXPECT_FALSE(os_program_path(nullptr, 0));
}

TEST(os_system, version_numbers_come_from_the_release)
{
    os_version_t version;
    ASSERT_TRUE(os_version(&version));
    EXPECT_STREQ(version.system_name, "Linux");
    const std::string release = version.release;
    // A release of "6.1.0" gives "6", the text before the first dot, which must match the major
    // number.
    EXPECT_EQ(release.substr(0, release.find('.')), std::to_string(version.major));
    EXPECT_FALSE(os_version(nullptr));
}

}  // namespace
}  // namespace zelvo
