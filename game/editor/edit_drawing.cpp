// The editor's part of the render: what an editor sees besides the world itself.
//
// World geometry goes through the render queues (the background map, the start marker, a
// template's preview) and world lines through the debug lines: the node crosses and
// direction lines of the visible items, the segment walls on request ("g_colbox"), the
// road-side quad under the brush with the road's stamps, the line of an edge under
// construction and the rubber band. The icons and labels are laid out here too and drawn
// later with the HUD (edit_icons.cpp).
#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/management/world_physics.h"
#include "game/render/support/debug_lines.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/roads/road_editor_views.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/segment.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

namespace {

// Crosses and node icons only while the top camera is this close; the start marker below
// the second zoom.
constexpr float DETAIL_ZOOM = 0.2f;
constexpr float START_MARKER_ZOOM = 0.35f;
// The node cross: 0.15 m above the node, 0.1 m to each side, the direction line 3 m long.
constexpr float CROSS_LIFT = 0.15f;
constexpr float CROSS_HALF = 0.1f;
constexpr float DIRECTION_LENGTH = 3.0f;
constexpr uint32_t HOVERED_COLOUR = 0xFF6464FFu;
constexpr uint32_t START_NODE_COLOUR = 0xFFF05050u;
constexpr uint32_t NODE_COLOUR = 0xFFE010E0u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// The quad's outline lies 0.2 m above the terrain; the edge line 2.15 m above its ends.
constexpr float QUAD_LIFT = 0.2f;
constexpr float EDGE_LIFT = 2.15f;
constexpr uint32_t EDGE_COLOUR = 0xFF6464FFu;

void line(const vec3_t& a, const vec3_t& b, uint32_t colour)
{
    debug_line_add(a, b, colour, nullptr);
}

// The segment's boundary walls as its builder lays them out.
void draw_segment_walls(const segment_t* segment)
{
    kdop_item_u* item = segment->item.get();
    if (!item) return;
    if (item->get_type() == ITEM_TYPE_ROAD) {
        if (const auto* road = dynamic_cast<const road_item_u*>(item)) road_draw_walls(road);
    } else if (item->get_type() == ITEM_TYPE_PREFAB) {
        if (const auto* prefab = dynamic_cast<const prefab_item_u*>(item)) prefab_draw_walls(prefab);
    }
}

void draw_node_crosses(const edit_ctrl_u& editor, kdop_item_u* item)
{
    item->draw_debug();
    const uint32_t count = item->get_node_count();
    for (uint32_t k = 0; k < count; ++k) {
        const node_item_u* node = item->get_node(k);
        if (!node) continue;
        uint32_t colour = NODE_COLOUR;
        if (node == editor.hovered_node.get())
            colour = HOVERED_COLOUR;
        else if (node->node_flags & NODE_FLAG_START)
            colour = START_NODE_COLOUR;
        const vec3_t p = node->position + vec3_t(0, CROSS_LIFT, 0);
        line(vec3_t(p.x - CROSS_HALF, p.y, p.z - CROSS_HALF), vec3_t(p.x + CROSS_HALF, p.y, p.z + CROSS_HALF), colour);
        line(vec3_t(p.x - CROSS_HALF, p.y, p.z + CROSS_HALF), vec3_t(p.x + CROSS_HALF, p.y, p.z - CROSS_HALF), colour);
        line(p, p + node->direction * DIRECTION_LENGTH, colour);
    }
}

void draw_quad_and_stamps(const edit_ctrl_u& editor)
{
    if (editor.quad_found) {
        const vec3_t lift(0, QUAD_LIFT, 0);
        for (unsigned k = 0; k < 4; ++k) line(editor.quad_corners[k] + lift, editor.quad_corners[(k + 1) % 4] + lift, WHITE);
    }
    const kdop_item_u* item = editor.quad_road.get();
    const auto* road = item && item->get_type() == ITEM_TYPE_ROAD ? dynamic_cast<const road_item_u*>(item) : nullptr;
    if (!road) return;
    const bool is_terrain = (road->item_flags & ROAD_TERRAIN) != 0;
    for (unsigned i = 0; i < road->stamps.count; ++i) {
        const stamp_item_u* stamp = road->stamps.data[i];
        if (!stamp || (is_terrain && stamp->column < 0)) continue;
        stamp->draw_outline(road);
    }
}

void draw_placement(edit_ctrl_u& editor)
{
    if (editor.tool != EDIT_TOOL_NEW_ITEM) return;
    if (editor.edge_state == 0) {
        kdop_item_u* preview = editor.template_for(editor.place_type);
        if (!preview || !editor.template_node) return;
        editor.template_node->position = editor.cursor_point;
        preview->draw_preview();
    } else if (editor.edge_state == 1) {
        const node_item_u* first = editor.edge_start.get();
        if (!first) return;
        const vec3_t lift(0, EDGE_LIFT, 0);
        line(first->position + lift, editor.cursor_point + lift, EDGE_COLOUR);
    }
}

void draw_band(const edit_ctrl_u& editor)
{
    if (!editor.band_active) return;
    const vec3_t& a = editor.band_anchor;
    const vec3_t& c = editor.cursor_point;
    const float y = a.y;
    line(vec3_t(a.x, y, a.z), vec3_t(a.x, y, c.z), WHITE);
    line(vec3_t(a.x, y, a.z), vec3_t(c.x, y, a.z), WHITE);
    line(vec3_t(a.x, y, c.z), vec3_t(c.x, y, c.z), WHITE);
    line(vec3_t(c.x, y, a.z), vec3_t(c.x, y, c.z), WHITE);
}

}  // namespace

void edit_ctrl_u::draw_scene()
{
    if (show_background && background_proto) gfx_queue_proto(background_proto);
    update_visibility();
    const float zoom = camera ? camera->get_zoom() : 0.0f;
    const bool is_close_top_view = is_top_view() && zoom < DETAIL_ZOOM;
    const bool wants_walls = world_physics_wants_debug_boxes();
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        const segment_t* segment = segment_pool.data[i];
        if (!segment || !segment->is_visible()) continue;
        kdop_item_u* item = segment->item.get();
        if (item && is_close_top_view) draw_node_crosses(*this, item);
        if (wants_walls) draw_segment_walls(segment);
    }
    draw_icons(zoom);
    draw_quad_and_stamps(*this);
    draw_placement(*this);
    if (zoom < START_MARKER_ZOOM && start_marker_proto) gfx_queue_proto(start_marker_proto);
    draw_band(*this);
}

}  // namespace zelvo
