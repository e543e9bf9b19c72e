/*
 * Stores variables in a configuration file and runs that file again to see whether the values
 * survive. process_store_cfg writes one "uset" line for each listed variable that qualifies, and
 * the "exec" command feeds those lines back through the console. The tests compare the file's
 * bytes through the mounted folder or the variable's value after the read-back. Failed writes must
 * leave the earlier file as it was.
 */
#include "host/cvar_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "console_test_util.h"
#include "host/cmd_builtin.h"
#include "host/sys_info.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Compared byte for byte, the blank line and the CR LF ends included; its length also sets the
// file size limit in the failed write test.
const std::string HEADER = "# zelvox variable config data\r\n\r\n";

// The variable file in a folder mounted at "/home", with the built-in commands.
class cvar_store : public console_test {
protected:
    void SetUp() override
    {
        console_test::SetUp();
        cmd_register_builtin();
        ASSERT_FALSE(home_.path().empty());
    }
    mounted_folder_t home_{"/home"};
};

TEST_F(cvar_store, file_lists_the_stored_static_variables_newest_first)
{
    cvar_t& older = def({"g_older", "1", cvar_t::TYPE_INT, nullptr, true});
    cvar_t& unstored = def({"g_unstored", "2", cvar_t::TYPE_INT, nullptr, false});
    cvar_t& newer = def({"g_newer", "x y", cvar_t::TYPE_STRING, nullptr, true});
    _cvar_register_variable(&older, false);
    _cvar_register_variable(&unstored, false);
    _cvar_register_variable(&newer, false);
    // This variable and the dynamic one after it are listed as well, but neither may show up in
    // the file.
    _cvar_register_variable(&sys_info_variable(), false);
    cvar_create_dynamic("g_dynamic", "3");
    older.set("10");

    capture_log_t log;
    process_store_cfg("/home/config.cfg");
    EXPECT_EQ(home_.read("config.cfg"), HEADER + "uset g_newer \"x y\"\r\nuset g_older \"10\"\r\n");
    EXPECT_FALSE(home_.exists("config.cfg.tmp"));
    EXPECT_TRUE(log.contains("storing cvars", message_t::TYPE_VERBOSE));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(cvar_store, values_read_back_exactly_as_they_were_set)
{
    // Texts that quoting could damage: a final backslash might swallow the closing quote, '#'
    // might start a comment, and '$' might expand.
    const char* const values[] = {
        "plain", "", "two words", "say \"hi\"", "C:\\dir\\", "\\", "\"", "$g_other ${g_other} $",
        "# not a comment", "it's", "'single' \"double\"", "tab\there",
    };
    // Has to exist with a different text: if "$g_other" were expanded on reading, "EXPANDED" would
    // appear in the result.
    cvar_t& other = def({"g_other", "EXPANDED", cvar_t::TYPE_STRING, nullptr, false});
    _cvar_register_variable(&other, false);
    for (const char* value : values) {
        SCOPED_TRACE(value);
        cvar_t& v = def({"g_text", "default", cvar_t::TYPE_STRING, nullptr, true});
        _cvar_register_variable(&v, false);
        ASSERT_TRUE(v.set(value));
        process_store_cfg("/home/config.cfg");
        // Without this the comparison would pass even if the file set nothing.
        v.set("changed");
        capture_log_t log;
        ASSERT_TRUE(_cmd_execute("exec /home/config.cfg", -1));
        EXPECT_STREQ(v.get_string(), value);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        // Each round defines a new variable of the same name; if this one stayed listed, the next
        // would become its master instead of being listed itself.
        cvar_unregister_variable(&v);
    }
}

TEST_F(cvar_store, line_ends_in_a_value_cannot_start_another_line)
{
    cvar_t& v = def({"g_text", "", cvar_t::TYPE_STRING, nullptr, true});
    _cvar_register_variable(&v, false);
    // CR and LF are each stored as one space, hence the two spaces in the expected text, and the
    // rest stays inside the quoted value.
    v.set("a\r\nuset g_injected 1");
    process_store_cfg("/home/config.cfg");
    _cmd_execute("exec /home/config.cfg", -1);
    EXPECT_EQ(cvar_get("g_injected"), nullptr);
    EXPECT_STREQ(v.get_string(), "a  uset g_injected 1");
    cvar_unregister_variable(&v);
}

TEST_F(cvar_store, shadow_is_stored_with_the_value_it_reads)
{
    cvar_t& listed = def({"g_shared", "1", cvar_t::TYPE_INT, nullptr, true});
    cvar_t& master = def({"g_shared", "1", cvar_t::TYPE_INT, nullptr, true});
    _cvar_register_variable(&listed, false);
    _cvar_register_variable(&master, false);
    // The shadow's own buffer still holds "1". The file must show "42", and only once, since the
    // master is not in the list.
    master.set("42");  // its owner sets it directly
    process_store_cfg("/home/config.cfg");
    EXPECT_EQ(home_.read("config.cfg"), HEADER + "uset g_shared \"42\"\r\n");
    cvar_unregister_variable(&master);
    cvar_unregister_variable(&listed);
}

TEST_F(cvar_store, failed_write_keeps_the_previous_file)
{
    cvar_t& v = def({"g_value", "", cvar_t::TYPE_STRING, nullptr, true});
    _cvar_register_variable(&v, false);
    v.set("old");
    process_store_cfg("/home/config.cfg");
    const std::string before = home_.read("config.cfg");
    ASSERT_NE(before.find("old"), std::string::npos);

    // Files may hold no more than the header: the variable's line cannot be written.
    v.set("new");
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error that the code under test can handle.
    const sighandler_t saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. The header fits with
    // four bytes to spare, too few for the "uset" line.
    small.rlim_cur = HEADER.size() + 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    capture_log_t log;
    process_store_cfg("/home/config.cfg");
    // The limit covers the whole process, so it is lifted before any check, and before the signal
    // gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);

    EXPECT_EQ(home_.read("config.cfg"), before);
    EXPECT_FALSE(home_.exists("config.cfg.tmp"));
    EXPECT_TRUE(log.contains("[cvar] writing the variable file '/home/config.cfg' failed", message_t::TYPE_ERROR));
    cvar_unregister_variable(&v);
}

TEST_F(cvar_store, nothing_happens_where_no_file_can_be_created)
{
    capture_log_t log;
    process_store_cfg("/nowhere/config.cfg");
    // Not even the "storing cvars" message is logged, unlike a write that fails after the file was
    // created.
    EXPECT_EQ(log.count(), 0u);
}

}  // namespace
}  // namespace zelvo
