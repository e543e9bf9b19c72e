// The editor's undo history over real roads, prefabs and models: the bytes of each kind
// of step, the replay of each, the quarter turn, the numbering and the clearing of the
// step files, and the steps that cannot be written or read whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/editor/edit_undo.h"
#include "game/editor/tests/edit_files_world.h"
#include "game/world/models/model_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/testing/memory_file.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

// Little-endian bytes built field by field.
struct bytes_t {
    // Fields are appended with no padding between them, so a chain of calls reads in the order of
    // the file: u32, u16, u32 makes 10 bytes.
    std::string s;
    bytes_t& u32(uint32_t v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    bytes_t& u16(uint16_t v)
    {
        s.append(reinterpret_cast<const char*>(&v), 2);
        return *this;
    }
    bytes_t& f32(float v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    bytes_t& vec3(const vec3_t& v) { return f32(v.x).f32(v.y).f32(v.z); }
    bytes_t& raw(const std::string& more)
    {
        s += more;
        return *this;
    }
};

// Gives 0 when the four bytes do not all lie inside, as with the empty string of a missing step.
// The memcpy allows unaligned offsets such as 57.
uint32_t u32_at(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Compares axis by axis, not by distance. The tolerance takes up the rounding of moves added over
// many frames, and a NaN on either side makes the answer false.
bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// The number is the depth of the history at the time the step was written: the first step ends in
// ".0".
std::string step_name(uint32_t n) { return std::string(UNDO_FOLDER) + "/" + UNDO_BASE_NAME + "." + std::to_string(n); }

class edit_undo : public edit_files_world {
protected:
    void SetUp() override
    {
        edit_files_world::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the editor is started.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NE(start_editor(), nullptr);
        // The tests count steps from 0, so the history, the recorded calls and the log are emptied
        // after the start.
        editor->edit_ctrl_u::clear_undo_files();
        take_calls();
        take_log();
    }

    // The bytes of a step file through the tree; "" when it does not open.
    std::string step_bytes(uint32_t n)
    {
        file_t* file = fs_open(string(step_name(n).c_str()), FS_TYPE_TREE);
        if (!file) return "";
        fs_stat_t stat{};
        std::string out;
        if (file->stat(&stat)) {
            out.resize(stat.size);
            // A read that fails also gives "", the same answer as for a missing step. An empty
            // file skips the read.
            if (!out.empty() && !file->read(out.data(), uint32_t(out.size()))) out.clear();
        }
        file->close();
        delete file;
        return out;
    }
    void write_step(uint32_t n, const std::string& bytes)
    {
        // Puts bytes made by the test where undo looks for step n. It does not touch undo_depth,
        // which the caller must set before undo will read the step.
        file_t* file = fs_create(string(step_name(n).c_str()), FS_TYPE_TREE);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->write(bytes.data(), uint32_t(bytes.size())));
        file->close();
        delete file;
    }

    // A map record as the step writes it: no indices.
    std::string record_of(kdop_item_u* item)
    {
        memory_file_t file;
        const uint32_t mode = editor->index_mode;
        // The index mode belongs to the editor as a whole, so it is changed just for this save and
        // put back, or later saves in the same test would also go without indices.
        editor->index_mode = EDIT_INDEX_NONE;
        EXPECT_TRUE(item->save(&file));
        editor->index_mode = mode;
        return std::string(file.bytes.begin(), file.bytes.end());
    }
    std::string record_of(node_item_u* node)
    {
        memory_file_t file;
        const uint32_t mode = editor->index_mode;
        editor->index_mode = EDIT_INDEX_NONE;
        EXPECT_TRUE(node->save(&file));
        editor->index_mode = mode;
        return std::string(file.bytes.begin(), file.bytes.end());
    }

    void select(std::initializer_list<node_item_u*> chosen)
    {
        // The order of the list becomes the order of the selection, and the steps record their
        // nodes in that order.
        editor->clear_selection();
        for (node_item_u* node : chosen) editor->select_node(node);
    }

    // Roads a-b-c.
    struct two_roads_t {
        node_item_u *a, *b, *c;
        kdop_item_u *first, *second;
    };
    // The roads share b, which is the end of the first and the start of the second. Each add_item
    // writes an undo step of its own, so the history is two deep afterwards, and a test that wants
    // to start from step 0 must clear it. Since c lies off the x axis, the two roads run in
    // different directions.
    two_roads_t lay_two_roads()
    {
        two_roads_t r{};
        r.a = add_node(vec3_t(0, 0, 0));
        r.b = add_node(vec3_t(30, 0, 0));
        r.c = add_node(vec3_t(60, 0, 10));
        r.first = add_item(r.a, r.b);
        r.second = add_item(r.b, r.c);
        return r;
    }
    prefab_item_u* add_prefab(const vec3_t& at)
    {
        // A prefab or a model hangs on one node, so the second is null. The cast gives null if the
        // item could not be made or is of another type.
        return dynamic_cast<prefab_item_u*>(add_item(add_node(at), nullptr, ITEM_TYPE_PREFAB));
    }
    model_item_u* add_model(const vec3_t& at)
    {
        return dynamic_cast<model_item_u*>(add_item(add_node(at), nullptr, ITEM_TYPE_MODEL));
    }

    // The whole text has to match, with the word "status" and a space before it.
    bool has_status(const std::vector<std::string>& calls, const char* text) const
    {
        for (const std::string& call : calls)
            if (call == std::string("status ") + text) return true;
        return false;
    }
};

TEST_F(edit_undo, each_change_writes_its_kind_and_record_before_it_happens)
{
    // Each row lays its world, empties the history, makes its change and reads step 0.
    struct row_t {
        const char* name;
        // Most rows build these bytes before the edit, because the edit moves or destroys what
        // they describe. The step must hold the state from before, so bytes taken afterwards would
        // differ.
        std::function<std::string()> change;  // answers the bytes expected
    };
    const row_t rows[] = {
        {"a move drag of two selected nodes, in selection order",
         [this]() {
             two_roads_t r = this->lay_two_roads();
             // Takes c before a, against the order in which the nodes were made, so a step written
             // in map order would not match.
             this->select({r.c, r.a});
             this->editor->edit_ctrl_u::clear_undo_files();
             const std::string want = bytes_t()
                                          .u32(UNDO_NODE_POSITIONS)
                                          .u32(2)
                                          .vec3(r.c->position)
                                          .u32(r.c->serial)
                                          .vec3(r.a->position)
                                          .u32(r.a->serial)
                                          .s;
             // A drag moves the selection by the cursor less the last drag point, here (2, 0, 3).
             // The step still has to hold a at the origin.
             this->editor->last_drag_point = vec3_t(0, 0, 0);
             this->editor->cursor_point = vec3_t(2, 0, 3);
             this->editor->edit_ctrl_u::drag_selection();
             EXPECT_TRUE(near(this->editor->find_node_by_serial(r.a->serial)->position, vec3_t(2, 0, 3)))
                 << "the drag moved after its step";
             return want;
         }},
        {"an item created: the last item's serial",
         [this]() {
             two_roads_t r = this->lay_two_roads();
             // Laying the two roads wrote steps 0 and 1. Without this the third road would be step
             // 2 and the row would read the wrong file.
             this->editor->edit_ctrl_u::clear_undo_files();
             kdop_item_u* third = this->add_item(r.c, this->add_node(vec3_t(90, 0, 10)));
             // Here the bytes are built after the edit, since the serial exists once the item
             // does. The serial is enough, because undoing a creation is a deletion.
             return bytes_t().u32(UNDO_ITEM_CREATED).u32(third->serial).s;
         }},
        {"two deleted roads: the items, then their nodes with the link serials",
         [this]() {
             two_roads_t r = this->lay_two_roads();
             // Node a brings in the first road and node b the second, so both are deleted by one
             // command and recorded in one step.
             this->select({r.a, r.b});
             this->editor->edit_ctrl_u::clear_undo_files();
             // The records must be saved now: after the deletion the items and nodes are gone and
             // these pointers must not be used.
             const std::string first = this->record_of(r.first), second = this->record_of(r.second);
             // The records carry no indices: node 0 and node 1 of a road are -1.
             EXPECT_EQ(u32_at(first, 57), 0xFFFFFFFFu);
             EXPECT_EQ(u32_at(first, 61), 0xFFFFFFFFu);
             const std::string na = this->record_of(r.a), nb = this->record_of(r.b), nc = this->record_of(r.c);
             // Node b joins two roads, yet the link words at 24 and 28 of its record are none. The
             // links therefore have to be written beside the record, as serials.
             EXPECT_EQ(u32_at(nb, 24), 0xFFFFFFFFu);
             EXPECT_EQ(u32_at(nb, 28), 0xFFFFFFFFu);
             const uint32_t none = UNDO_NO_SERIAL;
             // First comes the item count, with a serial and a record for each item. Then the
             // count comes again, and each item's serial is followed by its number of nodes. A
             // node is written as its serial, the serial of its forward item, that of its backward
             // item, and its record. Node b has the second road forward and the first one
             // backward, and it is written twice, once under each road.
             const std::string want = bytes_t()
                                          .u32(UNDO_DELETED_ITEMS)
                                          .u32(2)
                                          .u32(r.first->serial)
                                          .raw(first)
                                          .u32(r.second->serial)
                                          .raw(second)
                                          .u32(2)
                                          .u32(r.first->serial)
                                          .u32(2)
                                          .u32(r.a->serial).u32(r.first->serial).u32(none).raw(na)
                                          .u32(r.b->serial).u32(r.second->serial).u32(r.first->serial).raw(nb)
                                          .u32(r.second->serial)
                                          .u32(2)
                                          .u32(r.b->serial).u32(r.second->serial).u32(r.first->serial).raw(nb)
                                          .u32(r.c->serial).u32(none).u32(r.second->serial).raw(nc)
                                          .s;
             this->editor->edit_ctrl_u::delete_selected_items();
             EXPECT_EQ(this->editor->items.count, 0u);
             return want;
         }},
        {"a rotation drag over a road start, a prefab and a model",
         [this]() {
             two_roads_t r = this->lay_two_roads();
             prefab_item_u* prefab = this->add_prefab(vec3_t(-50, 0, 0));
             model_item_u* model = this->add_model(vec3_t(-80, 0, 5));
             // The angles differ from one another, so a swapped field shows. The -5 is written as
             // a signed 16-bit value, whose bytes are FB FF.
             prefab->rotation_y = 30;
             prefab->rotation_z = -5;
             model->rotation = vec3_t(1, 2, 3);
             node_item_u* p = prefab->get_node(0);
             this->select({r.a, p, model->get_node(0)});
             this->editor->grabbed_node.set(p);
             this->editor->edit_ctrl_u::clear_undo_files();
             // The road counts among the three entries but has no angles to keep, so it is its
             // type code alone. A prefab adds its serial and two 16-bit angles, a model its serial
             // and three floats, so an entry's length depends on its type.
             const std::string want = bytes_t()
                                          .u32(UNDO_ITEM_ROTATIONS)
                                          .u32(3)
                                          .u32(ITEM_TYPE_ROAD)
                                          .u32(ITEM_TYPE_PREFAB).u32(prefab->serial).u16(30).u16(uint16_t(-5))
                                          .u32(ITEM_TYPE_MODEL).u32(model->serial).vec3(vec3_t(1, 2, 3))
                                          .s;
             // The turn is the distance from this reference times 360, so 10/360 turns the prefab
             // from 30 to 40 degrees. The 1 chooses the y axis.
             this->editor->drag_ref_y = 0.0f;
             this->editor->edit_ctrl_u::drag_rotation(1, 10.0f / 360.0f);
             EXPECT_EQ(prefab->rotation_y, 40) << "the drag turned after its step";
             return want;
         }},
        {"a quarter turn with a prefab on a link",
         [this]() {
             two_roads_t r = this->lay_two_roads();
             prefab_item_u* prefab = this->add_prefab(vec3_t(-50, 0, 0));
             prefab->rotation_y = 90;
             node_item_u* p = prefab->get_node(0);
             this->select({p, r.c});
             this->editor->edit_ctrl_u::clear_undo_files();
             const uint32_t none = UNDO_NO_SERIAL;
             // Each node takes 40 bytes: position, direction and serial, then two link slots of a
             // serial and a 16-bit angle. A slot names a prefab with its angle. Node c does link a
             // road, but a road has no angle to turn back, so both its slots say none.
             const std::string want = bytes_t()
                                          .u32(UNDO_QUARTER_TURN)
                                          .u32(2)
                                          .vec3(p->position).vec3(p->direction).u32(p->serial)
                                          .u32(prefab->serial).u16(90).u32(none).u16(0)
                                          .vec3(r.c->position).vec3(r.c->direction).u32(r.c->serial)
                                          .u32(none).u16(0).u32(none).u16(0)
                                          .s;
             EXPECT_TRUE(this->editor->edit_ctrl_u::turn_selection());
             return want;
         }},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        editor->clear_selection();
        editor->clear_map();
        // An armed drag writes one step, and the frames after it write no more until the flag is
        // raised again. The rows that drag depend on this line.
        editor->undo_armed = true;
        const std::string want = row.change();
        // Exactly one step must follow from the change, which is why the rows clear the history
        // after laying their world.
        EXPECT_EQ(editor->undo_depth, 1u);
        EXPECT_EQ(step_bytes(0), want);
    }
}

TEST_F(edit_undo, undo_takes_back_the_newest_step_and_an_empty_history_changes_nothing)
{
    // Tried with the flag both down and up, to show that undo on an empty history neither raises
    // nor lowers it.
    for (const bool modified : {false, true}) {
        editor->map_modified = modified;
        editor->edit_ctrl_u::undo();
        EXPECT_EQ(editor->map_modified, modified) << "an empty history";
        EXPECT_EQ(editor->undo_depth, 0u);
    }

    // A drag over many frames is one step; undo puts every node back where it was.
    two_roads_t r = lay_two_roads();
    editor->edit_ctrl_u::clear_undo_files();
    const vec3_t was_b = r.b->position, was_c = r.c->position;
    select({r.b, r.c});
    editor->undo_armed = true;
    editor->last_drag_point = vec3_t(0, 0, 0);
    // The cursor ends at (30, 0, 15). Each frame adds its own small move, and the sum must be that
    // offset, while the one step keeps the places from before the first frame.
    for (int frame = 1; frame <= 30; ++frame) {
        editor->cursor_point = vec3_t(float(frame), 0, float(frame) * 0.5f);
        editor->edit_ctrl_u::drag_selection();
    }
    EXPECT_EQ(editor->undo_depth, 1u);
    EXPECT_TRUE(near(r.c->position, was_c + vec3_t(30, 0, 15)));
    // The drag has already marked the map as modified, so the flag is lowered to show that undo
    // raises it by itself.
    editor->map_modified = false;
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(editor->undo_depth, 0u);
    EXPECT_TRUE(editor->map_modified);
    EXPECT_TRUE(near(r.b->position, was_b));
    EXPECT_TRUE(near(r.c->position, was_c));

    // An item created and undone: it goes with its lone node, its other node stays.
    node_item_u* d = add_node(vec3_t(90, 0, 10));
    add_item(r.c, d);
    ASSERT_EQ(editor->items.count, 3u);
    // Node d has no other item and goes with the road. Node c is still the end of the second road,
    // which leaves two items and three nodes.
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(editor->items.count, 2u);
    EXPECT_EQ(editor->nodes.count, 3u);
    EXPECT_NE(editor->find_node_by_serial(r.c->serial), nullptr);
}

TEST_F(edit_undo, two_deleted_roads_come_back_with_their_serials_and_one_shared_node)
{
    two_roads_t r = lay_two_roads();
    // Serials are copied because the deletion destroys the objects behind r. What undo brings back
    // are new objects, which have to be found by serial.
    const uint32_t first = r.first->serial, second = r.second->serial;
    const uint32_t sa = r.a->serial, sb = r.b->serial, sc = r.c->serial;
    const vec3_t direction_b = r.b->direction;
    select({r.a, r.b});
    editor->edit_ctrl_u::delete_selected_items();
    ASSERT_EQ(editor->items.count, 0u);
    // No road is left to hold a node, so the three nodes go too, and undo has to make them again
    // from the step.
    ASSERT_EQ(editor->nodes.count, 0u);
    editor->edit_ctrl_u::undo();
    ASSERT_EQ(editor->items.count, 2u);
    ASSERT_EQ(editor->nodes.count, 3u) << "the node both roads meet at is one";
    kdop_item_u* one = editor->find_item_by_serial(first);
    kdop_item_u* two = editor->find_item_by_serial(second);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The step holds b under both roads. Undo must see the same serial twice and join both roads
    // to one node, with the first road behind it and the second ahead.
    node_item_u* b = editor->find_node_by_serial(sb);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(one->get_node(0), editor->find_node_by_serial(sa));
    EXPECT_EQ(one->get_node(1), b);
    EXPECT_EQ(two->get_node(0), b);
    EXPECT_EQ(two->get_node(1), editor->find_node_by_serial(sc));
    EXPECT_EQ(b->backward_edge.get(), one);
    EXPECT_EQ(b->forward_edge.get(), two);
    EXPECT_TRUE(near(b->direction, direction_b));
    EXPECT_NE(b->node_flags & NODE_FLAG_START, 0u);

    // The delete tool writes the same kind for its one item.
    editor->grabbed_node.set(b);
    // Deletes one road, the one that starts at the grabbed node. Node b is still held by the first
    // road, so its pointer stays good through this deletion and the undo after it.
    editor->edit_ctrl_u::delete_edge();
    EXPECT_EQ(editor->items.count, 1u);
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(editor->items.count, 2u);
    EXPECT_EQ(editor->find_item_by_serial(second)->get_node(0), b);
}

TEST_F(edit_undo, a_deleted_road_comes_back_on_its_own_node_beside_the_other_end_of_a_split)
{
    // Two roads whose ends lie on one spot but on two nodes, as a split leaves them.
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    // The ends share the spot (50, 0, 0) but have serials of their own. A restore that looked for
    // a node by position would tie the first road to the start of the second.
    node_item_u* end = add_node(vec3_t(50, 0, 0));
    node_item_u* start = add_node(vec3_t(50, 0, 0));
    node_item_u* c = add_node(vec3_t(100, 0, 0));
    kdop_item_u* first = add_item(a, end);
    kdop_item_u* second = add_item(start, c);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const uint32_t first_serial = first->serial;
    ASSERT_EQ(start->forward_edge.get(), second);
    // Deleting the first road takes a and its end node along. The start node and c stay, since the
    // second road holds them.
    select({a});
    editor->edit_ctrl_u::delete_selected_items();
    ASSERT_EQ(editor->items.count, 1u);
    ASSERT_EQ(editor->nodes.count, 2u);
    editor->edit_ctrl_u::undo();
    ASSERT_EQ(editor->items.count, 2u);
    EXPECT_EQ(editor->nodes.count, 4u) << "the deleted end is made anew, not taken from the other road";
    EXPECT_EQ(start->forward_edge.get(), second) << "the road that stayed keeps its start";
    EXPECT_NE(start->node_flags & NODE_FLAG_START, 0u);
    kdop_item_u* back = editor->find_item_by_serial(first_serial);
    ASSERT_NE(back, nullptr);
    // The restored road must end on its own new node, even though another lies on the same spot.
    EXPECT_NE(back->get_node(1), start);
}

TEST_F(edit_undo, rotations_and_the_quarter_turn_are_taken_back)
{
    prefab_item_u* prefab = add_prefab(vec3_t(-50, 0, 0));
    model_item_u* model = add_model(vec3_t(-80, 0, 5));
    ASSERT_NE(prefab, nullptr);
    ASSERT_NE(model, nullptr);
    node_item_u* p = prefab->get_node(0);
    node_item_u* m = model->get_node(0);
    const int16_t ry = prefab->rotation_y, rz = prefab->rotation_z;
    const vec3_t mr = model->rotation;
    editor->edit_ctrl_u::clear_undo_files();
    select({p, m});
    editor->grabbed_node.set(p);
    editor->undo_armed = true;
    editor->drag_ref_y = 0.0f;
    // Two frames of one drag: the readings 20 and 40 must leave the prefab 40 degrees from where
    // it began, not 60, and they write a single step.
    editor->edit_ctrl_u::drag_rotation(2, 20.0f / 360.0f);
    editor->edit_ctrl_u::drag_rotation(2, 40.0f / 360.0f);
    EXPECT_EQ(prefab->rotation_z, int16_t(rz + 40));
    editor->grabbed_node.set(m);
    // Arming again makes the next drag a second step, so the two turns can be undone one at a
    // time.
    editor->undo_armed = true;
    select({m});
    editor->edit_ctrl_u::drag_rotation(1, 70.0f / 360.0f);
    EXPECT_NE(model->rotation.y, mr.y);
    EXPECT_EQ(editor->undo_depth, 2u);
    // The newest step goes first: this undo brings back the model's angle, and the next one the
    // prefab's.
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(model->rotation.y, mr.y);
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(prefab->rotation_y, ry);
    EXPECT_EQ(prefab->rotation_z, rz);

    // One node is no turn: nothing written.
    editor->edit_ctrl_u::clear_undo_files();
    select({m});
    EXPECT_FALSE(editor->edit_ctrl_u::turn_selection());
    EXPECT_EQ(editor->undo_depth, 0u);
    EXPECT_EQ(step_bytes(0), "");

    // Three nodes: a road's two ends and the model, about the centre of their box.
    node_item_u* a = add_node(vec3_t(10, 2, 0));
    node_item_u* b = add_node(vec3_t(30, 4, 20));
    add_item(a, b);
    // Four nodes are selected. The prefab's node at x -50, z 0 lies within the bounds set by the
    // others, so it does not move the centre.
    select({a, b, m, p});
    struct was_t {
        node_item_u* node;
        vec3_t position, direction;
    };
    // Positions and directions are copied, as the turn changes the nodes in place. The node
    // pointers stay good because a turn deletes nothing.
    std::vector<was_t> before;
    for (node_item_u* node : {a, b, m}) before.push_back({node, node->position, node->direction});
    const int16_t prefab_y = prefab->rotation_y;
    const float model_y = model->rotation.y;
    // Box over x -80..30, z 0..20: centre (-25, *, 10).
    const vec3_t c(-25, 0, 10);
    ASSERT_TRUE(editor->edit_ctrl_u::turn_selection());
    for (const was_t& w : {before[0], before[1]}) {
        const vec3_t q = w.position;
        // Offsets (x, z) from the centre become (-z, x), and the height is kept. Node a at (10, 2,
        // 0) has the offsets 35 and -10 and goes to (-15, 2, 45); node b at (30, 4, 20) goes to
        // (-35, 4, 65). The direction turns the same way, without the centre.
        EXPECT_TRUE(near(w.node->position, vec3_t(c.x - (q.z - c.z), q.y, c.z + (q.x - c.x))));
        EXPECT_TRUE(near(w.node->direction, vec3_t(-w.direction.z, w.direction.y, w.direction.x)));
    }
    // The model's node goes from (-80, 0, 5) to (-20, 0, -45).
    EXPECT_TRUE(near(m->position, vec3_t(-25 - (5 - 10), 0, 10 + (-80 + 25))));
    // Moving the nodes does not turn what stands on them, so the y angles of the model and the
    // prefab have to drop by 90 as well.
    EXPECT_EQ(model->rotation.y, model_y - 90.0f);
    EXPECT_EQ(prefab->rotation_y, int16_t(prefab_y - 90));
    EXPECT_TRUE(editor->map_modified);
    editor->edit_ctrl_u::undo();
    for (const was_t& w : before) {
        EXPECT_TRUE(near(w.node->position, w.position));
        EXPECT_TRUE(near(w.node->direction, w.direction));
    }
    EXPECT_EQ(prefab->rotation_y, prefab_y);
}

TEST_F(edit_undo, steps_are_numbered_by_the_depth_and_cleared_with_their_files)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0));
    node_item_u* c = add_node(vec3_t(40, 0, 0));
    node_item_u* d = add_node(vec3_t(60, 0, 0));
    add_item(a, b);
    add_item(b, c);
    add_item(c, d);
    ASSERT_EQ(editor->undo_depth, 3u);
    // Undo lowers the depth from 3 to 1 but leaves the files of the steps it took back. The depth,
    // not the files present, says which steps count.
    editor->edit_ctrl_u::undo();
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(editor->undo_depth, 1u);
    EXPECT_NE(step_bytes(2), "") << "the stale step stays until overwritten";
    // Node a belongs to the first road, which the two undos left in place, so it can still be
    // dragged.
    select({a});
    editor->undo_armed = true;
    editor->last_drag_point = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(0, 0, 5);
    editor->edit_ctrl_u::drag_selection();
    // The new step takes the number of the old depth, 1, and overwrites the stale creation step
    // there. Step 0 must stay as it was.
    EXPECT_EQ(editor->undo_depth, 2u);
    EXPECT_EQ(u32_at(step_bytes(1), 0), uint32_t(UNDO_NODE_POSITIONS)) << "written as step 1";
    EXPECT_EQ(u32_at(step_bytes(0), 0), uint32_t(UNDO_ITEM_CREATED));

    // A missing step still lowers the depth, rebuilds and modifies the map.
    ASSERT_TRUE(fs_remove(string(step_name(1).c_str()), FS_TYPE_TREE));
    editor->map_modified = false;
    take_log();
    editor->edit_ctrl_u::undo();
    EXPECT_EQ(editor->undo_depth, 1u);
    EXPECT_TRUE(editor->map_modified);
    EXPECT_TRUE(near(a->position, vec3_t(0, 0, 5))) << "nothing applied";
    EXPECT_TRUE(logged(take_log(), "cannot be opened"));

    // Clearing removes every step file and nothing else in the folder.
    file_t* other = fs_create(string("/temp/keep.txt"), FS_TYPE_TREE);
    ASSERT_NE(other, nullptr);
    other->close();
    delete other;
    // At this point the depth is 1, step 1 has no file and a stale step 2 lies above it. The
    // clearing therefore cannot go by the depth, nor stop at the first missing number.
    editor->edit_ctrl_u::clear_undo_files();
    EXPECT_EQ(editor->undo_depth, 0u);
    for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(step_bytes(n), "") << n;
    // The removal succeeds only if the file is still there, so this also checks that the clearing
    // left it alone.
    EXPECT_TRUE(fs_remove(string("/temp/keep.txt"), FS_TYPE_TREE));
}

