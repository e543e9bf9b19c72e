// The editor's map files over a temporary native "base" folder: opening with and without
// the trailer, saving (refusals, the chooser, the backup, failed mounts and writes), the
// round trip, the new map and the whole-map refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_files_world.h"
#include "game/world/items/record_io.h"
#include "game/world/roads/road_item.h"
#include "platform/dialog/dlg_backend.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/units/unit_system.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// An item without nodes that counts its refreshes.
class counting_item_u : public kdop_item_u {
    ZX_UNIT(counting_item_u, kdop_item_u);
    explicit counting_item_u(unit_system_t* system) : kdop_item_u(system) {}
    uint32_t get_type() const override { return ITEM_TYPE_MODEL; }
    // Counting is all it does, so a test can tell a single refresh from none or two.
    void refresh() override { ++refreshes; }
    unsigned refreshes = 0;
};
ZX_UNIT_DEFINE(counting_item_u);

namespace {

std::string f32_bytes(float value)
{
    // The string gets its four bytes first so that memcpy has room to write. The copy keeps the
    // machine's own byte order.
    std::string out(4, '\0');
    std::memcpy(out.data(), &value, 4);
    return out;
}

std::string trailer(const vec3_t& position, float zoom)
{
    // The tag is taken by its length and not up to a terminator. Then come x, y, z and zoom as
    // floats of 4 bytes, so 16 bytes follow the tag.
    return std::string(EDIT_TRAILER_TAG, EDIT_TRAILER_TAG_BYTES) + f32_bytes(position.x) + f32_bytes(position.y) +
           f32_bytes(position.z) + f32_bytes(zoom);
}

class edit_map_files : public edit_files_world {
protected:
    void SetUp() override
    {
        edit_files_world::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this return
        // the editor would be started on a half-built world.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NE(start_editor(), nullptr);
        take_calls();
        take_log();
    }

    // Two roads a-b-c, the map of most tests: 2 items, 3 nodes.
    void lay_two_roads()
    {
        // The roads are 30 and about 31.6 long (30 across and 10 along, the root of 1000), far
        // above the 2.4 m of the road that the save's check removes in the round-trip test.
        node_item_u* a = add_node(vec3_t(0, 0, 0));
        node_item_u* b = add_node(vec3_t(30, 0, 0));
        node_item_u* c = add_node(vec3_t(60, 0, 10));
        add_item(a, b);
        add_item(b, c);
    }

    bool has_status(const std::vector<std::string>& calls, const char* text) const
    {
        // The whole call has to match, so "Saving ...." is found only with its exact dots and
        // blanks.
        for (const std::string& call : calls)
            if (call == std::string("status ") + text) return true;
        return false;
    }

