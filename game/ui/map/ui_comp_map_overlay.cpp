/*
 * Places the markers that lie over the road map: icons, vehicle arrows, city names and road signs.
 * set_position rebuilds the icons after a move and the arrows on each call, while text and signs
 * are just marked dirty, because they need the camera matrix that exists only inside draw. draw
 * then works in three passes: icons in the map's view, labels in the surrounding view, arrows and
 * target in the map's view again. animate_pulse later rewrites vertices in place, using the
 * indices that the arrow and icon builders recorded.
 */
#include "game/ui/map/ui_comp_map_overlay.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/item_tree_walk.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/map/map_view.h"
#include "game/ui/map/world_map_zoom.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/mission_item.h"
#include "game/world/points/services_item.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"
#include "zxcore/math/scalar.h"
#include "zxcore/text/format.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

// Fills a list with the placements of other vehicles. While it is null, set_position draws the
// player's arrow alone.
map_vehicle_source_fn map_vehicle_source = nullptr;

namespace {

const char* const ICON_MATERIAL = "/material/ui/map/point_3d.mat";
const char* const ARROW_MATERIAL = "/material/ui/map/arrow_gps.mat";

// The icon atlas's cells and the whole arrow texture, in the corner order of add_quad.
const float NORTH_UV[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.49f}, {0.5f, 0.49f}};
// Indexed by style, one cell for each. The upper cells end at 0.49 and these begin at 0.51, which
// leaves a strip between neighbours in the texture.
const float ICON_UV[2][4][2] = {{{0.0f, 0.51f}, {0.5f, 0.51f}, {0.0f, 1.0f}, {0.5f, 1.0f}},
                                {{0.5f, 0.51f}, {1.0f, 0.51f}, {0.5f, 1.0f}, {1.0f, 1.0f}}};
const float ARROW_UV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
const unsigned STYLE_POINT = 0;  // missions, quests, the target
const unsigned STYLE_PLACE = 1;  // services, cities

// Flattened directions shorter than this give no heading (straight up or down).
const float MIN_FLAT_LENGTH = 1e-6f;
// Gives the rim's radius on the ground from the zoom: about 0.644 of it, so zoom 900 gives 580
// units.
const float RIM_PER_ZOOM = 580.0f * 0.0011111111f;
const float NORTH_HALF = 90.0f;
const float PULSE_RATE = 2.0f;  // phases a second: one pulse in 0.5 s

const char* const LABEL_FORMAT = "<offset hshift=%g vshift=%g><color value=%x><font @@__fnt_mid@@>%s</font>";
const unsigned LABEL_TEXT_BYTES = 2048;
const int LABEL_BUFFER_BYTES = 16384;
const int SIGN_BUFFER_BYTES = 32768;
const float LAYOUT_RIGHT = 2048.0f;
const uint32_t LABEL_COLOUR = 0xFFFFFFFFu;
const float SIGN_HALF = 12.0f;
const uint32_t NODE_SHOWS_ROAD_NAME = 0x2;

// The fixed view rotation: straight down on the ground plane.
const quat_t& fixed_view()
{
    // Made on the first call and shared by later ones, hence the const reference.
    static const quat_t rotation = quat_t().set(vec3_t(1.0f, 0.0f, 0.0f), 90.0f);
    return rotation;
}

// The flattened forward direction of rotation; false when it has no length on the ground.
bool flat_forward(const quat_t& rotation, vec3_t* out)
{
    const vec3_t f = normal_rotate(vec3_t(0.0f, 0.0f, -1.0f), rotation);
    const float length = std::sqrt(f.x * f.x + f.z * f.z);
    // Written as a negated comparison so that a NaN length fails as well. The result is not
    // written then, so callers must not read it.
    if (!(length >= MIN_FLAT_LENGTH)) return false;
    *out = vec3_t(f.x / length, 0.0f, f.z / length);
    return true;
}

float distance_sq(const vec3_t& a, const vec3_t& b)
{
    const vec3_t d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool is_of(const unit_base_t* unit, const unit_descriptor_t* descriptor)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), descriptor);
}

// The position of an item's node 0, or false when it has none alive.
bool node0_position(kdop_item_u* item, vec3_t* out)
{
    // A marker stands where its item's first node stands; when this fails, the position is left
    // unwritten.
    const node_item_u* node = item->get_node(0);
    if (!node || !node->is_alive()) return false;
    *out = node->position;
    return true;
}

