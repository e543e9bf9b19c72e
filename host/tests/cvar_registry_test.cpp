/*
 * Exercises the variable registry through its public calls and through the fields of the variables
 * themselves. The registry is a chain linked by each variable's own next pointer, so a test builds
 * static variables with def(), registers them by address, and then checks both the chain and the
 * fields. A name is listed once; a further static variable of that name is reached only through
 * the master link of the listed one. The option tests must set the command line before
 * sys_apply_env reads it.
 */
#include "host/cvar_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_util.h"
#include "host/host_options.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Copies the names in chain order, head first, so one comparison with an expected vector checks
// order, duplicates and leftovers together.
std::vector<std::string> names_listed()
{
    std::vector<std::string> names;
    for (const cvar_t* v = cvar_get_list(); v; v = v->next) names.push_back(v->name);
    return names;
}

using cvar_registry = console_test;

TEST_F(cvar_registry, variables_are_listed_newest_first_and_found_by_exact_name)
{
    cvar_t& a = def({"a_one", "1"});
    cvar_t& b = def({"b_two", "2"});
    _cvar_register_variable(&a, false);
    _cvar_register_variable(&b, false);
    // Moves the value away from the default "1", so that a repeated registration which reset it
    // would be noticed.
    ASSERT_TRUE(a.set("7"));
    _cvar_register_variable(&a, false);  // again: nothing changes, the value included
    // Passing true for a variable that is already listed must not turn a static variable into a
    // dynamic one.
    _cvar_register_variable(&a, true);
    EXPECT_STREQ(a.get_string(), "7");
    EXPECT_FALSE(a.dynamic);
    ASSERT_TRUE(a.set("1"));
    EXPECT_EQ(names_listed(), (std::vector<std::string>{"b_two", "a_one"}));
    EXPECT_EQ(cvar_get("a_one"), &a);
    EXPECT_EQ(cvar_get("A_ONE"), nullptr);
    // The hash is the plain sum of the characters: 97 + 95 + 111 + 110 + 101 = 514 for "a_one".
    // Names with the same letters in another order share it, so a lookup cannot rely on the hash
    // alone.
    EXPECT_EQ(a.hash, 'a' + '_' + 'o' + 'n' + 'e');
    EXPECT_STREQ(a.get_string(), "1");  // the default became the value
    // Compares addresses, not text: the current value lives in the variable's own buffer, and so
    // does the default.
    EXPECT_EQ(a.value, a.value_text);
    EXPECT_EQ(a.default_value, a.default_text);

    cvar_unregister_variable(&b);
    cvar_unregister_variable(&b);  // not listed any more: the list stays whole
    EXPECT_EQ(names_listed(), std::vector<std::string>{"a_one"});
}

TEST_F(cvar_registry, dynamic_value_waits_for_the_static_variable)
{
    cvar_t* waiting = cvar_create_dynamic("s_device", "");
    ASSERT_NE(waiting, nullptr);
    // "other" differs from the dynamic default "" and from the static default "dsoundout", so
    // finding it in the static variable later proves that the waiting value was carried over.
    std::snprintf(waiting->value_text, sizeof waiting->value_text, "%s", "other");
    // The initializers are name, default, type, change callback, stored flag and, where given,
    // read-only flag.
    cvar_t& device = def({"s_device", "dsoundout", cvar_t::TYPE_STRING, nullptr, true});
    _cvar_register_variable(&device, false);
    EXPECT_EQ(cvar_get("s_device"), &device);
    EXPECT_STREQ(device.get_string(), "other");
    EXPECT_TRUE(device.modified);
    // One entry: the static variable has replaced the dynamic one instead of joining it in the
    // list.
    EXPECT_EQ(names_listed(), std::vector<std::string>{"s_device"});
}

