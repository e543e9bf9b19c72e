/*
 * Checks the packing of short names into 64-bit tokens and back, where each character is a digit 1
 * to 37 in base 38 and 0 means the end of the name. Most tests pack with string_to_token and read
 * the result through text_of, so an error in either direction shows. The remaining cases cover
 * refused names, values that no name packs to, the spare top bit and outputs that are too small.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "zxcore/strings/mstring.h"
#include "zxcore/text/name_token.h"

using namespace zelvo;

namespace {

// Unpacks into a growing string, so a false result cannot come from a small fixed capacity; result
// is optional.
std::string text_of(uint64_t token, bool* result = nullptr)
{
    string_dyn_t out;
    const bool written = token_to_string(&out, token);
    if (result) *result = written;
    return out.c_str();
}

}  // namespace

TEST(name_token, packs_base_38_with_the_first_character_least_significant)
{
    struct case_t {
        const char* name;
        uint64_t token;
    };
    // The expected values are sums of digit times power: "zz9" is 36 + 36 * 38 + 10 * 38^2 = 36 +
    // 1368 + 14440 = 15844.
    const case_t cases[] = {
        {"", 0},
        {"0", 1},
        {"9", 10},
        {"a", 11},
        {"z", 36},
        {"_", 37},
        {"ab", 11 + 12 * 38},
        {"zz9", 15844},
        {"truck_01", 234818349834ull},
        {"____________", 9065737908494995455ull},  // the largest: 38^12 - 1
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A nonzero start shows that the empty name really stores 0.
        uint64_t token = 12345;
        ASSERT_TRUE(string_to_token(&token, c.name));
        EXPECT_EQ(token, c.token);
        EXPECT_TRUE(is_valid_token(c.name));
        bool written = false;
        EXPECT_EQ(text_of(c.token, &written), c.name);
        EXPECT_TRUE(written);
    }
}

TEST(name_token, upper_case_reads_as_lower_case)
{
    uint64_t upper = 0, lower = 0;
    ASSERT_TRUE(string_to_token(&upper, "Truck_01"));
    ASSERT_TRUE(string_to_token(&lower, "truck_01"));
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(text_of(upper), "truck_01");
    ASSERT_TRUE(string_to_token(&upper, "ABCDEFGHIJKL"));
    EXPECT_EQ(text_of(upper), "abcdefghijkl");
}

TEST(name_token, refuses_foreign_characters_and_long_names_leaving_out_untouched)
{
    const char* const refused[] = {
        "abcdefghijklm",  // 13 characters
        "truck-01", "truck.01", "truck 01", " ", "a/b", "caf\xc3\xa9", "\x7f", "tab\t", "A@", "[x]", "`",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        uint64_t token = 777;
        EXPECT_FALSE(string_to_token(&token, name));
        EXPECT_EQ(token, 777u);
        EXPECT_FALSE(is_valid_token(name));
    }
}

TEST(name_token, bit_63_is_not_part_of_the_name)
{
    uint64_t token = 0;
    ASSERT_TRUE(string_to_token(&token, "engine"));
    EXPECT_EQ(text_of(token | token_mark_bit), "engine");
    EXPECT_EQ(text_of(token_mark_bit), "");
}

TEST(name_token, values_no_name_packs_to)
{
    const uint64_t limit = 9065737908494995456ull;  // 38^12, the first 13-digit value
    bool written = false;
    // In base 38 this value has the digits 11 and 12, then ten zeros, then a 1. Reading stops at
    // the third digit, so the excess is not noticed and the result is still "ab".
    EXPECT_EQ(text_of(limit + 11 + 12 * 38, &written), "ab");
    EXPECT_TRUE(written);
    EXPECT_EQ(text_of(limit, &written), "");
    // A digit 0 ends the name even when digits follow it.
    EXPECT_EQ(text_of(1 + 0 * 38 + 5 * 38 * 38, &written), "0");
    EXPECT_TRUE(written);
}

TEST(name_token, the_text_is_cut_to_the_output_and_reported)
{
    uint64_t token = 0;
    ASSERT_TRUE(string_to_token(&token, "trailer"));
    // Capacity counts the terminator: 4 leaves room for "tra", and 8 holds the seven characters of
    // "trailer" exactly.
    string_fixed_t<4> small;
    EXPECT_FALSE(token_to_string(&small, token));
    EXPECT_STREQ(small.c_str(), "tra");
    string_fixed_t<8> exact;
    EXPECT_TRUE(token_to_string(&exact, token));
    EXPECT_STREQ(exact.c_str(), "trailer");
}

TEST(name_token, every_name_survives_the_round_trip)
{
    const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    // The fixed seed gives the same 2000 names on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        const size_t length = random() % (token_max_length + 1);
        // The - 1 keeps the array's terminator out of the draw; a null character would end the
        // name early.
        for (size_t i = 0; i < length; ++i) name.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        uint64_t token = 0;
        ASSERT_TRUE(string_to_token(&token, name.c_str())) << name;
        // The largest token, 38^12 - 1, is below 2^63, which leaves the mark bit free for other
        // use.
        ASSERT_EQ(token & token_mark_bit, 0u);
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(text_of(token), lower);
    }
}
