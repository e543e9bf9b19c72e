// The editor's clipboard, export and import over real roads and models: what an export
// of a selection holds (read back as a map of its own), the clipboard and chosen exports
// written whole or not at all, the paste at a click and the import at the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/editor/tests/edit_files_world.h"
#include "game/world/models/model_item.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/testing/memory_file.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

// The comparison is strict and made axis by axis, so a difference of exactly the tolerance on one
// axis already counts as apart, and a NaN coordinate is never near anything.
bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// Each test gets a started editor with no clipboard file and with empty call and log records. The
// helpers form a round trip: select() picks nodes, export_bytes() turns them into map bytes, and
// load_alone() replaces the world with those bytes, so an export is checked through the loader and
// not by its layout.
class edit_clipboard : public edit_files_world {
protected:
    void SetUp() override
    {
        edit_files_world::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be asked for here before an editor is started on a world that was not set up.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NE(start_editor(), nullptr);
        // The result is not checked because the file may well be absent. What matters is that a
        // clipboard from an earlier test cannot be mistaken for one written by this test.
        fs_remove(string(EDIT_CLIPBOARD_FILE), FS_TYPE_TREE);
        take_calls();
        take_log();
    }

    void select(std::initializer_list<node_item_u*> chosen)
    {
        // The choice replaces the old selection instead of adding to it, so a test can call this
        // again for its next step.
        editor->clear_selection();
        for (node_item_u* node : chosen) editor->select_node(node);
    }

    // The selection's export, as bytes.
    std::string export_bytes()
    {
        memory_file_t file;
        EXPECT_TRUE(editor->export_selection(&file));
        return std::string(file.bytes.begin(), file.bytes.end());
    }
    // The bytes loaded as the whole world (the map of their own).
    bool load_alone(const std::string& bytes)
    {
        // The selection goes before the map, so that it does not still name nodes while clear_map
        // takes them away.
        editor->clear_selection();
        editor->clear_map();
        memory_file_t file;
        file.bytes.assign(bytes.begin(), bytes.end());
        // With null as the second argument the nodes land where the bytes put them, which lets the
        // export rows check the centred positions directly.
        return editor->load_map(&file, nullptr);
    }
    // A tree file's bytes; "" when it does not open.
    std::string tree_bytes(const char* path)
    {
        // A missing file, a failed stat, an empty file and a failed read all give "", so a
        // comparison with "" says that there is no content, not which of these happened.
        file_t* file = fs_open(string(path), FS_TYPE_TREE);
        if (!file) return "";
        fs_stat_t stat{};
        std::string out;
        if (file->stat(&stat)) {
            out.resize(stat.size);
            // An empty file skips the read, and a failed read drops the buffer, so that the zeroes
            // from resize are never returned as file content.
            if (!out.empty() && !file->read(out.data(), uint32_t(out.size()))) out.clear();
        }
        file->close();
        delete file;
        return out;
    }
    void write_tree_file(const char* path, const std::string& bytes)
    {
        file_t* file = fs_create(string(path), FS_TYPE_TREE);
        // ASSERT macros need a void function and end only this helper. The calling test goes on
        // after a failure here.
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->write(bytes.data(), uint32_t(bytes.size())));
        file->close();
        delete file;
    }
    // Roads (0, 5, 0) - (100, 5, 0) - (100, 5, 40), both selected at their first nodes: the
    // box of first nodes runs over x 0 to 100. The first road.
    kdop_item_u* lay_pair()
    {
        node_item_u* a = add_node(vec3_t(0, 5, 0));
        node_item_u* b = add_node(vec3_t(100, 5, 0));
        kdop_item_u* first = add_item(a, b);
        add_item(b, add_node(vec3_t(100, 5, 40)));
        // The end node at z 40 is not selected and does not widen the box, so the centre is (50,
        // 0) in x and z. An export therefore moves by -50 in x and not at all in z. The nodes are
        // made in separate statements, which fixes their order in the world as 0, 1 and 2.
        select({a, b});
        return first;
    }
    // A road from x0 to x1 at height y.
    kdop_item_u* road(float x0, float x1, float y = 0.0f)
    {
        // C++ leaves the order of the two add_node calls open, so either end may come first in the
        // world's node array. Take the ends from the returned road with get_node, not by index.
        return add_item(add_node(vec3_t(x0, y, 0)), add_node(vec3_t(x1, y, 0)));
    }
};

