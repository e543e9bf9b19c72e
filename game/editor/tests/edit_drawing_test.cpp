// The editor's drawing: the start marker and background protos, the scene through a
// recording render queue and the debug lines by camera, zoom, tool and edge state, the
// icons and city labels in the markup buffers, and the top camera's view volume.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/editor/edit_cameras.h"
#include "game/editor/edit_icons.h"
#include "game/editor/edit_view_volume.h"
#include "game/editor/tests/edit_world.h"
#include "game/game_vars.h"
#include "game/management/scene_frame.h"
#include "game/render/support/debug_lines.h"
#include "game/world/roads/road_editor_views.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/segment.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/c_item_lock.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// A point item, mission point or cut plane of the test: a type and up to two nodes.
class marked_item_u : public kdop_item_u {
    ZX_UNIT(marked_item_u, kdop_item_u);
    explicit marked_item_u(unit_system_t* system) : kdop_item_u(system) {}
    uint32_t get_type() const override { return type; }
    uint32_t get_node_count() const override { return count; }
    node_item_u* get_node(uint32_t k) const override { return k < count ? slots[k].get() : nullptr; }
    uint32_t type = ITEM_TYPE_NO_WEATHER;
    uint32_t count = 0;
    unit_ref_t<node_item_u> slots[2];
};
ZX_UNIT_DEFINE(marked_item_u);

// A model template that notes where its preview is drawn.
class previewed_item_u : public kdop_item_u {
    ZX_UNIT(previewed_item_u, kdop_item_u);
    explicit previewed_item_u(unit_system_t* system) : kdop_item_u(system) {}
    uint32_t get_type() const override { return ITEM_TYPE_MODEL; }
    // Nothing is drawn. The position is copied at the moment of the call, so the test can tell
    // where the editor had put the node by then; (-1, -1, -1) stands for no node.
    void draw_preview() override { previews.push_back(node ? node->position : vec3_t(-1, -1, -1)); }
    node_item_u* node = nullptr;
    std::vector<vec3_t> previews;
};
ZX_UNIT_DEFINE(previewed_item_u);

namespace {

// The tests tell lines apart by colour alone. The line of an edge under construction shares
// HOVERED with the cross of the hovered node, so a count of that colour may hold both.
constexpr uint32_t HOVERED = 0xFF6464FFu;
constexpr uint32_t START_NODE = 0xFFF05050u;
constexpr uint32_t PLAIN_NODE = 0xFFE010E0u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

struct line_t {
    vec3_t a, b;
    uint32_t colour;
};

// The rectangle is left, right, bottom, top with y growing downwards, the order of the viewport's
// rect as well.
struct icon_t {
    std::string material;
    float rect[4];
};

bool near(const vec3_t& a, const vec3_t& b, float within = 1e-3f)
{
    return std::fabs(a.x - b.x) <= within && std::fabs(a.y - b.y) <= within && std::fabs(a.z - b.z) <= within;
}

class edit_drawing : public edit_world {
protected:
    void SetUp() override
    {
        edit_world::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function only, so it is
        // asked about here before the editor is started.
        if (HasFatalFailure() || IsSkipped()) return;
        // The view the game's start-up gives the process: the 1024 x 768 window, 57
        // degrees, from 1 m.
        viewport_t view;
        view.rect = rect_t{0.0f, 1024.0f, 768.0f, 0.0f};
        view.near_distance = 1.0f;
        view.far_distance = 3500.0f;
        view.fov = 57.0f;
        view.ortho_rect = view.rect;
        game_process_->set_view_desc(view);
        ASSERT_NE(start_editor(), nullptr);
        // The qualified names call edit_ctrl_u's own versions, even where the editor's class
        // overrides them. The protos must exist before the loop below reads their materials.
        editor->edit_ctrl_u::build_protos();
        editor->edit_ctrl_u::rebuild_start_marker();
        ASSERT_NE(editor->start_marker_proto, nullptr);
        ASSERT_NE(editor->background_proto, nullptr);
        queue = gfx_queue_alloc();
        // Both protos' effects are pointed at a queue of the test's own, so whatever the scene
        // queues for them can be read back in draw.
        for (r_proto_t* proto : {editor->start_marker_proto, editor->background_proto}) {
            ASSERT_TRUE(proto->material && is_material_item(proto->material));
            c_item_lock_t access(proto->material);
            const auto* material = static_cast<const material_t*>(access.get_data());
            ASSERT_TRUE(material && material->effect) << "the sample materials and their effect";
            effects.push_back(material->effect);
            saved_queues.push_back(material->effect->queue);
            material->effect->queue = queue;
        }
        g_colbox.set("0");
        // What start-up recorded is dropped, so a test that counts log lines sees those of its own
        // calls.
        take_calls();
        take_log();
    }

    void TearDown() override
    {
        // The icon and view volume tests begin a frame and leave it open, so the view is popped
        // here, while the fixture still stands.
        end_frame();
        if (queue) {
            gfx_queue_flush(queue);
            for (size_t i = 0; i < effects.size(); ++i) effects[i]->queue = saved_queues[i];
            gfx_queue_free(queue);
        }
        debug_lines_clear();
        g_colbox.set("0");
        edit_world::TearDown();
    }

