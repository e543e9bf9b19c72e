// The load-game menu of the sample data as the "gl" driver draws it.
#include <gtest/gtest.h>

#include "game/management/save_meta_data.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/menus/ui_menu_save_list.h"
#include "game/ui/menus/ui_save_index.h"
#include "game/ui/testing/ui_harness.h"
#include "zxcore/files/fs.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

using saved_games_screen = ui_screen_harness;

TEST_F(saved_games_screen, the_load_menu_shows_three_rows_with_the_second_selected)
{
    // save_index_write puts the index into this folder, so the folder is made first.
    fs_mkdir("/home/save", FS_TYPE_TREE);
    {
        // The table lives only in this block: when the window opens below, its rows can come only
        // from the index on disk.
        owner_ptr_t<save_meta_data_table_u> table(static_cast<save_meta_data_table_u*>(
            unit_system_t::create_unit(unit_system_t::get_default(), save_meta_data_table_u::unit_descriptor)));
        ASSERT_TRUE(table);
        // The table keeps the order of the calls, so this row is shown first and "Night haul", at
        // index 1, is the one selected below.
        ASSERT_TRUE(table->add("Harbour run", "save3.kvi", "Mon Mar  2 10:15:00 2026", "/map/small.mbd"));
        ASSERT_TRUE(table->add("Night haul", "save2.kvi", "Sun Mar  1 22:40:12 2026", "/map/small.mbd"));
        ASSERT_TRUE(table->add("First day", "save1.kvi", "Sat Feb 28 09:01:30 2026", "/map/flat.mbd"));
        ASSERT_TRUE(save_index_write(table.get(), false));
    }
    c_item_t* window = insert("/ui/loadgame_menu.esc", "loadgame", "menu");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    auto* list = as<ui_comp_list_t>(view(window, UI_SAVE_LIST));
    // This must hold before row 1 is selected, because the picture is compared with that row
    // highlighted.
    ASSERT_EQ(list->entry_count(), 3u);
    list->select_item(1, false);
    run(0.1);
    expect_screenshot("loadgame_menu");
    remove(window);
}

}  // namespace
}  // namespace zelvo