TEST_F(edit_undo, a_new_map_and_the_end_of_the_editor_clear_the_history_and_a_loaded_map_keeps_it)
{
    lay_two_roads();
    ASSERT_EQ(editor->undo_depth, 2u);
    editor->map_modified = false;
    editor->new_map();
    EXPECT_EQ(editor->undo_depth, 0u);
    EXPECT_EQ(step_bytes(0), "");
    EXPECT_EQ(step_bytes(1), "");

    two_roads_t r = lay_two_roads();
    ASSERT_TRUE(editor->save_map_file("kept.mbd", false));
    // This road is not in the saved file. Loading throws it out of the map, yet the step that
    // recorded its creation must still count.
    add_item(r.c, add_node(vec3_t(90, 0, 0)));
    const uint32_t depth = editor->undo_depth;
    ASSERT_TRUE(editor->open_map("/map/kept.mbd"));
    EXPECT_EQ(editor->undo_depth, depth) << "loading a map keeps the history";

    // The steps lie in the program's folder inside the test's temporary folder.
    std::string native;
    // Looks one level below the temporary folder for the one that holds step 0. This has to be
    // done before the release, which deletes the file it is recognised by.
    for (const auto& entry : std::filesystem::directory_iterator(temp_root.path()))
        if (std::filesystem::exists(entry.path() / (std::string(UNDO_BASE_NAME) + ".0"))) native = entry.path();
    ASSERT_FALSE(native.empty());
    release_editor();
    EXPECT_FALSE(std::filesystem::exists(native + "/" + UNDO_BASE_NAME + ".0"));
}

