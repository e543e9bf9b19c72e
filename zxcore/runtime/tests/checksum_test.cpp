/*
 * Checks the checksums against independent references: zlib for CRC-32 and Adler-32, a table-free
 * bitwise CRC for widths 8 to 16, and fixed check values. One shared list of inputs feeds the
 * comparison tests, with sizes chosen around the places where the implementations change loops.
 * Further tests split data into pieces, pass empty or null input, and rebuild the tables, none of
 * which may alter a result.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zxcore/runtime/adler32.h"
#include "zxcore/runtime/crc.h"

using namespace zelvo;

namespace {

std::vector<uint8_t> filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

// Bytes from a fixed sequence of our own, so every run checks the same data.
std::vector<uint8_t> noise(size_t size, uint32_t state)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator with a power-of-two modulus
        // repeat after short periods.
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

std::vector<uint8_t> text(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct input_t {
    const char* name;
    std::vector<uint8_t> bytes;
};

// The sizes 5549, 5550 and 5551 lie on either side of the longest run adler32_t sums before
// folding. Bytes of 0xFF make those sums grow fastest, so a run that is too long for 32 bits would
// show up here.
std::vector<input_t> inputs()
{
    return {
        {"one byte", text("a")},
        {"check string", text("123456789")},
        {"sentence", text("The quick brown fox jumps over the lazy dog")},
        {"zeros", filled(1000, 0x00)},
        {"run minus one", filled(5549, 0xFF)},
        {"one run", filled(5550, 0xFF)},
        {"run plus one", filled(5551, 0xFF)},
        {"zlib run", filled(5552, 0xFF)},
        {"100000 x 0xFF", filled(100000, 0xFF)},
        {"odd noise", noise(12345, 1)},
        {"megabyte of 0xFF", filled(1 << 20, 0xFF)},
        {"megabyte of noise", noise(1 << 20, 2)},
    };
}

// The plain bit-at-a-time CRC of widths 8 to 16, without tables.
unsigned bitwise_crc(unsigned width, unsigned polynomial, const std::vector<uint8_t>& bytes)
{
    const unsigned mask = (1u << width) - 1u, top = 1u << (width - 1);
    unsigned r = 0;
    for (uint8_t byte : bytes) {
        // Lines the byte up with the top of the register so that its highest bit is tested first:
        // a shift of 2 at width 10, none at width 8. Widths below 8 would make the shift count
        // wrap, so this reference cannot serve them.
        r ^= unsigned(byte) << (width - 8);
        for (int bit = 0; bit < 8; ++bit) r = ((r & top) ? (r << 1) ^ polynomial : r << 1) & mask;
    }
    return r;
}

}  // namespace

TEST(crc32, matches_zlib)
{
    for (const input_t& input : inputs()) {
        SCOPED_TRACE(input.name);
        // The leading :: selects zlib's function; the using directive above makes the bare name
        // ambiguous with the one in zelvo.
        const uint32_t expected = uint32_t(::crc32(0, input.bytes.data(), uInt(input.bytes.size())));
        EXPECT_EQ(zelvo::crc32(input.bytes.data(), input.bytes.size()), expected);
    }
    EXPECT_EQ(zelvo::crc32("123456789", 9), 0xCBF43926u);
}

TEST(crc32, pieces_give_the_value_of_the_whole)
{
    const std::vector<uint8_t> bytes = noise(20000, 3);
    const uint32_t whole = zelvo::crc32(bytes.data(), bytes.size());
    // Splits at 0 and 20000 make one of the two pieces empty, which must leave the running value
    // alone.
    const size_t splits[] = {0, 1, 4, 9, 5550, 19999, 20000};
    for (size_t split : splits) {
        SCOPED_TRACE(split);
        crc32_t crc;
        crc.compute(bytes.data(), split);
        crc.compute(bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(crc.value, whole);
    }
    crc32_t check;
    check.compute("1234", 4);
    check.compute("56789", 5);
    EXPECT_EQ(check.value, 0xCBF43926u);
}

TEST(crc32, text_form_and_empty_input)
{
    crc32_t crc;
    crc.compute(string("123456789"));
    EXPECT_EQ(crc.value, 0xCBF43926u);
    // The next three calls add no bytes, each for a different reason: empty text, null data with a
    // nonzero length, and valid data with length 0. The value from the first call must survive
    // them all.
    crc.compute(string(""));
    crc.compute(nullptr, 100);
    crc.compute("x", 0);
    EXPECT_EQ(crc.value, 0xCBF43926u);
    EXPECT_EQ(zelvo::crc32(nullptr, 10), 0u);
    EXPECT_EQ(crc32_t().value, 0u);
}

TEST(narrow_crc, check_values_of_123456789)
{
    struct check_t {
        const char* name;
        // The narrow CRCs share this signature, so a single loop can run them through a function
        // pointer.
        unsigned (*crc)(const void*, size_t);
        unsigned expected;
    };
    const check_t checks[] = {
        {"crc16", crc16, 0x31C3}, {"crc14", crc14, 0xF51}, {"crc12", crc12, 0xF5B}, {"crc10", crc10, 0x199},
        {"crc8", crc8, 0xF4},     {"crc6", crc6, 0x07},    {"crc4", crc4, 0x6},
    };
    for (const check_t& check : checks) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(check.crc("123456789", 9), check.expected);
        EXPECT_EQ(check.crc("123456789", 0), 0u);
        EXPECT_EQ(check.crc(nullptr, 9), 0u);
    }
}

TEST(narrow_crc, tables_agree_with_the_bitwise_definition)
{
    struct width_t {
        const char* name;
        unsigned (*crc)(const void*, size_t);
        unsigned width;
        unsigned polynomial;
    };
    // crc6 and crc4 are absent because bitwise_crc handles only widths from 8 up; they are covered
    // by their check values and the low-bits test.
    const width_t widths[] = {
        {"crc16", crc16, 16, 0x1021}, {"crc14", crc14, 14, 0x202D}, {"crc12", crc12, 12, 0x80F},
        {"crc10", crc10, 10, 0x233},  {"crc8", crc8, 8, 0x07},
    };
    for (const input_t& input : inputs()) {
        for (const width_t& w : widths) {
            SCOPED_TRACE(std::string(w.name) + " over " + input.name);
            const unsigned value = w.crc(input.bytes.data(), input.bytes.size());
            EXPECT_EQ(value, bitwise_crc(w.width, w.polynomial, input.bytes));
            // Guards the promise that results are masked to their width, for example below 1024
            // for crc10.
            EXPECT_LT(value, 1u << w.width);
        }
    }
}

TEST(narrow_crc, crc6_and_crc4_read_only_the_low_bits_of_each_byte)
{
    const std::vector<uint8_t> bytes = noise(777, 4);
    std::vector<uint8_t> low6 = bytes, low4 = bytes;
    // Clearing the ignored high bits must not change the result, so each CRC is compared over the
    // original and the masked bytes.
    for (uint8_t& b : low6) b &= 0x3F;
    for (uint8_t& b : low4) b &= 0x0F;
    EXPECT_EQ(crc6(bytes.data(), bytes.size()), crc6(low6.data(), low6.size()));
    EXPECT_EQ(crc4(bytes.data(), bytes.size()), crc4(low4.data(), low4.size()));
    EXPECT_LT(crc6(bytes.data(), bytes.size()), 64u);
    EXPECT_LT(crc4(bytes.data(), bytes.size()), 16u);
    // The low bits do reach them.
    std::vector<uint8_t> changed = bytes;
    // Flips a bit that both CRCs read. Their polynomials have a constant term of 1, so the bytes
    // that follow cannot cancel a single-bit difference, and the results are certain to differ.
    changed[100] ^= 0x01;
    EXPECT_NE(crc6(bytes.data(), bytes.size()), crc6(changed.data(), changed.size()));
    EXPECT_NE(crc4(bytes.data(), bytes.size()), crc4(changed.data(), changed.size()));
}

TEST(narrow_crc, rebuilding_the_tables_changes_nothing)
{
    const unsigned before = crc12("123456789", 9);
    // The tables are overwritten in place, so a build step that depended on their earlier contents
    // would change the second result.
    crc_tables_init();
    EXPECT_EQ(crc12("123456789", 9), before);
}

TEST(adler32, matches_zlib)
{
    for (const input_t& input : inputs()) {
        SCOPED_TRACE(input.name);
        adler32_t adler;
        adler.compute(input.bytes.data(), input.bytes.size());
        // zlib takes the packed checksum as its starting value; 1 stands for a = 1 and b = 0, the
        // pair a new adler32_t holds.
        const uint32_t expected = uint32_t(::adler32(1, input.bytes.data(), uInt(input.bytes.size())));
        EXPECT_EQ(adler.get_checksum(), expected);
        // The halves are checked on their own because packing shifts b left by 16 and would lose
        // any excess above 16 bits.
        EXPECT_LT(adler.a, 65521u);
        EXPECT_LT(adler.b, 65521u);
    }
}

TEST(adler32, known_values)
{
    adler32_t wiki;
    wiki.compute("Wikipedia", 9);
    EXPECT_EQ(wiki.get_checksum(), 0x11E60398u);

    // 100000 bytes of 0xFF: a = 1 + 100000 × 255, b = 100000 + 255 × 100000 × 100001 / 2.
    const std::vector<uint8_t> ones = filled(100000, 0xFF);
    adler32_t adler;
    adler.compute(ones.data(), ones.size());
    // The products need 64 bits, since the sum behind b is about 1.275 × 10^12 before the
    // reduction. For a, 25500001 modulo 65521 is 12332.
    const uint64_t a = (1 + 100000ull * 255) % 65521, b = (100000ull + 255ull * 100000 * 100001 / 2) % 65521;
    EXPECT_EQ(adler.a, a);
    EXPECT_EQ(adler.b, b);
}

TEST(adler32, pieces_continue_the_pair)
{
    const std::vector<uint8_t> bytes = noise(30000, 5);
    adler32_t whole;
    whole.compute(bytes.data(), bytes.size());
    // The splits 15, 16 and 17 surround the 16-byte inner block, 5550, 5551 and 11100 sit at or
    // next to run boundaries, and 29999 leaves a single byte for the second call.
    const size_t splits[] = {1, 15, 16, 17, 5550, 5551, 11100, 29999};
    for (size_t split : splits) {
        SCOPED_TRACE(split);
        adler32_t adler;
        adler.compute(bytes.data(), split);
        adler.compute(bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(adler.get_checksum(), whole.get_checksum());
    }
}

TEST(adler32, empty_input_changes_nothing)
{
    adler32_t adler;
    adler.compute(nullptr, 10);
    adler.compute("x", 0);
    EXPECT_EQ(adler.get_checksum(), 1u);
}
