// The unit text reader: malformed and damaged files with their exact messages, binding of
// names, references and owners, trees, and that a failed load leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zxcore/units/tests/kvi_test_util.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {

// A unit whose hooks fail on request and record the order in which they ran.
class hooked_u : public unit_t {
    ZX_UNIT(hooked_u, unit_t);

    // The flag is tested first, so a unit with fail_load set returns false without running the
    // base hook. Otherwise the base result decides.
    bool _call_post_load() override { return !fail_load && unit_t::_call_post_load(); }
    // The trace entry is added before fail_save is tested, so a unit that refuses to be saved
    // still shows up in the order. A unit with id 3 adds "pre3 ", with the trailing space
    // separating entries.
    bool _call_pre_save() override
    {
        trace += "pre" + std::to_string(id) + " ";
        return !fail_save && unit_t::_call_pre_save();
    }
    // Adds "post" and the id, then passes on the base result. No flag is looked at here: fail_save
    // acts in the pre-save hook only.
    bool _call_post_save() override
    {
        trace += "post" + std::to_string(id) + " ";
        return unit_t::_call_post_save();
    }

    // Registered as an attribute below, so a text file can switch the failure on with "fail_load:
    // yes". fail_save has no attribute row and can only be set from code.
    bool fail_load = false;
    bool fail_save = false;
    int32_t id = 0;

    // One string for all instances, so the hooks of several units are recorded in the order they
    // ran across units. The hooks only append to it, so a test that compares it has to clear it
    // first.
    static std::string trace;
};
std::string hooked_u::trace;
ZX_UNIT_DEFINE(hooked_u, ZX_UNIT_ATTR(fail_load, BOOL), ZX_UNIT_ATTR(id, INT));

// A unit whose link takes parts only.
class hitch_u : public unit_t {
    ZX_UNIT(hitch_u, unit_t);

    // A plain pointer of the base type: what may be put here is decided by the domain given in the
    // attribute row, not by the C++ type.
    unit_base_t* towed = nullptr;
};
// Names part_u's descriptor as the accepted type, which is why a hitch towing another hitch is
// refused in the malformed-file cases. The attribute row takes its address, so it needs static
// lifetime.
static const unit_attr_t<UNIT_ATTR_LINKED_UNIT> towed_domain = {&part_u::unit_descriptor, false};
ZX_UNIT_DEFINE(hitch_u, ZX_UNIT_ATTR(towed, LINKED_UNIT, &towed_domain));

namespace {

using kvi_test::errors;
using kvi_test::kvi_world_t;
using kvi_test::text_file_t;

class kvi_load_t : public kvi_world_t {
protected:
    // The base SetUp runs before the two registrations, which add to the bank it shares with this
    // class. Without them the reader would refuse 'hooked' and 'hitch' as not being unit type
    // names, and the cases using them would fail for the wrong reason.
    void SetUp() override
    {
        kvi_world_t::SetUp();
        hooked_u::register_class(bank);
        hitch_u::register_class(bank);
    }

