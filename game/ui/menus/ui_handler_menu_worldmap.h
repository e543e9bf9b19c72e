// The world map ("ui.handler.menu.worldmap", "/ui/worldmap.esc").
//
// The HUD inserts the window with the game and shows it on the "world_map" impulse. While it
// is shown the game neither updates nor renders; the window shows the whole road network
// with a map (1000) and an overlay (1010) in world-map mode at one of four zoom levels
// (world_map_zoom.h; the level is kept between showings), and a legend of twelve rows
// (base ids 100 ... 210: toggle button B, coloured point B + 2, label B + 4) whose buttons
// hide (pressed) and show (released) the overlay's categories. 510 and PgUp zoom out, 520
// and PgDn zoom in (a held key steps once until PgUp or PgDn is released); 500, Escape on
// its release and the key bound first to the world map impulse close it. In the map
// editor's mode the pointer and the sound tag are left alone.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_menu_handler.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_comp_map_overlay_t;

// The window's views.
enum ui_worldmap_view_t : int {
    UI_WORLDMAP_CLOSE = 500,
    UI_WORLDMAP_ZOOM_OUT = 510,
    UI_WORLDMAP_ZOOM_IN = 520,
    UI_WORLDMAP_MAP = 1000,
    UI_WORLDMAP_OVERLAY = 1010,
    UI_WORLDMAP_LEGEND_FIRST = 100,
    UI_WORLDMAP_LEGEND_ROAD_NAMES = 210,
};
// The overlay's categories when the window is made: city labels, mission target, road signs.
inline constexpr uint32_t UI_WORLDMAP_INITIAL_MASK = 0xC8000000u;
// The impulse that opens the window (its first bound key closes it again).
inline constexpr unsigned UI_WORLDMAP_IMPULSE = 160;

// The camera height and the arrow scale of each zoom level.
struct ui_worldmap_level_t {
    float zoom;
    float arrow_scale;
};
extern const ui_worldmap_level_t ui_worldmap_levels[4];

// Created by the entity class registry when the HUD inserts the window; attached to it and
// destroyed with it.
class ui_handler_menu_worldmap_t : public ui_menu_handler_t {
public:
    ui_handler_menu_worldmap_t();

    // The base's, then the overlay's pulse.
    void handler() override;
    // The buttons, the legend and the keys (see the header's comment).
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The overlay's categories set to UI_WORLDMAP_INITIAL_MASK.
    void on_wcreate() override;
    // The legend, the pointer and menu sounds, the base's, both pauses, the zoom level.
    void on_wshow() override;
    // Both pauses lifted, the pointer hidden and the game's sounds.
    void on_whide() override;

    virtual const char* get_class_name() const;

    // Both components at zoom (the current level's), centred over the observer.
    void set_zoom(float zoom);
    // The legend's points, labels and pressed states from the overlay's categories.
    void setup_legend();

    bool key_armed = true;  // a release of PgUp or PgDn was seen since the last keyed step

private:
    void hide();
    // The overlay's category bit of a legend button, or 0 for none.
    static uint32_t legend_bit(int id);
};

}  // namespace zelvo

#pragma GCC visibility pop
