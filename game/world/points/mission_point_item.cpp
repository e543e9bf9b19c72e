/*
 * Keeps a mission point's company and its three nodes through placing, loading, saving and
 * editing. The company is held twice, as a live reference and as a name token, and code that
 * changes one has to keep the other in step, since save falls back on the token when the company
 * is gone. Node 0 carries the bounds, the marker and the city lookup, while nodes 1 and 2 only
 * supply places and directions. Bounds and marker follow node 0 in refresh alone, so it has to run
 * after that node moves.
 */
#include "game/world/points/mission_point_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/point_dialogs.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/world_data_units.h"
#include "game/model/model_object.h"
#include "game/render/support/debug_lines.h"
#include "game/world/items/current_world.h"
#include "game/world/items/def_tokens.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/point_nodes.h"
#include "zxcore/log/message.h"
#include "zxcore/math/angles.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(mission_point_item_u);

namespace {

// The far place where set_nodes asks for its new nodes, so that no node found there is
// taken for them.
const vec3_t NEW_NODE_FAR_AWAY(6666666496.0f, 666666663936.0f, 666666663936.0f);
constexpr float BOUNDS_PADDING = 5.0f;

}  // namespace

mission_offer_t::mission_offer_t(cargo_data_u* cargo_unit, mission_point_item_u* destination_point, float reward_money,
                                 float distance_m)
    : reward(reward_money), distance(distance_m)
{
    cargo.set(cargo_unit);
    destination.set(destination_point);
}

// Units are copied through get, so one that has died arrives as null. Declaring the copy
// operations also leaves the struct without implicit moves, so sorting or erasing in a vector of
// offers goes through these copies.
mission_offer_t::mission_offer_t(const mission_offer_t& other) : reward(other.reward), distance(other.distance)
{
    cargo.set(other.cargo.get());
    destination.set(other.destination.get());
}

mission_offer_t& mission_offer_t::operator=(const mission_offer_t& other)
{
    cargo.set(other.cargo.get());
    destination.set(other.destination.get());
    reward = other.reward;
    distance = other.distance;
    return *this;
}

mission_point_item_u::mission_point_item_u(unit_system_t* system) : mission_item_u(system)
{
    // The base class starts disabled, and its availability rule asks for enabled in a game.
    enabled = true;
}

// The point's own references are let go first and the parent's destroy runs last, since that one
// tears down what the base class holds.
void mission_point_item_u::destroy()
{
    offers.clear();
    company.reset();
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void mission_point_item_u::set_company(company_data_u* to)
{
    company.set(to);
    company_token_ = 0;
    // A name that cannot become a token could not be saved, so the company is refused altogether;
    // reference and token both end up empty. A null company clears both without a message.
    if (to && !def_name_to_token(&company_token_, to)) {
        string_dyn_t name;
        to->get_name(&name);
        error("[world] the company '%s' has a name that is not a token: the mission point keeps none", name.c_str());
        company.reset();
        company_token_ = 0;
    }
}

bool mission_point_item_u::save(file_t* file)
{
    // A live company gives its token; a company that was never found keeps the one read.
    uint64_t token = company_token_;
    // If the conversion fails, the stored token is put back, whatever the call left in the
    // variable.
    if (company.get() && !def_name_to_token(&token, company.get())) token = company_token_;
    // The type code comes first, then the common part, the token and the nodes. load reads the
    // same order but starts after the type code, so a change here needs its counterpart there.
    if (!record_write_u32(file, ITEM_TYPE_MISSION_POINT) || !kdop_item_u::save(file) || !record_write_u64(file, token))
        return false;
    for (const unit_ref_t<node_item_u>& node : nodes)
        if (!point_write_node(file, node.get())) return false;
    return true;
}

bool mission_point_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    uint64_t token = 0;
    if (!record_read_u64(file, &token)) return false;
    company_token_ = token;
    // The lookup answers a general unit, so its class is checked before the cast; a unit of
    // another class is treated like a company that was not found.
    unit_t* unit = find_def_by_token(token, "company");
    company.set(unit && unit_system_t::inherits_from(unit->get_descriptor(), &company_data_u::unit_descriptor)
                    ? static_cast<company_data_u*>(unit)
                    : nullptr);
    // Token 0 stands for no company and passes without a warning. A missing company does not fail
    // the record; only reads and nodes can.
    if (token != 0 && !company.get()) {
        string_dyn_t text;
        token_to_string(&text, token);
        warning("Cannot find given company %s", text.c_str());
    }
    for (unit_ref_t<node_item_u>& node : nodes)
        if (!point_read_node(file, node_index_base, &node)) return false;
    return true;
}