// The layout rectangle of the labels and signs: the view's own, wide enough that no label
// wraps.
ui_rect_t layout_rect(const ui_rect_t& coords)
{
    ui_rect_t rect = coords;
    rect.right = LAYOUT_RIGHT;
    rect.bottom = 0.0f;
    return rect;
}

}  // namespace

const level_list_t ui_comp_map_overlay_t::init_list = {&entity_t::init_list, 1, {0}};
const level_list_t ui_comp_map_overlay_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_comp_map_overlay_t::ui_comp_map_overlay_t()
{
    // A failed allocation leaves null instead of throwing; the builders and draw test for it, and
    // the overlay then works without that text or those signs.
    city_labels = new (std::nothrow) pml_bin_buffer_t();
    road_signs = new (std::nothrow) pml_bin_buffer_t();
}

ui_comp_map_overlay_t::~ui_comp_map_overlay_t()
{
    release_all();
}

void ui_comp_map_overlay_t::release_all()
{
    // The pointers are nulled after deletion because destroy at level 0 and the destructor both
    // come through here.
    delete city_labels;
    city_labels = nullptr;
    delete road_signs;
    road_signs = nullptr;
    icon_material.reset();
    arrow_material.reset();
    map_batches_clear(&icon_batches);
    map_batches_clear(&arrow_batches);
    map_batches_clear(&target_batches);
}

const level_list_t* ui_comp_map_overlay_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_map_overlay_t::get_destroy_list()
{
    return &destroy_list;
}

const char* ui_comp_map_overlay_t::get_class_name()
{
    return "ui.comp.map.overlay";
}

int ui_comp_map_overlay_t::init(int level)
{
    const int result = ui_view_t::init(level);
    if (result != 0 || level != 0) return result;
    icon_material = get_material(string(ICON_MATERIAL));
    arrow_material = get_material(string(ARROW_MATERIAL));
    return 0;
}

int ui_comp_map_overlay_t::destroy(int level)
{
    if (level == 0) release_all();
    return ui_view_t::destroy(level);
}

map_batch_t* ui_comp_map_overlay_t::batch_with_room(array_dyn_t<map_batch_t*>* batches, material_u* material)
{
    // Just the last batch is tried for room, so quads stay in the order they were added.
    // animate_pulse relies on that when it looks into the last batch.
    if (batches->count > 0 && batches->data[batches->count - 1]->has_room()) return batches->data[batches->count - 1];
    map_batch_t* batch = map_batch_t::create(material, pp_array_default);
    if (batch && batches->append(batch)) return batch;
    // Either create failed, or the batch did not get into the list and has no owner but this
    // function.
    map_batch_t::destroy(batch);
    error("the map overlay has no room for more markers (no memory or render proto); they are left out");
    return nullptr;
}

