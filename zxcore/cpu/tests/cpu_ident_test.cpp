/*
 * Checks processor identification against fixed tables of expected texts and against what the test
 * itself reads from the processor. The name and flag lookups depend only on their arguments and
 * run as plain tests. Tests of detection and of the default services use a fixture, because those
 * calls write module-wide buffers, MXCSR or the get_cpu_speed slot. The speed tests put a
 * measuring service into that slot by hand, and the fixture sets the slots up again afterwards.
 */
#include "zxcore/cpu/cpu_ident.h"

#include <cpuid.h>
#include <xmmintrin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "zxcore/system/dispatch.h"

namespace zelvo {
namespace {

TEST(cpuflag_caps, names_set_bits_in_fixed_order)
{
    struct caps_case_t {
        uint32_t features;
        const char* text;
    };
    // 0x208 is cmov (0x8) and mmxext (0x200). Bits 0 and 31 have no name, so 0x1 and 0x80000001
    // give an empty text, while 0x3FE sets exactly the nine named bits. In 0x2C2, mmxext comes
    // before sse although its bit is higher.
    const caps_case_t cases[] = {
        {0x2C2, "fpu mmxext sse sse2"},
        {0x208, "cmov mmxext"},
        {0x1, ""},
        {0x0, ""},
        {0x80000001u, ""},
        {0x3FE, "fpu cmov mmx mmxext cxmmx 3dnow 3dnowext sse sse2"},
        {0xFFFFFFFFu, "fpu cmov mmx mmxext cxmmx 3dnow 3dnowext sse sse2"},
        {0x30, "3dnow 3dnowext"},
    };
    for (const caps_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "features 0x" << c.features);
        EXPECT_STREQ(get_cpuflag_caps(c.features), c.text);
    }
}

TEST(cpuflag_caps, each_call_overwrites_the_text)
{
    // Copied into a std::string at once, because the next call overwrites the buffer behind the
    // returned pointer.
    const std::string first = get_cpuflag_caps(0x2);
    const char* second = get_cpuflag_caps(0x8);
    EXPECT_EQ(first, "fpu");
    EXPECT_STREQ(second, "cmov");
}

TEST(cpu_model_name, names_known_models_of_each_vendor_and_no_others)
{
    // The family and model nibbles choose the name; stepping, type, extended model and
    // extended family bits do not take part.
    const auto name_of = [](const char* vendor, unsigned family, unsigned model, uint32_t other_bits) {
        // Puts the signature together as CPUID 1 would return it: family 5 and model 6 become
        // 0x560.
        return std::string(cpu_model_name(vendor, other_bits | (family << 8) | (model << 4)));
    };
    const char* vendors[] = {"GenuineIntel", "AuthenticAMD", "CyrixInstead", "CentaurHauls", "GenuineTMx86"};
    for (const char* vendor : vendors) {
        SCOPED_TRACE(vendor);
        std::set<std::string> names;
        for (unsigned family = 0; family < 16; ++family) {
            for (unsigned model = 0; model < 16; ++model) {
                const std::string name = name_of(vendor, family, model, 0);
                EXPECT_FALSE(name.empty());
                // 0x0FFFF00F sets bits 0 to 3 and 12 to 27, all outside the family and model
                // nibbles, so the name must stay the same.
                EXPECT_EQ(name_of(vendor, family, model, 0x0FFFF00Fu), name);
                names.insert(name);
            }
        }
        EXPECT_TRUE(names.count("unknown")) << "a model no table lists";
        // One of the two is "unknown", so at least one real name has to be found for each vendor.
        EXPECT_GE(names.size(), 2u) << "the vendor has named models";
    }
    // Examples of the names given.
    EXPECT_EQ(name_of("GenuineIntel", 5, 2, 0), "Pentium");
    // This name comes from a row for exactly model 6, whereas the "Pentium" above comes from a row
    // that accepts any model.
    EXPECT_EQ(name_of("AuthenticAMD", 5, 6, 0), "K6");
    // The vendor is compared whole, terminator included.
    for (const char* vendor : {"GenuineIntelX", "Genuine", "", "genuineintel"}) {
        SCOPED_TRACE(vendor);
        for (unsigned family = 0; family < 16; ++family)
            for (unsigned model = 0; model < 16; ++model) EXPECT_EQ(name_of(vendor, family, model, 0), "unknown");
    }
    EXPECT_STREQ(cpu_model_name(nullptr, 0x500), "unknown");
}

// The order of the members matters: the brand test copies the whole struct as 16 bytes of text,
// which needs EAX, EBX, ECX, EDX one after another.
struct cpuid_regs_t {
    unsigned eax, ebx, ecx, edx;
};

cpuid_regs_t cpuid(unsigned leaf)
{
    cpuid_regs_t r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// Detection changes module-wide state (the name, vendor and MXCSR); the slots are put
// back as the test main left them.
class cpu_detect_test : public testing::Test {
protected:
    void TearDown() override { init_cpu_trampoline(CPU_MODE_DETECT, false); }
};

TEST_F(cpu_detect_test, feature_word_matches_the_processor)
{
    const uint32_t features = cpu_detect_identify();
    EXPECT_TRUE(features & CPU_CPUID);
    EXPECT_TRUE(features & CPU_FPU);
    // The compiler's own feature check serves as a second opinion, so a probe that wrongly fails
    // shows up here as a missing bit.
    EXPECT_EQ((features & CPU_MMX) != 0, __builtin_cpu_supports("mmx") != 0);
    EXPECT_EQ((features & CPU_CMOV) != 0, __builtin_cpu_supports("cmov") != 0);
    EXPECT_EQ((features & CPU_SSE) != 0, __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ((features & CPU_SSE2) != 0, __builtin_cpu_supports("sse2") != 0);
    // Detection has no step that sets either of these two bits, whatever the processor.
    EXPECT_FALSE(features & CPU_CXMMX);
    EXPECT_FALSE(features & CPU_FORCE_DEFAULT);

    // The extended bits come only from what the processor reports.
    const unsigned max_extended = cpuid(0x80000000u).eax;
    // Leaf 0x80000001 is read only when the processor has it. Otherwise 0 stands in, and all three
    // extended bits are expected to be clear.
    const unsigned extended_edx = max_extended >= 0x80000001u ? cpuid(0x80000001u).edx : 0;
    EXPECT_EQ((features & CPU_3DNOW) != 0, (extended_edx >> 31) & 1);
    EXPECT_EQ((features & CPU_3DNOWEXT) != 0, (extended_edx >> 30) & 1);
    EXPECT_EQ((features & CPU_MMXEXT) != 0, (extended_edx >> 22) & 1);
}

TEST_F(cpu_detect_test, sse_detection_sets_flush_to_zero)
{
    // Cleared first, because an earlier identification in this process may have set the bit
    // already and the test would then prove nothing.
    _mm_setcsr(_mm_getcsr() & ~0x8000u);
    const uint32_t features = cpu_detect_identify();
    ASSERT_TRUE(features & CPU_SSE);
    EXPECT_TRUE(_mm_getcsr() & 0x8000u);
}

TEST_F(cpu_detect_test, vendor_and_brand_name_come_from_cpuid)
{
    cpu_detect_identify();
    const cpuid_regs_t leaf0 = cpuid(0);
    char vendor[13];
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    vendor[12] = '\0';
    EXPECT_STREQ(cpu_detect_vendor(), vendor);

    // Skips only the brand part. The vendor check above has already run and still counts.
    if (cpuid(0x80000000u).eax < 0x80000004u) GTEST_SKIP() << "no brand string on this processor";
    char brand[49];
    for (unsigned i = 0; i < 3; ++i) {
        const cpuid_regs_t r = cpuid(0x80000002u + i);
        // Leaf i fills bytes 16 * i to 16 * i + 15, so the three leaves make up the 48 characters
        // before the terminator.
        std::memcpy(brand + i * 16, &r, 16);
    }
    brand[48] = '\0';
    EXPECT_STREQ(cpu_detect_name(), brand);
}

TEST_F(cpu_detect_test, speed_is_measured_once_then_read_back)
{
    // Set by hand, since the slot may already hold the getter from an earlier call.
    get_cpu_speed = cpu_detect_speed;
    const unsigned first = get_cpu_speed();
    EXPECT_NE(get_cpu_speed, cpu_detect_speed);
    // 1 would mean that no counter was found, and all bits set that the stored value was never
    // written.
    EXPECT_GT(first, 1u);
    EXPECT_NE(first, ~0u);
    // Equal to the last digit because the stored value is returned; a new measurement could differ
    // slightly.
    EXPECT_EQ(get_cpu_speed(), first);
}

TEST_F(cpu_detect_test, default_services_name_the_portable_code)
{
    EXPECT_EQ(cpu_default_identify(), 0x2u);
    EXPECT_STREQ(cpu_default_name(), "CPU unoptimized code path");
    EXPECT_STREQ(cpu_default_vendor(), "CPU unoptimized code path");

    get_cpu_speed = cpu_default_speed;
    // This call takes about a second, the interval of the default service. The one at the end
    // returns the stored value at once.
    const unsigned speed = get_cpu_speed();
    EXPECT_NE(get_cpu_speed, cpu_default_speed);
    EXPECT_GT(speed, 1u);
    EXPECT_EQ(get_cpu_speed(), speed);
}

}  // namespace
}  // namespace zelvo
