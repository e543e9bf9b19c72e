// The editor's work on the road network over worlds of real roads and building rows: the
// edge rules, the place tool, deleting, splitting and merging, drags and steps, direction
// smoothing, stamps and signs. Rigid items of a class of our own stand in for prefabs where
// only their nodes matter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_world.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "platform/dialog/dlg_run.h"
#include "zxcore/units/unit_system.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// An item of a chosen type and tree holding up to four nodes; it notes its turns.
class held_item_u : public kdop_item_u {
    ZX_UNIT(held_item_u, kdop_item_u);
    explicit held_item_u(unit_system_t* system) : kdop_item_u(system) {}
    uint32_t get_type() const override { return type; }
    int32_t get_tree_index() const override { return tree; }
    uint32_t get_node_count() const override { return count; }
    // An index at or past count gives null, so code that walks the nodes sees only the slots in
    // use. A test may raise count later to open a further slot.
    node_item_u* get_node(uint32_t k) const override { return k < count ? slots[k].get() : nullptr; }
    void set_node(uint32_t k, node_item_u* node) override
    {
        // Writes past count are dropped. There are four slots, so count must not go above 4.
        if (k < count) slots[k].set(node);
    }
    // Only notes the angles and leaves the nodes where they are, so a test reads exactly what the
    // editor asked for, one entry per call, zero turns included.
    void rotate_by(const vec3_t& angles, node_item_u*) override { turns.push_back(angles); }
    uint32_t type = ITEM_TYPE_PREFAB;
    // Tree 0 lets the node take part in merges. The merge test sets 1 to get a link outside the
    // geometry tree.
    int32_t tree = 0;
    uint32_t count = 0;
    // These references do not dangle: a unit_ref_t reads null once its unit is released, as the
    // marker test shows with its watch.
    unit_ref_t<node_item_u> slots[4];
    std::vector<vec3_t> turns;
};
ZX_UNIT_DEFINE(held_item_u);

// A road whose property dialog answers as the test says, changing the road at once when
// told to, as a dialog run does.
class answering_road_u : public road_item_u {
    ZX_UNIT(answering_road_u, road_item_u);
    explicit answering_road_u(unit_system_t* system) : road_item_u(system) {}
    int32_t edit_properties(int32_t flag) override
    {
        // The change and its record come before the answer, so a run can change the road and still
        // return 0 for cancelled. The flag is toggled and not set, so every such run really alters
        // the road.
        ++runs;
        last_flag = flag;
        if (changes_at_once) {
            item_flags ^= ROAD_NO_TRAFFIC;
            editor_dialog_set_last_changed_target(true);
        }
        return answer;
    }
    int32_t answer = 0;
    bool changes_at_once = false;
    unsigned runs = 0;
    // The value -1 stands for no run yet, apart from the 0 or 1 a caller may pass.
    int32_t last_flag = -1;
};
ZX_UNIT_DEFINE(answering_road_u);

namespace {

class edit_network : public edit_world {
protected:
    void SetUp() override
    {
        edit_world::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NE(start_editor(), nullptr);
        take_calls();
        take_log();
        // The flag starts clear so that each test can see whether its own action sets it.
        editor->map_modified = false;
    }

    node_item_u* add_node(const vec3_t& position, uint32_t flags = 0)
    {
        auto* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
        // The list holds plain pointers, so the node's reference is taken here before it is
        // appended. The node goes to the end of the list, with no links and no snapping to a
        // neighbour.
        node->add_ref();
        node->set_owned(true);
        node->position = position;
        node->node_flags = flags;
        editor->nodes.append(node);
        return node;
    }

    kdop_item_u* item_at(int32_t index) const
    {
        // A refused creation returns -1 and an index past the end names nothing; both come back as
        // null, which lets edge() pass on the result unchecked.
        return index >= 0 && unsigned(index) < editor->items.count ? static_cast<kdop_item_u*>(editor->items.data[index])
                                                                    : nullptr;
    }

    // A road or building row from a to b made as the place tool makes it.
    kdop_item_u* edge(node_item_u* a, node_item_u* b, int32_t type = ITEM_TYPE_ROAD)
    {
        // The links are made by the editor's own rules, so a pair of nodes that it refuses gives a
        // recorded failure and a null item.
        kdop_item_u* item = item_at(editor->create_item_between(a, b, type));
        EXPECT_NE(item, nullptr);
        return item;
    }

    // A held item over the nodes; each takes it as its forward link (backward when given).
    held_item_u* held(std::vector<node_item_u*> over, uint32_t type = ITEM_TYPE_PREFAB, bool backward = false)
    {
        auto* item = static_cast<held_item_u*>(held_item_u::create_instance(unit_system_t::get_default()));
        item->add_ref();
        item->set_owned(true);
        item->type = type;
        item->count = uint32_t(over.size());
        for (uint32_t k = 0; k < item->count; ++k) {
            // The reference chosen below is overwritten, not added to: a node handed to two held
            // items keeps the later one in that direction. Tests that need both links set them
            // afterwards by hand.
            item->slots[k].set(over[k]);
            (backward ? over[k]->backward_edge : over[k]->forward_edge).set(item);
        }
        editor->items.append(item);
        return item;
    }

    bool in_world(const node_item_u* node) const
    {
        // Only addresses are compared and the node itself is not read, so the question can be
        // asked about a node the editor has just removed.
        for (unsigned i = 0; i < editor->nodes.count; ++i)
            if (editor->nodes.data[i] == node) return true;
        return false;
    }

    bool in_world(const kdop_item_u* item) const
    {
        for (unsigned i = 0; i < editor->items.count; ++i)
            if (editor->items.data[i] == item) return true;
        return false;
    }

    void click(const vec3_t& at)
    {
        editor->cursor_point = at;
        // The qualified name runs edit_ctrl_u's own place even if the class of editor overrides
        // it. The other edit_ctrl_u:: calls in these tests do the same.
        editor->edit_ctrl_u::place();
    }

    void select_only(std::vector<node_item_u*> picked)
    {
        // The old selection has to go first, as select_node adds to it. The nodes are picked in
        // the order given, which selected() then returns.
        editor->clear_selection();
        for (node_item_u* node : picked) editor->select_node(node);
    }

    std::vector<node_item_u*> selected() const
    {
        std::vector<node_item_u*> out;
        for (unsigned i = 0; i < editor->selection.count; ++i) out.push_back(editor->selection.data[i].node);
        return out;
    }

