// The editor's pointer side: nodes and signs under the pointer, the pointer's moves and the
// mouse buttons by tool, the node selection and its band, the road-side quads under the
// brush and the height of the nearest node.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_world.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/units/unit_system.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// An item that notes what it is told about its selected node.
class told_item_u : public kdop_item_u {
    ZX_UNIT(told_item_u, kdop_item_u);
    explicit told_item_u(unit_system_t* system) : kdop_item_u(system) {}
    const char* get_type_name() const override { return "Told"; }
    void set_always_active(bool on, node_item_u*) override
    {
        // The entry goes into the same shared log that take_calls() returns, so the tests compare
        // item notices and editor calls in one sequence. The node argument is ignored; the item's
        // name alone tells which node was meant.
        recording_edit_ctrl_u::calls.push_back(std::string("always_active ") + name + (on ? " on" : " off"));
    }
    std::string name;
};
ZX_UNIT_DEFINE(told_item_u);

namespace {

// A terrain grid of our own in slot 12 of a segment outside the pool's allocation.
struct hand_segment_t {
    std::unique_ptr<segment_t> segment = std::make_unique<segment_t>(false);
    std::vector<segment_vertex_t> grid;
    // One entry more than the terrain slot's index, so that slot is the last valid one. The slots
    // before it stay zero and null, which leaves the segment with terrain vertices and nothing
    // else.
    uint32_t counts[SEGMENT_TERRAIN_FIRST_SLOT + 1] = {};
    segment_vertex_t* data[SEGMENT_TERRAIN_FIRST_SLOT + 1] = {};
};

// Fixture with a started editor, a top camera whose matrix gives round numbers, and helpers that
// put nodes, items and roads straight into the editor's arrays. Array order is creation order, and
// many expected results rest on it.
class edit_picking : public edit_world {
protected:
    void SetUp() override
    {
        edit_world::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be asked for here before the editor is started.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NE(start_editor(), nullptr);
        top = editor->top_camera;
        top->set_position(vec3_t(0, 0, 0));
        // View x = world x / 100, view y = world z / 100, depth = world y.
        mat4_t m{};
        // The matrix is read in rows of four: m[0] takes x into view x, m[6] takes z into view y,
        // m[9] takes y into depth, and m[15] keeps w at 1. A node at (50.5, 5, 50) thus lands at
        // view (0.505, 0.5) with depth 5. Element 11 would be the constant added to the depth.
        m.m[0] = 0.01f;
        m.m[6] = 0.01f;
        m.m[9] = 1.0f;
        m.m[15] = 1.0f;
        top->screen_matrix = m;
        // Drops what the start of the editor logged, so a test's first comparison sees its own
        // calls alone.
        take_calls();
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed or was skipped, when there may be no
        // editor.
        if (editor) {
            for (hand_segment_t& hand : segments) {
                array_dyn_t<segment_t*>& pool = editor->segment_pool;
                for (unsigned i = 0; i < pool.count; ++i) {
                    // The pool holds a bare pointer to a segment that the fixture owns. It is
                    // found by address and taken out by moving the later entries down one place,
                    // which keeps their order. Left in, it would dangle once the segment is freed
                    // below.
                    if (pool.data[i] != hand.segment.get()) continue;
                    for (unsigned k = i + 1; k < pool.count; ++k) pool.data[k - 1] = pool.data[k];
                    pool.resize(pool.count - 1);
                    break;
                }
                // Freed after it has left the pool and before the base TearDown, because the
                // segment still refers to a road through its item member.
                hand.segment.reset();
            }
        }
        edit_world::TearDown();
    }

    node_item_u* add_node(const vec3_t& position, uint32_t flags = 0)
    {
        auto* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
        node->add_ref();
        node->set_owned(true);
        node->position = position;
        node->node_flags = flags;
        // Appended at the end: picking, the band and the expected selections all go by this order,
        // so the order of add_node calls in a test matters.
        editor->nodes.append(node);
        return node;
    }

    // Gives an item the same treatment as add_node gives a node: a reference, the owned mark, then
    // a place at the end of the editor's items. Returns its argument so that creation and adding
    // fit in one expression.
    template <class T>
    T* add_item(T* item)
    {
        item->add_ref();
        item->set_owned(true);
        editor->items.append(item);
        return item;
    }

    told_item_u* told(const std::string& name, node_item_u* node)
    {
        auto* item = add_item(static_cast<told_item_u*>(told_item_u::create_instance(unit_system_t::get_default())));
        item->name = name;
        // Selecting the node tells the item on its forward edge, which is how the item's name gets
        // into the log. Any edge the node had there before is replaced.
        node->forward_edge.set(item);
        return item;
    }

