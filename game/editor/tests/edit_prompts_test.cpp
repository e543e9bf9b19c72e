// The editor's commands that leave the map: the save question before opening another
// map, quitting and the test drive, over the recording dialog backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/editor/tests/edit_world.h"
#include "game/game_proc.h"

namespace zelvo {
namespace {

using edit_prompts = edit_world;

// The lines the editor queued for the game's queue.
std::vector<std::string> executed()
{
    std::vector<std::string> lines;
    // The prefix "execute 1 " is ten characters long, so substr(10) leaves the bare command:
    // "execute 1 quit" becomes "quit". Events with another beginning are dropped, and the rest
    // keep their order.
    for (const std::string& event : game_proc_world::events)
        if (event.rfind("execute 1 ", 0) == 0) lines.push_back(event.substr(10));
    return lines;
}

TEST_F(edit_prompts, the_save_question_decides_whether_the_map_is_left)
{
    ASSERT_NE(start_editor(), nullptr);
    struct case_t {
        const char* name;
        bool modified;
        int answer;
        bool save_result;
        // What the case must show: whether a box appears, whether a save is tried, and whether the
        // map is left in the end.
        bool asks, saves, goes_on;
    };
    // The unmodified row still has yes as its answer, so a question or save made without need
    // would show up in the recorded calls. The last two rows differ only in the save's result,
    // which alone decides whether the map is left.
    const case_t cases[] = {
        {"not modified", false, DLG_ANSWER_YES, true, false, false, true},
        {"answered no", true, DLG_ANSWER_NO, true, true, false, true},
        {"saved", true, DLG_ANSWER_YES, true, true, true, true},
        {"the save failed", true, DLG_ANSWER_YES, false, true, true, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.box_answer = c.answer;
        editor->save_answer = c.save_result;
        const std::vector<std::string> save = {"save_map_file (none) false"};
        const std::vector<std::string> failed_save = {"save_map_file (none) false", "status Save failed"};

        // Opening another map.
        editor->map_modified = c.modified;
        dialogs.boxes.clear();
        // Reading the calls also empties the record, so this drops what earlier steps left behind.
        take_calls();
        EXPECT_EQ(editor->ask_save_and_open("/map/other.mbd"), c.goes_on);
        std::vector<std::string> calls = take_calls();
        // The calls are compared whole and in order. A good save gives ask, save, open; a failed
        // one gives ask, save, status and no open_map.
        std::vector<std::string> expected = {"ask_save_and_open /map/other.mbd"};
        if (c.saves) {
            const std::vector<std::string>& saved = c.save_result ? save : failed_save;
            expected.insert(expected.end(), saved.begin(), saved.end());
        }
        if (c.goes_on) expected.push_back("open_map /map/other.mbd");
        EXPECT_EQ(calls, expected);
        // An ASSERT, because boxes[0] is read next and must exist.
        ASSERT_EQ(dialogs.boxes.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(dialogs.boxes[0].text, "Do you want to save current map ?");
        }

        // Quitting and the test drive.
        for (const char* command : {"quit", "preview other"}) {
            SCOPED_TRACE(command);
            editor->map_modified = c.modified;
            // The path must not be empty, or the preview would ask nothing. Its file name without
            // folder and extension gives the "other" in the expected command.
            editor->map_path.assign(string("/map/other.mbd"));
            game_proc_world::events.clear();
            dialogs.boxes.clear();
            // The first letter picks the method, and the same string is then the line expected in
            // the queue.
            if (command[0] == 'q') {
                editor->quit_editor();
            } else {
                editor->preview_map();
            }
            EXPECT_EQ(dialogs.boxes.size(), c.asks ? 1u : 0u);
            EXPECT_EQ(executed(), c.goes_on ? std::vector<std::string>{command} : std::vector<std::string>{});
        }
    }
    // The loop empties the record only before opening a map, so the calls of the last quit and
    // preview are still in it.
    take_calls();
    editor->map_modified = true;
    dialogs.box_answer = DLG_ANSWER_YES;
    editor->save_answer = false;
    editor->preview_map();
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"save_map_file (none) false", "status Save failed"}))
        << "the status line keeps the save's message";
}

TEST_F(edit_prompts, preview_takes_the_map_name_as_one_argument)
{
    ASSERT_NE(start_editor(), nullptr);
    struct case_t {
        const char* path;
        std::vector<std::string> lines;
    };
    // Folder and last extension are cut off, so "old town.v2.mbd" keeps its ".v2", and a name
    // without a dot stays whole. A space brings quotes around the name, and a dollar sign inside
    // them gets a backslash.
    const case_t cases[] = {
        {"", {}},
        {"/map/town.mbd", {"preview town"}},
        {"/map/sub.dir/old town.v2.mbd", {"preview \"old town.v2\""}},
        {"/map/it's $HOME.mbd", {"preview \"it's \\$HOME\""}},
        {"/map/noext", {"preview noext"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        // A modified map answered with no: the question is asked, nothing is saved and the preview
        // still goes on.
        editor->map_modified = true;
        editor->map_path.assign(string(c.path));
        game_proc_world::events.clear();
        dialogs.boxes.clear();
        dialogs.box_answer = DLG_ANSWER_NO;
        editor->preview_map();
        EXPECT_EQ(executed(), c.lines);
        EXPECT_EQ(dialogs.boxes.size(), c.path[0] ? 1u : 0u) << "an empty path asks nothing";
    }
    // A name that does not fit the console line is refused.
    editor->map_modified = false;
    // With "preview " in front, the 130 letters make a line of 138 characters.
    editor->map_path.assign(string(("/map/" + std::string(130, 'n') + ".mbd").c_str()));
    game_proc_world::events.clear();
    take_log();
    editor->preview_map();
    EXPECT_TRUE(executed().empty());
    EXPECT_TRUE(logged(take_log(), "does not fit a console line"));
}

TEST_F(edit_prompts, opening_with_the_chooser_and_paths_that_do_not_fit)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->map_modified = false;
    dialogs.file_answer = false;
    take_calls();
    // With no path given the chooser is asked. Cancelling it ends the command before any map is
    // opened.
    EXPECT_FALSE(editor->ask_save_and_open(nullptr)) << "a cancelled chooser";
    EXPECT_EQ(take_calls(), std::vector<std::string>{"ask_save_and_open (none)"});
    EXPECT_EQ(dialogs.file_requests.size(), 1u);

    dialogs.file_answer = true;
    // The chooser hands back a bare file name, and the expected call shows "/map/" put in front of
    // it.
    dialogs.file_name = "harbour.mbd";
    EXPECT_TRUE(editor->ask_save_and_open(nullptr));
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"ask_save_and_open (none)", "open_map /map/harbour.mbd"}));

    const std::string long_path = "/map/" + std::string(251, 'x');  // 256 characters
    take_log();
    EXPECT_FALSE(editor->ask_save_and_open(long_path.c_str()));
    // The one call left is the record of ask_save_and_open itself.
    EXPECT_EQ(take_calls().size(), 1u) << "no map is opened";
    EXPECT_TRUE(logged(take_log(), "longer than 255 characters"));
    // Five characters of folder and 250 letters make 255, the longest path that is still taken;
    // one letter more was refused above.
    const std::string fitting = "/map/" + std::string(250, 'x');  // 255 characters
    EXPECT_TRUE(editor->ask_save_and_open(fitting.c_str()));
    EXPECT_EQ(take_calls().back(), "open_map " + fitting);
}

}  // namespace
}  // namespace zelvo
