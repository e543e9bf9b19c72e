/*
 * Feeds small definition texts to def_pool_t and checks three results of each read: the returned
 * flag, the pool as dump prints it, and the exact list of error messages. The tables pair a text
 * with all three, so a row also fixes what a failed read leaves in the pool. Generated texts cover
 * nesting, repeated copying and a large round trip through write_to. The include tests add a
 * mounted folder and reuse one pool and one log, while the table of plain texts takes a new pool
 * and log for each row.
 */
#include "zxshared/def/def_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "def_test_util.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {
namespace {

using test::dump;

// One row of a table. The pool is compared after failed reads too, because read_from keeps what it
// had parsed before the error: "def a { x: 1" returns false and still leaves "a{x=1;}".
struct read_case_t {
    const char* what;
    std::string text;
    bool is_read;
    std::string pool;                 // dump of the pool after the read
    std::vector<std::string> errors;  // every error, in order
};

std::string nested_headers(unsigned count)
{
    std::string text;
    for (unsigned i = 1; i <= count; ++i) text += "def o" + std::to_string(i) + " {\n";
    for (unsigned i = 1; i <= count; ++i) text += "}\n";
    return text;
}

// The dump that nested_headers(count) should give. The objects hold no pairs, so for 2 it is
// "o1{o2{}}".
std::string nested_dump(unsigned count)
{
    std::string text;
    for (unsigned i = 1; i <= count; ++i) text += "o" + std::to_string(i) + "{";
    return text + std::string(count, '}');
}

// Keeps the error entries in the order they were logged. Messages of other types are dropped and
// cannot fail a comparison.
std::vector<std::string> errors_of(const capture_log_t& log)
{
    std::vector<std::string> errors;
    for (const auto& entry : log.entries) {
        if (entry.type == message_t::TYPE_ERROR) errors.push_back(entry.text);
    }
    return errors;
}

// heap_ belongs to the base class, so it is built before the members of a derived fixture and
// destroyed after them and after the locals of the test body. Pools have therefore released their
// blocks by the time its destructor checks that none is left.
class def_reader : public testing::Test {
protected:
    test::system_heap_t heap_;
};

// Scanner and parser errors differ in effect. An unknown character is reported and skipped, and
// the read still returns true; a syntax error ends the read with false. An unterminated string
// gives both messages, since the text ends there while the object is still open.
TEST_F(def_reader, texts_give_their_pools_or_their_messages)
{
    // Longer than the 8192-byte string buffer, so the scanner cuts it to 8191 characters and
    // reports it once. The row with exactly 8191 characters marks the longest string that passes
    // whole.
    const std::string long_string(9000, 'x');
    // In "x: two words }" the value is "two" alone; "words" is then read as the next key, and the
    // error names '}' because a colon had to follow. In "a..b" the name stops before the first
    // dot, so k keeps "a" and '.' is the bad token. With 33 nested headers the last object is
    // already in the pool when its '{' overflows the stack, which is why the dump shows all 33.
    const read_case_t cases[] = {
        {"empty text", "", true, "", {}},
        {"comments and blanks only", "  # one\n// two\n\t\r\n#", true, "", {}},
        {"a name and a string", "def a { x: 12 y: \"two words\" }", true, "a{x=12;y=two words;}", {}},
        {"a value of two names",
         "def a { x: two words }",
         false,
         "a{x=two;}",
         {"[def parse] (mem buffer):1 syntax error [ token '}' ]\n"}},
        {"inheritance copies first, the body overrides",
         "def a { x: 12 y: 1 } def b : a { y: \"3\" }",
         true,
         "a{x=12;y=1;} b(a){x=12;y=3;}",
         {}},
        {"bases in their order", "def a { } def b : a { } def c : b { }", true, "a{} b(a){} c(b,a){}", {}},
        {"missing base",
         "def c : zz { }",
         false,
         "",
         {"[def parse] (mem buffer):1 inheritance from non-existing object 'zz'"}},
        {"an object that existed stays when its base is missing",
         "def c { x: 1 } def c : zz { }",
         false,
         "c{x=1;}",
         {"[def parse] (mem buffer):1 inheritance from non-existing object 'zz'"}},
        {"a root base is looked up at the top",
         "def b { v: top } def a { def b { v: inner } def n : /b { } def m : b { } }",
         true,
         "a{b{v=inner;} m(b){v=inner;} n(/b){v=top;}} b{v=top;}",
         {}},
        {"a plain base is looked up among the children only",
         "def b { } def a { def n : b { } }",
         false,
         "a{} b{}",
         {"[def parse] (mem buffer):1 inheritance from non-existing object 'b'"}},
        {"a dotted base walks into children",
         "def a { def b { v: 1 } } def c : a.b { }",
         true,
         "a{b{v=1;}} c(a.b){v=1;}",
         {}},
        {"a new object cannot inherit from an object still open around it",
         "def a {\n x: 1\n def b {\n  def n : /a { }\n }\n}",
         false,
         "a{x=1;b{}}",
         {"[def parse] (mem buffer):4 object 'n' cannot inherit from '/a', which holds it"}},
        {"nor from the object it is read in, which would copy its earlier siblings again",
         "def a { x: 1 def c0 { } def c1 : /a { } }",
         false,
         "a{x=1;c0{}}",
         {"[def parse] (mem buffer):1 object 'c1' cannot inherit from '/a', which holds it"}},

        {"an object cannot inherit from the object that holds it",
         "def a { def n { } def n : /a { } }",
         false,
         "a{n{}}",
         {"[def parse] (mem buffer):1 object 'n' cannot inherit from '/a', which holds it"}},
        {"pairs come before nested objects",
         "def a { def n { } x: \"1\" }",
         false,
         "a{n{}}",
         {"[def parse] (mem buffer):1 syntax error [ token 'x' ]\n"}},
        {"objects come after external references",
         "def a { } extdefs \"x.def\"",
         false,
         "a{}",
         {"[def parse] (mem buffer):1 syntax error [ token 'extdefs' ]\n"}},
        {"a semicolon is an unknown token",
         "def a { x: 1 ; }",
         true,
         "a{x=1;}",
         {"[def scan] (mem buffer):1 unknown token : ';'"}},
        {"unknown characters are skipped",
         "def a { } @ ! \\",
         true,
         "a{}",
         {"[def scan] (mem buffer):1 unknown token : '@'", "[def scan] (mem buffer):1 unknown token : '!'",
          "[def scan] (mem buffer):1 unknown token : '\\'"}},
        {"a long string is cut once",
         "def a { s: \"" + long_string + "\" }",
         true,
         "a{s=" + std::string(8191, 'x') + ";}",
         {"[def scan] (mem buffer):1 string length exceeds buffer size (8192 bytes)"}},
        {"a string of 8191 characters stays whole",
         "def a { s: \"" + std::string(8191, 'y') + "\" }",
         true,
         "a{s=" + std::string(8191, 'y') + ";}",
         {}},
        {"keywords are lower case only",
         "def DEF { def2: Def define: extdefs2 }",
         true,
         "def{def2=Def;define=extdefs2;}",
         {}},
        {"names hold parentheses, dashes and dots", "def a { k(1)-x: a.b_c }", true, "a{k(1)-x=a.b_c;}", {}},
        {"two dots in a row end a name",
         "def a { k: a..b }",
         false,
         "a{k=a;}",
         {"[def parse] (mem buffer):1 syntax error [ token '.' ]\n"}},
        {"a stray dot after a header",
         "def a . { }",
         false,
         "a{}",
         {"[def parse] (mem buffer):1 syntax error [ token '.' ]\n"}},
        {"/a/b is two root names",
         "def a { } def x : /a/b { }",
         false,
         "a{} x(/a){}",
         {"[def parse] (mem buffer):1 syntax error [ token '/b' ]\n"}},
        {"a root name names its base with the slash",
         "def x : /nothing { }",
         false,
         "",
         {"[def parse] (mem buffer):1 inheritance from non-existing object '/nothing'"}},
        {"an object named twice is one object", "def a { x: 1 } def A { y: 2 }", true, "a{x=1;y=2;}", {}},
        {"an extra closing brace",
         "def a { x: \"1\" } }",
         false,
         "a{x=1;}",
         {"[def parse] (mem buffer):1 syntax error [ token '}' ]\n"}},
        {"a colon without a base",
         "def a : { }",
         false,
         "",
         {"[def parse] (mem buffer):1 syntax error [ token '{' ]\n"}},
        {"a pair outside any object", "x: 1", false, "", {"[def parse] (mem buffer):1 syntax error [ token 'x' ]\n"}},
        {"lines count from 1, the message names the token's line",
         "def a {\n x: 1\n y\n}",
         false,
         "a{x=1;}",
         {"[def parse] (mem buffer):4 syntax error [ token '}' ]\n"}},
        {"line feeds in strings and comments",
         "def a { s: \"x\ny\" # c\n z }",
         false,
         "a{s=x\ny;}",
         {"[def parse] (mem buffer):2 syntax error [ token '}' ]\n"}},
        {"backslashes are plain characters", "def a { p: \"C:\\dir\\\" }", true, "a{p=C:\\dir\\;}", {}},
        {"an unterminated string ends the text",
         "def a { s: \"abc",
         false,
         "a{}",
         {"[def scan] (mem buffer):1 unterminated string constant",
          "[def parse] (mem buffer):1 syntax error [ token '' ]\n"}},
        {"the end inside an object",
         "def a { x: 1",
         false,
         "a{x=1;}",
         {"[def parse] (mem buffer):1 syntax error [ token '' ]\n"}},
        {"32 nested objects", nested_headers(32), true, nested_dump(32), {}},
        {"the 33rd nested header",
         nested_headers(33),
         false,
         nested_dump(33),
         {"[def parse] (mem buffer):33 dpair stack overflow [ token '{' ]\n"}},
        {"an external reference too long for a path",
         "extdefs \"" + std::string(60, 'e') + ".def\"",
         false,
         "",
         {"[def] the path '/" + std::string(60, 'e') + ".def' is longer than 63 characters",
          "[def parse] (mem buffer):1 error loading external definitions from '/" + std::string(60, 'e') + ".def'"}},
    };
    // A new log and a new pool for each row, so neither objects nor messages carry over from the
    // row before.
    for (const read_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        capture_log_t log;
        def_pool_t pool;
        EXPECT_EQ(pool.read_from(c.text.data(), c.text.size(), ""), c.is_read);
        EXPECT_EQ(dump(pool), c.pool);
        // Comparing whole vectors checks number, order and text together. The text includes the
        // line feed that ends syntax errors and is absent from the inheritance and scanner
        // messages.
        EXPECT_EQ(errors_of(log), c.errors);
    }
}

// Inheritance copies the base with its children, so a short text can ask for an enormous pool.
// This checks that one read stops at a limit, and that the same shape under the limit is read in
// full.
TEST_F(def_reader, copies_of_copies_stop_at_the_bound_of_one_read)
{
    // Each level holds two copies of the level before: level n makes about 2^n objects.
    std::string text = "def l0 { v: 1 }\n";
    // An object of level n counts itself and two copies of level n-1: 1, 3, 7 and so on, or
    // 2^(n+1)-1. Level 40 alone would need about 2.2 million million objects, so the test can
    // finish only if the limit works.
    for (int level = 1; level <= 40; ++level) {
        const std::string before = "l" + std::to_string(level - 1);
        // The leading slash is needed: a plain base name is looked up among the children of the
        // object being read, where the earlier level does not exist.
        text += "def l" + std::to_string(level) + " { def p : /" + before + " { } def q : /" + before + " { } }\n";
    }
    capture_log_t log;
    def_pool_t pool;
    EXPECT_FALSE(pool.read_from(text.data(), text.size(), ""));
    const std::vector<std::string> errors = errors_of(log);
    // One message only, so the read gives up at the limit and does not go on with later objects.
    // The ASSERT also guards the errors[0] accesses below.
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test. The line
    // number that follows is left open.
    EXPECT_EQ(errors[0].rfind("[def parse] (mem buffer):", 0), 0u) << errors[0];
    // The limit grows with the input, by one item for every two bytes of text, on top of a fixed
    // base. It is computed here from the full text, before the text is shortened.
    const size_t bound = DEF_READ_BASE_ITEMS + text.size() / 2;
    EXPECT_NE(errors[0].find(" more than " + std::to_string(bound) + " objects and values in one read"),
              std::string::npos)
        << errors[0];
    // Below the bound the same shape reads whole.
    text.resize(text.find("def l16 "));
    // The text now ends before l16, leaving l0 to l15 with 131054 objects in total. The same pool
    // is used again, since a read replaces the contents left by the failed one.
    EXPECT_TRUE(pool.read_from(text.data(), text.size(), ""));
    // Fifteen steps down from l15, each entering a copy of the next lower level, end at a copy of
    // l0, where v was set.
    EXPECT_STREQ(pool.find("l15.p.q.p.q.p.q.p.q.p.q.p.q.p.q.p")->get_value("v"), "1");
}

// count objects in the writer's layout (canonical) or in a looser hand-written one: keys in
// other letter cases and orders, spaces and bare line ends. Both read into the same pool.
std::string large_text(unsigned count, bool canonical)
{
    std::string text;
    // snprintf would cut a longer object silently, so a longer layout must still fit in these 512
    // bytes.
    char object[512];
    for (unsigned i = 0; i < count; ++i) {
        // All numbers derive from i, so both layouts describe the same objects. For i = 7999 the
        // mass is 15999, the wheel 183 and the power 599.
        const unsigned mass = 8000 + i % 9000, wheel = i % 977, power = 200 + i % 400;
        if (canonical) {
            std::snprintf(object, sizeof object,
                          "def truck%1$05u {\r\n"
                          "\tdescription:\"Truck %1$u, a hauler; C:\\dir\\ and\ta tab\"\r\n"
                          "\tmass:\"%2$u\"\r\n"
                          "\twheel00:\"< 1.5 0 -2.25 >\"\r\n"
                          "\twheel01:\"< -1.5 0 %3$u >\"\r\n"
                          "\tdef engine {\r\n"
                          "\t\tpower:\"%4$u\"\r\n"
                          "\t}\r\n"
                          "}\r\n",
                          i, mass, wheel, power);
        } else {
            // Numbered arguments such as %3$u let this layout print the same argument list in
            // another order. The key order, the letter case and the line ends differ from the
            // canonical text, and none of that may survive the round trip.
            std::snprintf(object, sizeof object,
                          "def TRUCK%1$05u\n{ WHEEL01 : \"< -1.5 0 %3$u >\"\n"
                          "  Description: \"Truck %1$u, a hauler; C:\\dir\\ and\ta tab\"\n"
                          "  Mass:\"%2$u\" Wheel00: \"< 1.5 0 -2.25 >\"\n"
                          "  def Engine { Power : \"%4$u\" }\n}\n",
                          i, mass, wheel, power);
        }
        text += object;
    }
    return text;
}

// The canonical text must come back unchanged, and the loose text must come back as the canonical
// one. The second pass shows that names are folded to lower case and that the writer's order does
// not depend on the order of reading.
TEST_F(def_reader, a_large_text_reads_into_a_pool_that_writes_it_back_byte_for_byte)
{
    constexpr unsigned count = 8000;
    const std::string canonical = large_text(count, true);
    for (bool is_canonical : {true, false}) {
        SCOPED_TRACE(is_canonical);
        const std::string text = is_canonical ? canonical : large_text(count, false);
        def_pool_t pool;
        capture_log_t log;
        ASSERT_TRUE(pool.read_from(text.data(), text.size(), ""));
        EXPECT_EQ(log.count(), 0u);
        memory_file_t file;
        ASSERT_TRUE(pool.write_to(file, nullptr, -1));
        // EXPECT_TRUE on the comparison keeps a failure message short; EXPECT_EQ would print both
        // texts, each well over a megabyte.
        EXPECT_TRUE(std::string(file.bytes.begin(), file.bytes.end()) == canonical);
        // Name and key are given in a letter case that neither layout uses, so both lookups have
        // to ignore case.
        const def_obj_t* last = pool.find("Truck07999");
        ASSERT_NE(last, nullptr);
        // 183 is 7999 modulo 977, the wheel value of the last object.
        EXPECT_STREQ(last->get_value("WHEEL01"), "< -1.5 0 183 >");
    }
}

// Includes resolved in a folder mounted at "/inc".
class def_include : public def_reader {
protected:
    def_include()
    {
        dir_.write("b.def", "def b { x: 1 }\n");
        dir_.write("semicolon.def", "def s {\n;\n}\n");
        dir_.write("unterminated.def", "def z { s: \"abc");
        dir_.write("sub/c.def", "def c { }\n");
        for (unsigned i = 1; i <= 33; ++i) {
            dir_.write("n" + std::to_string(i) + ".def",
                       "def k" + std::to_string(i) + " { }\n@include \"n" + std::to_string(i + 1) + ".def\"\n");
        }
    }