    // A road in the pool with the vertices of its terrain grid; its bounds hold them.
    road_item_u* add_road(uint32_t flags, float length, uint16_t right, uint16_t left, uint32_t kind,
                          const std::vector<vec3_t>& vertices)
    {
        auto* road = add_item(static_cast<road_item_u*>(editor->create_item(ITEM_TYPE_ROAD)));
        road->item_flags = flags;
        road->length = length;
        // Side 0 is the right one and side 1 the left. The counts are quads across the road, so a
        // row of a side has one vertex more than its count.
        road->sides[0].quad_count = right;
        road->sides[1].quad_count = left;
        segments.emplace_back();
        hand_segment_t& hand = segments.back();
        for (const vec3_t& p : vertices) {
            segment_vertex_t v{};
            v.position = p;
            hand.grid.push_back(v);
            // The bounds grow with each vertex, so a point inside the grid also lies inside the
            // road's bounds. A road with no vertices keeps the bounds it was created with.
            road->bounds.extend(p);
        }
        hand.counts[SEGMENT_TERRAIN_FIRST_SLOT] = uint32_t(hand.grid.size());
        // Taken after the last push_back, since a growing vector moves its storage and would leave
        // this pointer behind.
        hand.data[SEGMENT_TERRAIN_FIRST_SLOT] = hand.grid.data();
        segment_t* segment = hand.segment.get();
        segment->kind = kind;
        segment->proto_count = SEGMENT_TERRAIN_FIRST_SLOT + 1;
        // These point into the hand_segment_t itself, not at copies, so that object must stay at
        // its address for as long as the segment is in the pool.
        segment->vertex_counts = hand.counts;
        segment->vertex_data = hand.data;
        segment->item.set(road);
        editor->segment_pool.append(segment);
        return road;
    }

    // Rows of columns: x = x0 + column x dx, z = row x dz.
    static std::vector<vec3_t> grid(unsigned rows, unsigned columns, float x0, float dx, float dz)
    {
        // Row by row, columns innermost. grid(3, 2, -10, -5, 10) yields (-10, 0, 0), (-15, 0, 0),
        // (-10, 0, 10), (-15, 0, 10), (-10, 0, 20), (-15, 0, 20); a negative dx runs outwards on
        // the left side.
        std::vector<vec3_t> out;
        for (unsigned i = 0; i < rows; ++i)
            for (unsigned j = 0; j < columns; ++j) out.emplace_back(x0 + float(j) * dx, 0.0f, float(i) * dz);
        return out;
    }

    std::vector<node_item_u*> selected() const
    {
        std::vector<node_item_u*> out;
        for (unsigned i = 0; i < editor->selection.count; ++i) out.push_back(editor->selection.data[i].node);
        return out;
    }

    void move(float x, float y)
    {
        // The ground point is required by the call but not wanted here; callers look at the
        // editor's state and the log instead.
        vec3_t out;
        editor->on_pointer_move(&out, x, y);
    }