void ui_comp_map_overlay_t::set_position(const vec3_t& position, const quat_t& orientation, bool force,
                                         float arrow_scale)
{
    // Half the arrow's length before scaling: 100 units when the view follows the heading, 900
    // when it is fixed, and twice that on the world map, so 1800 for a fixed world map.
    float h0 = follow_heading ? 100.0f : 900.0f;
    if (world_map_mode) h0 *= 2.0f;
    centre = vec3_t(position.x, 0.0f, position.z);
    // Must come before the arrows, which are tested against the rim radius set by rebuild_icons.
    // That radius follows the zoom only there, so after a change of zoom alone the caller has to
    // pass force.
    if (force || distance_sq(built_centre, centre) > 1.0f) {
        rebuild_icons();
        built_centre = centre;
    }
    if (!follow_heading) {
        heading = fixed_view();
        city_labels_dirty = true;
    } else {
        // Looking straight up or down gives no direction on the ground: the view keeps its
        // previous heading.
        vec3_t f;
        if (flat_forward(orientation, &f)) {
            quat_t turn;
            turn.set_cartes(vec3_t(-f.x, 0.0f, f.z));
            heading = fixed_view() * turn;
        }
    }

    array_dyn_t<placement_t> vehicles;
    // Other vehicles are asked for on the mini map only, and only with a game running; otherwise
    // the list stays empty.
    if (!world_map_mode && map_vehicle_source && current_game()) map_vehicle_source(&vehicles);
    map_batches_clear(&arrow_batches);
    // The player is the extra, last entry. Its quads thus end up last in the arrow batches, where
    // animate_pulse expects them.
    const unsigned n = vehicles.count + 1;
    for (unsigned i = 0; i < n; ++i) {
        const bool is_player = i == n - 1;
        const vec3_t p = is_player ? position : vehicles.data[i].position;
        const quat_t& r = is_player ? orientation : vehicles.data[i].rotation;
        // Arrows beyond the rim are dropped, unlike icons, which add_icon pulls back onto it.
        if (!world_map_mode && !(distance_sq(centre, p) < rim_radius_sq)) continue;
        vec3_t f;
        if (!flat_forward(r, &f)) continue;  // no direction on the ground: no arrow
        const vec3_t s(-f.z, 0.0f, f.x);
        const float h = h0 * arrow_scale;
        map_batch_t* batch = batch_with_room(&arrow_batches, arrow_material.get());
        if (!batch) return;
        // The corners are front minus, front plus, back minus and back plus, matching ARROW_UV.
        // With h at 100 the arrow reaches 100 units ahead and behind and 80 to either side.
        vec3_t corners[4] = {p - s * (0.8f * h) + f * h, p + s * (0.8f * h) + f * h, p - s * (0.8f * h) - f * h,
                             p + s * (0.8f * h) - f * h};
        // Lays the arrow level, one unit above the ground plane on which the map is drawn.
        for (vec3_t& c : corners) c.y = 1.0f;
        // On the world map the player gets two equal quads: the first is the one that pulses, the
        // second keeps its size and colour.
        const unsigned copies = is_player && world_map_mode ? 2 : 1;
        if (copies == 2) {
            pulse_vertex = batch->vertex_count;
            pulse_phase = 0.0f;
            pulse_position = vec3_t(p.x, 1.0f, p.z);
            // Kept as offsets from the arrow's middle, so that the pulse can scale them about it
            // without adding up errors from frame to frame.
            for (unsigned k = 0; k < 4; ++k) pulse_corners[k] = corners[k] - pulse_position;
        }
        for (unsigned copy = 0; copy < copies; ++copy) {
            // The first copy may have filled the batch, so room is asked for again.
            if (copy > 0 && !(batch = batch_with_room(&arrow_batches, arrow_material.get()))) return;
            for (unsigned k = 0; k < 4; ++k) batch->positions[batch->vertex_count + k] = corners[k];
            batch->add_quad(is_player ? MAP_PLAYER_COLOUR : MAP_VEHICLE_COLOUR, ARROW_UV);
        }
    }
}

void ui_comp_map_overlay_t::rebuild_icons()
{
    rim_radius = zoom * RIM_PER_ZOOM;
    rim_radius_sq = rim_radius * rim_radius;
    // Far wider than the rim, so that icons outside it are found too and can be shown on its edge:
    // at zoom 900 the box reaches 2700 units each way along x and z, the rim 580.
    const vec3_t half(3.0f * zoom, zoom, 3.0f * zoom);
    kdop_t box;
    box.set_box(centre - half, centre + half);
    map_batches_clear(&icon_batches);
    if (base_ctrl_u* world = current_world()) {
        item_tree_walk(*world, WORLD_MARKER_TREE, box, [this](kdop_item_u* item) {
            collect_icon(item);
            // Returning true keeps the walk going even when an icon found no batch.
            return true;
        });
    }
    // The mini map gets its north marker. On the world map the labels and signs are marked
    // instead, since their screen positions depend on the view and draw has to lay them out anew.
    if (!world_map_mode)
        add_north_marker();
    else
        city_labels_dirty = road_signs_dirty = true;
    // Reset before the early returns below, so that without a target animate_pulse finds no vertex
    // to write to.
    target_vertex = -1;
    map_batches_clear(&target_batches);
    if (!(category_mask & MAP_SHOW_TARGET)) return;
    if (!current_game()) return;
    mission_manager_u* missions = game_mission_manager();
    if (!missions || !missions->current_mission) return;
    target_position = missions->current_mission->get_marker_position();
    add_icon(target_position, MAP_TARGET_COLOUR, STYLE_POINT);
}