    // The top camera at zoom, over (0, 0).
    void top_view(float zoom)
    {
        editor->switch_camera(EDIT_CAMERA_TOP);
        editor->top_camera->zoom = zoom;
        editor->top_camera->apply_height(vec3_t(0, 0, 0));
    }

    // The scene frame of the current camera begun, as the game's frame and the editor's
    // render begin it: the process's view on the view stack, then the camera.
    void begin_frame()
    {
        // An open frame is closed first, so two calls in a row leave one view on the stack and not
        // two.
        end_frame();
        edit_camera_u* camera = editor->camera;
        ASSERT_NE(camera, nullptr);
        viewport_t view;
        game_process_->get_view_desc(&view);
        set_projection_packets(&view, render_context());
        gfx_view_push(&view);
        is_view_pushed = true;
        begin_scene_frame(render_context(), 0.0f, camera->placement, editor->environment);
        camera->view_changed = true;
        camera->prepare_render();
    }

    void end_frame()
    {
        // With the flag, a second call does nothing, and each push is matched by one pop.
        if (is_view_pushed) gfx_view_pop();
        is_view_pushed = false;
    }

    // One draw_scene: the lines it queued and the protos of the recording queue.
    void draw()
    {
        begin_frame();
        // Lines and protos left from earlier work are dropped before the scene is drawn, so the
        // two lists below hold this draw alone.
        debug_lines_clear();
        gfx_queue_flush(queue);
        editor->edit_ctrl_u::draw_scene();
        lines.clear();
        debug_lines_visit(
            [](void* user, const vec3_t* points, unsigned count, uint32_t colour) {
                // A polyline of count points becomes count - 1 separate lines: three points give
                // two. Writing i + 1 < count, not i < count - 1, keeps zero points from wrapping
                // round in unsigned arithmetic.
                for (unsigned i = 0; i + 1 < count; ++i)
                    static_cast<std::vector<line_t>*>(user)->push_back({points[i], points[i + 1], colour});
            },
            &lines);
        debug_lines_clear();
        queued.clear();
        // The pointers are copied out before the flush empties the queue; is_queued then searches
        // the copy.
        for (unsigned i = 0; i < queue->get_count(); ++i) queued.push_back(queue->get_data()[i]);
        gfx_queue_flush(queue);
        end_frame();
    }

    bool is_queued(const r_proto_t* proto) const
    {
        for (const r_proto_t* p : queued)
            if (p == proto) return true;
        return false;
    }

    size_t lines_of(uint32_t colour) const
    {
        size_t n = 0;
        for (const line_t& line : lines) n += line.colour == colour;
        return n;
    }

    // The icon buffer's items with the material each draws with.
    std::vector<icon_t> icons() const
    {
        std::vector<icon_t> out;
        pml_buffer_t* buffer = editor->icon_buffer;
        std::string material;
        // Items lie end to end with different lengths, so each one's size() leads to the next. An
        // item without a name draws with the material last named, which is why material is kept
        // across the loop.
        for (char* at = buffer->get_memory(); at < buffer->get_end();) {
            auto* item = reinterpret_cast<pml_item_t*>(at);
            if (item->name_length) material = item->name();
            EXPECT_EQ(item->kind, PML_ITEM_IMAGE);
            out.push_back({material, {item->rect[0], item->rect[1], item->rect[2], item->rect[3]}});
            at += item->size();
        }
        return out;
    }

    size_t icons_of(edit_icon_kind_t kind) const
    {
        size_t n = 0;
        for (const icon_t& icon : icons()) n += icon.material == edit_icon_material(kind);
        return n;
    }

    node_item_u* node_at(const vec3_t& position)
    {
        unit_ref_t<node_item_u> node;
        editor->find_or_create_node(&node, position);
        return node.get();
    }

    road_item_u* road(node_item_u* a, node_item_u* b)
    {
        // A negative index means that nothing was created; the caller then gets null, which the
        // tests assert on. The list's pointer is first taken back to kdop_item_u, so that
        // dynamic_cast can check for a road.
        const int32_t index = editor->create_item_between(a, b, ITEM_TYPE_ROAD);
        EXPECT_GE(index, 0);
        return index >= 0 ? dynamic_cast<road_item_u*>(static_cast<kdop_item_u*>(editor->items.data[index])) : nullptr;
    }

    // An item of type over the nodes, held by the world's items.
    marked_item_u* marked(uint32_t type, std::vector<node_item_u*> over)
    {
        auto* item = static_cast<marked_item_u*>(marked_item_u::create_instance(unit_system_t::get_default()));
        item->add_ref();
        item->set_owned(true);
        item->type = type;
        // At most two nodes may be passed, as the item has two slots; the loop writes one for
        // each.
        item->count = uint32_t(over.size());
        for (uint32_t k = 0; k < item->count; ++k) item->slots[k].set(over[k]);
        editor->items.append(item);
        return item;
    }

