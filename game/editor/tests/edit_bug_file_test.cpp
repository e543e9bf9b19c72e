// The bug file's reports: which lines count, what a report holds, and the index's wrap.
#include <gtest/gtest.h>

#include <string>

#include "game/editor/edit_bug_file.h"

namespace zelvo {
namespace {

TEST(edit_bug_file, reports_are_the_lines_of_five_fields_ending_in_three_numbers)
{
    // A null first marks a text without reports; x then goes unread and the position must stay as
    // it was.
    struct case_t {
        const char* name;
        std::string text;
        uint32_t count;
        const char* first;  // the text of report 0
        float x;
    };
    // The count covers the whole text, while first and x describe report 0 alone. 1e99 is written
    // as a number but lies beyond a float's range of about 3.4e38, so its line must not count
    // either.
    const case_t cases[] = {
        {"the game's line", " stuck here ; [2026-01-01] ;1.5;2;3\n", 1, "stuck here", 1.5f},
        {"no line end, blanks around the numbers", " a ; [d] ; -4 ; 2 ; 3 ", 1, "a", -4.0f},
        {"CR LF", "b;[d];7;8;9\r\n", 1, "b", 7.0f},
        {"an empty text", " ;[d];5;0;0", 1, "", 5.0f},
        {"four and six fields", "a;b;1;2\na;b;1;2;3;4\n", 0, nullptr, 0},
        {"a field that is no number", "a;b;1;x;3\na;b;1;2;1e99\n", 0, nullptr, 0},
        {"empty", "", 0, nullptr, 0},
        {"other lines between", "x\n c ;d;1;2;3\n\ny;z\n e ;f;4;5;6\n", 2, "c", 1.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        edit_bug_report_t report{};
        // No case expects 42, so a position written by mistake shows up, even one set to 0.
        report.position.x = 42.0f;
        EXPECT_EQ(edit_bug_file_find(c.text.data(), c.text.size(), 0, &report), c.count);
        if (c.first) {
            EXPECT_STREQ(report.text, c.first);
            EXPECT_EQ(report.position.x, c.x);
        } else {
            EXPECT_EQ(report.position.x, 42.0f) << "left as it was";
        }
    }
}

TEST(edit_bug_file, the_index_wraps_and_a_long_text_is_cut)
{
    const std::string text = " one ;d;1;0;0\n two ;d;2;0;0\n three ;d;3;0;0\n";
    // Pairs of an index and the x expected for it. With three reports the index counts modulo 3: 3
    // gives report 0 (x 1) and 7 gives report 1 (x 2).
    const std::pair<uint32_t, float> picks[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {7, 2}};
    for (const auto& [index, x] : picks) {
        SCOPED_TRACE(index);
        edit_bug_report_t report{};
        EXPECT_EQ(edit_bug_file_find(text.data(), text.size(), index, &report), 3u);
        EXPECT_EQ(report.position.x, x);
    }
    EXPECT_EQ(edit_bug_file_find(text.data(), text.size(), 0, nullptr), 3u);

    // The letters must outnumber EDIT_BUG_TEXT_SIZE - 1 for a cut to happen, so lengthen the line
    // if that size grows past 300. The last place of the buffer is kept for the closing zero.
    const std::string long_line = std::string(300, 'w') + ";d;1;2;3";
    edit_bug_report_t report{};
    ASSERT_EQ(edit_bug_file_find(long_line.data(), long_line.size(), 0, &report), 1u);
    EXPECT_EQ(std::string(report.text), std::string(EDIT_BUG_TEXT_SIZE - 1, 'w'));
}

}  // namespace
}  // namespace zelvo