void ui_comp_map_overlay_t::collect_icon(kdop_item_u* item)
{
    if (!item || !item->is_alive()) return;
    vec3_t at;
    switch (item->get_type()) {
    case ITEM_TYPE_MISSION_POINT:
    case ITEM_TYPE_QUEST_POINT: {
        const bool is_quest = item->get_type() == ITEM_TYPE_QUEST_POINT;
        // Missions and quests share a class and differ by item type, which selects the mask bit
        // here and the colour below.
        if (!(category_mask & (is_quest ? MAP_SHOW_QUESTS : MAP_SHOW_MISSIONS))) return;
        if (!is_of(item, &mission_item_u::unit_descriptor)) return;
        if (!static_cast<mission_item_u*>(item)->is_available() || !node0_position(item, &at)) return;
        add_icon(at, is_quest ? MAP_QUEST_COLOUR : MAP_MISSION_COLOUR, STYLE_POINT);
        return;
    }
    case ITEM_TYPE_SERVICES: {
        if (!is_of(item, &services_item_u::unit_descriptor)) return;
        const auto* service = static_cast<const services_item_u*>(item);
        // Service kinds use the mask's bits directly: kind 3 is shown if bit 0x8 is set. A kind of
        // 32 or more is turned away first, as shifting a 32-bit value that far is undefined.
        if (service->kind >= 32 || !(category_mask & (1u << service->kind))) return;
        if (!service->can_use() || !node0_position(item, &at)) return;
        add_icon(at, services_item_u::get_map_color(service->kind), STYLE_PLACE);
        return;
    }
    case ITEM_TYPE_CITY:
        // City icons belong to the world map at all but its closest zoom. The item is not cast to
        // a class here, so its type number is enough.
        if (!world_map_mode || closest_zoom || !node0_position(item, &at)) return;
        add_icon(at, MAP_CITY_COLOUR, STYLE_PLACE);
        return;
    default:
        return;
    }
}

void ui_comp_map_overlay_t::add_icon(const vec3_t& position, uint32_t colour, unsigned style)
{
    // The colour alone marks the target and sends it to its own batches, so no other icon may be
    // given this colour.
    const bool is_target = colour == MAP_TARGET_COLOUR;
    map_batch_t* batch = is_target ? batch_with_room(&target_batches, icon_material.get())
                                   : batch_with_room(&icon_batches, icon_material.get());
    if (!batch) return;
    // Noted before the quads go in, so it points at the first copy, the one that pulses.
    if (is_target) target_vertex = int32_t(batch->vertex_count);
    vec3_t q = position;
    // On the mini map a marker outside the rim is moved along its line from the centre onto the
    // rim. With a radius of 580, a marker 1160 units east is shown 580 units east.
    if (!world_map_mode && !(distance_sq(centre, position) < rim_radius_sq)) {
        const float dx = position.x - centre.x;
        const float dz = position.z - centre.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // The distance test counts height but this length does not, so a marker straight above the
        // centre can arrive with length 0; it is put on the centre rather than divided by zero.
        q = length > 0.0f ? centre + vec3_t(dx, 0.0f, dz) * (rim_radius / length) : centre;
    }
    const float h = world_map_mode ? 900.0f : 100.0f;
    const vec3_t corners[4] = {q + vec3_t(-h, 0, -h), q + vec3_t(h, 0, -h), q + vec3_t(-h, 0, h), q + vec3_t(h, 0, h)};
    // The target is stacked twice like the player's arrow: one quad to pulse and one to stay. On
    // the mini map neither is animated.
    for (unsigned copy = 0; copy < (is_target ? 2u : 1u); ++copy) {
        if (copy > 0 && !(batch = batch_with_room(&target_batches, icon_material.get()))) return;
        for (unsigned k = 0; k < 4; ++k) batch->positions[batch->vertex_count + k] = corners[k];
        batch->add_quad(colour, ICON_UV[style]);
    }
}

