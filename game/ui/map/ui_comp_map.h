// The map component: the road network of the loaded world seen from above.
//
// "ui.comp.map" draws every road of the world as a flat quad (two through the curve middle
// for a road of half a step), and every prefab as quads that join the edges of the roads
// meeting in it, over a background, inside its view rectangle and with a camera of its own.
// It serves the mini map of the truck's HUD, which moves it every frame (set_position) and
// writes its zoom, and the world map window, which switches it to world-map mode: the
// world's picture under the roads, wider roads, and the camera clamped into the bounds of
// the world map's zoom level (world_map_zoom.h).
//
// The road geometry is rebuilt only when the centre has moved more than 200 units from
// where it was last built (built_centre; the owners write 666666.625 there to force a
// rebuild), from the items of the current world's geometry tree within ±zoom of the
// centre (±1.5 zoom on the world map), into batches of 1213 quads (map_batch.h). Between
// rebuilds a frame costs one render queue of the fixed shapes and one proto a batch.
//
// Created by the UI from a window file through the entity class registry; level 0 of init
// takes the road material, makes the city areas and the four fixed protos, level 0 of
// destroy lets them all go.
#pragma once

#include <cstdint>

#include "game/ui/map/map_batch.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/resource_tie.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {
class r_proto_t;
class r_queue_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class kdop_item_u;
class node_item_u;
class prefab_item_u;
class road_item_u;

// The never-built centre.
inline constexpr float MAP_NEVER_BUILT = 666666.625f;
// Road colours: a road linked at both ends, and one hidden or ending open on the mini map.
inline constexpr uint32_t MAP_ROAD_COLOUR = 0xFF7C776Au;
inline constexpr uint32_t MAP_DARK_ROAD_COLOUR = 0xFF3C372Au;

// The area of one city item: its rectangle on the ground.
struct map_city_area_t {
    float x_min, x_max, z_max, z_min;
};

// Created in place by the entity class registry like every view (see ui_view.h); it takes
// no input and declares no members of its own for window files.
class ui_comp_map_t : public ui_view_t {
public:
    ui_comp_map_t();
    ~ui_comp_map_t() override;

    // At level 0, after the base: the road material, the city areas and the fixed protos.
    int init(int level) override;
    // At level 0: the material, the batches, the areas and the fixed protos let go.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // While visible: the map in its own viewport and camera, through a queue of its own
    // (the queue given is not used).
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;

    // "ui.comp.map".
    virtual const char* get_class_name();

    // Puts the protos the map draws into queue, in order: on the mini map the view square,
    // the disc and the background, on the world map the world's picture; then every batch.
    void queue_protos(r_queue_t* queue) const;

    // Centres the map on position, seen with heading: rebuilds the roads when the centre
    // has moved more than 200 since the last build, and moves the mini map's markers when
    // it has moved at all (more than 0.1 squared).
    void set_position(const vec3_t& position, const quat_t& heading);

    // The first city area containing point (bounds included) gives its centre at y 0; the
    // point is returned unchanged outside every area.
    vec3_t find_city_area(const vec3_t& point) const;
    // The half widths (a, b) of a road's two sides: its look's width, the sidewalks of a
    // city road, or 60 / 100 on the world map. False (both 0) for a road without a look.
    bool road_half_widths(const road_item_u* road, float* a, float* b) const;

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    bool detailed = true;               // false: roads wholly in city areas left out, ends pulled to the centre
    array_dyn_t<map_batch_t*> batches;  // owned: the road geometry of the last rebuild
    resource_tie_t<material_u> road_material;
    vec3_t centre = vec3_t(0.0f, 0.0f, 0.0f);
    vec3_t built_centre = vec3_t(MAP_NEVER_BUILT, MAP_NEVER_BUILT, MAP_NEVER_BUILT);
    quat_t heading;             // the view rotation
    float zoom = 2000.0f;       // the camera's height over the centre; the rebuild's half size
    bool follow_centre = true;  // false: the camera stands over the world's origin
    bool world_map_mode = false;
    array_dyn_t<map_city_area_t> city_areas;  // made at init
    r_proto_t* circle_proto = nullptr;        // owned
    r_proto_t* background_proto = nullptr;    // owned
    r_proto_t* rect_proto = nullptr;          // owned
    r_proto_t* map_3d_proto = nullptr;        // owned

private:
    void build_city_areas();
    void release_fixed_protos();
    void rebuild();
    void collect_item(kdop_item_u* item);
    void add_road(road_item_u* road);
    void add_prefab(prefab_item_u* prefab, unsigned set);
    // The last batch while a whole quad fits, else a new one; null once the rebuild stopped.
    map_batch_t* current_batch();
    // Writes one quad into the current batch; false when the rebuild stopped.
    bool put_quad(const vec3_t corners[4], uint32_t colour, const float uv[4][2]);

    bool is_rebuild_stopped_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
