/*
 * Reads, writes, compares and stores the members of objects through value rows, so callers need
 * not know a member's type. The typed callbacks share one path: evalue_element finds the bytes, a
 * small helper copies them out or in, and an accepted text ends in evalue_mark. Texts are parsed
 * into a local value first, so a rejected one never reaches the element. The table callbacks work
 * on raw bytes and rely on the row's own constr, destr and realloc for whatever the element type
 * needs. No state is kept here between calls; it all lives in the object and its row.
 */
#include "zxshared/entity/member_editors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

// 6 contains the bit of 4, so a test for 4 is true after a set as well as after a remove, while
// the bit of 2 tells a set apart.
constexpr uint8_t CHANGED_BY_SET = 6;
constexpr uint8_t CHANGED_BY_REMOVE = 4;
// The largest length the two-byte prefix of a stored text can express.
constexpr unsigned LONGEST_STORED_TEXT = 0xFFFF;

// Lets the parsers below take a null text as an empty one, since strtol, strcmp and sscanf must
// not be given null.
const char* text_or_empty(const char* text)
{
    return text ? text : "";
}

// Formats into the caller's buffer; the length of what it holds (cut to fit).
unsigned put_text(char* buffer, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));
unsigned put_text(char* buffer, unsigned size, const char* format, ...)
{
    // The early return also keeps size - 1 further down from wrapping at size 0.
    if (!buffer || size == 0) return 0;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf reports an encoding failure with a negative length and may leave the buffer
    // unfinished, so it is made a valid empty text.
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would have had. With size 8 and an 11-character
    // result the buffer holds 7 characters and a terminator, so 7 is returned, not 11.
    return static_cast<unsigned>(length) < size ? static_cast<unsigned>(length) : size - 1;
}

// Copies at most size - 1 characters of a text of that length and terminates.
unsigned put_chars(char* buffer, unsigned size, const char* text, size_t length)
{
    if (!buffer || size == 0) return 0;
    const size_t kept = length < size - 1 ? length : size - 1;
    // memmove allows the caller's buffer to overlap the element being read.
    std::memmove(buffer, text, kept);
    buffer[kept] = '\0';
    return static_cast<unsigned>(kept);
}

// Copying through memcpy puts no alignment or aliasing demands on the member's address. sizeof(T)
// bytes are read whatever the row's element_size says, so the row must describe an element at
// least that large.
template <class T>
T load(const void* object, const evalue_def_t* row, unsigned index)
{
    T value;
    std::memcpy(&value, evalue_element(object, row, index), sizeof value);
    return value;
}

template <class T>
void store(void* object, const evalue_def_t* row, unsigned index, T value)
{
    std::memcpy(evalue_element(object, row, index), &value, sizeof value);
}

// The common last step of the numeric setters. Callers name T explicitly where the argument would
// deduce a wider type: a plain 1 would deduce int and write four bytes over a one-byte bool.
template <class T>
bool set_and_mark(void* object, const evalue_def_t* row, unsigned index, T value)
{
    store(object, row, index, value);
    evalue_mark(object, row, CHANGED_BY_SET);
    return true;
}

// The element's bytes against the same number of the default's; true without a default.
bool bytes_differ(const void* object, const evalue_def_t* row, unsigned index, size_t size)
{
    if (!row->default_value) return true;
    // The one default serves every index of a table, so default_value must point to at least size
    // readable bytes.
    return std::memcmp(evalue_element(object, row, index), row->default_value, size) != 0;
}

