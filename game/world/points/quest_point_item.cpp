/*
 * Ties a quest to a list of road nodes and turns both into a conversation and then a mission.
 * Loading resolves the token to a quest and the indices to nodes; on_activate picks an opening
 * chat and shows it, and start_mission hands the nodes from 1 on to the mission class that fits
 * the quest type. The node array holds raw pointers with one counted reference for each entry that
 * is not null, so code that stores or drops an entry must adjust the count itself.
 */
#include "game/world/points/quest_point_item.h"

#include <vector>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/point_dialogs.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/cargo_boxes_mission_ctrl.h"
#include "game/management/missions/cargo_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/missions/tutorial_mission_ctrl.h"
#include "game/model/model_object.h"
#include "game/render/support/debug_lines.h"
#include "game/world/items/current_world.h"
#include "game/world/items/def_tokens.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_nodes.h"
#include "zxcore/log/message.h"
#include "zxcore/math/angles.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(quest_point_item_u);

namespace {

// The far place where add_node asks for its new node, so that no node found there is
// taken for it.
const vec3_t NEW_NODE_FAR_AWAY(6666666496.0f, 666666663936.0f, 666666663936.0f);
// Added on both sides of each axis in refresh; bounds made from the single position of node 0
// would otherwise have no extent.
constexpr float BOUNDS_PADDING = 5.0f;

// The live quest of a unit, or null.
quest_data_u* as_quest(unit_base_t* unit)
{
    // The descriptor test must come before the static_cast, because the unit comes from a lookup
    // by token and its class is not known from the pointer.
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &quest_data_u::unit_descriptor)
               ? static_cast<quest_data_u*>(unit)
               : nullptr;
}

// A new mission of the descriptor in the default unit system, made the mission manager's
// current mission (owned by it); null without a manager.
base_mission_ctrl_u* make_current_mission(const unit_descriptor_t& descriptor)
{
    mission_manager_u* missions = game_mission_manager();
    unit_system_t* system = unit_system_t::get_default();
    // Both are tested before anything is created, since a mission made without a manager would
    // have no owner.
    if (!missions || !system) return nullptr;
    auto* mission = static_cast<base_mission_ctrl_u*>(unit_system_t::create_unit(system, descriptor));
    if (mission) missions->set_current_mission(mission);
    return mission;
}

}  // namespace

quest_point_item_u::quest_point_item_u(unit_system_t* system) : mission_item_u(system)
{
    enabled = true;
}

void quest_point_item_u::destroy()
{
    // The references to nodes and quest are given up while the members are still intact; the
    // parent's destroy runs last.
    release_nodes();
    quest.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void quest_point_item_u::release_nodes()
{
    // Entries can be null where set_node grew the array, hence the test. Every other entry gives
    // back the reference taken when it was stored.
    for (node_item_u* node : nodes)
        if (node) unit_base_t::release_link(node);
    nodes.clear();
}

void quest_point_item_u::set_quest_unit(quest_data_u* to)
{
    quest.set(to);
    quest_token_ = 0;
    if (to && !def_name_to_token(&quest_token_, to)) quest_token_ = 0;
}

// --- the record ---

bool quest_point_item_u::save(file_t* file)
{
    // A live quest gives its token; a quest that was never found keeps the one read.
    uint64_t token = quest_token_;
    // When the quest's name gives no token, the stored one is put back, whatever the failed call
    // left in the variable.
    if (quest.get() && !def_name_to_token(&token, quest.get())) token = quest_token_;
    if (!record_write_u32(file, ITEM_TYPE_QUEST_POINT) || !kdop_item_u::save(file) || !record_write_u64(file, token) ||
        !record_write_u32(file, nodes.count))
        return false;
    for (const node_item_u* node : nodes)
        if (!point_write_node(file, node)) return false;
    return true;
}

bool quest_point_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    uint64_t token = 0;
    if (!record_read_u64(file, &token)) return false;
    // Stored before the lookup, so that a token whose quest is not found is still there for save
    // to write.
    quest_token_ = token;
    quest.set(as_quest(find_def_by_token(token, "quest")));
    if (token != 0 && !quest.get()) {
        string_dyn_t text;
        token_to_string(&text, token);
        warning("Cannot find given quest %s", text.c_str());
        enabled = false;
    }
    uint32_t count = 0;
    if (!record_read_u32(file, &count)) return false;
    const uint64_t left = record_bytes_left(file);
    // Five indices need 20 bytes. The product is 64 bits wide, so a count of 1073741825 asks for
    // 4294967300 bytes and is refused, where 32 bits would wrap to 4 and pass.
    if (uint64_t(count) * QUEST_POINT_NODE_BYTES > left) {
        error("[world] a quest point record holds %u node indices, more than the %llu bytes left of its file", count,
              static_cast<unsigned long long>(left));
        return false;
    }
    // The old nodes go only after the count has passed its check. A failure inside the loop leaves
    // the nodes resolved so far in the array, each with its reference.
    release_nodes();
    for (uint32_t i = 0; i < count; ++i) {
        node_item_u* node = nullptr;
        if (!point_read_node(file, node_index_base, &node)) return false;
        if (!node || !nodes.append(node)) continue;
        node->add_ref();
    }
    return true;
}

