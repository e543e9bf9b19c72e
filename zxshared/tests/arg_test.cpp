/*
 * Checks how arg_t cuts a console line into arguments: quotes, escapes, separators, size limits
 * and the insertion of variable values. The fixture puts find_variable into host_api::cvar_get,
 * and separate looks names up there unless the call passes a lookup of its own. One args_ object
 * serves all the calls of a test, so each call must also clear what the previous line left behind.
 */
#include "zxshared/console/arg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

cvar_t g_fps = {"g_fps", "1"};
cvar_t g_empty = {"g_empty", ""};
// The cases below follow this name with more letters or digits, to show that a reference uses 31
// characters of a name at most.
cvar_t g_long = {"abcdefghijklmnopqrstuvwxyz01234", "L"};  // 31 characters

cvar_t* find_variable(const char* name)
{
    for (cvar_t* v : {&g_fps, &g_empty, &g_long}) {
        if (std::strcmp(v->name, name) == 0) return v;
    }
    return nullptr;
}

std::vector<std::string> arguments(const arg_t& args)
{
    return std::vector<std::string>(args.argv, args.argv + args.argc);
}

// Variables looked up through a stand-in for the host's cvar_get.
class arg_split : public testing::Test {
protected:
    arg_split()
    {
        saved_ = host_api::cvar_get;
        host_api::cvar_get = &find_variable;
        // Expansion inserts the value text, so every variable is put back to its default before
        // each test.
        for (cvar_t* v : {&g_fps, &g_empty, &g_long}) std::strcpy(v->value_text, v->default_text);
    }
    ~arg_split() override { host_api::cvar_get = saved_; }

    arg_t args_;

private:
    cvar_t* (*saved_)(const char*);
};