    top_camera_u* top = nullptr;
    // A list, because its elements keep their addresses when more are added, and the segments
    // point into them. A vector would move them on growth.
    std::list<hand_segment_t> segments;
};

TEST_F(edit_picking, nodes_and_signs_under_the_pointer)
{
    node_item_u* far = add_node(vec3_t(50.5f, 5, 50));  // view (0.505, 0.5)
    // At view (0.5, 0.5) this node is at distance 0 while the one before it is 0.005 away. Both
    // are within the radius, so the first case shows that the first match wins and not the
    // closest.
    node_item_u* near = add_node(vec3_t(50, 5, 50));    // exactly under (0.5, 0.5), but later
    node_item_u* edge = add_node(vec3_t(100, 5, -20));  // px = 1
    add_node(vec3_t(100.5f, 5, 20));                    // px just past 1
    add_node(vec3_t(-30, 0.0999f, 0));                  // just behind the near depth
    // Depth equals height here, so 0.1 sits exactly on the near limit and is accepted, while the
    // node at 0.0999 is refused.
    node_item_u* front = add_node(vec3_t(30, 0.1f, 0));
    struct case_t {
        const char* name;
        float x, y;
        const node_item_u* exclude;
        const node_item_u* expected;
    };
    // The refusals are isolated from each other. The node past the edge is at view x 1.005, 0.005
    // from the pointer, a distance the first case accepts, so the edge refuses it. The one behind
    // the near depth is exactly under its pointer. In the last case the nearest node is 0.045
    // away, so the radius lies between 0.005 and 0.045.
    const case_t cases[] = {
        {"the earlier in the array though farther", 0.5f, 0.5f, nullptr, far},
        {"the excluded node is passed over", 0.5f, 0.5f, far, near},
        {"|px| = 1 can be picked", 1.0f, -0.2f, nullptr, edge},
        {"past the view's edge not", 1.0f, 0.2f, nullptr, nullptr},
        {"pz just below 0.1 not", -0.3f, 0.0f, nullptr, nullptr},
        {"pz at 0.1", 0.3f, 0.0f, nullptr, front},
        {"outside the radius", 0.55f, 0.5f, nullptr, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editor->pick_node(c.x, c.y, c.exclude), c.expected);
    }

    // Two signs of a road in the pool, both at the origin (no actor: the identity placement).
    road_item_u* road = add_road(0, 30, 0, 0, SEGMENT_ROAD, {vec3_t(0, 0, 0)});
    for (int i = 0; i < 2; ++i)
    {
        auto* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(unit_system_t::get_default()));
        sign->add_ref();
        sign->set_owned(true);
        // Both signs coincide, so their order in this array is what decides between them, as it
        // does for nodes.
        road->signs.append(sign);
    }
    sign_item_u* first = road->signs.data[0];
    sign_item_u* second = road->signs.data[1];
    kdop_item_u* owner = nullptr;
    // The sign's depth is its y: lift the view's depth so that the origin lies in front.
    top->screen_matrix.m[11] = 1.0f;
    EXPECT_EQ(editor->pick_sign(0, 0, nullptr, &owner), first);
    EXPECT_EQ(owner, road);
    // With the first sign excluded the pick goes on to the next one at the same place; this is
    // what lets a dragged sign look past itself.
    EXPECT_EQ(editor->pick_sign(0, 0, first, &owner), second);

    // Over a node no sign is hovered; a grabbed sign keeps the hovered node as it was.
    add_node(vec3_t(0, 0, 0));
    move(0.5f, 0.5f);
    EXPECT_EQ(editor->hovered_node.get(), far);
    EXPECT_EQ(editor->hovered_sign.get(), nullptr);
    // The node and both signs are under the pointer now, and the node takes precedence.
    move(0, 0);
    EXPECT_NE(editor->hovered_node.get(), nullptr) << "the node at the origin";
    EXPECT_EQ(editor->hovered_sign.get(), nullptr);
    editor->grabbed_sign.set(first);
    // The pointer is over another node, yet the hover stays on the one at the origin because a
    // grabbed sign suspends node picking. The release below ends the grab and the same move picks
    // again.
    move(0.5f, 0.5f);
    EXPECT_NE(editor->hovered_node.get(), far) << "no node picking while a sign is grabbed";
    editor->on_mouse_up(EDIT_BUTTON_LEFT);
    EXPECT_EQ(editor->grabbed_sign.get(), nullptr);
    move(0.5f, 0.5f);
    EXPECT_EQ(editor->hovered_node.get(), far);

    // With the free camera nothing is picked.
    editor->switch_camera(EDIT_CAMERA_FREE);
    EXPECT_EQ(editor->pick_node(0.5f, 0.5f, nullptr), nullptr);
    EXPECT_EQ(editor->pick_sign(0, 0, nullptr, &owner), nullptr);
    // The owner was the road after the earlier pick, so null here shows that pick_sign writes its
    // output even when it finds nothing.
    EXPECT_EQ(owner, nullptr);
}