    // No visit mark is left on a node, an item or a selection entry.
    void expect_no_marks() const
    {
        // Walks over the network mark what they have visited. A mark left behind would make a
        // later walk skip that node or item, so the tests ask for none after an operation.
        for (unsigned i = 0; i < editor->nodes.count; ++i)
            EXPECT_EQ(static_cast<node_item_u*>(editor->nodes.data[i])->node_flags & NODE_FLAG_VISITED, 0u) << i;
        for (unsigned i = 0; i < editor->items.count; ++i)
            EXPECT_EQ(static_cast<kdop_item_u*>(editor->items.data[i])->item_state & ITEM_STATE_MARKED, 0) << i;
    }
};

void expect_near(const vec3_t& got, const vec3_t& want, float tolerance = 1e-4f)
{
    SCOPED_TRACE(testing::Message() << "got (" << got.x << ", " << got.y << ", " << got.z << ")");
    // Each component may differ by the tolerance on its own; this is not a limit on the distance
    // between the two points.
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(edit_network, edge_rules_by_node_state)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* m = add_node(vec3_t(20, 0, 0));
    node_item_u* b = add_node(vec3_t(40, 0, 0));
    node_item_u* c = add_node(vec3_t(0, 0, 50));
    node_item_u* d = add_node(vec3_t(30, 0, 50));
    edge(a, m);
    edge(m, b);
    edge(c, d, ITEM_TYPE_BUILDINGS);
    // Making the edges may log lines of its own, so the log is emptied here and again after each
    // row.
    take_log();
    struct row_t {
        const char* what;
        node_item_u* node;
        bool can_begin, can_end;
        const char* text;
    };
    // An edge runs from its node 0 to its node 1. The first node of a road has its forward link
    // taken and can only end another edge; the last node can only begin one. The far end of a
    // building row is not bound in this way and takes either.
    const row_t rows[] = {
        {"both links alive", m, false, false, "Edge cannot begins at this node."},
        {"node 0 of a road", a, false, true, "Edge cannot begin at this node."},
        {"node 0 of a building row", c, false, true, "Edge cannot begin at this node."},
        {"node 1 of a road", b, true, false, "Edge cannot end at this node."},
        {"node 1 of a building row", d, true, true, nullptr},
    };
    for (const row_t& row : rows) {
        // Both questions are asked before the log is read, so one row collects the messages of
        // both, and its text is the refusal expected among them.
        EXPECT_EQ(editor->can_begin_edge(row.node), row.can_begin) << row.what;
        EXPECT_EQ(editor->can_end_edge(row.node), row.can_end) << row.what;
        const std::vector<std::string> log = take_log();
        if (row.text)
            EXPECT_TRUE(logged(log, row.text)) << row.what;
        else
            EXPECT_FALSE(logged(log, "Edge cannot")) << row.what;
    }
}

TEST_F(edit_network, the_place_tool_lays_chains_and_refuses_what_a_node_cannot_take)
{
    editor->place_type = ITEM_TYPE_ROAD;
    editor->node_height = 5.0f;
    // Counts are taken relative to the start, because the tests do not assume that the editor
    // begins with an empty list.
    const unsigned items0 = editor->items.count;
    click(vec3_t(0, 0, 0));
    EXPECT_EQ(editor->edge_state, 1u);
    EXPECT_TRUE(editor->map_modified);
    node_item_u* first = editor->edge_start.get();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->position.y, 5.0f) << "a fresh end takes node_height";

    // The first node clicked twice: nothing made, the construction goes on from it.
    editor->map_modified = false;
    // The click lands on the node that is already the start. An edge from a node to itself is
    // refused, so the item count stays, yet the map is marked modified all the same.
    click(vec3_t(0, 5, 0));
    EXPECT_EQ(editor->items.count, items0);
    EXPECT_EQ(editor->edge_state, 1u);
    EXPECT_EQ(editor->edge_start.get(), first);
    EXPECT_TRUE(editor->map_modified);

    // Each click ends one road and begins the next: the start was set before, so these two clicks
    // make two roads that share the node at (20, 5, 0).
    click(vec3_t(20, 0, 0));
    click(vec3_t(40, 0, 10));
    ASSERT_EQ(editor->items.count, items0 + 2);
    kdop_item_u* r1 = item_at(int32_t(items0));
    kdop_item_u* r2 = item_at(int32_t(items0 + 1));
    EXPECT_EQ(r1->get_type(), uint32_t(ITEM_TYPE_ROAD));
    EXPECT_EQ(r1->get_node(0), first);
    node_item_u* middle = r1->get_node(1);
    EXPECT_EQ(r2->get_node(0), middle);
    EXPECT_EQ(middle->backward_edge.get(), r1);
    EXPECT_EQ(middle->forward_edge.get(), r2);
    EXPECT_FLOAT_EQ(middle->position.y, 5.0f);
    EXPECT_EQ(editor->edge_state, 1u);
    EXPECT_EQ(editor->edge_start.get(), r2->get_node(1));
    EXPECT_EQ(selected(), std::vector<node_item_u*>{middle}) << "only node a of the last item";

    // A node that ends a road cannot end another: the start is let go, nothing is made,
    // and the construction goes on from the clicked node when it can begin one.
    editor->set_tool(EDIT_TOOL_NEW_ITEM);
    // Breaks off the running chain, so the next click makes a fresh start node instead of a third
    // road.
    editor->edge_state = 0;
    click(vec3_t(0, 0, 80));
    node_item_u* lone = editor->edge_start.get();
    // The middle node ends r1 and begins r2. It can neither end the new road nor begin another, so
    // the construction stops altogether.
    click(middle->position);
    EXPECT_EQ(editor->items.count, items0 + 2);
    EXPECT_EQ(editor->edge_state, 0u) << "the middle node has both links";
    EXPECT_EQ(editor->edge_start.get(), nullptr);
    click(lone->position);
    EXPECT_EQ(editor->edge_start.get(), lone);
    // This node already ends r2 and is refused as an end, but its forward link is free, so it
    // replaces the lone node as the start.
    click(r2->get_node(1)->position);
    EXPECT_EQ(editor->items.count, items0 + 2);
    EXPECT_EQ(editor->edge_start.get(), r2->get_node(1)) << "the road's end can still begin one";
    EXPECT_EQ(editor->edge_state, 1u);
    expect_no_marks();
}