TEST_F(edit_clipboard, an_export_holds_the_items_beginning_at_selected_nodes_centred_on_the_origin)
{
    // Each row lays and selects, then checks the exported file loaded as a map of its own.
    struct row_t {
        const char* name;
        std::function<void()> lay;
        unsigned items, nodes;
        std::function<void()> check;  // over the loaded export
    };
    // It lives outside the rows because the third row's lay fills it and the same row's check
    // reads it after the source world has been cleared.
    vec3_t kept[KDOP_AXES];  // the source road's bounds, min and max in x and y
    const row_t rows[] = {
        {"only the last node of a road selected",
         [this, &kept]() {
             // Node 1 is the road's end, and an item goes along only through its node 0. The
             // export is then a map with no items, which must still load.
             kdop_item_u* r = this->road(0, 40);
             this->select({r->get_node(1)});
         },
         0, 0, nullptr},
        {"two roads at a selected junction share one node copy, a model there has its own",
         [this, &kept]() {
             node_item_u* a = this->add_node(vec3_t(0, 0, 0));
             node_item_u* b = this->add_node(vec3_t(30, 0, 0));
             node_item_u* c = this->add_node(vec3_t(60, 0, 10));
             this->add_item(a, b);
             this->add_item(b, c);
             // This node has the same position as b but is a node of its own, so copies merged by
             // position instead of by node would give 3 nodes and not 4.
             kdop_item_u* model = this->add_item(this->add_node(vec3_t(30, 0, 0)), nullptr, ITEM_TYPE_MODEL);
             // Node c is not selected. It is copied because road b-c begins at the selected b and
             // needs its end: a, b, c and the model's node make 4.
             this->select({a, b, model->get_node(0)});
         },
         3, 4,
         [this, &kept]() {
             const auto* first = this->item_at(0);
             const auto* second = this->item_at(1);
             EXPECT_EQ(first->get_node(1), second->get_node(0)) << "the junction is one copy";
             EXPECT_NE(this->item_at(2)->get_node(0), first->get_node(1)) << "the model's node is its own";
             EXPECT_TRUE(near(this->item_at(2)->get_node(0)->position, first->get_node(1)->position));
         }},
        {"nodes at x 0 and 100 go to -50 and 50 with their heights, the bounds on all five axes",
         [this, &kept]() {
             kdop_item_u* r = this->lay_pair();
             for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
                 kept[axis] = vec3_t(r->bounds.min[axis], r->bounds.max[axis], 0);
         },
         2, 3,
         [this, &kept]() {
             const kdop_item_u* r = this->item_at(0);
             EXPECT_TRUE(near(r->get_node(0)->position, vec3_t(-50, 5, 0)));
             EXPECT_TRUE(near(r->get_node(1)->position, vec3_t(50, 5, 0)));
             EXPECT_TRUE(near(this->item_at(1)->get_node(1)->position, vec3_t(50, 5, 40)));
             // The move is -50 in x alone. The first axis takes all of it, the next two none, and
             // the last two take half, since x enters each of these diagonals with the same sign
             // and a weight of one half.
             const float shift[KDOP_AXES] = {-50, 0, 0, -25, -25};
             for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
                 SCOPED_TRACE(axis);
                 EXPECT_NEAR(r->bounds.min[axis], kept[axis].x + shift[axis], 1e-3);
                 EXPECT_NEAR(r->bounds.max[axis], kept[axis].y + shift[axis], 1e-3);
             }
         }},
        {"a link to an item outside the export is empty and its first-node flag cleared",
         [this, &kept]() {
             node_item_u* a = this->add_node(vec3_t(0, 0, 0));
             node_item_u* b = this->add_node(vec3_t(30, 0, 0));
             node_item_u* c = this->add_node(vec3_t(60, 0, 0));
             this->add_item(a, b);
             this->add_item(b, c);
             // Road a-b begins at a and goes along with b as its end. Road b-c begins at b, which
             // is not selected, so the copy of b must lose its forward link while the original
             // keeps it.
             this->select({a});
         },
         1, 2,
         [this, &kept]() {
             const node_item_u* end = this->item_at(0)->get_node(1);
             EXPECT_EQ(end->forward_edge.get(), nullptr);
             EXPECT_EQ(end->backward_edge.get(), this->item_at(0));
             EXPECT_EQ(end->node_flags & NODE_FLAG_START, 0u);
             EXPECT_NE(this->item_at(0)->get_node(0)->node_flags & NODE_FLAG_START, 0u);
         }},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        editor->clear_selection();
        editor->clear_map();
        editor->start_position = vec3_t(7, 8, 9);
        row.lay();
        // The count is taken from the world and not from the row, because a source may hold more
        // than it exports: the last row lays 2 roads and exports 1.
        const unsigned source_items = editor->items.count;
        const std::string bytes = export_bytes();
        EXPECT_EQ(editor->export_items.count, 0u) << "the copies go with the export";
        EXPECT_EQ(editor->export_nodes.count, 0u);
        EXPECT_EQ(editor->items.count, source_items) << "the source stays";
        // In the search mode an index comes from the world's own arrays. If the export mode stayed
        // on, world items would have no index at all.
        EXPECT_EQ(editor->index_mode, uint32_t(EDIT_INDEX_SEARCH));
        // The position is zeroed before loading, so that (7, 8, 9) can only come out of the
        // exported bytes.
        editor->start_position = vec3_t(0, 0, 0);
        ASSERT_TRUE(load_alone(bytes));
        EXPECT_EQ(editor->items.count, row.items);
        EXPECT_EQ(editor->nodes.count, row.nodes);
        EXPECT_TRUE(near(editor->start_position, vec3_t(7, 8, 9))) << "the source's start position";
        if (row.check) row.check();
    }
}

