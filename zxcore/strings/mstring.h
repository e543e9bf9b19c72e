// Mutable strings.
//
// `mstring_t` is the abstract mutable string: NUL-terminated text inside a buffer of
// get_capacity() characters, terminator included, with no length field. Its forms differ
// only in where the characters live: `string_dyn_t` in a heap block from the vector
// allocation hook that grows to an exact fit, `string_fixed_t<N>` in an inline buffer of N
// characters that never grows. Every operation answers true when the whole result fitted;
// a text that does not fit is cut at capacity - 1 characters and stays terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "zxcore/strings/string.h"

namespace zelvo {

class mstring_t : public string {
public:
    static constexpr size_t NPOS = ~size_t(0);

    virtual ~mstring_t() = default;
    virtual bool is_growable() const = 0;
    // Makes the capacity at least n characters, keeping the text. Fixed strings ignore it.
    virtual void reserve(size_t n) = 0;
    virtual size_t get_capacity() const = 0;

    // Writes at most len characters of src from src_pos (NPOS = up to its end) into the
    // buffer at dst_pos and terminates the text after them. dst_pos is 0 or the length.
    bool copy(const string& src, size_t dst_pos, size_t src_pos, size_t len);
    bool assign(const string& src) { return copy(src, 0, 0, NPOS); }
    // Makes the text empty for a null pointer.
    bool assign(const mstring_t* src);
    bool append(const string& src, size_t src_pos = 0, size_t len = NPOS) { return copy(src, length(), src_pos, len); }

    mstring_t& operator=(const string& src) { assign(src); return *this; }
    mstring_t& operator=(const mstring_t& src) { assign(static_cast<const string&>(src)); return *this; }
    mstring_t& operator=(const char* src) { assign(string(src)); return *this; }
    mstring_t& operator+=(const string& src) { append(src); return *this; }

    // The character at index, checked against the capacity (not the length). An index at
    // or past the capacity is reported as "mstring_t bounds check failed" and the access
    // goes to a scratch character that is not part of the text.
    char& operator[](size_t index);
    char operator[](size_t index) const;

    // Writable characters of the buffer (capacity characters), or the shared empty text
    // for a string without a buffer, which must not be written.
    char* data() { return const_cast<char*>(text_); }

    // Replaces the whole text by the formatted text. An argument may point into this
    // string's own text only when the result needs a larger buffer than the string has;
    // otherwise format from a copy.
    bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Every `from` in the text becomes `to`; position has no effect.
    mstring_t& replace(char from, char to, size_t position = 0);
    // The text becomes a copy of src in which every `from` is `to`.
    bool replace(const string& src, char from, char to);
    // out receives this text with every occurrence of what replaced by with.
    bool replace(mstring_t* out, const string& what, const string& with) const;

    // Reads the length-prefixed form written by string::write (defined with the files, as
    // string::write is).
    bool read(file_t& file);

    // Sets the length to n characters by storing a NUL at n (n below the capacity).
    void truncate(size_t n);

protected:
    mstring_t() = default;
    explicit mstring_t(const char* text) : string(text) {}
    mstring_t(const mstring_t&) = delete;
};

// The mutable string whose characters live in a heap block that grows to an exact fit.
// Never written, it holds the shared empty text with capacity 0 and frees nothing.
template <class Allocator>
class string_dyn_base_t : public mstring_t {
public:
    string_dyn_base_t() = default;
    string_dyn_base_t(const string& src) { init_from(src); }
    string_dyn_base_t(const char* src) { init_from(string(src)); }
    string_dyn_base_t(const string_dyn_base_t& src) : mstring_t() { init_from(src); }
    string_dyn_base_t(const mstring_t& src) : mstring_t() { init_from(src); }
    ~string_dyn_base_t() override { release(); }

    string_dyn_base_t& operator=(const string_dyn_base_t& src) { assign(static_cast<const string&>(src)); return *this; }
    using mstring_t::operator=;

    bool is_growable() const override { return true; }
    void reserve(size_t n) override;
    size_t get_capacity() const override { return capacity_; }

private:
    void init_from(const string& src);
    void release();

    size_t capacity_ = 0;
};

// The allocator of heap strings: the vector allocation hooks of the core library.
struct default_mstring_allocator_t {
    static void* allocate(size_t size);
    static void free(void* block);
};

typedef string_dyn_base_t<default_mstring_allocator_t> string_dyn_t;

// The mutable string with an inline buffer of N characters (terminator included).
template <size_t N>
class string_fixed_t : public mstring_t {
    static_assert(N > 0, "a fixed string needs room for its terminator");

public:
    string_fixed_t() : mstring_t(buffer_) { buffer_[0] = '\0'; }
    string_fixed_t(const string& src) : string_fixed_t() { assign(src); }
    string_fixed_t(const char* src) : string_fixed_t() { assign(string(src)); }
    string_fixed_t(const string_fixed_t& src) : string_fixed_t() { assign(static_cast<const string&>(src)); }

    string_fixed_t& operator=(const string_fixed_t& src) { assign(static_cast<const string&>(src)); return *this; }
    using mstring_t::operator=;

    bool is_growable() const override { return false; }
    void reserve(size_t) override {}
    size_t get_capacity() const override { return N; }

private:
    char buffer_[N];
};

// Reads a float from its text forms: "&" and the hexadecimal IEEE bit pattern, "$" and
// the same bytes in the opposite order, or a decimal number optionally ended by one "f".
// An empty text is 0. False, with out unchanged, for anything else.
bool string_to_float(float* out, const string& text);
// Writes the bit-pattern form "&%08x" that unit text files use.
bool float_to_string(mstring_t* out, float value);

// --- string_dyn_base_t ---------------------------------------------------------------

template <class Allocator>
void string_dyn_base_t<Allocator>::reserve(size_t n)
{
    if (text_ == NUL_CHAR) {
        if (n == 0) return;
        char* block = static_cast<char*>(Allocator::allocate(n));
        if (!block) return;  // out of memory: the string stays empty
        block[0] = '\0';
        text_ = block;
        capacity_ = n;
        return;
    }
    if (n <= capacity_) return;
    char* block = static_cast<char*>(Allocator::allocate(n));
    if (!block) return;  // out of memory: the old text stays
    for (size_t i = 0; i < capacity_; ++i) block[i] = text_[i];
    Allocator::free(const_cast<char*>(text_));
    text_ = block;
    capacity_ = n;
}

template <class Allocator>
void string_dyn_base_t<Allocator>::init_from(const string& src)
{
    const size_t n = src.length();
    reserve(n + 1);
    copy(src, 0, 0, NPOS);
}

template <class Allocator>
void string_dyn_base_t<Allocator>::release()
{
    if (text_ != NUL_CHAR) Allocator::free(const_cast<char*>(text_));
    text_ = NUL_CHAR;
    capacity_ = 0;
}

}  // namespace zelvo
