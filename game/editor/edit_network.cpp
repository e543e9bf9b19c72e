// The editor's work on the road network: the edge rules and the place tool, deleting items
// with the nodes they leave alone, splitting and merging nodes, the drags and steps of the
// selection, direction smoothing around every change, and the brush's stamps and signs.
#include <cmath>
#include <vector>

#include "game/actors/hud/game_hud.h"
#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_undo.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/stamp_item.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// Where a node is made before it is moved to its place: no node stands there.
const vec3_t FAR_POINT(6666666496.0f, 666666663936.0f, 666666663936.0f);
// A dropped node merges with another closer than this in the ground plane (squared).
constexpr float TWIN_DISTANCE_SQ = 0.1f;
// Node chords summing to this or less leave the node's direction as it is.
constexpr float SMOOTH_MIN_SUM = 0.5f;
// raise_selection's step, metres; the height drag's metres per view unit.
constexpr float RAISE_STEP = 0.1f;
constexpr float HEIGHT_DRAG_SCALE = 10.0f;
// Depth of the item neighbourhood refreshed around a node.
constexpr int NEAR_DEPTH = 3;

// An item of type 0 counts as no item.
kdop_item_u* live(const unit_ref_t<kdop_item_u>& link)
{
    kdop_item_u* item = link.get();
    return item && item->get_type() != ITEM_TYPE_UNDEF ? item : nullptr;
}

bool is_edge_item(const kdop_item_u* item)
{
    return item && (item->get_type() == ITEM_TYPE_BUILDINGS || item->get_type() == ITEM_TYPE_ROAD);
}

bool is_type(const kdop_item_u* item, uint32_t type) { return item && item->get_type() == type; }

// The slot of item holding node, or -1.
int slot_of(const kdop_item_u* item, const node_item_u* node)
{
    const uint32_t count = item->get_node_count();
    for (uint32_t k = 0; k < count; ++k)
        if (item->get_node(k) == node) return int(k);
    return -1;
}

bool is_marked(const node_item_u* node) { return (node->node_flags & NODE_FLAG_VISITED) != 0; }

}  // namespace

// --- the edge rules and placing -------------------------------------------------------------

bool edit_ctrl_u::can_begin_edge(const node_item_u* node) const
{
    // A node holds two links at most, so one with both taken has no room for another item.
    if (live(node->backward_edge) && live(node->forward_edge)) {
        verbose("Edge cannot begins at this node.");
        return false;
    }
    // Even with a link free, a node that is slot 0 of some item is refused, whatever that item's
    // type: one node begins at most one item. The answer costs a pass over all items.
    for (unsigned i = 0; i < items.count; ++i) {
        const auto* item = static_cast<const kdop_item_u*>(items.data[i]);
        if (item && item->get_node_count() > 0 && item->get_node(0) == node) {
            verbose("Edge cannot begin at this node.");
            return false;
        }
    }
    return true;
}

bool edit_ctrl_u::can_end_edge(const node_item_u* node) const
{
    // Only roads count here: a node that is already the second node of a road takes no further
    // end, while one that ends a building row is still accepted.
    for (unsigned i = 0; i < items.count; ++i) {
        const auto* item = static_cast<const kdop_item_u*>(items.data[i]);
        if (is_type(item, ITEM_TYPE_ROAD) && item->get_node_count() > 1 && item->get_node(1) == node) {
            verbose("Edge cannot end at this node.");
            return false;
        }
    }
    return true;
}

void edit_ctrl_u::place()
{
    // Rows and roads are laid as a chain of clicks. State 0 waits for a start, state 1 keeps it in
    // edge_start, and each end then becomes the next start if can_begin_edge accepts it. Clicks at
    // A, B and C on open ground thus make A-B and B-C.
    map_modified = true;
    if (place_type == ITEM_TYPE_BUILDINGS || place_type == ITEM_TYPE_ROAD) {
        if (edge_state == 0) {
            find_or_create_node(&edge_start, cursor_point);
            node_item_u* a = edge_start.get();
            if (a && can_begin_edge(a)) {
                edge_state = 1;
                // A node outside the network takes the height the editor works at.
                if (!live(a->backward_edge) && !is_edge_item(live(a->forward_edge))) {
                    a->position.y = node_height;
                    cursor_point.y = node_height;
                }
            } else {
                edge_state = 0;
                edge_start.reset();
            }
            return;
        }
        unit_ref_t<node_item_u> end;
        find_or_create_node(&end, cursor_point);
        node_item_u* b = end.get();
        if (!b) {
            edge_state = 0;
            edge_start.reset();
            return;
        }
        if (can_end_edge(b)) {
            // Like the start, an end outside the network takes the working height. One already
            // joined to a row or road keeps its own, so the existing edge is not lifted by
            // building on to it.
            if (!live(b->forward_edge) && !is_edge_item(live(b->backward_edge))) {
                b->position.y = node_height;
                cursor_point.y = node_height;
            }
            create_item_between(edge_start.get(), b, place_type);
        } else {
            // A refused end makes no item, but the chain is not over: the node becomes the new
            // start below, provided an edge can begin there.
            edge_start.reset();
        }
        edge_start.set(b);
        if (!can_begin_edge(b)) {
            edge_state = 0;
            edge_start.reset();
        }
        return;
    }
    // The other kinds need a single click, so an edge under construction is given up and the next
    // row or road click picks its start anew.
    edge_state = 0;
    unit_ref_t<node_item_u> node;
    // A prefab may be hung on a node already at the cursor, which is why can_begin_edge is asked
    // here and not for the kinds below.
    if (place_type == ITEM_TYPE_PREFAB) {
        find_or_create_node(&node, cursor_point);
        if (node.get() && can_begin_edge(node.get())) create_item_between(node.get(), nullptr, ITEM_TYPE_PREFAB);
        return;
    }
    // A lookup at the cursor could return a node that already stands there. The far point forces a
    // new one, which is then moved to the cursor.
    find_or_create_node(&node, FAR_POINT);
    if (!node.get()) return;
    node.get()->position = cursor_point;
    create_item_between(node.get(), nullptr, place_type);
}

