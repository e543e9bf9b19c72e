/*
 * Turns the road and prefab items round the map's centre into flat quads kept in batches, and
 * draws them over a few fixed shapes with a viewport, camera and queue of its own. Init measures
 * the city rectangles once, so the world has to be current by then. After that set_position drives
 * the work: a large enough move drops the batches and walks the geometry tree again, passing items
 * through collect_item to add_road or add_prefab and on to put_quad. draw shows what the last
 * rebuild left; both depend on centre, zoom and world_map_mode.
 */
#include "game/ui/map/ui_comp_map.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/item_tree_walk.h"
#include "game/management/world_def_records.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/map/map_shared_geometry.h"
#include "game/ui/map/map_view.h"
#include "game/ui/map/world_map_zoom.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/log/message.h"
#include "zxcore/math/placement.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// The squared moves that rebuild the roads and that move the markers.
const float REBUILD_DISTANCE_SQUARED = 40000.0f;
const float MARKER_DISTANCE_SQUARED = 0.1f;
// The query's half size over the zoom on the world map.
const float WORLD_MAP_QUERY_SCALE = 1.5f;
// The map camera's near distance, the far distance beyond the zoom, and the field of view.
// World-map half widths: below and from this zoom.
const float WORLD_MAP_WIDE_ZOOM = 10000.0f;
const float WORLD_MAP_NARROW_WIDTH = 60.0f;
const float WORLD_MAP_WIDE_WIDTH = 100.0f;

// Prefab flags the map reads.
const uint32_t PREFAB_HIDDEN_IN_UI_MAP = 0x20000;
const uint32_t PREFAB_ALL_IN_CITY = 0x100000;

// The node pairs of the three prefab sets: set 0 for two nodes, 1 for three, 2 for four.
struct node_pair_t {
    uint32_t a, b;
};
const node_pair_t PAIRS_2[] = {{0, 1}};
// With three nodes each one is joined to the other two; with four, 0 goes to 2 and 1 to 3.
const node_pair_t PAIRS_3[] = {{0, 2}, {1, 2}, {1, 0}};
const node_pair_t PAIRS_4[] = {{0, 2}, {1, 3}};
struct pair_set_t {
    const node_pair_t* pairs;
    unsigned count;
};
const pair_set_t PAIR_SETS[] = {{PAIRS_2, 1}, {PAIRS_3, 3}, {PAIRS_4, 2}};

const float ROAD_UV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
// The four corners share the middle of the texture, so a prefab quad gets one even colour however
// it is stretched.
const float PREFAB_UV[4][2] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};

const char* const ROAD_MATERIAL = "/material/ui/map/white.mat";
// Indexed by map_shape_t, as is the protos array in init; the orders must agree or a shape is
// built with another's material.
const char* const SHAPE_MATERIALS[MAP_SHAPE_COUNT] = {"/material/ui/map/circle.mat", "/material/ui/map/background.mat",
                                                      "/material/ui/map/rect.mat", "/material/ui/map/map_3d.mat"};

// The sidewalk added to a city road's side by its two-bit size: 8, 12, 2 or 0 m.
const float SIDEWALKS[4] = {8.0f, 12.0f, 2.0f, 0.0f};

bool is_alive_item(const kdop_item_u* item)
{
    return item && item->is_alive();
}

// The ground point of a node and its sideways direction, direction × (0, 1, 0).
vec3_t ground(const vec3_t& p)
{
    return vec3_t(p.x, 0.0f, p.z);
}
// Direction (0, 0, -1) gives (1, 0, 0). The road quads add half width b along this vector and take
// half width a off it, so a and b keep their sides along a road.
vec3_t sideways(const vec3_t& direction)
{
    return vec3_t(-direction.z, 0.0f, direction.x);
}

// Reads the item, so callers test it for null first. The item's type number alone is not relied on
// before a cast: this check comes in between.
bool is_of(const kdop_item_u* item, const unit_descriptor_t* descriptor)
{
    return unit_system_t::inherits_from(item->get_descriptor(), descriptor);
}

void release_proto(r_proto_t** proto)
{
    if (*proto) (*proto)->release();
    *proto = nullptr;
}