    // Two roads a -> b -> c along x, 20 m apart, drawn once so their segments are visible.
    void lay_two_roads()
    {
        // The direction matters: a begins the first road, b ends it and begins the second, c only
        // ends. So a and b draw as start nodes and c as a plain one.
        a = node_at(vec3_t(-20, 0, 0));
        b = node_at(vec3_t(0, 0, 0));
        c = node_at(vec3_t(20, 0, 0));
        first = road(a, b);
        second = road(b, c);
        ASSERT_TRUE(first && second);
        editor->clear_selection();
        draw();
    }

    r_queue_t* queue = nullptr;
    bool is_view_pushed = false;
    std::vector<effect_u*> effects;
    std::vector<r_queue_t*> saved_queues;
    std::vector<line_t> lines;
    std::vector<r_proto_t*> queued;
    node_item_u* a = nullptr;
    node_item_u* b = nullptr;
    node_item_u* c = nullptr;
    road_item_u* first = nullptr;
    road_item_u* second = nullptr;
};

// --- protos --------------------------------------------------------------------------------

// The position and texture streams and the indices as the proto's packets give them.
template <unsigned N>
const void* stream_of(const r_fibre_table_t<N>* table, unsigned fibre, const r_packet_t* packet)
{
    // fetch gives the place of a value, and that value is the stream's address. It is read out
    // before scratch goes out of scope, so the address returned does not depend on scratch.
    uintptr_t scratch = 0;
    return reinterpret_cast<const void*>(*table->fibres[fibre].fetch(&scratch, packet));
}

TEST_F(edit_drawing, the_start_marker_is_a_2_m_box_on_the_start_position_rebuilt_when_it_moves)
{
    const r_proto_t* proto = editor->start_marker_proto;
    const r_packet_t* vertices = proto->vpacket[0];
    const r_packet_t* indices = proto->ipacket;
    ASSERT_TRUE(vertices && indices);
    EXPECT_EQ(proto->parameter_packets, static_cast<array_t<unit_base_t*>*>(pp_array_fixed_light));
    EXPECT_STREQ(proto->material->get_name(), "/material/editor/startpos.mat");
    ASSERT_EQ(vertices->vertex_fibres->count(vertices), 8u);
    ASSERT_EQ(indices->index_fibres->count(indices), 36u);
    const auto* corners = static_cast<const vec3_t*>(stream_of(vertices->vertex_fibres, 0, vertices));
    // The same address means that a rebuild is visible through corners without fetching the stream
    // again; the loop at the end of the test relies on it.
    EXPECT_EQ(corners, editor->start_marker_corners) << "the packets read the controller's corners";
    const auto* uv = static_cast<const float(*)[2]>(stream_of(vertices->vertex_fibres, 8, vertices));
    // An upper corner keeps the u of the corner below it and has v turned round: corner 0 has (0,
    // 0) and corner 4 above it (0, 1).
    const float expected_uv[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_EQ(uv[k][0], expected_uv[k][0]) << k;
        EXPECT_EQ(uv[k][1], expected_uv[k][1]) << k;
    }
    const auto* index = static_cast<const uint16_t*>(stream_of(indices->index_fibres, 0, indices));
    // Six indices for each face: corners 0 to 3 make the bottom, then comes one side, 4 to 7 make
    // the top, then come the other three sides.
    const std::vector<uint16_t> expected_indices = {3, 0, 2, 2, 0, 1, 0, 4, 1, 1, 4, 5, 4, 7, 5, 5, 7, 6,
                                                    2, 6, 3, 3, 6, 7, 1, 5, 2, 2, 5, 6, 3, 7, 0, 0, 7, 4};
    EXPECT_EQ(std::vector<uint16_t>(index, index + 36), expected_indices);

    // The start position is the centre of the bottom face. For (100, 5, -40) the first corner is
    // (99, 5, -39), the third (101, 5, -41), and the top lies at y = 7. The remaining corners are
    // combined from these three.
    const struct {
        vec3_t start;
        vec3_t first, third, upper_first;
    } cases[] = {
        {{0, 0, 0}, {-1, 0, 1}, {1, 0, -1}, {-1, 2, 1}},
        {{100, 5, -40}, {99, 5, -39}, {101, 5, -41}, {99, 7, -39}},
    };
    for (const auto& c : cases) {
        editor->start_position = c.start;
        editor->edit_ctrl_u::rebuild_start_marker();
        EXPECT_TRUE(near(corners[0], c.first));
        EXPECT_TRUE(near(corners[1], vec3_t(c.third.x, c.first.y, c.first.z)));
        EXPECT_TRUE(near(corners[2], c.third));
        EXPECT_TRUE(near(corners[3], vec3_t(c.first.x, c.first.y, c.third.z)));
        EXPECT_TRUE(near(corners[4], c.upper_first));
        EXPECT_TRUE(near(corners[6], vec3_t(c.third.x, c.upper_first.y, c.third.z)));
    }
}

TEST_F(edit_drawing, the_background_map_is_a_9_by_9_grid_of_384_indices_in_row_order)
{
    const r_proto_t* proto = editor->background_proto;
    const r_packet_t* vertices = proto->vpacket[0];
    const r_packet_t* indices = proto->ipacket;
    ASSERT_TRUE(vertices && indices);
    EXPECT_STREQ(proto->material->get_name(), "/material/editor/bcgmap.mat");
    // Eight cells each way need 9 x 9 = 81 vertices, and 64 cells of two triangles need 64 x 6 =
    // 384 indices.
    ASSERT_EQ(vertices->vertex_fibres->count(vertices), 81u);
    ASSERT_EQ(indices->index_fibres->count(indices), 384u);
    const auto* grid = static_cast<const vec3_t*>(stream_of(vertices->vertex_fibres, 0, vertices));
    const auto* uv = static_cast<const float(*)[2]>(stream_of(vertices->vertex_fibres, 8, vertices));
    const auto* index = static_cast<const uint16_t*>(stream_of(indices->index_fibres, 0, indices));
    // Vertices run along x first: number = row * 9 + column. One step is 160000 / 8 = 20000 in x
    // and 81600 / 8 = 10200 in z, so vertex 1 is at x = -60000 and vertex 9 at z = -30600. The
    // texture moves by 1/8, which a float holds exactly, hence the plain comparison.
    const struct {
        unsigned vertex;
        vec3_t position;
        float u, v;
    } points[] = {{0, {-80000, -15, -40800}, 0, 0},
                  {80, {80000, -15, 40800}, 1, 1},
                  {1, {-60000, -15, -40800}, 0.125f, 0},
                  {9, {-80000, -15, -30600}, 0, 0.125f}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.vertex);
        EXPECT_TRUE(near(grid[p.vertex], p.position));
        EXPECT_EQ(uv[p.vertex][0], p.u);
        EXPECT_EQ(uv[p.vertex][1], p.v);
    }
    // Cells (0, 0), (0, 1) and (1, 0): the second row begins after the eight of the first.
    const std::vector<uint16_t> cells[] = {{0, 10, 9, 0, 1, 10}, {1, 11, 10, 1, 2, 11}, {9, 19, 18, 9, 10, 19}};
    // A cell whose first vertex is v has the indices v, v + 10, v + 9, v, v + 1, v + 10. The
    // second row starts at 8 cells x 6 = 48 with v = 9.
    const unsigned at[] = {0, 6, 48};
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<uint16_t>(index + at[k], index + at[k] + 6), cells[k]) << at[k];
    // The last cell starts at vertex 7 * 9 + 7 = 70, and its last index is 70 + 10.
    EXPECT_EQ(index[383], 80u);
}

