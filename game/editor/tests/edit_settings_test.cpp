// The editor's settings file: kept from one editor to the next, ignored when of another
// layout, and read safely when short or damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_settings.h"
#include "game/editor/tests/edit_files_world.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/file_size_limit.h"

#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

// The values after the four templates: eleven words.
constexpr size_t VALUE_BYTES = 44;
// Offsets counted back from the end of the file, because the templates before the values take up
// room of their own. The tool is the first of the eleven words, at size - 44, and the place type
// the second, at size - 40.
constexpr size_t TOOL_FROM_END = VALUE_BYTES;
constexpr size_t PLACE_TYPE_FROM_END = VALUE_BYTES - 4;

// Copies with memcpy because a road's words lie at odd offsets such as 57. A word that would pass
// the end gives 0, so a short file fails a comparison instead of being read outside its bytes.
uint32_t word_at(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Checks no bounds, unlike word_at: the four bytes at the offset must already lie inside the
// string.
void put_word(std::string* bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes->data() + offset, &value, 4);
}

class edit_settings : public edit_files_world {
protected:
    std::string settings_path() const { return home() + "/edit.ini"; }

    // An editor closed with the settings of the round trip; the file it wrote.
    std::string write_known_settings()
    {
        // A fatal assertion cannot be used in a function that returns a value, so a failed start
        // is told by an empty string, and the callers assert on the size.
        if (!start_editor()) return std::string();
        // The tool, the place type and the hour differ from what an editor shows when its file is
        // ignored (no tool, a road, hour 8), so a value that was merely left alone cannot pass for
        // one read back.
        editor->set_tool(EDIT_TOOL_MOVE_ITEM);
        editor->set_place_type(ITEM_TYPE_PREFAB);
        editor->day_hour = 17;
        editor->day_minute = 45;
        editor->show_background = true;
        editor->show_minimap = false;
        editor->stamp_choice[0] = 4;
        editor->stamp_choice[1] = 7;
        editor->node_height = 2.5f;
        editor->picker_colour = 0xFF123456;
        editor->template_road->item_flags = ROAD_CITY | ROAD_NO_TRAFFIC;
        // The settings are written as the editor is released, so the file must be read after this
        // line.
        release_editor();
        return test::read_file(settings_path());
    }
};

TEST_F(edit_settings, a_closed_editor_s_settings_come_back_in_the_next_one)
{
    const std::string bytes = write_known_settings();
    ASSERT_GT(bytes.size(), VALUE_BYTES + 4);
    EXPECT_EQ(word_at(bytes, 0), EDIT_SETTINGS_MARK);
    // The road template is the last record: its node indices are none.
    const size_t road = bytes.size() - VALUE_BYTES - ROAD_RECORD_BYTES;
    // A record begins with its type code. The words at 57 and 61 are the indices of the road's two
    // nodes, and 0xFFFFFFFF stands for none.
    EXPECT_EQ(word_at(bytes, road), uint32_t(ITEM_TYPE_ROAD));
    EXPECT_EQ(word_at(bytes, road + 57), 0xFFFFFFFFu);
    EXPECT_EQ(word_at(bytes, road + 61), 0xFFFFFFFFu);
    EXPECT_FALSE(test::exists(settings_path() + ".tmp"));

    ASSERT_NE(start_editor(), nullptr);
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_MOVE_ITEM));
    EXPECT_EQ(editor->place_type, int32_t(ITEM_TYPE_PREFAB));
    EXPECT_EQ(editor->day_hour, 17u);
    EXPECT_EQ(editor->day_minute, 45u);
    EXPECT_TRUE(editor->show_background);
    EXPECT_FALSE(editor->show_minimap);
    EXPECT_EQ(editor->stamp_choice[0], 4u);
    EXPECT_EQ(editor->stamp_choice[1], 7u);
    EXPECT_FLOAT_EQ(editor->node_height, 2.5f);
    EXPECT_EQ(editor->picker_colour, 0xFF123456u);
    EXPECT_EQ(editor->template_road->item_flags, ROAD_CITY | ROAD_NO_TRAFFIC);
    EXPECT_EQ(editor->template_road->get_node(0), editor->template_node) << "the template node attached after";
    EXPECT_EQ(editor->template_road->get_node(1), nullptr) << "none restored as none";
}

TEST_F(edit_settings, node_numbers_in_a_stored_template_never_name_the_open_map_s_nodes)
{
    std::string bytes = write_known_settings();
    ASSERT_GT(bytes.size(), VALUE_BYTES + ROAD_RECORD_BYTES);
    const size_t road = bytes.size() - VALUE_BYTES - ROAD_RECORD_BYTES;
    // Indices 0 and 1 are what the first two nodes of a map get, so a reader that looked them up
    // would tie the template to the map's nodes.
    put_word(&bytes, road + 57, 0);
    put_word(&bytes, road + 61, 1);
    test::write_file(settings_path(), bytes);
    ASSERT_NE(start_editor(), nullptr);
    // The map opened before the settings are read has nodes 0 and 1.
    node_item_u* first = add_node(vec3_t(0, 0, 0));
    node_item_u* second = add_node(vec3_t(50, 0, 0));
    ASSERT_EQ(editor->nodes.count, 2u);
    // The start above read the file with no nodes in the map. This second read, called directly,
    // happens with two nodes present, so a wrong lookup would have something to find.
    file_t* file = fs_open(string(EDIT_SETTINGS_FILE), FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    // The order is that of the records in the file, with the road last. The addresses of the
    // editor's own pointers are passed, so a read can put another item in each place.
    kdop_item_u** const templates[EDIT_SETTINGS_TEMPLATES] = {&editor->template_buildings, &editor->template_model,
                                                              &editor->template_prefab, &editor->template_road};
    edit_settings_t settings{};
    EXPECT_TRUE(edit_settings_read(file, templates, &settings));
    file->close();
    delete file;
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_NE(editor->template_road->get_node(k), first);
        EXPECT_NE(editor->template_road->get_node(k), second);
    }
    EXPECT_EQ(editor->template_road->get_node(1), nullptr);
}

