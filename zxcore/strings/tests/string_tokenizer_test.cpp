/*
 * Collects all tokens of a text through the has_more and next loop and compares them with the
 * expected list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/strings/string_tokenizer.h"

using namespace zelvo;

namespace {

std::vector<std::string> tokens(const char* text, const char* delimiters)
{
    std::vector<std::string> result;
    string_tokenizer_t tokenizer(text, delimiters);
    string_dyn_t token;
    while (tokenizer.has_more()) {
        EXPECT_TRUE(tokenizer.next(&token));
        result.push_back(token.c_str());
    }
    // Once has_more is false, next must refuse too, even without an output.
    EXPECT_FALSE(tokenizer.next(nullptr));
    return result;
}

}  // namespace

TEST(string_tokenizer, splits_at_runs_of_delimiters)
{
    EXPECT_EQ(tokens(",,a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tokens("one two\tthree", " \t"), (std::vector<std::string>{"one", "two", "three"}));
    // Empty and delimiter-only texts must yield no token, not an empty one.
    EXPECT_EQ(tokens("", ","), std::vector<std::string>{});
    EXPECT_EQ(tokens(",,,", ","), std::vector<std::string>{});
    EXPECT_EQ(tokens("solo", ","), std::vector<std::string>{"solo"});
}
