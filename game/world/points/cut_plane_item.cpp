/*
 * Turns two nodes into a wall that hides what lies behind it. compute_lines derives three ground
 * lines from the node positions, side places a point against them, and build_segments stores the
 * camera's side for is_cut to compare with. The lines are a copy of the node positions, so they
 * must be computed again after a node moves, which refresh does.
 */
#include "game/world/points/cut_plane_item.h"

#include <cmath>

#include "game/render/support/debug_lines.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_nodes.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(cut_plane_item_u);

namespace {

// The bounds are padded by this after node 0 and again after node 1: node 0 lies 10 m
// inside them, node 1 5 m.
constexpr float BOUNDS_PADDING = 5.0f;

void pad(kdop_t* bounds, float by)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds->min[axis] -= by;
        bounds->max[axis] += by;
    }
}

}  // namespace

void cut_plane_item_u::destroy()
{
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool cut_plane_item_u::save(file_t* file)
{
    return record_write_u32(file, ITEM_TYPE_CUT_PLANE) && kdop_item_u::save(file) &&
           point_write_node(file, nodes[0].get()) && point_write_node(file, nodes[1].get());
}

bool cut_plane_item_u::load(file_t* file, uint32_t node_index_base)
{
    return kdop_item_u::load(file, node_index_base) && point_read_node(file, node_index_base, &nodes[0]) &&
           point_read_node(file, node_index_base, &nodes[1]);
}

node_item_u* cut_plane_item_u::get_node(uint32_t index) const
{
    return index < 2 ? nodes[index].get() : nullptr;
}

void cut_plane_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 2) nodes[index].set(node);
}

void cut_plane_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    nodes[0].set(a);
    point_hold_node(this, a);
    // Without a there is no position to place the second node from, and node 1 keeps what it held.
    if (!a) return;
    node_item_u* end = point_append_node(a->position + vec3_t(5, 0, 5));
    nodes[1].set(end);
    if (end) end->forward_edge.set(this);
}

void cut_plane_item_u::refresh()
{
    bounds.clear();
    if (const node_item_u* first = nodes[0].get()) bounds.extend(first->position);
    // Padding between the two extends is what makes the margins differ. With nodes at x = 0 and x
    // = 100 the range goes from -5..5 to -5..100, and after the second pad to -10..105.
    pad(&bounds, BOUNDS_PADDING);
    if (const node_item_u* second = nodes[1].get()) bounds.extend(second->position);
    pad(&bounds, BOUNDS_PADDING);
    compute_lines();
}

void cut_plane_item_u::draw_debug()
{
    const node_item_u* first = nodes[0].get();
    const node_item_u* second = nodes[1].get();
    if (first && second) debug_line_add(first->position, second->position, CUT_PLANE_LINE_COLOUR, nullptr);
}

void cut_plane_item_u::build_segments(bool)
{
    vec3_t camera;
    gfx_get_camera(&camera);
    // Points are judged against the camera of the latest call, so this has to run before is_cut is
    // asked about a new view.
    camera_side = side(camera);
}

void cut_plane_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    item_flags = source->item_flags;
    lod_class = source->lod_class;
}

void cut_plane_item_u::after_load()
{
    // load fills only the nodes; until the lines exist, side answers 0 for each point.
    compute_lines();
}

void cut_plane_item_u::compute_lines()
{
    // Cleared first so that the early returns below also discard lines from former positions.
    has_lines = false;
    const node_item_u* first = nodes[0].get();
    const node_item_u* second = nodes[1].get();
    if (!first || !second) return;
    const vec3_t& p0 = first->position;
    const vec3_t& p1 = second->position;
    const float dx = p1.x - p0.x, dz = p1.z - p0.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0.0f)) return;
    const float ux = dx / length, uz = dz / length;
    // The direction has length 1, so each value is a distance in metres. For nodes at (0, 0) and
    // (10, 0) the wall value is z, the start value x and the end value 10 - x. The point (4, 3)
    // gives 3, 4 and 6 and so side 1; (12, 3) has the end value -2 and so side 0.
    wall_line = {-uz, ux, uz * p0.x - ux * p0.z};
    start_line = {ux, uz, -(ux * p0.x) - uz * p0.z};
    end_line = {-ux, -uz, ux * p1.x + uz * p1.z};
    has_lines = true;
}

int32_t cut_plane_item_u::side(const vec3_t& point) const
{
    if (!has_lines) return 0;
    if (start_line.value(point.x, point.z) < 0.0f || end_line.value(point.x, point.z) < 0.0f) return 0;
    return wall_line.value(point.x, point.z) < 0.0f ? -1 : 1;
}

}  // namespace zelvo
