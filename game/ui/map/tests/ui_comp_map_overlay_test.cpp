// The map overlay over a game controller with service, mission and quest points and cities
// in its marker tree: the arrows of set_position, the icons and their rim, the target and
// the world map's pulse, the city labels' placement and the road signs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/testing/ui_harness.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/rotation.h"
#include "zxcore/math/scalar.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// A job whose marker stands where the test puts it.
class marker_job_u : public base_mission_ctrl_u {
    ZX_UNIT(marker_job_u, base_mission_ctrl_u);

    vec3_t get_marker_position() override { return marker; }

    vec3_t marker = vec3_t(0, 0, 0);
};
ZX_UNIT_DEFINE(marker_job_u);

// vehicle_double hands these to the overlay in place of the game's traffic. A test fills the list
// before it calls set_position; SetUp empties it, because the list outlives a single test.
std::vector<placement_t> vehicles;
void vehicle_double(array_dyn_t<placement_t>* out)
{
    for (const placement_t& p : vehicles) out->append(p);
}

// The overlay's rim at zoom 2000, 2000 × 580 / 900 or about 1288.9, which the tests expect without
// setting a zoom. It is not the rim of the drawn disc: that one uses 540 in place of 580 and comes
// to 1200.
const float RIM_2000 = 2000.0f * 580.0f * 0.0011111111f;

// Looks only at the first vertex_count positions, because what lies behind them belongs to no
// quad.
bool has_nan(const map_batch_t* batch)
{
    for (uint32_t k = 0; k < batch->vertex_count; ++k) {
        const vec3_t& p = batch->positions[k];
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return true;
    }
    return false;
}

class map_overlay : public ui_harness {
protected:
    // An ASSERT in the base's SetUp leaves only that function, so its outcome is checked here
    // before anything builds on it. The global packets and the controller are made before the
    // window, whose overlay works on them, and the vehicle source is replaced before the first
    // step can ask for vehicles.
    void SetUp() override
    {
        ui_harness::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(create_global_packets());
        system_ = unit_system_t::get_default();
        game_process_->set_controller(game_ctrl_make(system_));
        game_ = ui_game_controller();
        ASSERT_NE(game_, nullptr);
        vehicles.clear();
        map_vehicle_source = vehicle_double;
        window_ = insert("/ui/overlay.esc");
        ASSERT_NE(window_, nullptr);
        show(window_);
        step();
        // View 1 of the window carries the overlay as its data. The tests then set its fields and
        // call it directly, without going through the window.
        c_item_t* item = view(window_, 1);
        ASSERT_NE(item, nullptr);
        overlay_ = static_cast<ui_comp_map_overlay_t*>(static_cast<entity_base_t*>(item->data));
    }
    // Takes things down roughly in reverse: the window with its overlay goes while the controller
    // still stands, then the units in held_, then the controller, and the garbage is collected
    // before the global packets and the harness go. The pointers are tested because SetUp may have
    // stopped before it set them.
    void TearDown() override
    {
        map_vehicle_source = nullptr;
        if (window_) remove(window_);
        for (unit_base_t* unit : held_) unit_base_t::release_owned(unit);
        if (game_process_) game_process_->set_controller(nullptr);
        set_current_controller(nullptr);
        unit_system_t::clean_garbage();
        destroy_global_packets();
        ui_harness::TearDown();
    }