    // Reads the text with the directory "/inc".
    bool read(const std::string& text)
    {
        // Leaves only the messages of this read in log_. The pool needs no such step, because
        // read_from replaces its contents.
        log_.clear();
        return pool_.read_from(text.data(), text.size(), "/inc");
    }

    // Members are destroyed in reverse order, so the folder stays mounted until the pool and the
    // log are gone.
    test::mounted_dir_t dir_{"/inc"};
    def_pool_t pool_;
    capture_log_t log_;
};

TEST_F(def_include, directives_replace_themselves_by_their_files)
{
    // A directive inside an object adds the file's objects as its children, as in "a{b{x=1;}}".
    // Two length limits apply: a name of 64 characters leaves no room for the terminator in the
    // 64-byte buffer, while one of 60 fits it but gives 65 characters once joined to "/inc/", over
    // the limit of 63. A file that cannot be loaded is skipped and the read still succeeds.
    const read_case_t cases[] = {
        {"a relative name", "@include \"b.def\"\ndef a { }", true, "a{} b{x=1;}", {}},
        {"a name from the root", "def a { @include \"/inc/b.def\" }", true, "a{b{x=1;}}", {}},
        {"a sub-folder", "@include \"sub/c.def\"", true, "c{}", {}},
        {"blanks, line feeds and junk before the name",
         "@include \t\r\n x \"b.def\"",
         true,
         "b{x=1;}",
         {"[def scan] (mem buffer):1 unknown token : 'x'"}},
        {"a line feed before the name is not counted",
         "@include\n\"b.def\"\n;",
         true,
         "b{x=1;}",
         {"[def scan] (mem buffer):2 unknown token : ';'"}},
        {"messages name the included file and its line",
         "@include \"semicolon.def\" ;",
         true,
         "s{}",
         {"[def scan] /inc/semicolon.def:2 unknown token : ';'", "[def scan] (mem buffer):1 unknown token : ';'"}},
        {"a missing file is reported and skipped",
         "@include \"none.def\"\ndef a { }",
         true,
         "a{}",
         {"[def scan] (mem buffer):1 can't load : /inc/none.def"}},
        {"a path out of the tree cannot be opened",
         "@include \"../b.def\"",
         true,
         "",
         {"[fs] refused the path \"/inc/../b.def\": \"..\" is not allowed in tree paths",
          "[def scan] (mem buffer):1 can't load : /inc/../b.def"}},
        {"a name too long for its buffer is dropped",
         "@include \"" + std::string(64, 'n') + "\" def a { }",
         true,
         "a{}",
         {"[def scan] (mem buffer):1 string length exceeds buffer size (64 bytes)"}},
        {"a joined path too long is not opened",
         "@include \"" + std::string(60, 'n') + "\"",
         true,
         "",
         {"[def] the path '/inc/" + std::string(60, 'n') + "' is longer than 63 characters",
          "[def scan] (mem buffer):1 can't load : /inc/" + std::string(60, 'n')}},
        {"an unterminated name ends the text",
         "def a { } @include \"b.def",
         true,
         "a{}",
         {"[def scan] (mem buffer):1 unterminated string constant"}},
        {"an unterminated string in an included file ends the text",
         "@include \"unterminated.def\"\ndef after { }",
         false,
         "z{}",
         {"[def scan] /inc/unterminated.def:1 unterminated string constant",
          "[def parse] (mem buffer):1 syntax error [ token '' ]\n"}},
        {"a directive in a string or a comment is none",
         "def a { s: \"@include x\" } # @include \"b.def\"",
         true,
         "a{s=@include x;}",
         {}},
    };
    for (const read_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.text), c.is_read);
        EXPECT_EQ(dump(pool_), c.pool);
        EXPECT_EQ(errors_of(log_), c.errors);
    }
}

