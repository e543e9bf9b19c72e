/*
 * Keeps the state of one placed model and decides when its geometry and collision are built, while
 * the building itself is done by build_model_segment and build_model_collision. Drawing and
 * collision requests share one pooled segment: whichever comes first builds it, and later calls
 * reuse it until it is released or rebuilt. Hook-ups belong to the item rather than to the
 * segment, and each successful build replaces them. The world is looked up on each call, and most
 * paths accept that there is none.
 */
#include "game/world/models/model_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/model_item_dialog.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_hookup.h"
#include "game/world/items/current_world.h"
#include "game/world/items/record_io.h"
#include "game/world/models/model_segment.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_nodes.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/pooled_segment.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(model_item_u);

namespace {

const resource_server_u* world_data()
{
    base_ctrl_u* world = current_world();
    return world ? static_cast<const resource_server_u*>(world->resource_server) : nullptr;
}

}  // namespace

model_item_u::~model_item_u()
{
    release_hookups();
}

unit_base_t* model_item_u::clone() const
{
    auto* copy = static_cast<model_item_u*>(unit_clone<model_item_u>(this));
    if (!copy) return nullptr;
    // Bounds and node are copied separately because copy_properties leaves both out.
    copy->bounds = bounds;
    copy->copy_properties(this);
    copy->node.set(node.get());
    return copy;
}

