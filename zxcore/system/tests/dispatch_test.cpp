/*
 * Checks which functions init_cpu_trampoline puts in the slots for forced, explicit and detected
 * modes, and what calls through the slots return. The slots are shared by the whole process, so
 * each test that picks a mode holds a dispatch_mode_guard_t that goes back to detection on
 * leaving. The choice is checked by comparing slot pointers with the candidate functions, and the
 * messages through a capture_log_t. The last three tests pick no mode and use the slots as they
 * stand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "zxcore/cpu/cpu_ident.h"
#include "zxcore/cpu/memcpy_variants.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

// Restores detection after a test that forced another mode.
struct dispatch_mode_guard_t {
    ~dispatch_mode_guard_t() { init_cpu_trampoline(CPU_MODE_DETECT, false); }
};

}  // namespace

TEST(dispatch, forced_default_mode_installs_defaults_and_says_so)
{
    // Declared before the log, so it is destroyed after it: detection comes back once the capture
    // has ended.
    dispatch_mode_guard_t guard;
    capture_log_t log;
    init_cpu_trampoline(CPU_MODE_DEFAULT, true);
    // Forced mode replaces the identification slots too, so the word is the fixed CPU_FPU bit and
    // not what the processor reports.
    EXPECT_EQ(identify_cpu(), 0x2u);
    EXPECT_STREQ(get_cpu_name(), "CPU unoptimized code path");
    EXPECT_STREQ(get_cpu_vendor(), "CPU unoptimized code path");
    EXPECT_TRUE(log.contains("[zxcore] Setting up code base to default C++ versions"));
    EXPECT_TRUE(log.contains("[zxcore] code base forced to default C++ versions"));
    EXPECT_EQ(mm_memcpy, memcpy_default);
    // The portable colour streams leave their destination as it was.
    const uint32_t a[3] = {0x10203040u, 0xFFFFFFFFu, 0u};
    const uint32_t b[3] = {0x01010101u, 0x01010101u, 0x80808080u};
    // All three slots share one signature, so one loop covers them. The values 7, 8 and 9 differ
    // from each other and from the inputs, so a write to an element would show.
    for (rgb_stream_fn stream : {rgb_stream_add, rgb_stream_add_noalpha, rgb_stream_scale}) {
        uint32_t destination[3] = {7, 8, 9};
        stream(destination, a, b, 3);
        EXPECT_TRUE(destination[0] == 7 && destination[1] == 8 && destination[2] == 9);
    }
    for (rgb_stream_scaled_fn stream : {rgb_stream_scaled_add, rgb_stream_scaled_add_noalpha}) {
        uint32_t destination[3] = {7, 8, 9};
        stream(destination, a, b, 3, 0.5f);
        EXPECT_TRUE(destination[0] == 7 && destination[1] == 8 && destination[2] == 9);
    }
    uint32_t destination[3] = {7, 8, 9};
    rgb_stream_scale_const(destination, a, 0x80808080u, 3);
    EXPECT_TRUE(destination[0] == 7 && destination[1] == 8 && destination[2] == 9);
    // The portable arithmetic is exact.
    EXPECT_EQ(div_acc(1.0f, 3.0f), 1.0f / 3.0f);
    // 2/3 has no finite binary form, so exact equality shows that the rough slot divides as
    // precisely as the accurate one.
    EXPECT_EQ(div_rgh(2.0f, 3.0f), 2.0f / 3.0f);
    EXPECT_EQ(sqrt_acc(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(sqrt_rgh(3.0f), std::sqrt(3.0f));
}

TEST(dispatch, any_mode_with_bit_31_forces_the_defaults)
{
    dispatch_mode_guard_t guard;
    capture_log_t log;
    // The low bits 0xFF would name features such as SSE if taken as a feature word; bit 31 is
    // decisive and they have no effect.
    init_cpu_trampoline(0x800000FFu, true);
    EXPECT_EQ(identify_cpu(), 0x2u);
    EXPECT_TRUE(log.contains("code base forced"));
}

TEST(dispatch, a_plain_feature_word_is_used_without_identification)
{
    dispatch_mode_guard_t guard;
    capture_log_t log;
    // 0x4 without 0x40 picks the MMX copy although this processor has SSE: the word
    // itself was used, not the detected one.
    init_cpu_trampoline(0x4, false);
    EXPECT_EQ(mm_memcpy, memcpy_mmx);
    // The word given chooses the kernels only; the identification slot still gets the detecting
    // service, unlike in forced mode.
    EXPECT_EQ(identify_cpu, cpu_detect_identify);
    EXPECT_EQ(log.count(), 0u);  // neither detection warnings nor set-up messages
}

TEST(dispatch, feature_words_choose_the_memory_copy)
{
    dispatch_mode_guard_t guard;
    struct copy_case_t {
        uint32_t features;
        mm_memcpy_fn expected;
    };
    // The cases fix the order of preference: SSE first, even without the MMX bit, then with MMX
    // the mmxext copy before the 3dnow one, then plain MMX. For example 0x4 | 0x10 | 0x200 has
    // both extensions and gets memcpy_mmxext.
    const copy_case_t cases[] = {
        {0x2, memcpy_default},
        {0x4, memcpy_mmx},
        {0x4 | 0x10, memcpy_3dnow},
        {0x4 | 0x200, memcpy_mmxext},
        {0x4 | 0x10 | 0x200, memcpy_mmxext},
        {0x40, memcpy_sse},
        {0x4 | 0x10 | 0x200 | 0x40, memcpy_sse},
        {0x10 | 0x200, memcpy_default},  // the extensions need MMX
        {0x0, memcpy_default},
    };
    for (const copy_case_t& c : cases) {
        // Names the feature word in a failure message, since the cases share one assertion.
        SCOPED_TRACE(c.features);
        init_cpu_trampoline(c.features, false);
        EXPECT_EQ(mm_memcpy, c.expected);
    }
    init_cpu_trampoline(CPU_MODE_DEFAULT, false);
    EXPECT_EQ(mm_memcpy, memcpy_default);
}

TEST(dispatch, detection_installs_the_detecting_services)
{
    dispatch_mode_guard_t guard;
    init_cpu_trampoline(CPU_MODE_DETECT, false);
    EXPECT_NE(identify_cpu() & CPU_CPUID, 0u);
    EXPECT_STRNE(get_cpu_name(), "CPU unoptimized code path");
}

// Holds in whatever mode the slots are, because every processor gets the same exact functions.
TEST(dispatch, arithmetic_slots_are_exact)
{
    EXPECT_EQ(div_acc(1.0f, 3.0f), 1.0f / 3.0f);
    EXPECT_EQ(div_rgh(-9.0f, 3.0f), -3.0f);
    EXPECT_EQ(recip_acc(4.0f), 0.25f);
    EXPECT_EQ(recip_rgh(3.0f), 1.0f / 3.0f);
    EXPECT_EQ(sqrt_acc(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(sqrt_rgh(81.0f), 9.0f);
}

TEST(dispatch, memory_copy_copies_every_size)
{
    std::vector<uint8_t> source(300), destination(300);
    // The pattern makes a misplaced or extra byte visible. It is zero only at index 73 (73 * 7 + 1
    // = 512), which is not a tested size, so the byte just after each copied range is non-zero in
    // the source.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    // Sizes lie on and around 4 and 64, where a block copy hands over to its tail, plus the empty
    // copy; 257 still leaves a byte to check in the buffer of 300.
    for (size_t size : {0u, 1u, 3u, 4u, 5u, 63u, 64u, 65u, 257u}) {
        std::fill(destination.begin(), destination.end(), 0);
        EXPECT_EQ(mm_memcpy(destination.data(), source.data(), size), destination.data());
        EXPECT_EQ(std::memcmp(destination.data(), source.data(), size), 0);
        if (size < destination.size()) {
            // The destination was cleared before the copy, so a non-zero byte here means the copy
            // ran past its size.
            EXPECT_EQ(destination[size], 0);
        }
    }
}

TEST(dispatch, word_slots_fill_and_copy_words)
{
    uint32_t words[5] = {};
    // The count is in words, not bytes: 4 fills indices 0 to 3 and leaves words[4] as the guard
    // checked below.
    memset32b(words, 0xDEADBEEFu, 4);
    EXPECT_EQ(words[3], 0xDEADBEEFu);
    EXPECT_EQ(words[4], 0u);
    uint32_t copy[5] = {};
    memcpy32b(copy, words, 5);
    EXPECT_EQ(std::memcmp(copy, words, sizeof words), 0);
}