// The same order of calls as in the previous test, but the read-only flag stops the takeover: the
// lookup still gives the dynamic variable, and neither value changes.
TEST_F(cvar_registry, read_only_static_leaves_the_dynamic_variable_listed)
{
    cvar_t* waiting = cvar_create_dynamic("sys_info", "given");
    cvar_t& info = def({"sys_info", "<unknown>", cvar_t::TYPE_STRING, nullptr, false, true});
    _cvar_register_variable(&info, false);
    EXPECT_EQ(cvar_get("sys_info"), waiting);
    EXPECT_STREQ(info.get_string(), "<unknown>");
    EXPECT_STREQ(waiting->get_string(), "given");
}

TEST_F(cvar_registry, dynamic_variable_under_a_taken_name_is_refused)
{
    cvar_t& taken = def({"taken", "1"});
    _cvar_register_variable(&taken, false);
    capture_log_t log;
    // With the static variable listed first there is no takeover: the caller gets null and has to
    // be ready for it.
    EXPECT_EQ(cvar_create_dynamic("taken", "2"), nullptr);
    EXPECT_TRUE(log.contains("[cvar] error registering shadow variable 'taken'", message_t::TYPE_ERROR));
    EXPECT_EQ(cvar_get("taken"), &taken);
}

TEST_F(cvar_registry, second_static_of_a_name_becomes_the_master_of_the_listed_one)
{
    cvar_t& earlier = def({"shared", "1"});
    cvar_t& later = def({"shared", "2"});
    _cvar_register_variable(&earlier, false);
    _cvar_register_variable(&later, false);
    EXPECT_EQ(cvar_get("shared"), &earlier);
    EXPECT_EQ(names_listed(), std::vector<std::string>{"shared"});
    EXPECT_EQ(earlier.master, &later);
    EXPECT_EQ(later.shadow, &earlier);
    EXPECT_STREQ(earlier.get_string(), "2");  // reads its master

    EXPECT_TRUE(earlier.set("5"));  // writes both
    EXPECT_STREQ(later.value_text, "5");
    EXPECT_STREQ(earlier.value_text, "5");
    // Setting the master does not touch the shadow's buffer. The shadow therefore reads "6" while
    // its own text stays "5", and that "5" is what it falls back to once the master is gone.
    EXPECT_TRUE(later.set("6"));  // the master's owner sets it directly
    EXPECT_STREQ(earlier.get_string(), "6");
    EXPECT_STREQ(earlier.value_text, "5");

    // The master goes (its module unloads): the shadow reads its own value again.
    cvar_unregister_variable(&later);
    EXPECT_EQ(earlier.master, nullptr);
    EXPECT_STREQ(earlier.get_string(), "5");
}

TEST_F(cvar_registry, unlisting_a_shadow_clears_its_master_too)
{
    cvar_t& earlier = def({"shared", "1"});
    cvar_t& later = def({"shared", "2"});
    _cvar_register_variable(&earlier, false);
    _cvar_register_variable(&later, false);
    // The master must drop its pointer to the shadow, which is no longer registered. It does not
    // move up into the list either, so the name is now unknown.
    cvar_unregister_variable(&earlier);
    EXPECT_EQ(later.shadow, nullptr);
    EXPECT_EQ(cvar_get("shared"), nullptr);
}

TEST_F(cvar_registry, links_never_form_a_loop)
{
    cvar_t& a = def({"a", "1"});
    cvar_t& b = def({"b", "2"});
    // The first argument becomes the shadow and the second its master, so a now reads and writes
    // through b.
    cvar_link(&a, &b);
    capture_log_t log;
    // This would close the loop a, b, a, and the next call a loop of one variable. Each is refused
    // with one error, which makes the two counted below.
    cvar_link(&b, &a);
    cvar_link(&a, &a);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_EQ(b.master, nullptr);
    EXPECT_TRUE(b.set("3"));  // ends: no loop to follow
    EXPECT_STREQ(a.get_string(), "3");
    cvar_link(nullptr, &a);  // ignored
}

TEST_F(cvar_registry, a_master_keeps_one_shadow)
{
    cvar_t& master = def({"m", "1"});
    cvar_t& first = def({"s1", "x"});
    cvar_t& second = def({"s2", "y"});
    cvar_link(&first, &master);
    cvar_link(&second, &master);
    EXPECT_EQ(master.shadow, &second);
    EXPECT_EQ(first.master, nullptr);  // nothing is left pointing at a master that may go
    EXPECT_EQ(second.master, &master);
}

