// The console command "ui": a table of command lines and the log lines each gives.
#include <gtest/gtest.h>

#include "ui_api_world.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

using texts_t = std::vector<std::string>;

// Runs console lines through the host against the real UI process and looks at the two results a
// line can have: the texts it logs, through run_line, and the state of the window it names,
// through window. A window that a line makes stays until a line removes it, so the lines of a test
// build on one another and their order matters.
class ui_commands : public ui_api_world {
protected:
    // The texts the line logged after the host's echo of it.
    texts_t run_line(const char* line)
    {
        // Drops what earlier lines left in the log, so that the second take holds the texts of
        // this line alone.
        take_texts();
        run(line);
        texts_t texts = take_texts();
        // The echo is removed only when it comes first and equals the line character for
        // character; otherwise the texts stay whole.
        if (!texts.empty() && texts.front() == line) texts.erase(texts.begin());
        return texts;
    }
    ui_window_t* window(const char* name)
    {
        // Finds hidden windows too, such as those "ui i" makes; null when no window has the name.
        c_item_t* item = ui_wget(nullptr, name, false);
        return item ? as<ui_window_t>(item) : nullptr;
    }
};

TEST_F(ui_commands, lines_give_their_log_lines)
{
    struct case_t {
        const char* line;
        texts_t texts;
    };
    // The rows share one world and run in order. "ui i" leaves box hidden, so "ui h box" finds no
    // visible box, while the same command after "ui s box" logs nothing. /ui/view.esc has a view
    // at its root and not a window, hence the two lines of its row.
    const case_t cases[] = {
        {"ui", {"[__ui_proc] [ui] bad command arg 0"}},
        {"ui s", {"[__ui_proc] [ui] bad command arg 1"}},
        {"ui ?x box", {}},
        {"ui x box", {}},
        {"ui !other", {}},
        {"ui i box:dlg /ui/win.esc", {}},
        {"ui I box:DLG /ui/win.esc", {"[__ui_proc] [ui] (i) box:DLG already exists"}},
        {"ui i box /ui/win.esc", {"[__ui_proc] [ui] (i) box: already exists"}},
        {"ui h box", {"[__ui_proc] [ui] (h) box: was not found"}},
        {"ui s nobox", {"[__ui_proc] [ui] (s) nobox: could not be created/found"}},
        {"ui t nobox /ui/view.esc",
         {"[__ui_proc] invalid script '/ui/view.esc'", "[__ui_proc] [ui] (t) nobox: could not be created/found"}},
        {"ui r nobox:menu", {"[__ui_proc] [ui] (r) nobox:menu does not exist"}},
        {"ui s box", {}},
        {"ui h box:", {}},
        {"ui c box", {}},
        {"ui c !nothing", {}},
        {"ui r box", {}},
        {"ui r box", {"[__ui_proc] [ui] (r) box: does not exist"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run_line(c.line), c.texts);
    }
}

TEST_F(ui_commands, the_help_has_sixteen_lines)
{
    const texts_t help = run_line("ui ?");
    // Ends the test on a wrong count, because help[2] below needs the lines to be there.
    ASSERT_EQ(help.size(), 16u);
    EXPECT_EQ(help.front(), "[__ui_proc] ui command[[:flags] [name[:class] [\"parameters\"]]]");
    EXPECT_EQ(help[2], "[__ui_proc] 's'(how)    - shows a window. Parameters [ui_script [left=0 bottom=0]] ");
    EXPECT_EQ(help.back(), "[__ui_proc] 'b'(ottomm)- create as bottommost");
}

TEST_F(ui_commands, insert_show_toggle_and_hide_act_on_the_window)
{
    run("ui i:mtf box:dlg /ui/win.esc");
    ui_window_t* box = window("box");
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->wclass, "dlg");
    // The letters m, t and f after the colon each set one flag.
    EXPECT_EQ(box->flags, UI_WINDOW_MODAL | UI_WINDOW_TOPMOST | UI_WINDOW_NO_FOCUS);
    EXPECT_FALSE(box->is_visible());
    run("ui t box:dlg");
    EXPECT_TRUE(box->is_visible());
    run("ui T box");
    EXPECT_FALSE(box->is_visible()) << "a toggle hides a visible window";
    run("ui s \"box2\" \"/ui/win.esc 100 200\"");
    ui_window_t* box2 = window("box2");
    ASSERT_NE(box2, nullptr);
    EXPECT_TRUE(box2->is_visible());
    EXPECT_EQ(box2->coords.left, 100.0f);
    EXPECT_EQ(box2->coords.bottom, 200.0f);
    run("ui s box2 \"/ui/win.esc 10.5 -2e1\"");
    EXPECT_EQ(box2->coords.left, 10.5f) << "a shown window is moved again";
    EXPECT_EQ(box2->coords.bottom, -20.0f);
    run("ui s box2 \"/ui/win.esc 0x10 +7\"");
    EXPECT_EQ(box2->coords.left, 0.0f) << "read as a decimal number only";
    EXPECT_EQ(box2->coords.bottom, 7.0f);
    run("ui s:c box3 /ui/win.esc");
    ui_window_t* box3 = window("box3");
    ASSERT_NE(box3, nullptr);
    EXPECT_TRUE(box3->is_visible());
    EXPECT_EQ(box3->coords.left, 412.0f) << "centred: (1024 - 200) / 2";
    // The same by height: (768 - 100) / 2.
    EXPECT_EQ(box3->coords.bottom, 334.0f);
    run("ui h box3:");
    EXPECT_FALSE(box3->is_visible());
    run("ui r box3");
    EXPECT_EQ(window("box3"), nullptr);
}

