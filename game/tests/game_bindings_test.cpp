// The game's key bindings over the host's input front end: the impulse names, the driving
// set as the game's start-up applies it, the editor's two sets, and the user's
// "/home/controls.def" read at start-up and written at shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game_proc_world.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "host/inp_state.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {
namespace {

// Always answers a usable reference. An unknown name fails the test but gives an empty trigger, so
// the caller's other checks still run.
const inp_trigger_t& trigger(const char* name)
{
    const inp_trigger_t* t = _inp_get_trigger_name(name);
    EXPECT_NE(t, nullptr) << name;
    static inp_trigger_t none{};
    return t ? *t : none;
}

// Empty when the trigger has no impulse, which is also the case for one that runs a command only.
std::string impulse_of(const inp_trigger_t& t)
{
    return t.impulse ? t.impulse->name : "";
}

// An impulse's code is its index in the input state's array, found here by pointer difference; -1
// for an unknown name.
int code_of(const char* impulse)
{
    const inp_impulse_t* found = _inp_get_impulse_name(impulse);
    return found ? int(found - inp_state().impulses) : -1;
}

// The trigger of that name is bound to the impulse ("" for none).
void expect_bound(const char* name, const char* impulse)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(impulse_of(trigger(name)), impulse);
}

using game_bindings = game_proc_world;

TEST_F(game_bindings, names_the_game_impulses)
{
    ASSERT_NE(start(), nullptr);
    // The codes are fixed places, not just an order: edit_1 at 50 and edit_30 at 79 leave room for
    // exactly thirty.
    const struct {
        const char* name;
        int code;
    } cases[] = {{"edit_1", 50}, {"edit_30", 79}, {"bugreport", 90}, {"forward", 100}, {"camera_rotate", 167}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code_of(c.name), c.code);
    }
    for (unsigned unnamed : {108u, 156u}) EXPECT_STREQ(inp_state().impulses[unnamed].name, "") << unnamed;
    // Counting the slots whose name is not empty finds names that were set beyond the game's list,
    // which the single lookups above would miss.
    unsigned named = 0;
    for (const inp_impulse_t& impulse : inp_state().impulses) named += impulse.name[0] != 0;
    EXPECT_EQ(named, GAME_IMPULSE_NAME_COUNT);
}

TEST_F(game_bindings, startup_applies_the_driving_set)
{
    // Must exist before start(), because the set is parsed during start-up.
    capture_log_t log;
    ASSERT_NE(start(), nullptr);
    EXPECT_FALSE(log.contains("Malformed")) << "the driving set restores";
    // An impulse may have several triggers, told apart by the id: "uarrow" holds forward as 1 and
    // "w" holds it as 2. The id belongs to the binding and is not the impulse's code.
    const struct {
        const char* trigger;
        const char* impulse;
        int id;
    } impulses[] = {
        {"uarrow", "forward", 1}, {"w", "forward", 2},     {"key6", "camera7", 1},      {"l", "light", 1},
        {"c", "cycle", 1},        {"v", "voice", 0},        {"rshift", "camera_rotate", 2}, {"mouseup", "mlookdown", 0},
    };
    for (const auto& c : impulses) {
        SCOPED_TRACE(c.trigger);
        const inp_trigger_t& t = trigger(c.trigger);
        EXPECT_EQ(impulse_of(t), c.impulse);
        EXPECT_EQ(t.binding_id, c.id);
    }
    // These triggers run a command line in place of an impulse. The flag shows which of them were
    // bound as privileged: all here but the screenshot.
    const struct {
        const char* trigger;
        const char* command;
        bool is_privileged;
        int id;
    } commands[] = {
        {"grave", "ui t console:system_02", true, 0},
        {"f10", "screenshot", false, 1},
        {"pause", "pause", true, 0},
        {"f6", "profiler", true, 0},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.trigger);
        const inp_trigger_t& t = trigger(c.trigger);
        ASSERT_NE(t.command, nullptr);
        EXPECT_STREQ(t.command, c.command);
        EXPECT_EQ(t.is_privileged, c.is_privileged);
        EXPECT_EQ(t.binding_id, c.id);
    }
    // The driving set leaves this impulse without a trigger, though key6 next to it has camera7.
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_name("camera6"), nullptr), nullptr);
    EXPECT_TRUE(inp_is_active());
}