int32_t edit_ctrl_u::create_item_between(node_item_u* a, node_item_u* b, int32_t type)
{
    // Returns the item's index in the array, or -1 when nothing was made. The second node may be
    // null for items placed by one node; the first may not, and an item from a node to itself is
    // refused.
    if (!a || a == b || type < 0) return -1;
    if (type == ITEM_TYPE_PREFAB && live(a->forward_edge)) return -1;
    kdop_item_u* item = create_item(uint32_t(type));
    if (!item) return -1;
    item->add_ref();
    item->set_owned(true);
    const int32_t index = int32_t(items.count);
    // Into the array before it is linked: an item the array cannot take leaves nothing behind.
    if (!items.append(item)) {
        error("[editor] the item array cannot grow: no item made");
        unit_base_t::release_owned(item);
        return -1;
    }
    if (kdop_item_u* from = template_for(type)) item->copy_properties(from);
    item->set_nodes(a, b);
    // Recorded once the item is in the array and linked, unlike the records of deletions and
    // drags, which are written before their change.
    push_undo(UNDO_ITEM_CREATED);
    refresh_around_node(a);
    rebuild_item_trees();
    clear_selection();
    select_node(a);
    return index;
}

// --- deleting -------------------------------------------------------------------------------

void edit_ctrl_u::remove_node(unit_base_t* node)
{
    // The selection lets go first, so that it does not go on naming a node the base class has
    // removed.
    deselect_node(static_cast<node_item_u*>(node));
    base_ctrl_u::remove_node(node);
}

void edit_ctrl_u::delete_edge()
{
    node_item_u* node = grabbed_node.get();
    kdop_item_u* item = node ? live(node->forward_edge) : nullptr;
    // An item is deleted through the node that starts it. A grabbed node without the start flag
    // deletes nothing, even when its forward link names an item.
    if (!item || !(node->node_flags & NODE_FLAG_START)) return;
    const kdop_item_u* doomed = item;
    push_undo_deleted(&doomed, 1);
    clear_selection();
    delete_item(item);
    rebuild_item_trees();
    map_modified = true;
}

void edit_ctrl_u::delete_selected_items()
{
    if (selection.count == 0) return;
    // Each collected item is held until its turn: an earlier deletion cannot free it.
    std::vector<kdop_item_u*> doomed;
    // A selected node stands for the item it starts, and other nodes are passed over. With both
    // ends of a road A to B selected, only A adds the road, so it is listed once.
    for (unsigned i = 0; i < selection.count; ++i) {
        node_item_u* node = selection.data[i].node;
        kdop_item_u* item = live(node->forward_edge);
        if (!item || !(node->node_flags & NODE_FLAG_START)) continue;
        item->add_ref();
        doomed.push_back(item);
    }
    if (!doomed.empty()) {
        // All the items go into one undo record, written while they and their nodes are still
        // linked.
        const std::vector<const kdop_item_u*> recorded(doomed.begin(), doomed.end());
        push_undo_deleted(recorded.data(), unsigned(recorded.size()));
    }
    clear_selection();
    for (kdop_item_u* item : doomed) {
        if (item->is_alive()) delete_item(item);
        // Gives back the reference taken while collecting, also for an item that was no longer
        // alive at its turn.
        unit_base_t::release_link(item);
    }
    rebuild_item_trees();
    map_modified = true;
}

