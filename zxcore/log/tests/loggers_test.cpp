/*
 * Sends real messages while the standard streams are captured and compares the complete output of
 * each handler. Constructing the handler registers it, so no further set-up is needed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "zxcore/log/loggers.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

TEST(debug_logger, writes_lines_to_the_debugger_output_but_not_verbose_ones)
{
    debug_logger_t logger;
    testing::internal::CaptureStderr();
    message("plain");
    verbose("chatty");
    error("broken");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain\r\nbroken\r\n");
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
    // Order is checked within one stream only; two separate captures cannot show how their lines
    // interleaved.
    EXPECT_EQ(out, "plain\r\nchatty\r\n");
}