// Each call replaces what was bound before. The checks therefore look at keys the new set binds
// and also at keys only the earlier set had.
TEST_F(game_bindings, editor_sets_restore_alone)
{
    ASSERT_NE(start(), nullptr);
    EXPECT_TRUE(game_bindings_apply_editor(false, true));
    expect_bound("f11", "bugreport");
    // The keys follow on from edit_17: key1 gives edit_18 and key8 gives edit_25.
    for (unsigned i = 1; i <= 8; ++i) expect_bound(("key" + std::to_string(i)).c_str(), ("edit_" + std::to_string(17 + i)).c_str());
    expect_bound("g", "edit_30");
    expect_bound("f5", "world_map");
    expect_bound("w", "");
    EXPECT_EQ(trigger("f10").command, nullptr) << "the driving set's commands are gone";
    // The console key works in the editor as well, although the other driving commands are gone.
    EXPECT_STREQ(trigger("grave").command, "ui t console:system_02");

    // With the two flags swapped the other editor set applies, and "g" loses the edit_30 it had a
    // moment ago.
    EXPECT_TRUE(game_bindings_apply_editor(true, false));
    expect_bound("c", "edit_6");
    expect_bound("pgup", "up");
    expect_bound("mousewheelup", "mwheelup");
    expect_bound("g", "");
    EXPECT_FALSE(inp_mouse_reports_delta());

    // Going back to the driving set turns "c" from edit_6 into cycle again, so leaving the editor
    // needs no restart.
    EXPECT_TRUE(game_bindings_apply());
    expect_bound("c", "cycle");
}

TEST_F(game_bindings, a_first_start_reads_no_user_set_and_shutdown_writes_one_that_reads_back)
{
    capture_log_t log;
    ASSERT_NE(start(), nullptr);
    unsigned read_errors = 0;
    // Compares whole lines and counts them, so a second attempt to read the file would fail the
    // test too.
    for (const auto& entry : log.entries)
        read_errors += entry.text == "[inp] Can not read game bindings '/home/controls.def'";
    EXPECT_EQ(read_errors, 1u);
    // The file is written on the way out, so it can be looked for only after the run has ended.
    run_to_the_end();
    ASSERT_TRUE(documents_.exists("Sample Hauler/controls.def"));
    const std::string text = documents_.read("Sample Hauler/controls.def");
    // The text is parsed by the same kind of pool that reads definitions, which proves more than
    // that a file exists: both blocks must be found in it.
    def_pool_t pool;
    EXPECT_TRUE(pool.read_from(text.data(), text.size(), string::EMPTY)) << text;
    EXPECT_NE(pool.find("commands"), nullptr) << text;
    EXPECT_NE(pool.find("impulses"), nullptr) << text;
}

TEST_F(game_bindings, the_user_set_is_laid_over_the_driving_set)
{
    // Written before start(), which reads it. It binds just one key, so all else that is bound
    // must come from the driving set.
    documents_.write("Sample Hauler/controls.def",
                     "def commands {\r\n}\r\ndef impulses {\r\n\tdef x {\r\n\t\timpulse: \"horn\"\r\n\t}\r\n}\r\n");
    capture_log_t log;
    ASSERT_NE(start(), nullptr);
    EXPECT_FALSE(log.contains("Can not read game bindings"));
    expect_bound("x", "horn");
    // The driving set's own key for the horn stays: the user's binding is added and does not take
    // the impulse away from "h".
    expect_bound("h", "horn");
    expect_bound("uarrow", "forward");
}

TEST_F(game_bindings, a_home_tree_that_cannot_take_the_file_logs_it)
{
    // A folder takes the place of the file, and it is not empty. It can be neither read as a file
    // nor replaced by one.
    std::filesystem::create_directories(home() + "/controls.def/blocked");
    capture_log_t log;
    ASSERT_NE(start(), nullptr);
    EXPECT_TRUE(log.contains("[inp] Can not read game bindings '/home/controls.def'", message_t::TYPE_ERROR));
    EXPECT_FALSE(game_bindings_save());
    EXPECT_TRUE(log.contains("[inp] Cannot save '/home/controls.def'", message_t::TYPE_ERROR));
    // Without this the error of the direct save above would satisfy the check on the shutdown.
    log.clear();
    run_to_the_end();
    EXPECT_TRUE(log.contains("[inp] Cannot save '/home/controls.def'", message_t::TYPE_ERROR));
}

TEST(game_binding_texts, end_every_line_with_cr_lf)
{
    // These are the sets in the program itself, not files, so their line ends depend on how the
    // literals are written.
    for (const char* text : {game_driving_bindings_text, game_editor_bindings_text, game_editor_camera_bindings_text}) {
        const std::string s(text);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
        // The search goes on one past each line feed found, so a single bare one in the middle of
        // a text is enough to fail.
        for (size_t i = s.find('\n'); i != std::string::npos; i = s.find('\n', i + 1)) ASSERT_EQ(s[i - 1], '\r') << i;
    }
}

}  // namespace
}  // namespace zelvo
