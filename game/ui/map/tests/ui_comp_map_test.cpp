// The map component on a small world of the world items' own classes: roads, prefabs and a
// city in a world controller, the geometry tree built over them. The rebuild rule and the
// markers, the roads' quads and colours, the half widths, the prefabs' pairs, the map
// that is not detailed, the batches, the world map's camera clamp, and the draw on the
// recording context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/management/world_def_records.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/map/map_shared_geometry.h"
#include "game/ui/map/ui_comp_map.h"
#include "game/ui/map/world_map_zoom.h"
#include "game/ui/testing/ui_harness.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "host/tests/console_test_util.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

const uint32_t NO_LOOK = 0xFFFFFFFFu;
const float LOOK_WIDTH = 4.0f;
const float CASE_SPACING = 5000.0f;  // cases lie this far apart; each query sees one

bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// One quad of a rebuild: its four corners, its colour and whether it is a prefab's (the
// prefabs' texture coordinates are all 0.5).
struct quad_t {
    vec3_t corners[4];
    uint32_t colour;
    bool is_prefab;
};

// The world and its map over the recording context (ui_harness) or the "gl" driver
// (ui_screen_harness).
template <class BASE>
class map_world_on : public BASE {
protected:
    void SetUp() override
    {
        BASE::SetUp();
        ASSERT_TRUE(create_global_packets());
        if (!with_world_) return;
        system_ = unit_system_t::get_default();
        g_view_dist.set("1.0");
        world_ = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system_));
        ASSERT_NE(world_, nullptr);
        world_->add_ref();
        server_ = static_cast<resource_server_u*>(resource_server_u::create_instance(system_));
        server_->add_ref();
        server_->set_owned(true);
        world_->resource_server = server_;
        // The world data read from the archive gives way to the test's own.
        delete[] server_->road_looks.data;
        delete[] server_->prefabs.data;
        server_->road_looks.data = new road_look_t[1];
        server_->road_looks.count = 1;
        server_->road_looks[0].real1 = LOOK_WIDTH;
        prefab_folder_ = std::make_unique<mounted_folder_t>("/prefab");
        // Prefab k has k + 2 exits.
        server_->prefabs.data = new prefab_def_t[3];
        server_->prefabs.count = 3;
        for (uint32_t k = 0; k < 3; ++k) {
            const std::string name = "p" + std::to_string(k) + ".pdd";
            prefab_folder_->write(name, prefab_desc_write(prefab_test_junction(k + 2, 1, false)));
            server_->prefabs[int32_t(k)].descriptor.set(prefab_desc_obtain(string(("/prefab/" + name).c_str())));
        }
    }
    void TearDown() override
    {
        if (window_) this->remove(window_);
        if (world_) unit_base_t::release_owned(world_);
        for (unit_base_t* unit : held_) unit_base_t::release_owned(unit);
        unit_system_t::clean_garbage();
        set_current_controller(nullptr);
        destroy_global_packets();
        prefab_folder_.reset();
        BASE::TearDown();
    }

    // The window with the map, made over the world as it stands (its tree rebuilt).
    ui_comp_map_t* open_map()
    {
        if (world_) world_->rebuild_item_trees();
        window_ = this->insert("/ui/map.esc");
        if (!window_) return nullptr;
        this->show(window_);
        this->step();
        return map();
    }
    ui_comp_map_t* map()
    {
        c_item_t* item = BASE::view(window_, 1);
        return item ? static_cast<ui_comp_map_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    template <class T>
    T* own(T* unit)
    {
        unit->add_ref();
        unit->set_owned(true);
        return unit;
    }
    node_item_u* add_node(const vec3_t& position, const vec3_t& direction = vec3_t(1, 0, 0), uint32_t flags = 0)
    {
        auto* node = own(static_cast<node_item_u*>(node_item_u::create_instance(system_)));
        node->position = position;
        node->direction = direction;
        node->node_flags = flags;
        node->save_index = world_->nodes.count;
        world_->nodes.append(node);
        return node;
    }
    template <class T>
    T* add_item(T* item)
    {
        own(item);
        item->save_index = world_->items.count;
        world_->items.append(item);
        return item;
    }
    // An item that only stands at a road's open end; not in the world's array.
    kdop_item_u* stub()
    {
        kdop_item_u* item = own(static_cast<kdop_item_u*>(kdop_item_u::create_instance(system_)));
        held_.push_back(item);
        return item;
    }
    // A road from a to b, node 0's forward edge and node 1's backward edge.
    road_item_u* add_road(node_item_u* a, node_item_u* b, uint32_t flags = 0, uint32_t look = 0)
    {
        auto* road = add_item(static_cast<road_item_u*>(road_item_u::create_instance(system_)));
        road->nodes[0].set(a);
        road->nodes[1].set(b);
        road->road_type = look;
        road->item_flags = flags;
        a->forward_edge.set(road);
        b->backward_edge.set(road);
        road->bounds.extend(a->position);
        road->bounds.extend(b->position);
        return road;
    }
    // A straight road along x, 100 long, centred at x, with items linked at both ends
    // unless told otherwise.
    road_item_u* add_case_road(float x, uint32_t flags = 0, bool is_open_start = false, uint32_t look = 0)
    {
        road_item_u* road = add_road(add_node(vec3_t(x - 50, 0, 0)), add_node(vec3_t(x + 50, 0, 0)), flags, look);
        if (!is_open_start) road->nodes[0].get()->backward_edge.set(stub());
        road->nodes[1].get()->forward_edge.set(stub());
        return road;
    }
    // A prefab of the world's prefab list with nodes at the positions, each node linked to
    // a road of its own (before the node when road_before says so, else after it).
    prefab_item_u* add_prefab(const std::vector<vec3_t>& positions, const std::vector<bool>& road_before,
                              uint32_t flags = 0)
    {
        auto* prefab = add_item(static_cast<prefab_item_u*>(prefab_item_u::create_instance(system_)));
        prefab->prefab = uint32_t(positions.size() - 2);
        prefab->item_flags = flags;
        for (size_t k = 0; k < positions.size(); ++k) {
            node_item_u* node = add_node(positions[k]);
            prefab->nodes[k].set(node);
            prefab->bounds.extend(node->position);
            if (k >= road_before.size()) {
                node->forward_edge.set(prefab);  // no road at this node
                continue;
            }
            node_item_u* far = add_node(positions[k] + vec3_t(0, 0, 100));
            if (road_before[k]) {
                add_road(far, node);
                node->forward_edge.set(prefab);
            } else {
                add_road(node, far);
                node->backward_edge.set(prefab);
            }
        }
        return prefab;
    }

    // Rebuilds the map around (x, 0, 0) with a query of ±300 and lists its quads.
    std::vector<quad_t> quads_at(float x, bool world_map = false, bool detailed = true)
    {
        ui_comp_map_t* m = map();
        m->zoom = 300.0f;
        m->world_map_mode = world_map;
        m->detailed = detailed;
        m->built_centre = vec3_t(MAP_NEVER_BUILT, MAP_NEVER_BUILT, MAP_NEVER_BUILT);
        m->set_position(vec3_t(x, 0, 0), quat_t());
        std::vector<quad_t> quads;
        for (const map_batch_t* batch : m->batches) {
            for (uint32_t v = 0; v < batch->vertex_count; v += 4) {
                quad_t quad = {
                    {batch->positions[v], batch->positions[v + 1], batch->positions[v + 2], batch->positions[v + 3]},
                    batch->colours[v],
                    batch->texcoords[v][0] == 0.5f};
                quads.push_back(quad);
            }
        }
        return quads;
    }
    static std::vector<quad_t> prefab_quads(const std::vector<quad_t>& quads)
    {
        std::vector<quad_t> out;
        for (const quad_t& quad : quads)
            if (quad.is_prefab) out.push_back(quad);
        return out;
    }

    bool with_world_ = true;
    unit_system_t* system_ = nullptr;
    base_ctrl_u* world_ = nullptr;
    resource_server_u* server_ = nullptr;
    c_item_t* window_ = nullptr;
    std::vector<unit_base_t*> held_;
    std::unique_ptr<mounted_folder_t> prefab_folder_;
};