array_t<unit_base_t*>* default_packets()
{
    return pp_array_default;
}

}  // namespace

const level_list_t ui_comp_map_t::init_list = {&entity_t::init_list, 1, {0}};
const level_list_t ui_comp_map_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_comp_map_t::ui_comp_map_t()
{
    map_write_circle_indices();
}

// Repeats the releases of destroy's level 0 for an object that goes away without it; release_proto
// nulls what it lets go, so the fixed protos are not released twice.
ui_comp_map_t::~ui_comp_map_t()
{
    road_material.reset();
    map_batches_clear(&batches);
    release_fixed_protos();
}

const level_list_t* ui_comp_map_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_map_t::get_destroy_list()
{
    return &destroy_list;
}

const char* ui_comp_map_t::get_class_name()
{
    return "ui.comp.map";
}

int ui_comp_map_t::init(int level)
{
    const int result = ui_view_t::init(level);
    // The map's own resources belong to level 0, and are taken only once the base has succeeded
    // there.
    if (result != 0 || level != 0) return result;
    road_material = get_material(string(ROAD_MATERIAL));
    build_city_areas();
    r_proto_t** protos[MAP_SHAPE_COUNT] = {&circle_proto, &background_proto, &rect_proto, &map_3d_proto};
    for (unsigned shape = 0; shape < MAP_SHAPE_COUNT; ++shape) {
        // Lets go of a proto from an earlier init first, so running level 0 again does not lose a
        // reference.
        release_proto(protos[shape]);
        *protos[shape] = map_shape_proto_create(map_shape_t(shape), SHAPE_MATERIALS[shape], default_packets());
    }
    return 0;
}

int ui_comp_map_t::destroy(int level)
{
    if (level == 0) {
        road_material.reset();
        map_batches_clear(&batches);
        city_areas.clear();
        release_fixed_protos();
    }
    return ui_view_t::destroy(level);
}

void ui_comp_map_t::release_fixed_protos()
{
    release_proto(&circle_proto);
    release_proto(&background_proto);
    release_proto(&rect_proto);
    release_proto(&map_3d_proto);
}

void ui_comp_map_t::build_city_areas()
{
    city_areas.clear();
    const base_ctrl_u* world = current_world();
    if (!world) return;
    for (unit_base_t* unit : world->items) {
        auto* item = static_cast<kdop_item_u*>(unit);
        if (!is_alive_item(item) || item->get_type() != ITEM_TYPE_CITY) continue;
        if (!is_of(item, &city_item_u::unit_descriptor)) continue;
        const auto* city = static_cast<const city_item_u*>(item);
        const node_item_u* node = city->node.get();
        // A city with no city data linked, or without a live node, gets no area; find_city_area
        // then leaves points there as they are.
        if (!city->city.get() || !node || !node->is_alive()) continue;
        const float x = node->position.x;
        const float z = node->position.z;
        // The fields run x_min, x_max, z_max, z_min, so the larger z comes first.
        const map_city_area_t area = {x - city->width * 0.5f, x + city->width * 0.5f, z + city->depth * 0.5f,
                                      z - city->depth * 0.5f};
        city_areas.append(area);
    }
}

vec3_t ui_comp_map_t::find_city_area(const vec3_t& point) const
{
    for (const map_city_area_t& area : city_areas) {
        // A city at x 1000, z 500, 400 wide and 200 deep, covers x 800 to 1200 and z 400 to 600;
        // the point (850, 0, 450) lies inside and becomes (1000, 0, 500). Where areas overlap, the
        // one listed first wins.
        if (area.x_min <= point.x && point.x <= area.x_max && area.z_min <= point.z && point.z <= area.z_max)
            return vec3_t(area.x_min + std::fabs(area.x_min - area.x_max) * 0.5f, 0.0f,
                          area.z_max - std::fabs(area.z_min - area.z_max) * 0.5f);
    }
    return point;
}