TEST_F(edit_picking, pointer_moves_snap_measure_drag_the_view_and_tell_the_hover)
{
    node_item_u* node = add_node(vec3_t(50.5f, 5, 50));
    // The height of 2 is what the returned ground point must take over: the pointer is projected
    // onto the plane at the cursor's present height, and only afterwards does the cursor snap to
    // the node.
    editor->cursor_point = vec3_t(0, 2, 0);
    vec3_t out;
    editor->on_pointer_move(&out, 0.505f, 0.5f);
    EXPECT_NEAR(out.x, 50.5f, 1e-3f);
    EXPECT_FLOAT_EQ(out.y, 2.0f) << "at the cursor's height, unsnapped";
    EXPECT_EQ(editor->cursor_point, node->position) << "snapped to the hovered node";

    // An edge under construction shows its length.
    editor->set_tool(EDIT_TOOL_NEW_ITEM);
    node_item_u* start = add_node(vec3_t(0, 0, 0));
    editor->edge_start.set(start);
    editor->edge_state = 1;
    // Only with a HUD handler; the editor's window stands in for one.
    editor->hud_handler.reset();
    // With an edge begun but no handler, the move must log nothing; the log is emptied first so
    // that the comparison proves it.
    take_calls();
    move(0.3f, -0.4f);
    EXPECT_EQ(take_calls(), std::vector<std::string>{});
    ASSERT_NE(editor->hud_window.get(), nullptr);
    editor->hud_handler.set(editor->hud_window.get());
    // Back to the start node's height, so the measured edge is level. View (0.3, -0.4) is the
    // point (30, 0, -40), and from the origin that is a length of 50.
    editor->cursor_point = vec3_t(0, 0, 0);
    move(0.3f, -0.4f);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"status Length:50.00m"});
    // Ends the edge, or the moves further down would go on reporting a length.
    editor->edge_state = 0;

    // A middle drag keeps the pressed ground point under the pointer; no tool acts.
    editor->set_tool(EDIT_TOOL_HEIGHT);
    // The height tool together with a grabbed node would normally turn a pointer move into a
    // height change, so an empty log later shows that the view drag takes precedence.
    editor->grabbed_node.set(node);
    top->set_position(vec3_t(5, 0, -5));
    // on_mouse_down has no position argument and reads the pointer from the input, so it must be
    // set before the press.
    input.cursor_x = 0.2f;
    input.cursor_y = 0.1f;
    editor->on_mouse_down(EDIT_BUTTON_MIDDLE, 0);
    ASSERT_TRUE(editor->view_drag);
    vec3_t pressed;
    ASSERT_TRUE(top->screen_to_world(0.2f, 0.1f, 0.0f, &pressed));
    take_calls();
    // Two moves in opposite directions: the second would reveal an error that the first left in
    // the camera's position.
    for (const float x : {0.5f, -0.7f}) {
        move(x, 0.3f);
        vec3_t under;
        ASSERT_TRUE(top->screen_to_world(x, 0.3f, 0.0f, &under));
        EXPECT_NEAR(under.x, pressed.x, 1e-2f);
        EXPECT_NEAR(under.z, pressed.z, 1e-2f);
    }
    EXPECT_EQ(take_calls(), std::vector<std::string>{}) << "neither the height drag nor a hover text";
    // Sets undo_armed to false and keeps that value, so the release can be shown to leave it
    // untouched.
    const bool armed = editor->undo_armed = false;
    editor->on_mouse_up(EDIT_BUTTON_MIDDLE);
    EXPECT_FALSE(editor->view_drag);
    EXPECT_EQ(editor->undo_armed, armed) << "the middle release arms no undo";
    EXPECT_NE(editor->grabbed_node.get(), nullptr) << "nor releases the grab";
    editor->grabbed_node.reset();
    editor->set_tool(EDIT_TOOL_NONE);

    // Hover texts by the item type, once, and " " when the node is left.
    auto* rows = add_item(static_cast<buildings_item_u*>(editor->create_item(ITEM_TYPE_BUILDINGS)));
    rows->length = 12.5f;
    auto* road = add_item(static_cast<road_item_u*>(editor->create_item(ITEM_TYPE_ROAD)));
    road->length = 30.25f;
    struct case_t {
        kdop_item_u* item;
        std::string text;
    };
    told_item_u* other = told("other", start);
    // told() hung the item on the start node; it is taken off again because each case below hangs
    // its own item on the other node.
    start->forward_edge.reset();
    const case_t cases[] = {
        {rows, "status Buildings:" + std::to_string(editor->get_item_index(rows)) + ", len:12.50m"},
        {road, "status Road:" + std::to_string(editor->get_item_index(road)) + ", len:30.25m"},
        {other, "status Told:" + std::to_string(editor->get_item_index(other))},
    };
    // Leaves whatever node is hovered before the first case, and the text this may produce is
    // dropped with the log.
    move(-0.9f, -0.9f);
    take_calls();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        node->forward_edge.set(c.item);
        // Moving twice to the same place must give the text once, since it is sent when the hover
        // changes. Leaving then sends a single space, which after the log's own separator reads as
        // "status" and two spaces.
        move(0.505f, 0.5f);
        move(0.505f, 0.5f);
        move(-0.9f, -0.9f);
        EXPECT_EQ(take_calls(), (std::vector<std::string>{c.text, "status  "}));
    }
}

