/*
 * Keeps a mover's nodes, segment lengths and model object, reads and writes its record, and
 * prepares what the per-frame motion needs. Refreshing derives bounds, node directions and segment
 * lengths from the nodes, then makes or replaces the model. Building a segment hands the frame
 * time to the step, which makes a missing model and moves it; releasing the segment drops the
 * model but keeps the motion state. The placement member links the two halves: motion and refresh
 * write it, and it is then copied to the model object if there is one.
 */
#include "game/world/points/mover_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/point_dialogs.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_object.h"
#include "game/world/items/current_world.h"
#include "game/world/items/record_io.h"
#include "game/world/network/edge_linking.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_nodes.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(mover_item_u);

namespace {

// The bounds reach this far beyond every node.
constexpr float BOUNDS_PADDING = 5.0f;

// The mover definition of index in the current world's data, or null.
const mover_def_t* mover_definition(uint32_t index)
{
    const base_ctrl_u* world = current_world();
    const auto* server = world ? static_cast<const resource_server_u*>(world->resource_server) : nullptr;
    // The index is compared as unsigned before it is cast to the signed array index, so a too
    // large value is refused and not turned negative.
    if (!server || index >= uint32_t(server->movers.count)) return nullptr;
    return &server->movers[int32_t(index)];
}

// A count field of a record whose entries of entry_bytes each must fit in what is left of
// the file.
bool read_count(file_t* file, uint32_t entry_bytes, const char* what, uint32_t* count)
{
    if (!record_read_u32(file, count)) return false;
    const uint64_t left = record_bytes_left(file);
    // The product is taken in 64 bits: a count of 0x40000000 with 4-byte entries gives 2^32, which
    // would wrap to 0 in 32 bits and pass the test.
    if (uint64_t(*count) * entry_bytes <= left) return true;
    error("[world] a mover record holds %u %s, more than the %llu bytes left of its file", *count, what,
          static_cast<unsigned long long>(left));
    return false;
}

}  // namespace

mover_item_u::mover_item_u(unit_system_t* system) : kdop_item_u(system)
{
    item_flags = MOVER_DEFAULT_FLAGS;
}

void mover_item_u::destroy()
{
    destroy_model_object();
    for (node_item_u*& node : nodes) {
        // Balances the reference taken in set_node or load, so it has to run before the array is
        // cleared.
        unit_base_t::release_link(node);
        node = nullptr;
    }
    nodes.clear();
    lengths.clear();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool mover_item_u::save(file_t* file)
{
    if (!record_write_u32(file, ITEM_TYPE_MOVER) || !kdop_item_u::save(file)) return false;
    // Low byte first, whatever the machine's byte order: model 0x0102 is written as 02 01, and
    // load puts it together the same way.
    const uint8_t model_bytes[2] = {uint8_t(mover_model), uint8_t(mover_model >> 8)};
    if (!file->write(model_bytes, 2) || !record_write_f32(file, speed) || !record_write_f32(file, delay)) return false;
    if (!record_write_u32(file, lengths.count)) return false;
    for (float length : lengths)
        if (!record_write_f32(file, length)) return false;
    if (!record_write_u32(file, nodes.count)) return false;
    // A dead node is written like an empty slot. Loading skips such entries, so the nodes after it
    // move down one index while the lengths stay as they were.
    for (const node_item_u* node : nodes)
        if (!point_write_node(file, node && node->is_alive() ? node : nullptr)) return false;
    return true;
}

bool mover_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    uint8_t model_bytes[2];
    if (!file->read(model_bytes, 2)) return false;
    mover_model = uint16_t(model_bytes[0] | model_bytes[1] << 8);
    if (!record_read_f32(file, &speed) || !record_read_f32(file, &delay)) return false;
    uint32_t count = 0;
    if (!read_count(file, 4, "segment lengths", &count)) return false;
    lengths.reserve(lengths.count + count);
    for (uint32_t i = 0; i < count; ++i) {
        float length = 0.0f;
        if (!record_read_f32(file, &length)) return false;
        lengths.append(length);
    }
    if (!read_count(file, 4, "nodes", &count)) return false;
    nodes.reserve(nodes.count + count);
    for (uint32_t i = 0; i < count; ++i) {
        node_item_u* node = nullptr;
        if (!point_read_node(file, node_index_base, &node)) return false;
        if (!node) continue;
        node->add_ref();
        nodes.append(node);
    }
    // The motion state is not in the record, so it is reset here for an item that moved before.
    motion = 0;
    segment_position = 0.0f;
    return true;
}