// --- the scene ------------------------------------------------------------------------------

TEST_F(edit_drawing, what_is_drawn_by_camera_zoom_tool_and_edge_state)
{
    lay_two_roads();
    // The zooms probe the limits: crosses and node icons show at 0.05 and are gone at exactly 0.2,
    // while the start marker is still there at 0.2 and gone at 0.35. The free camera shows the
    // marker but neither crosses nor node icons.
    const struct {
        const char* what;
        bool is_top;
        float zoom;
        uint32_t tool;
        uint32_t edge_state;
        bool crosses, node_icons, start_marker, edge_line;
    } cases[] = {
        {"top camera close", true, 0.05f, EDIT_TOOL_NONE, 0, true, true, true, false},
        {"zoom exactly 0.2", true, 0.2f, EDIT_TOOL_NONE, 0, false, false, true, false},
        {"zoom 0.35: no start marker", true, 0.35f, EDIT_TOOL_NONE, 0, false, false, false, false},
        {"free camera", false, 0.0f, EDIT_TOOL_NONE, 0, false, false, true, false},
        {"an edge under construction", true, 0.05f, EDIT_TOOL_NEW_ITEM, 1, true, true, true, true},
        {"the edge line needs the place tool", true, 0.05f, EDIT_TOOL_MOVE_ITEM, 1, true, true, true, false},
    };
    editor->hovered_node.set(c);
    editor->selection.resize(0);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.is_top) {
            top_view(k.zoom);
        } else {
            editor->switch_camera(EDIT_CAMERA_FREE);
            editor->free_camera->placement.position = vec3_t(0, 30, 100);
        }
        editor->tool = k.tool;
        editor->edge_state = k.edge_state;
        editor->edge_start.set(k.edge_state ? a : nullptr);
        editor->cursor_point = vec3_t(5, 0, 5);
        draw();
        // Every node of both roads: a begins the first, b (shared) the second, c ends it.
        EXPECT_EQ(lines_of(START_NODE), k.crosses ? 3u * 3 : 0u);
        EXPECT_EQ(lines_of(HOVERED) - (k.edge_line ? 1u : 0u), k.crosses ? 3u : 0u) << "c is hovered";
        EXPECT_EQ(icons_of(EDIT_ICON_START), k.node_icons ? 2u : 0u) << "a, and b once, with the road it begins";
        EXPECT_EQ(icons_of(EDIT_ICON_PLAIN), k.node_icons ? 1u : 0u) << "c";
        EXPECT_EQ(icons_of(EDIT_ICON_SELECTED), 1u) << "the hovered node at any camera";
        EXPECT_EQ(is_queued(editor->start_marker_proto), k.start_marker);
        EXPECT_FALSE(is_queued(editor->background_proto));
        if (k.edge_line) {
            // The line runs from a at (-20, 0, 0) to the cursor at (5, 0, 5), with both ends
            // raised by 2.15.
            bool found = false;
            for (const line_t& line : lines)
                found |= line.colour == HOVERED && near(line.a, vec3_t(-20, 2.15f, 0)) && near(line.b, vec3_t(5, 2.15f, 5));
            EXPECT_TRUE(found) << "from the first node to the cursor, 2.15 m up";
        }
    }
}