using map_world = map_world_on<ui_harness>;
using map_rebuild = map_world;
using map_roads = map_world;
using map_prefabs = map_world;
using map_batches = map_world;
using map_draw = map_world;

TEST_F(map_rebuild, rebuilds_past_200_and_moves_the_markers_on_any_move_of_the_mini_map)
{
    add_case_road(0.0f);
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->get_class_name(), "ui.comp.map");
    EXPECT_TRUE(near(m->built_centre, vec3_t(MAP_NEVER_BUILT, MAP_NEVER_BUILT, MAP_NEVER_BUILT)));
    EXPECT_TRUE(m->batches.is_empty());
    m->zoom = 900.0f;

    // (move to x, rebuilds)
    const struct {
        float x;
        bool rebuilds;
    } moves[] = {{0.0f, true}, {200.0f, false}, {200.1f, true}, {-0.05f, true}};
    vec3_t built = m->built_centre;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.x);
        m->set_position(vec3_t(move.x, 0, 0), quat_t());
        if (move.rebuilds) built = vec3_t(move.x, 0, 0);
        EXPECT_TRUE(near(m->built_centre, built));
        EXPECT_EQ(m->batches.count, 1u) << "the road lies in every query";
    }

    // The markers: moved when d² > 0.1 against the built centre, not on the world map.
    const float r = 900.0f * 540.0f * 0.0011111111f;
    const float h = 900.0f * 1000.0f * 0.0011111111f;
    m->set_position(vec3_t(100, 0, 50), quat_t());
    EXPECT_TRUE(near(map_circle_vertices()[0], vec3_t(100, 0, 50)));
    EXPECT_TRUE(near(map_circle_vertices()[1], vec3_t(100 + r, -1, 50), 1e-2f));
    EXPECT_TRUE(near(map_circle_vertices()[16],
                     vec3_t(100 + std::cos(15 * 0.20943952f) * r, -1, 50 + std::sin(15 * 0.20943952f) * r), 1e-2f));
    EXPECT_TRUE(near(map_rect_vertices()[0], vec3_t(100 + h, 1, 50 + h), 1e-2f));
    EXPECT_TRUE(near(map_rect_vertices()[3], vec3_t(100 - h, 1, 50 - h), 1e-2f));
    // d² 0.09 from the built centre: the markers stay.
    m->set_position(m->built_centre + vec3_t(0.3f, 0, 0), quat_t());
    EXPECT_TRUE(near(map_circle_vertices()[0], vec3_t(100, 0, 50)));
    m->world_map_mode = true;
    m->set_position(vec3_t(150, 0, 50), quat_t());
    EXPECT_TRUE(near(map_circle_vertices()[0], vec3_t(100, 0, 50))) << "the world map moves no markers";

    // The circle's indices: triangle k is (0, k + 1, k + 2), the last one wraps to 1.
    const uint16_t* indices = map_circle_indices();
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 2);
    EXPECT_EQ(indices[87], 0);
    EXPECT_EQ(indices[88], 30);
    EXPECT_EQ(indices[89], 1);
}

