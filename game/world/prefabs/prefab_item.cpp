/*
 * Holds a prefab placed in the map and ties its nodes, terrain settings, segment and traffic
 * lights together. The descriptor is opened anew wherever exits are needed, since its exit count
 * decides how many slots are in use. The node in slot 0 is the anchor: the prefab's position and
 * the places of the other nodes are worked out from it. build_pooled fills the segment, makes the
 * lights and reports to the world, while on_segment_released undoes this when the segment goes.
 * Edits change the fields first, then move the nodes and rebuild.
 */
#include "game/world/prefabs/prefab_item.h"

#include <cmath>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/prefab_dialogs.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/support/debug_lines.h"
#include "game/world/items/current_world.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_nodes.h"
#include "game/world/prefabs/prefab_collision.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/pooled_segment.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/signal/curves.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(prefab_item_u);

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Height added to the debug curves above the prefab's own curves.
constexpr float CURVE_LIFT = 1.0f;
constexpr uint32_t CURVE_GREEN_STEP = 10;

// The rotation of a whole number of degrees about an axis.
quat_t axis_rotation(float degrees, const vec3_t& axis)
{
    // A quaternion takes half the angle: 90 degrees gives cos and sin of 45 degrees, about 0.707
    // each, with the scalar part first.
    const float half = degrees * DEGREES_TO_RADIANS * 0.5f;
    const float s = std::sin(half);
    return quat_t(std::cos(half), axis.x * s, axis.y * s, axis.z * s);
}

// angle rounded to a whole number, halves to the even neighbour, added with 16-bit wrap.
int16_t add_degrees(int16_t value, float angle)
{
    const long whole = std::lrint(double(angle));
    // Going through unsigned makes the overflow wrap instead of being undefined. The sum is not
    // reduced to one turn: 350 plus 20 is kept as 370, which is the same rotation.
    return int16_t(uint16_t(uint16_t(value) + uint16_t(whole)));
}

const resource_server_u* world_data()
{
    base_ctrl_u* world = current_world();
    return world ? static_cast<const resource_server_u*>(world->resource_server) : nullptr;
}

}  // namespace

// Covers an item deleted without destroy. After destroy the array is already empty, so nothing is
// released twice.
prefab_item_u::~prefab_item_u()
{
    release_lights();
}

// The segment goes first, while nodes and attributes are still there, because its release calls
// back into on_segment_released.
void prefab_item_u::destroy()
{
    if (segment) {
        // The segment's release tells the controller that the prefab left.
        segment_t* own = segment;
        base_ctrl_u* world = current_world();
        if (world) {
            // The callback clears the segment member during this call, which is why the pointer
            // was copied to own beforehand.
            world->free_segment(own);
        } else {
            delete own;
        }
        segment = nullptr;
    }
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    release_lights();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

const prefab_def_t* prefab_item_u::get_definition() const
{
    const resource_server_u* server = world_data();
    // An index equal to the count is already outside. The returned pointer leads into the world
    // data's own array and must not be kept past a change of that list.
    if (!server || prefab >= uint32_t(server->prefabs.count)) return nullptr;
    return &server->prefabs[int32_t(prefab)];
}

// Gives null when the prefab is not listed, has no descriptor item or has a malformed one, so
// callers need to test just the pointer. The view locks the item's data, so each caller drops it
// at the end of its work.
std::unique_ptr<prefab_desc_view_t> prefab_item_u::open_descriptor() const
{
    const prefab_def_t* definition = get_definition();
    const auto report = [this](const char* why) {
        // Methods such as get_node_count can run very often; remembering the index last reported
        // keeps one bad prefab from filling the log. Choosing another bad prefab is reported
        // again.
        if (reported_prefab_ == prefab) return;
        reported_prefab_ = prefab;
        error("[prefab] prefab %u cannot be used: %s", prefab, why);
    };
    if (!definition) {
        report("it is not in the world data's prefab list");
        return nullptr;
    }
    prefab_desc_u* descriptor = definition->descriptor.get();
    if (!descriptor || !descriptor->item) {
        report("it has no prefab descriptor");
        return nullptr;
    }
    auto view = std::make_unique<prefab_desc_view_t>(descriptor->item);
    if (!view->is_valid()) {
        report(("its descriptor is malformed: " + view->get_problem()).c_str());
        return nullptr;
    }
    return view;
}

uint32_t prefab_item_u::get_node_count() const
{
    // Opens and checks the descriptor on each call, so a loop should keep the result. An unusable
    // prefab counts as having no nodes.
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    return view ? view->exit_count() : 0;
}

node_item_u* prefab_item_u::get_node(uint32_t index) const
{
    if (index >= PREFAB_SLOTS) return nullptr;
    // A node that was destroyed but is still referenced is treated as missing.
    node_item_u* node = nodes[index].get();
    return node && node->is_alive() ? node : nullptr;
}

void prefab_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < PREFAB_SLOTS) nodes[index].set(node);
}