TEST_F(ui_commands, a_name_or_class_longer_than_is_kept_finds_the_window_it_made)
{
    // Both are longer than what is kept, 63 characters of a name and 31 of a class, so a lookup
    // has to cut its text the same way before it compares.
    const std::string name(70, 'n');
    const std::string wclass(40, 'c');
    const std::string full = name + ":" + wclass;
    EXPECT_EQ(run_line(("ui i " + full + " /ui/win.esc").c_str()), texts_t{});
    ui_window_t* made = window(name.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->get_name()), name.substr(0, 63));
    EXPECT_EQ(std::string(made->wclass), wclass.substr(0, 31));
    // The message quotes the name and class as typed, not as kept.
    EXPECT_EQ(run_line(("ui i " + full + " /ui/win.esc").c_str()),
              texts_t{"[__ui_proc] [ui] (i) " + full + " already exists"})
        << "one window, not two";
    EXPECT_EQ(run_line(("ui s " + full).c_str()), texts_t{});
    EXPECT_TRUE(made->is_visible());
    EXPECT_EQ(ui_wsearch(("n=" + name).c_str(), nullptr, 0), ui_wget(nullptr, name.c_str(), false));
    // Without this the line above would also pass with null on both sides.
    EXPECT_NE(ui_wsearch(("n=" + name).c_str(), nullptr, 0), nullptr);
    // A longer name that agrees in the kept characters names the same window.
    EXPECT_EQ(window((name + "xyz").c_str()), made);
    // Names are compared whole after the cut and not by prefix: 62 characters do not match the
    // kept 63.
    EXPECT_EQ(window(name.substr(0, 62).c_str()), nullptr) << "a shorter one does not";
    EXPECT_EQ(run_line(("ui r " + full).c_str()), texts_t{});
    EXPECT_EQ(window(name.c_str()), nullptr);
}

TEST_F(ui_commands, the_list_shows_visible_then_hidden_windows_with_their_states_flags_and_handlers)
{
    run("ui s:be shown:dlg /ui/win.esc");
    run("ui i:vlm plain:menu /ui/plain.esc");
    run("ui i:tf top /ui/win.esc");
    // A self managed window is counted in the summary but gets no row of its own.
    insert("own", "", UI_WINDOW_SELF_MANAGED);
    // Read after the last window is made, since the byte count becomes part of the expected text.
    const long bin_bytes = pml_bin_buffer_t::get_total_bytes();
    EXPECT_GT(bin_bytes, 0) << "the windows' layer texts have work memories";
    // The visible window comes first, then the hidden ones; the state letters are capitals for the
    // visible one. plain has no handler because its script makes none.
    const texts_t expected = {
        "[__ui_proc] - name ---------- class -------- state - flags - handler name ",
        "[__ui_proc]  shown           dlg              AV     ...b.e  test.handler",
        "[__ui_proc]  top                              av     ...tf.  test.handler",
        "[__ui_proc]  plain           menu             av     mvl...  [no handler]",
        "[__ui_proc]  ",
        "[__ui_proc] window list: 1 visible 2 hidden 1 self managed",
        "[__ui_proc] pml buffers: 0 bytes",
        "[__ui_proc] bin buffers: " + std::to_string(bin_bytes) + " bytes",
    };
    EXPECT_EQ(run_line("ui !LS"), expected);
    EXPECT_EQ(run_line("ui c:x !ls"), expected) << "\"c\" with a name beginning with '!' lists too";
    // The word after '!' has to match to its end, while its case does not matter.
    EXPECT_EQ(run_line("ui !lsx"), texts_t());
}

}  // namespace
}  // namespace zelvo
