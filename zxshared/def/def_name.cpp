#include "zxshared/def/def_name.h"

#include <cstdio>

namespace zelvo {

unsigned def_normalize(char* out, const char* text, unsigned index)
{
    unsigned length = 0;
    if (text) {
        while (length < DEF_NAME_MAX && text[length]) {
            out[length] = def_lower(text[length]);
            ++length;
        }
    }
    if (index != DEF_NO_INDEX && length < DEF_NAME_MAX) {
        char digits[16];
        const int count = std::snprintf(digits, sizeof digits, "%02u", index);
        for (int i = 0; i < count && length < DEF_NAME_MAX; ++i) out[length++] = digits[i];
    }
    out[length] = '\0';
    return length;
}

}  // namespace zelvo
