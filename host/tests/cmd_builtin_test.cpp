/*
 * Runs the built-in commands through _cmd_execute and checks them by their effects: the arguments
 * recorded by the "mark" command, the captured log and the variables left behind. Each test starts
 * from a fixture that registers the built-ins and "mark" for immediate execution, so a line has
 * taken effect when _cmd_execute returns. Files for "exec" are written to a folder that the
 * commands see as "/t".
 */
#include "host/cmd_builtin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_util.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

std::vector<std::string> marks;

int mark_handler(cmd_call_t* call)
{
    marks.push_back(call->args.count > 1 ? call->args[1].c_str() : "");
    return CMD_DONE;
}

// The built-in commands, a "mark" command that records its argument, and a folder
// mounted at "/t".
class cmd_builtin : public console_test {
protected:
    void SetUp() override
    {
        console_test::SetUp();
        // marks is shared by the whole file, so the entries of an earlier test must go first.
        marks.clear();
        cmd_register_builtin();
        _cmd_register_command(&mark_, -1);
        ASSERT_FALSE(folder_.path().empty());
    }
    cmd_record_t mark_{"mark", mark_handler};
    mounted_folder_t folder_{"/t"};
};

TEST_F(cmd_builtin, exec_runs_a_file_of_lines_with_comments)
{
    // Covers CRLF line ends, a comment line, a comment behind a command, an empty line, leading
    // blanks and a command that is commented out; just two marks may come of it.
    folder_.write("a.cfg", "# settings\r\nmark one # after the command\r\n\r\n   mark two\r\n#mark never\r\n");
    capture_log_t log;
    EXPECT_TRUE(_cmd_execute("exec /t/a.cfg", -1));
    EXPECT_EQ(marks, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(log.contains("[cor] executing /t/a.cfg", message_t::TYPE_MESSAGE));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(cmd_builtin, exec_runs_files_in_order_and_stops_at_one_that_cannot_be_opened)
{
    folder_.write("1.cfg", "mark first");
    folder_.write("3.cfg", "mark third");
    EXPECT_TRUE(_cmd_execute("exec /t/1.cfg /t/3.cfg", -1));
    EXPECT_EQ(marks, (std::vector<std::string>{"first", "third"}));
    marks.clear();
    capture_log_t log;
    _cmd_execute("exec /t/1.cfg /t/2.cfg /t/3.cfg", -1);
    EXPECT_EQ(marks, std::vector<std::string>{"first"});
    EXPECT_TRUE(log.contains("failed to open /t/2.cfg", message_t::TYPE_ERROR));
    EXPECT_FALSE(log.contains("[cor] executing /t/3.cfg"));
}

TEST_F(cmd_builtin, exec_without_names_tells_its_use)
{
    capture_log_t log;
    EXPECT_TRUE(_cmd_execute("exec", -1));
    EXPECT_TRUE(log.contains("execute commands in files : exec filename1 [filename2 [filename3 ...]]",
                             message_t::TYPE_MESSAGE));
}

TEST_F(cmd_builtin, file_that_executes_itself_ends)
{
    folder_.write("loop.cfg", "mark round\nexec /t/loop.cfg\n");
    capture_log_t log;
    _cmd_execute("exec /t/loop.cfg", -1);
    // Each level marks once before it executes the file again, so the marks count the levels that
    // ran. The level beyond the limit is refused with the single error, and nothing on the way
    // back adds another.
    EXPECT_EQ(marks.size(), CMD_MAX_BLOCK_DEPTH);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

TEST_F(cmd_builtin, echo_logs_its_first_argument_and_set_does_nothing)
{
    capture_log_t log;
    EXPECT_TRUE(_cmd_execute("echo \"hello there\" more", -1));
    EXPECT_TRUE(_cmd_execute("set anything at all", -1));
    ASSERT_EQ(log.entries.size(), 3u);  // the two lines and the echo
    // Entry 0 is the echo line itself, logged before it runs, so the echoed text is entry 1;
    // "more" is ignored.
    EXPECT_EQ(log.entries[1].text, "hello there");
    EXPECT_EQ(cvar_get("anything"), nullptr);
}

TEST_F(cmd_builtin, uset_creates_or_sets_a_variable)
{
    EXPECT_TRUE(_cmd_execute("uset fresh 5", -1));
    cvar_t* fresh = cvar_get("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->dynamic);
    EXPECT_STREQ(fresh->default_text, "5");
    EXPECT_STREQ(fresh->get_string(), "5");

    cvar_t& owned = def({"owned", "0", cvar_t::TYPE_INT, nullptr, true});
    _cvar_register_variable(&owned, false);
    _cmd_execute("uset owned \"7 8\"", -1);
    // The quotes make "7 8" one argument. For a variable that already exists only the value
    // changes, while a fresh one above also took its default from the command.
    EXPECT_STREQ(owned.get_string(), "7 8");
    EXPECT_STREQ(owned.default_text, "0");

    // A long name is kept cut, and the same long name finds that variable again.
    const std::string long_name(40, 'n');
    _cmd_execute(("uset " + long_name + " 1").c_str(), -1);
    capture_log_t log;
    _cmd_execute(("uset " + long_name + " 2").c_str(), -1);
    // The name is kept to 31 characters, so the first 31 of the 40 find the variable.
    EXPECT_STREQ(cvar_get(long_name.substr(0, 31).c_str())->get_string(), "2");

    for (const char* line : {"uset fresh", "uset", "uset a b c"}) {
        SCOPED_TRACE(line);
        _cmd_execute(line, -1);
    }
    // One error for each malformed line. The capture began before the second long-name line, so
    // the count also shows that line passed without an error.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_TRUE(log.contains("uset : wrong param count", message_t::TYPE_ERROR));
    cvar_unregister_variable(&owned);
}

TEST_F(cmd_builtin, uset_of_a_read_only_variable_is_refused)
{
    cvar_t& fixed = def({"fixed", "1", cvar_t::TYPE_INT, nullptr, false, true});
    _cvar_register_variable(&fixed, false);
    capture_log_t log;
    _cmd_execute("uset fixed 2", -1);
    EXPECT_TRUE(log.contains("[cvar] fixed is read only", message_t::TYPE_ERROR));
    EXPECT_STREQ(fixed.get_string(), "1");
    cvar_unregister_variable(&fixed);
}

}  // namespace
}  // namespace zelvo