void edit_ctrl_u::delete_item(kdop_item_u* item)
{
    // remove_item gives up the array's ownership at the end, so this reference keeps the item
    // valid until the function returns.
    unit_ref_t<kdop_item_u> hold;
    hold.set(item);
    const uint32_t count = item->get_node_count();
    for (uint32_t i = 0; i < count; ++i) {
        node_item_u* node = item->get_node(i);
        // A node that went with an earlier item of this deletion is passed over.
        if (!node || !node->is_alive()) continue;
        if (i == 0 && (node->node_flags & NODE_FLAG_START)) {
            // A prefab node that starts nothing keeps the prefab as its forward link, with its
            // direction the other way round. When the item that began here goes, the prefab behind
            // moves to the forward link and the direction is turned. Since the forward link no
            // longer names the deleted item, the resets below leave it and the node stays.
            if (kdop_item_u* back = live(node->backward_edge); is_type(back, ITEM_TYPE_PREFAB)) {
                node->forward_edge.set(back);
                node->backward_edge.reset();
                node->direction = -node->direction;
            }
            node->node_flags &= ~NODE_FLAG_START;
        }
        if (node->forward_edge.get_raw() == item) node->forward_edge.reset();
        if (node->backward_edge.get_raw() == item) node->backward_edge.reset();
        // Nodes shared with a neighbouring item stay; one left without any item goes too.
        if (!live(node->forward_edge) && !live(node->backward_edge)) remove_node(node);
    }
    remove_item(item);
}

void edit_ctrl_u::remove_item(kdop_item_u* item)
{
    // Takes the item out of the lists that name it, but leaves its nodes alone: the caller must
    // have unlinked them before. The active list holds a reference of its own, released here
    // together with the state bits that record the membership.
    if (item->item_state & ITEM_STATE_ACTIVE) {
        for (unsigned i = 0; i < active_markers.count; ++i) {
            if (active_markers.data[i] != item) continue;
            active_markers.remove(i);
            item->item_state &= ~(ITEM_STATE_ACTIVE | ITEM_STATE_LEAVING);
            unit_base_t::release_link(item);
            break;
        }
    }
    // This list holds a bare pointer, so there is no reference to release.
    for (unsigned i = 0; i < cut_planes_in_view.count; ++i) {
        if (cut_planes_in_view.data[i] != item) continue;
        cut_planes_in_view.remove(i);
        break;
    }
    for (unsigned i = 0; i < items.count; ++i) {
        if (items.data[i] != item) continue;
        items.remove(i);
        // Comes last because it may free the item, whose pointer and state the steps above still
        // use.
        unit_base_t::release_owned(item);
        return;
    }
}

// --- splitting and merging ------------------------------------------------------------------

void edit_ctrl_u::split_node(node_item_u* node)
{
    if (!node) return;
    // Splitting needs an item on both sides. The old node keeps the forward item, and a new node
    // at the same place takes over the backward one.
    kdop_item_u* back = live(node->backward_edge);
    if (!back || !live(node->forward_edge)) return;
    const int k = slot_of(back, node);
    unit_ref_t<node_item_u> made;
    find_or_create_node(&made, FAR_POINT);
    node_item_u* fresh = made.get();
    if (!fresh || k < 0) return;
    fresh->position = node->position;
    fresh->direction = node->direction;
    fresh->road_name_index = node->road_name_index;
    // Slots 2 and 3 are the fixed corners of a building row. If the node was such a corner of the
    // backward item, the flag goes with that item to the new node; if it is a corner of the
    // forward item, the old node keeps it.
    if ((node->node_flags & NODE_FLAG_FIXED) && k >= 2) {
        fresh->node_flags |= NODE_FLAG_FIXED;
        node->node_flags &= ~NODE_FLAG_FIXED;
    }
    fresh->backward_edge.set(back);
    back->set_node(uint32_t(k), fresh);
    node->backward_edge.reset();
    // A prefab node or row corner with a single item keeps it as its forward link, facing the
    // other way, the same form that delete_item restores.
    if (is_type(back, ITEM_TYPE_PREFAB) ||
        (is_type(back, ITEM_TYPE_BUILDINGS) && (fresh->node_flags & NODE_FLAG_FIXED))) {
        fresh->forward_edge.set(back);
        fresh->backward_edge.reset();
        fresh->direction = -fresh->direction;
    }
    align_to_prefabs(fresh);
    align_to_prefabs(node);
}

void edit_ctrl_u::align_to_prefabs(node_item_u* node)
{
    // Prefabs dictate the direction of their nodes. With one on both sides the backward prefab
    // decides, as it is written last.
    if (auto* prefab = dynamic_cast<prefab_item_u*>(live(node->forward_edge)))
        node->direction = prefab->get_node_direction(node);
    if (auto* prefab = dynamic_cast<prefab_item_u*>(live(node->backward_edge))) {
        node->direction = prefab->get_node_direction(node);
        // A node that starts an item leads away from the prefab behind it, so the prefab's
        // direction is turned round.
        if (node->node_flags & NODE_FLAG_START) node->direction = -node->direction;
    }
}