    template <class T>
    T* own(T* unit)
    {
        // The reference and the owned mark go together with release_owned, which TearDown calls
        // for the units in held_. City data and the resource server are listed there; nodes, items
        // and roads are not, as they go into arrays of the controller or the server.
        unit->add_ref();
        unit->set_owned(true);
        return unit;
    }
    node_item_u* add_node(const vec3_t& position)
    {
        auto* node = own(static_cast<node_item_u*>(node_item_u::create_instance(system_)));
        node->position = position;
        // The index is taken before the append, so it equals the node's place in the array: the
        // third node gets 2.
        node->save_index = game_->nodes.count;
        game_->nodes.append(node);
        return node;
    }
    template <class T>
    T* add_point(const vec3_t& position)
    {
        auto* item = own(static_cast<T*>(T::create_instance(system_)));
        // As for the nodes, the count before the append is the item's own place. The node set
        // below gives the point its position, and the two opposite corners stretch its bounds to
        // one unit on either side of it. The item is in no tree yet; rebuild sees to that.
        item->save_index = game_->items.count;
        game_->items.append(item);
        item->set_node(0, add_node(position));
        item->bounds.extend(position - vec3_t(1, 1, 1));
        item->bounds.extend(position + vec3_t(1, 1, 1));
        return item;
    }
    services_item_u* add_service(uint32_t kind, const vec3_t& position)
    {
        services_item_u* service = add_point<services_item_u>(position);
        service->kind = kind;
        return service;
    }
    city_item_u* add_city(const vec3_t& position, const char* name, bool is_up)
    {
        city_item_u* item = add_point<city_item_u>(position);
        auto* data = own(static_cast<city_data_u*>(city_data_u::create_instance(system_)));
        held_.push_back(data);
        data->city_name = name;
        data->ui_map_up = is_up;
        item->city.set(data);
        return item;
    }
    marker_job_u* start_job(const vec3_t& marker)
    {
        // A static local is initialised once, so the class is registered with the bank on the
        // first call and not again when another test starts a job.
        static const bool is_registered = marker_job_u::register_class(system_->get_bank());
        (void)is_registered;
        auto* manager = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system_));
        game_->mission_manager = manager;
        auto* job = static_cast<marker_job_u*>(marker_job_u::create_instance(system_));
        job->marker = marker;
        manager->set_current_mission(job);
        return job;
    }
    // The centres of the icons of the last rebuild, with their colours.
    struct icon_t {
        vec3_t centre;
        uint32_t colour;
        // Lets EXPECT_EQ compare whole lists. Positions may differ by less than 0.05, which
        // absorbs the rounding of the corner arithmetic, while colours have to match exactly. The
        // height is left out, so an expected icon can be written with y 0 wherever the overlay
        // puts it.
        bool operator==(const icon_t& o) const
        {
            return std::fabs(centre.x - o.centre.x) < 0.05f && std::fabs(centre.z - o.centre.z) < 0.05f &&
                   colour == o.colour;
        }
    };
    // The icons in the order of their x, then z (the tree walk has an order of its own).
    static std::vector<icon_t> centres(std::vector<icon_t> icons)
    {
        // z decides between icons of equal x. In the pinning test the north marker and a gas
        // station both lie at x 0, and the marker comes first because its z is -RIM_2000.
        std::sort(icons.begin(), icons.end(), [](const icon_t& a, const icon_t& b) {
            return a.centre.x != b.centre.x ? a.centre.x < b.centre.x : a.centre.z < b.centre.z;
        });
        return icons;
    }
    std::vector<icon_t> icons(const array_dyn_t<map_batch_t*>& batches) const
    {
        // A quad's corners 0 and 3 lie across from each other, so half their sum is its centre:
        // corners at 400 and 600 give 500. The first corner's colour stands for the quad, since
        // add_quad gives all four the same one. The list keeps the order of drawing, in which the
        // first of two copies is the pulsing one.
        std::vector<icon_t> out;
        for (const map_batch_t* batch : batches)
            for (uint32_t v = 0; v + 4 <= batch->vertex_count; v += 4)
                out.push_back({(batch->positions[v] + batch->positions[v + 3]) * 0.5f, batch->colours[v]});
        return out;
    }
    void rebuild(bool world_map)
    {
        // The trees come first, so that points added since the last call are found. The forced
        // set_position then rebuilds the icons although the centre stays at the origin, where an
        // unforced call would keep the old ones.
        game_->rebuild_item_trees();
        overlay_->world_map_mode = world_map;
        overlay_->set_position(vec3_t(0, 0, 0), quat_t(), true, 1.0f);
    }

    unit_system_t* system_ = nullptr;
    game_ctrl_u* game_ = nullptr;
    c_item_t* window_ = nullptr;
    ui_comp_map_overlay_t* overlay_ = nullptr;
    std::vector<unit_base_t*> held_;
};

// --- set_position ---------------------------------------------------------------------------

