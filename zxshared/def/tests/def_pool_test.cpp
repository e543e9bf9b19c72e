/*
 * Tests definition pools and objects through their public calls: normalised names, typed values,
 * iteration, paths, reference counts and copying. Many tests read a short definition text into a
 * pool, act on it and compare a dump, which shows entries, bases and children on one line. Objects
 * made by new_object but not added to a pool are deleted by the test itself.
 */
#include "zxshared/def/def_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "def_test_util.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/def/def_name.h"
#include "zxshared/def/def_obj.h"

namespace zelvo {
namespace {

using test::dump;

class def_pools : public testing::Test {
protected:
    // Reads the text into the pool (nothing may go wrong).
    void read(def_pool_t& pool, const std::string& text)
    {
        // Captures the log so that a message fails the test even when the read returns true. A
        // failed ASSERT here ends only this helper, not the calling test.
        capture_log_t log;
        ASSERT_TRUE(pool.read_from(text.data(), text.size(), ""));
        ASSERT_EQ(log.count(), 0u);
    }
    def_obj_t& object(const char* name)
    {
        def_obj_t* found = pool_.find(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Declared before the pool, so it is built first and outlives it.
    test::system_heap_t heap_;
    def_pool_t pool_;
};

TEST_F(def_pools, keys_are_normalised)
{
    read(pool_, "def a { width: 5 }");
    def_obj_t& a = object("A");
    EXPECT_STREQ(a.get_value("Width"), "5");
    EXPECT_STREQ(a.get_value("WIDTH"), "5");

    // An index is appended with at least two digits: 3 makes "wheel03" and 120 makes "wheel120".
    a.set_int("wheel", 7, 3);
    a.set_int("Wheel", 8, 120);
    EXPECT_STREQ(a.get_value("wheel03"), "7");
    EXPECT_STREQ(a.get_value("wheel120"), "8");
    EXPECT_EQ(a.get_int("WHEEL", 3), 7);

    // Seventy characters, of which 63 are kept: the lowered "n" and 62 of the 69 "x". Lookups cut
    // their argument the same way, so the full and the cut spelling find the same object.
    const std::string seventy = "N" + std::string(69, 'x');
    def_obj_t* long_named = pool_.new_object(seventy.c_str());
    ASSERT_TRUE(pool_.add_object(long_named));
    EXPECT_EQ(std::strlen(long_named->get_name()), 63u);
    EXPECT_EQ(std::string(long_named->get_name()), "n" + std::string(62, 'x'));
    EXPECT_EQ(pool_.find(seventy.c_str()), long_named);
    EXPECT_EQ(pool_.find(seventy.substr(0, 63).c_str()), long_named);
    // The index goes after the cut text and is cut with it.
    a.set_value(seventy.c_str(), "v", 5);
    EXPECT_STREQ(a.get_value(("n" + std::string(62, 'x')).c_str()), "v");
}

TEST(def_names, normalising_lowers_ascii_letters_only_and_appends_the_index)
{
    // Every byte value at every place of an eight-byte word, and the cut at 63 characters.
    std::string all_bytes;
    // Zero is left out because it would end the C string.
    for (int c = 1; c < 256; ++c) all_bytes.push_back(char(c));
    struct case_t {
        std::string text;
        unsigned index;
    };
    // The cut comes after the index is appended: 62 letters and index 7 keep only the "0" of "07",
    // and 63 letters leave no room for it. The text "@AZ[`az{" has the neighbours of both letter
    // ranges, which must stay as they are.
    std::vector<case_t> cases = {{"", DEF_NO_INDEX}, {"", 0}, {"Wheel", 3}, {"SLOT", 120}, {"a", 4294967294u},
                                 {"@AZ[`az{", DEF_NO_INDEX}, {std::string(62, 'Q'), 7}, {std::string(63, 'Q'), 7},
                                 {std::string(70, 'Q'), DEF_NO_INDEX}};
    // Pieces of 63 bytes start every 61, so neighbours overlap by two. Only the last piece, 11
    // bytes long, has room for the index 12.
    for (size_t start = 0; start < all_bytes.size(); start += 61) cases.push_back({all_bytes.substr(start, 63), 12});
    // The leading dashes move the capitals and the two bytes above 127 through eight offsets. The
    // literal is split before "Case" because "C" is a hexadecimal digit and would be read as part
    // of the escape.
    for (size_t shift = 0; shift < 8; ++shift) cases.push_back({std::string(shift, '-') + "MiXeD\xc3\x84" "Case", DEF_NO_INDEX});
    // Every length, so that each split into whole words and an overlapping last piece runs.
    const std::string mixed = "AbCdEfGhIjKlMnOpQrStUvWxYz@[`{" "ZYXWVUTSRQPONMLKJIHGFEDCBA0123456789";
    for (size_t length = 0; length <= DEF_NAME_MAX; ++length) cases.push_back({mixed.substr(0, length), DEF_NO_INDEX});
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // The expected name is built one character at a time, as a plain reference for
        // def_normalize.
        std::string expected;
        for (size_t i = 0; i < c.text.size() && i < DEF_NAME_MAX; ++i) {
            const char ch = c.text[i];
            expected.push_back(ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch);
        }
        if (c.index != DEF_NO_INDEX) expected = (expected + (c.index < 10 ? "0" : "") + std::to_string(c.index)).substr(0, DEF_NAME_MAX);
        char out[DEF_NAME_SIZE];
        // A non-zero fill keeps a missing terminator from being hidden by zeros that happened to
        // be there.
        std::memset(out, 0x55, sizeof out);
        EXPECT_EQ(def_normalize(out, c.text.c_str(), c.index), expected.size());
        EXPECT_EQ(std::string(out), expected);
    }
    char out[DEF_NAME_SIZE];
    // A null text counts as empty, so only the two digits of the index remain.
    EXPECT_EQ(def_normalize(out, nullptr, 5), 2u);
    EXPECT_STREQ(out, "05");
}

TEST_F(def_pools, typed_getters_read_the_text_forms)
{
    // Signed and unsigned readings part at the limits. "-12" wraps to 4294967296 - 12 =
    // 4294967284; "-0x80000001" is clamped to INT32_MIN as an int, but its magnitude 2147483649
    // fits 32 bits, so as unsigned it wraps to 2147483647. "010" is octal, and "True" is not among
    // the accepted spellings.
    struct getter_case_t {
        const char* text;
        bool as_bool;
        int32_t as_int;
        uint32_t as_unsigned;
    } cases[] = {
        {"true", true, 0, 0},
        {"TRUE", true, 0, 0},
        {"1", true, 1, 1},
        {"yes", false, 0, 0},
        {"True", false, 0, 0},
        {"0x10", false, 16, 16},
        {"010", false, 8, 8},
        {"  -12abc", false, -12, 4294967284u},
        {"garbage", false, 0, 0},
        {"0xFFFFFFFF", false, INT32_MAX, UINT32_MAX},
        {"-0x80000001", false, INT32_MIN, 2147483647u},
        {"-1", false, -1, UINT32_MAX},
        {"0x1FFFFFFFF", false, INT32_MAX, UINT32_MAX},
        {"-0x100000000", false, INT32_MIN, UINT32_MAX},
        {"99999999999999999999999", false, INT32_MAX, UINT32_MAX},
    };
    def_obj_t* o = pool_.new_object("o");
    for (const getter_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        o->set_value("k", c.text);
        EXPECT_EQ(o->get_bool("k"), c.as_bool);
        EXPECT_EQ(o->get_int("k"), c.as_int);
        EXPECT_EQ(o->get_unsigned("k"), c.as_unsigned);
    }
    // Reading skips the blank and stops at "x", which leaves 2.5e1, that is 25.
    o->set_value("r", " 2.5e1xyz");
    EXPECT_FLOAT_EQ(o->get_real("r"), 25.0f);

    // A missing key, and a text that does not read as the type, give the zero results.
    o->set_value("bad", "< 1 2 3");
    // "< 1 2 3" lacks the closing ">", so it is no point, and its "<" keeps it from being a
    // rectangle.
    for (const char* key : {"missing", "bad"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(o->get_bool(key));
        const vec3_t p = o->get_point(key);
        EXPECT_EQ(p.x + p.y + p.z, 0.0f);
        const vec4_t c = o->get_color(key);
        EXPECT_EQ(c.x + c.y + c.z + c.w, 0.0f);
        const rect_t r = o->get_rect(key);
        EXPECT_EQ(r.left + r.right + r.top + r.bottom, 0.0f);
    }
    EXPECT_EQ(o->get_int("missing"), 0);
    EXPECT_EQ(o->get_unsigned("missing"), 0u);
    EXPECT_EQ(o->get_real("missing"), 0.0f);
    EXPECT_STREQ(o->get_value("missing"), "");
    EXPECT_STREQ(o->get_dvalue("missing", "dflt"), "dflt");
    // get_value gives an empty text for a missing key; find tells a missing entry from an empty
    // one by returning null.
    EXPECT_EQ(o->find("missing"), nullptr);
    delete o;
}

TEST_F(def_pools, typed_setters_write_the_text_forms)
{
    def_obj_t* o = pool_.new_object("o");
    o->set_point("p", vec3_t(1, 2.5f, -3));
    EXPECT_STREQ(o->get_value("p"), "< 1 2.5 -3 >");
    const vec3_t p = o->get_point("p");
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.5f);
    EXPECT_EQ(p.z, -3.0f);

    o->set_color("c", vec4_t(0.5f, 0.25f, 1, 0.75f));
    EXPECT_STREQ(o->get_value("c"), "< 0.5 0.25 1 >");
    const vec4_t c = o->get_color("c");
    EXPECT_EQ(c.y, 0.25f);
    EXPECT_EQ(c.w, 0.0f) << "the text carries three components";

    rect_t r;
    // Four different numbers show a swapped side: the text has left, top, right, bottom, hence 1 3
    // 2 4.
    r.left = 1;
    r.right = 2;
    r.top = 3;
    r.bottom = 4;
    o->set_rect("r", r);
    EXPECT_STREQ(o->get_value("r"), "1.000000 3.000000 2.000000 4.000000");
    const rect_t back = o->get_rect("r");
    EXPECT_EQ(back.right, 2.0f);
    EXPECT_EQ(back.top, 3.0f);

    o->set_real("f", 1.5f);
    EXPECT_STREQ(o->get_value("f"), "1.50000");
    o->set_bool("b", true);
    EXPECT_STREQ(o->get_value("b"), "true");
    o->set_int("i", -7);
    EXPECT_STREQ(o->get_value("i"), "-7");
    o->set_unsigned("u", 4000000000u);
    EXPECT_STREQ(o->get_value("u"), "4000000000");

    // A setter's text is bounded: the largest rectangle does not fit.
    r.left = r.right = r.top = r.bottom = 3.4e38f;
    // Each number prints as 39 digits, a point and six decimals, 46 characters; four of them and
    // three blanks make 187, cut to 127.
    o->set_rect("big", r);
    EXPECT_EQ(std::strlen(o->get_value("big")), 127u);
    delete o;
}

TEST_F(def_pools, bytes_are_stored_as_letters)
{
    def_obj_t* o = pool_.new_object("o");
    const uint8_t bytes[] = {0x00, 0xFF};
    o->set_binary("bin", bytes, 2);
    EXPECT_STREQ(o->get_value("bin"), "eett");

    // Each refusal has its own cause: "eet" is odd in length, "eetu" has a letter just past "t",
    // "eEtt" has a capital, and "eetteett" is four bytes for a buffer of three. An empty text is a
    // valid value of no bytes.
    const struct {
        const char* text;
        unsigned capacity;
        bool is_read;
        unsigned size;
    } cases[] = {
        {"eett", 2, true, 2},  {"", 4, true, 0},      {"eet", 4, false, 0},
        {"eetu", 4, false, 0}, {"eEtt", 4, false, 0}, {"eetteett", 3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        o->set_value("bin", c.text);
        uint8_t out[4] = {};
        // The size goes in as the capacity and comes back as the count decoded, so it is set anew
        // for each case.
        unsigned size = c.capacity;
        EXPECT_EQ(o->get_binary("bin", out, &size), c.is_read);
        EXPECT_EQ(size, c.size);
    }
    unsigned size = 4;
    uint8_t out[4];
    // A missing key fails, unlike the empty text above, which succeeds with the same size 0.
    EXPECT_FALSE(o->get_binary("missing", out, &size));
    EXPECT_EQ(size, 0u);
    delete o;
}

TEST_F(def_pools, entries_keep_text_and_user_data)
{
    def_obj_t* o = pool_.new_object("o");
    int marker = 0;
    o->add("a", "1", &marker);
    o->set_value("a", "2");
    EXPECT_STREQ(o->get_value("a"), "2");
    EXPECT_EQ(o->get_udata("a"), &marker) << "set_value keeps the user data";
    o->add("a", "3", nullptr);
    EXPECT_EQ(o->get_udata("a"), nullptr) << "add replaces it";
    // Setting user data under a new key creates the entry, with an empty text.
    o->set_udata("b", &marker);
    EXPECT_STREQ(o->get_value("b"), "");
    EXPECT_EQ(o->find("B")->user_data, &marker);

    EXPECT_TRUE(o->remove("A"));
    // The first call, whose key differs only in case, has already taken the entry away.
    EXPECT_FALSE(o->remove("a"));
    EXPECT_EQ(o->get_entry_count(), 1u);

    def_obj_t::iterator_t it;
    for (const char* key : {"x", "y", "z"}) o->set_value(key, key);
    std::string keys;
    for (const char* key = o->get_entry_first(&it); key; key = o->get_entry_next(&it)) keys += key;
    // The keys are sorted so that the test does not depend on the order of the table.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, "bxyz");
    EXPECT_EQ(o->get_entry_first(nullptr), nullptr);
    o->clear();
    EXPECT_EQ(o->get_entry_first(&it), nullptr);
    delete o;
}

TEST_F(def_pools, names_are_found_by_path)
{
    read(pool_, "def a { def b { def c { } } } def x { }");
    def_obj_t* b = pool_.find("a.b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->get_name(), "b");
    EXPECT_NE(pool_.find("A.B.C"), nullptr);
    EXPECT_EQ(pool_.find("a.zz.c"), nullptr) << "a missing part that is not the last";
    // A plain name is looked up in the pool itself, not in the children of its objects.
    EXPECT_EQ(pool_.find("b"), nullptr);
    EXPECT_EQ(pool_.find(nullptr), nullptr);

    const def_pool_t* inner = b->get_children();
    // A leading slash starts the search at the root pool, so a nested pool can reach "x"; without
    // the slash the same name is not found from there.
    EXPECT_EQ(inner->find("/x"), pool_.find("x"));
    EXPECT_EQ(inner->find("/a.b.c"), inner->find("c"));
    EXPECT_EQ(inner->find("x"), nullptr);
    EXPECT_EQ(inner->get_root(), &pool_);
}

TEST_F(def_pools, objects_are_counted_by_the_pools_that_hold_them)
{
    read(pool_, "def a { x: 1 def n { y: 2 } } def b : a { }");
    def_pool_t destination;
    // Without cloning, the destination holds the very same objects and adds a reference to each;
    // the count of 2 below is one for each pool.
    pool_.list_to(destination, false);
    def_obj_t* a = pool_.find("a");
    EXPECT_EQ(destination.find("a"), a);
    EXPECT_EQ(a->get_references(), 2u);
    pool_.clear();
    EXPECT_EQ(a->get_references(), 1u);
    EXPECT_EQ(dump(destination), "a{x=1;n{y=2;}} b(a){x=1;n{y=2;}}") << "alive after the source's clear";

    // Adding under a name the table holds replaces the former object, which loses its
    // reference.
    def_pool_t other;
    other.add_object(a);
    EXPECT_EQ(a->get_references(), 2u);
    // The name is normalised to "a", so it meets the entry that the shared object holds.
    def_obj_t* replacement = other.new_object("A");
    EXPECT_TRUE(other.add_object(replacement));
    EXPECT_EQ(other.find("a"), replacement);
    EXPECT_EQ(a->get_references(), 1u);
    EXPECT_TRUE(other.add_object(replacement));
    EXPECT_EQ(replacement->get_references(), 1u) << "adding the held object again changes nothing";

    // The replacement already pushed this object out, so the pool no longer holds it and refuses.
    EXPECT_FALSE(other.remove_object(a));
    // The count stands at 1 before this call, so the pointer is not used after it.
    EXPECT_TRUE(destination.remove_object(a));
    EXPECT_EQ(destination.find("a"), nullptr);
}

TEST_F(def_pools, lists_copy_or_share)
{
    read(pool_, "def a { x: 1 def n { y: 2 } } def b : a { z: 3 } def c : b { }");
    def_pool_t clones;
    pool_.list_to(clones, true);
    EXPECT_EQ(dump(clones), dump(pool_));
    EXPECT_NE(clones.find("a"), pool_.find("a"));
    // The change is made in a nested object, which shows that cloning reaches the children too.
    pool_.find("a.n")->set_value("y", "changed");
    EXPECT_STREQ(clones.find("a.n")->get_value("y"), "2") << "a clone stands on its own";

    def_pool_t derived;
    // Both "b" and "c" are listed: "c" names only "b", but takes over that object's base "a". The
    // class itself is not listed.
    pool_.list_by_class("A", derived, false);
    EXPECT_EQ(derived.get_object_count(), 2u);
    EXPECT_EQ(derived.find("b"), pool_.find("b"));
    EXPECT_EQ(derived.find("c"), pool_.find("c"));

    def_pool_t derived_clones;
    pool_.list_by_class("b", derived_clones, true);
    EXPECT_EQ(derived_clones.get_object_count(), 1u);
    EXPECT_NE(derived_clones.find("c"), pool_.find("c"));
    EXPECT_EQ(dump(derived_clones), dump(*pool_.find("c")));
}

TEST_F(def_pools, copies_between_objects)
{
    read(pool_,
         "def base { k: 1 } "
         "def src : base { a: 1 b: 2 def c { x: 1 y: 1 } def d { z: 1 } } "
         "def other { a: 9 def c { x: 9 } } "
         "def dst { keep: 1 a: 0 }");
    def_obj_t& dst = object("dst");

    // Values of the source win, so "a" turns from 0 to 1, while "keep", which the source lacks,
    // stays. The key "k" comes along because the source holds it as its own entry since inheriting
    // it.
    dst.copy(object("src"));
    EXPECT_EQ(dump(dst), "dst{a=1;b=2;k=1;keep=1;c{x=1;y=1;} d{z=1;}}") << "bases are not copied";

    def_obj_t* unique = pool_.new_object("u");
    // Takes what the first object has and the second lacks, judged by key and not by value: "a" is
    // dropped although 1 differs from 9. The child "c" is in both, so it is compared inside and
    // keeps only "y"; "d" comes whole.
    unique->copy_unique(object("src"), object("other"));
    EXPECT_EQ(dump(*unique), "u{b=2;k=1;c{y=1;} d{z=1;}}");
    delete unique;

    def_obj_t* clone = pool_.new_object("clone");
    clone->set_value("gone", "1");
    // Unlike copy, clone replaces the contents: "gone" disappears and the base list is taken over,
    // while the object keeps its own name.
    clone->clone(object("src"));
    EXPECT_EQ(dump(*clone), "clone(base){a=1;b=2;k=1;c{x=1;y=1;} d{z=1;}}");
    // Emptying the target before reading the source would lose everything here.
    clone->clone(*clone);
    EXPECT_EQ(clone->get_entry_count(), 3u) << "a clone of itself changes nothing";

    // Appends the given name as it is spelled, then the source's own bases, without removing
    // duplicates: "base" from the clone, then "SRC" and "base" make three.
    clone->inherit_from(object("src"), "SRC");
    EXPECT_EQ(clone->get_base_count(), 3u);
    EXPECT_STREQ(clone->get_base(1), "SRC");
    EXPECT_STREQ(clone->get_base(2), "base");
    EXPECT_TRUE(clone->based_on("src"));
    EXPECT_TRUE(clone->based_on("BASE"));
    EXPECT_FALSE(clone->based_on("dst"));
    delete clone;
}

TEST_F(def_pools, an_object_cannot_take_what_holds_it)
{
    read(pool_, "def a { x: 1 def n { def m { } } }");
    def_obj_t* m = pool_.find("a.n.m");
    capture_log_t log;
    // The object lies two levels inside "a", so taking its contents would put a copy of the holder
    // into itself. The four calls are refused with one error each, and the last shows that the
    // direct holder is refused as well.
    m->copy(object("a"));
    m->clone(object("a"));
    m->copy_unique(object("a"), object("a"));
    m->inherit_from(*pool_.find("a.n"), "n");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 4u);
    EXPECT_TRUE(log.contains("[def] 'm' cannot take the values of 'a', which holds it"));
    // The refused calls leave the tree as it was read.
    EXPECT_EQ(dump(pool_), "a{x=1;n{m{}}}");

    // An object of the same name elsewhere is no holder.
    def_obj_t* n = pool_.new_object("n");
    n->copy(object("a"));
    EXPECT_EQ(dump(*n), "n{x=1;n{m{}}}");
    delete n;
}

}  // namespace
}  // namespace zelvo