TEST_F(edit_network, single_node_kinds_by_place_type)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0));
    edge(a, b);
    const unsigned items0 = editor->items.count;
    const unsigned nodes0 = editor->nodes.count;
    editor->place_type = ITEM_TYPE_PREFAB;
    click(a->position);
    EXPECT_EQ(editor->items.count, items0) << "a prefab on a node that begins an item";
    // The same node given for both ends of a road makes nothing, and -1 takes the place of an item
    // index.
    EXPECT_EQ(editor->create_item_between(a, a, ITEM_TYPE_ROAD), -1);

    editor->place_type = ITEM_TYPE_MODEL;
    editor->map_modified = false;
    // A model needs one node only: the click makes the item at once and leaves no construction
    // open. Its node keeps the height of the click, 1, while the first end of a road took
    // node_height in the place tool's test.
    click(vec3_t(7, 1, 9));
    ASSERT_EQ(editor->items.count, items0 + 1);
    kdop_item_u* model = item_at(int32_t(items0));
    EXPECT_EQ(model->get_type(), uint32_t(ITEM_TYPE_MODEL));
    ASSERT_NE(model->get_node(0), nullptr);
    expect_near(model->get_node(0)->position, vec3_t(7, 1, 9));
    EXPECT_TRUE(editor->map_modified);
    EXPECT_EQ(editor->edge_state, 0u);

    editor->place_type = 99;
    editor->map_modified = false;
    click(vec3_t(50, 0, 50));
    EXPECT_EQ(editor->items.count, items0 + 1) << "an unbound type code makes nothing";
    // The count was taken before the model was placed, so the two are the model's node and the one
    // for type 99.
    EXPECT_EQ(editor->nodes.count, nodes0 + 2) << "the node made for it stays";
    EXPECT_TRUE(editor->map_modified);
}

TEST_F(edit_network, deleting_items_with_their_lone_nodes)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0));
    node_item_u* c = add_node(vec3_t(40, 0, 0));
    kdop_item_u* r1 = edge(a, b);
    kdop_item_u* r2 = edge(b, c);
    unit_ref_t<kdop_item_u> gone1, gone2;
    gone1.set(r1);
    gone2.set(r2);

    // The delete tool on a node that only ends an item does nothing.
    editor->grabbed_node.set(c);
    editor->map_modified = false;
    // The tool works through the forward link of the grabbed node. Node c has only a backward
    // link, so there is no item to delete from here.
    editor->edit_ctrl_u::delete_edge();
    EXPECT_TRUE(in_world(r2));
    EXPECT_FALSE(editor->map_modified);
    // On a first node it deletes the item; the shared node stays with the other road.
    editor->grabbed_node.set(b);
    // Node b begins r2. With r2 gone, c has no item left and goes too, while b is kept by r1 and
    // loses only its forward link and its start flag.
    editor->edit_ctrl_u::delete_edge();
    EXPECT_FALSE(in_world(r2));
    EXPECT_FALSE(in_world(c));
    EXPECT_TRUE(in_world(b));
    EXPECT_EQ(b->node_flags & NODE_FLAG_START, 0u);
    EXPECT_EQ(b->backward_edge.get(), r1);
    EXPECT_EQ(b->forward_edge.get(), nullptr);
    EXPECT_TRUE(editor->map_modified);

    // Delete with nothing selected does nothing.
    editor->clear_selection();
    editor->map_modified = false;
    editor->edit_ctrl_u::delete_selected_items();
    EXPECT_TRUE(in_world(r1));
    EXPECT_FALSE(editor->map_modified);

    // Two roads of a chain with their first nodes selected go with every node.
    node_item_u* d = add_node(vec3_t(60, 0, 0));
    kdop_item_u* r3 = edge(b, d);
    // Node a begins r1 and b begins r3, so both roads are found by their first nodes. Node d was
    // not selected but goes as well, since nothing holds it any more.
    select_only({a, b});
    editor->edit_ctrl_u::delete_selected_items();
    EXPECT_FALSE(in_world(r1));
    EXPECT_FALSE(in_world(r3));
    EXPECT_FALSE(in_world(a) || in_world(b) || in_world(d));
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(editor->map_modified);
}

TEST_F(edit_network, a_deleted_road_leaves_the_prefab_behind_its_first_node)
{
    node_item_u* n = add_node(vec3_t(0, 0, 0));
    node_item_u* p = add_node(vec3_t(-10, 0, 0));
    node_item_u* m = add_node(vec3_t(20, 0, 0));
    held_item_u* prefab = held({p});
    // The second slot is opened and filled by hand, without a link on n: held() would have put the
    // prefab in the forward link, and that link has to be free for the road made next.
    prefab->count = 2;
    prefab->slots[1].set(n);
    kdop_item_u* road = edge(n, m);
    n->backward_edge.set(prefab);
    n->direction = vec3_t(1, 0, 0);
    // Once the road is gone, only the prefab in the backward link is left on n. It moves to the
    // forward link, and the direction is turned round to go with it, from (1, 0, 0) to a negative
    // x.
    editor->delete_item(road);
    editor->rebuild_item_trees();
    EXPECT_TRUE(in_world(n));
    EXPECT_FALSE(in_world(m));
    EXPECT_EQ(n->forward_edge.get(), prefab);
    EXPECT_EQ(n->backward_edge.get(), nullptr);
    EXPECT_EQ(n->node_flags & NODE_FLAG_START, 0u);
    EXPECT_LT(n->direction.x, 0.0f) << "the node turned";
}

TEST_F(edit_network, removed_items_leave_the_markers_and_cut_planes)
{
    node_item_u* n = add_node(vec3_t(0, 0, 0));
    held_item_u* point = held({n}, ITEM_TYPE_MISSION_POINT);
    held_item_u* cut = held({add_node(vec3_t(5, 0, 0))}, ITEM_TYPE_CUT_PLANE);
    // The list of active markers holds a reference of its own, so one is added before the append.
    // The cut plane list gets none: it only points at items that the world holds.
    point->add_ref();
    point->item_state |= ITEM_STATE_ACTIVE;
    editor->active_markers.append(point);
    editor->cut_planes_in_view.append(cut);
    unit_ref_t<kdop_item_u> watch;
    watch.set(point);
    editor->remove_item(point);
    editor->remove_item(cut);
    EXPECT_EQ(editor->active_markers.count, 0u);
    EXPECT_EQ(editor->cut_planes_in_view.count, 0u);
    EXPECT_FALSE(in_world(point));
    EXPECT_FALSE(in_world(cut));
    // The watch turns null only when the last reference is gone, so remove_item must have given up
    // both the world's reference and that of the marker list.
    EXPECT_EQ(watch.get(), nullptr) << "released";
}