TEST_F(edit_picking, buttons_act_by_tool)
{
    const uint8_t CTRL = 0x10, SHIFT = 0x01;
    struct case_t {
        const char* name;
        uint32_t button, tool;
        uint8_t flags;
        bool hovered, paste;
        std::vector<std::string> calls;
        // Indices into the nodes array below, in the order of selection. {1, 0} means that the
        // earlier node was kept and the hovered one added after it; {0} means that it replaced the
        // earlier one.
        std::vector<int> selection;  // 0: the hovered node, 1: the one selected before
        bool band, modified;
    };
    // In the Shift case the split is logged before the notice, so the node is split first and
    // selected afterwards. Tools that change the map at once set the modified mark on the press;
    // move, height and rotation leave it to the release, which the second table covers.
    const case_t cases[] = {
        {"move: grabs and selects alone", 1, 2, 0, true, false, {"always_active hovered on"}, {0}, false, false},
        {"move with Ctrl adds", 1, 2, CTRL, true, false, {"always_active hovered on"}, {1, 0}, false, false},
        {"move with Shift splits", 1, 2, SHIFT, true, false, {"split_node", "always_active hovered on"}, {0}, false, false},
        {"start position", 1, 6, 0, false, false, {"rebuild_start_marker"}, {}, true, true},
        {"height selects one", 1, 9, 0, true, false, {"always_active hovered on"}, {0}, false, false},
        {"height with Ctrl adds", 1, 9, CTRL, true, false, {"always_active hovered on"}, {1, 0}, false, false},
        {"rotation selects the grabbed node", 1, 11, CTRL, true, false, {"always_active hovered on"}, {0}, false, false},
        {"place never bands", 1, 1, 0, false, false, {"place"}, {1}, false, false},
        {"delete never bands", 1, 3, 0, false, false, {"delete_edge"}, {1}, false, false},
        {"import never bands", 1, 7, 0, false, false, {"import_map_at"}, {1}, false, true},
        {"item properties", 1, 4, CTRL, true, false, {"open_properties 16 item"}, {1}, false, false},
        {"node properties", 1, 5, 0, true, false, {"open_properties 0 node"}, {1}, false, false},
        {"brush with Ctrl removes", 1, 8, CTRL, true, false, {"stamp_quad remove"}, {1}, false, true},
        {"sign tool", 1, 13, 0, true, false, {"add_sign"}, {1}, false, true},
        {"button 2 is ignored", 2, 6, 0, false, false, {}, {1}, false, false},
        {"paste mode takes the press", 1, 6, 0, false, true, {"paste"}, {1}, false, false},
        {"empty ground empties the selection", 1, 0, 0, false, false, {}, {}, true, false},
        {"empty ground with Ctrl keeps it", 1, 0, CTRL, false, false, {}, {1}, true, false},
        {"another button bands without a tool", 3, 2, 0, false, false, {}, {}, true, false},
    };
    node_item_u* hovered = add_node(vec3_t(50, 7, 50));
    // Only this node carries a told item, so selecting or clearing the other one leaves no trace
    // in the log.
    told("hovered", hovered);
    node_item_u* before = add_node(vec3_t(-50, 3, -50));
    node_item_u* nodes[] = {hovered, before};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        editor->clear_selection();
        editor->select_node(before);
        editor->set_tool(c.tool);
        editor->paste_mode = c.paste;
        // Stands in for a pick, so that the brush case has a quad to stamp without any road in the
        // world.
        editor->quad_found = true;
        editor->map_modified = false;
        editor->band_active = false;
        editor->hovered_node.set(c.hovered ? hovered : nullptr);
        editor->cursor_point = c.hovered ? hovered->position : vec3_t(10, 0, 20);
        editor->start_position = vec3_t(0, 0, 0);
        // Deliberately away from the hovered node's view place at (0.5, 0.5): a drag reference of
        // 0.75 was read from the untouched pointer, one of 0.5 after it was moved onto the node.
        input.cursor_x = 0.25f;
        input.cursor_y = 0.75f;
        input.cursor_moves = 0;
        editor->drag_ref_y = 0.0f;
        take_calls();
        editor->on_mouse_down(c.button, c.flags);
        EXPECT_EQ(take_calls(), c.calls);
        std::vector<node_item_u*> expected;
        for (int k : c.selection) expected.push_back(nodes[k]);
        EXPECT_EQ(selected(), expected);
        EXPECT_EQ(editor->band_active, c.band);
        EXPECT_EQ(editor->map_modified, c.modified);
        if (c.band) {
            EXPECT_FLOAT_EQ(editor->band_anchor.x, 10.0f);
            EXPECT_FLOAT_EQ(editor->band_anchor.z, 20.0f);
        }
        if (c.tool == 6 && c.button == 1 && !c.paste) {
            EXPECT_EQ(editor->start_position, editor->cursor_point);
        }
        // The left button grabs the hovered node whatever the tool is, and with nothing hovered
        // the grab is empty. Paste mode takes the press before that.
        if (c.button == 1 && !c.paste) {
            EXPECT_EQ(editor->grabbed_node.get(), c.hovered ? hovered : nullptr);
        }
        // The move tool sets the reference on a plain press alone; with Ctrl or Shift it stays at
        // the 0 written before the press. The height and rotation tools set it with Ctrl as well.
        const bool sets_ref = c.hovered && (c.tool == 9 || c.tool == 11 || (c.tool == 2 && c.flags == 0));
        // The move tool reads the pointer after putting it onto the node.
        EXPECT_FLOAT_EQ(editor->drag_ref_y, !sets_ref ? 0.0f : c.tool == 2 ? 0.5f : 0.75f);
        if (c.tool == 2 && c.hovered) {
            // The pointer is put onto the node (view (0.5, 0.5)).
            EXPECT_EQ(input.cursor_moves, 1u);
            EXPECT_NEAR(input.cursor_x, 0.5f, 1e-5f);
            EXPECT_NEAR(input.cursor_y, 0.5f, 1e-5f);
        }
        // Releases the same button so that no grab or band reaches the next case. What the release
        // logs is dropped by the take_calls() before the next press.
        editor->on_mouse_up(c.button);
        editor->paste_mode = false;
    }

    // Releases: every one arms the undo and lets the grabs go.
    struct release_t {
        const char* name;
        uint32_t button, tool;
        std::vector<std::string> calls;
        // "cleared" stands for the start position tool's release, which both empties the selection
        // and moves the start position to the cursor.
        bool modified, cleared;
    };
    // The button matters for the move tool, where button 3 neither merges nor marks the map, but
    // not for the height tool, which marks it with button 3 too. For the start position the "off"
    // notice comes first: the selection is emptied before the marker is rebuilt.
    const release_t releases[] = {
        {"the move tool merges the dropped node", 1, 2, {"merge_dropped_node"}, true, false},
        {"not with another button", 3, 2, {}, false, false},
        {"the start position", 1, 6, {"always_active hovered off", "rebuild_start_marker"}, true, true},
        {"the height tool", 3, 9, {}, true, false},
        {"the rotation", 1, 12, {}, true, false},
        {"no tool", 1, 0, {}, false, false},
    };
    for (const release_t& r : releases) {
        SCOPED_TRACE(r.name);
        editor->set_tool(r.tool);
        editor->clear_selection();
        editor->select_node(hovered);
        editor->grabbed_node.set(hovered);
        editor->grabbed_sign.set(static_cast<sign_item_u*>(sign_item_u::create_instance(unit_system_t::get_default())));
        // Band, undo and modified mark are preset to the opposite of what a release should leave,
        // so a release that did nothing would fail.
        editor->band_active = true;
        editor->undo_armed = false;
        editor->map_modified = false;
        editor->cursor_point = vec3_t(3, 4, 5);
        take_calls();
        editor->on_mouse_up(r.button);
        EXPECT_EQ(take_calls(), r.calls);
        EXPECT_TRUE(editor->undo_armed);
        EXPECT_EQ(editor->map_modified, r.modified);
        EXPECT_EQ(editor->selection.count, r.cleared ? 0u : 1u);
        EXPECT_EQ(editor->grabbed_node.get(), nullptr);
        EXPECT_EQ(editor->grabbed_sign.get(), nullptr);
        EXPECT_FALSE(editor->band_active);
        if (r.cleared) {
            EXPECT_EQ(editor->start_position, vec3_t(3, 4, 5));
        }
    }

    // The move tool's press with the free camera: no matrix to put the pointer with, the
    // node is still grabbed.
    editor->switch_camera(EDIT_CAMERA_FREE);
    editor->set_tool(EDIT_TOOL_MOVE_ITEM);
    editor->hovered_node.set(hovered);
    input.cursor_moves = 0;
    editor->on_mouse_down(EDIT_BUTTON_LEFT, 0);
    EXPECT_EQ(input.cursor_moves, 0u);
    EXPECT_EQ(editor->grabbed_node.get(), hovered);
    EXPECT_EQ(selected(), std::vector<node_item_u*>{hovered});
}

