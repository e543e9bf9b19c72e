// The dialog script: its language, how a scripted run plays it and reports its errors,
// the headless answers, the file chooser's checks, and the script named by the
// environment.
#include <cstdlib>

#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_script.h"
#include "platform/dialog/tests/dlg_test_support.h"
#include "platform/os/os_log.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo::dlg_test {
namespace {

using test::dlg_log_capture_t;
using test::dlg_recording_backend_t;

// Checks the dialog script from its text to its effect. dlg_script_parse turns text into lines,
// and a dlg_script_backend_t made from such text answers dialogs by taking its lines in order.
// show() opens one of four kinds of dialog and turns the outcome into a string, so that scripted,
// headless and environment-driven runs can be compared in the same form. The installed backend is
// shared state: tests install one, show dialogs, and put null back before the backend object goes
// away.
TEST(dlg_script_parse_test, refuses_malformed_lines_with_their_number_and_reason)
{
    struct case_t {
        const char* text;
        const char* error;
    };
    // Words are parted by exactly one space, so "click  1" fails. Data values must fit 32 bits,
    // signed or unsigned: 4294967296 and -2147483649 are each one step outside. A colour needs the
    // 0x prefix, which is why 255 is refused. The last row shows that comments and blank lines
    // count towards the line number and that a carriage return before the line end is accepted.
    const case_t cases[] = {
        {"jump 3", "line 1: unknown action 'jump'"},
        {"Click 3", "line 1: unknown action 'Click'"},
        {"click", "line 1: 'click' needs a control id"},
        {"click x", "line 1: 'click' needs a control id"},
        {"click 1 2", "line 1: 'click' needs a control id"},
        {"click  1", "line 1: 'click' needs a control id"},
        {"click 99999999999", "line 1: 'click' needs a control id"},
        {"expect", "line 1: 'expect' needs a template number"},
        {"expect 12a", "line 1: 'expect' needs a template number"},
        {"type", "line 1: 'type' needs a control id"},
        {"type abc def", "line 1: 'type' needs a control id"},
        {"choose 1020", "line 1: 'choose' needs a control id and a data value"},
        {"choose 1020 abc", "line 1: 'choose' needs a control id and a data value"},
        {"choose 1020 0x", "line 1: 'choose' needs a control id and a data value"},
        {"choose 1020 4294967296", "line 1: 'choose' needs a control id and a data value"},
        {"choose 1020 -2147483649", "line 1: 'choose' needs a control id and a data value"},
        {"choose 1020 1 2", "line 1: 'choose' needs a control id and a data value"},
        {"press space", "line 1: 'press' takes enter, escape or close"},
        {"press", "line 1: 'press' takes enter, escape or close"},
        {"answer maybe", "line 1: 'answer' takes yes or no"},
        {"answer", "line 1: 'answer' takes yes or no"},
        {"file", "line 1: 'file' needs a file name or cancel"},
        {"colour 0x1000000", "line 1: 'colour' takes a colour from 0x0 to 0xFFFFFF or cancel"},
        {"colour red", "line 1: 'colour' takes a colour from 0x0 to 0xFFFFFF or cancel"},
        {"colour 255", "line 1: 'colour' takes a colour from 0x0 to 0xFFFFFF or cancel"},
        {"# note\n\nclick 1\r\nbogus", "line 4: unknown action 'bogus'"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<dlg_script_line_t> lines;
        std::string error;
        EXPECT_FALSE(dlg_script_parse(c.text, &lines, &error));
        EXPECT_EQ(error, c.error);
        // Parsing is all or nothing: in the last row "click 1" is well formed, yet the bad line
        // after it leaves no lines behind.
        EXPECT_TRUE(lines.empty());
    }
}

TEST(dlg_script_parse_test, reads_every_action)
{
    // Fourteen lines of text give twelve actions, because the comment and the blank line produce
    // none.
    const char* text =
        "# a comment\n\nexpect 500\r\ntype 1000 two words \ntype 1001\nchoose 1020 -1\nchoose 1020 0x10\n"
        "click 1\npress escape\nanswer no\nfile cancel\nfile my map.mbd\ncolour 0xff\ncolour cancel\n";
    std::vector<dlg_script_line_t> lines;
    std::string error;
    ASSERT_TRUE(dlg_script_parse(text, &lines, &error)) << error;
    // Stops the test on a wrong count, since the indexed reads below would otherwise run past the
    // end.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].verb, DLG_SCRIPT_EXPECT);
    EXPECT_EQ(lines[0].id, 500);
    EXPECT_EQ(lines[0].line, 3);
    // Everything after the id is taken as it stands, trailing space included; with nothing after
    // the id the text is empty, which is still valid.
    EXPECT_EQ(lines[1].text, "two words ");
    EXPECT_EQ(lines[2].text, "");
    // -1 is stored as its unsigned 32-bit pattern, the same form in which entries hold their data
    // values.
    EXPECT_EQ(lines[3].value, 0xFFFFFFFFu);
    EXPECT_EQ(lines[4].value, 0x10u);
    EXPECT_EQ(lines[5].id, 1);
    EXPECT_EQ(lines[6].value, unsigned{DLG_KEY_ESCAPE});
    // The meaning of flag depends on the verb: for an answer it is true for yes, for a file or a
    // colour it is true for cancel.
    EXPECT_FALSE(lines[7].flag);
    EXPECT_TRUE(lines[8].flag);
    EXPECT_EQ(lines[9].text, "my map.mbd");
    EXPECT_EQ(lines[10].value, 0xFFu);
    EXPECT_TRUE(lines[11].flag);
}

// Ends on OK (1) and Cancel (2) as the editor's dialogs do, filling the combo at init.
recorder_t standard_recorder()
{
    recorder_t r;
    r.on_init = [](dlg_window_t* w) {
        dlg_entry_add(w, 1020, "a", 3);
        dlg_entry_add(w, 1020, "b", 7);
    };
    r.on_command = [](dlg_window_t* w, unsigned, int id) {
        // Other commands, such as the two sent by a combo choice, leave the dialog open. Enter
        // arrives as command 1 and gives 1; escape and close arrive as command 2 and give 0.
        if (id == 1 || id == 2) dlg_end(w, id == 1 ? 1 : 0);
    };
    return r;
}

// Lets the tables name the dialog to open as plain data.
enum shown_t { SHOW_DIALOG, SHOW_QUESTION, SHOW_FILE, SHOW_COLOUR };

// What was shown and answered, as text.
std::string show(shown_t what)
{
    switch (what) {
    case SHOW_DIALOG: {
        // The recorder may live on the stack because the modal call returns only after the dialog
        // has ended.
        recorder_t r = standard_recorder();
        return "dialog " + std::to_string(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &r));
    }
    case SHOW_QUESTION: return "box " + std::to_string(dlg_message_box("Save?", "Editor", DLG_BOX_QUESTION));
    case SHOW_FILE: {
        dlg_file_request_t request;
        request.folder = "/maps";
        char name[64];
        const bool ok = dlg_choose_file(request, name, sizeof name);
        // name has no initial value, so it is read only when the chooser reports success; a dash
        // stands for a cancelled or failed choice.
        return std::string("file ") + (ok ? name : "-");
    }
    case SHOW_COLOUR: {
        uint32_t colour = 0;
        const bool ok = dlg_choose_colour(0x10, &colour);
        // The colour is printed in decimal, so 0x123456 appears as 1193046 in the expected
        // answers.
        return "colour " + (ok ? std::to_string(colour) : std::string("-"));
    }
    }
    // Reached only with a value outside the enum, as each enumerator returns above.
    return "";
}

class dlg_script_test : public dialog_test {};

TEST_F(dlg_script_test, a_script_plays_the_user_and_reports_each_fault)
{
    struct case_t {
        const char* script;
        shown_t what;
        const char* answer;
        const char* error;  // null: none
        // Counts the lines the script still holds after one dialog, which shows whether a faulty
        // line was used up.
        size_t lines_left;
    };
    // A fault in a user action is logged and the script goes on, so "click 999" is followed by the
    // enter that ends with 1. A failed expect cancels the dialog and is used up, leaving one of
    // two lines. A line of the wrong kind, such as an answer while a dialog is open, stays in the
    // script. A script that runs out cancels the dialog or the chooser and answers a question with
    // yes, 6.
    const case_t cases[] = {
        {"expect 500\ntype 1000 hello\nchoose 1020 7\nclick 1", SHOW_DIALOG, "dialog 1", nullptr, 0},
        {"press escape\nclick 1", SHOW_DIALOG, "dialog 0", nullptr, 1},
        {"click 999\npress enter", SHOW_DIALOG, "dialog 1", "dialog 500 has no control 999", 0},
        {"click 1051\nclick 1", SHOW_DIALOG, "dialog 1", "control 1051 of dialog 500 is disabled", 0},
        {"", SHOW_DIALOG, "dialog 0", "ended while dialog 500 is open", 0},
        {"type 1000 x", SHOW_DIALOG, "dialog 0", "ended while dialog 500 is open", 0},
        {"expect 501\nclick 1", SHOW_DIALOG, "dialog 0", "line 1: expected dialog 501, dialog 500 is open", 1},
        {"answer yes", SHOW_DIALOG, "dialog 0", "line 1: 'answer' while dialog 500 is open", 1},
        {"answer no", SHOW_QUESTION, "box 7", nullptr, 0},
        {"answer yes", SHOW_QUESTION, "box 6", nullptr, 0},
        {"", SHOW_QUESTION, "box 6", "no line left for the question", 0},
        {"click 1", SHOW_QUESTION, "box 6", "line 1: 'click' does not answer the question", 1},
        {"file a.mbd", SHOW_FILE, "file a.mbd", nullptr, 0},
        {"file cancel", SHOW_FILE, "file -", nullptr, 0},
        {"", SHOW_FILE, "file -", "no line left for the file chooser", 0},
        {"colour 0x123456", SHOW_COLOUR, "colour 1193046", nullptr, 0},
        {"colour cancel", SHOW_COLOUR, "colour -", nullptr, 0},
        {"answer yes", SHOW_COLOUR, "colour -", "line 1: 'answer' does not answer the colour chooser", 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.script);
        std::unique_ptr<dlg_script_backend_t> script = dlg_script_backend_t::from_text(c.script, "test.dlg");
        ASSERT_TRUE(script);
        // Only a raw pointer is handed over and the script stays owned here, so it is taken out
        // again before this pass destroys it.
        dlg_backend_install(script.get());
        dlg_log_capture_t log;
        EXPECT_EQ(show(c.what), c.answer);
        dlg_backend_install(nullptr);
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, OS_LOG_ERROR)) << log.joined();
        } else {
            EXPECT_EQ(log.errors(), 0) << log.joined();
        }
        // The script's own error count has to agree with the log: above zero exactly in the rows
        // that expect an error.
        EXPECT_EQ(script->error_count() > 0, c.error != nullptr);
        EXPECT_EQ(script->lines_left(), c.lines_left);
    }
}

