#include "host/sys_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <zlib.h>

#include <climits>
#include <string>

#include "platform/os/os_system.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

TEST(sys_info, kind_names)
{
    struct case_t {
        int kind;
        const char* name;
    };
    const case_t cases[] = {{1, "Linux"}, {2, "Win95"},   {3, "Win98"}, {4, "WinMe"},
                            {5, "WinNT"}, {6, "Win2000"}, {7, "WinXP"}, {11, "Mac"},
                            {12, "OS2"},  {0, "Unknown"}, {8, "Unknown"}, {-1, "Unknown"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(sys_os_kind_name(c.kind), c.name);
    }
}

TEST(sys_info, init_describes_the_system_and_zlib)
{
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    capture_log_t log;
    sys_init();

    int kind = -1, minor = -1, major = -1;
    sys_version(&kind, &minor, &major);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(major, std::stoi(names.release));
    const std::string expected = std::string("Linux version ") + std::to_string(major) + "." +
                                 std::to_string(minor) + " " + names.release;
    EXPECT_EQ(std::string(sys_get_system_string()), expected.substr(0, 63));
    sys_version(nullptr, nullptr, nullptr);

    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries.front().text, "[sys] init ...");
    EXPECT_TRUE(log.contains("[sys] running on x86 system / " + expected.substr(0, 63)));
    EXPECT_EQ(log.entries.back().text, std::string("[sys] using zlib version ") + zlibVersion());
}

TEST(os_system, program_path_is_the_resolved_executable)
{
    char path[PATH_MAX];
    ASSERT_TRUE(os_program_path(path, sizeof path));
    char expected[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", expected), nullptr);
    EXPECT_STREQ(path, expected);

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
    EXPECT_EQ(release.substr(0, release.find('.')), std::to_string(version.major));
    EXPECT_FALSE(os_version(nullptr));
}

}  // namespace
}  // namespace zelvo