// strtol with base 0 as a 32-bit C library gives it: out-of-range results are clamped.
int32_t text_to_int32(const char* text)
{
    // Base 0 takes the base from the prefix: "0x10" gives 16, "010" gives 8 and "10" gives 10.
    // Text without a number gives 0. Where long has 64 bits, "3000000000" parses in full and the
    // checks below bring it down to 2147483647.
    const long value = std::strtol(text_or_empty(text), nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// strtoul as a 32-bit C library gives it: a negated magnitude wraps in 32 bits, a
// magnitude past 32 bits gives the largest value. *digits tells whether a number was read.
uint32_t text_to_uint32(const char* text, int base, bool* digits = nullptr)
{
    // Replaced before parsing because end and first are both compared with or started from this
    // same pointer.
    text = text_or_empty(text);
    char* end = nullptr;
    // strtoul sets errno on overflow but never clears it, so a leftover ERANGE would turn a good
    // number into the largest value.
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, base);
    // strtoul leaves end at the start when it converted nothing, which separates "xyz" from a
    // genuine "0"; both return 0.
    if (digits) *digits = end != text;
    if (errno == ERANGE) return UINT32_MAX;
    // strtoul does not report a minus sign, so the white space it skipped is skipped again here to
    // look for one.
    const char* first = text;
    while (*first == ' ' || (*first >= '\t' && *first <= '\r')) ++first;
    if (*first == '-') {
        // strtoul has already negated the number in unsigned long, and negating again recovers
        // what was typed. "-1" has magnitude 1 and gives 0xFFFFFFFF; with a 64-bit long
        // "-4294967297" has a magnitude past 32 bits and gives the largest value instead of
        // wrapping.
        const unsigned long magnitude = 0ul - value;
        return magnitude > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Writes the element's bytes as they are; reads them back only when the stream has all.
void store_bytes(const void* object, const evalue_def_t* row, unsigned index, size_t size, void* stream,
                 me_write_fn write)
{
    if (write) write(stream, evalue_element(object, row, index), static_cast<unsigned>(size));
}

void restore_bytes(void* object, const evalue_def_t* row, unsigned index, size_t size, void* stream, me_read_fn read)
{
    // Bytes land here first so that a short read cannot leave a half-written element. Sixteen
    // bytes fit the largest fixed form, four floats; a larger size is refused before anything is
    // taken from the stream. The change flags are not touched.
    unsigned char value[16];
    if (!read || size > sizeof value) return;
    if (read(stream, value, static_cast<unsigned>(size)) != static_cast<long>(size)) return;
    std::memcpy(evalue_element(object, row, index), value, size);
}

void store_text(const char* text, size_t length, void* stream, me_write_fn write)
{
    if (!write) return;
    // Length and characters are cut together, so the prefix always matches what follows: a text of
    // 70000 characters is stored as 65535.
    const uint16_t stored = static_cast<uint16_t>(length < LONGEST_STORED_TEXT ? length : LONGEST_STORED_TEXT);
    // Low byte first, built by shifts so the order does not depend on the machine: 300 is 0x012C
    // and is written as 2C 01.
    const uint8_t header[2] = {static_cast<uint8_t>(stored & 0xFF), static_cast<uint8_t>(stored >> 8)};
    write(stream, header, sizeof header);
    // An empty text consists of the two length bytes alone; no terminator is ever stored.
    if (stored) write(stream, text, stored);
}

// Reads a 16-bit length and that many characters, keeping at most keep of them. False
// when the stream ends first.
bool restore_text(std::string* text, size_t keep, void* stream, me_read_fn read)
{
    uint8_t header[2];
    if (!read || read(stream, header, sizeof header) != static_cast<long>(sizeof header)) return false;
    // The reverse of store_text: 2C 01 gives 44 + 256 = 300.
    const unsigned length = header[0] | (static_cast<unsigned>(header[1]) << 8);
    text->assign(length, '\0');
    // The full stored length is consumed even when it exceeds keep, so that the stream stands at
    // the next value afterwards. After a failure *text may hold partial data and must not be used.
    if (length && read(stream, text->data(), length) != static_cast<long>(length)) return false;
    if (text->size() > keep) text->resize(keep);
    return true;
}

// Floats of a point or a rectangle.
template <unsigned N>
struct floats_t {
    // A bare array whose layout equals consecutive float members, so load and store can move a
    // whole point or rectangle at once.
    float v[N];
};

template <unsigned N>
floats_t<N> load_floats(const void* object, const evalue_def_t* row, unsigned index)
{
    return load<floats_t<N>>(object, row, index);
}

// The search for the terminator stops at element_size, so an element filled to its last byte is
// read in full and no further. Callers must use the length, because the text may have no
// terminator.
const char* element_text(const void* object, const evalue_def_t* row, unsigned index, size_t* length)
{
    const char* text = evalue_element(object, row, index);
    *length = strnlen(text, row->element_size);
    return text;
}

void put_element_text(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    // An element of size 0 has no room even for the terminator.
    if (row->element_size == 0) return;
    char* element = evalue_element(object, row, index);
    // Keeps one byte for the terminator: a 10-character text in an 8-byte element keeps 7.
    const size_t length = strnlen(text_or_empty(text), row->element_size - 1);
    // memmove permits text to point into the element itself. Bytes behind the new terminator keep
    // their old contents, so such elements have to be compared as strings, not byte by byte.
    std::memmove(element, text_or_empty(text), length);
    element[length] = '\0';
}

// Only reinterprets the address: a live dstring_t must already be there, which in a dynamic table
// is the work of me_dstring_constr.
dstring_t* dstring_at(void* object, const evalue_def_t* row, unsigned index)
{
    return reinterpret_cast<dstring_t*>(evalue_element(object, row, index));
}

const dstring_t* dstring_at(const void* object, const evalue_def_t* row, unsigned index)
{
    return reinterpret_cast<const dstring_t*>(evalue_element(object, row, index));
}

// Both string families keep their default as plain terminated characters; for me_dstring it is not
// a dstring_t.
const char* default_text(const evalue_def_t* row)
{
    return row->default_value ? static_cast<const char*>(row->default_value) : "";
}

}  // namespace

// Booleans.

unsigned me_bool_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    // Any nonzero byte reads as true, although me_bool_set stores only 0 and 1.
    return put_text(buffer, size, "%s", load<uint8_t>(object, row, index) ? "true" : "false");
}

bool me_bool_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    static const char* const truths[] = {"true", "1", "TRUE"};
    static const char* const falsehoods[] = {"false", "0", "FALSE"};
    // The match is exact and covers the whole text, so "True" and " 1" are rejected.
    text = text_or_empty(text);
    for (const char* t : truths) {
        if (std::strcmp(text, t) == 0) return set_and_mark<uint8_t>(object, row, index, 1);
    }
    for (const char* f : falsehoods) {
        if (std::strcmp(text, f) == 0) return set_and_mark<uint8_t>(object, row, index, 0);
    }
    return false;
}