// --- nodes and the editor ---

node_item_u* quest_point_item_u::get_node(uint32_t index) const
{
    node_item_u* node = index < nodes.count ? nodes.data[index] : nullptr;
    return node && node->is_alive() ? node : nullptr;
}

void quest_point_item_u::set_node(uint32_t index, node_item_u* node)
{
    // With one entry and index 3 this appends three nulls to reach four entries. When an append
    // fails, the nulls already added stay and node is not stored.
    while (nodes.count <= index)
        if (!nodes.append(nullptr)) return;
    // The new node is referenced before the old one is released, so storing the node that is
    // already there cannot drop its last reference in between.
    if (node) node->add_ref();
    node_item_u* old = nodes.data[index];
    nodes.data[index] = node;
    if (old) unit_base_t::release_link(old);
}

void quest_point_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    if (!a || !nodes.append(a)) return;
    a->add_ref();
    point_hold_node(this, a);
    // add_node measures from the last entry, so a has to be in the array before this call.
    add_node();
}

void quest_point_item_u::add_node()
{
    base_ctrl_u* world = current_world();
    const node_item_u* last = nodes.count ? nodes.data[nodes.count - 1] : nullptr;
    if (!world || !last) {
        error("[world] a quest point without a world or a first node gets no new node");
        return;
    }
    // This local reference holds the node until add_ref below gives the array one of its own.
    unit_ref_t<node_item_u> made;
    world->find_or_create_node(&made, NEW_NODE_FAR_AWAY);
    node_item_u* node = made.get();
    if (!node || !nodes.append(node)) return;
    node->add_ref();
    // The node is moved from the far place to its real one: a last node at x 40 gives x 50, with y
    // and z unchanged.
    node->position = last->position + vec3_t(QUEST_POINT_NODE_STEP, 0, 0);
    node->forward_edge.set(this);
}

void quest_point_item_u::remove_last_node()
{
    base_ctrl_u* world = current_world();
    // At three nodes the removal still runs and leaves two, the point and one more.
    if (nodes.count < QUEST_POINT_MIN_PLACED_NODES || !world) return;
    node_item_u* last = nodes.data[nodes.count - 1];
    // The entry leaves the array first, but its reference is released last, so the node is still
    // held while the controller removes it from the map.
    nodes.resize(nodes.count - 1);
    if (!last) return;
    world->remove_node(last);
    unit_base_t::release_link(last);
}

void quest_point_item_u::rotate_by(const vec3_t& angles, node_item_u* node)
{
    for (node_item_u* entry : nodes) {
        if (!node || entry != node) continue;
        // The direction is turned into angles, changed in the second one only and turned back. The
        // return below keeps a node that is listed twice from being turned twice.
        vec3_t ypr;
        cartes_2_ypr(&ypr, node->direction);
        ypr.y += angles.y;
        ypr_2_cartes(&node->direction, ypr);
        return;
    }
}