TEST_F(map_roads, flags_and_ends_give_quads_and_colours)
{
    const struct {
        const char* what;
        uint32_t flags;
        bool is_open_start;
        uint32_t look;
        unsigned quads, world_map_quads;
        uint32_t colour;
    } cases[] = {
        {"plain, linked at both ends", 0, false, 0, 1, 1, MAP_ROAD_COLOUR},
        {"terrain", ROAD_TERRAIN, false, 0, 0, 0, 0},
        {"hidden without traffic: not visited", ROAD_HIDDEN_IN_UI_MAP | ROAD_NO_TRAFFIC, false, 0, 0, 0, 0},
        {"hidden", ROAD_HIDDEN_IN_UI_MAP, false, 0, 1, 0, MAP_DARK_ROAD_COLOUR},
        {"nothing before its start", 0, true, 0, 1, 0, MAP_DARK_ROAD_COLOUR},
        {"half road step", ROAD_HALF_STEP, false, 0, 2, 2, MAP_ROAD_COLOUR},
        {"no look", 0, false, NO_LOOK, 0, 0, 0},
    };
    for (unsigned k = 0; k < std::size(cases); ++k)
        add_case_road(float(k) * CASE_SPACING, cases[k].flags, cases[k].is_open_start, cases[k].look);
    ASSERT_NE(open_map(), nullptr);
    for (unsigned k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        const float x = float(k) * CASE_SPACING;
        const std::vector<quad_t> quads = quads_at(x);
        ASSERT_EQ(quads.size(), cases[k].quads);
        for (const quad_t& quad : quads) EXPECT_EQ(quad.colour, cases[k].colour);
        EXPECT_EQ(quads_at(x, true).size(), cases[k].world_map_quads);
    }

    // The plain road's corners: P0 + S0 b, P0 - S0 a, P1 + S1 b, P1 - S1 a with S = (0, 0, 1).
    const std::vector<quad_t> plain = quads_at(0.0f);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(near(plain[0].corners[0], vec3_t(-50, 0, 4)));
    EXPECT_TRUE(near(plain[0].corners[1], vec3_t(-50, 0, -4)));
    EXPECT_TRUE(near(plain[0].corners[2], vec3_t(50, 0, 4)));
    EXPECT_TRUE(near(plain[0].corners[3], vec3_t(50, 0, -4)));
    // The half step meets itself at the curve's middle.
    const float half_x = 5 * CASE_SPACING;
    const std::vector<quad_t> halves = quads_at(half_x);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_TRUE(near(halves[0].corners[2], vec3_t(half_x, 0, 4), 1e-2f));
    EXPECT_TRUE(near(halves[1].corners[0], halves[0].corners[2]));
    EXPECT_TRUE(near(halves[1].corners[1], halves[0].corners[3]));
    EXPECT_TRUE(near(halves[1].corners[3], vec3_t(half_x + 50, 0, -4)));
}