// Turns the exits by origin, so that another exit can sit on the anchor node. With 4 exits and
// origin 1, slot 0 is exit 1 and slot 3 is exit 0. Adding n keeps a negative origin in range:
// origin -1 puts exit 3 in slot 0. n must not be zero.
uint32_t prefab_item_u::exit_of_slot(uint32_t k, uint32_t n) const
{
    const int32_t o = int32_t(origin) % int32_t(n);
    return uint32_t((o + int32_t(n) + int32_t(k)) % int32_t(n));
}

// The inverse of exit_of_slot: with 4 exits and origin 1, exit 1 gives (4 - 1 + 1 + 4) % 4 = 0 and
// exit 0 gives slot 3. A change to one of the two needs the matching change in the other.
uint32_t prefab_item_u::slot_of_exit(uint32_t d, uint32_t n) const
{
    const int32_t o = int32_t(origin) % int32_t(n);
    return uint32_t((int32_t(n) - o + int32_t(d) + int32_t(n)) % int32_t(n));
}

quat_t prefab_item_u::get_rotation() const
{
    // The order of the product matters as soon as both angles are non-zero; swapping the factors
    // would move the exits away from their nodes.
    return axis_rotation(float(rotation_y), vec3_t(0, 1, 0)) * axis_rotation(float(rotation_z), vec3_t(0, 0, 1));
}

// The record's length depends on the exit count, so without a descriptor nothing is written and
// the save fails. The field order has to match load exactly.
bool prefab_item_u::save(file_t* file)
{
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    if (!view) return false;
    const uint32_t n = view->exit_count();
    // The type word is written here but not read in load; whoever loads the record has already
    // taken it to choose the class.
    if (!record_write_u32(file, ITEM_TYPE_PREFAB) || !kdop_item_u::save(file) || !record_write_u32(file, prefab) ||
        !record_write_u32(file, look))
        return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!point_write_node(file, nodes[k].get())) return false;
    if (!record_write_u16(file, light_types) || !record_write_u16(file, uint16_t(origin)) ||
        !record_write_u16(file, uint16_t(rotation_y)) || !record_write_u16(file, uint16_t(rotation_z)))
        return false;
    // Twelve bytes for each exit: 4 terrain, 2 material, 4 coefficient, 2 vegetation.
    for (uint32_t e = 0; e < n; ++e) {
        if (!record_write_u32(file, terrain[e]) || !record_write_u16(file, uint16_t(terrain_material[e])) ||
            !record_write_f32(file, profile_coef[e]) || !record_write_u16(file, uint16_t(vegetation[e])))
            return false;
    }
    return true;
}

