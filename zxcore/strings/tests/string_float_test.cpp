/*
 * Checks reading floats from bit patterns and decimal text, and that written patterns read back to
 * the same value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zxcore/strings/mstring.h"

using namespace zelvo;

TEST(string_to_float, text_forms)
{
    struct float_case_t {
        const char* text;
        bool ok;
        float value;
    };
    // "$" takes the bytes in reverse order, so "$0000803f" becomes 0x3f800000, the same 1.0 as the
    // "&" row.
    const float_case_t cases[] = {
        {"&3f800000", true, 1.0f}, {"$0000803f", true, 1.0f}, {"1.5f", true, 1.5f},
        {"1.5", true, 1.5f},       {"-2.25", true, -2.25f},   {"", true, 0.0f},
        {"1.5ff", false, 0},       {"1.5x", false, 0},        {"abc", false, 0},
        {"&", false, 0},           {"&3f80zz", false, 0},     {"&c0000000", true, -2.0f},
        {"&-40800000", true, -1.0f},  // 0u - 0x40800000 == 0xBF800000
        {"&1ffffffff", true, NAN},    // past 32 bits: all ones, a NaN
    };
    for (const float_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // A value no row expects, so that a refused text can be seen to leave the output
        // untouched.
        float out = 7.0f;
        EXPECT_EQ(string_to_float(&out, c.text), c.ok);
        // A NaN never equals itself, so its bits are compared instead.
        if (std::isnan(c.value)) {
            uint32_t bits;
            std::memcpy(&bits, &out, sizeof bits);
            EXPECT_EQ(bits, 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(out, c.ok ? c.value : 7.0f);
        }
    }
}

TEST(float_to_string, writes_the_bit_pattern_and_reads_back)
{
    const float values[] = {0.0f, 1.0f, -3.5f, 1e-30f, 123456.789f, INFINITY};
    for (float v : values) {
        string_fixed_t<16> text;
        ASSERT_TRUE(float_to_string(&text, v));
        // The "&" and eight digits, zero-padded: even 0.0f gives nine characters.
        EXPECT_EQ(text.length(), 9u);
        float back = 0;
        ASSERT_TRUE(string_to_float(&back, text));
        EXPECT_EQ(back, v);
    }
    string_fixed_t<16> one;
    float_to_string(&one, 1.0f);
    EXPECT_STREQ(one.c_str(), "&3f800000");
}