TEST_F(edit_network, a_split_gives_the_backward_item_a_node_of_its_own)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* m = add_node(vec3_t(20, 0, 0));
    node_item_u* b = add_node(vec3_t(40, 0, 5));
    kdop_item_u* r1 = edge(a, m);
    kdop_item_u* r2 = edge(m, b);
    m->road_name_index = 7;
    const unsigned nodes0 = editor->nodes.count;
    // Node a has a forward link only. With one item on it there is nothing to separate, so no node
    // is made.
    editor->edit_ctrl_u::split_node(a);
    EXPECT_EQ(editor->nodes.count, nodes0) << "a node without both links is not split";
    editor->edit_ctrl_u::split_node(m);
    ASSERT_EQ(editor->nodes.count, nodes0 + 1);
    // New nodes are appended, so the one made by the split sits at the old count.
    auto* fresh = static_cast<node_item_u*>(editor->nodes.data[nodes0]);
    EXPECT_EQ(r1->get_node(1), fresh);
    EXPECT_EQ(fresh->backward_edge.get(), r1);
    EXPECT_EQ(fresh->forward_edge.get(), nullptr);
    EXPECT_EQ(m->backward_edge.get(), nullptr);
    EXPECT_EQ(m->forward_edge.get(), r2);
    expect_near(fresh->position, m->position);
    expect_near(fresh->direction, m->direction);
    EXPECT_EQ(unsigned(fresh->road_name_index), 7u);
    // Dropped back on its twin, the new end absorbs the node that begins the other road.
    editor->edit_ctrl_u::merge_dropped_node(fresh);
    EXPECT_FALSE(in_world(m));
    EXPECT_EQ(r1->get_node(1), fresh);
    EXPECT_EQ(r2->get_node(0), fresh);
    EXPECT_EQ(fresh->backward_edge.get(), r1);
    EXPECT_EQ(fresh->forward_edge.get(), r2);
    EXPECT_NE(fresh->node_flags & NODE_FLAG_START, 0u);
    expect_no_marks();
}

TEST_F(edit_network, a_corner_attached_and_split_again)
{
    node_item_u* c = add_node(vec3_t(0, 0, 0));
    node_item_u* d = add_node(vec3_t(30, 0, 0));
    kdop_item_u* row = edge(c, d, ITEM_TYPE_BUILDINGS);
    // The row makes this corner itself as its node 2. The fixed flag marks the node as a corner
    // whose place follows from the row.
    node_item_u* corner = row->get_node(2);
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(corner->node_flags & NODE_FLAG_FIXED, 0u);
    node_item_u* x = add_node(corner->position + vec3_t(0, 0, 40));
    node_item_u* y = add_node(corner->position + vec3_t(20, 0, 40));
    kdop_item_u* road = edge(x, y);
    x->position = corner->position;

    // The corner (bit 2) on the a side: the road's first node takes its place.
    ASSERT_TRUE(editor->merge_nodes(corner, x));
    EXPECT_FALSE(in_world(corner));
    EXPECT_EQ(row->get_node(2), x);
    EXPECT_NE(x->node_flags & NODE_FLAG_FIXED, 0u);
    EXPECT_EQ(x->forward_edge.get(), road);
    EXPECT_EQ(x->backward_edge.get(), row);
    // For c pointing along (1, 0, 0) the cross product with up is (0, 0, 1), so the expected
    // direction is (0, 0, -1), at right angles to the row.
    expect_near(x->direction, -cross(c->direction, vec3_t(0, 1, 0)));

    // A split moves the corner bit (slot 2) to the new node, which takes the row forward.
    const unsigned nodes0 = editor->nodes.count;
    // The row's half moves to the new node and goes into its forward link, because that node has
    // no road to keep there. The flag goes with the row, and x is an ordinary road start again.
    editor->edit_ctrl_u::split_node(x);
    ASSERT_EQ(editor->nodes.count, nodes0 + 1);
    auto* fresh = static_cast<node_item_u*>(editor->nodes.data[nodes0]);
    EXPECT_EQ(row->get_node(2), fresh);
    EXPECT_NE(fresh->node_flags & NODE_FLAG_FIXED, 0u);
    EXPECT_EQ(x->node_flags & NODE_FLAG_FIXED, 0u);
    EXPECT_EQ(fresh->forward_edge.get(), row);
    EXPECT_EQ(fresh->backward_edge.get(), nullptr);
    EXPECT_EQ(x->backward_edge.get(), nullptr);

    // The corner on the b side: the plain node takes its place on the row.
    node_item_u* z = add_node(fresh->position);
    // The order of the arguments is reversed this time: the corner comes second. It is still the
    // corner that disappears, and z takes over its slot, its link and its flag.
    ASSERT_TRUE(editor->merge_nodes(z, fresh));
    EXPECT_FALSE(in_world(fresh));
    EXPECT_EQ(row->get_node(2), z);
    EXPECT_EQ(z->forward_edge.get(), row);
    EXPECT_NE(z->node_flags & NODE_FLAG_FIXED, 0u);
}

TEST_F(edit_network, merges_by_the_nodes_links)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0));
    node_item_u* c = add_node(vec3_t(0, 0, 30));
    node_item_u* d = add_node(vec3_t(20, 0, 30));
    node_item_u* m = add_node(vec3_t(40, 0, 0));
    kdop_item_u* ab = edge(a, b);
    kdop_item_u* cd = edge(c, d);
    edge(b, m);
    node_item_u* lone = add_node(vec3_t(0, 0, 60));
    node_item_u* fixed1 = add_node(vec3_t(0, 0, 70), NODE_FLAG_FIXED);
    node_item_u* fixed2 = add_node(vec3_t(0, 0, 80), NODE_FLAG_FIXED);
    node_item_u* e = add_node(vec3_t(0, 0, 90));
    node_item_u* f = add_node(vec3_t(20, 0, 90));
    kdop_item_u* ef = edge(e, f);
    node_item_u* point_node = add_node(vec3_t(50, 0, 50));
    // The tree index is changed only after the node is linked, so the item sits in the forward
    // link like any other and differs by its tree alone.
    held({point_node}, ITEM_TYPE_MISSION_POINT)->tree = 1;

    struct refusal_t {
        const char* what;
        node_item_u *x, *y;
    };
    // Node b ends ab and begins the road to m, so it has no free link, whichever side it is given
    // on. The last two rows have a link free on each node, but both nodes need the same one.
    const refusal_t refusals[] = {
        {"a link outside the geometry tree", point_node, lone},
        {"a with both links", b, lone},
        {"b with both links", lone, b},
        {"both corner nodes", fixed1, fixed2},
        {"both begin an item", a, c},
        {"two arriving ends", d, f},
    };
    for (const refusal_t& r : refusals) {
        const unsigned nodes0 = editor->nodes.count;
        EXPECT_FALSE(editor->merge_nodes(r.x, r.y)) << r.what;
        EXPECT_EQ(editor->nodes.count, nodes0) << r.what;
    }
    // A refused merge must not leave half of its work behind: both roads still end at their own
    // nodes.
    EXPECT_EQ(d->backward_edge.get(), cd);
    EXPECT_EQ(f->backward_edge.get(), ef);

    // The end of one road and the start of another, either way round: the start is
    // absorbed by the end and the chain runs on.
    c->direction = vec3_t(0, 0, 1);
    // The nodes are about 63 apart (20 across and 60 along). merge_nodes goes by links alone;
    // looking for a node close enough is the work of find_twin_node.
    EXPECT_TRUE(editor->merge_nodes(d, e)) << "source is the node that begins an item";
    EXPECT_FALSE(in_world(e));
    EXPECT_EQ(d->forward_edge.get(), ef);
    EXPECT_EQ(d->backward_edge.get(), cd);
    EXPECT_EQ(ef->get_node(0), d);
    EXPECT_NE(d->node_flags & NODE_FLAG_START, 0u);
    (void)ab;
}