bool prefab_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    // The prefab index comes before the parts of variable length, because its descriptor tells how
    // many nodes and exits follow.
    if (!record_read_u32(file, &prefab) || !record_read_u32(file, &look)) return false;
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    // Without the exit count the end of this record is unknown, so reading on would take the rest
    // of the map from the wrong place.
    if (!view) {
        error("[prefab] prefab item %u: its prefab %u cannot be read; the map's record is refused", unsigned(save_index),
              prefab);
        return false;
    }
    const uint32_t n = view->exit_count();
    for (uint32_t k = 0; k < n; ++k)
        if (!point_read_node(file, node_index_base, &nodes[k])) return false;
    uint16_t bits = 0;
    if (!record_read_u16(file, &light_types)) return false;
    if (!record_read_u16(file, &bits)) return false;
    // Signed fields are read as unsigned 16-bit values and cast back: 0xFFFF becomes -1.
    origin = int16_t(bits);
    if (!record_read_u16(file, &bits)) return false;
    rotation_y = int16_t(bits);
    if (!record_read_u16(file, &bits)) return false;
    rotation_z = int16_t(bits);
    for (uint32_t e = 0; e < n; ++e) {
        if (!record_read_u32(file, &terrain[e]) || !record_read_u16(file, &bits)) return false;
        terrain_material[e] = int16_t(bits);
        if (!record_read_f32(file, &profile_coef[e])) {
            // A failed read leaves a defined coefficient behind instead of a doubtful float.
            profile_coef[e] = 0.0f;
            return false;
        }
        if (!record_read_u16(file, &bits)) return false;
        vegetation[e] = int16_t(bits);
    }
    return true;
}

// Chooses the position that puts the exit of slot 0 on its node: an unrotated exit at (10, 0, 0)
// with the node at (100, 0, 50) gives (90, 0, 50). Without the node or a usable descriptor the old
// placement stays.
void prefab_item_u::update_placement()
{
    const node_item_u* first = get_node(0);
    const std::unique_ptr<prefab_desc_view_t> view = first ? open_descriptor() : nullptr;
    if (!view) return;
    orientation = get_rotation();
    const prefab_exit_t exit = view->exit(exit_of_slot(0, view->exit_count()));
    position = first->position - normal_rotate(exit.position, orientation);
}

bool prefab_item_u::build_pooled(base_ctrl_u* world)
{
    // The placement is refreshed inside the build step, so the geometry is made for where the
    // anchor node is now.
    const auto build = [&](segment_t* into) {
        update_placement();
        return build_prefab_segment(into, this, false);
    };
    if (!pooled_segment_build(world, &segment, build)) return false;
    // The lights come after the build because they read the new segment for their glow; the world
    // hears of the prefab once both are ready.
    make_traffic_lights();
    world->on_prefab_item_added(this);
    return true;
}

void prefab_item_u::build_segments(bool existing_only)
{
    base_ctrl_u* world = current_world();
    if (segment) {
        // A segment that exists is only shown again; when that is refused, the lights are not
        // updated either.
        if (!pooled_segment_show(world, segment, this)) return;
    } else {
        // Nothing new is built when the caller wants existing segments only, or for an item that
        // the world has cut away.
        if (existing_only || !world || world->is_cut_away(this)) return;
        if (build_pooled(world)) segment->set_visible(true);
    }
    for (tr_light_item_u* light : lights) light->update();
}

// Makes the collision without making the prefab visible. A segment is built if there is none, the
// shapes are added once, and the segment is then marked as used. When a step fails, the mark is
// left out and a later call tries again.
void prefab_item_u::ensure_collision()
{
    base_ctrl_u* world = current_world();
    if (!world) return;
    if (!segment && !build_pooled(world)) return;
    if (!segment->is_built() && !build_prefab_collision(segment, this)) return;
    // The clock is turned from seconds into milliseconds: 2.5 becomes 2500.
    segment->touch(uint64_t(world->query_clock() * 1000.0));
}

void prefab_item_u::draw_preview()
{
    segment_t* preview = new segment_t(false);
    segment_set_preview(preview);
    // The build and the debug curves use position and orientation, so these are brought up to date
    // before drawing.
    update_placement();
    build_prefab_segment(preview, this, true);
    preview->draw(false);
    update_placement();
    draw_debug();
}

void prefab_item_u::refresh()
{
    update_placement();
    base_ctrl_u* world = current_world();
    // The old segment's deletion tells the prefab (on_segment_released): the controller
    // hears that it left and the lights go.
    const auto build = [&](segment_t* into, bool is_preview) { return build_prefab_segment(into, this, is_preview); };
    // The lights went with the old segment, so they are made again, but only when the rebuild
    // succeeded.
    if (!pooled_segment_rebuild(world, &segment, this, "[prefab] prefab item", unsigned(save_index), build)) return;
    make_traffic_lights();
    segment->update_item_bounds(this);
}