TEST_F(map_roads, half_widths_follow_the_sidewalks_the_world_map_and_the_next_road)
{
    road_item_u* road = add_case_road(0.0f);
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    // (flags, a, b): the first side by 0x300, the second by 0xC00.
    const struct {
        uint32_t flags;
        float a, b;
    } sides[] = {
        {0, 4, 4},
        {ROAD_CITY, 12, 12},
        {ROAD_CITY | 0x100, 16, 12},
        {ROAD_CITY | 0x200, 6, 12},
        {ROAD_CITY | 0x300, 4, 12},
        {ROAD_CITY | 0x400, 12, 16},
        {ROAD_CITY | 0x800, 12, 6},
        {ROAD_CITY | 0xC00, 12, 4},
        {0x300 | 0xC00, 4, 4},  // sidewalks count on city roads only
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.flags);
        road->item_flags = side.flags;
        float a = 0;
        float b = 0;
        ASSERT_TRUE(m->road_half_widths(road, &a, &b));
        EXPECT_FLOAT_EQ(a, side.a);
        EXPECT_FLOAT_EQ(b, side.b);
    }
    m->world_map_mode = true;
    road->item_flags = ROAD_CITY | 0x100;
    for (const auto& zoomed : {std::pair{8500.0f, 60.0f}, {28500.0f, 100.0f}, {48500.0f, 100.0f}, {81000.0f, 100.0f}}) {
        SCOPED_TRACE(zoomed.first);
        m->zoom = zoomed.first;
        float a = 0;
        float b = 0;
        ASSERT_TRUE(m->road_half_widths(road, &a, &b));
        EXPECT_FLOAT_EQ(a, zoomed.second);
        EXPECT_FLOAT_EQ(b, zoomed.second);
    }
    road->road_type = NO_LOOK;
    float a = 1;
    float b = 1;
    EXPECT_FALSE(m->road_half_widths(road, &a, &b));
    EXPECT_EQ(a, 0.0f);
}

TEST_F(map_roads, a_road_ends_as_wide_as_the_road_linked_after_it)
{
    node_item_u* a = add_node(vec3_t(-50, 0, 0));
    node_item_u* b = add_node(vec3_t(50, 0, 0));
    node_item_u* c = add_node(vec3_t(150, 0, 0));
    add_road(a, b);
    add_road(b, c, ROAD_CITY | 0x100);  // widths (16, 12)
    a->backward_edge.set(stub());
    c->forward_edge.set(stub());
    ASSERT_NE(open_map(), nullptr);
    const std::vector<quad_t> quads = quads_at(0.0f);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_TRUE(near(quads[0].corners[0], vec3_t(-50, 0, 4)));
    EXPECT_TRUE(near(quads[0].corners[2], vec3_t(50, 0, 12)));
    EXPECT_TRUE(near(quads[0].corners[3], vec3_t(50, 0, -16)));
}