void ui_comp_map_overlay_t::add_north_marker()
{
    map_batch_t* batch = batch_with_room(&icon_batches, icon_material.get());
    if (!batch) return;
    // North is towards -z, so the marker sits on the rim at the smallest z. It is an ordinary icon
    // quad and turns with the view.
    const vec3_t q(centre.x, centre.y, centre.z - rim_radius);
    const float h = NORTH_HALF;
    const vec3_t corners[4] = {q + vec3_t(-h, 0, -h), q + vec3_t(h, 0, -h), q + vec3_t(-h, 0, h), q + vec3_t(h, 0, h)};
    for (unsigned k = 0; k < 4; ++k) batch->positions[batch->vertex_count + k] = corners[k];
    batch->add_quad(MAP_NORTH_COLOUR, NORTH_UV);
}

// Adds the last frame's time to the phase, so it should run once a frame: a second call would
// advance the pulse twice. It needs the batches as set_position left them.
void ui_comp_map_overlay_t::animate_pulse()
{
    if (!world_map_mode || arrow_batches.count == 0) return;
    map_batch_t* arrows = arrow_batches.data[arrow_batches.count - 1];
    // If the second copy of the player's arrow opened a new batch, that batch holds 4 vertices and
    // pulse_vertex belongs to the one before; the test then stops the write past the quads in use.
    if (arrows->vertex_count < pulse_vertex + 4) return;
    pulse_phase = std::fmod(pulse_phase + PULSE_RATE * float(engine_api_table.sys_get_lastdelta()), 1.0f);
    // As the phase goes from 0 to 1 the quad grows from its own size to three times that while it
    // fades: alpha is 127 at phase 0 and 63 at phase 0.5.
    const float s = lerp_smooth(1.0f, 3.0f, pulse_phase);
    const uint32_t alpha = uint32_t((1.0f - pulse_phase) * 0.5f * 255.0f);
    for (unsigned k = 0; k < 4; ++k) {
        arrows->positions[pulse_vertex + k] = pulse_position + pulse_corners[k] * s;
        // The new alpha takes the top byte, and the colour's low three bytes are kept.
        arrows->colours[pulse_vertex + k] = (alpha << 24) + (MAP_PLAYER_COLOUR & 0xFFFFFFu);
    }
    if (target_vertex < 0 || target_batches.count == 0) return;
    map_batch_t* targets = target_batches.data[target_batches.count - 1];
    if (targets->vertex_count < uint32_t(target_vertex) + 4) return;
    const vec3_t corner[4] = {vec3_t(-1, 0, -1), vec3_t(1, 0, -1), vec3_t(-1, 0, 1), vec3_t(1, 0, 1)};
    for (unsigned k = 0; k < 4; ++k) {
        // 900 is add_icon's half size on the world map, so at scale 1 the pulse just covers the
        // icon.
        targets->positions[target_vertex + k] = target_position + corner[k] * (900.0f * s);
        targets->colours[target_vertex + k] = (alpha << 24) + (MAP_TARGET_COLOUR & 0xFFFFFFu);
    }
}

// Despite the name, the results run from -1 to 1 across the view; build_road_signs scales them to
// its size.
void ui_comp_map_overlay_t::map_to_screen(const mat4_t& projection, const vec3_t& point, float* x, float* y) const
{
    vec3_t out;
    _mult_point_matrix(&out, &point, projection, 1, sizeof(vec3_t), sizeof(vec3_t));
    *x = out.x;
    *y = out.y;
}

bool map_city_label_position(const mat4_t& projection, float width, float height, const vec3_t& at,
                             size_t name_length, bool is_up, float* x, float* y)
{
    // Moves the label left by 2.5 units a character to centre it roughly, and counts y down from
    // the top. In a view of 1024 by 768, a city at the middle with an 8-letter name gets x 492 and
    // y 379, or y 359 when lifted. Both values are written even when the result is false.
    vec3_t out;
    _mult_point_matrix(&out, &at, projection, 1, sizeof(vec3_t), sizeof(vec3_t));
    *x = (out.x + 1.0f) * width * 0.5f - 2.5f * float(name_length);
    *y = height - (out.y + 1.0f) * height * 0.5f - 5.0f;
    // x is tested before the lift, y after it.
    if (!(*x >= 0.0f && *x <= 1024.0f)) return false;
    if (is_up) *y -= 20.0f;
    return *y >= 0.0f && *y <= 768.0f;
}