bool me_bool_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    // Compares the raw byte: a stored 2 differs from a default of 1 even though both print as
    // true.
    return bytes_differ(object, row, index, 1);
}

void me_bool_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write)
{
    store_bytes(object, row, index, 1, stream, write);
}

void me_bool_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    restore_bytes(object, row, index, 1, stream, read);
}

// 32-bit numbers.

unsigned me_int_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    return put_text(buffer, size, "%d", load<int32_t>(object, row, index));
}

bool me_int_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    // Text without a number is accepted as 0 and still marks the row as changed.
    return set_and_mark<int32_t>(object, row, index, text_to_int32(text));
}

bool me_int_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    return bytes_differ(object, row, index, 4);
}

void me_int_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write)
{
    store_bytes(object, row, index, 4, stream, write);
}

void me_int_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    restore_bytes(object, row, index, 4, stream, read);
}

unsigned me_unsigned_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    return put_text(buffer, size, "%u", load<uint32_t>(object, row, index));
}

unsigned me_u32_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    return put_text(buffer, size, "%u", load<uint32_t>(object, row, index));
}

bool me_u32_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    return set_and_mark<uint32_t>(object, row, index, text_to_uint32(text, 0));
}

unsigned me_u32_hex_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    // Printed without a prefix, so the text must go back through me_u32_hex_set: 16 prints as
    // "10", which me_u32_set would read as ten.
    return put_text(buffer, size, "%X", load<uint32_t>(object, row, index));
}

bool me_u32_hex_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    bool digits = false;
    const uint32_t value = text_to_uint32(text, 16, &digits);
    // Unlike me_u32_set, which stores 0 for text without a number, this rejects it. Only the start
    // has to be a number: "FFz" is accepted as 255.
    if (!digits) return false;
    return set_and_mark<uint32_t>(object, row, index, value);
}