TEST_F(map_roads, a_map_not_detailed_leaves_city_roads_out_and_pulls_ends_to_the_city)
{
    // Case 0: a road wholly in city areas. Case 1: a road whose end lies in the city.
    add_road(add_node(vec3_t(-50, 0, 0), vec3_t(1, 0, 0), NODE_FLAG_IN_CITY),
             add_node(vec3_t(50, 0, 0), vec3_t(1, 0, 0), NODE_FLAG_IN_CITY), ROAD_IN_CITY_AREA);
    const float x = CASE_SPACING;
    add_road(add_node(vec3_t(x - 50, 0, 0)), add_node(vec3_t(x + 50, 0, 0), vec3_t(1, 0, 0), NODE_FLAG_IN_CITY));
    auto* city = add_item(static_cast<city_item_u*>(city_item_u::create_instance(system_)));
    auto* data = own(static_cast<city_data_u*>(city_data_u::create_instance(system_)));
    held_.push_back(data);
    city->city.set(data);
    city->node.set(add_node(vec3_t(x + 60, 0, 5)));
    city->width = 40.0f;  // x from x + 40 to x + 80
    city->depth = 40.0f;  // z from -15 to 25
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->city_areas.count, 1u);
    EXPECT_FLOAT_EQ(m->city_areas[0].x_min, x + 40);
    EXPECT_FLOAT_EQ(m->city_areas[0].x_max, x + 80);
    EXPECT_FLOAT_EQ(m->city_areas[0].z_max, 25);
    EXPECT_FLOAT_EQ(m->city_areas[0].z_min, -15);

    EXPECT_EQ(quads_at(0.0f, false, true).size(), 1u);
    EXPECT_EQ(quads_at(0.0f, false, false).size(), 0u);
    const std::vector<quad_t> pulled = quads_at(x, false, false);
    ASSERT_EQ(pulled.size(), 1u);
    EXPECT_TRUE(near(pulled[0].corners[0], vec3_t(x - 50, 0, 4)));
    EXPECT_TRUE(near(pulled[0].corners[2], vec3_t(x + 60, 0, 9)));
    EXPECT_TRUE(near(pulled[0].corners[3], vec3_t(x + 60, 0, 1)));
    EXPECT_TRUE(near(quads_at(x, false, true)[0].corners[2], vec3_t(x + 50, 0, 4)));

    // The first area containing the point, bounds included.
    m->city_areas.clear();
    m->city_areas.append(map_city_area_t{0, 10, 10, 0});
    m->city_areas.append(map_city_area_t{5, 25, 30, 5});
    const struct {
        vec3_t point, found;
    } finds[] = {
        {vec3_t(10, 7, 10), vec3_t(5, 0, 5)},       // on the first's corner
        {vec3_t(0, 0, 0), vec3_t(5, 0, 5)},         // on its other corner
        {vec3_t(20, 0, 20), vec3_t(15, 0, 17.5f)},  // only in the second
        {vec3_t(30, 3, 0), vec3_t(30, 3, 0)},       // in none: unchanged
    };
    for (const auto& find : finds) EXPECT_TRUE(near(m->find_city_area(find.point), find.found));
}

