// The load-game and save-game menus of the sample data over the save index of the test's
// own home folder: saving new and replaced games, the numbering of the save files, the
// failures that must keep the index, loading and deleting, the refusal of rows that do not
// name a save file or map, and indexes that are missing, of another class or damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/save_meta_data.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_input.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/menus/ui_handler_menu_loadgame.h"
#include "game/ui/menus/ui_handler_menu_savegame.h"
#include "game/ui/menus/ui_menu_save_list.h"
#include "game/ui/menus/ui_save_index.h"
#include "game/ui/testing/ui_harness.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// One index row as plain strings, so that a whole index can be compared in a single EXPECT_EQ. The
// map is the bare name: "small" goes in as "/map/small.mbd" and reads back as "small".
struct row_t {
    std::string name, file, time, map;
    bool operator==(const row_t&) const = default;
};

// The commands the menus ran, each as the queue number, a space and the line. It stands outside
// the fixture because the lambda that fills it captures nothing; SetUp empties it for each test.
std::vector<std::string> lines_run;

// Drives the two menus by clicks and keys over a real save folder, and reads the outcome from the
// list, the message box and the disk. save_ and load_ are set by open_save and open_load, so a
// helper that uses one needs that menu opened first.
class saved_games : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before game_process_ is used.
        if (HasFatalFailure() || IsSkipped()) return;
        lines_run.clear();
        // The table outlives the fixture; the entry is kept so that TearDown can put it back for
        // later tests.
        saved_execute_ = engine_api_table._cmd_execute;
        engine_api_table._cmd_execute = [](const string& line, int queue) {
            // The line is recorded and reported as done but not executed, so loading a game in a
            // test starts no map.
            lines_run.push_back(std::to_string(queue) + " " + line.c_str());
            return true;
        };
        // The questions and notices of both menus appear in this window, and box_text reads from
        // it.
        game_process_->insert_message_box_window();
        fs_mkdir("/home/save", FS_TYPE_TREE);
        // New rows take their map from here: a replaced row that said "flat" says "small"
        // afterwards.
        game_process_->set_map_path(string("small"), string::EMPTY);
        // Away from every view: a hovered view takes the focus.
        move_pointer(1020.0f, 764.0f);
        step();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp gave up early, and then there may be no game process to
        // undo anything on.
        if (game_process_) {
            // The windows go before the message box, and the command entry is restored last, so
            // whatever runs during the removal still lands in lines_run.
            for (c_item_t* window : windows_) ui_wremove(window);
            windows_.clear();
            game_process_->remove_message_box_window();
            game_process_->show_loading_window(false);
            // Lets go of the controller that start_game may have set, in the process as well as in
            // the global, so that no game carries over into the next test.
            game_process_->set_controller(nullptr);
            set_current_controller(nullptr);
            run(0.1);
            unit_system_t::clean_garbage();
            engine_api_table._cmd_execute = saved_execute_;
        }
        ui_harness::TearDown();
    }

    c_item_t* open(const char* script, const char* name)
    {
        c_item_t* window = ui_winsert("menu", name, 0, script, true);
        EXPECT_NE(window, nullptr) << script;
        if (!window) return nullptr;
        // Noted before it is shown, so that TearDown removes the window even if the test stops
        // early.
        windows_.push_back(window);
        show(window);
        run(0.3);
        return window;
    }
    c_item_t* open_save() { return save_ = open("/ui/savegame_menu.esc", "savegame"); }
    c_item_t* open_load() { return load_ = open("/ui/loadgame_menu.esc", "loadgame"); }
    template <class T>
    static T* handler_of(c_item_t* window)
    {
        // Gives null when the window is of another class, has no handler, or its handler is not a
        // T.
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<T*>(hold.entity());
    }
    ui_handler_menu_savegame_t* save_menu() { return handler_of<ui_handler_menu_savegame_t>(save_); }
    ui_comp_list_t* list(c_item_t* window) { return as<ui_comp_list_t>(view(window, UI_SAVE_LIST)); }
    ui_comp_inputline_t* line() { return as<ui_comp_inputline_t>(view(save_, UI_SAVE_NAME_LINE)); }
    // Each row is the list's own markup, name and time joined by a bar, as in "A|t1". A list that
    // is not found gives no rows.
    std::vector<std::string> shown_rows(c_item_t* window)
    {
        std::vector<std::string> rows;
        ui_comp_list_t* l = list(window);
        for (unsigned i = 0; l && i < l->entry_count(); ++i) rows.push_back(l->item_pml[i].c_str());
        return rows;
    }
    // The key goes down and up in separate steps, so the menu sees both changes; a test that looks
    // at the state in between calls key itself.
    void press(uint16_t code, char character = 0)
    {
        key(code, true, character);
        step();
        key(code, false, character);
        step();
    }
    void click(c_item_t* window, int id)
    {
        auto* b = as<ui_comp_button_t>(view(window, id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
        step();
    }
    // Types the name into the save menu's line and presses save.
    void save_as(const char* name)
    {
        line()->set_text(name, false);
        click(save_, UI_SAVE_ACCEPT);
    }
    // The result is a set of bits, so the open bit is masked out instead of comparing the whole
    // value.
    bool box_open() { return (game_process_->message_box_result() & UI_MSGBOX_OPEN) != 0; }
    // The text is the raw member value, which is why the expectations contain the @@ marks as they
    // stand.
    std::string box_text() { return member(view(game_process_->get_message_box_window(), 110), "value"); }
    // Enter alone answers No, or closes a box that only informs; Left first moves to Yes.
    void answer(bool is_yes)
    {
        if (is_yes) press(UI_KEY_LEFT);
        press(UI_KEY_ENTER);
        step();
    }
    // Saving needs a game controller; without this call the save menu writes neither a game nor a
    // row.
    void start_game() { game_process_->set_controller(game_ctrl_make(unit_system_t::get_default())); }

    // The game's "/home/save/x" is home() + "/save/x" on the host, so the checks look at the disk
    // directly.
    std::string native(const std::string& name) const { return home() + "/save/" + name; }
    bool exists(const std::string& name) const
    {
        struct stat s;
        return ::stat(native(name).c_str(), &s) == 0;
    }
    // A file that cannot be opened gives the same empty string as an empty file; use exists to
    // tell them apart.
    std::string bytes(const std::string& name) const
    {
        std::ifstream in(native(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void put(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, so the file is closed and complete when the statement ends.
        // An older file of that name is replaced.
        std::ofstream(native(name), std::ios::binary) << text;
    }
    // Replaces the whole index, with the rows in the given order. It creates no game files, so a
    // row may name a file that does not exist. A failed ASSERT here ends only this function, not
    // the calling test.
    static void write_index(const std::vector<row_t>& rows)
    {
        owner_ptr_t<save_meta_data_table_u> table(static_cast<save_meta_data_table_u*>(
            unit_system_t::create_unit(unit_system_t::get_default(), save_meta_data_table_u::unit_descriptor)));
        ASSERT_TRUE(table);
        for (const row_t& r : rows) {
            ASSERT_TRUE(table->add(r.name.c_str(), r.file.c_str(), r.time.c_str(), ("/map/" + r.map + ".mbd").c_str()));
        }
        ASSERT_TRUE(save_index_write(table.get(), false));
    }
    static std::vector<row_t> read_index()
    {
        owner_ptr_t<save_meta_data_table_u> table;
        std::vector<row_t> rows;
        // An index that cannot be read looks the same as one without rows; tests that care also
        // check that "~index~" exists.
        if (save_index_read(&table) != SAVE_INDEX_READ) return rows;
        for (unsigned i = 0; i < table->meta_data_table.get_count(); ++i) {
            const save_meta_data_u* r = save_index_row(table.get(), i);
            rows.push_back({r->save_name.c_str(), r->file_name.c_str(), r->time.c_str(), r->map_name.c_str()});
        }
        return rows;
    }
    // The modification time as a saved row must show it, such as "Mon Mar  2 10:15:00 2026". ctime
    // ends its text with a newline, which is cut off. A file that is not there gives "?", so the
    // comparison fails instead of the helper.
    std::string file_time(const std::string& name) const
    {
        struct stat s;
        if (::stat(native(name).c_str(), &s) != 0) return "?";
        std::string text = std::ctime(&s.st_mtime);
        text.pop_back();
        return text;
    }
    // Takes the messages out of the log, so a second call does not find those of the first. Call
    // take_log beforehand to drop what earlier steps logged.
    bool logged(const std::string& part)
    {
        for (const std::string& m : take_log())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<c_item_t*> windows_;
    c_item_t* save_ = nullptr;
    c_item_t* load_ = nullptr;
    decltype(engine_api_t::_cmd_execute) saved_execute_ = nullptr;
};

// --- saving ------------------------------------------------------------------------------

TEST_F(saved_games, a_new_name_in_an_empty_folder_is_saved_as_save1)
{
    start_game();
    ASSERT_NE(open_save(), nullptr);
    // The menu pauses rendering while it is shown; the end of the test checks that hiding it
    // resumes.
    EXPECT_TRUE(game_process_->is_render_paused());
    EXPECT_TRUE(as<ui_view_t>(view(save_, UI_SAVE_NAME_LINE))->focused) << "the name line has the focus";
    save_as("A");
    ASSERT_TRUE(exists("save1.kvi"));
    // The time is compared with the file's own modification time, so the test does not depend on
    // the clock.
    EXPECT_EQ(read_index(), (std::vector<row_t>{{"A", "save1.kvi", file_time("save1.kvi"), "small"}}));
    EXPECT_EQ(shown_rows(save_), std::vector<std::string>{"A|" + file_time("save1.kvi")});
    EXPECT_TRUE(box_open());
    EXPECT_EQ(box_text(), "@@ui_save_completed@@");
    EXPECT_STREQ(line()->get_text(), "") << "the name is cleared";
    ui_whide(save_);
    step();
    EXPECT_FALSE(game_process_->is_render_paused());
}

TEST_F(saved_games, a_new_file_is_numbered_after_the_highest_save_file_of_the_index)
{
    struct case_t {
        std::vector<std::string> files;
        const char* expected;
    };
    // In the third case no name counts: one has no number, 9999999999 is more than 32 bits hold,
    // and one ends in .bak. The numbering therefore starts at 1.
    const case_t cases[] = {
        {{"save1.kvi", "save7.kvi"}, "save8.kvi"},  // save2 free, still after the highest
        {{"save010.kvi", "x.kvi"}, "save11.kvi"},   // decimal; other names do not count
        {{"save.kvi", "save9999999999.kvi", "save3.kvi.bak"}, "save1.kvi"},
    };
    start_game();
    ASSERT_NE(open_save(), nullptr);
    for (const case_t& c : cases) {
        std::vector<row_t> rows;
        for (const std::string& f : c.files) rows.push_back({"row " + f, f, "t", "small"});
        // The menu is already open when the index changes, so the number has to come from the
        // index as it is on disk at the moment of saving.
        write_index(rows);
        save_as("New");
        const std::vector<row_t> index = read_index();
        ASSERT_EQ(index.size(), rows.size() + 1) << c.expected;
        // A new save goes to the front of the index, ahead of the older rows.
        EXPECT_EQ(index[0].file, c.expected);
        EXPECT_TRUE(exists(c.expected)) << c.expected;
        answer(false);  // the box that says it saved
    }
}

TEST_F(saved_games, an_existing_name_in_another_case_asks_and_replaces_on_yes)
{
    start_game();
    // A stands second and on another map, so that a replacement shows in its place, its time and
    // its map.
    write_index({{"B", "save2.kvi", "t2", "small"}, {"A", "save1.kvi", "t1", "flat"}});
    ASSERT_NE(open_save(), nullptr);
    save_as("a");
    ASSERT_TRUE(box_open());
    EXPECT_EQ(box_text(), "@@ui_do_you_want_to_replace@@<br>A ?");
    answer(false);
    // write_index made only the row, so the file's absence shows that nothing was written.
    EXPECT_FALSE(exists("save1.kvi")) << "No writes nothing";
    EXPECT_STREQ(line()->get_text(), "a") << "No keeps the name";
    // The question is over after No; the next press of save has to ask again.
    EXPECT_FALSE(save_menu()->replace_pending);

    click(save_, UI_SAVE_ACCEPT);
    answer(true);
    ASSERT_TRUE(exists("save1.kvi"));
    // The replaced row moves to the front and keeps its file and its spelling "A", although "a"
    // was typed; the row of B is unchanged.
    EXPECT_EQ(read_index(), (std::vector<row_t>{{"A", "save1.kvi", file_time("save1.kvi"), "small"},
                                                {"B", "save2.kvi", "t2", "small"}}));
    EXPECT_EQ(shown_rows(save_).front(), "A|" + file_time("save1.kvi"));
}

TEST_F(saved_games, nothing_is_saved_without_a_name_or_a_game)
{
    ASSERT_NE(open_save(), nullptr);
    save_as("");
    EXPECT_FALSE(box_open());
    // An empty name ends the save before any index is made.
    EXPECT_FALSE(exists("~index~"));

    write_index({{"A", "save1.kvi", "t1", "small"}});
    save_as("B");  // the menu controller, no game
    EXPECT_FALSE(exists("save2.kvi"));
    EXPECT_FALSE(box_open());
    EXPECT_EQ(shown_rows(save_), std::vector<std::string>{"A|t1"}) << "the list is refilled";
    EXPECT_STREQ(line()->get_text(), "");

    take_log();
    // The fields are set by hand to reach the checks inside save_now, which the menu's normal path
    // does not get to. The second round has a usable path, so only the row of -1 can be what is
    // refused.
    save_menu()->save_file.assign(string::EMPTY);
    save_menu()->save_now();
    EXPECT_TRUE(logged("Wrong save name !"));
    save_menu()->save_file.assign(string("/home/save/save1.kvi"));
    save_menu()->save_row = -1;
    save_menu()->save_now();
    EXPECT_TRUE(logged("Wrong save slot !"));
}

TEST_F(saved_games, choosing_a_row_puts_its_name_into_the_line)
{
    write_index({{"A", "save1.kvi", "t1", "small"}, {"Long trip", "save2.kvi", "t2", "small"}});
    ASSERT_NE(open_save(), nullptr);
    // Row 1 is the second one; its name alone goes into the line, without the time that the list
    // shows beside it.
    list(save_)->select_item(1, true);
    step();
    EXPECT_STREQ(line()->get_text(), "Long trip");
}

TEST_F(saved_games, a_failed_save_keeps_the_index_and_says_so)
{
    start_game();
    write_index({{"A", "save1.kvi", "t1", "small"}});
    // The raw bytes are kept, so that even a rewrite with the same rows but another layout would
    // be noticed.
    const std::string before = bytes("~index~");
    ASSERT_NE(open_save(), nullptr);

    // The game's file cannot be made: its temporary name is taken by a folder.
    ASSERT_EQ(::mkdir(native("save2.kvi.tmp").c_str(), 0700), 0);
    // The index holds save1.kvi, so this save is number 2 and meets the folder that blocks its
    // temporary file.
    save_as("B");
    EXPECT_EQ(bytes("~index~"), before);
    EXPECT_EQ(box_text(), "@@ui_save_failed@@");
    // Closes the first notice, so that the text read at the end belongs to the second failure.
    answer(false);
    ::rmdir(native("save2.kvi.tmp").c_str());

    // The index cannot be written whole.
    {
        // Leaves room for 40 bytes more than the old index. The new name alone has 70 characters,
        // so the index cannot fit, while the game's file does.
        test::file_size_limit_t limit(before.size() + 40);
        ASSERT_TRUE(limit.is_set());
        save_as("A much longer name than any row before it had, so that the index grows");
    }
    EXPECT_TRUE(exists("save2.kvi")) << "the game was written; the index was not";
    // The old index must survive byte for byte; a cut-off one would lose the row of A.
    EXPECT_EQ(bytes("~index~"), before);
    EXPECT_EQ(box_text(), "@@ui_save_failed@@");
}

TEST_F(saved_games, the_line_refuses_the_markup_characters)
{
    ASSERT_NE(open_save(), nullptr);
    // Rows join name and time with a bar, and the box text uses tags such as <br>, so these
    // characters in a name would be taken for markup.
    for (const char c : {'|', '<', '>', '%'}) {
        press(43, c);
        EXPECT_STREQ(line()->get_text(), "") << c;
    }
    // A plain letter arrives, which shows that the line had the focus and the characters above
    // were really refused.
    press(48, 'b');
    EXPECT_STREQ(line()->get_text(), "b");
}

TEST_F(saved_games, a_question_while_a_box_is_open_is_not_waited_for)
{
    start_game();
    write_index({{"A", "save1.kvi", "t1", "small"}});
    ASSERT_NE(open_save(), nullptr);
    // This box is open before the save, so the menu's question whether to replace A cannot be
    // shown.
    ASSERT_TRUE(game_process_->show_message_box(" ", "other", UI_MSGBOX_CLOSE, int(UI_MSGBOX_ANSWER_CLOSE)));
    save_as("A");
    EXPECT_FALSE(save_menu()->replace_pending);
    // The answer belongs to the other box; it must not count as consent to overwrite save1.kvi.
    answer(true);
    EXPECT_FALSE(exists("save1.kvi"));
}

// --- loading -----------------------------------------------------------------------------

TEST_F(saved_games, enter_loads_the_selected_game_through_the_pressed_look)
{
    write_index({{"A", "save1.kvi", "t1", "small"}, {"B", "save2.kvi", "t2", "flat"}});
    ASSERT_NE(open_load(), nullptr);
    EXPECT_TRUE(game_process_->is_render_paused());
    ASSERT_EQ(list(load_)->selected, 0);
    // The key is only pressed here: the button must look pressed, yet no command may run before
    // the release.
    key(UI_KEY_ENTER, true);
    step();
    EXPECT_EQ(handler_of<ui_menu_handler_t>(load_)->pressed_id, UI_SAVE_ACCEPT);
    EXPECT_TRUE(lines_run.empty());
    key(UI_KEY_ENTER, false);
    run(0.15);
    EXPECT_NE(game_process_->get_loading_window(), nullptr);
    // Queue -1, then the map command with the row's map and the save file's path in the game's own
    // file system.
    EXPECT_EQ(lines_run, std::vector<std::string>{"-1 map small /home/save/save1.kvi"});
}

TEST_F(saved_games, up_and_down_move_one_row_and_stop_at_the_ends)
{
    write_index({{"A", "save1.kvi", "t1", "small"}, {"B", "save2.kvi", "t2", "small"}});
    ASSERT_NE(open_load(), nullptr);
    ui_comp_list_t* l = list(load_);
    // Starts without a selection, so the first Down lands on row 0. With two rows the third Down
    // stays at 1 and the last Up at 0.
    l->select_item(-1, false);
    struct step_t {
        uint16_t code;
        int selected;
    };
    const step_t steps[] = {{UI_KEY_DOWN, 0}, {UI_KEY_DOWN, 1}, {UI_KEY_DOWN, 1}, {UI_KEY_UP, 0}, {UI_KEY_UP, 0}};
    for (const step_t& s : steps) {
        press(s.code);
        run(0.15);
        EXPECT_EQ(l->selected, s.selected);
    }
    ui_whide(load_);
    step();
    EXPECT_FALSE(game_process_->is_render_paused());
}

TEST_F(saved_games, rows_that_name_no_save_file_or_map_are_refused)
{
    struct case_t {
        const char* file;
        const char* map;
    };
    // Loading runs a command line, so a semicolon or a space in a name could change its meaning.
    // The first file leads out of the save folder, and the last row has no map at all.
    const case_t cases[] = {{"../config.cfg", "small"}, {"save1.kvi", "a;quit"}, {"save1.kvi x", "small"},
                            {"save1.kvi", ""}};
    // The name is relative to the save folder, so the file lies one level above it; its content at
    // the end proves that delete did not reach it.
    put("../config.cfg", "keep");
    ASSERT_NE(open_load(), nullptr);
    for (const case_t& c : cases) {
        write_index({{"A", c.file, "t1", "small"}});
        {
            // The map name is written as the index holds it.
            owner_ptr_t<save_meta_data_table_u> table;
            ASSERT_EQ(save_index_read(&table), SAVE_INDEX_READ);
            save_index_row(table.get(), 0)->map_name.assign(string(c.map));
            ASSERT_TRUE(save_index_write(table.get(), false));
        }
        // The menu was opened before this index was written, so the list is filled again by hand.
        handler_of<ui_menu_handler_t>(load_)->fill_save_list(UI_SAVE_LIST);
        take_log();
        click(load_, UI_SAVE_ACCEPT);
        // Loading and deleting are both tried on the same row; neither may open a question or run
        // a command.
        click(load_, UI_SAVE_DELETE);
        EXPECT_FALSE(box_open()) << c.file;
        EXPECT_TRUE(lines_run.empty()) << c.file;
        EXPECT_TRUE(logged("is refused")) << c.file;
    }
    EXPECT_EQ(bytes("../config.cfg"), "keep");
}

// --- deleting ----------------------------------------------------------------------------

TEST_F(saved_games, delete_asks_and_removes_the_file_and_the_row_on_yes)
{
    write_index({{"A", "save1.kvi", "t1", "small"}, {"B", "save2.kvi", "t2", "small"}});
    // Only the first row gets a file; the second is deleted later without one.
    put("save1.kvi", "one");
    ASSERT_NE(open_load(), nullptr);
    click(load_, UI_SAVE_DELETE);
    ASSERT_TRUE(box_open());
    EXPECT_EQ(box_text(), "@@ui_do_you_want_to_delete@@<br>A ?");
    // No must leave both the file and the rows alone.
    answer(false);
    EXPECT_TRUE(exists("save1.kvi"));
    EXPECT_EQ(read_index().size(), 2u);

    click(load_, UI_SAVE_DELETE);
    answer(true);
    EXPECT_FALSE(exists("save1.kvi"));
    EXPECT_EQ(read_index(), (std::vector<row_t>{{"B", "save2.kvi", "t2", "small"}}));
    EXPECT_EQ(shown_rows(load_), std::vector<std::string>{"B|t2"});

    // save2.kvi was never there: the row goes all the same; the list is then empty.
    take_log();
    // No row is chosen here: after the first deletion the selection is on B, the row that is left.
    click(load_, UI_SAVE_DELETE);
    answer(true);
    EXPECT_TRUE(read_index().empty());
    // The index stays as a file without rows, which read_index alone could not show.
    EXPECT_TRUE(exists("~index~"));
    EXPECT_TRUE(shown_rows(load_).empty());
    // With no row left, the menu's attempt to select one is logged.
    EXPECT_TRUE(logged("select_item: invalid index"));
}

TEST_F(saved_games, nothing_is_deleted_when_the_index_cannot_be_read)
{
    write_index({{"A", "save1.kvi", "t1", "small"}});
    put("save1.kvi", "one");
    ASSERT_NE(open_load(), nullptr);
    click(load_, UI_SAVE_DELETE);
    // The index is damaged between the question and the answer, so Yes has to read it again. As
    // the row cannot be removed, the game's file must stay too.
    put("~index~", "not an index {");
    answer(true);
    EXPECT_TRUE(exists("save1.kvi"));
    // The unreadable index is left as it was, not replaced by an empty one.
    EXPECT_EQ(bytes("~index~"), "not an index {");
}

// --- the index ---------------------------------------------------------------------------

TEST_F(saved_games, indexes_that_are_missing_of_another_class_or_damaged)
{
    struct case_t {
        const char* what;
        const char* index;  // null: no index
        bool list_kept;     // the list keeps the entry it had
        const char* logged;
        bool backed_up;
    };
    // A missing index and one of another class leave the list alone, while a damaged one empties
    // it. The damaged text announces 2 rows and then breaks off.
    const case_t cases[] = {
        {"missing", nullptr, true, nullptr, false},
        {"another class", "KviNunit{\nsave_meta_data : _nameless.0000.0000.0000.0001 {\n save_name: x\n}\n}\n", true,
         "but the code expected", true},
        {"damaged", "KviNunit{\nsave_meta_data_table : _nameless.0000.0000.0000.0001 {\n meta_data_table: 2\n", false,
         "does not read", true},
    };
    start_game();
    ASSERT_NE(open_save(), nullptr);
    for (const case_t& c : cases) {
        ::unlink(native("~index~").c_str());
        ::unlink(native("~index~.bak").c_str());
        if (c.index) put("~index~", c.index);
        // A known entry goes in first, so that a list left alone (one row) differs from one that
        // was emptied (none).
        ui_list_entry_t entry;
        entry.pml = "kept|t";
        entry.mask = UI_LIST_PML;
        list(save_)->clear_items();
        list(save_)->insert_item(entry, 0);
        take_log();
        save_menu()->fill_save_list(UI_SAVE_LIST);
        EXPECT_EQ(shown_rows(save_).size(), c.list_kept ? 1u : 0u) << c.what;
        if (c.logged) {
            EXPECT_TRUE(logged(c.logged)) << c.what;
        }

        save_as("New");
        // Saving works in all three cases and begins a new index with one row.
        EXPECT_EQ(read_index().size(), 1u) << c.what << ": a new index";
        EXPECT_EQ(exists("~index~.bak"), c.backed_up) << c.what;
        if (c.backed_up) {
            // The old index is kept byte for byte, so its content is not lost when the new one
            // takes its place.
            EXPECT_EQ(bytes("~index~.bak"), c.index) << c.what;
        }
        // Closes the notice, and the file is removed after it, so that the next case starts from
        // the same state.
        answer(false);
        ::unlink(native("save1.kvi").c_str());
    }
}

}  // namespace
}  // namespace zelvo