TEST_F(edit_drawing, a_node_cross_is_an_x_of_0_2_m_with_a_3_m_direction_line_and_its_colour)
{
    lay_two_roads();
    top_view(0.05f);
    editor->hovered_node.set(b);
    draw();
    const vec3_t p = a->position + vec3_t(0, 0.15f, 0);
    // Two diagonals of a 0.2 m square, raised 0.15 m, and a line along the node's direction. The
    // three may come in any order, but each with its ends as given.
    const line_t expected[] = {{p + vec3_t(-0.1f, 0, -0.1f), p + vec3_t(0.1f, 0, 0.1f), START_NODE},
                               {p + vec3_t(-0.1f, 0, 0.1f), p + vec3_t(0.1f, 0, -0.1f), START_NODE},
                               {p, p + a->direction * 3.0f, START_NODE}};
    for (const line_t& want : expected) {
        bool found = false;
        for (const line_t& line : lines) found |= line.colour == want.colour && near(line.a, want.a) && near(line.b, want.b);
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(lines_of(HOVERED), 2u * 3) << "the hovered node b in both its roads";
    EXPECT_EQ(lines_of(PLAIN_NODE), 3u) << "c: no start flag";
    EXPECT_EQ(lines_of(START_NODE), 3u) << "a";
}

TEST_F(edit_drawing, the_preview_the_band_the_quad_and_the_background_when_asked_for)
{
    lay_two_roads();
    top_view(0.05f);
    auto* preview = static_cast<previewed_item_u*>(previewed_item_u::create_instance(unit_system_t::get_default()));
    preview->add_ref();
    preview->set_owned(true);
    preview->node = editor->template_node;
    // The old template is released before its pointer is overwritten. The editor then holds the
    // new one through the reference taken above.
    unit_base_t::release_owned(editor->template_model);
    editor->template_model = preview;

    // The preview needs three things at once: the place tool, no edge begun and a kind that has a
    // template. Each later row breaks one of them.
    const struct {
        const char* what;
        uint32_t tool, edge_state;
        int32_t place_type;
        size_t previews;
    } placements[] = {
        {"the place tool with no edge begun", EDIT_TOOL_NEW_ITEM, 0, ITEM_TYPE_MODEL, 1},
        {"an edge begun", EDIT_TOOL_NEW_ITEM, 1, ITEM_TYPE_MODEL, 0},
        {"another tool", EDIT_TOOL_MOVE_ITEM, 0, ITEM_TYPE_MODEL, 0},
        {"a kind without a template", EDIT_TOOL_NEW_ITEM, 0, ITEM_TYPE_CITY, 0},
    };
    for (const auto& k : placements) {
        SCOPED_TRACE(k.what);
        preview->previews.clear();
        editor->tool = k.tool;
        editor->edge_state = k.edge_state;
        editor->place_type = k.place_type;
        editor->cursor_point = vec3_t(7, 1, -3);
        draw();
        ASSERT_EQ(preview->previews.size(), k.previews);
        if (k.previews) {
            EXPECT_TRUE(near(preview->previews[0], vec3_t(7, 1, -3))) << "at the cursor";
        }
    }

    editor->tool = EDIT_TOOL_NONE;
    editor->band_active = true;
    // The anchor is at y = 3 and the cursor at y = 0, which shows that the band is drawn flat at
    // the anchor's height.
    editor->band_anchor = vec3_t(-10, 3, -10);
    editor->cursor_point = vec3_t(10, 0, 10);
    editor->quad_found = true;
    const vec3_t quad[4] = {{0, 1, 0}, {2, 1, 0}, {2, 1, 2}, {0, 1, 2}};
    for (unsigned k = 0; k < 4; ++k) editor->quad_corners[k] = quad[k];
    editor->show_background = true;
    draw();
    EXPECT_TRUE(is_queued(editor->background_proto));
    std::vector<line_t> white;
    for (const line_t& line : lines)
        if (line.colour == WHITE) white.push_back(line);
    // Quad and band are both white, so they are told apart by order: entries 0 to 3 are the quad,
    // 4 to 7 the band.
    ASSERT_EQ(white.size(), 8u) << "the quad's four edges and the band's four lines";
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_TRUE(near(white[k].a, quad[k] + vec3_t(0, 0.2f, 0))) << "raised 0.2: " << k;
        // The modulo closes the outline: edge 3 runs from corner 3 back to corner 0.
        EXPECT_TRUE(near(white[k].b, quad[(k + 1) % 4] + vec3_t(0, 0.2f, 0))) << k;
    }
    const line_t band[4] = {{{-10, 3, -10}, {-10, 3, 10}, WHITE},
                            {{-10, 3, -10}, {10, 3, -10}, WHITE},
                            {{-10, 3, 10}, {10, 3, 10}, WHITE},
                            {{10, 3, -10}, {10, 3, 10}, WHITE}};
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_TRUE(near(white[4 + k].a, band[k].a)) << k;
        EXPECT_TRUE(near(white[4 + k].b, band[k].b)) << k;
    }
}