bool ui_comp_map_t::road_half_widths(const road_item_u* road, float* a, float* b) const
{
    *a = 0.0f;
    *b = 0.0f;
    // Tested before the world-map widths are set, so a road without a look fails in both modes and
    // leaves both widths at 0.
    const road_look_t* look = road->get_look();
    if (!look) return false;
    *a = look->real1;
    *b = look->real1;
    if (road->item_flags & ROAD_CITY) {
        *a += SIDEWALKS[(road->item_flags & ROAD_LEFT_SIDEWALK_SIZE) >> 8];
        *b += SIDEWALKS[(road->item_flags & ROAD_RIGHT_SIDEWALK_SIZE) >> 10];
    }
    // Replaces the sum worked out above: on the world map looks and sidewalks do not count, just
    // the zoom. At zoom 9999 both sides are 60, from 10000 on they are 100.
    if (world_map_mode) *a = *b = zoom < WORLD_MAP_WIDE_ZOOM ? WORLD_MAP_NARROW_WIDTH : WORLD_MAP_WIDE_WIDTH;
    return true;
}

void ui_comp_map_t::set_position(const vec3_t& position, const quat_t& new_heading)
{
    centre = position;
    // Measured from the last built centre, not from the previous call. The initial built_centre is
    // so far off that the first call rebuilds.
    const vec3_t moved = built_centre - centre;
    const float distance_squared = moved.x * moved.x + moved.y * moved.y + moved.z * moved.z;
    if (distance_squared > REBUILD_DISTANCE_SQUARED) {
        rebuild();
        built_centre = centre;
    }
    heading = new_heading;
    // Uses the distance taken before the rebuild, so a call that has just rebuilt moves the
    // markers too.
    if (!world_map_mode && distance_squared > MARKER_DISTANCE_SQUARED) map_update_marker_geometry(centre, zoom);
}

void ui_comp_map_t::rebuild()
{
    // The half size on all three axes: zoom 2000 gives a box 4000 wide on the mini map, and one
    // 6000 wide on the world map.
    const float s = world_map_mode ? zoom * WORLD_MAP_QUERY_SCALE : zoom;
    kdop_t box;
    box.set_box(centre - vec3_t(s, s, s), centre + vec3_t(s, s, s));
    map_batches_clear(&batches);
    // Cleared here so that a rebuild which ran out of room does not block the next one.
    is_rebuild_stopped_ = false;
    base_ctrl_u* world = current_world();
    if (!world) return;
    item_tree_walk(*world, WORLD_GEOMETRY_TREE, box, [this](kdop_item_u* item) {
        collect_item(item);
        // Returning false ends the walk once no batch can be had; the quads made so far stay.
        return !is_rebuild_stopped_;
    });
}

void ui_comp_map_t::collect_item(kdop_item_u* item)
{
    if (!is_alive_item(item)) return;
    const uint32_t flags = item->item_flags;
    switch (item->get_type()) {
    case ITEM_TYPE_ROAD: {
        road_item_u* road = as_road(item);
        if (!road || (flags & ROAD_TERRAIN)) return;
        // A hidden road that still carries traffic goes on to add_road, which darkens it on the
        // mini map and drops it on the world map.
        if ((flags & ROAD_HIDDEN_IN_UI_MAP) && (flags & ROAD_NO_TRAFFIC)) return;
        add_road(road);
        return;
    }
    case ITEM_TYPE_PREFAB: {
        if (!is_of(item, &prefab_item_u::unit_descriptor) || (flags & PREFAB_HIDDEN_IN_UI_MAP)) return;
        if (!detailed && (flags & PREFAB_ALL_IN_CITY)) return;
        auto* prefab = static_cast<prefab_item_u*>(item);
        const uint32_t nodes = prefab->get_node_count();
        // Every count other than 2 and 3 takes the set for four nodes, which reads nodes 0 to 3;
        // further nodes are not joined.
        add_prefab(prefab, nodes == 2 ? 0 : (nodes == 3 ? 1 : 2));
        return;
    }
    default:
        return;
    }
}