TEST_F(dlg_script_test, a_warning_takes_no_line)
{
    std::unique_ptr<dlg_script_backend_t> script = dlg_script_backend_t::from_text("answer no", "test.dlg");
    dlg_backend_install(script.get());
    dlg_log_capture_t log;
    // Had the warning taken the single line, the question after it would find none left, log an
    // error and answer yes instead of no.
    EXPECT_EQ(dlg_message_box("Lanes do not match", "Editor", DLG_BOX_WARNING), int{DLG_ANSWER_OK});
    EXPECT_EQ(dlg_message_box("Save?", "Editor", DLG_BOX_QUESTION), int{DLG_ANSWER_NO});
    dlg_backend_install(nullptr);
    EXPECT_TRUE(log.contains("[dlg] message box \"Editor\" (warning): Lanes do not match"));
    EXPECT_EQ(log.errors(), 0);
}

TEST_F(dlg_script_test, headless_answers)
{
    struct case_t {
        shown_t what;
        const char* answer;
        const char* logged;
    };
    const case_t cases[] = {
        {SHOW_DIALOG, "dialog 0", "[dlg] dialog 500 \"Every kind\" ended with 0"},
        {SHOW_QUESTION, "box 6", "[dlg] message box answered yes"},
        {SHOW_FILE, "file -", "[dlg] file chooser cancelled"},
        {SHOW_COLOUR, "colour -", "[dlg] colour chooser cancelled"},
    };
    dlg_backend_install(nullptr);
    // This backend is there to prove that it is not used: it is registered as the native one, and
    // its lists of runs and boxes must still be empty at the end.
    dlg_recording_backend_t native;
    dlg_backend_install(nullptr);  // the recording backend installed itself; undo that
    dlg_backend_set_native(&native);
    EXPECT_EQ(dlg_backend_current(), dlg_backend_headless());  // the video is not started
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.answer);
        dlg_log_capture_t log;
        EXPECT_EQ(show(c.what), c.answer);
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        // Headless answers are normal behaviour, so they are logged but not as errors.
        EXPECT_EQ(log.errors(), 0);
    }
    EXPECT_EQ(dlg_message_box("Careful", "Editor", DLG_BOX_WARNING), int{DLG_ANSWER_OK});
    // The native backend is a local object, so its pointer is withdrawn before it goes out of
    // scope.
    dlg_backend_set_native(nullptr);
    EXPECT_TRUE(native.runs.empty());
    EXPECT_TRUE(native.boxes.empty());
}