TEST_F(map_overlay, the_players_arrow_takes_its_size_from_the_view_the_mode_and_the_scale)
{
    struct case_t {
        bool follow_heading, world_map;
        float scale, half;
    };
    // The half length is 100 when the map follows the heading and 900 when it does not, doubled on
    // the world map and multiplied by the scale. The last case gives 900 × 2 × 0.25 = 450.
    const case_t cases[] = {{true, false, 1.0f, 100.0f},
                            {false, false, 1.0f, 900.0f},
                            {true, true, 1.0f, 200.0f},
                            {false, true, 0.25f, 450.0f}};
    for (const case_t& c : cases) {
        overlay_->follow_heading = c.follow_heading;
        overlay_->world_map_mode = c.world_map;
        // Facing -z: forward (0, 0, -1), sideways (1, 0, 0).
        overlay_->set_position(vec3_t(10, 5, 20), quat_t(), true, c.scale);
        ASSERT_EQ(overlay_->arrow_batches.count, 1u);
        const map_batch_t* batch = overlay_->arrow_batches.data[0];
        // The world map draws the arrow twice in the same place: the pulse animates the first
        // copy, and the second stays as it is.
        const unsigned copies = c.world_map ? 2 : 1;
        ASSERT_EQ(batch->vertex_count, 4 * copies) << c.half;
        const float h = c.half;
        // The arrow reaches h forward and back and 0.8 h to each side, with its front edge first.
        // For h = 100 around (10, 20), x runs from -70 to 90 and z from -80 to 120. The player's
        // height of 5 has no effect, as the corners lie at y 1.
        const vec3_t expected[4] = {vec3_t(10 - 0.8f * h, 1, 20 - h), vec3_t(10 + 0.8f * h, 1, 20 - h),
                                    vec3_t(10 - 0.8f * h, 1, 20 + h), vec3_t(10 + 0.8f * h, 1, 20 + h)};
        for (unsigned copy = 0; copy < copies; ++copy)
            for (unsigned k = 0; k < 4; ++k) {
                const vec3_t& p = batch->positions[copy * 4 + k];
                EXPECT_NEAR(p.x, expected[k].x, 1e-2f) << h << " copy " << copy << " corner " << k;
                EXPECT_NEAR(p.y, 1.0f, 1e-6f);
                EXPECT_NEAR(p.z, expected[k].z, 1e-2f) << h << " copy " << copy << " corner " << k;
                EXPECT_EQ(batch->colours[copy * 4 + k], MAP_PLAYER_COLOUR);
            }
        if (c.world_map) {
            // No vehicle comes before the player here, so the pulsing copy starts at vertex 0. Its
            // remembered corners are relative to the player: x is -0.8 h, without the 10 of the
            // position.
            EXPECT_EQ(overlay_->pulse_vertex, 0u);
            EXPECT_NEAR(overlay_->pulse_corners[0].x, -0.8f * h, 1e-2f);
        }
        EXPECT_EQ(overlay_->centre.y, 0.0f);
    }
}

TEST_F(map_overlay, vehicles_inside_the_rim_get_arrows_and_none_at_it_or_on_the_world_map)
{
    // One vehicle lies inside the rim of about 1288.9 and two exactly on it, along x and along z.
    // Only the first may get an arrow, so a comparison that let equal distances through would show
    // up as 16 vertices instead of 8.
    vehicles = {placement_t(vec3_t(1000, 0, 0), quat_t()), placement_t(vec3_t(RIM_2000, 0, 0), quat_t()),
                placement_t(vec3_t(0, 0, -RIM_2000), quat_t())};
    overlay_->set_position(vec3_t(0, 0, 0), quat_t(), true, 1.0f);
    ASSERT_FLOAT_EQ(overlay_->rim_radius_sq, overlay_->rim_radius * overlay_->rim_radius);
    ASSERT_EQ(overlay_->arrow_batches.count, 1u);
    const map_batch_t* batch = overlay_->arrow_batches.data[0];
    ASSERT_EQ(batch->vertex_count, 8u) << "one vehicle and the player";
    EXPECT_EQ(batch->colours[0], MAP_VEHICLE_COLOUR);
    // 80 is 0.8 times the half length of 100, the same size as the player's arrow on a map that
    // follows the heading.
    EXPECT_NEAR(batch->positions[0].x, 1000 - 80, 1e-2f);
    EXPECT_EQ(batch->colours[4], MAP_PLAYER_COLOUR) << "the player comes last";

    overlay_->world_map_mode = true;
    overlay_->set_position(vec3_t(0, 0, 0), quat_t(), true, 1.0f);
    EXPECT_EQ(overlay_->arrow_batches.data[0]->vertex_count, 8u) << "only the player, twice";
    EXPECT_EQ(overlay_->arrow_batches.data[0]->colours[4], MAP_PLAYER_COLOUR);
}