TEST_F(edit_network, absorbing_onto_a_node_held_by_a_rigid_item)
{
    // The target's forward item is alive (a rigid item's node): the road's end moves on.
    node_item_u* x = add_node(vec3_t(0, 0, 0));
    node_item_u* s = add_node(vec3_t(20, 0, 0));
    kdop_item_u* road = edge(x, s);
    node_item_u* t = add_node(vec3_t(20, 0, 0.2f));
    node_item_u* t0 = add_node(vec3_t(30, 0, 0));
    // Node t gets the item in its forward link, which leaves its backward link free for the road
    // that arrives at s.
    held({t0, t});
    ASSERT_TRUE(editor->merge_nodes(s, t));
    EXPECT_FALSE(in_world(s));
    EXPECT_EQ(road->get_node(1), t);
    EXPECT_EQ(t->backward_edge.get(), road);

    // The open case: the target holds its item backward and the source only ends a road.
    node_item_u* y = add_node(vec3_t(0, 0, 50));
    node_item_u* s2 = add_node(vec3_t(20, 0, 50));
    kdop_item_u* road2 = edge(y, s2);
    node_item_u* u = add_node(vec3_t(20, 0, 50.2f));
    node_item_u* u0 = add_node(vec3_t(30, 0, 50));
    // Both nodes now hold the item in the backward link, the one the arriving road would need. The
    // merge is refused, and the item is not moved over to the free forward link.
    held({u0, u}, ITEM_TYPE_PREFAB, true);
    EXPECT_FALSE(editor->merge_nodes(s2, u));
    EXPECT_TRUE(in_world(s2));
    EXPECT_TRUE(in_world(u));
    EXPECT_EQ(road2->get_node(1), s2);
    EXPECT_EQ(s2->backward_edge.get(), road2);
    EXPECT_EQ(u->forward_edge.get(), nullptr);
}

TEST_F(edit_network, twins_and_drops_on_the_items_other_end)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0));
    kdop_item_u* road = edge(a, b);
    // The limit is on the squared distance. This node is 0.3 away from the probe, which gives
    // 0.09, and its height of 9 does not count; the one after it is 0.32 away, which gives 0.1024
    // and is too far.
    node_item_u* near = add_node(vec3_t(50.3f, 9, 0));
    node_item_u* far = add_node(vec3_t(70.32f, 0, 0));
    node_item_u* probe = add_node(vec3_t(50, 0, 0));
    EXPECT_EQ(editor->find_twin_node(probe), near) << "0.09 in the ground plane, height aside";
    probe->position = vec3_t(70, 0, 0);
    EXPECT_EQ(editor->find_twin_node(probe), nullptr) << "0.1024";
    (void)far;

    // The node at this spot is the other end of the same road. Merging the two would leave a road
    // that begins and ends at one node, so the drop changes nothing.
    b->position = a->position;
    editor->edit_ctrl_u::merge_dropped_node(b);
    EXPECT_TRUE(in_world(a));
    EXPECT_TRUE(in_world(b));
    EXPECT_EQ(road->get_node(0), a);
    EXPECT_EQ(road->get_node(1), b);
}

TEST_F(edit_network, drags_move_the_selection_once_with_its_groups)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0));
    node_item_u* c = add_node(vec3_t(0, 0, 40));
    node_item_u* d = add_node(vec3_t(20, 0, 40));
    edge(a, b);
    edge(c, d);
    // Several nodes keep their heights; a single node follows the cursor in height.
    select_only({a, c});
    editor->last_drag_point = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(1, 5, 2);
    editor->map_modified = false;
    // The delta is the cursor less the last drag point, (1, 5, 2). With two nodes selected the 5
    // is dropped, so a goes to (1, 0, 2). The last point still takes the full cursor, height
    // included.
    editor->edit_ctrl_u::drag_selection();
    expect_near(a->position, vec3_t(1, 0, 2));
    expect_near(c->position, vec3_t(1, 0, 42));
    expect_near(editor->last_drag_point, vec3_t(1, 5, 2));
    EXPECT_TRUE(editor->map_modified);
    for (unsigned i = 0; i < editor->selection.count; ++i) EXPECT_EQ(editor->selection.data[i].mark, 0);
    select_only({b});
    editor->cursor_point = vec3_t(2, 6, 2);
    // The last drag stopped at (1, 5, 2), so the delta is now (1, 1, 0). A single node takes the
    // height too and goes from (20, 0, 0) to (21, 1, 0).
    editor->edit_ctrl_u::drag_selection();
    expect_near(b->position, vec3_t(21, 1, 0));
    // A zero delta does nothing.
    editor->map_modified = false;
    // The cursor has not moved since the last drag, so the delta is zero and the map must not be
    // marked modified.
    editor->edit_ctrl_u::drag_selection();
    EXPECT_FALSE(editor->map_modified);

    // Two nodes of one rigid item move it once with all its nodes.
    node_item_u* p0 = add_node(vec3_t(100, 0, 0));
    node_item_u* p1 = add_node(vec3_t(110, 0, 0));
    node_item_u* p2 = add_node(vec3_t(105, 0, 10));
    held({p0, p1, p2});
    select_only({p0, p1});
    editor->last_drag_point = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(3, 0, 0);
    // Both selected nodes lead to the same item. If it were moved once for each, p0 would end at
    // 106 and not at 103. p2 is not selected and moves because the item is rigid.
    editor->edit_ctrl_u::drag_selection();
    expect_near(p0->position, vec3_t(103, 0, 0));
    expect_near(p1->position, vec3_t(113, 0, 0));
    expect_near(p2->position, vec3_t(108, 0, 10));

    // A row's end and its corner, both selected, move once.
    node_item_u* r0 = add_node(vec3_t(0, 0, 100));
    node_item_u* r1 = add_node(vec3_t(30, 0, 100));
    kdop_item_u* row = edge(r0, r1, ITEM_TYPE_BUILDINGS);
    // The row places its corner itself; had the corner been moved on its own, its
    // partner r0 would have moved with it a second time.
    node_item_u* corner = row->get_node(2);
    select_only({corner, r0});
    editor->last_drag_point = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(0, 0, 4);
    editor->edit_ctrl_u::drag_selection();
    // The cursor moved by 4, so 104 means one move; a second one through the corner would give
    // 108.
    expect_near(r0->position, vec3_t(0, 0, 104));
    expect_no_marks();
}