// Looks the node up by slot and turns its exit's direction into the world. The sign is the exit's
// own, even where the node holds this prefab as its backward edge. A null or foreign node, or an
// unusable descriptor, gives (-1, 0, 0).
vec3_t prefab_item_u::get_node_direction(const node_item_u* node) const
{
    const std::unique_ptr<prefab_desc_view_t> view = node ? open_descriptor() : nullptr;
    if (!view) return vec3_t(-1, 0, 0);
    const uint32_t n = view->exit_count();
    for (uint32_t k = 0; k < n; ++k) {
        if (nodes[k].get() != node) continue;
        return normal_rotate(view->exit(exit_of_slot(k, n)).direction, get_rotation());
    }
    return vec3_t(-1, 0, 0);
}

// Attaches the prefab to the node in slot 0 and finds or creates the others at the exits. The
// second node is ignored, since the descriptor decides where the others lie.
void prefab_item_u::set_nodes(node_item_u* node, node_item_u*)
{
    if (!node) {
        error("[prefab] a prefab cannot be attached without a node");
        return;
    }
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    nodes[0].set(node);
    node->node_flags |= NODE_FLAG_START;
    node->forward_edge.set(this);
    // The anchor is linked before this test, so a prefab with an unusable descriptor still hangs
    // on its start node.
    if (!view) return;
    const quat_t rotation = get_rotation();
    const uint32_t n = view->exit_count();
    // The prefab's origin, worked out as in update_placement but from the node given here.
    const vec3_t base = node->position - normal_rotate(view->exit(exit_of_slot(0, n)).position, rotation);
    base_ctrl_u* world = current_world();
    for (uint32_t k = 0; k < n; ++k) {
        const prefab_exit_t exit = view->exit(exit_of_slot(k, n));
        if (k == 0) {
            node->direction = normal_rotate(exit.direction, rotation);
            continue;
        }
        if (!world) break;
        world->find_or_create_node(&nodes[k], base + normal_rotate(exit.position, rotation));
        node_item_u* other = nodes[k].get();
        if (!other) continue;
        kdop_item_u* forward = other->forward_edge.get();
        vec3_t direction = exit.direction;
        // A node with a free forward side takes the prefab there. Where a road already starts, the
        // prefab becomes the backward edge and the direction is negated, so the node keeps
        // pointing along its forward item and out of the prefab.
        if (!forward || !forward->is_alive()) {
            other->forward_edge.set(this);
        } else {
            other->backward_edge.set(this);
            direction = -direction;
        }
        other->direction = normal_rotate(direction, rotation);
    }
}

// Moves the nodes already held to where the exits now lie; unlike set_nodes it creates none and
// changes no edges. The anchor keeps its place, since base is derived from it.
void prefab_item_u::place_nodes(const prefab_desc_view_t& view)
{
    node_item_u* first = get_node(0);
    if (!first) return;
    const quat_t rotation = get_rotation();
    const uint32_t n = view.exit_count();
    const vec3_t base = first->position - normal_rotate(view.exit(exit_of_slot(0, n)).position, rotation);
    for (uint32_t k = 0; k < n; ++k) {
        node_item_u* node = get_node(k);
        if (!node) continue;
        const prefab_exit_t exit = view.exit(exit_of_slot(k, n));
        node->position = base + normal_rotate(exit.position, rotation);
        // Only identity matters here, so the raw pointer is enough. The sign follows the same rule
        // as in set_nodes: away from the prefab where it is the backward edge.
        const bool is_forward = node->forward_edge.get_raw() == this;
        node->direction = normal_rotate(is_forward ? exit.direction : -exit.direction, rotation);
    }
}

// Turns about y and z; angles.x has no effect. The prefab turns around its anchor node, and with
// zero angles the nodes are merely put back onto the exits. The segment is not rebuilt here.
void prefab_item_u::rotate_by(const vec3_t& angles, node_item_u*)
{
    rotation_y = add_degrees(rotation_y, angles.y);
    rotation_z = add_degrees(rotation_z, angles.z);
    if (const std::unique_ptr<prefab_desc_view_t> view = open_descriptor()) place_nodes(*view);
}