TEST_F(map_overlay, icons_are_rebuilt_only_beyond_a_squared_move_of_one_or_when_forced)
{
    overlay_->set_position(vec3_t(0, 0, 0), quat_t(), true, 1.0f);
    EXPECT_EQ(overlay_->built_centre, vec3_t(0, 0, 0));
    EXPECT_FLOAT_EQ(overlay_->rim_radius, RIM_2000);
    // 0.7² + 0.7² = 0.98 does not exceed 1, so the icons stay. The 30 in y would push the distance
    // far past the limit if the height counted.
    overlay_->set_position(vec3_t(0.7f, 30, 0.7f), quat_t(), false, 1.0f);
    EXPECT_EQ(overlay_->built_centre, vec3_t(0, 0, 0)) << "0.98 squared, the height dropped";
    // Measured from the centre of the last rebuild, still the origin, 0.8² + 0.7² = 1.13 exceeds
    // 1. The icons are rebuilt and this centre becomes the new reference.
    overlay_->set_position(vec3_t(0.8f, 0, 0.7f), quat_t(), false, 1.0f);
    EXPECT_EQ(overlay_->built_centre, vec3_t(0.8f, 0, 0.7f));
    overlay_->set_position(vec3_t(0.8f, 0, 0.7f), quat_t(), true, 1.0f);
    EXPECT_EQ(overlay_->icon_batches.count, 1u) << "the north marker";
}

TEST_F(map_overlay, a_vertical_forward_keeps_the_previous_heading_and_draws_no_arrow)
{
    quat_t east;
    east.set(vec3_t(0, 1, 0), -90.0f);
    // A level heading is set first, so that the check below can tell a kept heading from one that
    // was put back to the identity.
    overlay_->set_position(vec3_t(0, 0, 0), east, true, 1.0f);
    const quat_t before = overlay_->heading;
    quat_t down;
    // Turned a quarter about x, the forward direction has no part in x or z. Scaling such a vector
    // to length one on the map plane would divide by zero, which is why the test looks for NaN.
    // The vehicle gets the same rotation, so that its arrow and the player's both meet the case.
    down.set(vec3_t(1, 0, 0), -90.0f);
    vehicles = {placement_t(vec3_t(100, 0, 0), down)};
    overlay_->set_position(vec3_t(5, 0, 5), down, false, 1.0f);
    EXPECT_EQ(overlay_->heading.x, before.x);
    EXPECT_EQ(overlay_->heading.w, before.w);
    EXPECT_FALSE(std::isnan(overlay_->heading.x) || std::isnan(overlay_->heading.w));
    // Having no batch at all and having an empty one are both accepted; what counts is that no
    // quad was added.
    for (const map_batch_t* batch : overlay_->arrow_batches) {
        EXPECT_EQ(batch->vertex_count, 0u);
        EXPECT_FALSE(has_nan(batch));
    }
}

// --- icons ----------------------------------------------------------------------------------

