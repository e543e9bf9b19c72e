// Unit names, the name tree and proxies.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "zxcore/units/tests/refuse_alloc.h"
#include "zxcore/units/tests/unit_world.h"
#include "zxcore/units/unit_proxy.h"

namespace zelvo {
namespace {

class unit_name_test_t : public unit_world_t {
protected:
    // The units are given up before the base fixture tears down. A test that discards a unit
    // itself gets it from make instead of fresh, so that none is given up twice.
    void TearDown() override
    {
        for (unit_base_t* unit : fresh_units) unit_base_t::discard(unit);
        unit_world_t::TearDown();
    }

    // A unit that the fixture gets rid of after the test.
    unit_t* fresh()
    {
        unit_t* unit = make<unit_t>();
        fresh_units.push_back(unit);
        return unit;
    }

    // A refused name is recorded as a failure, but the test goes on with a nameless unit.
    unit_t* named(const char* name)
    {
        unit_t* unit = fresh();
        EXPECT_TRUE(unit->set_name(name)) << name;
        return unit;
    }

    // Units to discard in TearDown. A test may add units of other classes that it made itself.
    std::vector<unit_base_t*> fresh_units;

    static std::string name_of(const unit_base_t* unit)
    {
        // A growing string, so that no name is refused for its length.
        string_dyn_t out;
        EXPECT_TRUE(unit->get_name(&out));
        return out.c_str();
    }
};

TEST(unit_name, format_check)
{
    struct case_t {
        const char* text;
        // True for names given through a unit's own set_name, which may not start with the
        // reserved component; false lets that component pass.
        bool refuse_reserved;
        bool valid;
    };
    // The length limit holds for each component, not for the whole name: 12 characters pass and 13
    // fail, also behind "a.". Empty components are dropped, but one has to remain, so "..." fails.
    // The reserved word counts in any case of letters, and just as the first component.
    const case_t cases[] = {
        {"truck", true, true},
        {"a..b.", true, true},
        {".lead.x", true, true},
        {"Fleet.Truck_01", true, true},
        {"abcdefghijkl", true, true},
        {"abcdefghijklm", true, false},  // 13 characters
        {"a.abcdefghijklm", true, false},
        {"", true, false},
        {"...", true, false},
        {"a-b", true, false},
        {"a b", true, false},
        {"_nameless.x", true, false},
        {"_NAMELESS.x", true, false},
        {"_NAMELESS.x", false, true},
        {"x._nameless", true, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unit_name_is_valid(c.text, c.refuse_reserved), c.valid);
    }
}

TEST_F(unit_name_test_t, separators_collapse_and_case_is_ignored)
{
    // Stored as the two components a and b; the doubled and the trailing separator leave no trace
    // in the name read back.
    unit_t* unit = named("a..b.");
    EXPECT_EQ(unit_system_t::find_unit("a.b"), unit);
    EXPECT_EQ(unit_system_t::find_unit("A.B"), unit);
    EXPECT_EQ(unit_system_t::find_unit(".a.b"), unit);
    // A lookup needs the full path from the root. "b" is no root name, and "a" is a namespace that
    // holds no unit of its own.
    EXPECT_EQ(unit_system_t::find_unit("b"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("a.b.c"), nullptr);
    // A badly formed name is simply not found; the lookup does not cut it down to the valid part.
    EXPECT_EQ(unit_system_t::find_unit("a.b-"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit(""), nullptr);
    EXPECT_EQ(name_of(unit), "a.b");
    EXPECT_FALSE(unit->is_nameless());
    EXPECT_FALSE(fresh()->set_name(""));
}

TEST_F(unit_name_test_t, a_held_name_is_refused_and_the_own_name_is_kept)
{
    unit_t* first = named("depot.t1");
    unit_t* second = named("depot.t2");
    // The name is held by the very unit that asks for it, so this is no conflict, although the
    // case differs.
    EXPECT_TRUE(first->set_name("DEPOT.T1"));
    // The refusal must come before the old name is given up, or second would end up nameless
    // instead of keeping depot.t2.
    EXPECT_FALSE(second->set_name("depot.t1"));
    EXPECT_EQ(name_of(second), "depot.t2");
    EXPECT_EQ(unit_system_t::find_unit("depot.t1"), first);
    EXPECT_EQ(unit_system_t::find_unit("depot.t2"), second);
}

TEST_F(unit_name_test_t, a_unit_and_a_namespace_may_share_a_name)
{
    unit_t* x = named("x");
    // Here x is also a namespace. A namespace and a unit of the same name do not clash, so neither
    // hides the other in a lookup.
    unit_t* xy = named("x.y");
    EXPECT_EQ(unit_system_t::find_unit("x"), x);
    EXPECT_EQ(unit_system_t::find_unit("x.y"), xy);
    EXPECT_EQ(name_of(xy), "x.y");
}

TEST_F(unit_name_test_t, the_reserved_first_component_is_for_the_reader_only)
{
    unit_t* unit = fresh();
    EXPECT_FALSE(unit->set_name("_NAMELESS.abc"));
    EXPECT_TRUE(unit->is_nameless());
    // Going to the name record with false skips the check for the reserved component that the
    // unit's set_name makes.
    EXPECT_TRUE(unit->get_name_record().set_name("_NAMELESS.abc", false));
    EXPECT_EQ(unit_system_t::find_unit("_nameless.abc"), unit);
}

TEST_F(unit_name_test_t, renaming_and_unnaming_remove_empty_namespaces)
{
    // The tree is shared by the whole process, so a name left over from elsewhere would spoil the
    // check at the end.
    ASSERT_TRUE(unit_name_tree_is_empty());
    unit_t* unit = named("a.b.c");
    unit_t* other = named("a.z");
    // Leaving a.b.c empties the namespace b, which goes, while a stays because a.z still needs it.
    EXPECT_TRUE(unit->set_name("q"));
    EXPECT_EQ(unit_system_t::find_unit("a.b.c"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("a.z"), other);
    unit->get_name_record().remove_name();
    other->get_name_record().remove_name();
    EXPECT_TRUE(unit->is_nameless());
    EXPECT_TRUE(unit_name_tree_is_empty());
}

TEST_F(unit_name_test_t, deleting_a_named_unit_takes_its_name_out)
{
    unit_t* unit = make<unit_t>();
    ASSERT_TRUE(unit->set_name("yard.crane"));
    unit_base_t::discard(unit);
    // discard only queues the unit. The name's place in the tree lasts until the destructor runs
    // in clean_garbage.
    EXPECT_FALSE(unit_name_tree_is_empty());
    unit_system_t::clean_garbage();
    EXPECT_TRUE(unit_name_tree_is_empty());
}

TEST_F(unit_name_test_t, a_destroyed_unit_keeps_its_name_text_but_is_no_longer_found)
{
    unit_t* unit = make<unit_t>();
    ASSERT_TRUE(unit->set_name("yard.crane"));
    // destroy takes the name out of lookups but leaves its text in the unit until deletion, so the
    // name can still be read.
    unit->destroy();
    EXPECT_EQ(unit_system_t::find_unit("yard.crane"), nullptr);
    EXPECT_EQ(name_of(unit), "yard.crane");
    // The name is free for a new unit meanwhile.
    unit_t* successor = named("yard.crane");
    EXPECT_EQ(unit_system_t::find_unit("yard.crane"), successor);
    // Deleting the dead unit must take out its own record and not the one found by searching for
    // the text, which by now belongs to successor.
    unit_base_t::discard(unit);
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::find_unit("yard.crane"), successor);
    EXPECT_EQ(name_of(successor), "yard.crane");
}

TEST_F(unit_name_test_t, the_nameless_form_spells_the_address_in_groups_of_four)
{
    unit_t* unit = fresh();
    cargo_u* cargo = make<cargo_u>();
    fresh_units.push_back(cargo);
    for (const unit_base_t* u : {static_cast<const unit_base_t*>(unit), static_cast<const unit_base_t*>(cargo)}) {
        // 16 hexadecimal digits and the terminator. An address 0x00007F12AB34CD50 would give
        // "_nameless.0000.7F12.AB34.CD50".
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(u)));
        const std::string expected = std::string("_nameless.") + std::string(digits, 4) + "." +
                                     std::string(digits + 4, 4) + "." + std::string(digits + 8, 4) + "." +
                                     std::string(digits + 12, 4);
        EXPECT_EQ(name_of(u), expected);
    }
    // The nameless form has 29 characters: 10 up to the first separator, 16 digits and 3 more
    // separators. A string too small for it makes get_name fail too.
    string_fixed_t<12> small;
    EXPECT_FALSE(unit->get_name(&small));
}

TEST_F(unit_name_test_t, names_longer_than_the_out_string_are_refused)
{
    unit_t* unit = named("abcdefghijkl.abcdefghijkl");
    string_fixed_t<20> small;
    EXPECT_FALSE(unit->get_name(&small));
    // The name has 25 characters, and the terminator takes the last of the 26 places.
    string_fixed_t<26> exact;
    EXPECT_TRUE(unit->get_name(&exact));
    EXPECT_STREQ(exact.c_str(), "abcdefghijkl.abcdefghijkl");
}

TEST_F(unit_name_test_t, taking_a_name_moves_the_place_in_the_tree)
{
    unit_t* a = named("ns.one");
    unit_t* b = named("ns.two");
    unit_t* c = named("ns.three");
    unit_t* heir = named("other.x");
    // b stands between two neighbours in its namespace. heir takes over that place and gives up
    // other.x, while ns.one and ns.three must still be found.
    heir->take_name(b);
    EXPECT_TRUE(b->is_nameless());
    EXPECT_EQ(unit_system_t::find_unit("ns.two"), heir);
    EXPECT_EQ(unit_system_t::find_unit("other.x"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("ns.one"), a);
    EXPECT_EQ(unit_system_t::find_unit("ns.three"), c);
    // Taking its own name must change nothing; clearing the old name first would lose it.
    heir->take_name(heir);
    EXPECT_EQ(name_of(heir), "ns.two");
    // A nameless source leaves the heir nameless.
    heir->take_name(b);
    EXPECT_TRUE(heir->is_nameless());
    EXPECT_EQ(unit_system_t::find_unit("ns.two"), nullptr);
    a->get_name_record().remove_name();
    c->get_name_record().remove_name();
    EXPECT_TRUE(unit_name_tree_is_empty());
}

TEST_F(unit_name_test_t, many_namespaces_and_units_come_and_go_in_any_order)
{
    std::vector<unit_t*> units;
    // Two units go to each of 300 namespaces: n299, for example, holds u299 and u599.
    for (int i = 0; i < 600; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "n%d.u%d", i % 300, i);
        units.push_back(named(name));
    }
    for (int i = 0; i < 600; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "N%d.U%d", i % 300, i);
        ASSERT_EQ(unit_system_t::find_unit(name), units[i]);
    }
    // As 300 is even, i and i % 300 are both odd or both even. This loop therefore empties the odd
    // namespaces completely, last to first, and leaves the even ones with both units.
    for (int i = 599; i >= 0; i -= 2) units[i]->get_name_record().remove_name();
    // Now the even ones go from the front. Each is looked up just before its removal, so damage
    // done by an earlier removal would show.
    for (int i = 0; i < 600; i += 2) {
        char name[32];
        std::snprintf(name, sizeof name, "n%d.u%d", i % 300, i);
        ASSERT_EQ(unit_system_t::find_unit(name), units[i]);
        units[i]->get_name_record().remove_name();
    }
    EXPECT_TRUE(unit_name_tree_is_empty());
}

// Every name of reference finds its unit (in upper case too), and the names of gone finds
// nothing.
void expect_names(const std::vector<std::pair<std::string, unit_t*>>& reference, const std::vector<std::string>& gone)
{
    // An ASSERT returns from the function it stands in, so this helper has to return void, and a
    // failure here does not end the calling test.
    for (const auto& [name, unit] : reference) {
        std::string upper = name;
        // toupper is defined for values of unsigned char and EOF, so a plain char, which may be
        // negative, is converted first.
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(unit_system_t::find_unit(name.c_str()), unit) << name;
        ASSERT_EQ(unit_system_t::find_unit(upper.c_str()), unit) << upper;
    }
    for (const std::string& name : gone) ASSERT_EQ(unit_system_t::find_unit(name.c_str()), nullptr) << name;
}

TEST_F(unit_name_test_t, long_namespace_lists_find_every_name_as_short_ones_do)
{
    // Lengths below, at and above the one where a list gets its index.
    for (int count : {1, 7, 8, 9, 64, 300}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<std::string, unit_t*>> reference;
        // Two ways to miss: an absent unit in a namespace that exists, and a namespace that does
        // not exist.
        std::vector<std::string> gone = {"big.absent", "absent.u0"};
        // Each step lengthens two lists, the units of big and the namespaces of the root. In
        // reference, big.u<i> is at 2i and ns<i>.x at 2i + 1.
        for (int i = 0; i < count; ++i) {
            const std::string unit_name = "big.u" + std::to_string(i);
            const std::string space_name = "ns" + std::to_string(i) + ".x";  // root namespaces
            reference.emplace_back(unit_name, named(unit_name.c_str()));
            reference.emplace_back(space_name, named(space_name.c_str()));
        }
        expect_names(reference, gone);
        EXPECT_FALSE(fresh()->set_name("big.u0"));

        // A destroyed unit's name finds nothing and is free for a new unit.
        unit_t* dead = reference[0].second;
        dead->destroy();
        gone.push_back(reference[0].first);
        reference.erase(reference.begin());
        expect_names(reference, gone);
        unit_t* successor = named("big.u0");
        // Put back at the front, so the even and odd places stay as they were and the removals
        // below, which start at 1, leave successor alone.
        reference.insert(reference.begin(), {"big.u0", successor});
        gone.pop_back();

        // A name taken over moves with its place; the old holder's name is gone.
        unit_t* heir = fresh();
        // An even count picks a unit of big, an odd one a unit alone in its namespace: 8 gives
        // place 8, big.u4, and 9 gives place 9, ns4.x. The place is at least 1, so it is never
        // successor's.
        const size_t moved = reference.size() / 2;
        heir->take_name(reference[moved].second);
        reference[moved].second = heir;
        expect_names(reference, gone);

        // Every other unit gives its name up.
        for (size_t i = 1; i < reference.size(); i += 2) {
            reference[i].second->get_name_record().remove_name();
            gone.push_back(reference[i].first);
        }
        // Erasing from the back leaves the lower places unmoved, so i still tells which entries
        // gave up their names.
        for (size_t i = reference.size(); i-- > 1;)
            if (i % 2 == 1) reference.erase(reference.begin() + long(i));
        expect_names(reference, gone);
        EXPECT_EQ(name_of(successor), "big.u0");

        for (const auto& entry : reference) entry.second->get_name_record().remove_name();
        // dead still carries its name text after destroy, so its record is cleared as well. The
        // tree must be empty before the next count starts.
        dead->get_name_record().remove_name();
        EXPECT_TRUE(unit_name_tree_is_empty());
    }
}

TEST_F(unit_name_test_t, a_list_whose_index_cannot_be_made_is_still_searched)
{
    std::vector<std::pair<std::string, unit_t*>> reference;
    // Seven names keep the list one short of the eight at which it gets its index, so the first
    // name given without memory is the one that asks for it.
    for (int i = 0; i < 7; ++i) reference.emplace_back("yard.u" + std::to_string(i), nullptr);
    for (auto& entry : reference) entry.second = named(entry.first.c_str());
    std::vector<unit_t*> later;
    // Made beforehand, so that naming is the only work on units done while allocations are
    // refused.
    for (int i = 0; i < 60; ++i) later.push_back(fresh());
    {
        // The index's buckets and keys cannot be had: names are given all the same.
        refuse_vector_allocations_t refuse(0);
        for (int i = 0; i < 30; ++i) {
            const std::string name = "yard.v" + std::to_string(i);
            ASSERT_TRUE(later[i]->set_name(name.c_str()));
            reference.emplace_back(name, later[i]);
        }
        // 37 names are in the list by now. It has passed 8, 16 and 32 without getting an index, so
        // these lookups depend on the plain search.
        expect_names(reference, {"yard.v30"});
    }
    // With memory again the list gets its index at the next power of two.
    for (int i = 30; i < 60; ++i) {
        const std::string name = "yard.v" + std::to_string(i);
        ASSERT_TRUE(later[i]->set_name(name.c_str()));
        reference.emplace_back(name, later[i]);
    }
    // The list has 67 names; the 64th was yard.v56. The index built then must also hold the names
    // given before it, and the two absent names are one past the end of each series.
    expect_names(reference, {"yard.v60", "yard.u7"});
}

TEST_F(unit_name_test_t, a_name_that_runs_out_of_namespace_nodes_leaves_none_behind)
{
    ASSERT_TRUE(unit_name_tree_is_empty());
    // One block of 256 nodes, then no memory: the 257th namespace of the path fails.
    std::string deep = "n0";
    // The path has 300 namespaces, n0 to n299. With one block of 256 nodes it gets as far as n255
    // and fails at n256.
    for (int i = 1; i < 300; ++i) deep += ".n" + std::to_string(i);
    deep += ".leaf";
    unit_t* unit = fresh();
    {
        refuse_vector_allocations_t refuse(1);
        EXPECT_FALSE(unit->set_name(deep.c_str()));
    }
    EXPECT_TRUE(unit->is_nameless());
    // The failed call has to take back the 256 namespaces it had made, since no unit lies below
    // them to remove them later.
    EXPECT_TRUE(unit_name_tree_is_empty());
    // The same name works once memory is there, so the failure left neither the unit nor the tree
    // in a state that blocks it.
    EXPECT_TRUE(unit->set_name(deep.c_str()));
    EXPECT_EQ(unit_system_t::find_unit(deep.c_str()), unit);
}

TEST_F(unit_name_test_t, proxies_stand_in_and_own_what_they_stand_for)
{
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(system->create_unit(unit_proxy_u::unit_descriptor));
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->is_proxy());
    EXPECT_TRUE(proxy->is_alive());
    EXPECT_STREQ(proxy->get_descriptor()->get_name(), "unit_proxy");
    EXPECT_EQ(proxy->get_descriptor()->parent, &unit_t::unit_descriptor);
    EXPECT_EQ(proxy->fingerprint, unit_system_t::compute_fingerprint("unit_proxy_u"));

