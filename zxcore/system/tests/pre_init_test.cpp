// Runs before the core library is started: the first slot call must detect the processor,
// fill every slot and then run the chosen function with the caller's arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "zxcore/cpu/cpu_ident.h"
#include "zxcore/cpu/memcpy_variants.h"
#include "zxcore/system/alloc.h"
#include "zxcore/system/dispatch.h"

using namespace zelvo;

namespace {

// These four have constant initialisers, so they are set before early_user's constructor runs and
// its results are not overwritten later. The tests read them once main has started.
bool hooks_null_before_main = false;
bool destination_untouched = false;
rgb_stream_fn stream_trampoline = nullptr;
div_fn div_trampoline = nullptr;

// A static initialiser of another module that uses a colour stream before anything else.
struct early_user_t {
    early_user_t()
    {
        // The slot values must be saved before the call below, which replaces them; the test later
        // compares against these to see that the slots moved.
        stream_trampoline = rgb_stream_add;
        div_trampoline = div_acc;
        uint32_t destination[2] = {5, 6};
        const uint32_t a[2] = {1, 1}, b[2] = {2, 2};
        // The first call through any slot in this file: it goes to the trampoline, which detects,
        // fills the slots and passes these arguments on.
        rgb_stream_add(destination, a, b, 2);
        destination_untouched = destination[0] == 5 && destination[1] == 6;
        // Shows that the call worked while the allocation hook was still null, so dispatch did not
        // depend on zxcore_init.
        hooks_null_before_main = zxcore_system_new == nullptr;
    }
} early_user;

}  // namespace

TEST(dispatch_before_init, first_call_fills_every_slot)
{
    EXPECT_TRUE(hooks_null_before_main);
    EXPECT_TRUE(destination_untouched);
    EXPECT_NE(rgb_stream_add, stream_trampoline);
    // div_acc was never called before this, so its change shows that one call through another slot
    // fills the rest.
    EXPECT_NE(div_acc, div_trampoline);

    EXPECT_EQ(identify_cpu, cpu_detect_identify);
    EXPECT_EQ(get_cpu_name, cpu_detect_name);
    EXPECT_EQ(get_cpu_vendor, cpu_detect_vendor);
    EXPECT_EQ(div_acc, default_div);
    EXPECT_EQ(div_rgh, default_div);
    EXPECT_EQ(recip_acc, default_recip);
    EXPECT_EQ(recip_rgh, default_recip);
    EXPECT_EQ(sqrt_acc, default_sqrt);
    EXPECT_EQ(sqrt_rgh, default_sqrt);
    EXPECT_EQ(rgb_stream_add, default_rgb_stream_add);
    EXPECT_EQ(rgb_stream_add_noalpha, default_rgb_stream_add);
    // The scale slot shares the add body: the signatures match and the body leaves the destination
    // untouched.
    EXPECT_EQ(rgb_stream_scale, default_rgb_stream_add);
    EXPECT_EQ(rgb_stream_scale_const, default_rgb_stream_scale_const);
    EXPECT_EQ(rgb_stream_scaled_add, default_rgb_stream_scaled_add);
    EXPECT_EQ(rgb_stream_scaled_add_noalpha, default_rgb_stream_scaled_add);
    // The copy depends on the processor running the test, so any of the five candidates is
    // accepted.
    const mm_memcpy_fn copies[] = {memcpy_default, memcpy_mmx, memcpy_3dnow, memcpy_mmxext, memcpy_sse};
    EXPECT_NE(std::find(std::begin(copies), std::end(copies), mm_memcpy), std::end(copies));
}

TEST(dispatch_before_init, the_chosen_function_gets_the_callers_arguments)
{
    EXPECT_EQ(div_acc(7.0f, 2.0f), 3.5f);
    EXPECT_EQ(sqrt_acc(16.0f), 4.0f);
}

// A main of its own that does not call zxcore_init, so the slots hold what the early call put
// there.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
