/*
 * Tests the log through its message calls, its history and its file. Messages of each type go into
 * a history read by index from the newest, while the file leaves verbose ones out. The history
 * tests that need an open log share a fixture that opens it with an empty path and closes it
 * afterwards; the last two tests manage the log themselves, since one needs it closed and the
 * other needs a real file.
 */
#include "host/host_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zelvo {
namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh log without a file for each test, closed afterwards.
class host_log : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log_open("")); }
    void TearDown() override { log_close(); }
};

// 300 messages overfill the history by 44, so index i holds text 300 - i: index 255 holds text 45,
// and texts 1 to 44 are gone.
TEST_F(host_log, history_keeps_the_last_256_messages_newest_first)
{
    for (int i = 1; i <= 300; ++i) message("text %d", i);
    EXPECT_EQ(message_history_count(), 256);
    EXPECT_STREQ(message_history_get(0)->text.c_str(), "text 300");
    EXPECT_STREQ(message_history_get(1)->text.c_str(), "text 299");
    EXPECT_STREQ(message_history_get(255)->text.c_str(), "text 45");
}

TEST_F(host_log, history_counts_up_to_its_size)
{
    EXPECT_EQ(message_history_count(), 0);
    for (int i = 1; i <= 3; ++i) message("m%d", i);
    EXPECT_EQ(message_history_count(), 3);
    EXPECT_STREQ(message_history_get(2)->text.c_str(), "m1");
    for (int i = 0; i < 1000; ++i) message("more");
    EXPECT_EQ(message_history_count(), 256);
}

TEST_F(host_log, history_keeps_every_type_verbose_included)
{
    message("a");
    warning("b");
    verbose("c");
    error("d");
    // Asserted, as the lines below dereference what message_history_get returns.
    ASSERT_EQ(message_history_count(), 4);
    EXPECT_EQ(message_history_get(0)->type, message_t::TYPE_ERROR);
    EXPECT_EQ(message_history_get(1)->type, message_t::TYPE_VERBOSE);
    EXPECT_STREQ(message_history_get(1)->text.c_str(), "c");
    EXPECT_EQ(message_history_get(2)->type, message_t::TYPE_WARNING);
    EXPECT_EQ(message_history_get(3)->type, message_t::TYPE_MESSAGE);
}

TEST_F(host_log, long_texts_are_kept_whole)
{
    const std::string text(5000, 'x');
    message("%s", text.c_str());
    EXPECT_EQ(std::string(message_history_get(0)->text.c_str()), text);
}

TEST_F(host_log, reopening_starts_an_empty_history)
{
    message("old");
    // Opened again without a close in between; the reopening itself must drop the old message.
    ASSERT_TRUE(log_open(""));
    EXPECT_EQ(message_history_count(), 0);
    message("new");
    EXPECT_EQ(message_history_count(), 1);
}

TEST(host_log_closed, nothing_is_kept_without_a_log)
{
    log_close();
    message("lost");
    EXPECT_EQ(message_history_count(), 0);
    EXPECT_EQ(message_history_get(0), nullptr);
}

TEST(host_log_file, file_holds_every_message_but_verbose_ones_with_crlf_lines)
{
    const std::string path = testing::TempDir() + "host_log_test_" + std::to_string(getpid()) + ".log";
    ASSERT_TRUE(log_open(path.c_str()));
    message("plain one");
    verbose("hidden detail");
    warning("warned");
    error("failed");
    // Closed before reading, so that no text still buffered is missed.
    log_close();

    const std::string text = read_file(path);
    std::remove(path.c_str());
    // rfind with position 0 can match only at the start, so this checks for a prefix.
    EXPECT_EQ(text.rfind("******** : log created on : ", 0), 0u);
    EXPECT_NE(text.find(" : plain one\r\n"), std::string::npos);
    EXPECT_NE(text.find(" : warned\r\n"), std::string::npos);
    EXPECT_NE(text.find(" : failed\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hidden detail"), std::string::npos);
    size_t lines = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        EXPECT_EQ(text[at - 1], '\r');
        ++lines;
    }
    // The created-on line and three messages; the verbose one adds none.
    EXPECT_EQ(lines, 4u);
}

}  // namespace
}  // namespace zelvo