TEST_F(map_overlay, icons_beyond_the_rim_are_pinned_to_it_and_the_categories_choose_them)
{
    start_job(vec3_t(-50, 0, -50));
    add_service(SERVICE_GAS, vec3_t(2000, 0, 0));
    add_service(SERVICE_GAS, vec3_t(0, 0, RIM_2000));
    add_service(SERVICE_REPAIR, vec3_t(500, 0, 0));
    add_service(SERVICE_HOTEL, vec3_t(600, 0, 0));   // its bit cleared below
    add_service(SERVICE_DEALER, vec3_t(700, 0, 0));  // cannot be used on a job
    add_city(vec3_t(-700, 0, 0), "alpha", false);
    // Each service kind has the bit of its own number. Everything but the hotel stays on, so the
    // dealer's absence below comes from the running job and not from the mask.
    overlay_->category_mask = ~(1u << SERVICE_HOTEL);
    rebuild(false);
    const uint32_t gas = services_item_u::get_map_color(SERVICE_GAS);
    const uint32_t repair = services_item_u::get_map_color(SERVICE_REPAIR);
    // The station at x 2000 is drawn at about 1288.9 in the same direction, and the one exactly at
    // the rim stays where it is. The north marker sits on the rim towards -z. The city is missing
    // because this is the mini map.
    EXPECT_EQ(centres(icons(overlay_->icon_batches)),
              (std::vector<icon_t>{{vec3_t(0, 0, -RIM_2000), MAP_NORTH_COLOUR},
                                   {vec3_t(0, 0, RIM_2000), gas},
                                   {vec3_t(500, 0, 0), repair},
                                   {vec3_t(RIM_2000, 0, 0), gas}}))
        << "pinned at and beyond the rim, the north marker, no hotel, dealer or city";

    // The target twice, remembered for the pulse.
    std::vector<icon_t> target = icons(overlay_->target_batches);
    // Two quads at one place, as with the player's arrow on the world map. target_vertex is the
    // first vertex of the copy to be animated, so 0 is a valid value and -1 means that there is no
    // target.
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0].colour, MAP_TARGET_COLOUR);
    EXPECT_EQ(target[1].centre, target[0].centre);
    EXPECT_EQ(overlay_->target_vertex, 0);
    EXPECT_EQ(overlay_->target_position, vec3_t(-50, 0, -50));

    // The world map: nothing pinned, cities but no north marker, labels and signs dirty.
    rebuild(true);
    // The station at 2000 now keeps its true place although it lies beyond the rim. The dealer is
    // still left out, as the job goes on.
    EXPECT_EQ(centres(icons(overlay_->icon_batches)),
              (std::vector<icon_t>{{vec3_t(-700, 0, 0), MAP_CITY_COLOUR},
                                   {vec3_t(0, 0, RIM_2000), gas},
                                   {vec3_t(500, 0, 0), repair},
                                   {vec3_t(2000, 0, 0), gas}}));
    EXPECT_TRUE(overlay_->city_labels_dirty && overlay_->road_signs_dirty);
    overlay_->closest_zoom = true;
    // Both bits stay cleared for the last rebuild too. There the city comes back once closest_zoom
    // is off, which shows that the zoom hid it and not the label bit.
    overlay_->category_mask &= ~(MAP_SHOW_TARGET | MAP_SHOW_CITY_LABELS);
    rebuild(true);
    EXPECT_EQ(icons(overlay_->icon_batches).size(), 3u) << "no city at the closest zoom";
    EXPECT_EQ(overlay_->target_batches.count, 0u);
    EXPECT_EQ(overlay_->target_vertex, -1);
    overlay_->closest_zoom = false;
    rebuild(true);
    EXPECT_EQ(icons(overlay_->icon_batches).size(), 4u) << "the city label bit leaves the city points";
}

TEST_F(map_overlay, quest_points_show_while_they_accept_a_mission_and_their_bit_is_set)
{
    add_point<mission_point_item_u>(vec3_t(100, 0, 0))->enabled = true;  // no truck: offers nothing
    // The quest point is the only one of the two that may show. Sorted by x it follows the north
    // marker at x 0, so it is the second icon.
    auto* quest = add_point<quest_point_item_u>(vec3_t(200, 0, 0));
    quest->enabled = true;
    rebuild(false);
    std::vector<icon_t> got = centres(icons(overlay_->icon_batches));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].colour, MAP_QUEST_COLOUR);
    overlay_->category_mask &= ~MAP_SHOW_QUESTS;
    rebuild(false);
    EXPECT_EQ(icons(overlay_->icon_batches).size(), 1u) << "only the north marker";
    // The bit is set again before the point is disabled, so that the last count depends on enabled
    // alone.
    overlay_->category_mask |= MAP_SHOW_QUESTS;
    quest->enabled = false;
    rebuild(false);
    EXPECT_EQ(icons(overlay_->icon_batches).size(), 1u);
}

