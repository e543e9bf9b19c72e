// Amounts in groups of three digits.
#include <gtest/gtest.h>

#include "game/ui/components/format_thousands.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {
namespace {

TEST(format_thousands, writes_every_group_with_its_prefix_and_sign)
{
    struct format_case_t {
        double value;
        const char* prefix;
        const char* expected;
    };
    // 1000500 splits into the groups 500, 0 and 1, so the middle one shows whether later groups
    // are padded to three digits. -0.5 loses its fraction but keeps its sign, which is taken from
    // the value and not from the digits.
    const format_case_t cases[] = {
        {0.0, "", "0"},
        {0.7, "", "0"},
        {999.0, "", "999"},
        {1000.0, "", "1.000"},
        {1000500.0, "", "1.000.500"},
        {1000000.0, "", "1.000.000"},
        {1234567.8, "$", "$1.234.567"},
        {1234567890123.0, "", "1.234.567.890.123"},
        {-50.0, "$", "- $50"},
        {-0.5, "$", "- $0"},
        {1002003.0, nullptr, "1.002.003"},
    };
    for (const format_case_t& c : cases) {
        SCOPED_TRACE(c.expected);
        string_dyn_t out;
        // Text left from before must be replaced, not appended to.
        out.printf("old text");
        format_thousands(&out, c.prefix, c.value);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

}  // namespace
}  // namespace zelvo
