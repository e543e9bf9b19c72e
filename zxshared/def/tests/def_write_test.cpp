/*
 * Checks the text a definition pool writes: its exact layout, the order of objects, what is
 * reported and left out, and how a file on disk is replaced. Most tests fill a pool from text with
 * read, write it to memory with written, then read that text into a second pool and compare.
 * Objects are written with their inherited values spelled out, so one that loses its base in the
 * file still keeps its values. Both helpers make checks of their own, so calling them is already
 * part of a test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "def_test_util.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {
namespace {

using test::dump;

// Also checks the answer of write_to: pass false where the pool is meant to report something. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value, so the text
// comes back even when it fails.
std::string written(const def_pool_t& pool, bool expect_complete = true)
{
    memory_file_t file;
    EXPECT_EQ(pool.write_to(file, nullptr, -1), expect_complete);
    return std::string(file.bytes.begin(), file.bytes.end());
}

class def_write : public testing::Test {
protected:
    // Reading must succeed without a single message, so reading back a written text also proves
    // that the writer made nothing the reader complains about. A failed ASSERT leaves this helper
    // but not the test that called it.
    void read(def_pool_t& pool, const std::string& text)
    {
        capture_log_t log;
        ASSERT_TRUE(pool.read_from(text.data(), text.size(), ""));
        ASSERT_EQ(log.count(), 0u) << text;
    }

    // Declared before the pool, so it is set up first and torn down last, and outlives what the
    // pool does in its destructor.
    test::system_heap_t heap_;
    def_pool_t pool_;
};

TEST_F(def_write, pools_are_written_in_their_fixed_layout_and_read_back_equal)
{
    // The input mixes capitals, unsorted names and a bare 1, none of which survive writing. The
    // value of A ends in a backslash right before the closing quote, which shows that a backslash
    // does not escape the quote.
    read(pool_,
         "def Zeta { b: \"x\" A: \"C:\\dir\\\" def inner { k: 1 } }\n"
         "def alpha : zeta { c: \"tab\there\" z_: \"\" }\n");
    // Values come sorted by name, then the child objects, one tab per level, with names in small
    // letters and values quoted. alpha repeats a, b and inner from zeta, and follows zeta despite
    // the order of names because it derives from it.
    const std::string expected =
        "def zeta {\r\n"
        "\ta:\"C:\\dir\\\"\r\n"
        "\tb:\"x\"\r\n"
        "\tdef inner {\r\n"
        "\t\tk:\"1\"\r\n"
        "\t}\r\n"
        "}\r\n"
        "def alpha:zeta {\r\n"
        "\ta:\"C:\\dir\\\"\r\n"
        "\tb:\"x\"\r\n"
        "\tc:\"tab\there\"\r\n"
        "\tz_:\"\"\r\n"
        "\tdef inner {\r\n"
        "\t\tk:\"1\"\r\n"
        "\t}\r\n"
        "}\r\n";
    const std::string text = written(pool_);
    EXPECT_EQ(text, expected);

    def_pool_t back;
    read(back, text);
    EXPECT_EQ(dump(back), dump(pool_));
    EXPECT_STREQ(back.find("alpha")->get_value("a"), "C:\\dir\\") << "backslashes stay single";
    EXPECT_EQ(written(back), text) << "written again to the same bytes";
}

TEST_F(def_write, bases_are_written_before_what_derives_from_them)
{
    // By name the order would be a, b, c, m, y, z. a needs z for z.q, and b needs y because its
    // child n derives from /y, so z and y move forward while m stays behind a.
    read(pool_,
         "def m { } def z { def q { v: 1 } def p : q { } } def a : z.q { } "
         "def y { w: 2 } def b { def n : /y { } } def c : b { }");
    const std::string text = written(pool_);
    const auto at = [&](const char* header) { return text.find(header); };
    EXPECT_LT(at("def z {"), at("def a:z.q {"));
    EXPECT_LT(at("\tdef q {"), at("\tdef p:q {"));
    EXPECT_LT(at("def y {"), at("def b {")) << "a base inside a sibling's children";
    EXPECT_LT(at("def b {"), at("def c:b {"));
    EXPECT_LT(at("def a:z.q {"), at("def m {")) << "the rest keeps the order of names";
    def_pool_t back;
    read(back, text);
    EXPECT_EQ(dump(back), dump(pool_));
    EXPECT_EQ(written(back), text);
}

TEST_F(def_write, what_cannot_come_first_is_left_out_so_that_the_file_reads_back)
{
    // a and b need each other: b.m derives from a.x, and a.n from b.k. Starting with a, the writer
    // turns to b first for the sake of n, and there m asks for a, which is still waiting. So m
    // loses its base, while n keeps /b.k because b is written by then.
    read(pool_,
         "def DEF { EXTDEFS: 1 } "
         "def self { v: 1 } def self : self { } "
         "def a { def x { } } def b { def k { kv: 1 } def m : /a.x { } } def a { def n : /b.k { } } "
         "def outer { v: 1 }");
    def_obj_t* orphan = pool_.new_object("orphan");
    // The values come from self, but the base is recorded as 'ghost', a name no object in the pool
    // has.
    orphan->inherit_from(*pool_.find("self"), "ghost");
    ASSERT_TRUE(pool_.add_object(orphan));
    // The reader refuses a base still open around the object; made in code, it is written.
    def_obj_t* outer = pool_.find("outer");
    def_obj_t* inner = outer->get_children()->new_object("inner");
    inner->inherit_from(*outer, "/outer");
    ASSERT_TRUE(outer->get_children()->add_object(inner));

    capture_log_t log;
    const std::string text = written(pool_, false);
    EXPECT_NE(text.find("def DEF {\r\n\tEXTDEFS:\"1\"\r\n}"), std::string::npos) << "keywords in capitals";
    EXPECT_NE(text.find("def self {"), std::string::npos);
    EXPECT_NE(text.find("\tdef m {"), std::string::npos) << "the circle closes at b's object";
    EXPECT_NE(text.find("\tdef n:/b.k {"), std::string::npos);
    EXPECT_LT(text.find("def b {"), text.find("def a {"));
    EXPECT_TRUE(log.contains("[def] the base 'self' of 'self' is left out: it cannot be written before the object"));
    EXPECT_TRUE(log.contains("[def] the base '/a.x' of 'b.m' is left out"));
    EXPECT_TRUE(log.contains("[def] the base 'ghost' of 'orphan' is left out"));
    EXPECT_TRUE(log.contains("[def] the base '/outer' of 'outer.inner' is left out")) << "a base that holds it";
    // One error for each lost base: those of self, b.m, orphan and outer.inner.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 4u);

    def_pool_t back;
    read(back, text);
    // The capitals exist in the written text alone; once read, the names are in small letters
    // again.
    EXPECT_EQ(dump(*back.find("def")), "def{extdefs=1;}");
    EXPECT_EQ(dump(*back.find("a")), dump(*pool_.find("a")));
    EXPECT_STREQ(back.find("b.m")->get_value("kv"), "") << "values stay as they were";
    EXPECT_STREQ(back.find("orphan")->get_value("v"), "1");
    EXPECT_STREQ(back.find("outer.inner")->get_value("v"), "1");
}

TEST_F(def_write, a_base_that_grew_after_the_object_inherited_is_reported_and_left_out)
{
    // b inherits before a gains z, and c before a's kid gains w, so b holds x, y and kid.k, and c
    // holds x, z and kid.k. d comes last and has everything. Written as "b:a", b would pick up z=3
    // and kid.w=4 when read back.
    read(pool_, "def a { x: 1 def kid { k: 1 } } def b : a { y: 2 } def a { z: 3 } def c : a { } "
                "def a { def kid { w: 4 } } def d : a { }");
    capture_log_t log;
    const std::string text = written(pool_, false);
    EXPECT_NE(text.find("def b {\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("def c {\r\n"), std::string::npos) << "its base's child grew";
    EXPECT_NE(text.find("def d:a {\r\n"), std::string::npos) << "holds all of its base";
    EXPECT_TRUE(log.contains("[def] the base 'a' of 'b' is left out: it holds values that 'b' lacks"));
    EXPECT_TRUE(log.contains("[def] the base 'a' of 'c' is left out"));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    def_pool_t back;
    read(back, text);
    EXPECT_EQ(dump(*back.find("b")), "b{x=1;y=2;kid{k=1;}}") << "nothing it never had";
    EXPECT_EQ(dump(*back.find("d")), dump(*pool_.find("d")));
}

TEST_F(def_write, a_dotted_name_that_reads_as_a_path_is_reported)
{
    // The first object has a dot in its own name, while the second a has a child b, so the path
    // a.b could mean either. No object c with a child d exists, so c.d stays unambiguous.
    read(pool_, "def a.b { x: 1 } def a { def b { y: 2 } } def c.d { }");
    capture_log_t log;
    // Called for its messages and its check that a clashing name makes the write count as
    // incomplete; the text is not needed.
    written(pool_, false);
    EXPECT_TRUE(log.contains("[def] the name of 'a.b' reads as another object's path"));
    EXPECT_EQ(log.count(), 1u) << "c.d reads back as itself";
}

TEST_F(def_write, a_value_holding_a_double_quote_is_reported_and_left_out)
{
    // A quoted value ends at the next double quote and a backslash does not escape one, so such a
    // value can be set in code but has no written form.
    read(pool_, "def a { def b { ok: 1 } } def c { fine: \"yes\" }");
    pool_.find("a.b")->set_value("Say", "a \"quoted\" word");
    capture_log_t log;
    const std::string text = written(pool_, false);
    EXPECT_TRUE(
        log.contains("[def] 'a.b' cannot be written: the value of 'say' holds a double quote", message_t::TYPE_ERROR));
    def_pool_t back;
    read(back, text);
    EXPECT_EQ(dump(back), "a{b{ok=1;}} c{fine=yes;}") << "the rest of the file stays readable";
}

TEST_F(def_write, indentation_stops_at_43_tabs)
{
    // Builds a single chain, each object the child of the one before: o0 at the top, o45 as the
    // 46th.
    def_pool_t* pool = &pool_;
    for (unsigned i = 0; i < 46; ++i) {
        def_obj_t* o = pool->new_object("o", i);
        ASSERT_TRUE(pool->add_object(o));
        pool = o->get_children();
    }
    capture_log_t log;
    const std::string text = written(pool_, false);
    EXPECT_TRUE(log.contains("lies deeper than 32 objects: the file will not read back", message_t::TYPE_ERROR));
    // Several objects lie past the limit, yet the whole chain gives one message.
    EXPECT_EQ(log.count(), 1u);
    // o43 is the first to reach 43 tabs by its depth; o44 and o45 stay at 43. With no run of 44
    // tabs anywhere, the cap is exact, and o42 with its 42 tabs shows that it does not start
    // earlier.
    EXPECT_NE(text.find(std::string(43, '\t') + "def o44 {\r\n"), std::string::npos);
    EXPECT_NE(text.find(std::string(43, '\t') + "def o45 {\r\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(44, '\t')), std::string::npos);
    EXPECT_NE(text.find(std::string(42, '\t') + "def o42 {\r\n"), std::string::npos);
}

TEST_F(def_write, files_are_replaced_only_when_complete)
{
    test::mounted_dir_t dir("/out");
    read(pool_, "def a { x: 1 }");
    ASSERT_TRUE(pool_.write_to_file("/out/a.def"));
    EXPECT_EQ(dir.read("a.def"), written(pool_));
    EXPECT_FALSE(test::exists(dir.at("a.def.tmp")));

    capture_log_t log;
    EXPECT_FALSE(pool_.write_to_file("/nowhere/a.def"));
    EXPECT_TRUE(log.contains("Can not open file '/nowhere/a.def'.", message_t::TYPE_ERROR));

    // Files may hold no more than 8 bytes: the new content cannot be written.
    const std::string before = dir.read("a.def");
    pool_.find("a")->set_value("long", std::string(100, 'l').c_str());
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error instead, so this must come before the limit is lowered.
    const sighandler_t saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers the soft limit and leaves the hard one, so the process may raise it again afterwards.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    log.clear();
    // The answer is kept and checked after the limit is restored, since the limit covers the whole
    // process and would also hit a test report written to a file.
    const bool is_written = pool_.write_to_file("/out/a.def");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    EXPECT_FALSE(is_written);
    EXPECT_TRUE(log.contains("Failed to write the complete file '/out/a.def'.", message_t::TYPE_ERROR));
    EXPECT_EQ(dir.read("a.def"), before) << "the old file is kept";
    EXPECT_FALSE(test::exists(dir.at("a.def.tmp")));

    // A value that cannot be written leaves a readable file and a false answer.
    pool_.find("a")->set_value("q", "\"");
    // Unlike the failed write above, this one replaces the file although it answers false: the
    // value 'long', absent from the old file, is read back below.
    EXPECT_FALSE(pool_.write_to_file("/out/a.def"));
    def_pool_t back;
    EXPECT_TRUE(back.read_from_file("/out/a.def"));
    EXPECT_STREQ(back.find("a")->get_value("long"), std::string(100, 'l').c_str());
}

}  // namespace
}  // namespace zelvo