TEST_F(edit_clipboard, copy_and_export_write_whole_files_or_keep_the_old_ones)
{
    // Without a selection nothing is written.
    road(0, 40);
    // The road makes sure that the refusal comes from the missing selection and not from an empty
    // world.
    editor->clear_selection();
    editor->copy_selection();
    editor->export_selection_as();
    EXPECT_EQ(tree_bytes(EDIT_CLIPBOARD_FILE), "");
    EXPECT_TRUE(dialogs.file_requests.empty()) << "no chooser without a selection";

    kdop_item_u* r = road(100, 140, 3);
    select({r->get_node(0)});
    // The expected bytes come from the same selection through a memory file, so the clipboard and
    // the chosen file must match it byte for byte.
    const std::string want = export_bytes();
    editor->copy_selection();
    EXPECT_EQ(tree_bytes(EDIT_CLIPBOARD_FILE), want);

    // The chosen export lands in the native map folder.
    dialogs.file_answer = true;
    dialogs.file_name = "piece.mbd";
    editor->export_selection_as();
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_FALSE(dialogs.file_requests[0].is_open);
    EXPECT_EQ(map_bytes("piece.mbd"), want);

    // A full disk: the old files stay, the failure names the file.
    write_tree_file(EDIT_CLIPBOARD_FILE, "old clipboard");
    test::write_file(map_file("piece.mbd"), "old piece");
    take_log();
    {
        // The limit of 64 bytes is below what the export needs, so both writes break off. The
        // block keeps the limit object alive for these two calls only, and the checks run after
        // it.
        test::file_size_limit_t full(64);
        ASSERT_TRUE(full.is_set());
        editor->copy_selection();
        editor->export_selection_as();
    }
    // take_log empties the log, so it is kept once here and searched for both messages.
    const std::vector<std::string> log = take_log();
    EXPECT_EQ(tree_bytes(EDIT_CLIPBOARD_FILE), "old clipboard");
    EXPECT_EQ(map_bytes("piece.mbd"), "old piece");
    EXPECT_TRUE(logged(log, std::string("The file '") + EDIT_CLIPBOARD_FILE + "' could not be written"));
    EXPECT_TRUE(logged(log, "The file '/map/piece.mbd' could not be written"));

    // A name whose path does not fit is refused, not cut.
    dialogs.file_name = std::string(252, 'n');
    take_log();
    editor->export_selection_as();
    EXPECT_TRUE(logged(take_log(), "is longer than 255 characters"));
    // "/map/" takes 5 of the 255 characters, so a path cut to fit would end after 250 letters.
    // That is the file that must not appear; the full path is at least 5 + 252 = 257 long.
    EXPECT_FALSE(test::exists(map_file(std::string(250, 'n'))));
}