node_item_u* mover_item_u::node_at(uint32_t index) const
{
    // A counted reference keeps a slot filled after its node has died, so a filled slot alone does
    // not prove a usable node. Code that reads positions goes through here.
    node_item_u* node = index < nodes.count ? nodes.data[index] : nullptr;
    return node && node->is_alive() ? node : nullptr;
}

node_item_u* mover_item_u::get_node(uint32_t index) const
{
    return node_at(index);
}

void mover_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index >= nodes.count && !nodes.resize(index + 1)) {
        error("[world] the mover's node array cannot grow to %u nodes", index + 1);
        return;
    }
    // The new reference is taken before the old one is released; setting the same node again could
    // otherwise drop its last reference in between.
    if (node) node->add_ref();
    node_item_u* old = nodes.data[index];
    nodes.data[index] = node;
    unit_base_t::release_link(old);
}

void mover_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    if (!a) return;
    // Index nodes.count is one past the end, so set_node grows the array by one. The append_node
    // below adds the second node and the length that make the first segment.
    set_node(nodes.count, a);
    point_hold_node(this, a);
    append_node();
}

int32_t mover_item_u::edit_properties(int32_t flag)
{
    if (flag & 0xFF) return -1;
    mover_dialog_t dialog(this);
    return run_item_dialog(dialog);
}

void mover_item_u::append_node()
{
    // An empty mover, or one whose last node is dead, gives null here, and the new node is then
    // measured from the origin.
    const node_item_u* last = node_at(nodes.count ? nodes.count - 1 : 0);
    const vec3_t from = last ? last->position : vec3_t(0, 0, 0);
    node_item_u* node = point_append_node(from + vec3_t(MOVER_NEW_SEGMENT_LENGTH, 0, 0));
    if (!node) return;
    set_node(nodes.count, node);
    lengths.append(MOVER_NEW_SEGMENT_LENGTH);
}

void mover_item_u::remove_last_node()
{
    // Two nodes always remain, enough for one segment.
    if (nodes.count < 3) return;
    node_item_u* last = nodes.data[nodes.count - 1];
    // The slot goes first, but its reference is kept until release_link below, so the pointer
    // stays valid while the world removes the node.
    nodes.resize(nodes.count - 1);
    if (base_ctrl_u* world = current_world(); world && last) world->remove_node(last);
    unit_base_t::release_link(last);
    if (lengths.count) lengths.resize(lengths.count - 1);
    // Example: with 3 nodes, 2 lengths and the mover on segment 1, one segment is left and 1 >= 1
    // sends it back to segment 0. The waiting and backwards bits stay.
    if (get_path_segment() >= get_path_segment_count()) {
        motion &= ~MOVER_SEGMENT_MASK;
        segment_position = 0.0f;
    }
}

uint32_t mover_item_u::get_path_segment_count() const
{
    // Without this test, nodes.count - 1 would wrap around for an empty mover. Otherwise the
    // shorter array decides: 4 nodes with 2 lengths give 2 segments, so surplus nodes or lengths
    // do no harm.
    if (nodes.count < 2) return 0;
    return lengths.count < nodes.count - 1 ? lengths.count : nodes.count - 1;
}

void mover_item_u::set_node_directions()
{
    // Every direction becomes the mean of its node's segments. Where the segments cancel, or
    // a node lies only on zero-length segments, the node keeps the direction it had.
    array_dyn_t<vec3_t> sums;
    if (!sums.resize(nodes.count)) return;
    for (vec3_t& sum : sums) sum = vec3_t(0, 0, 0);
    for (uint32_t i = 0; i + 1 < nodes.count; ++i) {
        const node_item_u* a = node_at(i);
        const node_item_u* b = node_at(i + 1);
        if (!a || !b) continue;
        vec3_t chord = b->position - a->position;
        // Unit chords are summed, so a long segment weighs no more than a short one. Nodes at
        // (0,0,0), (10,0,0) and (10,0,20) give the middle one (1,0,0) + (0,0,1), normalized to
        // about (0.71, 0, 0.71).
        if (!normalize(&chord)) continue;
        sums.data[i] += chord;
        sums.data[i + 1] += chord;
    }
    for (uint32_t i = 0; i < nodes.count; ++i) {
        node_item_u* node = node_at(i);
        if (node && normalize(&sums.data[i])) node->direction = sums.data[i];
    }
}

