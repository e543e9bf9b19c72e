/*
 * Expands a printf-style format into a fixed buffer without allocating. crash_vformat walks the
 * format, copies plain text and hands each conversion to read_spec and then put_conversion, which
 * takes the argument and pads it. All output passes through one output_t, which stops storing at
 * its capacity while the walk goes on. Arguments are read strictly in format order, so each type
 * must match its conversion.
 */
#include "host/crash_format.h"

#include <cstdint>

namespace zelvo {

namespace {

// A cursor over the output buffer that drops what does not fit.
struct output_t {
    char* buffer;
    size_t capacity;  // characters that fit before the terminator
    size_t length;

    void put(char c)
    {
        // length never passes capacity, which leaves buffer[length] free for the terminator.
        if (length < capacity) buffer[length++] = c;
    }
    void repeat(char c, int count)
    {
        while (count-- > 0) put(c);
    }
};

struct spec_t {
    bool is_left = false;
    bool is_zero_padded = false;
    int width = 0;
    int length = 0;  // -2 hh, -1 h, 0 int, 1 long, 2 long long, 3 size_t
};

// Writes text of count characters within the field's width.
void put_padded(output_t* out, const spec_t& spec, const char* text, int count, bool is_number)
{
    // With %05d and -42 the text has 3 characters and the padding is 2, giving "-0042". The "-"
    // flag wins over "0", and text conversions are padded with blanks.
    const int padding = spec.width > count ? spec.width - count : 0;
    if (!spec.is_left && !(spec.is_zero_padded && is_number)) out->repeat(' ', padding);
    if (!spec.is_left && spec.is_zero_padded && is_number) {
        // A sign goes before the zeros.
        if (count > 0 && text[0] == '-') {
            out->put('-');
            ++text;
            --count;
        }
        out->repeat('0', padding);
    }
    for (int i = 0; i < count; ++i) out->put(text[i]);
    if (spec.is_left) out->repeat(' ', padding);
}

void put_unsigned(output_t* out, const spec_t& spec, uint64_t value, unsigned base, bool is_upper, bool is_negative)
{
    const char* digits = is_upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Enough for the longest case, the 20 decimal digits of a 64-bit value and a sign. The digits
    // are filled in from the end.
    char text[24];
    int at = sizeof text;
    // Runs at least once, so that 0 prints as "0".
    do {
        text[--at] = digits[value % base];
        value /= base;
    } while (value);
    if (is_negative) text[--at] = '-';
    put_padded(out, spec, text + at, static_cast<int>(sizeof text) - at, true);
}

// Variadic calls widen char and short to int, so these are read at that size and then cut: 0x1FF
// under %hhx prints "ff".
uint64_t take_unsigned(const spec_t& spec, va_list* args)
{
    switch (spec.length) {
    case -2:
        return static_cast<unsigned char>(va_arg(*args, unsigned));
    case -1:
        return static_cast<unsigned short>(va_arg(*args, unsigned));
    case 1:
        return va_arg(*args, unsigned long);
    case 2:
        return va_arg(*args, unsigned long long);
    case 3:
        return va_arg(*args, size_t);
    default:
        return va_arg(*args, unsigned);
    }
}

int64_t take_signed(const spec_t& spec, va_list* args)
{
    switch (spec.length) {
    case -2:
        return static_cast<signed char>(va_arg(*args, int));
    case -1:
        return static_cast<short>(va_arg(*args, int));
    case 1:
        return va_arg(*args, long);
    case 2:
        return va_arg(*args, long long);
    case 3:
        return static_cast<int64_t>(va_arg(*args, size_t));
    default:
        return va_arg(*args, int);
    }
}

// Must name the same letters as the cases of put_conversion. A letter listed here alone would
// print nothing and leave its argument unread, shifting those after it.
bool is_conversion(char c)
{
    for (const char* known = "diuxXcs"; *known; ++known)
        if (c == *known) return true;
    return false;
}

// Reads flags, width and length at *format; leaves it at the conversion character.
spec_t read_spec(const char** format)
{
    spec_t spec;
    const char* p = *format;
    for (;; ++p) {
        if (*p == '-')
            spec.is_left = true;
        else if (*p == '0')
            spec.is_zero_padded = true;
        else
            break;
    }
    // Once the width has reached 4096, further digits are read but not added. It can therefore be
    // at most 40959 and never overflows.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (spec.width < 4096) spec.width = spec.width * 10 + (*p - '0');
    if (p[0] == 'h')
        spec.length = p[1] == 'h' ? -2 : -1;
    else if (p[0] == 'l')
        spec.length = p[1] == 'l' ? 2 : 1;
    else if (p[0] == 'z')
        spec.length = 3;
    if (spec.length == -2 || spec.length == 2)
        p += 2;
    else if (spec.length != 0)
        p += 1;
    *format = p;
    return spec;
}

void put_conversion(output_t* out, const spec_t& spec, char conversion, va_list* args)
{
    switch (conversion) {
    case 'd':
    case 'i': {
        const int64_t value = take_signed(spec, args);
        // Negated as unsigned, since the lowest 64-bit value has no positive counterpart in
        // int64_t.
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        put_unsigned(out, spec, magnitude, 10, false, value < 0);
        break;
    }
    case 'u':
        put_unsigned(out, spec, take_unsigned(spec, args), 10, false, false);
        break;
    case 'x':
        put_unsigned(out, spec, take_unsigned(spec, args), 16, false, false);
        break;
    case 'X':
        put_unsigned(out, spec, take_unsigned(spec, args), 16, true, false);
        break;
    case 'c': {
        const char c = static_cast<char>(va_arg(*args, int));
        put_padded(out, spec, &c, 1, false);
        break;
    }
    case 's': {
        const char* text = va_arg(*args, const char*);
        if (!text) text = "(null)";
        int count = 0;
        while (text[count]) ++count;
        put_padded(out, spec, text, count, false);
        break;
    }
    default:
        break;
    }
}

}  // namespace

size_t crash_vformat(char* buffer, size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0) return 0;
    output_t out{buffer, size - 1, 0};
    va_list walk;
    // The copy leaves the caller's list alone and gives a true va_list whose address can be passed
    // on; as a parameter, args may have decayed to a pointer.
    va_copy(walk, args);
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out.put('%');
            continue;
        }
        const spec_t spec = read_spec(&p);
        if (is_conversion(*p)) {
            put_conversion(&out, spec, *p, &walk);
            continue;
        }
        // Unknown: copy the text of the conversion as it stands.
        for (const char* q = start; q < p; ++q) out.put(*q);
        // A format that ends inside a conversion, such as "50%", stops here; the loop's step would
        // otherwise go past the terminator.
        if (!*p) break;
        out.put(*p);
    }
    va_end(walk);
    buffer[out.length] = '\0';
    return out.length;
}

size_t crash_format(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t length = crash_vformat(buffer, size, format, args);
    va_end(args);
    return length;
}

}  // namespace zelvo