void quest_point_item_u::refresh()
{
    bounds.clear();
    const node_item_u* point = get_node(0);
    if (point) bounds.extend(point->position);
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.min[axis] -= BOUNDS_PADDING;
        bounds.max[axis] += BOUNDS_PADDING;
    }
    if (!marker || !marker->is_alive()) retry_marker();
    // The marker is tested again because the retry need not have produced one.
    if (marker && point) marker->get_node().set_relative(placement_t(point->position, quat_t()));
}

void quest_point_item_u::draw_debug()
{
    for (uint32_t i = 0; i < nodes.count; ++i) {
        const node_item_u* node = get_node(i);
        if (!node) continue;
        // get_node answers null past the end, so the last node needs no special case; a dead or
        // empty entry likewise breaks the chain of lines on both sides.
        const node_item_u* next = get_node(i + 1);
        if (next) debug_line_add(node->position, next->position, QUEST_POINT_LINE_COLOUR, nullptr);
        debug_line_add(node->position, node->position + node->direction * QUEST_POINT_DIRECTION_LINE_LENGTH,
                       QUEST_POINT_LINE_COLOUR, nullptr);
    }
}

void quest_point_item_u::set_always_active(bool on, node_item_u*)
{
    if (on)
        item_state |= ITEM_STATE_ALWAYS_ACTIVE;
    else
        item_state &= ~ITEM_STATE_ALWAYS_ACTIVE;
}

int32_t quest_point_item_u::edit_properties(int32_t flag)
{
    if (flag) return -1;
    quest_dialog_t dialog(this);
    run_item_dialog(dialog);
    return -1;
}

void quest_point_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    // Only the flags are taken over; the quest, the nodes and the enabled state of this point stay
    // as they are.
    item_flags = source->item_flags;
}

// --- the conversation and the mission ---

void quest_point_item_u::set_amounts(float paid, float penalty)
{
    reward_money = paid;
    penalty_money = penalty;
}

void quest_point_item_u::add_reward_line(const string& line)
{
    auto* copy = new string_dyn_t();
    *copy = line;
    // The array stores the pointer itself, so a copy it did not take must be deleted here.
    if (!new_content.append(copy)) delete copy;
}

bool quest_point_item_u::on_activate()
{
    if (!is_available() || get_window()) return false;
    quest_data_u* played = quest.get();
    if (!played || played->initial_chat.count == 0) return false;
    chat_data_u* first = mission_random_chat(played);
    if (!first || !first->is_alive()) return false;
    // The flag is only set here, not cleared: for other quest types a value given earlier through
    // set_final stays in force.
    if (played->quest_type == QUEST_TUTORIAL) skip_mission_camera = true;
    face_text = played->avatar;
    chat.set(first);
    // The call passes nothing, so the face and the chat have to be in the members by now.
    show_chat();
    return true;
}

placement_t quest_point_item_u::node_placement(uint32_t index) const
{
    const node_item_u* node = get_node(index);
    if (!node) return placement_t(vec3_t(0, 0, 0), quat_t());
    quat_t rotation;
    rotation.set_cartes(node->direction);
    return placement_t(node->position, rotation);
}

void quest_point_item_u::report_too_few_nodes(int32_t quest_type) const
{
    // The %zu in the messages needs a size_t argument, hence the wider type.
    const size_t count = nodes.count;
    switch (quest_type) {
    case QUEST_BUS: error("Unsuficient number (%zu) of points for bus mission.", count); break;
    case QUEST_BUS_MODEL: error("Unsuficient number (%zu) of points for bus model mission.", count); break;
    case QUEST_CARGO: error("Un-sufficient number (%zu) of points for cargo mission.", count); break;
    case QUEST_DOUBLE: error("Unsuficient number (%zu) of points for cargo mission.", count); break;
    case QUEST_CARGO_SP: error("Unsuficient number (%zu) of points for special cargo mission.", count); break;
    case QUEST_TUTORIAL: error("Unsuficient number (%zu) of points for tutorial.", count); break;
    default: break;
    }
}