int32_t prefab_item_u::cycle_model(bool forward)
{
    const resource_server_u* server = world_data();
    const int64_t count = server ? server->prefabs.count : 0;
    if (count <= 0) return 1;
    // Adding count keeps a backward step from going below zero. With 5 prefabs, 2 forward gives 8:
    // index 3, result 1. From 4 forward it is 10: index 0, result 2. From 0 backward it is 4:
    // index 4, result 0. So 1 means that the list did not wrap.
    const int64_t step = int64_t(prefab) + (forward ? 1 : -1) + count;
    prefab = uint32_t(step % count);
    return int32_t(step / count);
}

int32_t prefab_item_u::edit_properties(int32_t quick)
{
    int32_t result = 0;
    bool is_changed = false;
    if (quick) {
        prefab_quick_dialog_t dialog(this);
        result = run_item_dialog(dialog);
    } else {
        prefab_edge_dialog_t dialog(this);
        result = run_item_dialog(dialog);
        is_changed = dialog.is_target_changed;
    }
    // The edge dialog can have changed the prefab even if its result is below 1. The zero rotation
    // comes first, because a new prefab or origin moves the exits and the rebuild needs the nodes
    // in place.
    if (result >= 1 || is_changed) {
        rotate_by(vec3_t(0, 0, 0), nullptr);
        refresh();
    }
    return result;
}

// Copies the settings but not the nodes, segment or lights, so the caller still has to place the
// nodes and refresh. Items of another class are left alone, which makes the cast below valid.
void prefab_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const prefab_item_u* from = static_cast<const prefab_item_u*>(source);
    prefab = from->prefab;
    look = from->look;
    // Takes every slot, used or not, so no descriptor has to be opened.
    for (uint32_t e = 0; e < PREFAB_SLOTS; ++e) {
        vegetation[e] = from->vegetation[e];
        terrain_material[e] = from->terrain_material[e];
        profile_coef[e] = from->profile_coef[e];
        terrain[e] = from->terrain[e];
    }
    light_types = from->light_types;
    origin = from->origin;
    rotation_y = from->rotation_y;
    rotation_z = from->rotation_z;
    item_flags = from->item_flags;
    lod_class = from->lod_class;
}

void prefab_item_u::draw_debug()
{
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    if (!view) return;
    const vec3_t lift(0, CURVE_LIFT, 0);
    for (uint32_t c = 0; c < view->curve_count(); ++c) {
        const prefab_curve_t curve = view->curve(c);
        // The stored tangents have unit length and are scaled to a third of the curve: a length of
        // 30 gives tangents of 10.
        const float third = curve.length * 0.33333334f;
        const vec3_t a = position + normal_rotate(curve.start, orientation);
        const vec3_t b = position + normal_rotate(curve.end, orientation);
        const vec3_t ta = normal_rotate(curve.start_tangent, orientation) * third;
        const vec3_t tb = normal_rotate(curve.end_tangent, orientation) * third;
        vec3_t previous = a + lift;
        for (unsigned k = 1; k <= PREFAB_CURVE_SEGMENTS; ++k) {
            vec3_t point;
            smooth_curve(a, ta, b, tb, float(k) / float(PREFAB_CURVE_SEGMENTS), &point, nullptr);
            point += lift;
            // Green fades along the curve, 255 for the first piece, 245 for the second, so its
            // direction can be seen. There is room for 26 pieces, the last with 255 - 250 = 5,
            // before the value would wrap.
            const uint32_t green = 255 - CURVE_GREEN_STEP * (k - 1);
            debug_line_add(previous, point, (PREFAB_CURVE_COLOUR & 0xFFFF00FFu) | (green << 8), nullptr);
            previous = point;
        }
    }
}

void prefab_item_u::release_lights()
{
    for (tr_light_item_u* light : lights) unit_base_t::release_owned(light);
    // Cleared together with the release, so a second call finds no stale pointers.
    lights.clear();
}