void ui_comp_map_overlay_t::build_city_labels(const mat4_t& projection)
{
    if (!city_labels) return;
    // Cleared before the tests below, so that switching the labels off empties them at the next
    // build.
    city_labels->clear();
    base_ctrl_u* world = current_world();
    if (!(category_mask & MAP_SHOW_CITY_LABELS) || !world) return;
    r_context_t* context = ui_context();
    int window_width = 1024;
    int window_height = 768;
    if (context) engine_api_table.gfx_get_window_size(context, &window_width, &window_height);
    pml_buffer_t buffer(LABEL_BUFFER_BYTES);
    const float w = coords.right - coords.left;
    const float h = coords.top - coords.bottom;
    const ui_rect_t layout = layout_rect(coords);
    mat4_t m;
    // Takes the map's camera from the matrix stack, so this has to run inside draw, between
    // setting up the camera and popping it.
    mult_matrix_matrix(&m, gfx_camera_matrix(), projection);
    char text[LABEL_TEXT_BYTES];
    for (unit_base_t* unit : world->items) {
        auto* item = static_cast<kdop_item_u*>(unit);
        if (!item || !item->is_alive() || item->get_type() != ITEM_TYPE_CITY) continue;
        if (!is_of(item, &city_item_u::unit_descriptor)) continue;
        auto* city_item = static_cast<city_item_u*>(item);
        unit_t* link = city_item->city.get();
        vec3_t at;
        // The link must really be city data before its name and its label flag are read; a city
        // without it, or without a live node, gets no label.
        if (!is_of(link, &city_data_u::unit_descriptor) || !node0_position(item, &at)) continue;
        const auto* city = static_cast<const city_data_u*>(link);
        const char* name = city->city_name.c_str();
        float x = 0.0f;
        float y = 0.0f;
        // The position is relative to the view's corner; the layout rectangle set below carries
        // the view's own place.
        if (!map_city_label_position(m, w, h, at, std::strlen(name), city->ui_map_up, &x, &y)) continue;
        v_snprintf0(text, sizeof text, LABEL_FORMAT, double(x), double(y), LABEL_COLOUR, name);
        pml_set_bounds(window_width, window_height, layout, false);
        pml_render(text);
        // The labels are rendered one at a time but gathered in one buffer, which is turned into
        // drawable text once, after the loop.
        pml_buffer_get(&buffer, true);
    }
    city_labels->precache(&buffer, 0.0f, 0.0f);
    city_labels->build(coords);
}

void ui_comp_map_overlay_t::build_road_signs(const mat4_t& projection)
{
    if (!road_signs) return;
    // Built whatever the road-sign bit says, since draw tests that bit when it copies the signs;
    // they can be switched on and off without a new build.
    road_signs->clear();
    base_ctrl_u* world = current_world();
    if (!world) return;
    const auto* server = static_cast<const resource_server_u*>(world->resource_server);
    r_context_t* context = ui_context();
    int window_width = 1024;
    int window_height = 768;
    if (context) engine_api_table.gfx_get_window_size(context, &window_width, &window_height);
    pml_buffer_t buffer(SIGN_BUFFER_BYTES);
    pml_set_bounds(window_width, window_height, layout_rect(coords), false);
    const float w = coords.right - coords.left;
    const float h = coords.top - coords.bottom;
    mat4_t m;
    mult_matrix_matrix(&m, gfx_camera_matrix(), projection);
    char path[128];
    for (unit_base_t* unit : world->nodes) {
        const auto* node = static_cast<const node_item_u*>(unit);
        if (!node || !(node->node_flags & NODE_SHOWS_ROAD_NAME) || node->road_name_index == NODE_NO_ROAD_NAME) continue;
        // An index past the road data names no road.
        if (!server || node->road_name_index >= server->roads.count) continue;
        const unit_base_t* road_unit = server->roads.data[node->road_name_index];
        if (!is_of(road_unit, &road_data_u::unit_descriptor)) continue;
        float u = 0.0f;
        float v = 0.0f;
        // Height is set to 0 because the roads are drawn flat on the ground plane; a sign at its
        // node's true height would stand off its road.
        map_to_screen(m, vec3_t(node->position.x, 0.0f, node->position.z), &u, &v);
        u = (u + 1.0f) * w * 0.5f;
        v = (v + 1.0f) * h * 0.5f;
        // Tested while u and v are still relative to the view; its corner is added afterwards. In
        // a view 800 wide with its left edge at 100, a node at the middle has u 400 here and 500
        // below.
        if (!(u >= 0.0f && u <= w && h - v >= 0.0f && h - v <= h)) continue;
        u += coords.left;
        v += coords.bottom;
        v_snprintf0(path, sizeof path, "/material/ui/map/road/road_%s.mat",
                    static_cast<const road_data_u*>(road_unit)->road_name.c_str());
        pml_item_t* sign = buffer.insert(path);
        // If no item can be added, the signs gathered so far are still built.
        if (!sign) break;
        sign->kind = PML_ITEM_IMAGE;
        // A square of 24 units in the order left, right, top, bottom, with v rising upwards. Its
        // edges are rounded to whole units: u 500 gives 488 and 512.
        sign->rect[0] = std::round(u - SIGN_HALF);
        sign->rect[1] = std::round(u + SIGN_HALF);
        sign->rect[2] = std::round(v + SIGN_HALF);
        sign->rect[3] = std::round(v - SIGN_HALF);
    }
    road_signs->precache(&buffer, 0.0f, 0.0f);
    road_signs->build(coords);
}