    top_camera_u* top() const { return editor->top_camera; }
};

TEST_F(edit_map_files, open_takes_the_trailer_when_there_is_one_and_a_failed_body_leaves_the_world_empty)
{
    lay_two_roads();
    const std::string body = body_bytes();
    // The broken case cuts 20 bytes off the body. With a body shorter than that the unsigned
    // subtraction would wrap and substr would return it whole.
    ASSERT_GT(body.size(), 100u);
    struct open_case_t {
        const char* name;
        std::string bytes;
        bool is_opened;
        bool has_trailer;
    };
    // A bad trailer is no reason to refuse a map: a cut tag, another tag, a NaN zoom and an
    // infinite position all open with has_trailer false. Only damage to the body itself makes the
    // load fail.
    const open_case_t cases[] = {
        {"trailer.mbd", body + trailer(vec3_t(120, 0, -40), 0.3f), true, true},
        {"body.mbd", body, true, false},
        {"short.mbd", body + std::string(EDIT_TRAILER_TAG, 11), true, false},
        {"other.mbd", body + "3d1t0rh34d3X" + std::string(16, '\0'), true, false},
        {"nan.mbd", body + trailer(vec3_t(120, 0, -40), std::nanf("")), true, false},
        {"far.mbd", body + trailer(vec3_t(std::numeric_limits<float>::infinity(), 0, -40), 0.3f), true, false},
        {"broken.mbd", body.substr(0, body.size() - 20), false, false},
    };
    for (const open_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(map_file(c.name), c.bytes);
        editor->clear_map();
        // The world is filled again before each load, so the failed row has two items and three
        // nodes to lose, and a good row that merely added to the world would end with four items
        // instead of two.
        lay_two_roads();
        editor->map_modified = true;
        // This view differs from the 0.3 and (120, 0, -40) of the trailers, so each row shows
        // whether the camera was moved or left alone.
        top()->zoom = 0.5f;
        top()->set_position(vec3_t(5, 0, 7));
        take_calls();
        take_log();
        const std::string path = std::string("/map/") + c.name;
        EXPECT_EQ(editor->open_map(path.c_str()), c.is_opened);
        const std::vector<std::string> calls = take_calls();
        const std::vector<std::string> log = take_log();
        EXPECT_TRUE(editor->map_modified) << "loading leaves the modified flag";
        for (const std::string& call : calls) EXPECT_NE(call, "clear_undo_files") << "nor touches the undo history";
        if (!c.is_opened) {
            EXPECT_TRUE(logged(log, "Error loading map /map/broken.mbd"));
            EXPECT_EQ(editor->items.count, 0u);
            EXPECT_EQ(editor->nodes.count, 0u);
            EXPECT_TRUE(editor->map_path.is_empty());
            continue;
        }
        EXPECT_EQ(editor->items.count, 2u);
        EXPECT_EQ(editor->nodes.count, 3u);
        EXPECT_STREQ(editor->map_path.c_str(), path.c_str());
        // True only when the rebuild is the single call recorded during the load.
        const bool rebuilt = calls.size() == 1 && calls[0] == "rebuild_start_marker";
        EXPECT_EQ(rebuilt, c.has_trailer) << "the start marker is rebuilt with a trailer only";
        if (c.has_trailer) {
            EXPECT_FLOAT_EQ(top()->zoom, 0.3f);
            EXPECT_FLOAT_EQ(top()->placement.position.x, 120.0f);
            EXPECT_FLOAT_EQ(top()->placement.position.z, -40.0f);
        } else {
            EXPECT_FLOAT_EQ(top()->zoom, 0.5f);
            EXPECT_FLOAT_EQ(top()->placement.position.x, 5.0f);
            EXPECT_FLOAT_EQ(top()->placement.position.z, 7.0f);
        }
    }
    // A zoom beyond the camera's range is brought back into it.
    test::write_file(map_file("steep.mbd"), body + trailer(vec3_t(120, 0, -40), 7.0f));
    // The zoom of 7 in the file comes out as 1, the upper end of the range. Unlike a NaN or
    // infinite value, it does not make the trailer be ignored.
    ASSERT_TRUE(editor->open_map("/map/steep.mbd"));
    EXPECT_FLOAT_EQ(top()->zoom, 1.0f);
    // The world still holds the two roads of steep.mbd here, so the zero count below comes from
    // this failed open.
    EXPECT_FALSE(editor->open_map("/map/missing.mbd"));
    EXPECT_TRUE(logged(take_log(), "Error loading map /map/missing.mbd"));
    EXPECT_EQ(editor->items.count, 0u) << "a map that does not open leaves the world empty";
}

TEST_F(edit_map_files, a_save_refuses_empty_worlds_and_long_names_and_asks_a_name_only_when_it_has_none)
{
    // Nothing to save.
    EXPECT_FALSE(editor->save_map_file("empty.mbd", false));
    EXPECT_TRUE(logged(take_log(), "Saving empty map is not allowed!"));
    EXPECT_TRUE(map_bytes("empty.mbd").empty());

    // Nodes without items are saved (the check then leaves none of them).
    add_node(vec3_t(1, 0, 1));
    EXPECT_TRUE(editor->save_map_file("nodes.mbd", false));
    EXPECT_FALSE(map_bytes("nodes.mbd").empty());

    // A name that does not fit the map path: nothing written, nothing of the world changed.
    editor->clear_map();
    lay_two_roads();
    // With "/map/" in front the path would be 257 characters long.
    const std::string long_name(252, 'n');
    EXPECT_FALSE(editor->save_map_file(long_name.c_str(), false));
    EXPECT_EQ(editor->items.count, 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd_dir.at("base/map")),
                            std::filesystem::directory_iterator()),
              1)
        << "only nodes.mbd";

    // A map never saved: the save chooser; cancelled, nothing is written.
    editor->map_path.assign(string::EMPTY);
    // The scripted chooser now answers as if it had been cancelled. Its requests are still
    // recorded, which is how the next lines know that it was shown once and for saving.
    dialogs.file_answer = false;
    EXPECT_FALSE(editor->save_map_file(nullptr, false));
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_FALSE(dialogs.file_requests[0].is_open);
    EXPECT_TRUE(map_bytes("first.mbd").empty());

    // Chosen: saved under that name.
    dialogs.file_answer = true;
    dialogs.file_name = "first.mbd";
    // Set by hand so that the check below sees the successful save clear it.
    editor->map_modified = true;
    take_calls();
    ASSERT_TRUE(editor->save_map_file(nullptr, false));
    const std::vector<std::string> calls = take_calls();
    EXPECT_TRUE(has_status(calls, "Saving ...."));
    EXPECT_TRUE(has_status(calls, "Saved ."));
    EXPECT_STREQ(editor->map_path.c_str(), "/map/first.mbd");
    EXPECT_FALSE(editor->map_modified);
    EXPECT_EQ(editor->index_mode, uint32_t(EDIT_INDEX_SEARCH));
    const std::string first = map_bytes("first.mbd");
    // The trailer is the last thing in the file, so its tag starts EDIT_TRAILER_BYTES before the
    // end, whatever the size of the body.
    EXPECT_EQ(first.substr(first.size() - EDIT_TRAILER_BYTES, EDIT_TRAILER_TAG_BYTES), EDIT_TRAILER_TAG);
    EXPECT_FALSE(test::exists(map_file("first.mbd.tmp")));

    // Opened and saved again: the same file without asking, the previous one its backup.
    ASSERT_TRUE(editor->open_map("/map/first.mbd"));
    // Moving a node makes the second save differ from the first, so the backup and the new file
    // can be told apart by their bytes.
    node_at(2)->position.x += 5.0f;
    ASSERT_TRUE(editor->save_map_file(nullptr, false));
    // The requests add up over the whole test: one cancelled and one answered. A third would mean
    // that the opened map had been asked for its name again.
    EXPECT_EQ(dialogs.file_requests.size(), 2u) << "no chooser this time";
    EXPECT_EQ(map_bytes("first.bak"), first);
    EXPECT_NE(map_bytes("first.mbd"), first);
}