TEST_F(edit_drawing, segment_walls_with_g_colbox_and_the_roads_stamps_but_a_terrain_roads_left_ones)
{
    lay_two_roads();
    top_view(0.05f);
    g_colbox.set("1");
    draw();
    // Walls come in two colours, so both are summed; with the variable at 0 the sum has to be 0.
    const size_t walls = lines_of(ROAD_WALL_COLOUR) + lines_of(ROAD_HALF_STEP_WALL_COLOUR);
    EXPECT_GT(walls, 0u);
    g_colbox.set("0");
    draw();
    EXPECT_EQ(lines_of(ROAD_WALL_COLOUR) + lines_of(ROAD_HALF_STEP_WALL_COLOUR), 0u);

    // One stamp on each side of the road, both in row 0, so the terrain flag alone explains the
    // drop from 8 lines to 4.
    for (int32_t column : {1, -1}) {
        auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(unit_system_t::get_default()));
        stamp->add_ref();
        stamp->set_owned(true);
        stamp->row = 0;
        stamp->column = column;
        first->stamps.append(stamp);
    }
    editor->quad_road.set(first);
    draw();
    const size_t both_sides = lines_of(STAMP_OUTLINE_COLOUR);
    EXPECT_EQ(both_sides, 8u) << "two outlines of four lines";
    first->item_flags |= ROAD_TERRAIN;
    draw();
    EXPECT_EQ(lines_of(STAMP_OUTLINE_COLOUR), 4u) << "the left stamp is not drawn on a terrain road";
}

// --- icons and labels -----------------------------------------------------------------------

TEST_F(edit_drawing, icon_kinds_and_where_an_icon_lies)
{
    top_view(0.05f);
    node_item_u* centre = node_at(vec3_t(0, 0, 0));
    node_item_u* end = node_at(vec3_t(10, 0, 0));
    road_item_u* plain_road = road(centre, end);
    node_item_u* quiet_start = node_at(vec3_t(0, 0, 30));
    node_item_u* quiet_end = node_at(vec3_t(10, 0, 30));
    road_item_u* quiet = road(quiet_start, quiet_end);
    ASSERT_TRUE(plain_road && quiet);
    quiet->item_flags |= ROAD_NO_TRAFFIC;
    editor->clear_selection();
    // The frame stays open past draw_scene, because draw_icons is called on its own afterwards;
    // TearDown closes it.
    begin_frame();
    editor->edit_ctrl_u::draw_scene();
    // Point items, a mission point and a cut plane, as the visibility pass lists them.
    marked_item_u* point = marked(ITEM_TYPE_NO_WEATHER, {node_at(vec3_t(-30, 0, 0))});
    marked_item_u* mission = marked(ITEM_TYPE_MISSION_POINT, {node_at(vec3_t(-30, 0, 10))});
    marked_item_u* cut = marked(ITEM_TYPE_CUT_PLANE, {node_at(vec3_t(-30, 0, 20)), node_at(vec3_t(-20, 0, 20))});
    for (kdop_item_u* item : {static_cast<kdop_item_u*>(point), static_cast<kdop_item_u*>(mission)}) {
        // The active markers get a reference of their own beside the one taken for the world's
        // items; cut_planes_in_view is filled without one.
        item->add_ref();
        editor->active_markers.append(item);
    }
    editor->cut_planes_in_view.append(cut);
    // A sign on the plain road, hovered as well.
    editor->grabbed_node.set(centre);
    // add_sign works from the grabbed node: with centre grabbed the sign goes to the plain road,
    // which centre begins. Another node is grabbed afterwards for the icons.
    editor->edit_ctrl_u::add_sign();
    ASSERT_EQ(plain_road->signs.count, 1u);
    editor->hovered_sign.set(plain_road->signs.data[0]);
    editor->grabbed_node.set(end);
    editor->select_node(quiet_end);
    editor->grabbed_sign.reset();
    editor->edit_ctrl_u::draw_icons(0.05f);
    const struct {
        edit_icon_kind_t kind;
        size_t count;
    } kinds[] = {
        {EDIT_ICON_START, 1}, {EDIT_ICON_START_NO_TRAFFIC, 1}, {EDIT_ICON_PLAIN, 1}, {EDIT_ICON_SELECTED, 2},
        {EDIT_ICON_POINT, 1}, {EDIT_ICON_MISSION, 1},          {EDIT_ICON_CUT, 2},   {EDIT_ICON_HEIGHT, 1},
        {EDIT_ICON_SIGN, 1},
    };
    for (const auto& k : kinds) EXPECT_EQ(icons_of(k.kind), k.count) << edit_icon_material(k.kind);
    // The node at the world's origin lies at the centre of the 1024 x 768 reference screen.
    bool centred = false;
    // Half of 1024 x 768 is (512, 384), and six units each way give 506 to 518 across and 378 to
    // 390 down.
    for (const icon_t& icon : icons())
        centred |= icon.material == edit_icon_material(EDIT_ICON_START) && std::fabs(icon.rect[0] - 506) < 0.5f &&
                   std::fabs(icon.rect[1] - 518) < 0.5f && std::fabs(icon.rect[2] - 390) < 0.5f &&
                   std::fabs(icon.rect[3] - 378) < 0.5f;
    EXPECT_TRUE(centred) << "a 12 x 12 icon around its screen point, top above bottom";
    // A run of one kind names its material once.
    pml_buffer_t* buffer = editor->icon_buffer;
    unsigned named = 0;
    for (char* at = buffer->get_memory(); at < buffer->get_end(); at += reinterpret_cast<pml_item_t*>(at)->size())
        named += reinterpret_cast<pml_item_t*>(at)->name_length != 0;
    EXPECT_LT(named, unsigned(buffer->get_item_count())) << "the cut plane's second node draws with the first's";

    editor->grabbed_node.reset();
    editor->hovered_sign.reset();
    editor->edge_state = 1;
    // The cursor is 0.1 off the node at (10, 0, 0) in x and in z: 0.01 + 0.01 = 0.02, within the
    // limit of 0.1.
    editor->cursor_point = vec3_t(10.1f, 0, 0.1f);
    editor->edit_ctrl_u::draw_icons(0.05f);
    EXPECT_EQ(icons_of(EDIT_ICON_SELECTED), 1u) << "the node within 0.1 m squared of the cursor ends the edge";
    EXPECT_EQ(icons_of(EDIT_ICON_PLAIN), 1u) << "the selected node of the quiet road alone";
}

