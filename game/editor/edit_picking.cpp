// The editor's pointer side: what lies under the pointer (nodes, signs, the road-side quad
// under the brush), the mouse buttons by tool, the node selection and the rubber band.
#include <cmath>
#include <cstdio>

#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_input.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/segments/segment.h"

namespace zelvo {

namespace {

// The best squared distance nearest_node_height starts from.
constexpr float NEAREST_START = 9999999827968.0f;
// The cursor box of the quad search: +-1 m across, +-1000 m in height.
constexpr float QUAD_BOX_HALF = 1.0f;
constexpr float QUAD_BOX_HEIGHT = 1000.0f;

// Projects the world position and compares it with x and y, which must be in the same -1 to 1
// screen range as the result. A point that cannot be projected, is nearer than EDIT_PICK_NEAR or
// falls outside the view never matches. The distance stays squared, so no root is needed.
bool is_under_pointer(const mat4_t& m, const vec3_t& position, float x, float y)
{
    vec3_t p;
    if (!edit_project(m, position, &p)) return false;
    if (p.z < EDIT_PICK_NEAR || std::fabs(p.x) > 1.0f || std::fabs(p.y) > 1.0f) return false;
    return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) < EDIT_PICK_RADIUS_SQUARED;
}

// Gives null for a null segment, for one without an item and for an item of another type, so
// callers can pass pool slots unchecked.
road_item_u* live_road(const segment_t* segment)
{
    kdop_item_u* item = segment ? segment->item.get() : nullptr;
    if (!item || item->get_type() != ITEM_TYPE_ROAD) return nullptr;
    return dynamic_cast<road_item_u*>(item);
}

// Even-odd crossings in the ground plane: each edge whose ends lie on different sides of
// point.z (one below, the other at or above) and crosses that z left of point.x counts.
bool is_inside_quad(const vec3_t (&corners)[4], const vec3_t& point)
{
    unsigned crossings = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const vec3_t& a = corners[k];
        const vec3_t& b = corners[(k + 1) % 4];
        // Skipping edges with both ends on one side also drops those with equal z, so the division
        // below never has a zero divisor. Counting an end at exactly point.z as above makes a
        // shared corner count once, not twice, when the outline passes through it.
        if ((a.z < point.z) == (b.z < point.z)) continue;
        const float x = a.x + (point.z - a.z) * (b.x - a.x) / (b.z - a.z);
        if (x < point.x) ++crossings;
    }
    // For corners (x, z) of (0,0), (0,2), (2,2), (2,0) and the point (1,1), the first edge crosses
    // at x = 0 and counts, the third crosses at x = 2 and does not, and the other two are skipped.
    // One crossing is odd, so the point is inside.
    return (crossings & 1) != 0;
}

float cursor_view_y()
{
    float x = 0.0f, y = 0.0f;
    edit_input().cursor(&x, &y);
    return y;
}

}  // namespace

// --- picking ------------------------------------------------------------------------------

node_item_u* edit_ctrl_u::pick_node(float x, float y, const node_item_u* exclude) const
{
    const mat4_t* m = camera ? camera->get_screen_matrix() : nullptr;
    if (!m) return nullptr;
    // The first node in array order within the radius wins, not the closest one. The excluded node
    // is passed over so that a dragged node does not find itself.
    for (unsigned i = 0; i < nodes.count; ++i) {
        auto* node = static_cast<node_item_u*>(nodes.data[i]);
        if (!node || node == exclude) continue;
        if (is_under_pointer(*m, node->position, x, y)) return node;
    }
    return nullptr;
}

// Searches the signs of the pooled roads and also hands back the owning road. The road pointer
// must not be null; it is cleared first, so it is null whenever no sign is returned.
sign_item_u* edit_ctrl_u::pick_sign(float x, float y, const sign_item_u* exclude, kdop_item_u** road) const
{
    *road = nullptr;
    const mat4_t* m = camera ? camera->get_screen_matrix() : nullptr;
    if (!m) return nullptr;
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        road_item_u* owner = live_road(segment_pool.data[i]);
        if (!owner) continue;
        for (unsigned j = 0; j < owner->signs.count; ++j) {
            sign_item_u* sign = owner->signs.data[j];
            if (!sign || sign == exclude) continue;
            if (!is_under_pointer(*m, sign->get_world_placement().position, x, y)) continue;
            *road = owner;
            return sign;
        }
    }
    return nullptr;
}