TEST_F(edit_network, heights_turns_steps_and_raises)
{
    node_item_u* a = add_node(vec3_t(0.1f, 2, 0.7f));
    node_item_u* b = add_node(vec3_t(20, 2, 0));
    edge(a, b);
    select_only({a});
    editor->drag_ref_y = 0.1f;
    // The pointer moved from 0.1 to 0.3 of the view, so the node rises by 0.2 x 10 = 2, from 2 to
    // 4. The reference then moves on to 0.3, and the next drag counts from there.
    editor->edit_ctrl_u::drag_height(0.3f);
    EXPECT_NEAR(a->position.y, 4.0f, 1e-5f) << "(y - ref) x 10";
    EXPECT_FLOAT_EQ(editor->cursor_point.y, a->position.y);
    EXPECT_FLOAT_EQ(editor->node_height, a->position.y);
    EXPECT_FLOAT_EQ(editor->drag_ref_y, 0.3f);

    // One press changes the height by 0.1: up to 4.1, then twice down through 4.0 to 3.9.
    editor->edit_ctrl_u::raise_selection(true);
    EXPECT_NEAR(a->position.y, 4.1f, 1e-5f);
    editor->edit_ctrl_u::raise_selection(false);
    editor->edit_ctrl_u::raise_selection(false);
    EXPECT_NEAR(a->position.y, 3.9f, 1e-5f);

    editor->set_move_step(0.3f);
    const float x0 = a->position.x, z0 = a->position.z;
    editor->edit_ctrl_u::step_selection(1, -1);
    // The expected value goes through the same float roundings as the step: target first, then the
    // difference, then the sum. So x goes from 0.1 to about 0.4; it is moved by the step and not
    // snapped to a multiple of it.
    EXPECT_FLOAT_EQ(a->position.x, x0 + (float(1 * 0.3f + x0) - x0));
    EXPECT_FLOAT_EQ(a->position.z, z0 + (float(-1 * 0.3f + z0) - z0));
    EXPECT_NEAR(a->position.y, 3.9f, 1e-5f);

    // 1/360 of the view height turns by one degree, less by none.
    node_item_u* m = add_node(vec3_t(50, 0, 50));
    held_item_u* model = held({m}, ITEM_TYPE_MODEL);
    editor->grabbed_node.set(m);
    editor->drag_ref_y = 0.0f;
    editor->edit_ctrl_u::drag_rotation(1, 1.0f / 360.0f);
    // The extra 0.001 is 0.36 of a degree, which is cut to zero. The item is still called, with a
    // zero turn, which is why three turns are counted below.
    editor->edit_ctrl_u::drag_rotation(2, 1.0f / 360.0f + 0.001f);
    // The pointer goes back to the start, so the turn is negative: -1 about x. The first argument
    // chooses the component of the angles, 0 for x, 1 for y and 2 for z.
    editor->edit_ctrl_u::drag_rotation(0, 1.0f / 360.0f - 1.0f / 360.0f);
    ASSERT_EQ(model->turns.size(), 3u);
    expect_near(model->turns[0], vec3_t(0, 1, 0));
    expect_near(model->turns[1], vec3_t(0, 0, 0));
    expect_near(model->turns[2], vec3_t(-1, 0, 0));
}

TEST_F(edit_network, directions_are_smoothed_around_a_change)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(10, 0, 0));
    node_item_u* c = add_node(vec3_t(10, 0, 10));
    edge(a, b);
    edge(b, c);
    struct row_t {
        const char* what;
        vec3_t c_at;
        uint32_t b_flags;
        bool turns;
    };
    // In the first row the chords are (1, 0, 0) and (0, 0, 1), which give (0.707, 0, 0.707). In
    // the second they are (1, 0, 0) and about (-0.999, 0, 0.05): the sum is only about 0.05 long,
    // too short to give a direction, so the old one stays.
    const row_t rows[] = {
        {"the sum of the chords, normalised", vec3_t(10, 0, 10), 0, true},
        {"chords that point back on each other", vec3_t(0, 0, 0.5f), 0, false},
        {"a fixed node", vec3_t(10, 0, 10), NODE_FLAG_FIXED, false},
    };
    for (const row_t& row : rows) {
        c->position = row.c_at;
        const uint32_t keep = b->node_flags;
        b->node_flags |= row.b_flags;
        // All chords lie in the ground plane, so smoothing cannot yield a direction straight up.
        // Finding it unchanged means that the node was left alone.
        b->direction = vec3_t(0, 1, 0);
        editor->refresh_around_node(b);
        const vec3_t ab = normalized(b->position - a->position);
        const vec3_t bc = normalized(c->position - b->position);
        if (row.turns)
            expect_near(b->direction, normalized(ab + bc));
        else
            expect_near(b->direction, vec3_t(0, 1, 0));
        // Takes the fixed flag of the last row off again.
        b->node_flags = keep;
        expect_no_marks();
        SCOPED_TRACE(row.what);
    }
    // A node beside a point item is left as it is.
    node_item_u* p = add_node(vec3_t(-10, 0, 0));
    node_item_u* q = add_node(vec3_t(-20, 0, 5));
    edge(q, p);
    held({p}, ITEM_TYPE_MODEL);
    // The road from q arrives at p along (10, 0, -5), so a smoothed p would not point along z. The
    // refresh starts at q, which makes p a neighbour and not the node that changed.
    p->direction = vec3_t(0, 0, 1);
    editor->refresh_around_node(q);
    expect_near(p->direction, vec3_t(0, 0, 1));
    expect_no_marks();
}