node_item_u* edit_ctrl_u::find_twin_node(const node_item_u* node) const
{
    for (unsigned i = 0; i < nodes.count; ++i) {
        auto* other = static_cast<node_item_u*>(nodes.data[i]);
        if (!other || other == node || !other->is_alive()) continue;
        // Height is ignored and the first match in array order is taken, not the nearest. The
        // limit is a squared distance: 0.3 apart gives 0.09 and is a twin, 0.32 gives 0.1024 and
        // is not.
        const float dx = other->position.x - node->position.x;
        const float dz = other->position.z - node->position.z;
        if (dx * dx + dz * dz < TWIN_DISTANCE_SQ) return other;
    }
    return nullptr;
}

void edit_ctrl_u::merge_dropped_node(node_item_u* node)
{
    node_item_u* twin = find_twin_node(node);
    if (!twin) {
        refresh_around_node(node);
        return;
    }
    // The merge may remove the twin instead of the dropped node, and the twin's links are read
    // afterwards.
    unit_ref_t<node_item_u> hold;
    hold.set(twin);
    kdop_item_u* forward = live(node->forward_edge);
    kdop_item_u* backward = live(node->backward_edge);
    // The two nodes are the ends of one item; merging them would close that item on itself.
    if ((forward && forward == live(twin->backward_edge)) || (backward && backward == live(twin->forward_edge))) return;
    if (merge_nodes(node, twin)) clear_selection();
    if (live(twin->forward_edge) || live(twin->backward_edge))
        refresh_around_node(twin);
    else if (node->is_alive())
        refresh_around_node(node);
}

bool edit_ctrl_u::merge_nodes(node_item_u* a, node_item_u* b)
{
    // The order matters below: entries 0 and 1 belong to a, the dropped node, and 2 and 3 to b.
    // The tree index is tested for a's items only.
    kdop_item_u* links[4] = {live(a->forward_edge), live(a->backward_edge), live(b->forward_edge),
                             live(b->backward_edge)};
    for (unsigned k = 0; k < 2; ++k)
        if (links[k] && links[k]->get_tree_index() != 0) return false;
    // The survivor has to carry the items of both nodes in two links, so neither may come with
    // both of its links taken.
    if ((links[0] && links[1]) || (links[2] && links[3])) return false;
    const bool a_fixed = (a->node_flags & NODE_FLAG_FIXED) != 0, b_fixed = (b->node_flags & NODE_FLAG_FIXED) != 0;
    const bool a_start = (a->node_flags & NODE_FLAG_START) != 0, b_start = (b->node_flags & NODE_FLAG_START) != 0;
    if (a_fixed && b_fixed) return false;
    if (!a_fixed && !b_fixed) {
        if (a_start && b_start) return false;
        if (!a_start && !b_start) {
            // With no start among them, the nodes are joined only if at least one item is a prefab
            // or of a later type.
            bool all_edges = true;
            for (kdop_item_u* item : links)
                if (item && item->get_type() >= ITEM_TYPE_PREFAB) all_edges = false;
            // Two arriving ends are not joined.
            if (all_edges) return false;
        }
    }
    if (a_fixed != b_fixed) return attach_corner_node(a, b);
    // The first argument is absorbed and the second survives with its position. A lone start node
    // is made the absorbed one, so the survivor has its start flag still free; without any start,
    // a goes into b.
    if (b_start && !a_start) return absorb_node(b, a);
    return absorb_node(a, b);
}

bool edit_ctrl_u::absorb_node(node_item_u* s, node_item_u* t)
{
    unit_ref_t<node_item_u> hold;
    hold.set(s);
    if (s->node_flags & NODE_FLAG_START) {
        kdop_item_u* item = s->forward_edge.get();
        t->node_flags |= NODE_FLAG_START;
        t->direction = s->direction;
        // A prefab held as the forward link makes way for the item that starts here. For example,
        // t on prefab P and s starting road R give t with P backward, R forward, the start flag
        // and the direction of s, which align_to_prefabs then corrects to fit P.
        if (live(t->forward_edge)) t->backward_edge.set(t->forward_edge.get());
        t->forward_edge.set(item);
        if (item) item->set_node(0, t);
    } else if (live(t->forward_edge)) {
        // The source starts nothing and t's forward link is taken, so the source's one item
        // becomes t's backward item. The direction of t stays as it is.
        kdop_item_u* item = live(s->forward_edge) ? live(s->forward_edge) : live(s->backward_edge);
        t->backward_edge.set(item);
        if (item) {
            const int k = slot_of(item, s);
            if (k >= 0) item->set_node(uint32_t(k), t);
        }
        deselect_node(s);
        remove_node(s);
        return true;
    } else {
        kdop_item_u* item = live(s->forward_edge);
        // Only the source's backward item is there: the merge is refused, both stay.
        if (!item) return false;
        t->forward_edge.set(item);
        const int k = slot_of(item, s);
        if (k >= 0) item->set_node(uint32_t(k), t);
    }
    align_to_prefabs(t);
    deselect_node(s);
    remove_node(s);
    return true;
}