void ui_comp_map_t::add_road(road_item_u* road)
{
    const uint32_t flags = road->item_flags;
    node_item_u* n0 = road->nodes[0].get();
    node_item_u* n1 = road->nodes[1].get();
    if (!n0 || !n1 || !n0->is_alive() || !n1->is_alive()) return;
    // With less detail, both ends would be pulled into city centres below, so a road lying wholly
    // inside a city is left out.
    if (!detailed && (flags & ROAD_IN_CITY_AREA) && (n0->node_flags & NODE_FLAG_IN_CITY) &&
        (n1->node_flags & NODE_FLAG_IN_CITY))
        return;
    uint32_t colour = MAP_ROAD_COLOUR;
    if (flags & ROAD_HIDDEN_IN_UI_MAP) {
        if (world_map_mode) return;
        colour = MAP_DARK_ROAD_COLOUR;
    }
    vec3_t p0 = ground(n0->position);
    vec3_t p1 = ground(n1->position);
    const vec3_t s0 = sideways(n0->direction);
    const vec3_t s1 = sideways(n1->direction);
    // The item before the road's start and the one after its end. If either is not alive the road
    // ends open: dark on the mini map, left out on the world map.
    for (const kdop_item_u* open_end : {n0->backward_edge.get(), n1->forward_edge.get()}) {
        if (is_alive_item(open_end)) continue;
        if (world_map_mode) return;
        colour = MAP_DARK_ROAD_COLOUR;
    }
    if (!detailed) {
        if (n0->node_flags & NODE_FLAG_IN_CITY) p0 = find_city_area(p0);
        if (n1->node_flags & NODE_FLAG_IN_CITY) p1 = find_city_area(p1);
    }
    // A road without a look has no width: it cannot be drawn.
    float a0 = 0.0f;
    float b0 = 0.0f;
    if (!road_half_widths(road, &a0, &b0)) return;
    float a1 = a0;
    float b1 = b0;
    // The far end takes the following road's widths, so that the edges of two joined quads meet.
    // If no road follows, the road keeps its own widths.
    const road_item_u* next = as_road(n1->forward_edge.get());
    if (next && !road_half_widths(next, &a1, &b1)) {
        // A failed road_half_widths has written zeros, which would draw the road out to a point.
        a1 = a0;
        b1 = b0;
    }
    if (!(flags & ROAD_HALF_STEP)) {
        const vec3_t quad[4] = {p0 + s0 * b0, p0 - s0 * a0, p1 + s1 * b1, p1 - s1 * a1};
        put_quad(quad, colour, ROAD_UV);
        return;
    }
    // A curved road is bent once at its middle. The two quads share that edge, already at the far
    // widths, so the change of width falls in the first half.
    vec3_t middle;
    vec3_t tangent;
    road->get_curve_middle(&middle, &tangent);
    middle.y = 0.0f;
    const vec3_t sm = sideways(tangent);
    const vec3_t first[4] = {p0 + s0 * b0, p0 - s0 * a0, middle + sm * b1, middle - sm * a1};
    if (!put_quad(first, colour, ROAD_UV)) return;
    const vec3_t second[4] = {middle + sm * b1, middle - sm * a1, p1 + s1 * b1, p1 - s1 * a1};
    put_quad(second, colour, ROAD_UV);
}

void ui_comp_map_t::add_prefab(prefab_item_u* prefab, unsigned set)
{
    struct end_t {
        vec3_t plus, minus;
        bool is_linked_before;
    };
    // The edge points of a node's road; false when the node has no live road with a look.
    const auto end_of = [&](uint32_t index, end_t* out) {
        node_item_u* node = prefab->get_node(index);
        if (!node) return false;
        kdop_item_u* linked = node->forward_edge.get();
        // If the prefab lies ahead of the node, the road is the item behind it, and the node's
        // direction points into the prefab; otherwise it points out along the road.
        const bool is_before = linked == prefab;
        if (is_before) linked = node->backward_edge.get();
        const road_item_u* road = as_road(linked);
        float a = 0.0f;
        float b = 0.0f;
        if (!road || !road_half_widths(road, &a, &b)) return false;
        const vec3_t p = ground(node->position);
        const vec3_t s = sideways(node->direction);
        *out = {p + s * b, p - s * a, is_before};
        return true;
    };
    const pair_set_t& pairs = PAIR_SETS[set];
    for (unsigned k = 0; k < pairs.count; ++k) {
        end_t a;
        end_t b;
        // One end without a usable road ends the whole prefab, not just this pair.
        if (!end_of(pairs.pairs[k].a, &a) || !end_of(pairs.pairs[k].b, &b)) return;
        // The two ends swap sides under opposite conditions, because a direction that leads into
        // the prefab at one end leads against the crossing at the other. Without the swap the quad
        // would be twisted.
        const vec3_t quad[4] = {a.is_linked_before ? a.plus : a.minus, a.is_linked_before ? a.minus : a.plus,
                                b.is_linked_before ? b.minus : b.plus, b.is_linked_before ? b.plus : b.minus};
        if (!put_quad(quad, MAP_ROAD_COLOUR, PREFAB_UV)) return;
    }
}

