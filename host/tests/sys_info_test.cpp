/*
 * Checks the system names that sys_info gives for fixed kinds, then the report that sys_init makes
 * of the running machine, whose expected text is built from uname and zlibVersion at run time, so
 * no kernel or zlib version is written into the test.
 */
#include "host/sys_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <zlib.h>

#include <iterator>
#include <set>
#include <string>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

TEST(sys_info, every_kind_has_a_name_of_its_own_and_other_values_are_unknown)
{
    const int kinds[] = {SYS_OS_LINUX,   SYS_OS_WIN95, SYS_OS_WIN98, SYS_OS_WINME, SYS_OS_WINNT,
                         SYS_OS_WIN2000, SYS_OS_WINXP, SYS_OS_MAC,   SYS_OS_OS2};
    // A set drops duplicates, so its size equals the number of kinds only if no two share a name.
    std::set<std::string> names;
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string name = sys_os_kind_name(kind);
        EXPECT_NE(name, "Unknown");
        EXPECT_FALSE(name.empty());
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size(kinds));
    // Besides the unknown kind, these are values just outside the named ones.
    for (int other : {int(SYS_OS_UNKNOWN), SYS_OS_WINXP + 1, SYS_OS_MAC - 1, SYS_OS_OS2 + 1, -1}) {
        SCOPED_TRACE(other);
        EXPECT_STREQ(sys_os_kind_name(other), "Unknown");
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
    EXPECT_EQ(kind, SYS_OS_LINUX);
    // stoi stops at the first character that is not a digit, so a release of "6.8.0" gives 6.
    EXPECT_EQ(major, std::stoi(names.release));
    const std::string expected = std::string(sys_os_kind_name(SYS_OS_LINUX)) + " version " + std::to_string(major) + "." +
                                 std::to_string(minor) + " " + names.release;
    // The system string keeps at most 63 characters, so a long release is cut.
    EXPECT_EQ(std::string(sys_get_system_string()), expected.substr(0, 63));
    sys_version(nullptr, nullptr, nullptr);

    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries.front().text, "[sys] init ...");
    EXPECT_TRUE(log.contains("[sys] running on x86 system / " + expected.substr(0, 63)));
    EXPECT_EQ(log.entries.back().text, std::string("[sys] using zlib version ") + zlibVersion());
}

}  // namespace
}  // namespace zelvo