bool edit_ctrl_u::attach_corner_node(node_item_u* a, node_item_u* b)
{
    // Exactly one of the two is a row's corner. The other node survives at its own position and
    // takes over the corner's slot and flag.
    node_item_u* corner = (a->node_flags & NODE_FLAG_FIXED) ? a : b;
    node_item_u* other = corner == a ? b : a;
    kdop_item_u* row = corner->forward_edge.get();
    if (!row) return false;
    unit_ref_t<node_item_u> hold;
    hold.set(corner);
    other->node_flags |= NODE_FLAG_FIXED;
    // merge_nodes has refused nodes with two items, so at least one link is free for the row.
    if (live(other->forward_edge))
        other->backward_edge.set(row);
    else
        other->forward_edge.set(row);
    row->set_node(row->get_node(2) == corner ? 2 : 3, other);
    if (corner == a) {
        const node_item_u* start = row->get_node(0);
        if (start) {
            // The corner was the dragged node, so the survivor is turned square to the row's
            // start: a start direction of (0, 0, 1) crossed with up gives (-1, 0, 0). If the
            // survivor begins an item of its own, the result is reversed.
            other->direction = cross(start->direction, vec3_t(0, 1, 0));
            if (other->node_flags & NODE_FLAG_START) other->direction = -other->direction;
        }
    }
    remove_node(corner);
    return true;
}

// --- drags and steps ------------------------------------------------------------------------

void edit_ctrl_u::mark_selection()
{
    // A mark of 1 means the node still has to move in this step. move_marked_nodes and
    // unmark_partner clear it, so a node that went along with another is not moved again by its
    // own entry.
    for (unsigned i = 0; i < selection.count; ++i) selection.data[i].mark = 1;
}

void edit_ctrl_u::drag_selection()
{
    vec3_t delta = cursor_point - last_drag_point;
    // Several nodes are dragged in the ground plane only, so that each keeps its own height; a
    // single one follows the cursor's height as well.
    if (selection.count > 1) delta.y = 0.0f;
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f) return;
    // The whole drag is one step, written before its first change.
    if (undo_armed) {
        push_undo(UNDO_NODE_POSITIONS);
        undo_armed = false;
    }
    mark_selection();
    for (unsigned i = 0; i < selection.count; ++i) {
        // If two selected nodes belong to one prefab and the drag is 2 units, the first moves the
        // whole prefab by 2 and clears the second's mark. Without this test the prefab would move
        // by 4.
        if (!selection.data[i].mark) continue;
        node_item_u* node = selection.data[i].node;
        const vec3_t target = node->position + delta;
        const vec3_t d = target - node->position;
        mark_prefab_group(node);
        move_marked_nodes(d);
        refresh_around_node(node);
        unmark_partner(node);
        hover_info_shown = false;
    }
    last_drag_point = cursor_point;
    map_modified = true;
}

void edit_ctrl_u::drag_height(float y)
{
    if (undo_armed) {
        push_undo(UNDO_NODE_POSITIONS);
        undo_armed = false;
    }
    mark_selection();
    for (unsigned i = 0; i < selection.count; ++i) {
        if (!selection.data[i].mark) continue;
        node_item_u* node = selection.data[i].node;
        // The pointer's travel since the last call is scaled by 10: a change of 0.05 raises the
        // node by 0.5. The cursor ends at the height of the last node raised.
        cursor_point.y = raise_node(node, (y - drag_ref_y) * HEIGHT_DRAG_SCALE);
        unmark_partner(node);
    }
    // Moved on only after the loop, so that every marked node gets the same step.
    drag_ref_y = y;
}

void edit_ctrl_u::drag_rotation(uint32_t axis, float y)
{
    vec3_t angles(0, 0, 0);
    // A change of 1 in y is a full turn, rounded to whole degrees: 0.1 turns the item by 36
    // degrees.
    const float degrees = std::round((y - drag_ref_y) * 360.0f);
    if (axis == 0) angles.x = degrees;
    if (axis == 1) angles.y = degrees;
    if (axis == 2) angles.z = degrees;
    drag_ref_y = y;
    node_item_u* node = grabbed_node.get();
    kdop_item_u* item = node ? live(node->forward_edge) : nullptr;
    if (!item) return;
    if (undo_armed) {
        push_undo(UNDO_ITEM_ROTATIONS);
        undo_armed = false;
    }
    item->rotate_by(angles, node);
    refresh_around_node(node);
}

void edit_ctrl_u::drag_sign()
{
    sign_item_u* sign = grabbed_sign.get();
    road_item_u* road = as_road(grabbed_sign_road.get());
    if (!sign || !road) return;
    const vec3_t c = cursor_point, l = last_drag_point;
    if (c.x == l.x && c.y == l.y && c.z == l.z) return;
    const node_item_u* a = road->get_node(0);
    const node_item_u* b = road->get_node(1);
    if (a && b) {
        // The end directions are scaled to a third of the road's length to describe its curve, so
        // a road of length 90 gets handles of 30.
        const float handle = road->length / 3.0f;
        sign->place_at_point(a->position, a->direction * handle, b->position, b->direction * handle, cursor_point);
    }
    road->refresh();
    last_drag_point = cursor_point;
    map_modified = true;
}