TEST_F(map_prefabs, node_pairs_edges_and_flags)
{
    // (nodes, roads before their node, flags, prefab quads, detailed)
    const struct {
        const char* what;
        unsigned nodes;
        std::vector<bool> road_before;
        uint32_t flags;
        bool detailed;
        unsigned quads;
    } cases[] = {
        {"two nodes: (0, 1)", 2, {true, false}, 0, true, 1},
        {"two nodes linked the other way", 2, {false, true}, 0, true, 1},
        {"three nodes: (0, 2), (1, 2), (1, 0)", 3, {true, false, false}, 0, true, 3},
        {"four nodes: (0, 2), (1, 3)", 4, {true, false, true, false}, 0, true, 2},
        {"nodes 1 and 2 without a road: nothing", 3, {true}, 0, true, 0},
        {"not shown in the UI map", 2, {true, false}, 0x20000, true, 0},
        {"in a city, not detailed", 2, {true, false}, 0x100000, false, 0},
        {"in a city, detailed", 2, {true, false}, 0x100000, true, 1},
    };
    for (unsigned k = 0; k < std::size(cases); ++k) {
        const float x = float(k) * CASE_SPACING;
        std::vector<vec3_t> positions;
        for (unsigned n = 0; n < cases[k].nodes; ++n)
            positions.push_back(vec3_t(x - 10 + 20 * (n % 2), 0, 10 * (n / 2)));
        add_prefab(positions, cases[k].road_before, cases[k].flags);
    }
    ASSERT_NE(open_map(), nullptr);
    for (unsigned k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        const std::vector<quad_t> quads = prefab_quads(quads_at(float(k) * CASE_SPACING, false, cases[k].detailed));
        EXPECT_EQ(quads.size(), cases[k].quads);
        for (const quad_t& quad : quads) EXPECT_EQ(quad.colour, MAP_ROAD_COLOUR);
    }
    // Road before A: (E+, E-); road after B: (E+, E-). Then the other way round.
    const std::vector<quad_t> forward = prefab_quads(quads_at(0.0f));
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_TRUE(near(forward[0].corners[0], vec3_t(-10, 0, 4)));
    EXPECT_TRUE(near(forward[0].corners[1], vec3_t(-10, 0, -4)));
    EXPECT_TRUE(near(forward[0].corners[2], vec3_t(10, 0, 4)));
    EXPECT_TRUE(near(forward[0].corners[3], vec3_t(10, 0, -4)));
    const std::vector<quad_t> backward = prefab_quads(quads_at(CASE_SPACING));
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_TRUE(near(backward[0].corners[0], vec3_t(CASE_SPACING - 10, 0, -4)));
    EXPECT_TRUE(near(backward[0].corners[1], vec3_t(CASE_SPACING - 10, 0, 4)));
    EXPECT_TRUE(near(backward[0].corners[2], vec3_t(CASE_SPACING + 10, 0, -4)));
    EXPECT_TRUE(near(backward[0].corners[3], vec3_t(CASE_SPACING + 10, 0, 4)));
}

TEST_F(map_prefabs, a_pair_reaching_a_node_without_a_road_keeps_the_earlier_quads)
{
    // Three nodes: (0, 2) has roads, (1, 2) reaches node 1, which has none.
    const std::vector<vec3_t> positions = {vec3_t(-10, 0, 0), vec3_t(10, 0, 0), vec3_t(0, 0, 10)};
    prefab_item_u* prefab = add_prefab(positions, {true, false, false});
    // Take node 1's road away.
    node_item_u* node1 = prefab->nodes[1].get();
    node1->forward_edge.reset();
    node1->forward_edge.set(prefab);
    node1->backward_edge.reset();
    ASSERT_NE(open_map(), nullptr);
    const std::vector<quad_t> quads = prefab_quads(quads_at(0.0f));
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_TRUE(near(quads[0].corners[0], vec3_t(-10, 0, 4)));
    EXPECT_TRUE(near(quads[0].corners[2], vec3_t(0, 0, 14)));
    EXPECT_TRUE(near(quads[0].corners[3], vec3_t(0, 0, 6)));
}

