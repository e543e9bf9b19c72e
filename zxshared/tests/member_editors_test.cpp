/*
 * Exercises the callbacks that edit an object's members through row descriptions: text set and
 * get, comparison with a default, binary store and restore, and insertion and removal in tables.
 * Rows built over sample_t carry the offsets, the default and the callbacks of a family, and tests
 * call these through the row or directly by name. The rows are shared by the tests, while each
 * case works on a fresh sample_t so that no value leaks into the next. The fixture supplies a heap
 * that can count and refuse allocations and a log for the reported errors.
 */
#include "zxshared/entity/member_editors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "zxcore/geometry/projection.h"
#include "zxcore/math/vec.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/tests/test_heap.h"

namespace zelvo {
namespace {

// The member order differs from the text order. {10, 20, 30, 40} is written as "10 40 20 30", that
// is left, bottom, right, top.
struct four_floats_t {
    float left, right, top, bottom;
};

// An object with one member per family, the neighbours that a 64-bit write would spoil,
// and three tables.
struct sample_t {
    uint8_t flag = 0;
    int32_t number = 0;
    uint32_t count_u = 0;
    uint32_t word = 0;
    // The pattern is not zero, so a spill of zero bytes from the word before it shows as well.
    uint32_t word_neighbour = 0xA5A5A5A5;
    uint32_t hex = 0;
    uint32_t hex_neighbour = 0x5A5A5A5A;
    int16_t small = 0;
    float real = 0;
    vec_t<float, 3> point;
    vec_t<float, 4> point4;
    rect_t rect;
    four_floats_t uirect = {};
    char text[64] = {};
    dstring_t dtext;
    // One byte shared by the rows that name it; a successful set leaves 6 in it, a removal 4.
    uint8_t changes = 0;
    int32_t fixed[4] = {};
    uint32_t fixed_count = 0;
    // A plain pointer that sample_t does not free: a test that grows the table must release it
    // itself.
    int32_t* dynamic = nullptr;
    uint32_t dynamic_count = 0;
    dstring_t* dstrings = nullptr;
    uint32_t dstring_count = 0;
    char names[3][8] = {};
    uint32_t names_count = 0;
};

// Takes type, name and offset from the member itself, so a row cannot drift from the struct. It
// ends without a semicolon to let a row chain .defaults or .type_code.
#define SAMPLE_ROW(member, family) \
    evalue_single<decltype(&sample_t::member)>(#member, offsetof(sample_t, member), family) \
        .changes(offsetof(sample_t, changes))

// Each default has the type of the member it serves, for example int16_t for small.
const int32_t seven = 7;
const int16_t minus_one = -1;
const float half = 0.5f;
const uint8_t yes = 1;

evalue_def_t row_flag = SAMPLE_ROW(flag, me_bool).defaults(&yes);
evalue_def_t row_number = SAMPLE_ROW(number, me_int).defaults(&seven);
evalue_def_t row_count_u = SAMPLE_ROW(count_u, me_unsigned);
evalue_def_t row_word = SAMPLE_ROW(word, me_u32);
evalue_def_t row_hex = SAMPLE_ROW(hex, me_u32_hex);
evalue_def_t row_small = SAMPLE_ROW(small, me_s16).defaults(&minus_one);
evalue_def_t row_real = SAMPLE_ROW(real, me_real).defaults(&half);
evalue_def_t row_point = SAMPLE_ROW(point, me_point).type_code(19);
evalue_def_t row_point4 = SAMPLE_ROW(point4, me_point4).type_code(19);
evalue_def_t row_rect = SAMPLE_ROW(rect, me_rect).type_code(19);
evalue_def_t row_uirect = SAMPLE_ROW(uirect, me_uirect);
evalue_def_t row_text = SAMPLE_ROW(text, me_string).defaults("abc");
evalue_def_t row_dtext = SAMPLE_ROW(dtext, me_dstring).defaults("abc");
// The capacity of four comes from the array type; the second offset names the member that holds
// the current count.
evalue_def_t row_fixed = evalue_array<decltype(&sample_t::fixed), decltype(&sample_t::fixed_count)>(
                             "fixed", offsetof(sample_t, fixed), offsetof(sample_t, fixed_count), me_int)
                             .changes(offsetof(sample_t, changes));
// Storage grows in steps of 8 elements: 1 to 8 elements need room for 8, the ninth needs room for
// 16.
evalue_def_t row_dynamic = evalue_dynamic<decltype(&sample_t::dynamic), decltype(&sample_t::dynamic_count)>(
    "dynamic", offsetof(sample_t, dynamic), offsetof(sample_t, dynamic_count), 8, me_int);
// The default builds each inserted element, so new entries read "new" and not an empty text.
evalue_def_t row_dstrings =
    evalue_dynamic<decltype(&sample_t::dstrings), decltype(&sample_t::dstring_count)>(
        "dstrings", offsetof(sample_t, dstrings), offsetof(sample_t, dstring_count), 4, me_dstring)
        .defaults("new");
evalue_def_t row_names = evalue_array<decltype(&sample_t::names), decltype(&sample_t::names_count)>(
                             "names", offsetof(sample_t, names), offsetof(sample_t, names_count), me_string)
                             .changes(offsetof(sample_t, changes));

// Also checks on each call that the returned length is that of the text without its terminator.
std::string get_text(const sample_t& s, const evalue_def_t& row, unsigned index = 0)
{
    char buffer[256];
    const unsigned length = row.get(&s, &row, index, buffer, sizeof buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    return buffer;
}

// Raw bytes of the first element. They reveal a partly written value that the formatted text could
// hide.
std::vector<char> element_bytes(const sample_t& s, const evalue_def_t& row)
{
    const char* element = evalue_element(&s, &row, 0);
    return std::vector<char>(element, element + row.element_size);
}

// A byte stream for the binary forms.
struct stream_t {
    std::string bytes;
    size_t position = 0;

    // Has the form bstore calls: the stream comes back as an untyped pointer, and the result is
    // the number of bytes taken.
    static long write(void* stream, const void* data, unsigned size)
    {
        static_cast<stream_t*>(stream)->bytes.append(static_cast<const char*>(data), size);
        return size;
    }
    static long read(void* stream, void* data, unsigned size)
    {
        stream_t* s = static_cast<stream_t*>(stream);
        // Cut to what is left, so a read at the end returns fewer bytes than asked. This is how a
        // restore meets a short stream.
        const size_t n = std::min<size_t>(size, s->bytes.size() - s->position);
        std::memcpy(data, s->bytes.data() + s->position, n);
        s->position += n;
        return static_cast<long>(n);
    }
};

class member_editors : public testing::Test {
protected:
    // Made before the test body runs and destroyed after it, so it outlives the samples a test
    // declares.
    test_heap_t heap;
    capture_log_t log;
};

TEST_F(member_editors, set_then_get_by_family)
{
    struct case_t {
        evalue_def_t* row;
        const char* text;
        bool is_accepted;
        const char* read_back;  // the text get gives afterwards
    };
    // Longer than text[64]: 63 characters and the terminator fit.
    const std::string long_text(100, 'x');
    // Integers follow C prefixes, so "0x10" gives 16 and "010" gives 8, and text without digits
    // counts as an accepted 0. Values out of range stop at the limit: "99999999999" becomes
    // 2147483647 when signed and 4294967295 when unsigned, while "-5" in an unsigned member wraps
    // to 4294967291. Other families refuse bad text: hex needs a digit, and a point needs its
    // brackets and the full number of values.
    const case_t cases[] = {
        {&row_flag, "true", true, "true"},
        {&row_flag, "1", true, "true"},
        {&row_flag, "TRUE", true, "true"},
        {&row_flag, "0", true, "false"},
        {&row_flag, "FALSE", true, "false"},
        {&row_flag, "True", false, "false"},
        {&row_flag, "yes", false, "false"},
        {&row_flag, "", false, "false"},
        {&row_number, "0x10", true, "16"},
        {&row_number, "010", true, "8"},
        {&row_number, "letters", true, "0"},
        {&row_number, "-5", true, "-5"},
        {&row_number, "99999999999", true, "2147483647"},
        {&row_number, "-99999999999", true, "-2147483648"},
        {&row_count_u, "0x20", true, "32"},
        {&row_count_u, "-1", true, "4294967295"},
        {&row_count_u, "-5", true, "4294967291"},
        {&row_count_u, "99999999999", true, "4294967295"},
        {&row_word, "4294967295", true, "4294967295"},
        {&row_hex, "FF", true, "FF"},
        {&row_hex, "ff", true, "FF"},
        {&row_hex, "", false, "0"},
        {&row_hex, "zz", false, "0"},
        {&row_hex, "FFFFFFFF", true, "FFFFFFFF"},
        {&row_hex, "1FFFFFFFF", true, "FFFFFFFF"},
        {&row_small, "65535", true, "65535"},
        {&row_small, "12", true, "12"},
        {&row_small, "x", false, "0"},
        {&row_real, "1.5", true, "1.50000"},
        {&row_real, "abc", true, "0.00000"},
        {&row_point, "1 2 3", false, "< 0 0 0 >"},
        {&row_point, "< 1 2 >", false, "< 0 0 0 >"},
        {&row_point, "< 1 2 3 >", true, "< 1 2 3 >"},
        {&row_point, "< 1.5 -2 3e3 >", true, "< 1.5 -2 3000 >"},
        {&row_point4, "< 1 2 3 4 >", true, "< 1 2 3 4 >"},
        {&row_point4, "< 1 2 3 4", false, "< 0 0 0 0 >"},
        {&row_rect, "1 2 3 4", true, "1.000000 2.000000 3.000000 4.000000"},
        {&row_rect, "1 2 3", false, "0.000000 0.000000 0.000000 0.000000"},
        {&row_uirect, "10 40 20 30", true, "10 40 20 30"},
        {&row_uirect, "10 40 20", false, "0 0 0 0"},
        {&row_text, long_text.c_str(), true, nullptr},
        {&row_text, "", true, ""},
        {&row_dtext, "hello", true, "hello"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.row->name) + " <- \"" + c.text + "\"");
        // A fresh object per case, so a refused text is compared with the constructed value and
        // not with an earlier result.
        sample_t s;
        const std::vector<char> before = element_bytes(s, *c.row);
        EXPECT_EQ(c.row->set(&s, c.row, 0, c.text), c.is_accepted);
        // A null read_back stands for the long text, whose expected result is computed below.
        if (c.read_back) {
            EXPECT_EQ(get_text(s, *c.row), c.read_back);
        } else {
            EXPECT_EQ(get_text(s, *c.row), long_text.substr(0, 63));
        }
        // Catches a setter that writes some components before it finds the text bad, such as "1 2
        // 3" for a rectangle.
        if (!c.is_accepted) {
            EXPECT_EQ(element_bytes(s, *c.row), before);
        }
        // A refused text must not mark the value as changed.
        EXPECT_EQ(s.changes, c.is_accepted ? 6 : 0);
        EXPECT_EQ(s.word_neighbour, 0xA5A5A5A5u);
        EXPECT_EQ(s.hex_neighbour, 0x5A5A5A5Au);
    }
}

TEST_F(member_editors, stored_forms_behind_the_texts)
{
    sample_t s;
    // 65535 does not fit a signed 16-bit member; its bits are kept and read as -1. Get prints the
    // same bits unsigned, so the text survives the round trip.
    ASSERT_TRUE(me_s16_set(&s, &row_small, 0, "65535"));
    EXPECT_EQ(s.small, -1);
    s.small = -1;
    EXPECT_EQ(get_text(s, row_small), "65535");

    s.hex = 255;
    EXPECT_EQ(get_text(s, row_hex), "FF");

    s.uirect = {10, 20, 30, 40};
    EXPECT_EQ(get_text(s, row_uirect), "10 40 20 30");
    s.uirect = {};
    // The reverse direction: the second number, 40, must land in bottom and the third, 20, in
    // right.
    ASSERT_TRUE(me_uirect_set(&s, &row_uirect, 0, "10 40 20 30"));
    EXPECT_EQ(s.uirect.left, 10);
    EXPECT_EQ(s.uirect.right, 20);
    EXPECT_EQ(s.uirect.top, 30);
    EXPECT_EQ(s.uirect.bottom, 40);

    // Unlike the other rectangle family, the text order here is left, top, right, bottom.
    ASSERT_TRUE(me_rect_set(&s, &row_rect, 0, "1 2 3 4"));
    EXPECT_EQ(s.rect.left, 1);
    EXPECT_EQ(s.rect.top, 2);
    EXPECT_EQ(s.rect.right, 3);
    EXPECT_EQ(s.rect.bottom, 4);

    // A buffer too small for the text keeps its start and answers what it holds.
    char buffer[4];
    // Four bytes hold three characters and the terminator, so "123456" becomes "123" and the
    // answer is 3, not the full length of 6.
    s.number = 123456;
    EXPECT_EQ(me_int_get(&s, &row_number, 0, buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "123");
}

TEST_F(member_editors, diff_orig_against_the_default)
{
    struct case_t {
        evalue_def_t* row;
        const char* text;  // set first; null leaves the member as constructed
        bool is_different;
    };
    // The text goes through the family's own setter first, so values are compared in stored form:
    // "65535" is stored as -1 and equals the default of small.
    const case_t cases[] = {
        {&row_flag, "true", false},
        {&row_flag, "false", true},
        {&row_number, "7", false},
        {&row_number, "8", true},
        {&row_small, "65535", false},
        {&row_small, "1", true},
        {&row_real, "0.5", false},
        {&row_real, "0.25", true},
        {&row_text, "abc", false},
        {&row_text, "abcd", true},
        {&row_dtext, "abc", false},
        {&row_dtext, "ab", true},
        // Rows without a default always differ.
        {&row_word, nullptr, true},
        {&row_point, nullptr, true},
        {&row_uirect, nullptr, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.row->name) + " " + (c.text ? c.text : "(none)"));
        sample_t s;
        if (c.text) {
            ASSERT_TRUE(c.row->set(&s, c.row, 0, c.text));
        }
        EXPECT_EQ(c.row->diff_orig(&s, c.row, 0), c.is_different);
    }
    sample_t s;
    // NaN is unequal to every number, so it must count as different from the default 0.5.
    s.real = __builtin_nanf("");
    EXPECT_TRUE(me_real_diff_orig(&s, &row_real, 0));
}

TEST_F(member_editors, binary_forms_round_trip_and_short_streams_change_nothing)
{
    struct case_t {
        evalue_def_t* row;
        const char* text;
        // Bytes the value takes in the stream. A string takes two for its length and then its
        // characters without a terminator, so "hello" needs 2 + 5 = 7.
        size_t stored_size;
    };
    const case_t cases[] = {
        {&row_flag, "true", 1},       {&row_number, "-123", 4},      {&row_count_u, "4000000000", 4},
        {&row_word, "4294967295", 4}, {&row_hex, "BEEF", 4},         {&row_small, "65535", 2},
        {&row_real, "2.5", 4},        {&row_point, "< 1 2 3 >", 12}, {&row_point4, "< 1 2 3 4 >", 16},
        {&row_rect, "1 2 3 4", 16},   {&row_uirect, "1 2 3 4", 16},  {&row_text, "hello", 7},
        {&row_dtext, "hello", 7},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.row->name);
        sample_t source;
        ASSERT_TRUE(c.row->set(&source, c.row, 0, c.text));
        stream_t stream;
        // The row never sees the stream's type; it passes the pointer on to the function given
        // with it.
        c.row->bstore(&source, c.row, 0, &stream, &stream_t::write);
        EXPECT_EQ(stream.bytes.size(), c.stored_size);

        sample_t target;
        c.row->brestore(&target, c.row, 0, &stream, &stream_t::read);
        // Texts are compared, not bytes, since a dynamic string's object need not have the same
        // bytes for the same text.
        EXPECT_EQ(get_text(target, *c.row), get_text(source, *c.row));
        EXPECT_EQ(target.word_neighbour, 0xA5A5A5A5u);

        stream_t short_stream;
        // Drops only the last byte. For "hello" the length still says 5 but four characters
        // follow, so a restore must have the whole value before it touches the member.
        short_stream.bytes = stream.bytes.substr(0, c.stored_size - 1);
        sample_t untouched;
        const std::vector<char> before = element_bytes(untouched, *c.row);
        const std::string text_before = get_text(untouched, *c.row);
        c.row->brestore(&untouched, c.row, 0, &short_stream, &stream_t::read);
        EXPECT_EQ(get_text(untouched, *c.row), text_before);
        EXPECT_EQ(element_bytes(untouched, *c.row), before);
        EXPECT_EQ(untouched.changes, 0);
    }
}

TEST_F(member_editors, string_restore_keeps_what_fits_and_skips_the_rest)
{
    stream_t stream;
    const std::string long_text(100, 'y');
    // The length is stored low byte first: 0x64, 0x00 is 100. The explicit size 2 is needed
    // because the literal contains a zero byte. The Z stands for the start of whatever follows.
    stream.bytes = std::string("\x64\x00", 2) + long_text + "Z";
    sample_t s;
    me_string_brestore(&s, &row_text, 0, &stream, &stream_t::read);
    EXPECT_EQ(std::string(s.text), long_text.substr(0, 63));
    // 2 + 100 bytes are consumed although only 63 characters are kept; otherwise the next value
    // would be read from the middle of this one.
    EXPECT_EQ(stream.position, 102u);

    // The dynamic string's restore marks the value changed, the others do not.
    sample_t t;
    stream_t text_stream;
    text_stream.bytes = std::string("\x03\x00", 2) + "abc";
    me_dstring_brestore(&t, &row_dtext, 0, &text_stream, &stream_t::read);
    EXPECT_STREQ(t.dtext.c_str(), "abc");
    EXPECT_EQ(t.changes, 6);
}

TEST_F(member_editors, dynamic_tables_grow_in_granules)
{
    sample_t s;
    // The arguments are the position and the number of elements. One element already allocates a
    // full granule of 8.
    ASSERT_TRUE(me_gen_insert(&s, &row_dynamic, 0, 1));
    ASSERT_EQ(heap.realloc_sizes(), std::vector<size_t>{8 * sizeof(int32_t)});
    // 1 + 7 = 8 elements fill the granule exactly, so no second allocation may happen.
    ASSERT_TRUE(me_gen_insert(&s, &row_dynamic, 1, 7));
    EXPECT_EQ(heap.realloc_sizes().size(), 1u);
    // The ninth element crosses the boundary and asks for 16 elements, which is 64 bytes.
    ASSERT_TRUE(me_gen_insert(&s, &row_dynamic, 8, 1));
    ASSERT_EQ(heap.realloc_sizes().size(), 2u);
    EXPECT_EQ(heap.realloc_sizes()[1], 16 * sizeof(int32_t));
    EXPECT_EQ(s.dynamic_count, 9u);
    // New elements are constructed from the default, here zeros; inserts do not mark.
    for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(s.dynamic[i], 0);
    EXPECT_EQ(s.changes, 0);
    host_api::mem_sys_free(s.dynamic);
}

TEST_F(member_editors, a_refused_growth_keeps_the_table)
{
    sample_t s;
    // Fills the granule to the last element, so that the next insert cannot succeed without new
    // memory.
    ASSERT_TRUE(me_gen_insert(&s, &row_dynamic, 0, 8));
    for (unsigned i = 0; i < 8; ++i) s.dynamic[i] = static_cast<int32_t>(i + 1);
    int32_t* storage = s.dynamic;
    heap.refuse(true);
    // Position 3 lies in the middle: had the tail been moved before the allocation was known to
    // succeed, the values checked below would be out of order.
    EXPECT_FALSE(me_gen_insert(&s, &row_dynamic, 3, 1));
    EXPECT_EQ(s.dynamic, storage);
    EXPECT_EQ(s.dynamic_count, 8u);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(s.dynamic[i], static_cast<int32_t>(i + 1));
    EXPECT_TRUE(log.contains("[evalue] no memory for 16 elements of 'dynamic'", message_t::TYPE_ERROR));
    heap.refuse(false);
    host_api::mem_sys_free(s.dynamic);
}

TEST_F(member_editors, fixed_tables_refuse_past_their_capacity_and_remove_closes_the_gap)
{
    sample_t s;
    ASSERT_TRUE(me_gen_insert(&s, &row_fixed, 0, 3));
    s.fixed[0] = 'a';
    s.fixed[1] = 'b';
    s.fixed[2] = 'c';
    // 3 + 2 exceeds the capacity of 4. The insert is refused as a whole; the one element that
    // would fit is not added.
    EXPECT_FALSE(me_gen_insert(&s, &row_fixed, 3, 2));
    EXPECT_EQ(s.fixed_count, 3u);
    EXPECT_EQ(s.fixed[2], 'c');
    // There is room for one more, but position 4 would leave a hole after the three elements in
    // use.
    EXPECT_FALSE(me_gen_insert(&s, &row_fixed, 4, 1));  // past the count

    // Removes b; c moves down from index 2 to 1.
    me_gen_remove(&s, &row_fixed, 1, 1);
    EXPECT_EQ(s.fixed_count, 2u);
    EXPECT_EQ(s.fixed[0], 'a');
    EXPECT_EQ(s.fixed[1], 'c');
    EXPECT_EQ(s.changes, 4);

    // Inserting in the middle moves the tail up; a remove past the end is cut to it.
    ASSERT_TRUE(me_gen_insert(&s, &row_fixed, 1, 1));
    EXPECT_EQ(s.fixed[0], 'a');
    // The slot held c before the move, so the 0 shows that the new element is constructed and not
    // left with old contents.
    EXPECT_EQ(s.fixed[1], 0);
    EXPECT_EQ(s.fixed[2], 'c');
    // From index 1 only two of the three elements remain, so 100 is cut to 2 and one element
    // stays.
    me_gen_remove(&s, &row_fixed, 1, 100);
    EXPECT_EQ(s.fixed_count, 1u);
}

TEST_F(member_editors, string_tables_construct_from_the_default_and_copy)
{
    sample_t s;
    ASSERT_TRUE(me_gen_insert(&s, &row_names, 0, 2));
    EXPECT_EQ(get_text(s, row_names, 0), "");
    // Each name has 8 bytes, so seven of the ten characters are kept before the terminator.
    ASSERT_TRUE(me_string_set(&s, &row_names, 1, "abcdefghij"));
    EXPECT_EQ(get_text(s, row_names, 1), "abcdefg");

    sample_t copy;
    // The copy callback handles one element, so the count is set by hand to bring index 1 inside
    // the table.
    copy.names_count = 2;
    me_string_copy(&copy, &s, &row_names, 1);
    EXPECT_EQ(get_text(copy, row_names, 1), "abcdefg");
}

TEST_F(member_editors, dynamic_string_tables_own_their_elements)
{
    {
        // The inner scope destroys both samples and their strings before the live blocks are
        // counted.
        sample_t s;
        ASSERT_TRUE(me_gen_insert(&s, &row_dstrings, 0, 3));
        for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(get_text(s, row_dstrings, i), "new");
        ASSERT_TRUE(me_dstring_set(&s, &row_dstrings, 1, "a text long enough for a block of its own, here"));
        // The long text moves from index 1 to 0 and must keep its contents when its neighbour is
        // destroyed.
        me_gen_remove(&s, &row_dstrings, 0, 1);
        EXPECT_EQ(get_text(s, row_dstrings, 0), "a text long enough for a block of its own, here");
        sample_t copy;
        ASSERT_TRUE(me_dstring_set(&s, &row_dtext, 0, "copied"));
        // After this both objects hold the text, and each destroys its own string when the scope
        // ends.
        me_dstring_copy(&copy, &s, &row_dtext, 0);
        EXPECT_STREQ(copy.dtext.c_str(), "copied");
        // The order matters: removal ends the strings while the table still exists, then the
        // table's memory is released. Freeing it first would take away the storage the strings
        // live in.
        me_gen_remove(&s, &row_dstrings, 0, s.dstring_count);
        host_api::mem_sys_free(s.dstrings);
    }
    // Covers table storage and string blocks alike: one left over from insert, set, remove or copy
    // would show here.
    EXPECT_EQ(heap.live_blocks(), 0);
}

TEST_F(member_editors, generic_callbacks)
{
    sample_t s;
    EXPECT_TRUE(me_gen_diff_orig_tautol(&s, &row_number, 0));
    EXPECT_TRUE(me_gen_diff_orig(&s, &row_word, 0));  // no default
    s.number = 7;
    // The member was just set to the row's default, 7.
    EXPECT_FALSE(me_gen_diff_orig(&s, &row_number, 0));
    me_gen_constr(&s, &row_number, 0, 1);
    EXPECT_EQ(s.number, 7);
    sample_t other;
    other.number = 42;
    me_gen_copy(&s, &other, &row_number, 0);
    EXPECT_EQ(s.number, 42);
    // Starts with text in it, so the empty result below proves that the call writes a terminator.
    char buffer[8] = "x";
    EXPECT_EQ(me_invalid_call(&s, &row_number, 0, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace zelvo