// --- the pulse ------------------------------------------------------------------------------

TEST_F(map_overlay, the_world_maps_pulse_grows_and_fades_the_first_copies_only)
{
    start_job(vec3_t(300, 0, 400));
    overlay_->world_map_mode = true;
    overlay_->follow_heading = false;
    overlay_->set_position(vec3_t(0, 0, 0), quat_t(), true, 1.0f);
    const map_batch_t* arrows = overlay_->arrow_batches.data[0];
    const map_batch_t* target = overlay_->target_batches.data[0];
    // Vertex 4 opens the second copy of each quad. Its position is kept here to show after the
    // loop that the pulse left that copy alone.
    const vec3_t fixed_arrow = arrows->positions[4];
    const vec3_t fixed_target = target->positions[4];
    // A step of 0.1 s moves the phase on by 0.2, so four steps reach 0.8 and a fifth would wrap
    // round; that one is tested after the loop.
    for (int k = 1; k <= 4; ++k) {
        step(0.1);
        overlay_->animate_pulse();
        const float phase = 0.2f * float(k);
        EXPECT_NEAR(overlay_->pulse_phase, phase, 1e-4f);
        // The copy grows from its own size towards three times that size while its alpha falls
        // from 127. At phase 0.4 the alpha is 0.6 × 127.5 = 76.5, cut to 76 or 0x4C, and the
        // arrow's colour is 0x4C30CE30. Each frame is computed from the remembered corners and not
        // from the last frame, so the growth does not build up.
        const float s = lerp_smooth(1.0f, 3.0f, phase);
        const uint32_t alpha = uint32_t((1.0f - phase) * 127.5f);
        EXPECT_NEAR(arrows->positions[0].x, overlay_->pulse_corners[0].x * s, 1e-2f);
        EXPECT_EQ(arrows->colours[0], (alpha << 24) + 0x30CE30u) << phase;
        // The target's quad reaches 900 to each side of (300, 400) before it grows; corner 0 gives
        // the low x and corner 3 the high z.
        EXPECT_NEAR(target->positions[0].x, 300 - 900 * s, 1e-1f);
        EXPECT_NEAR(target->positions[3].z, 400 + 900 * s, 1e-1f);
        EXPECT_EQ(target->colours[0], (alpha << 24) + 0x1010D0u) << phase;
    }
    EXPECT_EQ(arrows->positions[4], fixed_arrow);
    EXPECT_EQ(arrows->colours[4], MAP_PLAYER_COLOUR);
    EXPECT_EQ(target->positions[4], fixed_target);
    EXPECT_EQ(target->colours[4], MAP_TARGET_COLOUR);
    step(0.1);
    overlay_->animate_pulse();
    EXPECT_NEAR(overlay_->pulse_phase, 0.0f, 1e-4f) << "one pulse in 0.5 s";
}

// --- labels and signs -----------------------------------------------------------------------

TEST_F(map_overlay, a_city_label_is_kept_by_its_x_before_the_lift_and_its_y_after_it)
{
    // With the identity matrix a point's x and y already are its place on the screen from -1 to 1,
    // so the cases can be worked out by hand.
    mat4_t identity;
    matrix_set_identity(&identity);
    // x = (px + 1) * 512 - 2.5 * length; y = 768 - (py + 1) * 384 - 5.
    struct case_t {
        float px, py;
        size_t length;
        bool is_up, is_kept;
        float y;
    };
    // The first case gives x = 512 - 10 = 502 and y = 768 - 384 - 5 = 379. At 0.97 y is 768 -
    // 756.48 - 5 = 6.52; the lift of 20 rows for is_up takes it to -13.48 and off the screen. The
    // last two share y 782.2, below the screen's 768 rows, and only the lifted one gets back
    // inside.
    const case_t cases[] = {
        {0.0f, 0.0f, 4, false, true, 379.0f},
        {-1.0f, 0.0f, 4, false, false, 0},             // x = -10
        {1.0f, 0.0f, 0, false, true, 379.0f},          // x = 1024
        {0.0f, 0.97f, 0, false, true, 6.52f},          // kept before the lift
        {0.0f, 0.97f, 0, true, false, 0},              // dropped after it
        {0.0f, -1.0f, 0, true, true, 743.0f},          // 763 lifted to 743
        {0.0f, -1.05f, 0, false, false, 0},            // 782.2
        {0.0f, -1.05f, 0, true, true, 762.2f},         // 782.2 lifted into the screen
    };
    for (const case_t& c : cases) {
        float x = 0.0f;
        float y = 0.0f;
        const bool kept = map_city_label_position(identity, 1024, 768, vec3_t(c.px, c.py, 0), c.length, c.is_up, &x, &y);
        EXPECT_EQ(kept, c.is_kept) << c.px << " " << c.py << " " << c.is_up;
        // The outputs are compared only for a label that is kept, so the 0 in the other rows is a
        // filler.
        if (kept) {
            EXPECT_NEAR(y, c.y, 0.05f);
        }
    }
}