TEST_F(edit_network, properties_apply_and_store_templates)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(30, 0, 0));
    // The road is built by hand because the place tool would make a plain road, without the
    // scripted dialog. set_nodes then joins it to its two nodes.
    auto* road = static_cast<answering_road_u*>(answering_road_u::create_instance(unit_system_t::get_default()));
    road->add_ref();
    road->set_owned(true);
    editor->items.append(road);
    road->set_nodes(a, b);
    road_item_u* kind = as_road(editor->template_for(ITEM_TYPE_ROAD));
    ASSERT_NE(kind, nullptr);

    struct row_t {
        const char* what;
        uint8_t flags;
        int32_t answer;
        bool changes_at_once;
        unsigned runs;
        bool refreshed;
    };
    const row_t rows[] = {
        {"cancelled", 0, 0, false, 1, false},
        {"confirmed", 0, 1, false, 1, true},
        {"cancelled after an at-once change", 0, 0, true, 1, true},
        {"Ctrl applies the template", EDIT_MOD_CTRL, 1, false, 0, true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // Without a reset at the start of each run, this old record would make the plain cancelled
        // row look like a change.
        editor_dialog_set_last_changed_target(true);  // a stale record of an earlier run
        road->answer = row.answer;
        road->changes_at_once = row.changes_at_once;
        road->runs = 0;
        editor->map_modified = false;
        // An applied change lets go of the grabbed node and clears the selection, so both have to
        // be set again for every row.
        editor->grabbed_node.set(a);
        select_only({a});
        editor->edit_ctrl_u::open_properties(row.flags, false);
        EXPECT_EQ(road->runs, row.runs);
        if (row.runs) {
            EXPECT_EQ(road->last_flag, 1) << "the editor asks for the quick dialogs";
        }
        // A change that counts does three things together: it marks the map, drops the grabbed
        // node and empties the selection. A plain cancel does none of them, so one column of the
        // table covers all three.
        EXPECT_EQ(editor->map_modified, row.refreshed);
        EXPECT_EQ(editor->grabbed_node.get() == nullptr, row.refreshed);
        EXPECT_EQ(selected().empty(), row.refreshed);
    }

    // Ctrl copies the template into the road.
    kind->item_state = 0;
    // The template has the flag and the road does not, so the flag can reach the road only by the
    // copy.
    kind->item_flags = ROAD_NO_TRAFFIC;
    road->item_flags = 0;
    editor->grabbed_node.set(a);
    editor->edit_ctrl_u::open_properties(EDIT_MOD_CTRL, false);
    EXPECT_NE(road->item_flags & ROAD_NO_TRAFFIC, 0u);

    // "Use as defaults": the template takes the road's properties, not its stamps.
    auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(unit_system_t::get_default()));
    stamp->add_ref();
    stamp->set_owned(true);
    // The stamp lies on the template beforehand, so a count of zero afterwards shows that storing
    // the defaults leaves the template without stamps.
    kind->stamps.append(stamp);
    kind->item_state = int32_t(ITEM_STATE_MASKED);
    road->item_flags = ROAD_NO_TRAFFIC | ROAD_TERRAIN;
    road->answer = EDITOR_DIALOG_DEFAULTS;
    road->changes_at_once = false;
    editor->grabbed_node.set(a);
    editor->edit_ctrl_u::open_properties(0, false);
    EXPECT_EQ(kind->item_state & int32_t(ITEM_STATE_MASKED), 0);
    EXPECT_EQ(kind->item_flags & (ROAD_NO_TRAFFIC | ROAD_TERRAIN), ROAD_NO_TRAFFIC | ROAD_TERRAIN);
    EXPECT_EQ(kind->stamps.count, 0u);
    EXPECT_TRUE(editor->map_modified);
}

TEST_F(edit_network, the_roads_dialog_and_its_signs_dialog_mark_the_map_when_they_changed_the_road_at_once)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(30, 0, 0));
    auto* road = dynamic_cast<road_item_u*>(edge(a, b));
    ASSERT_NE(road, nullptr);
    auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(unit_system_t::get_default()));
    stamp->add_ref();
    stamp->set_owned(true);
    ASSERT_TRUE(road->stamps.append(stamp));

    // "Reset Stamps", then Cancel.
    std::vector<int> shown;
    // The handler runs in place of the user each time a dialog opens. It must end with a key or
    // click that closes the window, and it notes the template id so that the test knows which
    // dialogs came up.
    dialogs.on_run = [&](dlg_window_t* window) {
        shown.push_back(dlg_window_template_id(window));
        dlg_user_click(window, 1051);
        dlg_user_key(window, DLG_KEY_ESCAPE);
    };
    editor->map_modified = false;
    editor->grabbed_node.set(a);
    editor->edit_ctrl_u::open_properties(0, false);
    EXPECT_EQ(shown, std::vector<int>{100});
    EXPECT_EQ(road->stamps.count, 0u);
    EXPECT_TRUE(editor->map_modified) << "the cancelled dialog changed the road at once";

    // A grabbed sign opens the signs dialog of its road; "Add" changes the road.
    auto* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(unit_system_t::get_default()));
    sign->add_ref();
    sign->set_owned(true);
    ASSERT_TRUE(road->signs.append(sign));
    shown.clear();
    dialogs.on_run = [&](dlg_window_t* window) {
        shown.push_back(dlg_window_template_id(window));
        if (dlg_window_template_id(window) == 104) {
            EXPECT_EQ(dlg_selection(window, 1070), 0) << "the grabbed sign is chosen";
            dlg_user_click(window, 1050);
        }
        dlg_user_key(window, DLG_KEY_ESCAPE);
    };
    editor->map_modified = false;
    // The grabbed sign decides which dialog opens, and it needs its road beside it, because the
    // dialog edits the list of signs on that road.
    editor->grabbed_sign.set(sign);
    editor->grabbed_sign_road.set(road);
    editor->edit_ctrl_u::open_properties(0, false);
    EXPECT_EQ(shown, std::vector<int>{104});
    // The grabbed sign and the one made by the click. The Escape that follows does not take the
    // new sign back, so the map counts as modified.
    EXPECT_EQ(road->signs.count, 2u);
    EXPECT_TRUE(editor->map_modified);
    EXPECT_EQ(editor->grabbed_sign.get(), nullptr);
    // The handler refers to the local list of shown dialogs, which ends with this test, so it must
    // not stay installed.
    dialogs.on_run = nullptr;
}