// Up to 32 included files may be open inside each other. Beyond that the whole input ends, not
// just the directive, and the read still returns true because the text stopped between objects.
TEST_F(def_include, the_33rd_nested_include_ends_the_text)
{
    // Ends the chain at n33 by replacing the version that includes n34.
    dir_.write("n33.def", "def k33 { }\n");
    EXPECT_TRUE(read("@include \"n2.def\"\ndef after { }"));
    // n2 to n33 are 32 files with one object each, and "after" makes 33.
    EXPECT_EQ(pool_.get_object_count(), 33u) << "32 nested files are read whole";
    EXPECT_NE(pool_.find("k33"), nullptr);
    EXPECT_NE(pool_.find("after"), nullptr);

    EXPECT_TRUE(read("@include \"n1.def\"\ndef after { }"));
    // Starting at n1, the files n1 to n32 are already 32 deep, so n33 is refused. k1 to k32
    // remain, and "after" is lost with the rest of the outer text.
    EXPECT_EQ(pool_.get_object_count(), 32u);
    EXPECT_NE(pool_.find("k32"), nullptr);
    EXPECT_EQ(pool_.find("k33"), nullptr);
    EXPECT_EQ(pool_.find("after"), nullptr) << "the input ended at the 33rd";
    EXPECT_EQ(errors_of(log_), std::vector<std::string>{"[def scan] /inc/n32.def:2 include nested too deeply"});
}

