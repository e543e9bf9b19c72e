// The input line with its caret and a history line as the "gl" driver draws them.
#include <gtest/gtest.h>

#include "game/ui/components/tests/ui_input_fixture.h"

namespace zelvo {
namespace {

class input_screen : public ui_screen_harness {
protected:
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&inputline_class);
    }
};

TEST_F(input_screen, a_line_with_its_caret_and_a_history_line_match_their_reference)
{
    c_item_t* window = insert("/ui/input_lines.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    auto* line = as<ui_comp_inputline_t>(view(window, 1));
    auto* history = as<ui_comp_historyline_t>(view(window, 2));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(history, nullptr);
    history->set_text("map america2", false);
    as<ui_window_t>(window)->focus(view(window, 1));
    line->set_text("Hauler 42", false);
    line->caret = 0;  // under the wide first letter
    line->insert_mode = 0;  // a steady caret
    step();
    ASSERT_TRUE(line->caret_shown);
    expect_screenshot("input_lines");
    remove(window);
}

}  // namespace
}  // namespace zelvo