// 16-bit numbers.

unsigned me_s16_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    // The pattern is shown unsigned, so a member holding -1 prints as 65535, and me_s16_set turns
    // that text back into the same two bytes.
    return put_text(buffer, size, "%hu", load<uint16_t>(object, row, index));
}

bool me_s16_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    unsigned short value = 0;
    if (std::sscanf(text_or_empty(text), "%hu", &value) != 1) return false;
    return set_and_mark<uint16_t>(object, row, index, value);
}

bool me_s16_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    return bytes_differ(object, row, index, 2);
}

void me_s16_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write)
{
    store_bytes(object, row, index, 2, stream, write);
}

void me_s16_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    restore_bytes(object, row, index, 2, stream, read);
}

// Floats, points and rectangles.

unsigned me_real_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    // Five decimals lose small values: 0.000001 prints as 0.00000. The binary form keeps the exact
    // bits.
    return put_text(buffer, size, "%.5f", static_cast<double>(load<float>(object, row, index)));
}

bool me_real_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    return set_and_mark<float>(object, row, index, static_cast<float>(std::strtod(text_or_empty(text), nullptr)));
}

bool me_real_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    if (!row->default_value) return true;
    float reference;
    std::memcpy(&reference, row->default_value, sizeof reference);
    const float value = load<float>(object, row, index);
    // Compared as numbers, not bytes: 0.0 and -0.0 count as equal, and a NaN differs from
    // everything, even from a NaN default.
    return !(value == reference);
}

void me_real_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write)
{
    // The size comes from the row, which lets one pair of callbacks serve elements of 4, 12 and 16
    // bytes. Anything above 16 is refused by restore_bytes.
    store_bytes(object, row, index, row->element_size, stream, write);
}

void me_real_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    restore_bytes(object, row, index, row->element_size, stream, read);
}

unsigned me_point_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    const floats_t<3> p = load_floats<3>(object, row, index);
    // %g keeps six significant digits, so 1234567 is written as 1.23457e+06, which the setter can
    // parse but which is no longer the exact value.
    return put_text(buffer, size, "< %g %g %g >", static_cast<double>(p.v[0]), static_cast<double>(p.v[1]),
                    static_cast<double>(p.v[2]));
}

bool me_point_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    floats_t<3> p;
    char open = 0, close = 0;
    // The leading %c does not skip blanks, so the bracket must be the very first character; the
    // blank before the last %c makes the space before the closing bracket optional.
    if (std::sscanf(text_or_empty(text), "%c %f %f %f %c", &open, &p.v[0], &p.v[1], &p.v[2], &close) != 5) return false;
    // The count alone is not enough: "< 1 2 3 4 >" also yields five conversions, with '4' read as
    // the closing character.
    if (open != '<' || close != '>') return false;
    return set_and_mark(object, row, index, p);
}

unsigned me_point4_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    const floats_t<4> p = load_floats<4>(object, row, index);
    return put_text(buffer, size, "< %g %g %g %g >", static_cast<double>(p.v[0]), static_cast<double>(p.v[1]),
                    static_cast<double>(p.v[2]), static_cast<double>(p.v[3]));
}

bool me_point4_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    floats_t<4> p;
    char open = 0, close = 0;
    // A three-number text stops at the fourth %f with four conversions and is rejected here.
    if (std::sscanf(text_or_empty(text), "%c %f %f %f %f %c", &open, &p.v[0], &p.v[1], &p.v[2], &p.v[3], &close) != 6)
        return false;
    if (open != '<' || close != '>') return false;
    return set_and_mark(object, row, index, p);
}

bool me_point_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    // Byte comparison, so unlike me_real_diff_orig it reports -0.0 against 0.0 as a difference.
    return bytes_differ(object, row, index, 12);
}

bool me_point4_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    return bytes_differ(object, row, index, 16);
}

bool me_rect_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    return bytes_differ(object, row, index, 16);
}

