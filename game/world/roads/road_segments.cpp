// The road item's segment: built when the road comes into view, shown and hidden, given
// back, rebuilt on refresh, and what the road generates with it.
#include "game/management/base_ctrl_unit.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/world/items/current_world.h"
#include "game/world/network/edge_linking.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_collision.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/roadside_ground.h"
#include "game/world/roads/roadside_signs.h"
#include "game/world/roads/sign_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/pooled_segment.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Empties the list from its tail. Each entry leaves the list before its sign is released, so the
// list never holds a pointer to a sign already given up.
void release_signs_of(array_dyn_t<sign_item_u*>* signs)
{
    while (signs->count > 0) {
        sign_item_u* sign = signs->data[signs->count - 1];
        signs->resize(signs->count - 1);
        unit_base_t::release_owned(sign);
    }
}

}  // namespace

// Drops what make_signs put into the two generated lists. The road's own signs list is left alone,
// since its entries are reused by the next build.
void road_item_u::release_generated()
{
    release_signs_of(&side_models);
    release_signs_of(&auto_signs);
}

bool road_item_u::build_into(segment_t* into, bool no_cache)
{
    if (item_flags & ROAD_TERRAIN) return build_road_terrain_segment(into, this, no_cache);
    return build_road_surface_segment(into, this, no_cache);
}

// Takes a segment from the pool and builds the road into it, shown when asked; a surface
// build is followed by the roadside generation and the road-added notification. False, the
// segment given back, when nothing was built.
bool road_item_u::build_pooled(base_ctrl_u* world, bool show)
{
    if (!pooled_segment_build(world, &segment, [&](segment_t* into) { return build_into(into, false); })) return false;
    if (show) segment->set_visible(true);
    // A terrain strip ends here with neither roadside nor notification; on_segment_released skips
    // the removed notification on the same flag, which keeps the two paired.
    if (item_flags & ROAD_TERRAIN) return true;
    generate_roadside();
    world->on_road_item_added(this);
    return true;
}

// A segment already held is only shown again. A new one is built unless the caller wants existing
// ones only, there is no world, or the world has cut this road away.
void road_item_u::build_segments(bool existing_only)
{
    base_ctrl_u* world = current_world();
    if (segment) {
        if (!pooled_segment_show(world, segment, this)) return;
    } else {
        if (existing_only || !world || world->is_cut_away(this)) return;
        if (!build_pooled(world, true)) return;
    }
    for (sign_item_u* sign : signs) sign->update();
    for (sign_item_u* sign : side_models) sign->update();
}

// Works for a road that is not in view: without a segment it builds one hidden, which for a
// surface road still generates the roadside and sends the added notification.
void road_item_u::ensure_collision()
{
    base_ctrl_u* world = current_world();
    if (!world) return;
    if (!segment && !build_pooled(world, false)) return;
    if (!segment->is_built()) {
        const bool built = (item_flags & ROAD_TERRAIN) ? build_road_terrain_collision(segment, this)
                                                       : build_road_surface_collision(segment, this);
        if (!built) return;
    }
    // The clock becomes a whole number of thousandths, the fraction cut off: 12.3456 gives 12345.
    segment->touch(uint64_t(world->query_clock() * 1000.0));
}

// The null test makes a second call harmless. The removed notification goes out first, while the
// road still has its segment and signs. The own signs are released but stay listed, the generated
// ones are dropped from their lists, and the pointer is cleared last.
void road_item_u::on_segment_released()
{
    if (!segment) return;
    if (!(item_flags & ROAD_TERRAIN)) {
        if (base_ctrl_u* world = current_world()) world->on_road_item_removed(this);
    }
    for (sign_item_u* sign : signs) sign->release();
    release_generated();
    segment = nullptr;
}

void road_item_u::draw_extras()
{
    const base_ctrl_u* world = current_world();
    if (!world || !world->active_camera || !world->active_camera->is_alive()) return;
    for (sign_item_u* sign : signs) sign->render();
    for (sign_item_u* sign : side_models) sign->render();
    for (sign_item_u* sign : auto_signs) sign->render();
}

// A segment built hidden by ensure_collision does not count as ready.
bool road_item_u::is_segment_ready() const
{
    return segment && segment->is_visible();
}

float road_item_u::get_segment_factor(const vec3_t& point) const
{
    return segment ? segment->get_shade_factor(point) : 1.0f;
}

void road_item_u::refresh()
{
    // Measured again from the two nodes before the rebuild, so the build runs with the new length
    // in place.
    length = edge_length_estimate(this, nodes[0].get(), nodes[1].get());
    base_ctrl_u* world = current_world();
    // The old segment's deletion tells the road (on_segment_released), which drops what
    // hung on it and sends the road-removed notification; the new build sends the added one.
    const auto build = [&](segment_t* into, bool is_preview) { return build_into(into, is_preview); };
    if (!pooled_segment_rebuild(world, &segment, this, "[world] road", unsigned(save_index), build)) return;
    if (!(item_flags & ROAD_TERRAIN)) {
        generate_roadside();
        world->on_road_item_added(this);
    }
    segment->update_item_bounds(this);
}

// Turns each description into a sign, in order, and stops at the first failure; signs made before
// it stay in the list.
void road_item_u::make_signs(const array_dyn_t<roadside_sign_t>& made, array_dyn_t<sign_item_u*>* into,
                             kdop_tree_t* tree)
{
    road_curve_t curve;
    get_curve(&curve);
    unit_system_t* system = unit_system_t::get_default();
    for (const roadside_sign_t& description : made) {
        auto* sign = system ? static_cast<sign_item_u*>(sign_item_u::create_instance(system)) : nullptr;
        if (!sign) {
            error("[world] road %u: no sign could be made for its roadside", unsigned(save_index));
            return;
        }
        sign->add_ref();
        sign->set_owned(true);
        sign->model_index = description.model_index;
        sign->side_offset = description.side_offset;
        sign->position = description.position;
        sign->height = description.height;
        // The list takes over the reference added above. When it cannot grow, nothing else would
        // give the sign up, so it is released here.
        if (!into->append(sign)) {
            error("[world] road %u: its roadside list cannot grow", unsigned(save_index));
            unit_base_t::release_owned(sign);
            return;
        }
        // The fields set above are not passed to build, so they must be in place before it. The
        // tree is null for automatic signs.
        sign->build(curve.start, curve.start_handle, curve.end, curve.end_handle, tree, description.look);
    }
}

void road_item_u::generate_roadside()
{
    // Clearing first keeps a repeated call from adding a second set of signs.
    release_generated();
    array_dyn_t<roadside_sign_t> made;
    road_auto_signs(*this, &made);
    make_signs(made, &auto_signs, nullptr);
    // The tree serves only the own signs and the side models. With no own signs and both sides at
    // 0xFFFF the road stops here with its automatic signs; one side at 3 is enough to go on.
    if (signs.count == 0 && sides[0].model == ROAD_SIDE_NONE && sides[1].model == ROAD_SIDE_NONE) return;

    // The tree reads the neighbours' vertices: they go after it.
    road_roadside_segments_t neighbours;
    kdop_tree_t tree;
    road_roadside_tree(this, &tree, &neighbours);
    road_curve_t curve;
    get_curve(&curve);
    for (sign_item_u* sign : signs) sign->build(curve.start, curve.start_handle, curve.end, curve.end_handle, &tree, 0);
    // The list still holds the automatic signs' descriptions, which must not go into side_models
    // as well.
    made.clear();
    road_side_models(*this, &made);
    make_signs(made, &side_models, &tree);
}

}  // namespace zelvo
