// The common components in the sample templates' looks and a gauge as the "gl" driver
// draws them.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_common_dropdown.h"
#include "game/ui/components/ui_comp_common_inputline.h"
#include "game/ui/components/ui_comp_common_list.h"
#include "game/ui/components/ui_comp_gauge.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using common_components_screen = ui_screen_harness;

// Brings every component into a visible state before the picture is compared: a focused button, a
// typed line, a filled list and an open dropdown.
TEST_F(common_components_screen, the_sample_looks_and_a_gauge_at_half_match_their_reference)
{
    c_item_t* window = insert("/ui/common_components.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    as<ui_window_t>(window)->focus(view(window, 4));
    as<ui_comp_common_inputline_t>(view(window, 6))->set_text("Typed text", false);
    ui_comp_common_list_t* list = as<ui_comp_common_list_t>(view(window, 7));
    ui_comp_common_list_t* choices = as<ui_comp_common_list_t>(view(window, 9));
    for (unsigned i = 0; i < 3; ++i) {
        ui_list_entry_t e;
        // The rows read "Entry 1|10" to "Entry 3|30", a name and a number on either side of the
        // bar.
        e.pml = ("Entry " + std::to_string(i + 1) + "|" + std::to_string(10 * (i + 1))).c_str();
        e.mask = UI_LIST_PML;
        list->insert_item(e, i);
        // The same entry is used again with only its text changed, so the mask set above still
        // applies.
        e.pml = ("Choice " + std::to_string(i + 1)).c_str();
        choices->insert_item(e, i);
    }
    step();
    ui_comp_common_dropdown_t* dropdown = as<ui_comp_common_dropdown_t>(view(window, 8));
    ASSERT_TRUE(dropdown->set_selection(1));
    // Opened by a click on its own drop button, the way a player would do it.
    as<ui_comp_button_t>(dropdown->drop_button)->click();
    ASSERT_TRUE(dropdown->open);
    step();
    step();
    // Checked before the comparison, so a wrong state fails here by name and not as an unexplained
    // difference between pictures.
    ASSERT_EQ(as<ui_comp_button_t>(view(window, 4))->shown_state, UI_LOOK_SELECTED);
    ASSERT_FLOAT_EQ(as<ui_comp_gauge_t>(view(window, 10))->shown_angle, 0.0f);
    expect_screenshot("common_components");
    remove(window);
}

}  // namespace
}  // namespace zelvo