// Called while the segment is going away, so the member is just cleared and not deleted. The world
// is told while the lights still exist.
void prefab_item_u::on_segment_released()
{
    if (base_ctrl_u* world = current_world()) world->on_prefab_item_removed(this);
    release_lights();
    segment = nullptr;
}

void prefab_item_u::draw_extras()
{
    base_ctrl_u* world = current_world();
    // Without a live camera there is no view to draw the lights for.
    if (!world || !world->active_camera || !world->active_camera->is_alive()) return;
    for (tr_light_item_u* light : lights) light->render();
}

bool prefab_item_u::is_segment_ready() const
{
    return segment && segment->is_visible();
}

float prefab_item_u::get_segment_factor(const vec3_t& point) const
{
    // Without a segment the factor is a neutral 1.
    return segment ? segment->get_shade_factor(point) : 1.0f;
}

// Starts by dropping the old lights, so turning the flag off and calling this leaves none. It
// needs position and orientation to be current, and the prefab's own segment for its ground to
// take part in the glow.
void prefab_item_u::make_traffic_lights()
{
    release_lights();
    if (!(item_flags & PREFAB_FLAG_TRAFFIC_LIGHTS)) return;
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    if (!view || view->locator_count() == 0) return;
    const uint32_t n = view->exit_count();

    // The glow falls on the prefab and the roads beyond its exits: a road without a segment
    // (but a terrain-only one) is built apart for this, and the build goes afterwards.
    std::unique_ptr<segment_t> temporary[PREFAB_SLOTS];  // outlive the tree that reads them
    kdop_tree_t tree;
    if (segment) segment->add_to_kdop_tree(&tree);
    for (uint32_t k = 0; k < n; ++k) {
        const node_item_u* node = get_node(k);
        if (!node) continue;
        // Takes the item on the other side of the node, whichever edge the prefab itself occupies.
        // The type test after it allows the cast to a road.
        kdop_item_u* other = node->forward_edge.get_raw() == this ? node->backward_edge.get() : node->forward_edge.get();
        if (!other || !other->is_alive() || other->get_type() != ITEM_TYPE_ROAD) continue;
        if (const segment_t* road = other->get_segment()) {
            road->add_to_kdop_tree(&tree);
            continue;
        }
        auto* road = static_cast<road_item_u*>(other);
        if (road->item_flags & ROAD_TERRAIN) continue;
        temporary[k] = std::make_unique<segment_t>(false);
        if (build_road_surface_segment(temporary[k].get(), road, true))
            temporary[k]->add_to_kdop_tree(&tree);
        else
            temporary[k].reset();
    }
    // An empty tree is not prepared, and the lights then get a null pointer instead.
    const bool has_ground = tree.get_mesh_count() > 0;
    if (has_ground) tree.rebuild_top();

    unit_system_t* units = unit_system_t::get_default();
    for (uint32_t i = 0; i < view->locator_count(); ++i) {
        const prefab_locator_t locator = view->locator(i);
        if (locator.exit >= n) continue;
        // Four bits for each exit: light_types 0x0321 gives exit 1 the type (0x321 >> 4) & 15 = 2.
        // The 16-bit field covers exits 0 to 3, so exits 4 and 5 get type 0.
        const uint32_t type = (uint32_t(light_types) >> (4 * locator.exit)) & 15u;
        const uint32_t lanes = view->exit(locator.exit).lane_count();
        // Lights are made for exits with one to three lanes; others go without.
        if (lanes < 1 || lanes > 3) continue;
        auto* light = units ? static_cast<tr_light_item_u*>(tr_light_item_u::create_instance(units)) : nullptr;
        if (!light) continue;
        // The array holds its own reference, which release_lights gives back.
        light->add_ref();
        light->set_owned(true);
        const placement_t placement(position + normal_rotate(locator.position, orientation),
                                    orientation * locator.rotation);
        // The tree ends with this function, so a light may use it during build but must not keep
        // the pointer.
        light->build(type, placement, locator.exit, n, lanes, has_ground ? &tree : nullptr);
        lights.append(light);
    }
}

}  // namespace zelvo