node_item_u* mission_point_item_u::get_node(uint32_t index) const
{
    return index < MISSION_POINT_NODES ? nodes[index].get() : nullptr;
}

void mission_point_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < MISSION_POINT_NODES) nodes[index].set(node);
}

void mission_point_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    // Without a first node nothing is changed, and the existing nodes stay linked.
    if (!a) return;
    nodes[0].set(a);
    point_hold_node(this, a);
    base_ctrl_u* world = current_world();
    if (!world) {
        error("[world] a mission point placed without a world gets no trailer and delivery nodes");
        return;
    }
    const vec3_t offsets[2] = {vec3_t(5, 0, 5), vec3_t(5, 0, -5)};
    for (unsigned i = 1; i < MISSION_POINT_NODES; ++i) {
        unit_ref_t<node_item_u> made;
        world->find_or_create_node(&made, NEW_NODE_FAR_AWAY);
        node_item_u* node = made.get();
        if (!node) continue;
        // The node is moved to its real place only after it was obtained far away. With a at (100,
        // 0, 200) the trailer node lands at (105, 0, 205) and the delivery node at (105, 0, 195).
        node->position = a->position + offsets[i - 1];
        node->forward_edge.set(this);
        nodes[i].set(node);
    }
}

void mission_point_item_u::rotate_by(const vec3_t& angles, node_item_u* node)
{
    // Null is tested first because a missing node 1 or 2 also answers null and would otherwise
    // match.
    if (!node || (node != nodes[1].get() && node != nodes[2].get())) return;
    vec3_t ypr;
    cartes_2_ypr(&ypr, node->direction);
    // Only the second angle changes; the direction's other angles are carried through the
    // conversion and back.
    ypr.y += angles.y;
    ypr_2_cartes(&node->direction, ypr);
}

void mission_point_item_u::refresh()
{
    bounds.clear();
    const node_item_u* point = nodes[0].get();
    if (point) bounds.extend(point->position);
    // A single point has equal minimum and maximum on each axis; the padding turns it into a
    // volume 10 wide.
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.min[axis] -= BOUNDS_PADDING;
        bounds.max[axis] += BOUNDS_PADDING;
    }
    if (!marker || !marker->is_alive()) retry_marker();
    // A live marker is kept and only moved. It takes the node's position but not its direction.
    if (marker && point) marker->get_node().set_relative(placement_t(point->position, quat_t()));
}

void mission_point_item_u::draw_debug()
{
    const node_item_u* point = nodes[0].get();
    if (!point) return;
    const uint32_t colours[2] = {MISSION_TRAILER_LINE_COLOUR, MISSION_DELIVERY_LINE_COLOUR};
    for (unsigned i = 1; i < MISSION_POINT_NODES; ++i) {
        const node_item_u* node = nodes[i].get();
        if (!node) continue;
        debug_line_add(point->position, node->position, colours[i - 1], nullptr);
        debug_line_add(node->position, node->position + node->direction * MISSION_DIRECTION_LINE_LENGTH, colours[i - 1],
                       nullptr);
    }
}

int32_t mission_point_item_u::edit_properties(int32_t)
{
    mission_point_dialog_t dialog(this);
    return run_item_dialog(dialog);
}

void mission_point_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const mission_point_item_u* from = static_cast<const mission_point_item_u*>(source);
    // Copying a point onto itself leaves the company alone. The token is copied as it stands
    // rather than through set_company, so one that names no live company is carried over too.
    if (from != this) {
        company.set(from->company.get());
        company_token_ = from->company_token_;
    }
    item_flags = from->item_flags;
    lod_class = from->lod_class;
}

void mission_point_item_u::assign_nearest_city()
{
    const node_item_u* point = nodes[0].get();
    if (!point) return;
    // The old name stays when no city is found. Other points' offers show this name as the cargo's
    // destination.
    if (const city_data_u* nearest = city_item_nearest(current_world(), point->position)) city_name = nearest->city_name;
}

}  // namespace zelvo
