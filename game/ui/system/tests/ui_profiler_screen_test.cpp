// The profiler window's call tree as the "gl" driver draws it.
#include <gtest/gtest.h>

#include "profiler_fixture.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {
namespace {

class profiler_screen : public ui_screen_harness {
protected:
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        profiler_test_begin();
        step();
        profiler_record_known_frames();
    }
    void TearDown() override
    {
        profiler_test_end();
        ui_screen_harness::TearDown();
    }
};

TEST_F(profiler_screen, the_call_tree_of_a_recorded_frame_matches_its_reference)
{
    c_item_t* window = profiler_window_insert();
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    key(203, true);  // Left: the recorded frame before the live one
    step();
    key(203, false);
    step();
    step();
    expect_screenshot("profiler_tree");
    remove(window);
}

}  // namespace
}  // namespace zelvo