// A rectangle's text lists its four stored fields in the order A, B, C, D.
template <unsigned A, unsigned B, unsigned C, unsigned D>
unsigned rect_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size,
                  const char* format)
{
    const floats_t<4> r = load_floats<4>(object, row, index);
    return put_text(buffer, size, format, static_cast<double>(r.v[A]), static_cast<double>(r.v[B]),
                    static_cast<double>(r.v[C]), static_cast<double>(r.v[D]));
}

// Takes the field order as template arguments, which must be those of the matching rect_get or a
// text would not return to the same fields. All four numbers are parsed before anything is stored.
template <unsigned A, unsigned B, unsigned C, unsigned D>
bool rect_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    floats_t<4> r;
    if (std::sscanf(text_or_empty(text), "%f %f %f %f", &r.v[A], &r.v[B], &r.v[C], &r.v[D]) != 4) return false;
    return set_and_mark(object, row, index, r);
}

unsigned me_rect_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    // Fields stored as 1, 3, 2, 4 appear as the text "1 2 3 4".
    return rect_get<0, 2, 1, 3>(object, row, index, buffer, size, "%f %f %f %f");
}

bool me_rect_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    return rect_set<0, 2, 1, 3>(object, row, index, text);
}

unsigned me_uirect_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    // Fields stored as 1, 3, 4, 2 appear as the text "1 2 3 4". %.0f rounds to whole numbers, so
    // 10.7 is shown as 11 and setting that text back loses the fraction.
    return rect_get<0, 3, 1, 2>(object, row, index, buffer, size, "%.0f %.0f %.0f %.0f");
}

bool me_uirect_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    return rect_set<0, 3, 1, 2>(object, row, index, text);
}

// Fixed strings.

unsigned me_string_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    size_t length = 0;
    const char* text = element_text(object, row, index, &length);
    return put_chars(buffer, size, text, length);
}

bool me_string_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    // A text that is too long is cut, not rejected, so this setter always succeeds.
    put_element_text(object, row, index, text);
    evalue_mark(object, row, CHANGED_BY_SET);
    return true;
}

bool me_string_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    if (!row->default_value) return true;
    // strncmp stops at the terminator or at element_size, so leftovers behind the terminator do
    // not count as a difference.
    return std::strncmp(evalue_element(object, row, index), default_text(row), row->element_size) != 0;
}

void me_string_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write)
{
    size_t length = 0;
    const char* text = element_text(object, row, index, &length);
    store_text(text, length, stream, write);
}

void me_string_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    if (row->element_size == 0) return;
    std::string text;
    if (!restore_text(&text, row->element_size - 1, stream, read)) return;
    // Passed as a terminated string, so a zero byte inside the stored text ends it. The change
    // flags stay as they were.
    put_element_text(object, row, index, text.c_str());
}

void me_string_constr(void* object, const evalue_def_t* row, unsigned index, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) put_element_text(object, row, index + i, default_text(row));
}

void me_string_copy(void* object, const void* source, const evalue_def_t* row, unsigned index)
{
    if (row->element_size == 0) return;
    char* element = evalue_element(object, row, index);
    std::strncpy(element, evalue_element(source, row, index), row->element_size);
    // strncpy writes no terminator when the source fills the whole element; an unterminated 8-byte
    // source therefore arrives as 7 characters.
    element[row->element_size - 1] = '\0';
}

// Dynamic strings.

unsigned me_dstring_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size)
{
    const dstring_t* s = dstring_at(object, row, index);
    return put_chars(buffer, size, s->c_str(), s->length());
}

bool me_dstring_set(void* object, const evalue_def_t* row, unsigned index, const char* text)
{
    // The row is marked only after the string took the text; on refusal the caller gets false and
    // no flag changes.
    if (!dstring_at(object, row, index)->set(text_or_empty(text))) return false;
    evalue_mark(object, row, CHANGED_BY_SET);
    return true;
}

bool me_dstring_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    if (!row->default_value) return true;
    return std::strcmp(dstring_at(object, row, index)->c_str(), default_text(row)) != 0;
}

void me_dstring_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write)
{
    const dstring_t* s = dstring_at(object, row, index);
    store_text(s->c_str(), s->length(), stream, write);
}