TEST_F(cvar_registry, variable_lines_print_or_set)
{
    cvar_t& v = def({"volume", "1.0", cvar_t::TYPE_FLOAT});
    _cvar_register_variable(&v, false);
    capture_log_t log;
    EXPECT_TRUE(cvar_run_line("volume"));
    EXPECT_TRUE(log.contains("\"volume\" is:\"1.0\" default:\"1.0\""));
    // The quotes are stripped and only the first word after the name counts.
    EXPECT_TRUE(cvar_run_line("volume \"0.5\" ignored"));
    EXPECT_FLOAT_EQ(v.get_float(), 0.5f);
    EXPECT_TRUE(cvar_run_line("volume $nothing"));  // no expansion for variable lines
    EXPECT_STREQ(v.get_string(), "$nothing");
    // False means that no variable took the line, as for an unknown name or an empty line.
    EXPECT_FALSE(cvar_run_line("unknown 1"));
    EXPECT_FALSE(cvar_run_line(""));
}

TEST_F(cvar_registry, only_dynamic_variables_are_deleted)
{
    cvar_t& kept = def({"kept", "1"});
    _cvar_register_variable(&kept, false);
    cvar_create_dynamic("gone1", "a");
    cvar_create_dynamic("gone2", "b");
    cvar_delete_dynamic();
    EXPECT_EQ(names_listed(), std::vector<std::string>{"kept"});
}

void set_command_line(std::vector<const char*> words)
{
    words.insert(words.begin(), "zelvox");
    cdl_init(static_cast<int>(words.size()), words.data());
}

TEST_F(cvar_registry, env_options_create_dynamic_variables_in_command_line_order)
{
    // Both names are 40 characters long and are cut to 31, so they meet in one variable and the
    // later "2" wins. The strings are named locals because the command line is given their c_str()
    // pointers.
    const std::string long_word = std::string(40, 'n') + "=1";
    const std::string long_again = std::string(40, 'n') + "=2";
    set_command_line({"-env", "a=1", "b", "e=", "-lenv", "c=2", "-env", "a=3", long_word.c_str(),
                      long_again.c_str()});
    capture_log_t log;
    // Reads both "-env" groups and skips the "-lenv" one between them: a becomes 1 and then 3, b
    // has no '=' and is reported, e gets an empty value, and c does not exist until "-lenv" is
    // applied.
    sys_apply_env("-env");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("invalid env: b", message_t::TYPE_ERROR));
    ASSERT_NE(cvar_get("a"), nullptr);
    EXPECT_STREQ(cvar_get("a")->get_string(), "3");
    EXPECT_TRUE(cvar_get("a")->dynamic);
    ASSERT_NE(cvar_get("e"), nullptr);
    EXPECT_STREQ(cvar_get("e")->get_string(), "");
    EXPECT_EQ(cvar_get("c"), nullptr);
    EXPECT_STREQ(cvar_get(std::string(31, 'n').c_str())->get_string(), "2");

    sys_apply_env("-lenv");
    ASSERT_NE(cvar_get("c"), nullptr);
    EXPECT_STREQ(cvar_get("c")->get_string(), "2");
}

TEST_F(cvar_registry, env_value_goes_past_callbacks_and_read_only)
{
    // The callback returns false for every value and the variable is read-only, yet "9" must still
    // reach the buffer.
    cvar_t& fixed = def({"fixed", "1", cvar_t::TYPE_INT, [](cvar_t*, const char*) { return false; }, true, true});
    _cvar_register_variable(&fixed, false);
    set_command_line({"-lenv", "fixed=9"});
    sys_apply_env("-lenv");
    EXPECT_STREQ(fixed.value_text, "9");
    EXPECT_STREQ(fixed.get_string(), "1");  // read-only: reads its default
}

}  // namespace
}  // namespace zelvo
