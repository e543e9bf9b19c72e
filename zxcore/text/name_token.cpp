/*
 * Converts names to base-38 numbers and back through digit_of and character_of, which must stay
 * inverse to each other apart from letter case. string_to_token checks the whole name before it
 * packs anything, so a refused name changes nothing. Both directions work on at most 12 digits.
 */
#include "zxcore/text/name_token.h"

namespace zelvo {

namespace {

constexpr uint64_t token_base = 38;

// The digit of a name character; 0 for a character that names cannot hold.
unsigned digit_of(char c)
{
    if (c >= '0' && c <= '9') return unsigned(c - '0') + 1;
    if (c >= 'a' && c <= 'z') return unsigned(c - 'a') + 11;
    if (c >= 'A' && c <= 'Z') return unsigned(c - 'A') + 11;
    if (c == '_') return 37;
    return 0;
}

// digit must be 1 to 37; the caller stops at 0 before asking.
char character_of(unsigned digit)
{
    if (digit <= 10) return char('0' + digit - 1);
    if (digit <= 36) return char('a' + digit - 11);
    return '_';
}

}  // namespace

bool string_to_token(uint64_t* out, const string& name)
{
    const char* text = name.c_str();
    unsigned length = 0;
    while (text[length]) {
        if (length == token_max_length || digit_of(text[length]) == 0) return false;
        ++length;
    }
    uint64_t token = 0;
    // Runs from the last character so that the first ends up least significant: "ab" gives 12 * 38
    // + 11 = 467.
    for (unsigned i = length; i-- > 0;) token = token * token_base + digit_of(text[i]);
    if (out) *out = token;
    return true;
}

bool is_valid_token(const string& name)
{
    return string_to_token(nullptr, name);
}

bool token_to_string(mstring_t* out, uint64_t token)
{
    if (!out) return false;
    token &= ~token_mark_bit;
    char text[token_max_length + 1];
    unsigned length = 0;
    while (length < token_max_length) {
        // Undoes the packing from the front: 467 % 38 = 11 is "a", then 467 / 38 = 12 is "b".
        const unsigned digit = unsigned(token % token_base);
        if (digit == 0) break;
        text[length++] = character_of(digit);
        token /= token_base;
    }
    text[length] = '\0';
    return out->assign(string(text));
}

}  // namespace zelvo