TEST_F(dlg_script_test, the_file_chooser_keeps_to_its_folder_and_the_room_given)
{
    struct case_t {
        const char* chosen;
        size_t size;
        bool ok;
        const char* name;
    };
    // A bare name is taken as lying in the folder, and "town" gets the default extension while
    // "town.bug" keeps its own. A full path passes only if the file sits directly in the folder, a
    // doubled slash aside; subfolders, parents and the folder itself are refused. With room for 5
    // bytes "highway.mbd" is cut to four characters and the terminator, "high", and still counts
    // as chosen.
    const case_t cases[] = {
        {"town.mbd", 64, true, "town.mbd"},
        {"town", 64, true, "town.mbd"},
        {"/game/base/map/town.bug", 64, true, "town.bug"},
        {"/game/base/map//town.mbd", 64, true, "town.mbd"},
        {"/game/base/town.mbd", 64, false, ""},
        {"/game/base/map/sub/town.mbd", 64, false, ""},
        {"../town.mbd", 64, false, ""},
        {"..", 64, false, ""},
        {"/game/base/map/", 64, false, ""},
        {"highway.mbd", 5, true, "high"},
    };
    dlg_recording_backend_t backend;
    backend.file_answer = true;
    dlg_file_request_t request;
    request.folder = "/game/base/map/";
    request.default_extension = "mbd";
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.chosen);
        dlg_log_capture_t log;
        backend.file_name = c.chosen;
        // The old content makes the refusals meaningful: a refused choice must empty the buffer
        // and not leave the earlier name in it.
        char name[64] = "old";
        EXPECT_EQ(dlg_choose_file(request, name, c.size), c.ok);
        EXPECT_STREQ(name, c.name);
        // Cutting a name short is not logged as an error; a refusal logs exactly one.
        EXPECT_EQ(log.errors(), c.ok ? 0 : 1);
    }
}