void model_item_u::destroy()
{
    if (segment) {
        segment_t* own = segment;
        // The member is cleared before the segment is given away, so the item no longer points at
        // it while it is being freed.
        segment = nullptr;
        base_ctrl_u* world = current_world();
        if (world) {
            world->free_segment(own);
        } else {
            // Without a world there is no controller to take the segment back, so it is deleted
            // here.
            delete own;
        }
    }
    node.reset();
    release_hookups();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void model_item_u::release_hookups()
{
    // The test comes before the decrement, so the unsigned index is fine with an empty list; three
    // hook-ups are released as 2, 1, 0.
    for (unsigned i = hookups.count; i-- > 0;) unit_base_t::release_owned(hookups[i]);
    hookups.clear();
}

const model_def_t* model_item_u::get_definition() const
{
    const resource_server_u* server = world_data();
    const int32_t count = server ? server->models.count : 0;
    if (model < uint32_t(count)) return &server->models[int32_t(model)];
    // Only the last reported index is remembered: repeated lookups of a bad index 50 log once, but
    // going to a bad 51 and back to 50 logs again.
    if (reported_model_ != model) {
        reported_model_ = model;
        error("[model] model item %u: model %u is not in the world's model list of %d models", unsigned(save_index),
              model, int(count));
    }
    return nullptr;
}

uint32_t model_item_u::get_lod_class() const
{
    // The stored value is shifted by one so that 0 can mean "use the model's own class"; a stored
    // 3 answers class 2.
    if (lod_class) return lod_class - 1;
    const model_def_t* definition = get_definition();
    return definition ? uint32_t(definition->value) : 0;
}

bool model_item_u::save(file_t* file)
{
    // The fields after the common part must keep the order in which load reads them. The chain
    // stops at the first failed write and answers false.
    return record_write_u32(file, ITEM_TYPE_MODEL) && kdop_item_u::save(file) && record_write_u32(file, model) &&
           record_write_u32(file, look) && point_write_node(file, node.get()) && record_write_f32(file, rotation.x) &&
           record_write_f32(file, rotation.y) && record_write_f32(file, rotation.z) &&
           record_write_f32(file, scale.x) && record_write_f32(file, scale.y) && record_write_f32(file, scale.z);
}

bool model_item_u::load(file_t* file, uint32_t node_index_base)
{
    // A failed read does not end the load: every field is still tried, and ok only collects the
    // result.
    bool ok = kdop_item_u::load(file, node_index_base);
    uint32_t value = 0;
    if (record_read_u32(file, &value)) {
        model = value;
    } else {
        ok = false;
    }
    if (record_read_u32(file, &value)) {
        look = value;
    } else {
        ok = false;
    }
    // The call stands left of the && so that the node is read even when an earlier field has
    // failed.
    ok = point_read_node(file, node_index_base, &node) && ok;
    for (float* field : {&rotation.x, &rotation.y, &rotation.z, &scale.x, &scale.y, &scale.z}) {
        if (record_read_f32(file, field)) continue;
        *field = 0.0f;
        ok = false;
    }
    return ok;
}

node_item_u* model_item_u::get_node(uint32_t) const
{
    node_item_u* own = node.get();
    return own && own->is_alive() ? own : nullptr;
}

void model_item_u::set_node(uint32_t, node_item_u* to)
{
    node.set(to);
}

void model_item_u::set_nodes(node_item_u* to, node_item_u*)
{
    node.set(to);
    // A null node only drops the reference. A real one also gets its link back to this item, which
    // set_node does not write.
    if (!to) return;
    to->node_flags |= NODE_FLAG_START;
    to->forward_edge.set(this);
}

bool model_item_u::build_pooled(base_ctrl_u* world)
{
    return pooled_segment_build(world, &segment, [&](segment_t* into) { return build_model_segment(into, this, false); });
}

void model_item_u::build_segments(bool existing_only)
{
    base_ctrl_u* world = current_world();
    if (segment) {
        pooled_segment_show(world, segment, this);
        return;
    }
    // Asked before building, so that an item that is cut away takes no segment from the pool.
    if (existing_only || !world || world->is_cut_away(this)) return;
    if (build_pooled(world)) segment->set_visible(true);
}

void model_item_u::ensure_collision()
{
    base_ctrl_u* world = current_world();
    if (!world) return;
    if (!segment && !build_pooled(world)) return;
    // The geometry build does not set SEGMENT_BUILT; build_model_collision does, so a segment made
    // only for drawing gets its shapes here on the first request.
    if (!segment->is_built() && !build_model_collision(segment, this)) return;
    // The clock is passed in thousandths as a whole number: 2.5 becomes 2500.
    segment->touch(uint64_t(world->query_clock() * 1000.0));
}

void model_item_u::draw_preview()
{
    segment_t* preview = new segment_t(false);
    segment_set_preview(preview);
    // The item's own segment is left alone, but a successful build still replaces the item's
    // hook-ups, even for a preview.
    build_model_segment(preview, this, true);
    preview->draw(false);
}

void model_item_u::refresh()
{
    base_ctrl_u* world = current_world();
    const auto build = [&](segment_t* into, bool is_preview) { return build_model_segment(into, this, is_preview); };
    if (pooled_segment_rebuild(world, &segment, this, "[model] model item", unsigned(save_index), build))
        segment->update_item_bounds(this);
}

int32_t model_item_u::cycle_model(bool forward)
{
    const resource_server_u* server = world_data();
    const int64_t count = server ? server->models.count : 0;
    if (count <= 0) return 1;
    // Adding count keeps the sum from going below zero, and the quotient then tells about
    // wrapping. With 5 models, 2 forward gives 8: index 3, answer 1. From 4 forward it is 10:
    // index 0, answer 2. From 0 back it is 4: index 4, answer 0.
    const int64_t step = int64_t(model) + (forward ? 1 : -1) + count;
    model = uint32_t(step % count);
    return int32_t(step / count);
}

void model_item_u::rotate_by(const vec3_t& angles, node_item_u*)
{
    rotation += angles;
}

void model_item_u::draw_extras()
{
    for (model_hookup_u* hookup : hookups) {
        hookup->update();
        hookup->queue_render();
    }
}

float model_item_u::get_segment_factor(const vec3_t& point) const
{
    return segment ? segment->get_shade_factor(point) : 1.0f;
}

int32_t model_item_u::edit_properties(int32_t)
{
    model_item_dialog_t dialog(this);
    return run_item_dialog(dialog);
}

void model_item_u::copy_properties(const kdop_item_u* source)
{
    // The source may be any kind of item, so its type is checked before the cast below. Node and
    // bounds are not copied, which leaves this item standing where it is.
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const auto* from = static_cast<const model_item_u*>(source);
    model = from->model;
    look = from->look;
    rotation = from->rotation;
    scale = from->scale;
    item_flags = from->item_flags;
    lod_class = from->lod_class;
}

}  // namespace zelvo