TEST_F(edit_clipboard, ctrl_v_and_a_click_paste_at_the_cursor_once)
{
    lay_pair();
    editor->start_position = vec3_t(1, 2, 3);
    editor->copy_selection();
    // The clipboard holds the start (1, 2, 3). The world now gets another one, so that a paste
    // which took over the start from the file would show.
    editor->start_position = vec3_t(-4, 0, 4);
    editor->tool = EDIT_TOOL_NONE;
    editor->begin_paste();
    EXPECT_TRUE(editor->paste_mode);
    editor->cursor_point = vec3_t(300, 17, 0);
    editor->map_modified = false;
    // The qualified name calls edit_ctrl_u's own handler directly and passes by any override in a
    // derived controller.
    editor->edit_ctrl_u::on_mouse_down(EDIT_BUTTON_LEFT, 0);
    EXPECT_FALSE(editor->paste_mode);
    ASSERT_EQ(editor->items.count, 4u);
    ASSERT_EQ(editor->nodes.count, 6u);
    // The copy's centre lands on the cursor: -50 + 300 = 250 and 50 + 300 = 350. The cursor's
    // height of 17 is left out, so the roads stay at 5.
    EXPECT_TRUE(near(node_at(3)->position, vec3_t(250, 5, 0))) << "heights as they were";
    EXPECT_TRUE(near(node_at(4)->position, vec3_t(350, 5, 0)));
    EXPECT_TRUE(near(node_at(5)->position, vec3_t(350, 5, 40)));
    EXPECT_EQ(item_at(2)->get_node(0), node_at(3)) << "the pasted roads link the pasted nodes";
    EXPECT_EQ(item_at(3)->get_node(0), node_at(4));
    EXPECT_TRUE(near(editor->start_position, vec3_t(-4, 0, 4))) << "the world keeps its start";
    EXPECT_TRUE(editor->map_modified);

    // The next click is the tool's again.
    take_calls();
    editor->edit_ctrl_u::on_mouse_down(EDIT_BUTTON_LEFT, 0);
    for (const std::string& call : take_calls()) EXPECT_NE(call, "paste");
    // A second paste would have made it 6.
    EXPECT_EQ(editor->items.count, 4u);

    // Without a clipboard a paste changes nothing.
    ASSERT_TRUE(fs_remove(string(EDIT_CLIPBOARD_FILE), FS_TYPE_TREE));
    editor->begin_paste();
    editor->map_modified = false;
    editor->edit_ctrl_u::on_mouse_down(EDIT_BUTTON_LEFT, 0);
    // The mode ends even when there was nothing to paste, so later clicks go to the tool again.
    EXPECT_FALSE(editor->paste_mode);
    EXPECT_EQ(editor->items.count, 4u);
    EXPECT_FALSE(editor->map_modified);
}

TEST_F(edit_clipboard, the_import_tool_loads_the_chosen_map_at_the_cursor)
{
    lay_pair();
    dialogs.file_answer = true;
    dialogs.file_name = "piece.mbd";
    editor->export_selection_as();
    ASSERT_NE(map_bytes("piece.mbd"), "");
    editor->start_position = vec3_t(-4, 0, 4);
    editor->tool = EDIT_TOOL_IMPORT;
    editor->cursor_point = vec3_t(300, 9, 0);
    take_log();
    editor->edit_ctrl_u::on_mouse_down(EDIT_BUTTON_LEFT, 0);
    // The export above made the first request, so the import's chooser is the second, at index 1.
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    EXPECT_TRUE(dialogs.file_requests[1].is_open);
    ASSERT_EQ(editor->nodes.count, 6u);
    EXPECT_TRUE(near(node_at(3)->position, vec3_t(250, 5, 0)));
    EXPECT_TRUE(near(node_at(5)->position, vec3_t(350, 5, 40)));
    EXPECT_TRUE(near(editor->start_position, vec3_t(-4, 0, 4)));
    // The cursor was at height 9, but the offset has 0 there: an import, like a paste, moves only
    // in x and z.
    EXPECT_TRUE(logged(take_log(), "map piece.mbd was imported with <300 0 0> offset"));

    struct refusal_t {
        const char* name;
        bool answer;
        std::string file;
        const char* logged_text;  // null: nothing logged
    };
    // The cancelled row names a file that exists, so only the answer can stop that import. The
    // calls go straight to import_map_at, without a tool or a click.
    const refusal_t refusals[] = {
        {"cancelled", false, "piece.mbd", nullptr},
        {"a missing file", true, "gone.mbd", "The map '/map/gone.mbd' to import cannot be opened"},
        {"a path that does not fit", true, std::string(252, 'n'), "is longer than 255 characters"},
    };
    for (const refusal_t& c : refusals) {
        SCOPED_TRACE(c.name);
        dialogs.file_answer = c.answer;
        dialogs.file_name = c.file;
        take_log();
        editor->edit_ctrl_u::import_map_at(vec3_t(500, 0, 0));
        const std::vector<std::string> log = take_log();
        EXPECT_EQ(editor->items.count, 4u);
        EXPECT_FALSE(logged(log, "was imported"));
        if (c.logged_text) {
            EXPECT_TRUE(logged(log, c.logged_text));
        }
    }
}

}  // namespace

}  // namespace zelvo

#pragma GCC visibility pop