    // Looks a unit up by name and compares its descriptor before the downcast, so the cast is made
    // only on an exact part_u. An unknown name and a unit of another type both give nullptr.
    part_u* part(const char* name)
    {
        unit_t* u = unit_system_t::find_unit(name);
        return u && u->get_descriptor() == &part_u::unit_descriptor ? static_cast<part_u*>(static_cast<unit_base_t*>(u))
                                                                     : nullptr;
    }
};

const std::string P = "[unit] File 'memory.kvi', line ";
const std::string B = "[unit] File 'memory.kvi':";

TEST_F(kvi_load_t, malformed_files_fail_with_their_message_and_leave_nothing)
{
    struct case_t {
        const char* text;
        // The complete list of errors in order. The position and the message are separate entries,
        // so an ordinary case has two; a file refused before its first unit may have only the
        // message.
        std::vector<std::string> errors;
        std::vector<const char*> names;  // defined in the file; none may survive
    };
    const case_t cases[] = {
        {"", {"[unit] The file 'memory.kvi' does not contain serialised units. (reported size 0 < 8)"}, {}},
        {"KviNunt{}", {"[unit] The file 'memory.kvi' does not contain serialised units - missing magic mark."}, {}},
        {"kvinunit{}", {"[unit] The file 'memory.kvi' does not contain serialised units - missing magic mark."}, {}},
        {"KviNunit x",
         {P + "1:", "Expecting '{', found 'x'", "[unit] The file 'memory.kvi' does not contain serialised units. (scan_open)"},
         {}},
        {"KviNunit{\n\nnothing : a {}\n}", {P + "3:", "[unit] The 'nothing' is not a unit type name."}, {}},
        {"KviNunit{\nunit_proxy : a {}\n}", {P + "2:", "[unit] The 'unit_proxy' is not a unit type name."}, {}},
        {"KviNunit{\nmachine : m {}\n}",
         {P + "2:", "[unit] The unit type 'machine' is abstract; its units can not be created."},
         {}},
        {"KviNunit{\npart : a.toolongcomponent {}\n}",
         {P + "2:", "[unit] The unit name 'a.toolongcomponent' is in wrong format."},
         {}},
        {"KviNunit{\npart : p {\n mass: 1\n}\n}",
         {P + "3:", "[unit] The unit 'p' of type 'part' has no attribute named 'mass'."},
         {"p"}},
        {"KviNunit{\nvehicle : v {\n mass: 2\n}\n}",
         {P + "3:",
          "[unit] The requested value '2' of the attribute 'mass' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { label: abcd }}",
         {P + "2:",
          "[unit] The requested value 'abcd' of the attribute 'label' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { offset: (0, 2, 0) }}",
         {P + "2:",
          "[unit] The requested value '(0, 2, 0)' of the attribute 'offset' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { gear: 7 }}",
         {P + "2:",
          "[unit] The requested value 7 of the attribute 'gear' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { lane: 2147483648 }}",
         {P + "2:",
          "[unit] The requested value 2147483648 of the attribute 'lane' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { colour_id: 256 }}",
         {P + "2:",
          "[unit] The requested value 256 of the attribute 'colour_id' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { fuel: kerosene }}",
         {P + "2:",
          "[unit] The requested value 'kerosene' is outside the domain of the attribute 'fuel' of unit 'v' (of type 'vehicle')."},
         {"v"}},
        {"KviNunit{\nvehicle : v { fuel: 1 }}",
         {P + "2:",
          "[unit] The requested value '1' is outside the domain of the attribute 'fuel' of unit 'v' (of type 'vehicle')."},
         {"v"}},
        {"KviNunit{\nvehicle : v { fuel: 0x100000000 }}",
         {P + "2:",
          "[unit] The requested value 4294967296 of the attribute 'fuel' of unit 'v' (of type 'vehicle') is too large."},
         {"v"}},
        {"KviNunit{\nvehicle : v { code: \"a b\" }}",
         {P + "2:",
          "[unit] The requested value 'a b' of the attribute 'code' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        {"KviNunit{\nvehicle : v { label: \"\\q\" }}", {P + "2:", "Expecting string value, found '\"\\q\"'"}, {"v"}},
        {"KviNunit{\nvehicle : v { gear[0]: 1 }}", {P + "2:", "Expecting ':', found '['"}, {"v"}},
        {"KviNunit{\ntruck : t {\n gears[0]: 1\n gears[2]: 2\n}}",
         {P + "4:",
          "[unit] The values in array attribute 'gears' of unit 't' (of type 'truck') must be specified in order - trying to set the element 2 of array of size 1."},
         {"t"}},
        {"KviNunit{\ntruck : t { gears: 4294967296 }}",
         {P + "2:",
          "[unit] The requested length of the array attribute 'gears' of unit 't' (of type 'truck') is too large."},
         {"t"}},
        {"KviNunit{\ntruck : t { masses[]: 9 }}",
         {P + "2:",
          "[unit] The requested value '9' of the attribute 'masses' of unit 't' (of type 'truck') is out of the attribute domain."},
         {"t"}},
        {"KviNunit{\npart : a {}\npart : a {}\n}",
         {P + "3:", "[unit] The unit name 'a' is already taken by an existing unit (of type 'part')."},
         {"a"}},
        {"KviNunit{\npart : a { inner: c }\npart : b { inner: c }\npart : c {}\n}",
         {P + "3:",
          "[unit] The unit 'c', referenced in the attribute 'inner' of unit 'b' (of type 'part') is already owned by something else."},
         {"a", "b"}},
        {"KviNunit{\npart : a { inner: ghost }\n}",
         {B, "[unit] The unit 'a' of type 'part' has dangling pointer (to 'ghost') in the attribute named 'inner'."},
         {"a"}},
        {"KviNunit{\npart : a { inner: a }\n}",
         {B, "[unit] The unit 'a' of type 'part' would own itself through the attribute named 'inner'."},
         {"a"}},
        {"KviNunit{\npart : a { inner: b }\npart : b { inner: c }\npart : c { inner: a }\n}",
         {B, "[unit] The unit 'c' of type 'part' would own itself through the attribute named 'inner'."},
         {"a", "b", "c"}},
        // The engine's domain takes parts only; a unit of the file is checked once it is known.
        {"KviNunit{\nvehicle : v { engine: .c }\ncargo : .c { }\n}",
         {B, "[unit] The requested value '_nameless.c' of the attribute 'engine' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v"}},
        // A unit named by the file and refused by a domain is named as the file wrote it,
        // also once it has taken its name over from its stand-in.
        {"KviNunit{\nvehicle : v { engine: bad.k2 }\nvehicle : bad.k2 { }\n}",
         {B, "[unit] The requested value 'bad.k2' of the attribute 'engine' of unit 'v' (of type 'vehicle') is out of the attribute domain."},
         {"v", "bad.k2"}},
        {"KviNunit{\nhitch : bad.k2 { }\nhitch : h { towed: bad.k2 }\n}",
         {B, "[unit] The requested value 'bad.k2' of the attribute 'towed' of unit 'h' (of type 'hitch') is out of the attribute domain."},
         {"h", "bad.k2"}},
        // Numbers beyond 64 bits are errors on their line.
        {"KviNunit{\nvehicle : v {\n odometer: 1\n distance: -9223372036854775809\n}\n}",
         {P + "4:", "Expecting integer number, found '-9223372036854775809'"},
         {"v"}},
        {"KviNunit{\nvehicle : v {\n\n odometer: 18446744073709551616\n}\n}",
         {P + "4:", "Expecting positive integer number, found '18446744073709551616'"},
         {"v"}},
        {"KviNunit{\nhooked : h { fail_load: yes }\n}",
         {B, "[unit] The unit 'h' of type 'hooked' failed in its post-load hook."},
         {"h"}},
        {"KviNunit{\npart : a {", {P + "2:", "Unexpected end of file."}, {"a"}},
        {"KviNunit{\npart : a {}", {P + "2:", "Unexpected end of file."}, {"a"}},
        {"KviNunit{\r\npart : a {\r\n weight: 1.5F\r\n}\r\n}\r\n",
         {P + "3:", "Expecting real number, found '1.5F'"},
         {"a"}},
    };
    for (const case_t& c : cases) {
        // Prints the text of the running case with a failure, since all cases share the same
        // assertions.
        SCOPED_TRACE(c.text);
        {
            // The log lives only for this load, so the messages of one case can not count for the
            // next.
            capture_log_t log;
            EXPECT_FALSE(loads(c.text));
            // Comparing whole lists also catches a surplus message, not just a missing one.
            EXPECT_EQ(errors(log), c.errors);
        }
        // Names are looked up before the garbage is cleaned: a failed load has to free them at
        // once. The cases reuse names such as 'a' and 'v', so a survivor would make a later case
        // fail with "already taken".
        for (const char* name : c.names) EXPECT_EQ(unit_system_t::find_unit(name), nullptr) << name;
        unit_system_t::clean_garbage();
        EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    }
}

// 'a' refers to 'b' before it is defined, 'b' refers back to 'a', and the owned '.1' comes last,
// so one file covers both forward and backward binding.
TEST_F(kvi_load_t, references_bind_across_the_file_in_either_order)
{
    text_file_t file("KviNunit{\n"
                     "part : a { buddy: b inner: .1 }\n"
                     "part : b { buddy: a }\n"
                     "part : .1 { weight: 2 }\n"
                     "}\n");
    // Roots that are not taken belong to the reader, so it has to stay in scope while a and b are
    // examined.
    unit_load_t reader(file, *system);
    capture_log_t log;
    ASSERT_TRUE(reader.load());
    EXPECT_EQ(log.count(), 0u);
    part_u* a = part("a");
    part_u* b = part("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->buddy, b);
    EXPECT_EQ(b->buddy, a);
    ASSERT_NE(a->inner, nullptr);
    EXPECT_TRUE(a->inner->is_nameless());  // "_nameless" names only bind within the file
    EXPECT_EQ(static_cast<part_u*>(a->inner)->weight, 2.0f);
    // a and b are linked, not owned: both are roots, so there is no single tree.
    EXPECT_EQ(reader.get_root_count(), 2u);
    EXPECT_EQ(unit_system_t::find_unit("_nameless.1"), nullptr);
}

// The counterpart of the 'inner: ghost' case above: an owned attribute with an undefined name
// fails the load, a link only warns.
TEST_F(kvi_load_t, a_link_to_a_name_never_defined_is_a_warning_and_becomes_null)
{
    text_file_t file("KviNunit{ part : a { buddy: ghost } }");
    unit_load_t reader(file, *system);
    capture_log_t log;
    ASSERT_TRUE(reader.load());
    EXPECT_TRUE(log.contains("[unit] The pointer to 'ghost' looks like dangling pointer.", message_t::TYPE_WARNING));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    ASSERT_NE(part("a"), nullptr);
    EXPECT_EQ(part("a")->buddy, nullptr);
    // The name must not stay registered for a unit that was only referred to.
    EXPECT_EQ(unit_system_t::find_unit("ghost"), nullptr);
}

TEST_F(kvi_load_t, trees_are_handed_out_one_root_at_a_time)
{
    {
        capture_log_t log;
        // An empty body is a well-formed file, yet there is no root to hand out, so the result is
        // null with a message of its own.
        EXPECT_FALSE(load_tree("KviNunit{}"));
        EXPECT_TRUE(log.contains("[unit] There were no units in the file 'memory.kvi'."));
    }
    {
        capture_log_t log;
        // 'buddy' is a link and makes no owner, so both units are roots and no single tree can be
        // returned. In the next block 'inner' makes 'b' owned, leaving 'a' as the one root.
        EXPECT_FALSE(load_tree("KviNunit{ part : a { buddy: b } part : b {} }"));
        EXPECT_TRUE(log.contains("[unit] There are multiple unit trees in the file 'memory.kvi'."));
        EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
    }
    {
        owner_ptr_t<unit_base_t> tree(load_tree("KviNunit{ part : a { inner: b } part : b {} }"));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree.get(), part("a"));
        EXPECT_TRUE(tree->is_owned());
        // The returned pointer holds the only reference, so destroying it at the end of the block
        // gives up the tree.
        EXPECT_EQ(tree->get_ref_count(), 1u);
        // The same names again are taken by the first load.
        capture_log_t log;
        EXPECT_FALSE(loads("KviNunit{ part : a {} }"));
        EXPECT_TRUE(log.contains("[unit] The unit name 'a' is already taken by an existing unit (of type 'part')."));
    }
    // The next file defines 'a' again, so the tree released above is cleared away first.
    unit_system_t::clean_garbage();
    {
        text_file_t file("KviNunit{ part : a {} part : Keep { weight: 1 } part : c {} }");
        unit_load_t reader(file, *system);
        // Picks one root out of three. The name matches without regard to case ("kEEP" finds
        // "Keep"), and the other roots are dropped, as the lookup of 'a' shows.
        owner_ptr_t<unit_base_t> kept(reader.load_named_tree_generic("kEEP"));
        ASSERT_TRUE(kept);
        EXPECT_EQ(static_cast<part_u*>(kept.get())->weight, 1.0f);
        EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
        capture_log_t log;
        EXPECT_FALSE(reader.load_named_tree_generic("_nameless.12"));
        EXPECT_TRUE(log.contains("[unit] Can not filter nameless units based on name."));
    }
    {
        capture_log_t log;
        text_file_t file("KviNunit{ part : a {} }");
        unit_load_t reader(file, *system);
        EXPECT_FALSE(reader.load_named_tree_generic("b"));
        EXPECT_TRUE(log.contains("[unit] There was not a root unit 'b' in the file 'memory.kvi'."));
    }
}

TEST_F(kvi_load_t, roots_are_taken_one_by_one_and_the_reader_destroys_the_rest)
{
    // The counter is static and shared with other tests, so it starts from zero here.
    part_u::deleted = 0;
    // Declared outside the block so that it outlives the reader: the point is that 'b' survives
    // when the reader goes.
    owner_ptr_t<unit_base_t> taken;
    {
        text_file_t file("KviNunit{ part : a {} part : b {} part : c {} }");
        unit_load_t reader(file, *system);
        ASSERT_TRUE(reader.load());
        ASSERT_EQ(reader.get_root_count(), 3u);
        taken = reader.take_root(1);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken.get(), part("b"));
        EXPECT_EQ(taken->get_ref_count(), 1u) << "the new owner's reference only";
        // Taking a root empties its slot and does not shift the others. Index 1 therefore reads as
        // null afterwards, and 3 is still one past the end.
        EXPECT_EQ(reader.get_root(1), nullptr);
        EXPECT_FALSE(reader.take_root(1)) << "taken already";
        EXPECT_FALSE(reader.take_root(3));
    }
    // The reader has gone with the block; garbage is cleaned before counting so that the units it
    // gave up are really deleted.
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 2) << "a and c";
    EXPECT_TRUE(taken->is_alive());
}

TEST_F(kvi_load_t, arrays_take_counts_ordered_elements_and_appends)
{
    // The length 3 neither adds elements nor limits them. Index 0 makes the size 1, "01" is read
    // as index 1 and makes it 2, then "[ ]" and "[]" each append, giving the 4 checked below with
    // 0 as the last value.
    owner_ptr_t<unit_base_t> tree(load_tree("KviNunit{ truck : t {\n"
                                            " gears: 3\n gears[0]: 1\n gears[01]: -1\n gears[ ]: 6\n gears[]: 0\n"
                                            " labels[]: one labels[]: \"two words\"\n"
                                            " codes: 1 codes[0]: Abc\n"
                                            "} }"));
    ASSERT_TRUE(tree);
    truck_u* t = static_cast<truck_u*>(tree.get());
    ASSERT_EQ(t->gears.count, 4u);
    EXPECT_EQ(t->gears[1], -1);
    EXPECT_EQ(t->gears[3], 0);
    ASSERT_EQ(t->labels.count, 2u);
    EXPECT_STREQ(t->labels[1].c_str(), "two words");
    string_dyn_t code;
    // Read back as text through the attribute row. "Abc" comes out as "abc", so this attribute
    // does not keep upper case.
    ASSERT_TRUE(t->get_value(unit_system_t::get_attribute_descriptor(&truck_u::unit_descriptor, "codes"), 0u, &code));
    EXPECT_STREQ(code.c_str(), "abc");
}

TEST_F(kvi_load_t, units_that_existed_before_can_be_linked_but_not_owned)
{
    part_u* old = make<part_u>();
    // Holds the unit for the whole test, so its survival after the failed load can be checked.
    owner_ptr_t<unit_base_t> keep(old);
    ASSERT_TRUE(old->set_name("old"));
    {
        owner_ptr_t<unit_base_t> tree(load_tree("KviNunit{ part : a { buddy: old } }"));
        ASSERT_TRUE(tree);
        EXPECT_EQ(static_cast<part_u*>(tree.get())->buddy, old);
    }
    capture_log_t log;
    EXPECT_FALSE(loads("KviNunit{ part : b { inner: old } }"));
    // Ownership of an existing unit is refused while the line is read, hence the line number,
    // unlike the cases that wait for the end of the file.
    EXPECT_EQ(errors(log), (std::vector<std::string>{P + "1:",
                                                     "[unit] The unit name 'old', referenced in the attribute 'inner' "
                                                     "of unit 'b' (of type 'part') is already taken."}));
    // The failed load must leave the older unit as it was: neither destroyed along with 'b' nor
    // turned into a proxy.
    EXPECT_TRUE(old->is_alive());
    EXPECT_FALSE(old->is_proxy());
}

TEST_F(kvi_load_t, trailing_text_is_reported_but_the_load_succeeds)
{
    capture_log_t log;
    EXPECT_TRUE(loads("KviNunit{ part : a {} }\n\ngarbage"));
    EXPECT_EQ(errors(log), (std::vector<std::string>{P + "3:", "Expecting end of file, found 'garbage'"}));
}

TEST_F(kvi_load_t, crlf_line_ends_and_comments_are_blanks)
{
    capture_log_t log;
    owner_ptr_t<unit_base_t> tree(load_tree("KviNunit\r\n{\r\n// a save\r\n# another\r\n"
                                            "part : a {\r\n weight: /* heavy */ 2.5\r\n}\r\n\r\n}\r\n"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(static_cast<part_u*>(tree.get())->weight, 2.5f);
    // Counts messages of every type, so even a warning about the comments or carriage returns
    // would fail the test.
    EXPECT_EQ(log.count(), 0u);
}

// An owned attribute written twice: the first unit is given up (destroyed with its proxy)
// and its later definition is read as a unit of its own.
TEST_F(kvi_load_t, an_owned_attribute_written_twice_keeps_the_last_unit)
{
    text_file_t file("KviNunit{ part : a { inner: b inner: c } part : b {} part : c {} }");
    unit_load_t reader(file, *system);
    ASSERT_TRUE(reader.load());
    ASSERT_NE(part("a"), nullptr);
    EXPECT_EQ(part("a")->inner, part("c"));
    EXPECT_NE(part("b"), nullptr);
    // The roots are 'a' and the second 'b'; 'c' is owned by 'a' and does not count.
    EXPECT_EQ(reader.get_root_count(), 2u);
}

// Damaged copies of a valid file: every byte changed in turn must either load or fail
// cleanly, leaving no unit of the file behind.
TEST_F(kvi_load_t, damaged_copies_of_a_file_never_leave_half_built_units)
{
    // Packs many syntax forms into a short text: array lengths and indices, appends, a self link,
    // forward references, a nameless owned unit, an escape, a bit-pattern real and an exponent.
    const std::string good =
        "KviNunit{\n"
        "truck : t { gears: 2 gears[0]: 1 gears[1]: 2 engine: e convoy[]: t leader: x\n"
        " place: (1, 2, 3) (1; 0, 0, 0) fuel: diesel label: \"a\\n\" }\n"
        "part : e { inner: .9 buddy: t weight: &3f800000 }\n"
        "cargo : .9 { load: 1e3 }\n"
        "part : x {}\n"
        "}\n";
    // Mostly characters with a meaning in the syntax, plus a NUL, a digit and a letter. They
    // overwrite a byte and do not insert one, so the length stays the same.
    const char replacements[] = {'\0', '}', '{', ':', '"', '[', '9', 'x', '.', '/', '@', '\n'};
    size_t loaded = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        for (char r : replacements) {
            std::string damaged = good;
            damaged[i] = r;
            // Declared outside the block because the reader must be destroyed before the names are
            // looked up. That way the same checks hold for copies that load and copies that fail.
            bool ok;
            {
                capture_log_t log;
                text_file_t file(damaged);
                unit_load_t reader(file, *system);
                ok = reader.load();
            }
            loaded += ok;
            for (const char* name : {"t", "e", "x"})
                ASSERT_EQ(unit_system_t::find_unit(name), nullptr) << "byte " << i << " = " << int(r);
            unit_system_t::clean_garbage();
            ASSERT_EQ(unit_system_t::get_garbage_count(), 0u);
        }
    }
    // Some replacements equal the byte they replace, such as '{' over '{', and leave the text
    // intact. If nothing loaded, the starting text itself would be broken and the loop would prove
    // nothing about successful loads.
    EXPECT_GT(loaded, 0u);
}

}  // namespace
}  // namespace zelvo