TEST_F(map_batches, whole_quads_fill_a_batch_of_1213_and_the_next_starts_another)
{
    // Two clusters of short roads: 1213 at x 100000 and 1214 at x 200000.
    for (const auto& cluster : {std::pair{100000.0f, 1213u}, {200000.0f, 1214u}}) {
        for (unsigned k = 0; k < cluster.second; ++k) {
            const vec3_t at(cluster.first + float(k % 40) * 5.0f, 0, float(k / 40) * 5.0f);
            add_road(add_node(at), add_node(at + vec3_t(1, 0, 0)));
        }
    }
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(quads_at(100000.0f).size(), 1213u);
    ASSERT_EQ(m->batches.count, 1u);
    EXPECT_EQ(m->batches[0]->vertex_count, MAP_BATCH_VERTICES);
    EXPECT_EQ(m->batches[0]->index_count, MAP_BATCH_INDICES);
    const map_batch_t* full = m->batches[0];
    for (uint32_t q = 0; q < MAP_BATCH_QUADS; ++q) {
        const uint16_t v = uint16_t(4 * q);
        const uint16_t expected[6] = {
            v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
        for (unsigned i = 0; i < 6; ++i) ASSERT_EQ(full->indices[6 * q + i], expected[i]) << q;
    }

    EXPECT_EQ(quads_at(200000.0f).size(), 1214u);
    ASSERT_EQ(m->batches.count, 2u);
    EXPECT_EQ(m->batches[0]->vertex_count, MAP_BATCH_VERTICES);
    EXPECT_EQ(m->batches[1]->vertex_count, 4u);
    EXPECT_EQ(m->batches[1]->index_count, 6u);
    for (const map_batch_t* batch : m->batches) {
        ASSERT_NE(batch->proto, nullptr);
        EXPECT_EQ(batch->proto->parameter_packets, pp_array_default);
        EXPECT_NE(batch->proto->material, nullptr);
    }

    // A full batch takes no more quads.
    map_batch_t* batch = m->batches[0];
    const float uv[4][2] = {};
    EXPECT_FALSE(batch->has_room());
    EXPECT_FALSE(batch->add_quad(0, uv));
    EXPECT_EQ(batch->vertex_count, MAP_BATCH_VERTICES);

    // destroy lets every proto go: a reference of the test's own is the last one left.
    std::vector<r_proto_t*> protos = {m->circle_proto, m->background_proto, m->rect_proto, m->map_3d_proto};
    for (const map_batch_t* batch : m->batches) protos.push_back(batch->proto);
    for (r_proto_t* proto : protos) {
        ASSERT_NE(proto, nullptr);
        proto->add_ref();
    }
    remove(window_);
    window_ = nullptr;
    for (r_proto_t* proto : protos) {
        EXPECT_EQ(proto->ref_count, 1u);
        proto->release();
    }
}

TEST(world_map_camera, clamps_into_the_bounds_of_the_zoom_level)
{
    const struct {
        unsigned level;
        vec3_t point, clamped;
    } cases[] = {
        {0, vec3_t(1234, 7, -999), vec3_t(0, 7, 0)},
        {1, vec3_t(30000, 5, 20000), vec3_t(24000, 5, 13000)},
        {1, vec3_t(-30000, 5, -20000), vec3_t(-21000, 5, -12000)},
        {2, vec3_t(100, 1, -100), vec3_t(100, 1, -100)},
        {3, vec3_t(-60000, 0, 0), vec3_t(-58000, 0, 0)},
        {3, vec3_t(0, 0, 40000), vec3_t(0, 0, 38000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        zoom_level = c.level;
        vec3_t point = c.point;
        clamp_world_map_camera(point);
        EXPECT_TRUE(near(point, c.clamped));
    }
    zoom_level = 0;
}

// Whether a material item holds a material read from its file (not the stand-in of one
// that is missing).
bool is_found_material(c_item_t* item)
{
    if (!item) return false;
    c_item_lock_t access(item);
    const auto* data = static_cast<const material_t*>(access.get_data());
    return data && !data->is_not_found;
}

// The protos a queue holds, in order.
std::vector<r_proto_t*> queued(const ui_comp_map_t* m)
{
    r_queue_t* queue = gfx_queue_alloc();
    m->queue_protos(queue);
    std::vector<r_proto_t*> protos(gfx_queue_proto_array(queue)->begin(), gfx_queue_proto_array(queue)->end());
    gfx_queue_flush(queue);
    gfx_queue_free(queue);
    return protos;
}

TEST_F(map_draw, queues_its_shapes_then_its_batches_in_its_own_viewport_and_camera)
{
    add_case_road(0.0f);
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    m->set_position(vec3_t(0, 0, 0), quat_t());
    ASSERT_EQ(m->batches.count, 1u);
    EXPECT_EQ(queued(m),
              (std::vector<r_proto_t*>{m->rect_proto, m->circle_proto, m->background_proto, m->batches[0]->proto}));
    m->world_map_mode = true;
    EXPECT_EQ(queued(m), (std::vector<r_proto_t*>{m->map_3d_proto, m->batches[0]->proto}));
    m->world_map_mode = false;

    // The viewport the UI context holds, and the stacks, are as they were after a draw.
    viewport_t ui_view;
    ui_view.rect = rect_t{1, 2, 3, 4};
    context()->set_query_answer(R_QUERY_VIEWPORT, ui_view);
    const mat4_t world_before = gfx_world_matrix();
    const mat4_t camera_before = gfx_camera_matrix();
    const viewport_t view_before = gfx_view_get();
    m->zoom = 900.0f;
    r_context_t* const ui_before = ui_context();
    set_ui_context(render_context());
    const size_t calls_before = context()->calls.strings().size();
    m->draw(nullptr);
    const std::vector<fake_call_t>& calls = context()->calls.calls;
    ASSERT_GT(calls.size(), calls_before);
    std::vector<viewport_t> viewports;
    for (size_t k = calls_before; k < calls.size(); ++k)
        if (calls[k].name == "viewport") viewports.push_back(calls[k].record_as<viewport_t>());
    ASSERT_GE(viewports.size(), 2u);
    EXPECT_FLOAT_EQ(viewports.front().near_distance, 200.0f);
    EXPECT_FLOAT_EQ(viewports.front().far_distance, 1100.0f);
    EXPECT_FLOAT_EQ(viewports.front().fov, 70.0f);
    EXPECT_EQ(viewports.back().rect.left, 1.0f);
    EXPECT_EQ(viewports.back().rect.right, 2.0f);
    EXPECT_EQ(viewports.back().near_distance, 0.0f);
    EXPECT_EQ(std::memcmp(&gfx_world_matrix(), &world_before, sizeof(mat4_t)), 0);
    EXPECT_EQ(std::memcmp(&gfx_camera_matrix(), &camera_before, sizeof(mat4_t)), 0);
    EXPECT_EQ(std::memcmp(&gfx_view_get().rect, &view_before.rect, sizeof(rect_t)), 0);
    EXPECT_EQ(gfx_view_get().far_distance, view_before.far_distance);
    // The main camera packet stands at the camera point, zoom above the centre.
    const mat4_t& eye_to_world = pp_global_camera->matrix_inv;
    EXPECT_TRUE(near(vec3_t(eye_to_world[3], eye_to_world[7], eye_to_world[11]), vec3_t(0, 900, 0)));

    // Hidden: nothing at all.
    m->show(false);
    const size_t hidden_before = context()->calls.strings().size();
    m->draw(nullptr);
    EXPECT_EQ(context()->calls.strings().size(), hidden_before);
    set_ui_context(ui_before);
}

class map_without_world : public map_world {
protected:
    map_without_world() { with_world_ = false; }
};

TEST_F(map_without_world, has_no_areas_and_no_roads_but_draws_its_shapes)
{
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->city_areas.is_empty());
    m->set_position(vec3_t(0, 0, 0), quat_t());
    EXPECT_TRUE(m->batches.is_empty());
    EXPECT_TRUE(near(m->built_centre, vec3_t(0, 0, 0)));
    EXPECT_EQ(queued(m), (std::vector<r_proto_t*>{m->rect_proto, m->circle_proto, m->background_proto}));
    for (r_proto_t* proto : queued(m)) {
        ASSERT_NE(proto, nullptr);
        EXPECT_TRUE(is_found_material(proto->material));
        EXPECT_EQ(proto->parameter_packets, pp_array_default);
    }
    EXPECT_TRUE(is_found_material(m->map_3d_proto->material));
    EXPECT_TRUE(is_found_material(m->road_material.get_item()));
}

// The mini map drawn by the "gl" driver, looking straight down: a crossing, a road of half
// steps linked at both ends, a hidden road and a city road open at both ends (both dark).
class map_screen : public map_world_on<ui_screen_harness> {};

TEST_F(map_screen, the_mini_map_matches_its_reference)
{
    // A prefab of four nodes at the origin, a road leaving each of them.
    add_prefab({vec3_t(-20, 0, -20), vec3_t(20, 0, -20), vec3_t(20, 0, 20), vec3_t(-20, 0, 20)},
               {true, false, true, false});
    add_case_road(0.0f, ROAD_HALF_STEP);
    add_road(add_node(vec3_t(-300, 0, 150)), add_node(vec3_t(300, 0, 200)), ROAD_HIDDEN_IN_UI_MAP);
    add_road(add_node(vec3_t(100, 0, -300)), add_node(vec3_t(150, 0, 300), vec3_t(0, 0, 1)), ROAD_CITY);
    ui_comp_map_t* m = open_map();
    ASSERT_NE(m, nullptr);
    m->zoom = 400.0f;
    const float half = 0.70710678f;
    m->set_position(vec3_t(0, 0, 0), quat_t(half, half, 0, 0));  // looking straight down
    step();
    expect_screenshot("map_mini");
}

}  // namespace
}  // namespace zelvo
