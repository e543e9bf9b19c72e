// The read-only string handle.
//
// `string` is one pointer to NUL-terminated characters and is never null: a null source
// becomes the shared empty text `string::NUL_CHAR`. Copying a string copies the pointer;
// it owns nothing and is valid as long as the characters it points to. Every function of
// the system that takes text takes a `const string&`; text results are written into a
// caller's `mstring_t` (mstring.h).
#pragma once

#include <cstddef>

namespace zelvo {

class file_t;

namespace detail {
// The one empty text every empty string points at.
inline constexpr char empty_text[1] = {'\0'};
}  // namespace detail

class string {
public:
    static constexpr const char* NUL_CHAR = detail::empty_text;  // never written or freed
    static const string& EMPTY;         // a string over NUL_CHAR
    static const string& WHITESPACE;    // space, tab, line feed, carriage return, form feed

    constexpr string() : text_(NUL_CHAR) {}
    constexpr string(const char* text) : text_(text ? text : NUL_CHAR) {}

    constexpr const char* c_str() const { return text_; }
    constexpr operator const char*() const { return text_; }

    // Length in characters, up to the NUL.
    size_t length() const;
    bool is_empty() const { return text_[0] == '\0'; }

    // strcmp-like comparison of the whole texts, or of at most n leading characters when n
    // is below ~0: below, equal to or above 0.
    int compare(const string& other, size_t n = ~size_t(0)) const;
    // Case-insensitive form of compare.
    int icompare(const string& other, size_t n = ~size_t(0)) const;

    bool operator==(const string& other) const { return compare(other) == 0; }
    bool operator!=(const string& other) const { return compare(other) != 0; }
    bool operator==(const char* other) const { return compare(string(other)) == 0; }
    bool operator!=(const char* other) const { return compare(string(other)) != 0; }

    // Writes the length-prefixed form (a 64-bit little-endian length, then the characters
    // without terminator) to the file, one write per character; false at the first failed
    // write. Defined with the files (zxcore/files/strings_file.cpp), so that strings need
    // nothing of them.
    bool write(file_t& file) const;

protected:
    const char* text_;
};

// A handle that aliases the characters of another string without owning them.
class string_alias_t : public string {
public:
    static const string_alias_t& WHITESPACE;

    constexpr string_alias_t() = default;
    constexpr string_alias_t(const char* text) : string(text) {}
    constexpr string_alias_t(const string& other) : string(other) {}
};

}  // namespace zelvo