TEST_F(edit_picking, the_selection_tells_its_items_and_the_band_adds_what_it_passes)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(10, 0, 10));
    node_item_u* c = add_node(vec3_t(20, 0, 20));
    told("a", a);
    told("c", c);
    editor->select_node(a);
    editor->select_node(b);
    // Selecting a node twice adds no second entry and sends no second notice. b has no item and so
    // is missing from the log, though it is in the selection.
    editor->select_node(a);
    editor->select_node(c);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"always_active a on", "always_active c on"}));
    ASSERT_EQ(selected(), (std::vector<node_item_u*>{a, b, c}));
    EXPECT_EQ(editor->selection.data[2].mark, 1);
    editor->deselect_node(a);
    EXPECT_EQ(selected(), (std::vector<node_item_u*>{b, c}));
    // The node is already out, so this does nothing: the log below holds a single "off".
    editor->deselect_node(a);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"always_active a off"});
    editor->select_node(a);
    editor->clear_selection();
    // a was selected again after b and c, so it now stands last and is told last when the
    // selection is emptied.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"always_active a on", "always_active c off", "always_active a off"}));
    EXPECT_EQ(editor->selection.count, 0u);

    // The band: both ranges, ends included; a lone corner node is passed over, a corner
    // that starts an edge or has one ending on it is not.
    node_item_u* corner = add_node(vec3_t(5, 0, 5), NODE_FLAG_FIXED);
    node_item_u* start = add_node(vec3_t(6, 0, 5), NODE_FLAG_FIXED | NODE_FLAG_START);
    node_item_u* ended = add_node(vec3_t(7, 0, 5), NODE_FLAG_FIXED);
    // Any item serves here; what counts is that the backward edge is set, which exempts this
    // corner node from being passed over.
    ended->backward_edge.set(editor->items.count ? static_cast<kdop_item_u*>(editor->items.data[0]) : nullptr);
    node_item_u* outside = add_node(vec3_t(5, 0, 10.5f));
    editor->band_active = true;
    editor->band_anchor = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(10, 0, 10);
    editor->update_band();
    // a and b lie exactly on the ends of the range 0 to 10. c is too far out, the lone corner is
    // passed over, and the node at z 10.5 is just outside. New entries come in the order of the
    // node array.
    EXPECT_EQ(selected(), (std::vector<node_item_u*>{a, b, start, ended}));
    // Dragged back and beyond: the band only adds.
    editor->band_anchor = vec3_t(20, 0, 20);
    // The anchor is now the larger end on both axes, so the range has to work in either direction:
    // x 15 to 20, z 10.5 to 20. It takes in c, while a and b stay selected although they are
    // outside it.
    editor->cursor_point = vec3_t(15, 0, 10.5f);
    editor->update_band();
    EXPECT_EQ(selected(), (std::vector<node_item_u*>{a, b, start, ended, c}));
    (void)corner;
    (void)outside;
    editor->band_active = false;
    // From the last anchor this would span -100 to 20 and take in the node at (5, 0, 10.5), giving
    // six. The count staying at five shows that an inactive band adds nothing.
    editor->cursor_point = vec3_t(-100, 0, -100);
    editor->update_band();
    EXPECT_EQ(editor->selection.count, 5u);
}