void me_dstring_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    std::string text;
    // A 16-bit length cannot exceed this limit, so nothing is cut; the string takes the whole
    // stored text.
    if (!restore_text(&text, LONGEST_STORED_TEXT, stream, read)) return;
    if (!dstring_at(object, row, index)->set(text.data(), static_cast<unsigned>(text.size()))) return;
    evalue_mark(object, row, CHANGED_BY_SET);
}

void me_dstring_constr(void* object, const evalue_def_t* row, unsigned index, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        // Slots of a dynamic table are raw bytes from me_gen_insert, so a string has to be
        // constructed there; calling set would work on garbage. Elsewhere the string already lives
        // as part of its object, and constructing over it would lose the block it owns.
        if (row->is_dynamic())
            ::new (evalue_element(object, row, index + i)) dstring_t(default_text(row));
        else
            dstring_at(object, row, index + i)->set(default_text(row));
    }
}

void me_dstring_destr(void* object, const evalue_def_t* row, unsigned index, unsigned count)
{
    // Mirrors me_dstring_constr: only strings constructed there are destroyed here. Otherwise the
    // object's own destructor would destroy them a second time.
    if (!row->is_dynamic()) return;
    for (unsigned i = 0; i < count; ++i) dstring_at(object, row, index + i)->~dstring_t();
}

void me_dstring_copy(void* object, const void* source, const evalue_def_t* row, unsigned index)
{
    const dstring_t* from = dstring_at(source, row, index);
    // Goes through set because copying the bytes, as me_gen_copy does, would leave two strings
    // owning one block. The target must already be constructed.
    dstring_at(object, row, index)->set(from->c_str(), from->length());
}

// The generic callbacks.

void me_gen_remove(void* object, const evalue_def_t* row, unsigned index, unsigned count)
{
    // A negative offset means the row has no count field, hence no table to shrink.
    if (row->count_offset < 0) return;
    uint32_t* count_field = evalue_count_field(object, row);
    const unsigned old_count = *count_field;
    if (index >= old_count || count == 0) return;
    // With 5 elements, index 3 and count 10, only 2 are removed. The check above guarantees index
    // < old_count, so the subtraction cannot wrap.
    if (count > old_count - index) count = old_count - index;
    // Must come before the move, which overwrites these elements.
    if (row->destr) row->destr(object, row, index, count);
    // With 5 elements, index 1 and count 2 the tail is 2: elements 3 and 4 move to 1 and 2. They
    // move as raw bytes without constr or destr, so element types must tolerate relocation. The
    // storage itself is not shrunk.
    const unsigned tail = old_count - index - count;
    if (tail)
        std::memmove(evalue_element(object, row, index), evalue_element(object, row, index + count),
                     static_cast<size_t>(tail) * row->element_size);
    *count_field = old_count - count;
    evalue_mark(object, row, CHANGED_BY_REMOVE);
}

bool me_gen_insert(void* object, const evalue_def_t* row, unsigned index, unsigned count)
{
    if (row->count_offset < 0) return false;
    uint32_t* count_field = evalue_count_field(object, row);
    const unsigned old_count = *count_field;
    // index equal to the count appends. The overflow test subtracts because old_count + count
    // could itself wrap.
    if (index > old_count || count > UINT32_MAX - old_count) return false;
    if (count == 0) return true;
    const unsigned new_count = old_count + count;
    if (row->is_dynamic()) {
        // For a dynamic row, capacity is the growth step rather than a limit. It must be a power
        // of two for the mask to work; 0 or less means a step of one element.
        const unsigned granule = row->capacity > 0 ? static_cast<unsigned>(row->capacity) : 1u;
        const unsigned granule_mask = ~(granule - 1);
        // Compares the granules of the last old and last new element. With a granule of 8, going
        // from 5 to 7 stays in granule 0, while 8 to 9 crosses into the next and grows the storage
        // to 16. An old count of 0 wraps to the highest granule, so the first insert allocates.
        if (((old_count - 1) & granule_mask) != ((new_count - 1) & granule_mask)) {
            if (new_count > UINT32_MAX - (granule - 1)) return false;
            const unsigned capacity = (new_count + granule - 1) & granule_mask;
            // Growth happens before any element or the count changes, so a failure leaves the
            // table as it was. Success may move the storage, so element addresses taken earlier
            // are no longer valid.
            if (!row->realloc || !row->realloc(object, row, capacity)) return false;
        }
    } else if (row->capacity < 0 || new_count > static_cast<unsigned>(row->capacity)) {
        return false;
    }
    const unsigned tail = old_count - index;
    if (tail)
        std::memmove(evalue_element(object, row, index + count), evalue_element(object, row, index),
                     static_cast<size_t>(tail) * row->element_size);
    *count_field = new_count;
    // The opened slots still hold bytes of moved elements or fresh memory, so constr must
    // overwrite them without reading or releasing what is there.
    if (row->constr) row->constr(object, row, index, count);
    return true;
}