TEST_F(edit_map_files, a_save_that_cannot_mount_or_write_keeps_the_old_map_and_its_backup)
{
    lay_two_roads();
    const size_t body_size = body_bytes().size();
    test::write_file(map_file("full.mbd"), "old map");
    test::write_file(map_file("full.bak"), "older map");
    struct write_case_t {
        const char* what;
        uint64_t limit;
    };
    // Sixty bytes stop the write inside the body. The second limit lets the whole body through and
    // stops 10 bytes into the trailer, which needs its tag and 16 bytes more.
    const write_case_t cases[] = {{"the body", 60}, {"the trailer", body_size + 10}};
    for (const write_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        editor->map_path.assign(string("/map/full.mbd"));
        editor->map_modified = true;
        take_calls();
        // Starts as true so that the check after the block can pass only through the result of the
        // save.
        bool is_saved = true;
        {
            // The limit lives in a block of its own and covers the save alone, not the checks that
            // follow.
            test::file_size_limit_t full(c.limit);
            ASSERT_TRUE(full.is_set());
            is_saved = editor->save_map_file(nullptr, false);
        }
        EXPECT_FALSE(is_saved);
        EXPECT_TRUE(has_status(take_calls(), "Save Failed !"));
        EXPECT_EQ(map_bytes("full.mbd"), "old map");
        EXPECT_EQ(map_bytes("full.bak"), "old map") << "the backup made before the write";
        EXPECT_FALSE(test::exists(map_file("full.mbd.tmp")));
        EXPECT_TRUE(editor->map_modified);
        EXPECT_EQ(editor->index_mode, uint32_t(EDIT_INDEX_SEARCH));
    }

    // "base" is a file here: the folder cannot be mounted writable.
    test::temp_dir_t other("zx_edit_nobase");
    test::write_file(other.at("base"), "not a folder");
    // Declared after the folder object and so destroyed before it: the override ends while the
    // folder's object still exists.
    test::cwd_override_t elsewhere(other.path());
    take_log();
    take_calls();
    EXPECT_FALSE(editor->save_map_file("x.mbd", false));
    EXPECT_TRUE(logged(take_log(), "Failed to mount the base in read-write mode - the map IS NOT saved."));
    EXPECT_TRUE(has_status(take_calls(), "Save Failed !")) << "not left at \"Saving ....\"";
}