map_batch_t* ui_comp_map_t::current_batch()
{
    if (is_rebuild_stopped_) return nullptr;
    if (batches.count > 0 && batches.data[batches.count - 1]->has_room()) return batches.data[batches.count - 1];
    map_batch_t* batch = map_batch_t::create(road_material.get(), default_packets());
    if (batch && batches.append(batch)) return batch;
    // Reached when create failed or the list could not grow; in the second case no list owns the
    // batch, so it is let go here. The flag set below keeps the error to one a rebuild.
    map_batch_t::destroy(batch);
    error("the map has no room for more roads (no memory or render proto); the rest of the map is left out");
    is_rebuild_stopped_ = true;
    return nullptr;
}

bool ui_comp_map_t::put_quad(const vec3_t corners[4], uint32_t colour, const float uv[4][2])
{
    map_batch_t* batch = current_batch();
    if (!batch) return false;
    // The corners go in at the present vertex_count, so they are written before add_quad takes
    // those four vertices.
    for (unsigned k = 0; k < 4; ++k) batch->positions[batch->vertex_count + k] = corners[k];
    return batch->add_quad(colour, uv);
}

void ui_comp_map_t::queue_protos(r_queue_t* queue) const
{
    r_proto_t* const shapes[4] = {rect_proto, circle_proto, background_proto, map_3d_proto};
    // Picks a range of shapes: 0 to 2 on the mini map, 3 alone on the world map.
    const unsigned first = world_map_mode ? 3 : 0;
    const unsigned end = world_map_mode ? 4 : 3;
    for (unsigned k = first; k < end; ++k)
        if (shapes[k]) gfx_queue_insert(queue, shapes[k]);
    for (const map_batch_t* batch : batches) gfx_queue_insert(queue, batch->proto);
}

void ui_comp_map_t::draw(r_queue_t*)
{
    if (!is_visible()) return;
    r_context_t* context = ui_context();
    if (!context) return;
    vec3_t camera = centre;
    // The ground position is clamped before the height is added below, and centre itself stays
    // unchanged, as set_position measures from it.
    if (world_map_mode) clamp_world_map_camera(camera);

    viewport_t kept;
    viewport_t view = map_view_of(context, coords, zoom, &kept);

    gfx_push_identity();
    gfx_camera_push();
    gfx_view_push(&view);
    gfx_camera_identity();

    camera.y += zoom;
    if (!follow_centre) camera = vec3_t(0.0f, zoom, 0.0f);
    // Rotation first, then the shift by the negated camera position: this builds the view matrix,
    // the inverse of placing the camera.
    gfx_camera_qrotate(heading);
    gfx_camera_translate(-camera);
    set_projection_packets(&view, context);
    map_place_camera_packet(camera, heading);

    r_queue_t* own = gfx_queue_alloc();
    // Without a queue the frame shows no map, but the code below must still run to restore the
    // projection and the stacks.
    if (own) {
        queue_protos(own);
        gfx_queue_render(context, own);
        gfx_queue_flush(own);
        gfx_queue_free(own);
    }

    set_projection_packets(&kept, context);
    gfx_view_pop();
    gfx_camera_pop();
    gfx_pop();
    set_projection_packets(&kept, context);
}

}  // namespace zelvo