bool me_gen_realloc(void* object, const evalue_def_t* row, unsigned capacity)
{
    if (!row->is_dynamic()) return false;
    // In a dynamic row the member is a pointer to the elements, so this is the address of that
    // pointer, not of an element.
    void** storage = reinterpret_cast<void**>(static_cast<char*>(object) + row->member_offset);
    // Widened before multiplying, so a 64-bit size_t does not wrap at 32 bits.
    const size_t bytes = static_cast<size_t>(row->element_size) * capacity;
    if (bytes == 0) {
        // Releases the block without running destr; elements that own something must have been
        // destroyed before.
        if (host_api::mem_sys_free) host_api::mem_sys_free(*storage);
        *storage = nullptr;
        return true;
    }
    // Kept apart from *storage so that a refusal does not lose the old block.
    void* resized = host_api::mem_sys_realloc ? host_api::mem_sys_realloc(*storage, bytes) : nullptr;
    if (!resized) {
        error("[evalue] no memory for %u elements of '%s'", capacity, text_or_empty(row->name));
        return false;
    }
    *storage = resized;
    return true;
}

bool me_gen_diff_orig(const void* object, const evalue_def_t* row, unsigned index)
{
    if (!row->default_value) return true;
    // Comes after the default test, so an element of size 0 without a default still answers true.
    if (row->element_size == 0) return false;
    return bytes_differ(object, row, index, row->element_size);
}

// For rows whose value should count as differing from the default whatever it holds.
bool me_gen_diff_orig_tautol(const void*, const evalue_def_t*, unsigned)
{
    return true;
}

void me_gen_constr(void* object, const evalue_def_t* row, unsigned index, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        char* element = evalue_element(object, row, index + i);
        // Every element receives the same bytes, which suits only types that own nothing;
        // me_dstring brings its own constr for that reason.
        if (row->default_value)
            std::memcpy(element, row->default_value, row->element_size);
        else
            std::memset(element, 0, row->element_size);
    }
}

void me_gen_destr(void*, const evalue_def_t*, unsigned, unsigned)
{}

void me_gen_copy(void* object, const void* source, const evalue_def_t* row, unsigned index)
{
    // memcpy requires that the two elements do not overlap, so object and source must be different
    // objects.
    std::memcpy(evalue_element(object, row, index), evalue_element(source, row, index), row->element_size);
}

// Writes nothing, and me_gen_brestore reads nothing, so a row using both leaves the stream
// position in step.
void me_gen_bstore(const void*, const evalue_def_t*, unsigned, void*, me_write_fn)
{}

void me_gen_brestore(void*, const evalue_def_t*, unsigned, void*, me_read_fn)
{}

unsigned me_invalid_call(const void*, const evalue_def_t*, unsigned, char* buffer, unsigned size)
{
    // The buffer is still terminated, so a caller that prints it without checking the length sees
    // an empty text.
    if (buffer && size) buffer[0] = '\0';
    return 0;
}

bool me_invalid_call(void*, const evalue_def_t*, unsigned, const char*)
{
    return false;
}

void me_invalid_call(void*, const evalue_def_t*, unsigned, unsigned)
{}

}  // namespace zelvo