// Finds the closest node in the ground plane, ignoring height, and returns its y. Nodes are
// reached through the pooled items, so one shared by two items may be visited twice, which does
// not change the result. With no nodes the height is 0, and on a tie the first one found stays.
float edit_ctrl_u::nearest_node_height(float x, float z) const
{
    float best = NEAREST_START;
    float height = 0.0f;
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        const kdop_item_u* item = segment_pool.data[i] ? segment_pool.data[i]->item.get() : nullptr;
        if (!item) continue;
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            const node_item_u* node = item->get_node(k);
            if (!node) continue;
            const float dx = node->position.x - x;
            const float dz = node->position.z - z;
            const float distance = dx * dx + dz * dz;
            if (distance < best) {
                best = distance;
                height = node->position.y;
            }
        }
    }
    return height;
}

// Finds the road-side quad that holds cursor_point and leaves it in the quad_ fields. A miss
// clears only quad_found and quad_road; the segment, strip and corners keep their former values,
// so quad_found must be checked before they are read.
void edit_ctrl_u::pick_road_quad()
{
    quad_found = false;
    quad_road.reset();
    kdop_t box;
    const vec3_t half(QUAD_BOX_HALF, QUAD_BOX_HEIGHT, QUAD_BOX_HALF);
    box.set_box(cursor_point - half, cursor_point + half);
    const resource_server_u* data = road_world_data();
    for (unsigned n = 0; n < segment_pool.count; ++n) {
        segment_t* segment = segment_pool.data[n];
        road_item_u* road = live_road(segment);
        // A cheap test that spares the grid walk for roads away from the cursor. The box is tall
        // so that the height of the cursor hardly matters.
        if (!road || !kdop_overlaps(road->bounds, box)) continue;
        if (!segment->vertex_data || !segment->vertex_counts || segment->proto_count <= SEGMENT_TERRAIN_FIRST_SLOT)
            continue;
        const segment_vertex_t* grid = segment->vertex_data[SEGMENT_TERRAIN_FIRST_SLOT];
        if (!grid) continue;
        const bool is_terrain = (road->item_flags & ROAD_TERRAIN) != 0;
        const uint64_t steps = is_terrain ? terrain_step_count(*road) : road_surface_step_count(*road);
        // A terrain road is read as one strip grid, any other road as two, one for each side,
        // stored one after the other in the same vertex slot.
        const unsigned sides = is_terrain ? 1 : 2;
        uint64_t quads[2] = {0, 0};
        uint64_t needed = 0;
        for (unsigned k = 0; k < sides; ++k) {
            quads[k] = road_terrain_quads(*road, k, segment->kind, data);
            // A grid has one more vertex than quads in each direction: 10 steps and 4 quads need
            // 11 * 5 = 55 vertices. A side with no quads takes no vertices at all.
            if (quads[k]) needed += (steps + 1) * (quads[k] + 1);
        }
        // The grid is read by the road's counts: one built with other counts is passed over.
        if (needed > segment->vertex_counts[SEGMENT_TERRAIN_FIRST_SLOT]) continue;
        uint64_t base = 0;
        for (unsigned k = 0; k < sides; ++k) {
            const uint64_t columns = quads[k] + 1;
            for (uint64_t i = 0; i < steps && quads[k]; ++i) {
                for (uint64_t j = 0; j < quads[k]; ++j) {
                    // Vertices lie row by row, one row per step. With base 0, 5 columns, i = 2 and
                    // j = 1, the row starts at 10 and the quad uses vertices 11, 16, 17 and 12.
                    // That order runs round the outline, as is_inside_quad needs; a crosswise
                    // order would give wrong crossings.
                    const segment_vertex_t* row = grid + base + i * columns;
                    const vec3_t corners[4] = {row[j].position, row[columns + j].position,
                                               row[columns + j + 1].position, row[j + 1].position};
                    if (!is_inside_quad(corners, cursor_point)) continue;
                    for (unsigned c = 0; c < 4; ++c) quad_corners[c] = corners[c];
                    quad_found = true;
                    quad_segment = int32_t(i);
                    // The sign tells the side and the magnitude is the column counted from 1, so
                    // column 0 stays distinct on both sides: j = 2 gives 3 on the first side and
                    // -3 on the second.
                    quad_strip = k == 0 ? int32_t(j + 1) : -int32_t(j + 1);
                    quad_road.set(road);
                    return;
                }
            }
            // Moves past the first side's vertices to the second's, by the same sum that was used
            // for needed. In the example of 10 steps and 4 quads the second side starts at vertex
            // 55.
            if (quads[k]) base += (steps + 1) * columns;
        }
    }
}

