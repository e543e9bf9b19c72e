/*
 * Checks a logger that copies log text into a CRLF-ended file for as long as the object lives.
 * Messages go through the global calls, so the logger gets them by being registered, not by being
 * passed along. The inner scopes end its life before the final read of the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "zxcore/files/file_logger.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"

using namespace zelvo;

TEST(file_logger, writes_a_header_and_one_line_per_message_but_not_verbose)
{
    const test::temp_dir_t dir("zx_loggers");
    const std::string path = dir.at("log");
    {
        file_logger_t logger(path.c_str());
        message("first");
        verbose("hidden");
        error("second");
        // Each line is on disk at once.
        const std::string so_far = test::read_file(path);
        EXPECT_NE(so_far.find("second\r\n"), std::string::npos);
    }
    const std::string text = test::read_file(path);
    EXPECT_EQ(text.rfind("******** : log created on : ", 0), 0u);
    EXPECT_NE(text.find(" : first\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    // The logger's destructor must have unregistered it: this message has to leave the file byte
    // for byte as it was.
    message("after the logger is gone");
    EXPECT_EQ(test::read_file(path), text);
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

TEST(file_logger, over_long_line_is_cut_but_still_ends)
{
    const test::temp_dir_t dir("zx_loggers");
    const std::string path = dir.at("long");
    {
        file_logger_t logger(path.c_str());
        const std::string big(20000, 'z');
        message("%s", big.c_str());
        message("next");
    }
    const std::string text = test::read_file(path);
    const size_t start = text.find("\r\n") + 2;  // after the header
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    // The limit includes the line ending, so "end + 2" counts the CRLF as well; the 20000
    // characters are cut to make room for it.
    EXPECT_EQ(end + 2 - start, size_t(file_logger_t::LINE_LIMIT));
    EXPECT_NE(text.find(" : next\r\n", end), std::string::npos);
}