TEST_F(arg_split, lines_split_into_arguments)
{
    struct case_t {
        const char* line;
        bool escapes;
        bool expand;
        std::vector<std::string> expected;
    };
    // Two rules are easy to miss here. An unbraced name stops after 31 characters and the rest
    // stays as text, so the long name followed by 567 gives "L567", while braces swallow the
    // surplus and give "L!". Without escapes a backslash is an ordinary character and the quote
    // behind it still opens a quoted part, so \"q\" gives \q\.
    const case_t cases[] = {
        {"bind key \"say hello\"", true, true, {"bind", "key", "say hello"}},
        {"  a\t b  ", true, true, {"a", "b"}},
        {"ab\"c d\"ef g", true, true, {"abc def", "g"}},
        {"'single \"x\" \\n' y", true, true, {"single \"x\" \\n", "y"}},
        {"\"it's\" 'say \"x\"'", true, true, {"it's", "say \"x\""}},
        {"a \"\" b", true, true, {"a", "", "b"}},
        {"say \\\"q\\\"", true, true, {"say", "\"q\""}},
        {"say \\\"q\\\"", false, true, {"say", "\\q\\"}},
        {"a\\ b c", true, true, {"a b", "c"}},
        {"end\\", true, true, {"end"}},
        {"x$g_fps x${g_fps}y x$unknown z", true, true, {"x1", "x1y", "x", "z"}},
        {"x$g_fps", true, false, {"x$g_fps"}},
        {"'$g_fps' \"$g_fps\" \\$g_fps", true, true, {"$g_fps", "1", "$g_fps"}},
        {"$g_fps$g_fps.$g_empty.${}", true, true, {"11.."}},
        {"$abcdefghijklmnopqrstuvwxyz01234567", true, true, {"L567"}},
        {"${abcdefghijklmnopqrstuvwxyz01234567}!", true, true, {"L!"}},
        {"a$ b", true, true, {"a", "b"}},
        {"open \"quote", true, true, {"open", "quote"}},
        {"", true, true, {}},
        {"   ", true, true, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(args_.separate(c.line, ' ', -1, c.escapes, c.expand));
        EXPECT_EQ(arguments(args_), c.expected);
    }
}

TEST_F(arg_split, other_separators_and_lengths)
{
    // Two separators in a row make no empty argument; in the table above, an empty one came from a
    // pair of quotes.
    EXPECT_TRUE(args_.separate("a,b c,,d", ',', -1, false, false));
    EXPECT_EQ(arguments(args_), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_TRUE(args_.separate("a\tb", ',', -1, false, false));  // the tab separates for the blank only
    EXPECT_EQ(arguments(args_), std::vector<std::string>{"a\tb"});
    // The third argument limits the bytes read: the first 7 are "one two". A length of -1 reads up
    // to the terminator, and 0 reads nothing.
    EXPECT_TRUE(args_.separate("one two three", ' ', 7, false, false));
    EXPECT_EQ(arguments(args_), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(args_.separate("one", ' ', 0, false, false));
    EXPECT_EQ(args_.argc, 0);
    EXPECT_TRUE(args_.separate(nullptr, ' ', -1, false, false));
    EXPECT_EQ(args_.argc, 0);
}

TEST_F(arg_split, at_most_128_arguments)
{
    std::string line;
    // The line ends in a blank, which must not count as a 129th argument.
    for (int i = 0; i < 128; ++i) line += "w" + std::to_string(i) + " ";
    EXPECT_TRUE(args_.separate(line.c_str(), ' ', -1, true, true));
    EXPECT_EQ(args_.argc, 128);
    line += "w128";
    // The call fails on one argument too many but keeps the first 128, so argc and argv stay
    // usable.
    EXPECT_FALSE(args_.separate(line.c_str(), ' ', -1, true, true));
    EXPECT_EQ(args_.argc, 128);
    EXPECT_STREQ(args_.argv[127], "w127");
}

TEST_F(arg_split, arguments_need_at_most_2047_bytes)
{
    // The limit counts each argument with its terminator: 2046 + 1 is 2047 here, and 2 + 2045 is
    // 2047 for the pair below.
    const std::string fits(2046, 'x');  // 2046 characters and the terminator
    EXPECT_TRUE(args_.separate(fits.c_str(), ' ', -1, true, true));
    EXPECT_EQ(std::strlen(args_.argv[0]), 2046u);
    const std::string two = "a " + std::string(2044, 'y');  // 2 + 2045 bytes
    EXPECT_TRUE(args_.separate(two.c_str(), ' ', -1, true, true));
    EXPECT_EQ(args_.argc, 2);

    const char* const too_long[] = {"", "a ", "\"quoted\" "};
    for (const char* prefix : too_long) {
        SCOPED_TRACE(prefix);
        // The 2047 letters need 2048 bytes with their terminator, one too many even when no prefix
        // takes up room.
        const std::string line = prefix + std::string(2047, 'z');
        EXPECT_FALSE(args_.separate(line.c_str(), ' ', -1, true, true));
        EXPECT_EQ(args_.buffer[arg_t::BUFFER_SIZE - 1], '\0');
        EXPECT_LT(std::strlen(args_.argv[args_.argc - 1]), 2047u);  // cut, terminated
    }
    // An expansion that would overflow fails the same way.
    std::string expanding;
    // Each reference is six characters long but inserts one, so 2046 of them fill the buffer
    // exactly as the plain text above did. The limit therefore applies to the expanded text and
    // not to the line.
    for (int i = 0; i < 2046; ++i) expanding += "$g_fps";
    EXPECT_TRUE(args_.separate(expanding.c_str(), ' ', -1, true, true));
    expanding += "$g_fps";
    EXPECT_FALSE(args_.separate(expanding.c_str(), ' ', -1, true, true));
}

TEST_F(arg_split, expansion_without_the_host_inserts_nothing)
{
    // The fixture's destructor puts the saved binding back, so a test may change it freely.
    host_api::cvar_get = nullptr;
    EXPECT_TRUE(args_.separate("x$g_fps", ' ', -1, true, true));
    EXPECT_EQ(arguments(args_), std::vector<std::string>{"x"});
}

cvar_t* find_nothing(const char*) { return nullptr; }

TEST_F(arg_split, a_given_lookup_replaces_the_host_binding)
{
    host_api::cvar_get = nullptr;
    EXPECT_TRUE(args_.separate("x$g_fps", ' ', -1, true, true, &find_variable));
    EXPECT_EQ(arguments(args_), std::vector<std::string>{"x1"});
    host_api::cvar_get = &find_variable;
    // The host would find g_fps here, yet the lookup that was passed decides alone and nothing is
    // inserted.
    EXPECT_TRUE(args_.separate("x$g_fps", ' ', -1, true, true, &find_nothing));
    EXPECT_EQ(arguments(args_), std::vector<std::string>{"x"});
}

TEST_F(arg_split, a_reference_is_noted_only_where_it_would_expand)
{
    struct reference_case_t {
        const char* text;
        bool expand;
        bool has_reference;
    };
    // A lone "$" in double quotes and an unknown name both count as references, although neither
    // inserts anything. Single quotes, an escape or expansion switched off prevent it.
    const reference_case_t cases[] = {
        {"set a $g_fps", true, true},   {"set a ${none}", true, true},   {"set a \"$\"", true, true},
        {"set a $g_fps", false, false}, {"set a '$g_fps'", true, false}, {"set a \\$g_fps", true, false},
        {"set a b", true, false},
    };
    for (const reference_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from the opposite of the expected answer makes a call that leaves the flag
        // untouched fail.
        args_.has_reference = !c.has_reference;
        args_.separate(c.text, ' ', -1, true, c.expand);
        EXPECT_EQ(args_.has_reference, c.has_reference);
    }
}

TEST_F(arg_split, quoted_text_splits_back_to_itself)
{
    const char* const texts[] = {"plain", "", "two words", "say \"hi\"", "C:\\dir\\", "\\\"", "$g_fps ${g_fps} $",
                                 "# hash", "it's", "'both' \"kinds\"", "tab\there"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        string_fixed_t<64> quoted;
        EXPECT_TRUE(arg_t::quote(&quoted, text));
        // quote escapes the text but adds no surrounding quotes, so they are added here. They also
        // keep the empty text as a third argument.
        const std::string line = std::string("uset v \"") + quoted.c_str() + "\"";
        ASSERT_TRUE(args_.separate(line.c_str(), ' ', -1, true, true));
        ASSERT_EQ(args_.argc, 3);
        EXPECT_STREQ(args_.argv[2], text);
    }
    string_fixed_t<16> out;
    // Line breaks turn into blanks, so this text does not come back unchanged, but it stays on one
    // line.
    arg_t::quote(&out, "a\nb\rc");
    EXPECT_STREQ(out.c_str(), "a b c");
}

}  // namespace
}  // namespace zelvo