TEST_F(def_include, a_file_read_through_the_tree_is_plain_text_of_no_directory)
{
    EXPECT_TRUE(pool_.read_from_file("/inc/b.def"));
    EXPECT_EQ(dump(pool_), "b{x=1;}");

    // A null content means the file is not written at all, which is different from the empty file
    // in the second row.
    const struct {
        const char* path;
        const char* content;
        const char* message;
    } failures[] = {
        {"/inc/none.def", nullptr, "Can not open file '/inc/none.def'."},
        {"/inc/empty.def", "", "The file '/inc/empty.def' is malformed - it has zero size."},
        {"/inc/broken.def", "def a { x }", "Malformed definition file '/inc/broken.def'."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        // Skips the five characters of "/inc/", since write takes a path relative to the mounted
        // folder.
        if (f.content) dir_.write(f.path + 5, f.content);
        // Fills the pool first, so the count of 0 below proves that a failed file read empties it.
        // This differs from read_from, which keeps the objects parsed before an error.
        ASSERT_TRUE(pool_.read_from_file("/inc/b.def"));
        log_.clear();
        EXPECT_FALSE(pool_.read_from_file(f.path));
        EXPECT_EQ(pool_.get_object_count(), 0u);
        EXPECT_TRUE(log_.contains(f.message, message_t::TYPE_ERROR));
    }
    // Relative names of a plain file's read resolve from the root.
    dir_.write("rel.def", "@include \"inc/b.def\"\n");
    // The included name is "inc/b.def" and not "b.def": the folder of rel.def is not used, so the
    // name has to lead from the root of the tree.
    EXPECT_TRUE(pool_.read_from_file("/inc/rel.def"));
    EXPECT_EQ(dump(pool_), "b{x=1;}");
}

}  // namespace
}  // namespace zelvo
