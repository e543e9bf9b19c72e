/*
 * Checks console variables: setting and refusing values, links between a shadow and its master,
 * printing, number reading and the line written to a config file. A linked variable reads from the
 * last variable of its chain, and a successful set writes the text along the whole chain. Refusals
 * from a read-only variable or a change callback further along must therefore stop the set before
 * anything is written. Log output is captured to check the messages.
 */
#include "zxshared/console/cvar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "zxcore/files/fs.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// A registered-like variable: its value starts as its default.
cvar_t make(const char* name, const char* default_text, bool read_only = false)
{
    cvar_t v = {"", "", cvar_t::TYPE_STRING, nullptr, true, read_only};
    // Each snprintf cuts the text to its array and terminates it.
    std::snprintf(v.name, sizeof v.name, "%s", name);
    std::snprintf(v.default_text, sizeof v.default_text, "%s", default_text);
    std::snprintf(v.value_text, sizeof v.value_text, "%s", default_text);
    return v;
}

TEST(cvar, reset_empties_and_points_at_the_own_texts)
{
    cvar_t v = make("name", "default");
    v.type = cvar_t::TYPE_FLOAT;
    v.read_only = true;
    v.modified = true;
    v.dynamic = true;
    v.flag = true;
    v.stored = false;
    // Reset restores flags and texts but leaves the type alone. It also points value and
    // default_value back at the variable's own arrays.
    v.reset();
    EXPECT_STREQ(v.name, "");
    EXPECT_STREQ(v.get_string(), "");
    EXPECT_TRUE(v.stored);
    EXPECT_FALSE(v.read_only || v.modified || v.dynamic || v.flag);
    EXPECT_EQ(v.type, cvar_t::TYPE_FLOAT);
    EXPECT_EQ(v.value, v.value_text);
    EXPECT_EQ(v.default_value, v.default_text);
}

TEST(cvar, set_copies_at_most_63_characters_and_marks_the_variable)
{
    cvar_t v = make("v", "0");
    // Of the 80 characters, 63 are kept, and the cut does not count as a failure.
    EXPECT_TRUE(v.set(std::string(80, 'x').c_str()));
    EXPECT_EQ(std::string(v.get_string()), std::string(63, 'x'));
    EXPECT_TRUE(v.modified);
    // A null text is accepted and stores an empty value.
    EXPECT_TRUE(v.set(nullptr));
    EXPECT_STREQ(v.get_string(), "");
    EXPECT_TRUE(v.set_default());
    EXPECT_STREQ(v.get_string(), "0");
}

TEST(cvar, read_only_is_refused_naming_the_variable_that_was_set)
{
    cvar_t master = make("m_fixed", "7", true);
    cvar_t shadow = make("s_fixed", "1");
    shadow.link(&master);
    EXPECT_TRUE(shadow.is_read_only());
    capture_log_t log;
    // The shadow is not read only itself; the refusal comes from its master. The message still
    // names the shadow, since that is where the set was made.
    EXPECT_FALSE(shadow.set("2"));
    EXPECT_FALSE(master.set("2"));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, "[cvar] s_fixed is read only");
    EXPECT_EQ(log.entries[1].text, "[cvar] m_fixed is read only");
    EXPECT_EQ(log.entries[0].type, message_t::TYPE_ERROR);
    EXPECT_STREQ(shadow.get_string(), "7");  // reads the master's default
    EXPECT_FALSE(shadow.modified);
}

std::string last_offered;

bool accept_digits(cvar_t*, const char* text)
{
    // Recording the text shows that the callback receives the offered value while the old one is
    // still in place.
    last_offered = text;
    return text[0] >= '0' && text[0] <= '9';
}

TEST(cvar, change_callback_may_refuse_the_value)
{
    cvar_t v = make("digits", "1");
    v.on_change = &accept_digits;
    EXPECT_FALSE(v.set("abc"));
    EXPECT_EQ(last_offered, "abc");
    EXPECT_STREQ(v.get_string(), "1");
    EXPECT_FALSE(v.modified);
    EXPECT_TRUE(v.set("42"));
    EXPECT_EQ(v.get_int(), 42);

    // The master's refusal is the shadow's: neither changes.
    cvar_t shadow = make("digits", "1");
    shadow.link(&v);
    // The shadow has no callback of its own, so this refusal comes from v, and the shadow's own
    // text must stay at "1" as well.
    EXPECT_FALSE(shadow.set("x"));
    EXPECT_STREQ(shadow.value_text, "1");
    EXPECT_STREQ(v.value_text, "42");
}

