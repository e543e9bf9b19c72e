// The history line: the lines it remembers and walks with Up, Down and the wheel, and the
// completion of command and variable names with Tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/ui/components/tests/ui_input_fixture.h"
#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "zxshared/console/cvar.h"

namespace zelvo {
namespace {

class history_line : public input_fixture {
protected:
    // Hands the window back through the parameter, because the caller needs it for remove at the
    // end. The line is focused before it is returned, as the keys of the tests have to reach it.
    // Null means that no window could be opened.
    ui_comp_historyline_t* open_history(c_item_t** window)
    {
        *window = open();
        if (!*window) return nullptr;
        focus(*window, 3);
        return line_of<ui_comp_historyline_t>(*window, 3);
    }
    // Types the line and confirms it with Enter.
    void confirm(const char* line_text)
    {
        type(line_text);
        key(UI_KEY_ENTER, true);
        key(UI_KEY_ENTER, false);
        step();
    }
    void up()
    {
        // Press and release are both sent before the one step; the walk itself happens at the
        // release.
        key(UI_KEY_UP, true);
        key(UI_KEY_UP, false);
        step();
    }
    void down()
    {
        key(UI_KEY_DOWN, true);
        key(UI_KEY_DOWN, false);
        step();
    }
};

TEST_F(history_line, up_and_down_walk_the_confirmed_lines)
{
    c_item_t* window = nullptr;
    ui_comp_historyline_t* line = open_history(&window);
    ASSERT_NE(line, nullptr);
    {
        SCOPED_TRACE("an empty history empties the line");
        // With nothing remembered the walk still replaces what was typed, here by an empty text.
        line->set_text("typed", false);
        up();
        EXPECT_STREQ(line->get_text(), "");
        line->set_text("typed", false);
        down();
        EXPECT_STREQ(line->get_text(), "");
    }
    confirm("A");
    confirm("B");
    confirm("C");
    EXPECT_STREQ(line->get_text(), "") << "a confirmed line is emptied";
    EXPECT_EQ(line->count, 3u);
    {
        SCOPED_TRACE("Up gives C, B, A, then C again, the caret at the end");
        // The walk is a ring: after the oldest line, A, one more Up comes round to the newest, C.
        const char* expected[] = {"C", "B", "A", "C"};
        for (const char* entry : expected) {
            up();
            EXPECT_STREQ(line->get_text(), entry);
            EXPECT_EQ(line->caret, line->get_length());
        }
    }
    {
        SCOPED_TRACE("Down right after a confirmation gives the entry after the oldest");
        // Confirming D sets the walk back to its start. With A, B, C and D remembered, it then
        // behaves as if it stood on A, the place after the newest: Up would give D, and Down gives
        // B.
        line->clear();
        confirm("D");
        down();
        EXPECT_STREQ(line->get_text(), "B");
    }
    {
        SCOPED_TRACE("Up and Down act on the release only");
        line->clear();
        step();
        key(UI_KEY_UP, true);
        run(1.0);  // held past the key repeat's delay
        EXPECT_STREQ(line->get_text(), "");
        key(UI_KEY_UP, false);
        step();
        EXPECT_STREQ(line->get_text(), "A") << "one entry back from B, at the release";
    }
    {
        SCOPED_TRACE("the wheel walks like Up and Down");
        // The walk stands on A: the next entry is B, the one before it D.
        move_pointer(500.0f, 415.0f);
        step();
        wheel(true);  // the default callback's "down"
        step();
        EXPECT_STREQ(line->get_text(), "B");
        wheel(false);
        step();
        EXPECT_STREQ(line->get_text(), "A");
        // One step back from the oldest line wraps to the newest, as it does with Up.
        wheel(false);
        step();
        EXPECT_STREQ(line->get_text(), "D");
    }
    remove(window);
}

TEST_F(history_line, the_history_keeps_25_lines_of_at_most_255_characters)
{
    c_item_t* window = nullptr;
    ui_comp_historyline_t* line = open_history(&window);
    ASSERT_NE(line, nullptr);
    for (int i = 1; i <= 26; ++i) line->add_history(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(line->count, 25u);
    std::vector<std::string> walked;
    for (int i = 0; i < 25; ++i) walked.push_back(line->history_prev());
    EXPECT_EQ(walked.front(), "line 26");
    EXPECT_EQ(walked.back(), "line 2") << "the first line is gone, the second the oldest";
    EXPECT_EQ(std::count(walked.begin(), walked.end(), "line 1"), 0);

    // Adding also sets the walk back, so the next step back gives the line just added, wherever
    // the walk stood before.
    line->add_history("");
    EXPECT_STREQ(line->history_prev(), "") << "an empty line is remembered";
    const std::string long_line(300, 'q');
    line->add_history(long_line.c_str());
    // Of the 300 characters the first 255 are kept; the rest is cut off without refusing the line.
    EXPECT_EQ(std::string(line->history_prev()), long_line.substr(0, 255));
    {
        SCOPED_TRACE("Enter on an empty line adds an empty entry");
        line->clear();
        key(UI_KEY_ENTER, true);
        key(UI_KEY_ENTER, false);
        step();
        // The count stays at the capacity, so it cannot show that something was added; the step
        // back below does.
        EXPECT_EQ(line->count, 25u) << "full: the oldest replaced";
        EXPECT_STREQ(line->history_prev(), "") << "the newest, after the 255 q";
    }
    remove(window);
}

// Completion needs only the names, so the test commands share a handler that does nothing.
int no_command(cmd_call_t*)
{
    return CMD_DONE;
}

class completion : public history_line {
protected:
    void SetUp() override
    {
        history_line::SetUp();
        // The base may have failed or skipped the test, and both only leave its own SetUp; without
        // this check the names would still be registered.
        if (HasFatalFailure() || IsSkipped()) return;
        // The names beginning with "ma" and "mo" are ours alone, so the cases read plainly.
        for (const cmd_record_t* c = cmd_get_list(); c; c = c->next) {
            // The comparison ignores case because completion does. A foreign name such as "Max"
            // would otherwise turn up among the expected candidates.
            ASSERT_NE(strncasecmp(c->name, "ma", 2), 0) << c->name;
            ASSERT_NE(strncasecmp(c->name, "mo", 2), 0) << c->name;
        }
        for (const cvar_t* v = cvar_get_list(); v; v = v->next) {
            ASSERT_NE(strncasecmp(v->name, "ma", 2), 0) << v->name;
            ASSERT_NE(strncasecmp(v->name, "mo", 2), 0) << v->name;
        }
        _cmd_register_command(&map_, CMD_NO_QUEUE);
        _cmd_register_command(&mapinfo_, CMD_NO_QUEUE);
        _cmd_register_command(&map_upper_, CMD_NO_QUEUE);
        _cvar_register_variable(&mouse_speed_, false);
    }
    void TearDown() override
    {
        // The records are members of the fixture and were registered by address, so they have to
        // leave the registries before the fixture is destroyed, or the lists would lead to dead
        // memory.
        cmd_unregister_command(&map_);
        cmd_unregister_command(&mapinfo_);
        cmd_unregister_command(&map_upper_);
        cvar_unregister_variable(&mouse_speed_);
        history_line::TearDown();
    }
    // Tab pressed and released on the line; the line's verbose lines logged meanwhile.
    std::vector<std::string> tab()
    {
        // Drops earlier output, so the result holds only what this one Tab lists.
        take_log();
        key(UI_KEY_TAB, true);
        key(UI_KEY_TAB, false);
        step();
        return listed();
    }
    // Keeps the lines that begin with the ten characters "[history] " and cuts these off. Other
    // log lines are taken as well and lost.
    std::vector<std::string> listed()
    {
        std::vector<std::string> lines;
        for (const std::string& text : take_log())
            if (text.rfind("[history] ", 0) == 0) lines.push_back(text.substr(10));
        return lines;
    }

    cmd_record_t map_ = {"map", no_command};
    cmd_record_t mapinfo_ = {"mapinfo", no_command};
    // Differs from map only in case: both match the same typed letters, yet they remain two
    // candidates.
    cmd_record_t map_upper_ = {"MAP", no_command};
    cvar_t mouse_speed_ = {"mouse_speed", "1", cvar_t::TYPE_FLOAT, nullptr, false, false};
};

TEST_F(completion, tab_completes_one_name_and_lists_several)
{
    c_item_t* window = nullptr;
    ui_comp_historyline_t* line = open_history(&window);
    ASSERT_NE(line, nullptr);
    {
        SCOPED_TRACE("one candidate is taken with a space");
        line->set_text("mo", false);
        EXPECT_EQ(tab(), std::vector<std::string>{});
        EXPECT_STREQ(line->get_text(), "mouse_speed ");
        EXPECT_EQ(line->caret, line->get_length());
    }
    {
        SCOPED_TRACE("several are listed by bytes, the line unchanged");
        line->set_text("mA", false);
        // The blank line comes first and sets the listing apart. By bytes a capital sorts before a
        // small letter, so MAP precedes map, and map precedes mapinfo as its beginning.
        EXPECT_EQ(tab(), (std::vector<std::string>{" ", "MAP", "map", "mapinfo"}));
        EXPECT_STREQ(line->get_text(), "mA");
    }
    {
        SCOPED_TRACE("no candidate: nothing");
        line->set_text("zz", false);
        EXPECT_EQ(tab(), std::vector<std::string>{});
        EXPECT_STREQ(line->get_text(), "zz");
    }
    {
        SCOPED_TRACE("an empty line lists every command and variable, sorted by bytes");
        std::vector<std::string> every;
        // The expected names are read from the registries themselves, so the case holds whatever
        // else the host has registered.
        for (const cmd_record_t* c = cmd_get_list(); c; c = c->next) every.push_back(c->name);
        for (const cvar_t* v = cvar_get_list(); v; v = v->next) every.push_back(v->name);
        std::sort(every.begin(), every.end());
        every.insert(every.begin(), " ");
        line->clear();
        EXPECT_EQ(tab(), every);
        EXPECT_STREQ(line->get_text(), "");
    }
    {
        SCOPED_TRACE("Tab held lists again at each repeat");
        line->set_text("ma", false);
        take_log();
        key(UI_KEY_TAB, true);
        step();
        // The press lists at once: the blank line and the three names.
        EXPECT_EQ(listed().size(), 4u);
        run(0.74);
        EXPECT_EQ(listed().size(), 0u) << "before the repeat";
        // That makes 0.94 s in all. The check asks for at least three listings of four lines and
        // sets no upper bound, as the exact number depends on how the frames fall.
        run(0.2);
        EXPECT_GE(listed().size(), 4u * 3u) << "the first repeat, then every 0.05 s";
        key(UI_KEY_TAB, false);
        step();
        listed();  // that frame's handler may have repeated before the release came
        // Ten repeat intervals pass with the key up, so a repeat still running would show.
        run(0.5);
        EXPECT_EQ(listed().size(), 0u);
    }
    remove(window);
}

}  // namespace
}  // namespace zelvo