TEST_F(edit_drawing, a_full_icon_buffer_warns_once_and_markers_are_skipped_silently)
{
    top_view(0.05f);
    node_item_u* n[5];
    for (int k = 0; k < 5; ++k) n[k] = node_at(vec3_t(float(10 * k), 0, 0));
    for (int k = 0; k < 4; ++k) ASSERT_NE(road(n[k], n[k + 1]), nullptr);
    editor->clear_selection();
    begin_frame();
    editor->edit_ctrl_u::draw_scene();
    take_log();
    // Room for a named icon and one more of its run.
    delete editor->icon_buffer;
    // The size is exact: one item with a name, then one without, so a third icon no longer fits.
    editor->icon_buffer = new pml_buffer_t(int(pml_item_t::FIXED_SIZE + PML_ITEM_NAME_SIZE + pml_item_t::FIXED_SIZE));
    editor->select_node(n[0]);
    editor->select_node(n[1]);
    editor->hovered_node.set(n[2]);
    editor->edit_ctrl_u::draw_icons(0.05f);
    EXPECT_EQ(editor->icon_buffer->get_item_count(), 2);
    const std::vector<std::string> log = take_log();
    size_t warnings = 0;
    for (const std::string& line : log) warnings += line.find("ui_pins buffer overflow") != std::string::npos;
    EXPECT_EQ(warnings, 1u);

    // A view that stays too full warns in its first frame only, and again after a frame
    // that had room.
    const auto overflow_warnings = [&] {
        editor->edit_ctrl_u::draw_icons(0.05f);
        size_t count = 0;
        for (const std::string& line : take_log()) count += line.find("ui_pins buffer overflow") != std::string::npos;
        return count;
    };
    EXPECT_EQ(overflow_warnings(), 0u) << "still full: no warning in the next frame";
    // The roomy buffer serves for one frame, so the small one is kept and not deleted; the frame
    // with room is what lets the next overflow warn again.
    pml_buffer_t* small = editor->icon_buffer;
    editor->icon_buffer = new pml_buffer_t(1 << 16);
    EXPECT_EQ(overflow_warnings(), 0u);
    delete editor->icon_buffer;
    editor->icon_buffer = small;
    EXPECT_EQ(overflow_warnings(), 1u) << "full again after a frame with room";
    editor->clear_selection();
}

TEST(edit_city_label, the_text_names_the_city_above_its_node_moved_left_by_its_length)
{
    // The projected point runs from -1 to 1 with y upwards. For Alpha, x = 0 gives 512, less 3 for
    // each of 5 letters is 497, and y = 0 gives 384, less 50 is 334. For Bo, x = -1 gives 0 - 6 =
    // -6 and y = 0.5 gives 192 - 50 = 142.
    const struct {
        vec3_t projected;
        const char* name;
        const char* text;
    } cases[] = {
        {{0, 0, 0.5f}, "Alpha", "<offset hshift=497 vshift=334><color value=FFFFFFFF><font @@__fnt_big@@>Alpha</font><ret>"},
        {{-1, 0.5f, 0.5f}, "Bo", "<offset hshift=-6 vshift=142><color value=FFFFFFFF><font @@__fnt_big@@>Bo</font><ret>"},
    };
    for (const auto& c : cases) {
        char text[1024];
        edit_city_label(text, c.projected, 1024, 768, c.name);
        EXPECT_STREQ(text, c.text);
    }
    std::string long_name(2000, 'x');
    char text[1024];
    edit_city_label(text, vec3_t(0, 0, 0), 1024, 768, long_name.c_str());
    EXPECT_EQ(std::strlen(text), 1023u) << "at most 1023 characters";
}

