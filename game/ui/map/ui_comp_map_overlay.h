// The map overlay: what moves over the map, and what the player looks for on it.
//
// "ui.comp.map.overlay" lies over a map component (ui_comp_map.h) in the same window and
// draws arrows for the player's truck and the nearby AI vehicles, square icons for the
// service, mission and quest points, the cities (world map only) and the mission target,
// a north marker (mini map only), the city name labels and the road number signs. It owns
// the map's view: set_position turns the observer's position and orientation into the
// centre and heading that the owner then hands to the map component's set_position.
//
// Icons farther from the centre than the rim (zoom × 580 / 900) are pinned to the rim on
// the mini map; vehicles beyond it get no arrow. The icons are rebuilt only when the centre
// has moved (more than 1 squared) or when forced, the arrows at every set_position, and the
// labels and signs in draw when marked dirty (only in world-map mode or with a fixed view,
// so the mini map's defaults never lay out either). On the world map the player's arrow
// and the mission target are written twice; animate_pulse grows and fades the first copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/ui/map/map_batch.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/resource_tie.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {
class pml_bin_buffer_t;
class r_queue_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;

// Category bits of category_mask: bit k (0..6) the service points of kind k, then these.
inline constexpr uint32_t MAP_SHOW_ROAD_SIGNS = 1u << 27;
inline constexpr uint32_t MAP_SHOW_QUESTS = 1u << 28;
inline constexpr uint32_t MAP_SHOW_MISSIONS = 1u << 29;
inline constexpr uint32_t MAP_SHOW_TARGET = 1u << 30;
inline constexpr uint32_t MAP_SHOW_CITY_LABELS = 1u << 31;

// Colours (0xAABBGGRR).
inline constexpr uint32_t MAP_PLAYER_COLOUR = 0xFF30CE30u;
inline constexpr uint32_t MAP_VEHICLE_COLOUR = 0xFF3080CEu;
inline constexpr uint32_t MAP_MISSION_COLOUR = 0xFF10D010u;
inline constexpr uint32_t MAP_QUEST_COLOUR = 0xFF10DEEFu;
inline constexpr uint32_t MAP_CITY_COLOUR = 0xFFA0A0A0u;
inline constexpr uint32_t MAP_TARGET_COLOUR = 0xFF1010D0u;
inline constexpr uint32_t MAP_NORTH_COLOUR = 0xFF00E0E0u;

// The live, active AI vehicles' placements, appended to out. The traffic fills this in
// when it exists; null (the default) gives no vehicles.
typedef void (*map_vehicle_source_fn)(array_dyn_t<placement_t>* out);
extern map_vehicle_source_fn map_vehicle_source;

// Where the label of a city at `at` starts in a view of width × height seen through
// projection (camera, then projection), its name name_length characters long and lifted
// by 20 when is_up: false when it falls outside the reference screen (x tested before the
// lift, y after it).
bool map_city_label_position(const mat4_t& projection, float width, float height, const vec3_t& at,
                             size_t name_length, bool is_up, float* x, float* y);

// Created in place by the entity class registry like every view (see ui_view.h); it takes
// no input and declares no members of its own for window files.
class ui_comp_map_overlay_t : public ui_view_t {
public:
    ui_comp_map_overlay_t();
    ~ui_comp_map_overlay_t() override;

    // At level 0, after the base: the icon and arrow materials.
    int init(int level) override;
    // At level 0: the label buffers, the materials and the batches let go.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // While visible: icons, labels and signs, then arrows and target, with the map's camera.
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;

    // "ui.comp.map.overlay".
    virtual const char* get_class_name();

    // Centres the view on position (y 0), turned with orientation while follow_heading;
    // rebuilds the icons when forced or moved, and the arrows always (their half size
    // 100, or 900 with a fixed view, doubled on the world map, times arrow_scale).
    void set_position(const vec3_t& position, const quat_t& orientation, bool force, float arrow_scale);
    // The rim from the zoom, then the icons, the north marker or the labels' dirty flags,
    // and the mission target.
    void rebuild_icons();
    // The world map's pulse of the player's arrow and the target (one pulse in 0.5 s).
    void animate_pulse();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    uint32_t category_mask = 0xFFFFFFFFu;
    bool closest_zoom = false;              // the world map's closest level: no city points
    array_dyn_t<map_batch_t*> icon_batches;    // owned
    array_dyn_t<map_batch_t*> arrow_batches;   // owned
    array_dyn_t<map_batch_t*> target_batches;  // owned
    resource_tie_t<material_u> icon_material;
    resource_tie_t<material_u> arrow_material;
    vec3_t centre = vec3_t(0.0f, 0.0f, 0.0f);
    vec3_t built_centre = vec3_t(666666.625f, 666666.625f, 666666.625f);
    quat_t heading;
    float zoom = 2000.0f;
    uint32_t pulse_vertex = 0;  // the player copy's first vertex in the last arrow batch
    float pulse_phase = 0.0f;
    vec3_t pulse_position = vec3_t(0.0f, 0.0f, 0.0f);
    vec3_t pulse_corners[4];
    int32_t target_vertex = -1;  // the target copy's first vertex in the last target batch
    vec3_t target_position = vec3_t(0.0f, 0.0f, 0.0f);
    bool follow_heading = true;
    bool world_map_mode = false;
    float rim_radius = 580.0f;
    float rim_radius_sq = 336400.0f;
    pml_bin_buffer_t* city_labels = nullptr;  // owned; null when it could not be made
    bool city_labels_dirty = false;
    pml_bin_buffer_t* road_signs = nullptr;  // owned; null when it could not be made
    bool road_signs_dirty = false;

    // Lays out the labels and signs with the projection of view onto the current camera;
    // nothing without the buffers or a loaded world (draw calls them when dirty).
    void build_city_labels(const mat4_t& projection);
    void build_road_signs(const mat4_t& projection);

private:
    void collect_icon(kdop_item_u* item);
    void add_icon(const vec3_t& position, uint32_t colour, unsigned style);
    void add_north_marker();
    void release_all();
    // The last batch of batches with room for a quad, else a new one; null (logged) when
    // none can be had.
    map_batch_t* batch_with_room(array_dyn_t<map_batch_t*>* batches, material_u* material);
    void map_to_screen(const mat4_t& projection, const vec3_t& point, float* x, float* y) const;
};

}  // namespace zelvo

#pragma GCC visibility pop