TEST_F(edit_picking, road_side_quads_under_the_brush)
{
    EXPECT_EQ(editor->nearest_node_height(3, 4), 0.0f) << "an empty world";
    // Two sides: 30 m gives 2 steps; right 2 quads at x 10..20, left 1 at x -10..-15;
    // rows at z 0, 10, 20.
    std::vector<vec3_t> two_sides = grid(3, 3, 10, 5, 10);
    // The left side's vertices follow the right side's in one grid: 3 rows of 3 and then 3 rows of
    // 2, 15 in all. The left side starts at index 9.
    for (const vec3_t& p : grid(3, 2, -10, -5, 10)) two_sides.push_back(p);
    road_item_u* road = add_road(0, 30, 2, 1, SEGMENT_ROAD, two_sides);
    // A terrain road: one side whatever its left count, 8 m in steps of 4 m, x 100..110.
    road_item_u* terrain = add_road(ROAD_TERRAIN, 8, 2, 3, SEGMENT_TERRAIN, grid(3, 3, 100, 5, 4));
    // One skewed quad: (200, 0), (210, 10), (220, 10), (210, 0).
    road_item_u* skewed =
        add_road(0, 15, 1, 0, SEGMENT_ROAD, {vec3_t(200, 0, 0), vec3_t(210, 0, 0), vec3_t(210, 0, 10), vec3_t(220, 0, 10)});
    // A grid short of the road's (S + 1)(q + 1) = 9 vertices over the terrain road's place,
    // earlier in nothing but read past its end were it trusted.
    road_item_u* short_grid = add_road(ROAD_TERRAIN, 8, 2, 0, SEGMENT_TERRAIN, grid(2, 4, 300, 5, 4));
    // A road with neither quads nor vertices, which the search has to get past without finding
    // anything.
    add_road(ROAD_TERRAIN, 8, 0, 0, SEGMENT_TERRAIN, {});

    struct case_t {
        const char* name;
        vec3_t point;
        const road_item_u* road;  // null: none found
        // The strip is the column counted from 1, negative on the left side. That keeps the first
        // columns of the two sides apart and leaves 0 free for no quad.
        int32_t row, strip;
    };
    // Worked for the first case: x 17 is between 15 and 20, column 1 and so strip 2; z 15 is
    // between 10 and 20, row 1. The skewed quad runs from x 208 to 218 at z 8 and from 202 to 212
    // at z 2, so (201, 8) and (219, 2) miss it although they are inside its bounds.
    const case_t cases[] = {
        {"right side, row 1, column 1", vec3_t(17, 0, 15), road, 1, 2},
        {"right side, first quad", vec3_t(11, 0, 1), road, 0, 1},
        {"left side, first quad", vec3_t(-12, 0, 5), road, 0, -1},
        {"between the sides", vec3_t(0, 0, 5), nullptr, 0, 0},
        {"past the last row", vec3_t(12, 0, 25), nullptr, 0, 0},
        {"terrain: positive strips only", vec3_t(107, 0, 6), terrain, 1, 2},
        {"terrain: its left counts nothing", vec3_t(95, 0, 2), nullptr, 0, 0},
        {"skewed, inside", vec3_t(205, 0, 2), skewed, 0, 1},
        {"skewed, inside near the top", vec3_t(217, 0, 8), skewed, 0, 1},
        {"skewed, left of its slant", vec3_t(201, 0, 8), nullptr, 0, 0},
        {"skewed, right of its slant", vec3_t(219, 0, 2), nullptr, 0, 0},
        {"a short grid is passed over", vec3_t(302, 0, 2), nullptr, 0, 0},
    };
    (void)short_grid;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        editor->cursor_point = c.point;
        editor->pick_road_quad();
        // Nothing is reset between cases, so a miss that follows a hit must itself clear both the
        // flag and the road.
        EXPECT_EQ(editor->quad_found, c.road != nullptr);
        EXPECT_EQ(editor->quad_road.get(), c.road);
        if (!c.road) continue;
        EXPECT_EQ(editor->quad_segment, c.row);
        EXPECT_EQ(editor->quad_strip, c.strip);
    }
    // The corners of the last quad found, in their order.
    editor->cursor_point = vec3_t(17, 0, 15);
    // Picked anew because the last case in the table was a miss.
    editor->pick_road_quad();
    // Round the quad from its inner corner on the nearer row: along the inner edge to the next
    // row, across to the outer edge, and back.
    const vec3_t corners[] = {vec3_t(15, 0, 10), vec3_t(15, 0, 20), vec3_t(20, 0, 20), vec3_t(20, 0, 10)};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(editor->quad_corners[k], corners[k]) << k;

    // The brush picks while the pointer moves.
    editor->set_tool(EDIT_TOOL_BRUSH);
    editor->cursor_point = vec3_t(0, 0, 0);
    // View (-0.12, 0.05) is the point (-12, 0, 5) on the left side. The cursor was at the origin,
    // between the sides, so the quad found comes from this move.
    move(-0.12f, 0.05f);
    EXPECT_TRUE(editor->quad_found);
    EXPECT_EQ(editor->quad_strip, -1);

    // The nearest node of the pool's items gives its height; the first of equal wins.
    node_item_u* low = add_node(vec3_t(0, 3, 0));
    node_item_u* high = add_node(vec3_t(2, 9, 0));
    node_item_u* twin = add_node(vec3_t(-2, 6, 0));
    // Nodes count once an item in the pool has them. The road comes before the terrain in the
    // pool, which settles the tie at x -1, where low and twin are both 1 m away.
    road->nodes[0].set(low);
    road->nodes[1].set(high);
    terrain->nodes[0].set(twin);
    // high is 0.5 m away and low 1.5 m, so the height is 9. At x 1 both are 1 m away, and low wins
    // as the road's first node.
    EXPECT_FLOAT_EQ(editor->nearest_node_height(1.5f, 0), 9.0f);
    EXPECT_FLOAT_EQ(editor->nearest_node_height(0.2f, 0), 3.0f);
    EXPECT_FLOAT_EQ(editor->nearest_node_height(1.0f, 0), 3.0f) << "the first of two at 1 m";
    EXPECT_FLOAT_EQ(editor->nearest_node_height(-1.0f, 0), 3.0f) << "before the later road's";
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