TEST_F(edit_map_files, a_saved_map_opens_to_the_same_records_and_short_roads_go_with_the_save)
{
    lay_two_roads();
    node_item_u* p = add_node(vec3_t(-40, 0, 0));
    kdop_item_u* prefab = add_item(p, nullptr, ITEM_TYPE_PREFAB);
    ASSERT_NE(prefab, nullptr);
    // A road of 2.4 m, removed by the save's check with its nodes.
    add_item(add_node(vec3_t(200, 0, 0)), add_node(vec3_t(202.4f, 0, 0)));
    // The short road was added last: after two roads and the prefab it has index 3. The index is
    // taken before the save because the save removes the item that the log line names.
    const unsigned short_index = editor->items.count - 1;
    editor->start_position = vec3_t(3, 4, 5);
    top()->zoom = 0.25f;
    top()->set_position(vec3_t(-12, 0, 33));
    take_log();
    ASSERT_TRUE(editor->save_map_file("trip.mbd", false));
    EXPECT_TRUE(
        logged(take_log(), "Road edge # " + std::to_string(short_index) + " is too small and will be deleted ..."));
    const std::string saved = map_bytes("trip.mbd");
    const unsigned items = editor->items.count;
    const unsigned nodes = editor->nodes.count;
    EXPECT_EQ(items, 3u);

    // Camera and start position are moved away from the saved values, so only the load can bring
    // them back.
    top()->zoom = 0.9f;
    top()->set_position(vec3_t(0, 0, 0));
    editor->start_position = vec3_t(0, 0, 0);
    ASSERT_TRUE(editor->open_map("/map/trip.mbd"));
    EXPECT_EQ(editor->items.count, items);
    EXPECT_EQ(editor->nodes.count, nodes);
    EXPECT_EQ(editor->start_position, vec3_t(3, 4, 5));
    EXPECT_FLOAT_EQ(top()->zoom, 0.25f);
    // Comparing whole files also covers the order of the records and whatever fields the checks
    // above do not read.
    ASSERT_TRUE(editor->save_map_file("again.mbd", false));
    EXPECT_EQ(map_bytes("again.mbd"), saved) << "the same records, start position and trailer";
}

TEST_F(edit_map_files, new_map_asks_once_and_empties_or_stops_after_a_failed_save)
{
    lay_two_roads();
    editor->start_position = vec3_t(9, 9, 9);
    top()->set_position(vec3_t(50, 0, 50));
    editor->map_modified = true;
    editor->map_path.assign(string("/map/kept.mbd"));
    dialogs.box_answer = DLG_ANSWER_NO;
    take_calls();
    editor->new_map();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(editor->items.count, 0u);
    EXPECT_EQ(editor->nodes.count, 0u);
    EXPECT_EQ(editor->start_position, vec3_t(0, 0, 0));
    EXPECT_FLOAT_EQ(top()->placement.position.x, 0.0f);
    EXPECT_FLOAT_EQ(top()->placement.position.z, 0.0f);
    EXPECT_TRUE(editor->map_path.is_empty());
    // The order matters in this comparison: the undo history goes first, then the marker is
    // rebuilt at the reset start position.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"clear_undo_files", "rebuild_start_marker"}));
    EXPECT_FALSE(test::exists(map_file("kept.mbd"))) << "answered No: nothing saved";

    // Yes, but the save is cancelled in its chooser: the map stays.
    lay_two_roads();
    editor->map_modified = true;
    dialogs.box_answer = DLG_ANSWER_YES;
    // The first new map left the path empty, so answering Yes leads to the chooser, and the
    // chooser is cancelled.
    dialogs.file_answer = false;
    editor->new_map();
    EXPECT_EQ(editor->items.count, 2u) << "a failed save stops the new map";

    // Headless without a script the question answers Yes: the loaded map is saved to its
    // file, then emptied.
    ASSERT_TRUE(editor->save_map_file("loaded.mbd", false));
    const std::string before = map_bytes("loaded.mbd");
    node_at(1)->position.z += 4.0f;
    editor->map_modified = true;
    // The scripted dialogs are swapped out for this one call and put back right after it. The map
    // has a path from the save above, so no chooser is needed.
    dlg_backend_install(dlg_backend_headless());
    editor->new_map();
    dlg_backend_install(&dialogs);
    EXPECT_EQ(editor->items.count, 0u);
    EXPECT_EQ(map_bytes("loaded.bak"), before);
    EXPECT_NE(map_bytes("loaded.mbd"), before);
}

TEST_F(edit_map_files, refresh_checks_the_map_and_refreshes_every_item_between_its_messages)
{
    auto* counting = static_cast<counting_item_u*>(counting_item_u::create_instance(unit_system_t::get_default()));
    counting->add_ref();
    counting->set_owned(true);
    editor->items.append(counting);
    add_node(vec3_t(7, 0, 7));  // orphaned
    editor->map_modified = false;
    editor->refresh_map();
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "Node 0 was orphaned and removed."));
    EXPECT_TRUE(logged(log, "Refreshing whole map. Please wait...."));
    EXPECT_TRUE(logged(log, "Refresh done."));
    // The item has no nodes, yet the check for orphans keeps it, so it is still there to be
    // refreshed and the pointer can still be read.
    EXPECT_EQ(counting->refreshes, 1u);
    EXPECT_TRUE(editor->map_modified);
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