TEST_F(edit_settings, a_file_of_another_layout_is_ignored_and_written_anew_at_the_end)
{
    // The length 8 is given because the text holds zero bytes; without it the string would end
    // after the first character.
    test::write_file(settings_path(), std::string("\x39\0\0\0\x02\0\0\0", 8));
    ASSERT_NE(start_editor(), nullptr);
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_NONE));
    EXPECT_EQ(editor->place_type, int32_t(ITEM_TYPE_ROAD));
    EXPECT_EQ(editor->day_hour, 8u);
    release_editor();
    EXPECT_EQ(word_at(test::read_file(settings_path()), 0), EDIT_SETTINGS_MARK);
}

TEST_F(edit_settings, a_write_that_fails_keeps_the_old_file_and_names_it)
{
    const std::string kept = write_known_settings();
    ASSERT_FALSE(kept.empty());
    ASSERT_NE(start_editor(), nullptr);
    editor->day_hour = 3;
    take_log();
    {
        // The eleven values alone take 44 bytes, so a limit of 40 makes the write fail whatever
        // the templates need. The block ends the limit before the files are looked at.
        test::file_size_limit_t full(40);
        ASSERT_TRUE(full.is_set());
        release_editor();
    }
    EXPECT_TRUE(logged(take_log(), "The settings file '/home/edit.ini' could not be written; the old one stays."));
    EXPECT_EQ(test::read_file(settings_path()), kept);
    EXPECT_FALSE(test::exists(settings_path() + ".tmp"));
}

TEST_F(edit_settings, a_stored_brush_asks_for_the_stamp_while_the_editor_starts)
{
    std::string bytes = write_known_settings();
    ASSERT_FALSE(bytes.empty());
    put_word(&bytes, bytes.size() - TOOL_FROM_END, EDIT_TOOL_BRUSH);
    test::write_file(settings_path(), bytes);
    // Forgets the dialogs of the first editor, so that the comparison below counts just those run
    // while the second one starts.
    dialogs.runs.clear();
    start_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_BRUSH));
    EXPECT_EQ(dialogs.runs, std::vector<int>{107}) << "the stamp dialog, once";
}

TEST_F(edit_settings, short_and_damaged_files_keep_the_values_they_cannot_give)
{
    const std::string good = write_known_settings();
    ASSERT_GT(good.size(), VALUE_BYTES + 16);
    struct damage_case_t {
        const char* what;
        std::string bytes;
        uint32_t tool;
        int32_t place_type;
        uint32_t day_hour;
        const char* logged_text;  // null: nothing logged
    };
    std::string wrong_code = good;
    // The first word is the mark, so offset 4 is the type code of the first template.
    put_word(&wrong_code, 4, 7);
    std::string tool_99 = good;
    put_word(&tool_99, good.size() - TOOL_FROM_END, 99);
    std::string place_9 = good;
    put_word(&place_9, good.size() - PLACE_TYPE_FROM_END, 9);
    // Takes off the 44 bytes of values and 20 more, which leaves the last record, the road's, 20
    // bytes short.
    std::string broken_road = good.substr(0, good.size() - VALUE_BYTES - 20);
    // A template that does not read also gives up the values behind it, so tool, place type and
    // hour keep their defaults. Cutting 36 of the 44 value bytes leaves two words: tool and place
    // type are restored, the hour stays 8, and nothing is logged. A tool or place type out of
    // range falls back alone, and the hour 17 still comes from the file.
    const damage_case_t cases[] = {
        {"ends in the templates", good.substr(0, 14), EDIT_TOOL_NONE, ITEM_TYPE_ROAD, 8, "does not read"},
        {"ends in the values", good.substr(0, good.size() - 36), EDIT_TOOL_MOVE_ITEM, ITEM_TYPE_PREFAB, 8, nullptr},
        {"a wrong type code", wrong_code, EDIT_TOOL_NONE, ITEM_TYPE_ROAD, 8, "(type code 7)"},
        {"a broken road record", broken_road, EDIT_TOOL_NONE, ITEM_TYPE_ROAD, 8, "does not read"},
        {"tool 99", tool_99, EDIT_TOOL_NONE, ITEM_TYPE_PREFAB, 17, "there is no tool 99"},
        {"place type 9", place_9, EDIT_TOOL_MOVE_ITEM, ITEM_TYPE_ROAD, 17, "there is no kind to place 9"},
    };
    for (const damage_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(settings_path(), c.bytes);
        take_log();
        ASSERT_NE(start_editor(), nullptr);
        const std::vector<std::string> log = take_log();
        EXPECT_EQ(editor->tool, c.tool);
        EXPECT_EQ(editor->place_type, c.place_type);
        EXPECT_EQ(editor->day_hour, c.day_hour);
        if (c.logged_text) {
            EXPECT_TRUE(logged(log, c.logged_text));
        }
        // Holds even for the rows whose template records break off: the editor still needs an item
        // in each of the four places.
        for (kdop_item_u* item :
             {editor->template_buildings, editor->template_model, editor->template_prefab, editor->template_road})
            ASSERT_NE(item, nullptr) << "every template is there";
        // Releasing writes the settings file again, so the next row has to put its own bytes there
        // before it starts an editor.
        release_editor();
    }
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