// --- the view volume ------------------------------------------------------------------------

TEST(edit_view_volume, the_depth_is_1_2_times_the_height_and_at_least_600)
{
    // The two rules meet at 500, where 1.2 x 500 = 600; above it the height decides, as in 1000 x
    // 1.2 = 1200, and a negative height falls back to 600.
    const struct {
        float height, depth;
    } cases[] = {{100, 600}, {500, 600}, {1000, 1200}, {-250, 600}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(edit_view_depth(c.height), c.depth) << c.height;
}

TEST(edit_view_volume, the_box_holds_the_camera_and_its_view_on_all_five_axes)
{
    // Camera space is the world moved to the camera: the view looks along -z.
    mat4_t inverse{};
    // No rotation, and the camera's position in elements 3, 7 and 11, the last of each of the
    // first three rows.
    inverse.m[0] = inverse.m[5] = inverse.m[10] = inverse.m[15] = 1.0f;
    inverse.m[3] = 10.0f;
    inverse.m[7] = 1000.0f;
    inverse.m[11] = 20.0f;
    kdop_t box;
    edit_view_box(&box, inverse, vec3_t(10, 1000, 20), 90.0f, 800.0f, 600.0f);
    // depth 1200, t = 1200, w = 1600.
    const float expected_min[5] = {-1590, -200, -1180, (-1590 - 1180) * 0.5f, (-1590 - 20) * 0.5f};
    // With 90 degrees the half height equals the depth, 1200, and the half width is 1200 x 800 /
    // 600 = 1600. So x is 10 plus or minus 1600, y is 1000 plus or minus 1200, and z runs from 20
    // - 1200 to 20. Axis 3 is (x + z) / 2 and axis 4 (x - z) / 2, whose least value takes the
    // largest z: (-1590 - 20) / 2 = -805.
    const float expected_max[5] = {1610, 2200, 20, (1610 + 20) * 0.5f, (1610 + 1180) * 0.5f};
    for (unsigned axis = 0; axis < 5; ++axis) {
        EXPECT_NEAR(box.min[axis], expected_min[axis], 0.5f) << axis;
        EXPECT_NEAR(box.max[axis], expected_max[axis], 0.5f) << axis;
    }
}

TEST(edit_view_volume, a_hull_is_outside_when_it_is_separated_on_one_axis)
{
    kdop_t view;
    for (unsigned axis = 0; axis < 5; ++axis) {
        view.min[axis] = 0.0f;
        view.max[axis] = 10.0f;
    }
    for (unsigned axis = 0; axis < 5; ++axis) {
        const struct {
            float lo, hi;
            bool outside;
        } cases[] = {{10.0f, 12.0f, false}, {10.01f, 12.0f, true}, {-2.0f, 0.0f, false}, {-2.0f, -0.01f, true}};
        for (const auto& c : cases) {
            // The hull equals the view on the other four axes, so the axis under test decides
            // alone. Touching counts as inside: a hull from 10 is not outside, one from 10.01 is.
            kdop_t hull = view;
            hull.min[axis] = c.lo;
            hull.max[axis] = c.hi;
            EXPECT_EQ(edit_kdop_outside(hull, view), c.outside) << "axis " << axis << " from " << c.lo;
        }
    }
}

TEST_F(edit_drawing, the_top_camera_gives_every_view_volume_its_box_and_tests_hulls_against_it)
{
    top_view(0.05f);
    begin_frame();
    editor->update_view_volumes();
    const kdop_t& box = editor->view_volumes[0][0];
    const float height = editor->top_camera->placement.position.y;
    // The camera looks straight down, so its own height is the top of the box and the bottom lies
    // one depth below.
    EXPECT_NEAR(box.max[1], height, 0.01f);
    EXPECT_NEAR(box.min[1], height - 600.0f, 0.5f) << "a camera below 500 m sees 600 m deep";
    for (unsigned set = 0; set < WORLD_VIEW_VOLUME_SETS; ++set)
        for (unsigned c = 0; c < WORLD_VIEW_VOLUMES; ++c)
            EXPECT_EQ(std::memcmp(editor->view_volumes[set][c].min, box.min, sizeof box.min), 0) << set << c;
    kdop_t inside;
    inside.set_box(vec3_t(-1, -1, -1), vec3_t(1, 1, 1));
    kdop_t far_away;
    far_away.set_box(vec3_t(5000, 0, 0), vec3_t(5001, 1, 1));
    EXPECT_FALSE(editor->kdop_outside_view(inside, 7));
    EXPECT_TRUE(editor->kdop_outside_view(far_away, 0));
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
