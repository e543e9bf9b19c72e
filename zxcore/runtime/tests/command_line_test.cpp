/*
 * Exercises the command-line store through its public functions, with a fixture that turns a list
 * of words into an argument array and passes it to cdl_init. The store is module-wide state that
 * outlives a fixture, so each test stores its own command line before reading anything. The tests
 * cover option lookup and the view it leaves, reads beyond that view, ownership of the copies,
 * empty input, and the limits on argument count and text size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/runtime/command_line.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

// Stores a command line made of the given words.
class command_line : public testing::Test {
protected:
    void store(std::vector<std::string> words)
    {
        // The pointers collected below refer to the strings in kept, so kept must be complete
        // before they are taken and stay unchanged until cdl_init returns.
        kept = std::move(words);
        pointers.clear();
        for (const std::string& word : kept) pointers.push_back(word.c_str());
        cdl_init(int(pointers.size()), pointers.data());
    }

    std::vector<std::string> kept;
    std::vector<const char*> pointers;
};

}  // namespace

TEST_F(command_line, option_view_holds_the_option_and_its_values)
{
    store({"/bin/zelvox", "-load", "a", "b", "-exec", "c"});
    // Before any lookup the view spans the whole command line, program path included.
    EXPECT_EQ(cdl_argc(), 6u);

    ASSERT_EQ(cdl_param("-load", 1), 1u);
    EXPECT_EQ(cdl_argc(), 3u);
    EXPECT_STREQ(cdl_argv(0), "-load");
    EXPECT_STREQ(cdl_argv(1), "a");
    EXPECT_STREQ(cdl_argv(2), "b");

    ASSERT_EQ(cdl_param("-exec", 1), 4u);
    EXPECT_EQ(cdl_argc(), 2u);
    EXPECT_STREQ(cdl_argv(1), "c");
    EXPECT_EQ(cdl_argv(2), nullptr);  // at the stored count
}

TEST_F(command_line, lookup_cases)
{
    store({"prog", "-nocpu", "-map", "town", "-Map", "-map", "-x", "-homeless"});
    struct lookup_case_t {
        const char* name;
        unsigned start;
        unsigned index;
        unsigned argc;
    };
    const lookup_case_t cases[] = {
        {"-nocpu", 1, 1, 1},            // an option without values
        {"-map", 1, 2, 2},              // with one value
        {"-map", 3, 5, 1},              // the repeat, found from the previous result plus one
        {"-Map", 0, 4, 1},              // case matters
        {"-MAP", 0, CDL_NOT_FOUND, 0},
        {"-homeless", 1, 7, 1},         // the last argument
        {"map", 0, CDL_NOT_FOUND, 0},   // whole arguments only
        {"-ma", 0, CDL_NOT_FOUND, 0},
        {"prog", 0, 0, 1},              // the program path is argument 0
        {"prog", 1, CDL_NOT_FOUND, 0},
        {"-x", 8, CDL_NOT_FOUND, 0},    // start at the stored count
        {"-x", 1000, CDL_NOT_FOUND, 0},
        {"", 0, CDL_NOT_FOUND, 0},
    };
    // All rows query the same stored line, and each lookup replaces the view. A miss that follows
    // a hit therefore also shows that the old view is cleared.
    for (const lookup_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
        EXPECT_EQ(cdl_param(c.name, c.start), c.index);
        EXPECT_EQ(cdl_argc(), c.argc);
        if (c.index == CDL_NOT_FOUND) {
            EXPECT_EQ(cdl_argv(0), nullptr);
        }
    }
}

TEST_F(command_line, repeated_option_loop_finds_every_occurrence)
{
    store({"prog", "-mount", "a", "-mount", "b", "c", "-other", "-mount"});
    std::vector<std::string> seen;
    // Starting at 1 skips the program path. The hits are 1, 3 and 7; the last search starts at 8,
    // the stored count, and ends the loop.
    for (unsigned i = cdl_param("-mount", 1); i != CDL_NOT_FOUND; i = cdl_param("-mount", i + 1)) {
        std::string group;
        // Position 0 is the option itself, so its values start at 1; the final -mount has none and
        // adds an empty group.
        for (unsigned k = 1; k < cdl_argc(); ++k) group += cdl_argv(k);
        seen.push_back(std::to_string(i) + ":" + group);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:a", "3:bc", "7:"}));
}

TEST_F(command_line, argv_reads_past_the_view_but_never_past_the_command_line)
{
    store({"prog", "-a", "-b", "v"});
    ASSERT_EQ(cdl_param("-a", 1), 1u);
    EXPECT_EQ(cdl_argc(), 1u);
    EXPECT_STREQ(cdl_argv(1), "-b");
    // The view starts at argument 1, so position 2 is argument 3, the last one, and position 3
    // reaches the stored count of 4.
    EXPECT_STREQ(cdl_argv(2), "v");
    EXPECT_EQ(cdl_argv(3), nullptr);
    EXPECT_EQ(cdl_argv(~0u), nullptr);  // no wrap of start + i
}

TEST_F(command_line, stored_copies_outlive_the_callers_words)
{
    store({"prog", "-name", "value"});
    // Replacing the strings makes the collected pointers useless, so the value read below can only
    // come from the store's own copy.
    kept.assign(3, std::string(32, 'x'));  // the caller's buffers change
    ASSERT_EQ(cdl_param("-name", 1), 1u);
    EXPECT_STREQ(cdl_argv(1), "value");
}

TEST_F(command_line, empty_and_null_input)
{
    cdl_init(0, nullptr);
    EXPECT_EQ(cdl_argc(), 0u);
    EXPECT_EQ(cdl_argv(0), nullptr);
    EXPECT_EQ(cdl_param("-x", 0), CDL_NOT_FOUND);

    // The null word is kept as an empty string rather than skipped, so -x stays at index 2.
    const char* words[] = {"prog", nullptr, "-x"};
    cdl_init(3, words);
    EXPECT_EQ(cdl_argc(), 3u);
    EXPECT_STREQ(cdl_argv(1), "");
    EXPECT_EQ(cdl_param("-x", 0), 2u);

    // The array is valid here, so the negative count alone must empty the store, which still holds
    // three arguments from the call before.
    cdl_init(-1, words);
    EXPECT_EQ(cdl_argc(), 0u);
}

TEST_F(command_line, at_most_128_arguments_are_kept)
{
    std::vector<std::string> words{"prog"};
    // Makes 200 words in which each option's number equals its index, so -o127 is the last one
    // kept and -o128 the first one dropped.
    for (int i = 1; i < 200; ++i) words.push_back("-o" + std::to_string(i));
    capture_log_t log;
    store(words);
    EXPECT_EQ(cdl_argc(), CDL_MAX_ARGS);
    EXPECT_EQ(cdl_param("-o127", 1), 127u);
    EXPECT_EQ(cdl_param("-o128", 1), CDL_NOT_FOUND);
    // The count limit is applied before copying starts and logs nothing; the warning belongs to
    // the text limit.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(command_line, text_beyond_the_buffer_is_cut_at_a_whole_argument)
{
    // Each argument takes 100 bytes with its terminator: 20 fill 2000 of the 2048 bytes.
    std::vector<std::string> words;
    for (int i = 0; i < 30; ++i) {
        std::string word = "-w" + std::to_string(i);
        // Pads to 99 characters, which gives 100 bytes with the terminator. After 20 words 48
        // bytes remain, too few for the next.
        word.resize(99, 'x');
        words.push_back(word);
    }
    words.push_back("-small");
    capture_log_t log;
    store(words);
    EXPECT_EQ(cdl_argc(), 20u);
    EXPECT_EQ(cdl_param(words[19].c_str(), 0), 19u);
    EXPECT_EQ(cdl_param(words[20].c_str(), 0), CDL_NOT_FOUND);
    EXPECT_EQ(cdl_param("-small", 0), CDL_NOT_FOUND);  // nothing after the cut is kept
    // The total of 31 is the 30 long words plus -small.
    EXPECT_TRUE(log.contains("[cdl] command line too long: 20 of 31 arguments kept", message_t::TYPE_WARNING));
}

TEST_F(command_line, buffer_holds_exactly_2048_bytes)
{
    // 2047 characters and the terminator fill the buffer exactly.
    store({std::string(CDL_TEXT_SIZE - 1, 'p')});
    EXPECT_EQ(cdl_argc(), 1u);
    // The first argument takes 2047 bytes with its terminator. One byte remains, but "x" needs
    // two, so it is dropped.
    store({std::string(CDL_TEXT_SIZE - 2, 'p'), "x"});
    EXPECT_EQ(cdl_argc(), 1u);
}
