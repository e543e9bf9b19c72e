// A scrolled list with its scroll bar and an open dropdown as the "gl" driver draws them.
#include <gtest/gtest.h>

#include <string>

#include "game/game_classes.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_dropdown.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {
namespace {

const entity_reg_t screen_list_class = game_entity_reg_of<ui_comp_list_t>("test.comp.list");
const entity_reg_t screen_slider_class = game_entity_reg_of<ui_comp_slider_t>("test.comp.slider");
const entity_reg_t screen_dropdown_class = game_entity_reg_of<ui_comp_dropdown_t>("test.comp.dropdown");

using list_dropdown_screen = ui_screen_harness;

TEST_F(list_dropdown_screen, a_scrolled_list_and_an_open_dropdown_match_their_reference)
{
    // The classes must be known before the script is inserted. A name that is already registered
    // is skipped, so it is not registered twice.
    if (!entity_get_struct("test.comp.list")) entity_register(&screen_list_class);
    if (!entity_get_struct("test.comp.slider")) entity_register(&screen_slider_class);
    if (!entity_get_struct("test.comp.dropdown")) entity_register(&screen_dropdown_class);
    c_item_t* window = insert("/ui/list_dropdown.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    ui_comp_list_t* entries = as<ui_comp_list_t>(view(window, 10));
    ui_comp_list_t* choices = as<ui_comp_list_t>(view(window, 31));
    // Both lists are filled in one loop: six entries for the scrolled list, and the first three
    // rounds also give the dropdown's list a choice. The entry is reused, with its text replaced
    // and its mask kept.
    for (unsigned i = 0; i < 6; ++i) {
        ui_list_entry_t e;
        e.pml = ("Entry " + std::to_string(i + 1)).c_str();
        e.mask = UI_LIST_PML;
        entries->insert_item(e, i);
        if (i < 3) {
            e.pml = ("Choice " + std::to_string(i + 1)).c_str();
            choices->insert_item(e, i);
        }
    }
    step();
    // Six entries against four rows leave something to scroll. Positions count from 0, so
    // scrolling to 1 puts "Entry 2" at the top, and position 2 selects "Entry 3".
    ASSERT_EQ(entries->rows, 4u);
    ASSERT_TRUE(entries->scroll_to(1));
    ASSERT_TRUE(entries->select_item(2, false));
    ui_comp_dropdown_t* d = as<ui_comp_dropdown_t>(view(window, 30));
    ASSERT_TRUE(d->set_selection(0));
    as<ui_comp_button_t>(d->drop_button)->click();
    ASSERT_TRUE(d->open);
    step();
    step();
    // The list's offset and the scroll bar's value must agree before the picture is compared, so a
    // wrong state fails here and not as a difference in pixels.
    ASSERT_EQ(entries->first, 1);
    ASSERT_EQ(as<ui_comp_slider_t>(view(window, 11))->get_value(), 1);
    expect_screenshot("list_dropdown");
    remove(window);
}

}  // namespace
}  // namespace zelvo