float edit_ctrl_u::raise_node(node_item_u* node, float dy)
{
    // Taken before the move, which changes the node's position. It also becomes the working
    // height, so an edge begun next outside the network starts at the level just set.
    const float h = node->position.y + dy;
    mark_prefab_group(node);
    move_marked_nodes(vec3_t(0, dy, 0));
    refresh_around_node(node);
    node_height = h;
    return h;
}

void edit_ctrl_u::raise_selection(bool up)
{
    mark_selection();
    for (unsigned i = 0; i < selection.count; ++i) {
        if (!selection.data[i].mark) continue;
        node_item_u* node = selection.data[i].node;
        raise_node(node, up ? RAISE_STEP : -RAISE_STEP);
        unmark_partner(node);
    }
}

void edit_ctrl_u::step_selection(int dx, int dz)
{
    const float s = top_camera ? top_camera->move_step : EDIT_START_MOVE_STEP;
    mark_selection();
    for (unsigned i = 0; i < selection.count; ++i) {
        if (!selection.data[i].mark) continue;
        node_item_u* node = selection.data[i].node;
        const float x = float(dx) * s + node->position.x;
        const float z = float(dz) * s + node->position.z;
        mark_prefab_group(node);
        // Steps are counted in the top camera's move step: with a step of 5, dx of -1 moves the
        // node and its group by -5 in x. Height is left alone.
        move_marked_nodes(vec3_t(x - node->position.x, 0.0f, z - node->position.z));
        refresh_around_node(node);
        unmark_partner(node);
    }
}

// --- keeping the network consistent ---------------------------------------------------------

void edit_ctrl_u::mark_prefab_group(node_item_u* node)
{
    // A depth-first walk with its own stack: long chains of prefabs do not reach the
    // call stack's end.
    struct frame_t {
        node_item_u* node;
        unsigned link;  // 0 forward, 1 backward, 2 done
        uint32_t slot;  // the next slot of the link's prefab
    };
    if (is_marked(node)) return;
    // The visited flag is the group's membership and is also used by smooth_marked. A caller has
    // to run move_marked_nodes, which clears it, before any refresh; otherwise the smoothing would
    // take the leftover nodes for its own.
    node->node_flags |= NODE_FLAG_VISITED;
    std::vector<frame_t> stack{frame_t{node, 0, 0}};
    while (!stack.empty()) {
        frame_t& f = stack.back();
        if (f.link >= 2) {
            stack.pop_back();
            continue;
        }
        kdop_item_u* item = live(f.link == 0 ? f.node->forward_edge : f.node->backward_edge);
        // Slots two apart in a row are partners: 0 with 2, and 1 with 3, as (3 + 2) % 4 is 1. The
        // partner is flagged to move along, but the walk does not go on from it.
        if (is_type(item, ITEM_TYPE_BUILDINGS)) {
            const int k = slot_of(item, f.node);
            if (k >= 0)
                if (node_item_u* partner = item->get_node(uint32_t((k + 2) % 4)))
                    partner->node_flags |= NODE_FLAG_VISITED;
        }
        // Once the link is no prefab or its slots are used up, the walk turns to the node's other
        // link, and after both the frame is dropped.
        if (!is_type(item, ITEM_TYPE_PREFAB) || f.slot >= item->get_node_count()) {
            ++f.link;
            f.slot = 0;
            continue;
        }
        node_item_u* other = item->get_node(f.slot++);
        // Nodes already flagged are not entered again, which ends the walk on prefabs joined in a
        // ring.
        if (!other || is_marked(other)) continue;
        other->node_flags |= NODE_FLAG_VISITED;
        // Looks at the item on the far side of the shared node. Only another prefab carries the
        // walk on; at a road or row the shared node moves, but nothing beyond it does.
        kdop_item_u* far = live(other->forward_edge) == item ? live(other->backward_edge) : live(other->forward_edge);
        if (is_type(far, ITEM_TYPE_PREFAB)) {
            // The other prefab's nodes are walked before this prefab's next slot.
            const frame_t next{other, 0, 0};
            // Growing the vector may move its frames, so f must not be used after this. Its slot
            // was already advanced above, and the walk resumes there later.
            stack.push_back(next);
        }
    }
}

void edit_ctrl_u::move_marked_nodes(const vec3_t& delta)
{
    for (unsigned i = 0; i < nodes.count; ++i) {
        auto* node = static_cast<node_item_u*>(nodes.data[i]);
        if (!node || !is_marked(node)) continue;
        // Clearing the flag here moves each node once and leaves none set for the smoothing that
        // follows.
        node->node_flags &= ~NODE_FLAG_VISITED;
        node->position = node->position + delta;
        for (unsigned k = 0; k < selection.count; ++k)
            if (selection.data[k].node == node) selection.data[k].mark = 0;
    }
}