TEST_F(edit_undo, a_step_that_cannot_be_written_whole_clears_the_history)
{
    two_roads_t r = lay_two_roads();
    ASSERT_EQ(editor->undo_depth, 2u);
    // A folder where step 2 should go: it cannot be created.
    ASSERT_TRUE(fs_mkdir(string(step_name(2).c_str()), FS_TYPE_TREE));
    select({r.c});
    editor->undo_armed = true;
    editor->last_drag_point = vec3_t(0, 0, 0);
    editor->cursor_point = vec3_t(1, 0, 0);
    take_calls();
    take_log();
    // The drag moves the nodes though its step fails. The older steps describe the map without
    // that move, so they are dropped along with it.
    editor->edit_ctrl_u::drag_selection();
    EXPECT_EQ(editor->undo_depth, 0u) << "no undo steps over the change it did not record";
    EXPECT_EQ(step_bytes(0), "");
    EXPECT_TRUE(has_status(take_calls(), "Undo step failed !"));
    EXPECT_TRUE(logged(take_log(), "cannot be created"));
    EXPECT_TRUE(near(r.c->position, vec3_t(61, 0, 10))) << "the edit goes on";
    // The folder can still be removed here, so the clearing did not take it for a step file.
    ASSERT_TRUE(fs_rmdir(string(step_name(2).c_str()), FS_TYPE_TREE));

    // A full disk half way through a deleted-items step: the part goes too.
    add_item(r.c, add_node(vec3_t(90, 0, 0)));
    ASSERT_EQ(editor->undo_depth, 1u);
    select({r.a, r.b});
    take_log();
    {
        // The first road's record starts at byte 12 of the step and is longer than 60 bytes, so a
        // limit of 40 breaks the write off inside it. The limit ends with the block, before the
        // files are read.
        test::file_size_limit_t full(40);
        ASSERT_TRUE(full.is_set());
        editor->edit_ctrl_u::delete_selected_items();
    }
    EXPECT_EQ(editor->undo_depth, 0u);
    // Step 0, the road created just before, was written whole but goes as well: the deletion that
    // follows it was not recorded.
    EXPECT_EQ(step_bytes(0), "");
    EXPECT_EQ(step_bytes(1), "");
    EXPECT_TRUE(logged(take_log(), "could not be written"));
    // Three roads less the two deleted ones.
    EXPECT_EQ(editor->items.count, 1u) << "the deletion goes on";
}

