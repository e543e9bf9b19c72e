#include <cstdio>
#include <cstring>

// Strings and messages use each other: messages are strings, and a failed bounds check of a
// string is reported as a message (v_abort_fail).
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

namespace {

// Where an out-of-range element access goes, so that the caller's write lands nowhere.
char scratch_char;

bool aliases(const mstring_t& target, const char* text)
{
    const char* begin = target.c_str();
    return target.get_capacity() != 0 && text >= begin && text < begin + target.get_capacity();
}

}  // namespace

void mstring_t::truncate(size_t n)
{
    if (n < get_capacity()) data()[n] = '\0';
}

bool mstring_t::copy(const string& src, size_t dst_pos, size_t src_pos, size_t len)
{
    if (len == 0) {
        truncate(dst_pos);
        return true;
    }
    const char* source = src.c_str();
    size_t capacity = get_capacity();
    size_t room = capacity > dst_pos ? capacity - dst_pos : 0;
    size_t n;
    if (len < room) {
        // A start past the source's end copies nothing rather than reading beyond it.
        if (src_pos && strnlen(source, src_pos) < src_pos) {
            truncate(dst_pos);
            return true;
        }
        n = len;
    } else {
        const size_t limit = (len == NPOS || src_pos + len < src_pos) ? NPOS : src_pos + len;
        const size_t length = limit == NPOS ? std::strlen(source) : strnlen(source, limit);
        if (length <= src_pos) {
            truncate(dst_pos);
            return true;
        }
        n = length - src_pos;
        if (n >= room && is_growable()) {
            if (aliases(*this, source)) {
                // Growing frees the buffer the source lives in: copy from a private copy.
                string_dyn_t own(src);
                if (own.length() != src.length()) return false;
                return copy(own, dst_pos, src_pos, len);
            }
            reserve(dst_pos + n + 1);
            capacity = get_capacity();
            // The allocation failed: keep the old text.
            if (capacity < dst_pos + n + 1) return false;
        }
    }
    if (capacity == 0) return n == 0;
    if (dst_pos >= capacity) return false;

    // Measure before writing, and move rather than copy, so that a source inside this
    // string's own buffer is read whole before any of it is overwritten.
    const char* from = source + src_pos;
    const size_t available = strnlen(from, n);
    const size_t most = capacity - dst_pos - 1;
    const size_t count = available < most ? available : most;
    char* buffer = data();
    std::memmove(buffer + dst_pos, from, count);
    buffer[dst_pos + count] = '\0';
    return count == available;
}

bool mstring_t::assign(const mstring_t* src)
{
    if (!src) {
        truncate(0);
        return true;
    }
    return assign(static_cast<const string&>(*src));
}

char& mstring_t::operator[](size_t index)
{
    if (index >= get_capacity()) {
        v_abort_fail("mstring_t bounds check failed", "strings/strings_mutable.cpp", 165, "unknown fn");
        scratch_char = '\0';
        return scratch_char;
    }
    return data()[index];
}

char mstring_t::operator[](size_t index) const
{
    if (index >= get_capacity()) {
        v_abort_fail("mstring_t bounds check failed", "strings/strings_mutable.cpp", 165, "unknown fn");
        return '\0';
    }
    return text_[index];
}

bool mstring_t::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool fitted = vprintf(format, args);
    va_end(args);
    return fitted;
}

bool mstring_t::vprintf(const char* format, va_list args)
{
    if (!format) return false;
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) return false;
    const size_t length = static_cast<size_t>(needed);
    if (is_growable() && get_capacity() < length + 1) {
        // Format into a new block first: an argument may point into the old one.
        string_dyn_t formatted;
        formatted.reserve(length + 1);
        if (formatted.get_capacity() < length + 1) return false;  // keep the old text
        std::vsnprintf(formatted.data(), length + 1, format, args);
        return assign(formatted);
    }
    const size_t capacity = get_capacity();
    if (capacity == 0) return length == 0;
    const int written = std::vsnprintf(data(), capacity, format, args);
    if (written < 0) return false;
    if (length >= capacity) {
        data()[capacity - 1] = '\0';
        return false;
    }
    return true;
}

mstring_t& mstring_t::replace(char from, char to, size_t)
{
    if (get_capacity() == 0) return *this;
    for (char* p = data(); *p; ++p)
        if (*p == from) *p = to;
    return *this;
}

bool mstring_t::replace(const string& src, char from, char to)
{
    if (src.c_str() == c_str()) {
        replace(from, to);
        return true;
    }
    if (aliases(*this, src.c_str())) {
        string_dyn_t own(src);
        if (own.length() != src.length()) return false;
        return replace(own, from, to);
    }
    const char* source = src.c_str();
    size_t i = 0;
    for (; source[i] != '\0'; ++i) {
        while (i + 1 >= get_capacity()) {
            if (!is_growable()) {
                truncate(get_capacity() - 1);
                return false;
            }
            const size_t before = get_capacity();
            reserve(before ? before * 2 : 16);
            if (get_capacity() == before) {
                truncate(i);
                return false;
            }
        }
        data()[i] = source[i] == from ? to : source[i];
    }
    truncate(i);
    return true;
}

bool mstring_t::replace(mstring_t* out, const string& what, const string& with) const
{
    if (!out) return false;
    if (out == this || aliases(*out, what.c_str()) || aliases(*out, with.c_str())) {
        // The output would change the texts being read: build the result aside.
        string_dyn_t result;
        const bool fitted = replace(&result, what, with);
        return out->assign(result) && fitted;
    }
    if (out->get_capacity() != 0) out->truncate(0);
    const size_t what_length = what.length();
    if (what_length == 0) return out->assign(*this);

    bool fitted = true;
    const char* text = c_str();
    const char* rest = text;
    for (const char* match = std::strstr(rest, what.c_str()); match;
         match = std::strstr(rest, what.c_str())) {
        fitted = out->append(string(rest), 0, static_cast<size_t>(match - rest)) && fitted;
        fitted = out->append(with) && fitted;
        rest = match + what_length;
        if (!fitted) return false;
    }
    return out->append(string(rest)) && fitted;
}

}  // namespace zelvo
