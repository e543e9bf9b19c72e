// Runs the built zelvox program and reads its log.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program_runner.h"

namespace zelvo {
namespace {

// Each test runs the built program as a process of its own and judges it by its exit status and
// the log it leaves, so nothing carries over but files on disk.
class zelvox_program : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test's body; TearDown still runs, then with an empty
        // path.
        ASSERT_FALSE(bin_dir().empty());
        ASSERT_TRUE(file_exists(bin_dir() + "/zelvox"));
        // The process id and the test's name keep runs that go on side by side out of each other's
        // log.
        log_path_ = testing::TempDir() + "zelvox_program_" + std::to_string(getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    }
    void TearDown() override { std::remove(log_path_.c_str()); }

    std::string log_path_;
};

TEST_F(zelvox_program, starts_logs_its_start_up_and_exits_when_no_process_is_left)
{
    ASSERT_EQ(run_zelvox({"-log", log_path_}, testing::TempDir()), 0);
    const std::string log = read_file(log_path_);
    ASSERT_EQ(log.rfind("******** : log created on : ", 0), 0u) << log;

    const std::vector<std::string> texts = log_texts(log);
    const std::vector<std::string> in_order = {
        "[sys] init ...",
        "[sys] running on x86 system / Linux version ",
        std::string("[sys] using zlib version ") + zlibVersion(),
        "[sys] startup ...",
        "[sys] purging timers",
        "[sys] shutting down",
        "[sys] process shutdown",
    };
    // The position only moves forward, so a line found before the preceding match fails the test;
    // other lines may stand between the expected ones.
    size_t at = 0;
    for (const std::string& expected : in_order) {
        SCOPED_TRACE(expected);
        while (at < texts.size() && texts[at].rfind(expected, 0) != 0) ++at;
        ASSERT_LT(at, texts.size()) << log;
    }
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
    // The program exports its API: the shared library finds the system and process functions.
    EXPECT_EQ(log.find("'sys_"), std::string::npos) << log;
    EXPECT_EQ(log.find("'process_add'"), std::string::npos) << log;
    // Lines must end in CR LF. Reading the character before the newline is in range because the
    // log was found above to start with its header text.
    for (size_t nl = log.find('\n'); nl != std::string::npos; nl = log.find('\n', nl + 1))
        EXPECT_EQ(log[nl - 1], '\r');
}

TEST_F(zelvox_program, malformed_env_words_are_reported_where_their_option_is_applied)
{
    // "late" and "b" lack an equals sign, "a=1" has one. "-lenv" stands first here yet is reported
    // last, which shows that the program's start-up sets the order, not the command line.
    ASSERT_EQ(run_zelvox({"-lenv", "late", "-env", "a=1", "b", "-log", log_path_}, testing::TempDir()), 0);
    const std::vector<std::string> texts = log_texts(read_file(log_path_));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "invalid env: b"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "invalid env: a=1"), 0);
    // "-env" right after the system information, "-lenv" after the system's start-up.
    const std::vector<std::string> in_order = {
        "[sys] using zlib version ", "invalid env: b", "[sys] startup ...", "invalid env: late",
        "[sys] purging timers",
    };
    auto at = texts.begin();
    for (const std::string& expected : in_order) {
        SCOPED_TRACE(expected);
        at = std::find_if(at, texts.end(), [&](const std::string& t) { return t.rfind(expected, 0) == 0; });
        ASSERT_NE(at, texts.end());
    }
}

TEST_F(zelvox_program, default_log_lies_beside_the_program_and_only_with_the_option)
{
    const std::string default_log = bin_dir() + "/zelvox.log";
    // A log left by an earlier run would make the check for its absence fail.
    std::remove(default_log.c_str());

    ASSERT_EQ(run_zelvox({}, testing::TempDir()), 0);
    EXPECT_FALSE(file_exists(default_log));

    ASSERT_EQ(run_zelvox({"-log"}, testing::TempDir()), 0);
    EXPECT_NE(read_file(default_log).find("[sys] process shutdown"), std::string::npos);
    std::remove(default_log.c_str());

    // "-nocpu" after a bare "-log" must be read as the next option, not as the log's path. The log
    // was removed before this run, so the text found comes from it.
    ASSERT_EQ(run_zelvox({"-log", "-nocpu"}, testing::TempDir()), 0);
    EXPECT_NE(read_file(default_log).find("[sys] using zlib version"), std::string::npos);
    std::remove(default_log.c_str());
}

}  // namespace
}  // namespace zelvo
