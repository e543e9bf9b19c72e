/*
 * Holds a rectangle around one node and tells the current environment when it comes into view or
 * leaves it. Width, depth and the node are the whole state: bounds, editor lines and the point
 * test are worked out from them on each call, so a moved node counts at once in the test, but in
 * the bounds only after a refresh.
 */
#include "game/world/points/no_weather_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/point_dialogs.h"
#include "game/render/support/debug_lines.h"
#include "game/world/environment/environment.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_bounds.h"
#include "game/world/points/point_nodes.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(no_weather_item_u);

void no_weather_item_u::destroy()
{
    node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool no_weather_item_u::save(file_t* file)
{
    return record_write_u32(file, ITEM_TYPE_NO_WEATHER) && kdop_item_u::save(file) && record_write_f32(file, width) &&
           record_write_f32(file, depth) && point_write_node(file, node.get());
}

bool no_weather_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    width = depth = 0.0f;
    // The read order must match save: width, depth, then the node index.
    if (!record_read_f32(file, &width) || !record_read_f32(file, &depth)) return false;
    return point_read_node(file, node_index_base, &node);
}

node_item_u* no_weather_item_u::get_node(uint32_t) const
{
    return node.get();
}

void no_weather_item_u::set_node(uint32_t, node_item_u* to)
{
    node.set(to);
}

void no_weather_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    node.set(a);
    point_hold_node(this, a);
}

void no_weather_item_u::refresh()
{
    const node_item_u* at = node.get();
    // Without a live node the bounds keep their earlier values.
    if (at) point_rect_bounds(&bounds, at->position, width, depth);
}

void no_weather_item_u::draw_debug()
{
    const node_item_u* at = node.get();
    if (at) point_rect_draw(at->position, width, depth, NO_WEATHER_LINE_COLOUR);
}

void no_weather_item_u::build_segments(bool)
{
    // The flag tells the two reports apart: false while the segment is built, true in
    // on_segment_released.
    if (environment_u* environment = current_environment()) environment->set_no_weather_item(this, false);
}

void no_weather_item_u::on_segment_released()
{
    if (environment_u* environment = current_environment()) environment->set_no_weather_item(this, true);
}

int32_t no_weather_item_u::edit_properties(int32_t)
{
    no_weather_dialog_t dialog(this);
    return run_item_dialog(dialog);
}

void no_weather_item_u::copy_properties(const kdop_item_u* source)
{
    // The source may be another kind of item, so its type is checked before the cast.
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const no_weather_item_u* from = static_cast<const no_weather_item_u*>(source);
    width = from->width;
    depth = from->depth;
    item_flags = from->item_flags;
}

bool no_weather_item_u::contains(const vec3_t& point) const
{
    const node_item_u* at = node.get();
    if (!at) return false;
    // Width and depth are full sizes, halved here: width 100 around a node at x = 50 covers x from
    // 0 to 100, both ends included.
    const float hw = width * 0.5f;
    const float hd = depth * 0.5f;
    return at->position.x - hw <= point.x && point.x <= at->position.x + hw && at->position.z - hd <= point.z &&
           point.z <= at->position.z + hd;
}

}  // namespace zelvo