    part_u* target = make<part_u>();
    // The target gets two references, one for the owning pointer and one for the link, so the
    // count is 2.
    proxy->target_owner = target;
    target->set_owned(true);
    target->add_ref();
    proxy->target = target;
    target->add_ref();
    ASSERT_TRUE(proxy->get_name_record().set_name("_nameless.0000.1234", false));

    // The clone takes over neither pointer nor name. Copying target_owner would give the target
    // two owners; as it is, its count stays 2.
    unit_proxy_u* copy = static_cast<unit_proxy_u*>(proxy->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_proxy());
    EXPECT_EQ(copy->target_owner, nullptr);
    EXPECT_EQ(copy->target, nullptr);
    EXPECT_TRUE(copy->is_nameless());
    EXPECT_EQ(target->get_ref_count(), 2u);

    // Releases both references, 2 to 0, and destroys the target because target_owner owned it. The
    // proxy's name is no longer found either.
    proxy->destroy();
    EXPECT_EQ(proxy->target_owner, nullptr);
    EXPECT_EQ(proxy->target, nullptr);
    EXPECT_FALSE(target->is_alive());
    EXPECT_EQ(target->get_ref_count(), 0u);
    EXPECT_EQ(unit_system_t::find_unit("_nameless.0000.1234"), nullptr);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);
    // Neither proxy was ever taken by an owner or a link, so both have to be discarded.
    unit_base_t::discard(proxy);
    unit_base_t::discard(copy);
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// Needs no other system alive, so it does without the fixture: first has to be the last system
// when it is deleted.
TEST(unit_name_tree, names_left_after_the_last_system_survive_the_next_first_system)
{
    unit_bank_t bank;
    auto* first = new unit_system_t(bank);
    // Never taken and never discarded, so it is not in the garbage list and outlives its system.
    unit_t* survivor = static_cast<unit_t*>(first->create_unit(unit_t::unit_descriptor));
    ASSERT_TRUE(survivor->set_name("keep.me"));
    delete first;
    // The unit was never given up, so its name and the tree stay.
    EXPECT_EQ(unit_system_t::find_unit("keep.me"), survivor);

    // Again the first system of the process, and it must take the existing tree as it is instead
    // of starting a new one.
    auto* second = new unit_system_t(bank);
    EXPECT_EQ(unit_system_t::find_unit("keep.me"), survivor);
    unit_t* neighbour = static_cast<unit_t*>(second->create_unit(unit_t::unit_descriptor));
    ASSERT_TRUE(neighbour->set_name("keep.you"));
    unit_base_t::discard(survivor);
    unit_base_t::discard(neighbour);
    // Both units are queued, including the one that first created. Deleting the last system
    // collects them, and their names leave the tree.
    delete second;
    EXPECT_TRUE(unit_name_tree_is_empty());
}

}  // namespace
}  // namespace zelvo