void ui_comp_map_overlay_t::draw(r_queue_t*)
{
    if (!is_visible()) return;
    r_context_t* context = ui_context();
    if (!context) return;
    vec3_t camera = centre;
    // Clamped before the height is added, and on a copy, so centre keeps the position that
    // set_position compares with.
    if (world_map_mode) clamp_world_map_camera(camera);

    viewport_t kept;
    viewport_t view = map_view_of(context, coords, zoom, &kept);

    gfx_push_identity();
    gfx_camera_push();
    gfx_view_push(&view);
    gfx_camera_identity();
    set_projection_packets(&view, context);
    camera.y += zoom;
    if (!follow_heading) camera = vec3_t(0.0f, zoom, 0.0f);
    gfx_camera_qrotate(heading);
    gfx_camera_translate(-camera);
    map_place_camera_packet(camera, heading);
    // One queue for each pass, rendered before the view changes for the next. If none can be had,
    // that pass alone is skipped and the state is still restored at the end.
    const auto render = [&](auto&& fill) {
        r_queue_t* own = gfx_queue_alloc();
        if (!own) return;
        fill(own);
        gfx_queue_render(context, own);
        gfx_queue_flush(own);
        gfx_queue_free(own);
    };
    render([&](r_queue_t* q) {
        for (const map_batch_t* batch : icon_batches) gfx_queue_insert(q, batch->proto);
    });

    // Text and signs are laid out in screen units, so they go out under the surrounding viewport,
    // while the map's camera stays on the matrix stack for the builders.
    set_projection_packets(&kept, context);
    gfx_view_set(&kept);
    if (city_labels_dirty || road_signs_dirty) {
        mat4_t projection;
        // Made from the map's view, not from the one now set, so that labels fall on the same
        // points as the icons and roads.
        r_frustum_projection_matrix(&projection, view.rect, view.near_distance, view.far_distance, view.fov);
        if (city_labels_dirty) build_city_labels(projection);
        if (road_signs_dirty) build_road_signs(projection);
        city_labels_dirty = road_signs_dirty = false;
    }
    render([&](r_queue_t* q) {
        if (city_labels) city_labels->copy(q);
        if (road_signs && (category_mask & MAP_SHOW_ROAD_SIGNS)) road_signs->copy(q);
    });

    // The label pass switched to the surrounding view, so the map's view and camera are set again
    // for the arrows and the target, which come after the labels.
    set_projection_packets(&view, context);
    gfx_view_set(&view);
    map_place_camera_packet(camera, heading);
    render([&](r_queue_t* q) {
        for (const map_batch_t* batch : arrow_batches) gfx_queue_insert(q, batch->proto);
        for (const map_batch_t* batch : target_batches) gfx_queue_insert(q, batch->proto);
    });

    // Popped in the reverse order of the pushes. Nothing between them may return early, or the
    // stacks would be left uneven for whatever is drawn next.
    gfx_view_pop();
    gfx_camera_pop();
    gfx_pop();
    set_projection_packets(&kept, context);
}

}  // namespace zelvo
