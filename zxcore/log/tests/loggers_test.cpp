#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "zxcore/log/loggers.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string temp_path(const char* name)
{
    return "/tmp/zx_loggers_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace

TEST(file_logger, writes_a_header_and_one_line_per_message_but_not_verbose)
{
    const std::string path = temp_path("log");
    {
        file_logger_t logger(path.c_str());
        message("first");
        verbose("hidden");
        error("second");
        // Each line is on disk at once.
        const std::string so_far = read_file(path);
        EXPECT_NE(so_far.find("second\r\n"), std::string::npos);
    }
    const std::string text = read_file(path);
    EXPECT_EQ(text.rfind("******** : log created on : ", 0), 0u);
    EXPECT_NE(text.find(" : first\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    message("after the logger is gone");
    EXPECT_EQ(read_file(path), text);
    std::remove(path.c_str());
}

TEST(file_logger, without_a_file_stays_registered_and_silent)
{
    const std::string unwritable = "/proc/zx_no_such_dir/zelvox.log";
    for (const char* path : {"", unwritable.c_str()}) {
        SCOPED_TRACE(path);
        file_logger_t logger(path);
        capture_log_t after;  // the logger kept its registry place before this one
        message("nothing is written");
        EXPECT_EQ(after.count(), 1u);
    }
    std::ifstream probe(unwritable);
    EXPECT_FALSE(probe.good());
}

TEST(debug_logger, writes_lines_to_the_debugger_output_but_not_verbose_ones)
{
    debug_logger_t logger;
    testing::internal::CaptureStderr();
    message("plain");
    verbose("chatty");
    error("broken");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain\r\nbroken\r\n");
}

TEST(file_logger, over_long_line_is_cut_but_still_ends)
{
    const std::string path = temp_path("long");
    {
        file_logger_t logger(path.c_str());
        const std::string big(20000, 'z');
        message("%s", big.c_str());
        message("next");
    }
    const std::string text = read_file(path);
    const size_t start = text.find("\r\n") + 2;  // after the header
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end + 2 - start, size_t(file_logger_t::LINE_LIMIT));
    EXPECT_NE(text.find(" : next\r\n", end), std::string::npos);
    std::remove(path.c_str());
}

TEST(stdio_handler, routes_types_to_their_streams)
{
    message_stdio_t handler;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    warning("careful");
    error("broken");
    message("plain");
    verbose("chatty");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "*** WARNING *** : careful\r\n*** ERROR *** : broken\r\n");
    EXPECT_EQ(out, "plain\r\nchatty\r\n");
}