TEST_F(map_overlay, road_signs_stand_on_named_nodes_of_known_roads_and_labels_need_their_bit)
{
    auto* server = static_cast<resource_server_u*>(resource_server_u::create_instance(system_));
    own(server);
    held_.push_back(server);
    game_->resource_server = server;
    auto* road = own(static_cast<road_data_u*>(road_data_u::create_instance(system_)));
    road->road_name = "sample_road";
    server->roads.append(road);
    node_item_u* named = add_node(vec3_t(0, 0, 0));
    named->node_flags = 0x2;
    named->road_name_index = 0;
    node_item_u* past = add_node(vec3_t(0.5f, 0, 0.5f));
    past->node_flags = 0x2;
    // With one road in the list this index is 1, the first value outside it.
    past->road_name_index = server->roads.count;  // past the road data
    node_item_u* unflagged = add_node(vec3_t(-0.5f, 0, 0));
    // A valid road index, so that the missing flag is the one reason to leave this node out.
    unflagged->road_name_index = 0;

    mat4_t identity;
    matrix_set_identity(&identity);
    overlay_->build_road_signs(identity);
    // One 24 x 24 image centred on the named node (x 512 of 1024): the node past the road
    // data and the node without the flag give none.
    float min_x = 1e9f, max_x = -1e9f;
    unsigned vertices = 0;
    for (unsigned e = 0; e < overlay_->road_signs->get_entry_count(); ++e) {
        const pml_bin_entry_t* entry = overlay_->road_signs->get_entry(e);
        for (uint32_t k = 0; k < entry->vertex_count; ++k) {
            // Positions are pairs of x and y, so 2 * k is the x of vertex k. The two nodes that
            // should give no sign would stand at x 768 and 256, and either one would widen the
            // range beyond the expected 500 to 524.
            min_x = std::min(min_x, entry->positions[2 * k]);
            max_x = std::max(max_x, entry->positions[2 * k]);
        }
        vertices += entry->vertex_count;
    }
    ASSERT_GT(vertices, 0u);
    // One image needs at most two separate triangles, or 6 vertices; a second image would exceed
    // that.
    ASSERT_LE(vertices, 6u) << "one image";
    EXPECT_NEAR(min_x, 512 - 12, 0.5f);
    EXPECT_NEAR(max_x, 512 + 12, 0.5f);

    // Bit 31 clear: no labels are laid out.
    add_city(vec3_t(0, 0, 0), "alpha", false);
    overlay_->category_mask &= ~MAP_SHOW_CITY_LABELS;
    overlay_->build_city_labels(identity);
    EXPECT_EQ(overlay_->city_labels->get_entry_count(), 0u);
}

TEST_F(map_overlay, the_mini_maps_defaults_never_mark_labels_or_signs)
{
    add_city(vec3_t(0, 0, 0), "alpha", false);
    rebuild(false);
    // A second forced rebuild at another centre, with a city on the map, gives the mini map the
    // same occasions that mark labels and signs on the world map.
    overlay_->set_position(vec3_t(50, 0, 50), quat_t(), true, 1.0f);
    EXPECT_FALSE(overlay_->city_labels_dirty);
    EXPECT_FALSE(overlay_->road_signs_dirty);
}

}  // namespace
}  // namespace zelvo