void quest_point_item_u::start_mission()
{
    mission_truck_t* truck = get_truck();
    if (!truck) return;
    // The truck is braked and stopped before the quest is looked at, so this also happens for an
    // information message and for a quest that then starts nothing.
    truck->set_parking_brake(true);
    truck->stop_vehicle();
    quest_data_u* played = quest.get();
    if (!played || played->quest_type == QUEST_INFO_MESSAGE) return;
    const int32_t type = played->quest_type;
    // Three nodes are the point itself and two places, which keeps the indices 1 and 2 used below
    // inside the array.
    if (nodes.count < QUEST_POINT_MIN_PLACED_NODES) {
        report_too_few_nodes(type);
        return;
    }
    switch (type) {
    case QUEST_BUS:
    case QUEST_BUS_MODEL: {
        const char* name = type == QUEST_BUS ? QUEST_BUS_MISSION_CLASS : QUEST_BUS_MODEL_MISSION_CLASS;
        unit_system_t* system = unit_system_t::get_default();
        const unit_descriptor_t* descriptor = system ? system->find_unit_type(string(name)) : nullptr;
        // make_current_mission casts what it creates to base_mission_ctrl_u without a check, so a
        // class found by name must be shown to derive from it first.
        if (!descriptor || !unit_system_t::inherits_from(descriptor, &base_mission_ctrl_u::unit_descriptor)) {
            error("[world] the mission class '%s' is not registered: the bus quest starts nothing", name);
            return;
        }
        base_mission_ctrl_u* mission = make_current_mission(*descriptor);
        // The bus interface is not part of base_mission_ctrl_u, so only a run-time cast can tell
        // whether the created class offers it.
        auto* bus = dynamic_cast<bus_mission_link_t*>(mission);
        if (!bus) {
            error("[world] the missions of class '%s' take no bus line: the bus quest starts nothing", name);
            if (mission_manager_u* missions = game_mission_manager()) missions->destroy_current_mission();
            return;
        }
        // Node 0 is the point and no stop: five nodes give four stops, from nodes 1 to 4.
        std::vector<vec3_t> stops;
        for (uint32_t i = 1; i < nodes.count; ++i) stops.push_back(node_placement(i).position);
        // A bus line ends where node 2 points; a line with the special model, at its last
        // node, where the model stands.
        const uint32_t end = type == QUEST_BUS ? 2 : nodes.count - 1;
        // With five nodes, end is 2 for QUEST_BUS and 4 for QUEST_BUS_MODEL. The stops vector dies
        // when this case returns, so its data may be read only during the call.
        bus->start_bus(played, stops.data(), unsigned(stops.size()), node_placement(1).rotation,
                       node_placement(end).rotation);
        return;
    }
    case QUEST_CARGO:
    case QUEST_DOUBLE:
    case QUEST_CARGO_SP: {
        // The static_cast below relies on all three classes deriving from cargo_mission_ctrl_u;
        // the descriptor alone decides which one is created.
        const unit_descriptor_t& descriptor = type == QUEST_CARGO    ? cargo_mission_ctrl_u::unit_descriptor
                                              : type == QUEST_DOUBLE ? cargo_double_mission_ctrl_u::unit_descriptor
                                                                     : cargo_special_mission_ctrl_u::unit_descriptor;
        if (auto* cargo = static_cast<cargo_mission_ctrl_u*>(make_current_mission(descriptor)))
            cargo->start(played, node_placement(1), node_placement(2));
        return;
    }
    case QUEST_TUTORIAL: {
        // Unlike the bus stops, the tutorial's places keep their rotation. The vector is local
        // here too, so the pointer holds only for the call.
        std::vector<placement_t> places;
        for (uint32_t i = 1; i < nodes.count; ++i) places.push_back(node_placement(i));
        if (auto* tutorial = static_cast<tutorial_mission_ctrl_u*>(make_current_mission(tutorial_mission_ctrl_u::unit_descriptor)))
            tutorial->start(played, places.data(), unsigned(places.size()));
        return;
    }
    // Any other quest type starts no mission, even with enough nodes.
    default:
        return;
    }
}

}  // namespace zelvo