TEST_F(edit_network, the_node_tool_runs_the_node_dialog_with_the_editors_indices)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(30, 0, 0));
    kdop_item_u* road = edge(a, b);
    ASSERT_NE(road, nullptr);
    // The stored indices are unlike any place in these short lists, so the caption shows which of
    // the two sources was used.
    a->save_index = 40;
    road->save_index = 41;
    const auto position = [this](const array_dyn_t<unit_base_t*>& list, const void* what) {
        for (unsigned i = 0; i < list.count; ++i)
            if (list.data[i] == what) return int(i);
        return -1;
    };
    struct row_t {
        uint32_t mode;
        int node_index, item_index;
    };
    // In the stored mode the dialog shows save_index as it stands; in the search mode it shows the
    // place of the node or item in the editor's list.
    const row_t rows[] = {{EDIT_INDEX_STORED, 40, 41},
                          {EDIT_INDEX_SEARCH, position(editor->nodes, a), position(editor->items, road)}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.mode);
        editor->index_mode = row.mode;
        std::string caption, index;
        dialogs.on_run = [&](dlg_window_t* window) {
            caption = dlg_text(window, 900);
            index = dlg_text(window, 1007);
            dlg_user_key(window, DLG_KEY_ESCAPE);
        };
        editor->map_modified = false;
        editor->grabbed_node.set(a);
        // The second argument asks for the node's own dialog, although the node begins a road
        // whose properties would open otherwise.
        editor->edit_ctrl_u::open_properties(0, true);
        EXPECT_EQ(caption, "Node index : " + std::to_string(row.node_index) + ", node flags 0x1");
        EXPECT_EQ(index, std::to_string(row.item_index));
        EXPECT_FALSE(editor->map_modified) << "cancelled";
        EXPECT_EQ(editor->grabbed_node.get(), a);
    }

    // Replaces the handler of the loop, whose captured strings no longer exist. The typed 7.5
    // becomes the z of the node, and Enter confirms where Escape cancelled.
    dialogs.on_run = [](dlg_window_t* window) {
        dlg_user_type(window, 1002, "7.5");
        dlg_user_key(window, DLG_KEY_ENTER);
    };
    select_only({a});
    editor->edit_ctrl_u::open_properties(0, true);
    EXPECT_EQ(a->position, vec3_t(0, 0, 7.5f));
    EXPECT_TRUE(editor->map_modified);
    EXPECT_EQ(editor->grabbed_node.get(), nullptr);
    EXPECT_TRUE(selected().empty());
    dialogs.on_run = nullptr;
}

TEST_F(edit_network, stamps_and_signs)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(40, 0, 0));
    auto* road = dynamic_cast<road_item_u*>(edge(a, b));
    ASSERT_NE(road, nullptr);
    // The quad fields are filled in by hand where a pick under the cursor would set them. Segment
    // and strip become the row and column of the stamp, and the two choices its template and its
    // shader.
    editor->quad_found = true;
    editor->quad_road.set(road);
    editor->quad_segment = 3;
    editor->quad_strip = -2;
    editor->stamp_choice[0] = 5;
    editor->stamp_choice[1] = 9;
    editor->edit_ctrl_u::stamp_quad(false);
    ASSERT_EQ(road->stamps.count, 1u);
    const stamp_item_u* stamp = road->stamps.data[0];
    EXPECT_EQ(stamp->template_index, 5u);
    EXPECT_EQ(stamp->shader_index, 9u);
    EXPECT_EQ(stamp->row, 3u);
    EXPECT_EQ(stamp->column, -2);
    editor->edit_ctrl_u::stamp_quad(false);
    EXPECT_EQ(road->stamps.count, 1u) << "a second press on the quad";
    editor->quad_strip = 2;
    // With Ctrl the same call works as a switch: it adds a stamp to a quad without one and, called
    // again, takes that stamp off. The stamp in column -2 is not touched, since it belongs to
    // another quad.
    editor->edit_ctrl_u::stamp_quad(true);
    EXPECT_EQ(road->stamps.count, 2u) << "Ctrl on a quad without a stamp adds one";
    editor->edit_ctrl_u::stamp_quad(true);
    EXPECT_EQ(road->stamps.count, 1u);
    EXPECT_EQ(road->stamps.data[0]->column, -2);

    editor->grabbed_node.set(a);
    // The sign goes on the road that the grabbed node begins, halfway along it at 0.5.
    editor->edit_ctrl_u::add_sign();
    ASSERT_EQ(road->signs.count, 1u);
    EXPECT_FLOAT_EQ(road->signs.data[0]->position, 0.5f);
    // The sign drag puts it at the cursor on its road.
    editor->grabbed_sign.set(road->signs.data[0]);
    editor->grabbed_sign_road.set(road);
    editor->last_drag_point = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(10, 0, 3);
    editor->map_modified = false;
    // The cursor is 10 along a road of 40, so the position is 0.25, and 3 to the side. The offset
    // is compared without its sign, so the test does not depend on which side counts as positive.
    editor->edit_ctrl_u::drag_sign();
    EXPECT_NEAR(road->signs.data[0]->position, 0.25f, 0.02f);
    EXPECT_NEAR(std::fabs(road->signs.data[0]->side_offset), 3.0f, 0.05f);
    EXPECT_TRUE(editor->map_modified);

    road->item_flags |= ROAD_TERRAIN;
    editor->edit_ctrl_u::add_sign();
    EXPECT_EQ(road->signs.count, 1u) << "none on a terrain road";
    editor->grabbed_node.set(b);
    editor->edit_ctrl_u::add_sign();
    EXPECT_EQ(road->signs.count, 1u) << "b begins nothing";
}

TEST_F(edit_network, a_long_chain_of_rigid_items_moves_as_one_group)
{
    constexpr unsigned count = 10000;
    std::vector<node_item_u*> chain;
    // One more node than there are items, so every item has a node at both ends. A group walk that
    // called itself for each neighbour would go thousands of levels deep on this chain.
    for (unsigned i = 0; i <= count; ++i) chain.push_back(add_node(vec3_t(float(i), 0, 0)));
    std::vector<held_item_u*> links;
    for (unsigned i = 0; i < count; ++i) links.push_back(held({chain[i], chain[i + 1]}));
    // Node i holds item i forward and item i - 1 backward.
    for (unsigned i = 0; i <= count; ++i) {
        // held() gave every node a forward link only, and each later item replaced the one before.
        // Both links are needed, or the walk from node 0 could not pass from one item to the next.
        // The two ends of the chain have one link each.
        chain[i]->forward_edge.set(i < count ? links[i] : nullptr);
        chain[i]->backward_edge.set(i > 0 ? links[i - 1] : nullptr);
    }
    select_only({chain[0]});
    editor->set_move_step(1.0f);
    editor->edit_ctrl_u::step_selection(0, 1);
    // Eleven nodes are sampled, from 0 to 9970 in steps of 997, and the last node is checked by
    // itself. A value of 2 would mean that a node was moved once for each of its two items.
    for (unsigned i = 0; i <= count; i += 997) EXPECT_FLOAT_EQ(chain[i]->position.z, 1.0f) << i;
    EXPECT_FLOAT_EQ(chain[count]->position.z, 1.0f);
    expect_no_marks();
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