// --- the selection ----------------------------------------------------------------------

bool edit_ctrl_u::is_selected(const node_item_u* node) const
{
    for (unsigned i = 0; i < selection.count; ++i)
        if (selection.data[i].node == node) return true;
    return false;
}

// Null and already selected nodes are ignored, so the list holds each node once. Every entry owns
// a reference, which deselect_node or clear_selection gives back.
void edit_ctrl_u::select_node(node_item_u* node)
{
    if (!node || is_selected(node)) return;
    if (kdop_item_u* item = node->forward_edge.get()) item->set_always_active(true, node);
    node->add_ref();
    selection.append(selection_entry_t{node, 1});
}

void edit_ctrl_u::deselect_node(node_item_u* node)
{
    for (unsigned i = 0; i < selection.count; ++i) {
        if (selection.data[i].node != node) continue;
        if (kdop_item_u* item = node->forward_edge.get()) item->set_always_active(false, node);
        // Closes the gap by moving later entries down one place, which keeps the selection order.
        for (unsigned k = i + 1; k < selection.count; ++k) selection.data[k - 1] = selection.data[k];
        selection.resize(selection.count - 1);
        // Comes last because it may drop the final reference; the node must not be touched after
        // this.
        unit_base_t::release_link(node);
        return;
    }
}

void edit_ctrl_u::clear_selection()
{
    // Two passes: all edges are told first, while the selection still holds a reference to every
    // node, and only then are the references given back.
    for (unsigned i = 0; i < selection.count; ++i) {
        node_item_u* node = selection.data[i].node;
        if (kdop_item_u* item = node->forward_edge.get()) item->set_always_active(false, node);
    }
    for (unsigned i = selection.count; i > 0; --i) unit_base_t::release_link(selection.data[i - 1].node);
    selection.resize(0);
}

// Selects the nodes in the ground rectangle between the anchor and the cursor, borders included.
// It only adds: a node stays selected when the band shrinks away from it.
void edit_ctrl_u::update_band()
{
    if (!band_active) return;
    // The cursor may lie on either side of the anchor, so the ends are sorted: an anchor at x = 5
    // and a cursor at x = 2 give the range 2 to 5.
    const float x0 = std::fmin(band_anchor.x, cursor_point.x), x1 = std::fmax(band_anchor.x, cursor_point.x);
    const float z0 = std::fmin(band_anchor.z, cursor_point.z), z1 = std::fmax(band_anchor.z, cursor_point.z);
    for (unsigned i = 0; i < nodes.count; ++i) {
        auto* node = static_cast<node_item_u*>(nodes.data[i]);
        if (!node) continue;
        const vec3_t& p = node->position;
        if (p.x < x0 || p.x > x1 || p.z < z0 || p.z > z1) continue;
        // A lone corner node: fixed, not the start of an edge, nothing ending on it.
        const uint32_t flags = node->node_flags;
        if ((flags & NODE_FLAG_FIXED) && !(flags & NODE_FLAG_START) && !node->backward_edge.get()) continue;
        select_node(node);
    }
}

// --- the pointer ------------------------------------------------------------------------

void edit_ctrl_u::update_hover_info()
{
    node_item_u* node = hovered_node.get();
    // The text is written once, for the first hovered node that has a forward edge, and then stays
    // until a move finds no hovered node. This keeps the status line from being rewritten on every
    // move.
    if (!hover_info_shown) {
        kdop_item_u* item = node ? node->forward_edge.get() : nullptr;
        if (!item) return;
        const int index = int(get_item_index(item));
        char text[EDIT_LINE_MAX + 1];
        if (auto* row = item->get_type() == ITEM_TYPE_BUILDINGS ? dynamic_cast<buildings_item_u*>(item) : nullptr) {
            std::snprintf(text, sizeof text, "Buildings:%d, len:%.2fm", index, double(row->length));
        } else if (auto* road = item->get_type() == ITEM_TYPE_ROAD ? dynamic_cast<road_item_u*>(item) : nullptr) {
            std::snprintf(text, sizeof text, "Road:%d, len:%.2fm", index, double(road->length));
        } else {
            std::snprintf(text, sizeof text, "%s:%d", item->get_type_name(), index);
        }
        hover_info_shown = true;
        set_status_text(text);
    } else if (!node) {
        hover_info_shown = false;
        set_status_text(" ");
    }
}

