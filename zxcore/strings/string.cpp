/*
 * Defines the shared string constants and the length and comparison calls, which rest on the C
 * library and read up to the NUL.
 */
#include "zxcore/strings/string.h"

#include <cstring>
#include <strings.h>

namespace zelvo {

namespace {

// constinit has these ready before any dynamic initialisation runs, so constructors of static
// objects elsewhere can use them.
constinit const string empty_string;
constinit const string whitespace_string(" \t\n\r\f");
constinit const string_alias_t whitespace_alias(" \t\n\r\f");

}  // namespace

const string& string::EMPTY = empty_string;
const string& string::WHITESPACE = whitespace_string;
const string_alias_t& string_alias_t::WHITESPACE = whitespace_alias;

size_t string::length() const
{
    return std::strlen(text_);
}

int string::compare(const string& other, size_t n) const
{
    if (n == ~size_t(0)) return std::strcmp(text_, other.text_);
    return std::strncmp(text_, other.text_, n);
}

int string::icompare(const string& other, size_t n) const
{
    if (n == ~size_t(0)) return strcasecmp(text_, other.text_);
    return strncasecmp(text_, other.text_, n);
}

}  // namespace zelvo
