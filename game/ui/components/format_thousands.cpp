#include "game/ui/components/format_thousands.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "zxcore/strings/mstring.h"

namespace zelvo {

void format_thousands(mstring_t* out, const char* prefix, double value)
{
    if (!out) return;
    const double magnitude = std::fabs(value);
    // NaN and amounts past the 64-bit range are written as its largest value.
    const uint64_t whole = magnitude < 18446744073709551615.0 ? uint64_t(magnitude) : UINT64_MAX;

    // Groups lowest first; a 64-bit amount has at most seven.
    unsigned groups[7];
    unsigned count = 0;
    uint64_t rest = whole;
    do {
        groups[count++] = unsigned(rest % 1000);
        rest /= 1000;
    } while (rest);

    // "- " + prefix + 7 groups of "ddd." fits well within this.
    char digits[64];
    size_t length = 0;
    for (unsigned i = count; i-- > 0;) {
        const bool is_first = i == count - 1;
        length += size_t(std::snprintf(digits + length, sizeof digits - length, is_first ? "%u" : "%03u", groups[i]));
        if (i > 0) digits[length++] = '.';
    }
    digits[length] = '\0';
    out->printf("%s%s%s", value < 0.0 ? "- " : "", prefix ? prefix : "", digits);
}

}  // namespace zelvo