void edit_ctrl_u::on_pointer_move(vec3_t* out_point, float x, float y)
{
    // Hover is refreshed only in the top view; under other cameras the last hovered node and sign
    // stay set.
    if (camera && camera->camera_kind == EDIT_CAMERA_TOP) {
        if (!grabbed_sign.get()) hovered_node.set(pick_node(x, y, grabbed_node.get()));
        // A node takes precedence over a sign, so after this block at most one of the two is
        // hovered.
        if (!hovered_node.get()) {
            kdop_item_u* road = nullptr;
            hovered_sign.set(pick_sign(x, y, grabbed_sign.get(), &road));
            hovered_sign_road.set(road);
        } else {
            hovered_sign.reset();
            hovered_sign_road.reset();
        }
    }
    // A camera that maps nothing keeps the point where it was.
    vec3_t point = cursor_point;
    if (camera) camera->screen_to_world(x, y, cursor_point.y, &point);
    if (out_point) *out_point = point;
    const node_item_u* hovered = hovered_node.get();
    // The cursor snaps to the hovered node, height included, and that height goes into
    // screen_to_world on the next move. The caller's out_point gets the unsnapped point instead.
    cursor_point = hovered ? hovered->position : point;

    if (view_drag) {
        // Both pointer positions are mapped through the present camera, so its own sideways shift
        // since the press cancels out in the difference. If the press maps to x = 10, the pointer
        // to x = 14 and the camera stood at x = 100, it goes to 96, keeping the grabbed ground
        // under the pointer.
        vec3_t now, pressed;
        if (camera && camera->screen_to_world(x, y, 0.0f, &now) &&
            camera->screen_to_world(press_pointer[0], press_pointer[1], 0.0f, &pressed))
            camera->set_position(pressed + press_camera_position - now);
        return;
    }
    switch (tool) {
    case EDIT_TOOL_NEW_ITEM:
        if (place_type <= 2 && edge_state == 1 && hud_handler.get()) {
            if (const node_item_u* start = edge_start.get()) {
                char text[EDIT_LINE_MAX + 1];
                std::snprintf(text, sizeof text, "Length:%.2fm", double(length(cursor_point - start->position)));
                set_status_text(text);
            }
        }
        break;
    case EDIT_TOOL_MOVE_ITEM:
        if (grabbed_node.get()) drag_selection();
        if (grabbed_sign.get()) drag_sign();
        break;
    case EDIT_TOOL_BRUSH:
        pick_road_quad();
        break;
    case EDIT_TOOL_HEIGHT:
        if (grabbed_node.get()) drag_height(y);
        break;
    case EDIT_TOOL_ROTATE_X:
    case EDIT_TOOL_ROTATE_Y:
    case EDIT_TOOL_ROTATE_Z:
        // Passes 0, 1 or 2 for X, Y or Z, which relies on the three rotate tools having
        // consecutive values in that order.
        drag_rotation(tool - EDIT_TOOL_ROTATE_X, y);
        break;
    default:
        break;
    }
    update_hover_info();
    // Runs after cursor_point is updated, since that is the band's moving corner.
    update_band();
}