TEST_F(edit_undo, a_deleted_items_step_that_does_not_read_whole_restores_nothing_broken)
{
    two_roads_t r = lay_two_roads();
    // Real records are borrowed from the two roads, so that each case is wrong in one place and
    // right up to it. The serials 7, 11 and 12 are made up by the test.
    const std::string road = record_of(r.first);
    const std::string node = record_of(r.a);
    const uint32_t none = UNDO_NO_SERIAL;
    struct broken_t {
        const char* name;
        std::string bytes;
    };
    // The counts of 1000000 and 5000 are far beyond what the remaining bytes can hold. The other
    // rows fail further on: in the item's record, at a road given one node although it has two,
    // and inside the second node's record after the first was read whole. In the last two a node
    // is already read, which undo must not leave behind in the map.
    const broken_t cases[] = {
        {"a count the bytes cannot hold", bytes_t().u32(UNDO_DELETED_ITEMS).u32(1000000).u32(7).raw(road).s},
        {"an item record cut short", bytes_t().u32(UNDO_DELETED_ITEMS).u32(1).u32(7).raw(road.substr(0, 60)).s},
        {"a node count the bytes cannot hold",
         bytes_t().u32(UNDO_DELETED_ITEMS).u32(1).u32(7).raw(road).u32(1).u32(7).u32(5000).s},
        {"a node for one slot of two",
         bytes_t().u32(UNDO_DELETED_ITEMS).u32(1).u32(7).raw(road).u32(1).u32(7).u32(1)
             .u32(11).u32(7).u32(none).raw(node).s},
        {"the item's nodes cut short",
         bytes_t().u32(UNDO_DELETED_ITEMS).u32(1).u32(7).raw(road).u32(1).u32(7).u32(2)
             .u32(11).u32(7).u32(none).raw(node).u32(12).u32(none).u32(7).raw(node.substr(0, 20)).s},
    };
    // Empties the map so that the counts below start from 0. The records were copied into strings,
    // so they outlive the roads.
    editor->clear_map();
    for (const broken_t& c : cases) {
        SCOPED_TRACE(c.name);
        editor->edit_ctrl_u::clear_undo_files();
        write_step(0, c.bytes);
        // Clearing has set the depth to 0. Raising it to 1 makes undo take the step just written
        // by hand.
        editor->undo_depth = 1;
        editor->edit_ctrl_u::undo();
        EXPECT_EQ(editor->items.count, 0u);
        EXPECT_EQ(editor->nodes.count, 0u) << "no node is left without items";
        // A step that cannot be used is still used up, so the next undo does not meet it again.
        EXPECT_EQ(editor->undo_depth, 0u);
        // The count above is not a fatal check, so if it fails this loop runs over the nodes that
        // are left and tells whether they also hold links.
        for (unsigned j = 0; j < editor->nodes.count; ++j) {
            auto* left = static_cast<node_item_u*>(editor->nodes.data[j]);
            EXPECT_EQ(left->forward_edge.get(), nullptr) << "no node links an item that did not come back";
            EXPECT_EQ(left->backward_edge.get(), nullptr);
        }
    }
}

}  // namespace

}  // namespace zelvo

#pragma GCC visibility pop