TEST_F(dlg_script_test, a_script_named_by_the_environment_plays_as_through_the_api)
{
    const std::string text =
        "expect 500\ntype 1000 from the script\nchoose 1020 3\nclick 1\nanswer no\nfile north.mbd\n"
        "press close\ncolour 0xabcdef\n";
    test::temp_dir_t dir("dlg_env");
    const std::string path = dir.at("play.dlg");
    test::write_file(path, text);
    // The order follows the script. The first four lines play the dialog to 1, "answer no" gives
    // 7, the file line gives its name, "press close" ends the second dialog with 0, and 0xabcdef
    // is 11259375. The last question finds no line and falls back to 6, so an error is part of the
    // comparison too.
    const shown_t order[] = {SHOW_DIALOG, SHOW_QUESTION, SHOW_FILE, SHOW_DIALOG, SHOW_COLOUR, SHOW_QUESTION};

    auto play = [&](std::string* logged) {
        dlg_log_capture_t log;
        std::string answers;
        for (shown_t what : order) answers += show(what) + "; ";
        for (const auto& line : log.lines) {
            // The line announcing the script is left out of both logs, so only what the dialogs
            // themselves produced is compared.
            if (line.text.find("dialogs play the script") == std::string::npos) *logged += line.text + "\n";
        }
        return answers;
    };

    // The path is passed as the script's name, so that log lines naming the script can match those
    // of the run that reads the file.
    std::unique_ptr<dlg_script_backend_t> script = dlg_script_backend_t::from_text(text.c_str(), path.c_str());
    dlg_backend_install(script.get());
    std::string api_log;
    const std::string api_answers = play(&api_log);
    dlg_backend_install(nullptr);

    // Set after the null install and with no further install before the dialogs, so the variable
    // is looked up when a dialog needs a backend. The one script then lasts through all six
    // dialogs and is not restarted for each.
    setenv("ZELVOX_DIALOG_SCRIPT", path.c_str(), 1);
    std::string env_log;
    const std::string env_answers = play(&env_log);
    unsetenv("ZELVOX_DIALOG_SCRIPT");
    // Drops the backend made from the environment, so that later tests do not meet its used-up
    // script.
    dlg_backend_install(nullptr);

    EXPECT_EQ(api_answers, "dialog 1; box 7; file north.mbd; dialog 0; colour 11259375; box 6; ");
    EXPECT_EQ(env_answers, api_answers);
    EXPECT_EQ(env_log, api_log);
    EXPECT_NE(api_log.find("no line left for the question"), std::string::npos);
}

TEST_F(dlg_script_test, an_unreadable_script_in_the_environment_leaves_the_headless_answers)
{
    test::temp_dir_t dir("dlg_env");
    const std::string bad = dir.at("bad.dlg");
    test::write_file(bad, "click\n");
    // Two ways to fail: a file that does not exist, and one that can be read but whose only line
    // lacks its control id.
    const std::string paths[] = {dir.at("missing.dlg"), bad};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Capture begins before the variable is set, so the error is caught at whatever point the
        // script is loaded.
        dlg_log_capture_t log;
        setenv("ZELVOX_DIALOG_SCRIPT", path.c_str(), 1);
        dlg_backend_install(nullptr);
        EXPECT_EQ(show(SHOW_QUESTION), "box 6");
        // The variable goes first and the reset second, so that a new lookup cannot find the path
        // again.
        unsetenv("ZELVOX_DIALOG_SCRIPT");
        dlg_backend_install(nullptr);
        EXPECT_TRUE(log.contains("not used; dialogs get the headless answers", OS_LOG_ERROR)) << log.joined();
    }
}

}  // namespace
}  // namespace zelvo::dlg_test