void edit_ctrl_u::unmark_partner(node_item_u* node)
{
    kdop_item_u* links[2] = {live(node->backward_edge), live(node->forward_edge)};
    for (kdop_item_u* item : links) {
        if (!is_type(item, ITEM_TYPE_BUILDINGS)) continue;
        const int k = slot_of(item, node);
        if (k < 0) continue;
        // The partner moves with the node, so its own selection entry must not move it a second
        // time.
        const node_item_u* partner = item->get_node(uint32_t((k + 2) % 4));
        for (unsigned i = 0; i < selection.count; ++i)
            if (selection.data[i].node == partner) selection.data[i].mark = 0;
    }
}

void edit_ctrl_u::refresh_around_node(node_item_u* node)
{
    // Prefabs and later types are left out of the marking unless the node itself touches one.
    bool skip_points = true;
    if (kdop_item_u* f = live(node->forward_edge); f && f->get_type() > ITEM_TYPE_ROAD) skip_points = false;
    if (kdop_item_u* b = live(node->backward_edge); b && b->get_type() > ITEM_TYPE_ROAD) skip_points = false;
    mark_items_near(node, 0, skip_points);
    if (kdop_item_u* f = node->forward_edge.get()) f->refresh();
    smooth_marked();
}

void edit_ctrl_u::mark_items_near(node_item_u* node, int depth, bool skip_points)
{
    // Depth alone ends the recursion; items reached twice are merely marked again. Along a chain
    // of roads, depths 0 to 3 reach four roads on each side of the node.
    if (depth > NEAR_DEPTH) return;
    kdop_item_u* links[2] = {node->forward_edge.get(), node->backward_edge.get()};
    for (kdop_item_u* item : links) {
        if (!item) continue;
        if (skip_points && item->get_type() > ITEM_TYPE_ROAD) continue;
        item->item_state |= ITEM_STATE_MARKED;
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            node_item_u* other = item->get_node(k);
            if (other && other != node) mark_items_near(other, depth + 1, skip_points);
        }
    }
}

void edit_ctrl_u::smooth_marked()
{
    // Works in three passes: flag the nodes of marked rows and roads, set the direction of each
    // flagged node, then rebuild the marked items.
    for (unsigned i = 0; i < items.count; ++i) {
        auto* item = static_cast<kdop_item_u*>(items.data[i]);
        if (!item || !(item->item_state & ITEM_STATE_MARKED) || item->get_type() > ITEM_TYPE_ROAD) continue;
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k)
            if (node_item_u* node = item->get_node(k)) node->node_flags |= NODE_FLAG_VISITED;
    }
    for (unsigned i = 0; i < nodes.count; ++i) {
        auto* node = static_cast<node_item_u*>(nodes.data[i]);
        if (!node || !is_marked(node)) continue;
        node->node_flags &= ~NODE_FLAG_VISITED;
        kdop_item_u* links[2] = {live(node->forward_edge), live(node->backward_edge)};
        // A node on a prefab or a later type keeps its direction, as this averaging knows only the
        // chords of rows and roads.
        if ((links[0] && links[0]->get_type() > ITEM_TYPE_ROAD) || (links[1] && links[1]->get_type() > ITEM_TYPE_ROAD))
            continue;
        vec3_t sum(0, 0, 0);
        for (kdop_item_u* item : links) {
            const node_item_u* a = item ? item->get_node(0) : nullptr;
            const node_item_u* b = item ? item->get_node(1) : nullptr;
            if (!a || !b || !a->is_alive() || !b->is_alive()) continue;
            // Each chord runs from the item's first node to its second and counts with length 1,
            // so a long road weighs no more than a short one. Chords (10, 0, 0) and (0, 0, 5) sum
            // to (1, 0, 1), giving a direction of about (0.71, 0, 0.71).
            const vec3_t chord = b->position - a->position;
            const float l = length(chord);
            if (l > 0.0f) sum = sum + chord * (1.0f / l);
        }
        const float l = length(sum);
        // Chords that nearly cancel out give no usable direction, so the old one stays. Fixed
        // nodes are not turned here at all.
        if (l > SMOOTH_MIN_SUM && !(node->node_flags & NODE_FLAG_FIXED)) node->direction = sum * (1.0f / l);
    }
    // Rebuilding waits until all directions are set, so that an item does not refresh with one end
    // still unsmoothed. This pass also takes in marked items of the types skipped above and clears
    // every mark.
    for (unsigned i = 0; i < items.count; ++i) {
        auto* item = static_cast<kdop_item_u*>(items.data[i]);
        if (!item || !(item->item_state & ITEM_STATE_MARKED)) continue;
        item->item_state &= ~ITEM_STATE_MARKED;
        item->refresh();
    }
}

// --- properties and templates ---------------------------------------------------------------