void mover_item_u::refresh()
{
    bounds.clear();
    for (uint32_t i = 0; i < nodes.count; ++i)
        if (const node_item_u* node = node_at(i)) bounds.extend(node->position);
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.min[axis] -= BOUNDS_PADDING;
        bounds.max[axis] += BOUNDS_PADDING;
    }
    // Directions and lengths are brought up to date before path_point is used below, because a
    // curved path is built from both.
    set_node_directions();
    const uint32_t segments = get_path_segment_count();
    for (uint32_t i = 0; i < segments; ++i) {
        const node_item_u* a = node_at(i);
        const node_item_u* b = node_at(i + 1);
        if (a && b) lengths.data[i] = edge_length_estimate(this, a, b);
    }
    // Clears a turn left over from a time when the mover followed its direction; nothing else sets
    // the rotation back.
    if (!(item_flags & MOVER_FOLLOW_DIR)) placement.rotation = quat_t();

    const node_item_u* first = node_at(0);
    if (!model_object_ || !model_object_->is_alive()) {
        create_model_object();
        // create_model_object has already applied the old placement, so the move to node 0 must be
        // applied again.
        if (first) placement.position = first->position;
        apply_placement();
    } else {
        const mover_def_t* definition = mover_definition(mover_model);
        // The mover's model index may have changed since the object was made. A replacement takes
        // over the current placement, so a moving mover does not jump.
        if (!definition || model_object_->get_desc() != definition->model.get()) {
            destroy_model_object();
            create_model_object();
        }
    }
    // The step returns before placing a mover of speed 0, so a moved first node would not reach
    // the model without this.
    if (speed == 0.0f && first) {
        placement.position = first->position;
        vec3_t point, direction;
        if ((item_flags & MOVER_FOLLOW_DIR) && path_point(0, 0.0f, &point, &direction)) face(direction);
        apply_placement();
    }
}

void mover_item_u::build_segments(bool)
{
    const game_proc_t* game = game_proc();
    // Without a game process the step runs with 0 seconds: it still makes or queues the model but
    // covers no distance.
    step(game ? game->last_delta : 0.0);
}

void mover_item_u::on_segment_released()
{
    // Motion and segment_position are untouched, so the mover goes on from where it was once its
    // segment is built again and the step makes a new model.
    destroy_model_object();
}

void mover_item_u::copy_properties(const kdop_item_u* source)
{
    // The type check has to come before the cast, since the source may be another kind of item.
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const mover_item_u* from = static_cast<const mover_item_u*>(source);
    // Copying from itself would append to the array being walked.
    if (from != this) {
        for (float length : from->lengths) lengths.append(length);
    }
    item_flags = from->item_flags;
    lod_class = from->lod_class;
}

void mover_item_u::after_load()
{
    const node_item_u* first = node_at(0);
    if (!first) return;
    // Only the placement is set; create_model_object applies it when the model is made.
    placement.position = first->position;
    vec3_t point, direction;
    if ((item_flags & MOVER_FOLLOW_DIR) && path_point(0, 0.0f, &point, &direction)) face(direction);
}

void mover_item_u::create_model_object()
{
    const mover_def_t* definition = mover_definition(mover_model);
    model_desc_u* desc = definition ? definition->model.get() : nullptr;
    model_object_u* object = desc ? desc->create_object(0, 0, nullptr, false) : nullptr;
    if (!object) {
        // Reported once per definition: the step asks again every frame.
        if (reported_model_ != mover_model)
            error("[world] mover definition %u gives no model: the mover moves unseen", unsigned(mover_model));
        reported_model_ = mover_model;
        return;
    }
    // This reference and the owned mark belong to the mover; destroy_model_object gives them back
    // through release_owned.
    object->add_ref();
    object->set_owned(true);
    model_object_ = object;
    create_model_packet_array(object);
    // The definition's animation plays from frame 0 at its own speed and loops on: no
    // fades and no stop frame.
    if (model_anim_u* animation = definition->animation.get()) {
        const uint32_t channel = object->play_animation(animation, 0, MODEL_CHANNEL_USUAL_CLEAR, 0xFFFFFFFF, 1.0f);
        if (channel != MODEL_NO_CHANNEL) object->clear_target_frame(channel);
    }
    apply_placement();
}

void mover_item_u::destroy_model_object()
{
    // The member is cleared before the release, so the mover never points at an object that is
    // being given up.
    model_object_u* object = model_object_;
    model_object_ = nullptr;
    unit_base_t::release_owned(object);
}

void mover_item_u::apply_placement()
{
    // Without a model the placement simply waits in the member until one is made.
    if (model_object_) model_object_->get_node().set_relative(placement);
}

}  // namespace zelvo