TEST(cvar, shadow_follows_its_master)
{
    cvar_t master = make("shared", "2");
    cvar_t shadow = make("shared", "1");
    shadow.link(&master);
    EXPECT_EQ(master.shadow, &shadow);
    EXPECT_STREQ(shadow.get_string(), "2");
    // Setting the shadow stores "5" in both variables, whereas setting the master to "6" below is
    // checked by reading through the link.
    EXPECT_TRUE(shadow.set("5"));
    EXPECT_STREQ(shadow.value_text, "5");
    EXPECT_STREQ(master.value_text, "5");
    EXPECT_TRUE(master.modified && shadow.modified);
    EXPECT_TRUE(master.set("6"));
    EXPECT_STREQ(shadow.get_string(), "6");
    // The result is "2", the master's default, and not the shadow's own "1".
    EXPECT_TRUE(shadow.set_default());  // the master's default
    EXPECT_STREQ(shadow.get_string(), "2");

    // Chains: the effective variable is the last one.
    cvar_t top = make("shared", "3");
    master.link(&top);
    EXPECT_EQ(shadow.get_effective(), &top);
    // The set runs from shadow through master to top. The shadow's own copy is why it still reads
    // "9" after unlink.
    EXPECT_TRUE(shadow.set("9"));
    EXPECT_STREQ(top.value_text, "9");
    shadow.unlink();
    EXPECT_EQ(master.shadow, nullptr);
    EXPECT_STREQ(shadow.get_string(), "9");
}

TEST(cvar, links_that_would_loop_are_refused)
{
    cvar_t a = make("a", "1");
    cvar_t b = make("b", "2");
    cvar_t c = make("c", "3");
    ASSERT_TRUE(a.link(&b));
    ASSERT_TRUE(b.link(&c));
    capture_log_t log;
    // The chain runs from a to b to c, so linking c back to a would leave no last variable to read
    // from. Linking a variable to itself is the shortest such loop.
    EXPECT_FALSE(c.link(&a));
    EXPECT_FALSE(a.link(&a));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_EQ(a.master, &b);  // the refused link changed nothing
    EXPECT_TRUE(a.set("4"));
    EXPECT_STREQ(c.value_text, "4");
}

TEST(cvar, print_shows_the_default_unless_read_only)
{
    cvar_t v = make("volume", "1.0");
    v.set("0.5");
    cvar_t fixed = make("fixed", "on", true);
    capture_log_t log;
    v.print();
    fixed.print();
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, "\"volume\" is:\"0.5\" default:\"1.0\"");
    EXPECT_EQ(log.entries[1].text, "\"fixed\" is:\"on\"");
}

TEST(cvar, numbers_are_read_with_base_detection)
{
    struct case_t {
        const char* text;
        int as_int;
        float as_float;
    };
    // Integers take their base from the prefix and floats do not, so "010" is 8 as an integer but
    // 10 as a float. Reading stops at the first character that does not fit, which turns "-3.5"
    // into -3.
    const case_t cases[] = {{"42", 42, 42.0f}, {"0x1f", 31, 31.0f}, {"010", 8, 10.0f}, {"-3.5", -3, -3.5f},
                            {"abc", 0, 0.0f}, {"", 0, 0.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        cvar_t v = make("n", c.text);
        EXPECT_EQ(v.get_int(), c.as_int);
        EXPECT_FLOAT_EQ(v.get_float(), c.as_float);
    }
}

TEST(cvar, store_writes_one_uset_line_with_the_value_escaped)
{
    // The process id in the name keeps test runs in parallel from sharing the file.
    const std::string path = testing::TempDir() + "cvar_store_" + std::to_string(getpid()) + ".cfg";
    cvar_t v = make("g_text", "x");
    v.set("say \"hi\" \\ $x");
    file_t* file = fs_create(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(v.store(*file));
    // The file is closed before it is read back, so everything written has reached it.
    delete file;
    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char text[128] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    std::remove(path.c_str());
    // Quotes, backslashes and the dollar sign each get a backslash, so that splitting the line
    // later neither ends the value early nor expands $x.
    EXPECT_EQ(std::string(text, n), "uset g_text \"say \\\"hi\\\" \\\\ \\$x\"\r\n");
}

}  // namespace
}  // namespace zelvo