void edit_ctrl_u::open_properties(uint8_t flags, bool of_node)
{
    node_item_u* node = grabbed_node.get();
    kdop_item_u* item = node ? live(node->forward_edge) : nullptr;
    if (node && of_node) {
        if (node->edit_properties() > 0) {
            refresh_around_node(node);
            rebuild_item_trees();
            map_modified = true;
            grabbed_node.reset();
            clear_selection();
        }
    } else if (item) {
        bool is_changed = false;
        int32_t answer = 0;
        kdop_item_u* kind_template = template_for(int32_t(item->get_type()));
        if (flags & EDIT_MOD_CTRL) {
            // A template applied changes the item as a confirmed dialog would.
            if ((node->node_flags & NODE_FLAG_START) && kind_template) {
                item->copy_properties(kind_template);
                is_changed = true;
            }
        } else {
            // Cleared before the dialog runs, so that a change reported by an earlier dialog is
            // not taken for this one's.
            editor_dialog_set_last_changed_target(false);
            answer = item->edit_properties(1);
            is_changed = editor_dialog_last_changed_target();
            if (answer == EDITOR_DIALOG_DEFAULTS && kind_template) {
                // The item's properties become the template for its type, which
                // create_item_between copies into new items. Stamps belong to one particular road,
                // so a road template releases them and keeps an empty list.
                kind_template->item_state &= int32_t(~ITEM_STATE_MASKED);
                kind_template->copy_properties(item);
                if (road_item_u* road = as_road(kind_template)) {
                    for (unsigned i = 0; i < road->stamps.count; ++i) unit_base_t::release_owned(road->stamps.data[i]);
                    road->stamps.resize(0);
                }
            }
        }
        if (answer > 0 || is_changed) {
            // The refresh needs the node, so the grab and the selection are dropped only after it.
            refresh_around_node(node);
            rebuild_item_trees();
            map_modified = true;
            grabbed_node.reset();
            clear_selection();
        }
    }
    if (sign_item_u* sign = grabbed_sign.get()) {
        // The signs change at once: a dialog that ran rebuilds the road and marks the map.
        road_item_u* road = as_road(live(grabbed_sign_road));
        if (road && edit_item_signs(sign, road)) {
            road->refresh();
            rebuild_item_trees();
            map_modified = true;
        }
        grabbed_sign.reset();
        grabbed_sign_road.reset();
    }
    if (hud) hud->invalidate_maps();
}

// --- stamps and signs -----------------------------------------------------------------------

void edit_ctrl_u::stamp_quad(bool remove)
{
    road_item_u* road = quad_found ? as_road(quad_road.get()) : nullptr;
    if (!road) return;
    for (unsigned i = 0; i < road->stamps.count; ++i) {
        stamp_item_u* stamp = road->stamps.data[i];
        // A stamp is identified by its segment and strip. Comparing the rows as 64-bit numbers
        // keeps a large unsigned row from matching a negative segment.
        if (!stamp || int64_t(stamp->row) != int64_t(quad_segment) || stamp->column != quad_strip) continue;
        // Without remove, a quad that already has a stamp is left as it is, so no second one is
        // laid over it.
        if (!remove) return;
        road->stamps.remove(i);
        unit_base_t::release_owned(stamp);
        road->refresh();
        return;
    }
    unit_system_t* system = unit_system_t::get_default();
    auto* stamp = system ? static_cast<stamp_item_u*>(stamp_item_u::create_instance(system)) : nullptr;
    if (!stamp) return;
    // The stamp is held and marked as owned before the append, so that a list that cannot grow is
    // answered by releasing that one ownership.
    stamp->add_ref();
    stamp->set_owned(true);
    stamp->template_index = stamp_choice[0];
    stamp->shader_index = stamp_choice[1];
    stamp->row = uint32_t(quad_segment);
    stamp->column = quad_strip;
    if (!road->stamps.append(stamp)) {
        error("[editor] the road's stamp list cannot grow");
        unit_base_t::release_owned(stamp);
        return;
    }
    road->refresh();
}

void edit_ctrl_u::add_sign()
{
    node_item_u* node = grabbed_node.get();
    road_item_u* road = node ? as_road(live(node->forward_edge)) : nullptr;
    // The sign goes to the road the grabbed node leads into, and roads flagged as terrain take
    // none.
    if (!road || (road->item_flags & ROAD_TERRAIN)) return;
    unit_system_t* system = unit_system_t::get_default();
    auto* sign = system ? static_cast<sign_item_u*>(sign_item_u::create_instance(system)) : nullptr;
    if (!sign) return;
    sign->add_ref();
    sign->set_owned(true);
    // A new sign starts at this fixed position; drag_sign can then place it at the cursor.
    sign->position = 0.5f;
    if (!road->signs.append(sign)) {
        error("[editor] the road's sign list cannot grow");
        unit_base_t::release_owned(sign);
        return;
    }
    road->refresh();
}

}  // namespace zelvo
