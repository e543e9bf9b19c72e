// The world map window of the sample data as the "gl" driver draws it, without a world:
// its legend with the rows of the categories it starts with pressed.
#include <gtest/gtest.h>

#include "game/game_proc.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/map/world_map_zoom.h"
#include "game/ui/testing/ui_harness.h"

namespace zelvo {
namespace {

using world_map_screen = ui_screen_harness;

TEST_F(world_map_screen, the_legend_shows_the_hidden_categories_pressed)
{
    ASSERT_TRUE(create_global_packets());
    zoom_level = 0;
    c_item_t* window = insert("/ui/worldmap.esc", "map", "menu");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    expect_screenshot("worldmap_legend");
    remove(window);
    game_process_->set_update_paused(false);
    game_process_->set_render_paused(false);
    destroy_global_packets();
}

}  // namespace
}  // namespace zelvo
