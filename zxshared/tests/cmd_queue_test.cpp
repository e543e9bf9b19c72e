/*
 * Checks that queued console lines come out first in, first out, with push_front going ahead of
 * the rest. A line is read with peek and removed with pop.
 */
#include "zxshared/console/cmd_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

TEST(cmd_queue, lines_leave_in_the_order_they_came)
{
    cmd_queue_t q;
    EXPECT_EQ(q.id, -1);
    EXPECT_EQ(q.resume_step, -1);
    EXPECT_TRUE(q.is_empty());
    // An empty queue answers pop with false and peek with an empty string.
    EXPECT_FALSE(q.pop());
    EXPECT_STREQ(q.peek().c_str(), "");
    for (const char* line : {"one", "two", "three"}) ASSERT_TRUE(q.append(line));
    EXPECT_TRUE(q.push_front("zero"));
    EXPECT_EQ(q.line_count, 4u);
    std::string order;
    while (!q.is_empty()) {
        order += std::string(q.peek().c_str()) + ";";
        EXPECT_TRUE(q.pop());
    }
    EXPECT_EQ(order, "zero;one;two;three;");
}

TEST(cmd_queue, a_queued_line_is_a_copy_and_reset_drops_all)
{
    cmd_queue_t q;
    char line[] = "changing";
    q.append(line);
    // Overwriting the caller's buffer shows that append kept its own copy of the text.
    line[0] = 'X';
    EXPECT_STREQ(q.peek().c_str(), "changing");
    for (int i = 0; i < 2000; ++i) q.append("more");  // past one pool block
    EXPECT_EQ(q.line_count, 2001u);
    q.reset();
    EXPECT_TRUE(q.is_empty());
    EXPECT_EQ(q.line_count, 0u);
}

}  // namespace
}  // namespace zelvo
