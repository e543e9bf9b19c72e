/*
 * Runs one set of googletest checks over five memcpy implementations. The variant table feeds the
 * parameterised tests, which copy a known byte pattern between misaligned positions and surround
 * the destination with guard bytes, so that both wrong content and stray writes show. Each variant
 * must also return its destination pointer, as memcpy does.
 */
#include "zxcore/cpu/memcpy_variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelvo {
namespace {

struct copy_variant_t {
    const char* name;
    void* (*copy)(void*, const void*, size_t);
};

const copy_variant_t variants[] = {
    {"default", memcpy_default}, {"mmx", memcpy_mmx},       {"3dnow", memcpy_3dnow},
    {"mmxext", memcpy_mmxext},   {"sse", memcpy_sse},
};

// Sizes around the block size, the alignment-free range of the MMX forms and the
// streaming threshold of the extended-MMX form.
const size_t sizes[] = {0, 1, 3, 63, 64, 65, 4096, 32769, 65536, 70000};
const size_t offsets[] = {0, 1, 3, 7, 8, 13};

constexpr size_t GUARD = 64;
constexpr unsigned char GUARD_BYTE = 0xA5;

class memcpy_variants_test : public testing::TestWithParam<copy_variant_t> {};

TEST_P(memcpy_variants_test, copies_every_size_and_misalignment_exactly)
{
    const copy_variant_t variant = GetParam();
    for (size_t size : sizes) {
        for (size_t source_offset : offsets) {
            for (size_t destination_offset : offsets) {
                SCOPED_TRACE(testing::Message() << "size " << size << " source +" << source_offset
                                                << " destination +" << destination_offset);
                std::vector<unsigned char> source(size + 32);
                // 131 is odd, so the pattern repeats only after 256 bytes and a copy shifted by 1
                // to 255 bytes differs in each byte.
                for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 131 + 7);
                // GUARD bytes lie on either side, with 32 spare for the offset: at offset 13 there
                // are still 32 - 13 + 64 = 83 bytes to check after the copy.
                std::vector<unsigned char> destination(size + 32 + 2 * GUARD, GUARD_BYTE);
                // 16-byte aligned starts, so the offsets decide the misalignment.
                unsigned char* source_base = source.data();
                unsigned char* destination_base = destination.data() + GUARD;
                const unsigned char* from = source_base + source_offset;
                unsigned char* to = destination_base + destination_offset;

                void* result = variant.copy(to, from, size);

                EXPECT_EQ(result, to);
                ASSERT_EQ(std::memcmp(to, from, size), 0);
                const auto untouched = [](const unsigned char* begin, const unsigned char* end) {
                    return std::all_of(begin, end, [](unsigned char c) { return c == GUARD_BYTE; });
                };
                EXPECT_TRUE(untouched(destination.data(), to)) << "written before the destination";
                EXPECT_TRUE(untouched(to + size, destination.data() + destination.size()))
                    << "written past the end";
            }
        }
    }
}

TEST_P(memcpy_variants_test, copies_nothing_for_zero_bytes)
{
    const unsigned char source[4] = {9, 9, 9, 9};
    unsigned char destination[4] = {1, 2, 3, 4};
    // Starts at offset 1, where the 2 differs from the source's 9, so a single copied byte would
    // show.
    EXPECT_EQ(GetParam().copy(destination + 1, source, 0), destination + 1);
    EXPECT_EQ(destination[1], 2);
}

// googletest requires these generated names to be unique and made of letters, digits and
// underscores, which binds the names in the table.
INSTANTIATE_TEST_SUITE_P(variants, memcpy_variants_test, testing::ValuesIn(variants),
                         [](const testing::TestParamInfo<copy_variant_t>& info) { return info.param.name; });

}  // namespace
}  // namespace zelvo