// Acts on what the last pointer move left behind: the hovered node and sign, the snapped
// cursor_point and the quad under the brush. Nothing is picked again here.
void edit_ctrl_u::on_mouse_down(uint32_t button, uint8_t flags)
{
    if (button == EDIT_BUTTON_MIDDLE) {
        // The pointer and camera position at the press are the fixed references from which
        // on_pointer_move works out each view shift.
        edit_input().cursor(&press_pointer[0], &press_pointer[1]);
        if (camera) press_camera_position = camera->get_position();
        view_drag = true;
        return;
    }
    if (button == EDIT_BUTTON_IGNORED) return;
    // Paste mode takes over the press before any tool sees it, so nothing is grabbed and no band
    // starts.
    if (paste_mode) {
        paste();
        return;
    }
    const bool is_ctrl = (flags & EDIT_MOD_CTRL) != 0;
    if (button == EDIT_BUTTON_LEFT) {
        grabbed_node.set(hovered_node.get());
        grabbed_sign.set(hovered_sign.get());
        grabbed_sign_road.set(hovered_sign_road.get());
        switch (tool) {
        case EDIT_TOOL_NEW_ITEM: place(); break;
        case EDIT_TOOL_MOVE_ITEM: grab(flags); break;
        case EDIT_TOOL_DELETE: delete_edge(); break;
        case EDIT_TOOL_ITEM_PROPERTIES: open_properties(flags, false); break;
        case EDIT_TOOL_NODE_PROPERTIES: open_properties(flags, true); break;
        case EDIT_TOOL_PLACE_START:
            start_position = cursor_point;
            rebuild_start_marker();
            map_modified = true;
            break;
        case EDIT_TOOL_IMPORT:
            import_map_at(cursor_point);
            map_modified = true;
            break;
        case EDIT_TOOL_BRUSH:
            if (quad_found) stamp_quad(is_ctrl);
            map_modified = true;
            break;
        case EDIT_TOOL_HEIGHT:
            if (node_item_u* node = hovered_node.get()) {
                grabbed_node.set(node);
                if (!is_ctrl) clear_selection();
                select_node(node);
                drag_ref_y = cursor_view_y();
            }
            break;
        case EDIT_TOOL_ROTATE_X:
        case EDIT_TOOL_ROTATE_Y:
        case EDIT_TOOL_ROTATE_Z:
            clear_selection();
            // A press on empty ground passes null, which select_node ignores, so the selection is
            // simply left empty.
            select_node(grabbed_node.get());
            drag_ref_y = cursor_view_y();
            break;
        case EDIT_TOOL_SIGN_ADD:
            add_sign();
            map_modified = true;
            break;
        default:
            break;
        }
    }
    // Reached by every button that did not return above, after the tool has acted. These three
    // tools never start a band; with the others a press on empty ground does, and Ctrl keeps the
    // old selection so that the band adds to it.
    if (tool == EDIT_TOOL_NEW_ITEM || tool == EDIT_TOOL_DELETE || tool == EDIT_TOOL_IMPORT) {
        band_active = false;
    } else if (!hovered_node.get() && !hovered_sign.get()) {
        if (!is_ctrl) clear_selection();
        band_anchor = vec3_t(cursor_point.x, nearest_node_height(cursor_point.x, cursor_point.z), cursor_point.z);
        band_active = true;
    }
}

// Starts a node drag. Ctrl adds the node to the selection, Shift splits it and selects it alone,
// and no modifier just selects it alone. Ctrl is tested first, so it wins when both are held.
void edit_ctrl_u::grab(uint8_t flags)
{
    node_item_u* node = grabbed_node.get();
    if (!node) return;
    // The starting point is the snapped cursor. The pointer is then moved to that same spot on
    // screen, so the drag does not begin with an offset between them.
    last_drag_point = cursor_point;
    // The free camera has no screen matrix: the pointer stays where it is.
    vec3_t on_screen;
    if (const mat4_t* m = camera ? camera->get_screen_matrix() : nullptr)
        if (edit_project(*m, cursor_point, &on_screen)) edit_input().set_cursor(on_screen.x, on_screen.y);
    if (flags & EDIT_MOD_CTRL) {
        select_node(node);
    } else if (flags & EDIT_MOD_SHIFT) {
        split_node(node);
        clear_selection();
        select_node(node);
    } else {
        clear_selection();
        select_node(node);
        drag_ref_y = cursor_view_y();
    }
}

void edit_ctrl_u::on_mouse_up(uint32_t button)
{
    // Ends only the view drag; a grab or band held by another button goes on.
    if (button == EDIT_BUTTON_MIDDLE) {
        view_drag = false;
        return;
    }
    undo_armed = true;
    switch (tool) {
    case EDIT_TOOL_MOVE_ITEM:
        // Only a left release with a node in hand merges and rebuilds; the trees are rebuilt after
        // the merge so that they reflect its result.
        if (node_item_u* node = button == EDIT_BUTTON_LEFT ? grabbed_node.get() : nullptr) {
            merge_dropped_node(node);
            map_modified = true;
            rebuild_item_trees();
        }
        break;
    case EDIT_TOOL_PLACE_START:
        if (button == EDIT_BUTTON_LEFT) {
            clear_selection();
            start_position = cursor_point;
            rebuild_start_marker();
            map_modified = true;
        }
        break;
    case EDIT_TOOL_HEIGHT:
    case EDIT_TOOL_ROTATE_X:
    case EDIT_TOOL_ROTATE_Y:
    case EDIT_TOOL_ROTATE_Z:
        map_modified = true;
        rebuild_item_trees();
        break;
    default:
        break;
    }
    // Let go only after the switch, which still reads grabbed_node. Ending the band leaves the
    // nodes it picked selected.
    grabbed_node.reset();
    grabbed_sign.reset();
    grabbed_sign_road.reset();
    band_active = false;
}

}  // namespace zelvo
