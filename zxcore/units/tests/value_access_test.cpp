// Typed access of single-value attributes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/access_test_util.h"
#include "zxcore/units/unit_proxy.h"

namespace zelvo {
namespace {

using namespace access_test;

// Fixture with one truck_u and one tied_u, so that a type code from 1 to 52 can be paired with a
// unit that has an attribute of that code. The tests compare get_value and set_value with the
// member read directly, and with a byte snapshot of the unit where a call has to be refused.
class unit_value_test : public access_world_t {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: make creates units through the system that it builds.
        access_world_t::SetUp();
        truck = make<truck_u>();
        tied = make<tied_u>();
    }

    // Codes 51 and 52 live on the tied unit, lower ones on the truck: 50 gives truck, 51 gives
    // tied. One arm is cast to unit_base_t* because the two pointer types have no common type that
    // the conditional could pick by itself.
    unit_base_t* unit_for(unsigned code) { return code >= 51 ? static_cast<unit_base_t*>(tied) : truck; }
    std::vector<unsigned char> bytes_for(unsigned code) { return code >= 51 ? snapshot(tied) : snapshot(truck); }

    // Every code but the ones in takes refuses both the get and the set of T, and changes
    // neither the unit nor *out.
    template <class T>
    void expect_refused_elsewhere(const std::set<unsigned>& gets, const std::set<unsigned>& sets)
    {
        for (unsigned code = 1; code <= 52; ++code) {
            SCOPED_TRACE("type " + std::to_string(code));
            // Taken before both calls, so the comparison after a refused set also covers what the
            // get may have done to the unit.
            const auto before = bytes_for(code);
            // The variable starts as sample 2 and the set offers sample 1, so neither call works
            // with a value the other one uses.
            T out = sample<T>(2);
            // Reading and storing have separate sets because widening goes one way: int32_t may be
            // stored in code 37 but not read from it. A caller that lists a code in both sets
            // skips it here and has to test it elsewhere, as the integer test does with its table.
            if (!gets.count(code)) {
                EXPECT_FALSE(unit_for(code)->get_value(row_of(code), &out));
                EXPECT_TRUE(same(out, sample<T>(2)));
            }
            if (!sets.count(code)) {
                EXPECT_FALSE(unit_for(code)->set_value(row_of(code), sample<T>(1)));
                EXPECT_EQ(bytes_for(code), before);
            }
        }
    }

    // A plain value type: stored and read back unchanged on its one code, refused elsewhere.
    template <class T>
    void exercise(unsigned code)
    {
        const T value = sample<T>(1);
        EXPECT_TRUE(truck->set_value(row_of(code), value));
        // Reading the member directly proves the store without relying on get_value, which is
        // tested only afterwards.
        EXPECT_TRUE(same(truck->attribute_member<T>(row_of(code)), value));
        // Starts from the other sample, so that a get_value that answers true without writing is
        // noticed, provided the two samples differ.
        T out = sample<T>(2);
        EXPECT_TRUE(truck->get_value(row_of(code), &out));
        EXPECT_TRUE(same(out, value));
        expect_refused_elsewhere<T>({code}, {code});
    }

    truck_u* truck = nullptr;
    tied_u* tied = nullptr;
};

TEST_F(unit_value_test, every_plain_type_round_trips_on_its_code_only)
{
    struct case_t {
        const char* name;
        unsigned code;
        // A pointer to one instance of exercise. The instances share this signature whatever their
        // T is, which lets a single table hold them.
        void (unit_value_test::*run)(unsigned);
    };
    // Integer codes are left out because exercise expects exactly one accepted code per type,
    // while an integer type is accepted on several. They have their own test below.
    const case_t cases[] = {
        {"float", 5, &unit_value_test::exercise<float>},
        {"vec2", 7, &unit_value_test::exercise<vec2_t>},
        {"vec3", 9, &unit_value_test::exercise<vec3_t>},
        {"vec4", 11, &unit_value_test::exercise<vec4_t>},
        {"mat4", 13, &unit_value_test::exercise<mat4_t>},
        {"quat", 15, &unit_value_test::exercise<quat_t>},
        {"placement", 17, &unit_value_test::exercise<placement_t>},
        {"placement_scale", 19, &unit_value_test::exercise<placement_scale_t>},
        {"placement_nonuniform", 21, &unit_value_test::exercise<placement_nonuniform_t>},
        {"plane", 23, &unit_value_test::exercise<plane_t>},
        {"sphere", 25, &unit_value_test::exercise<sphere_t>},
        {"aabox", 27, &unit_value_test::exercise<aabox_t>},
        {"bool", 43, &unit_value_test::exercise<bool>},
    };
    // Captures across the whole loop, so the final count of 0 covers the refused accesses as well
    // as the accepted ones.
    capture_log_t log;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        (this->*c.run)(c.code);
    }
    EXPECT_EQ(log.count(), 0u);
}

// The integer member of code as a 64-bit number (signed codes sign-extended).
int64_t member_bits(const truck_u* truck, unsigned code)
{
    const unit_attribute_t* row = row_of(code);
    switch (code) {
    // The conversion to the int64_t result keeps the sign here, while the unsigned codes below
    // fill with zeros: a member with all 32 bits set comes back as -1 from code 29 and as
    // 4294967295 from code 31.
    case 29: case 33: case 45: return truck->attribute_member<int32_t>(row);
    case 31: case 35: case 41: return truck->attribute_member<uint32_t>(row);
    case 37: return truck->attribute_member<int64_t>(row);
    // Reached for codes 3 and 39, the 64-bit unsigned members. Callers must pass an integer code,
    // since other codes would also be read as 64 bits.
    default: return static_cast<int64_t>(truck->attribute_member<uint64_t>(row));
    }
}

void set_member_bits(truck_u* truck, unsigned code, int64_t bits)
{
    // Writes past set_value, so the starting state of a case does not depend on the function under
    // test. Narrow members keep the low 32 bits: -1 becomes 0xFFFFFFFF in code 31 and stays -1 in
    // code 29.
    const unit_attribute_t* row = row_of(code);
    switch (code) {
    case 29: case 33: case 45: truck->attribute_member<int32_t>(row) = static_cast<int32_t>(bits); break;
    case 31: case 35: case 41: truck->attribute_member<uint32_t>(row) = static_cast<uint32_t>(bits); break;
    case 37: truck->attribute_member<int64_t>(row) = bits; break;
    default: truck->attribute_member<uint64_t>(row) = static_cast<uint64_t>(bits); break;
    }
}

TEST_F(unit_value_test, integer_pairings_and_widening)
{
    // A value whose bits show the widening: -1 as 32 bits is 0xFFFFFFFF, which widens to
    // all 64 bits set with the sign and to 0x00000000FFFFFFFF with zeros.
    const std::set<unsigned> integers = {3, 29, 31, 33, 35, 37, 39, 41, 45};
    struct case_t {
        const char* name;
        // Hides the value type behind one signature. Each getter reads into its own variable v,
        // which starts at 0, and copies v to the output even when the read is refused.
        std::function<bool(truck_u*, unsigned, int64_t*)> get;
        std::function<bool(truck_u*, unsigned)> set;  // stores the kind's -1
        int64_t stored;                               // what the set leaves in a 64-bit member
        std::set<unsigned> gets;
        std::set<unsigned> sets;
    };
    // The sets follow from widening without loss of the sign. int32_t can be stored in the signed
    // 64-bit code 37 but not read from it; int64_t can read the 32-bit signed codes but be stored
    // only in 37. The unsigned pair does the same with codes 3 and 39 as the wide ones.
    const case_t cases[] = {
        {"int32",
         [](truck_u* t, unsigned c, int64_t* out) { int32_t v = 0; bool ok = t->get_value(row_of(c), &v); *out = v; return ok; },
         [](truck_u* t, unsigned c) { return t->set_value(row_of(c), int32_t(-1)); }, -1,
         {29, 33, 45}, {29, 33, 45, 37}},
        {"uint32",
         [](truck_u* t, unsigned c, int64_t* out) { uint32_t v = 0; bool ok = t->get_value(row_of(c), &v); *out = v; return ok; },
         [](truck_u* t, unsigned c) { return t->set_value(row_of(c), uint32_t(0xFFFFFFFFu)); }, 0xFFFFFFFFll,
         {31, 35, 41}, {31, 35, 41, 3, 39}},
        {"int64",
         [](truck_u* t, unsigned c, int64_t* out) { int64_t v = 0; bool ok = t->get_value(row_of(c), &v); *out = v; return ok; },
         [](truck_u* t, unsigned c) { return t->set_value(row_of(c), int64_t(-1)); }, -1,
         {37, 29, 33, 45}, {37}},
        {"uint64",
         [](truck_u* t, unsigned c, int64_t* out) { uint64_t v = 0; bool ok = t->get_value(row_of(c), &v); *out = int64_t(v); return ok; },
         [](truck_u* t, unsigned c) { return t->set_value(row_of(c), ~uint64_t(0)); }, -1,
         {3, 39, 31, 35, 41}, {3, 39}},
    };
    for (const case_t& k : cases) {
        for (unsigned code : integers) {
            SCOPED_TRACE(std::string(k.name) + " on type " + std::to_string(code));
            // Reading: the member holds its own -1 (all bits of its width).
            set_member_bits(truck, code, -1);
            // Any other start value would do: the getter overwrites it in both outcomes, so a
            // leftover 12345 would mean that nothing was copied out.
            int64_t got = 12345;
            EXPECT_EQ(k.get(truck, code, &got), k.gets.count(code) == 1);
            if (k.gets.count(code)) {
                const bool member_uint32 = code == 31 || code == 35 || code == 41;
                // The result depends on the member, not on the type read: code 35 gives 4294967295
                // through uint32_t and also through uint64_t, while code 33 gives -1 through
                // int32_t and int64_t.
                EXPECT_EQ(got, member_uint32 ? 0xFFFFFFFFll : -1);
            } else {
                EXPECT_EQ(got, 0);  // the getter left its variable alone
            }
            // Writing.
            set_member_bits(truck, code, 5);
            // The member holds 5 before the call and each setter offers a form of -1, so a 5 found
            // afterwards shows that a refused set wrote nothing. For uint32_t on code 39 the
            // accepted result is 0xFFFFFFFF with the upper half zero.
            EXPECT_EQ(k.set(truck, code), k.sets.count(code) == 1);
            EXPECT_EQ(member_bits(truck, code), k.sets.count(code) ? k.stored : 5);
        }
    }
    // The edge cases by name.
    const unit_attribute_t* distance = row_of(UNIT_ATTR_INT64);
    EXPECT_TRUE(truck->set_value(distance, int32_t(-1)));
    EXPECT_EQ(truck->distance, -1);
    int32_t narrow = 3;
    // The stored -1 would fit into 32 bits, yet the read is refused: the pairing of types decides,
    // not the value.
    EXPECT_FALSE(truck->get_value(distance, &narrow));
    EXPECT_EQ(narrow, 3);
    // A token takes a 32-bit number widened with zeros, but hands it back only as 64 bits, so the
    // uint32_t read below fails even for 7.
    EXPECT_TRUE(truck->set_value(row_of(UNIT_ATTR_TOKEN), uint32_t(7)));
    uint64_t token = 0;
    EXPECT_TRUE(truck->get_value(row_of(UNIT_ATTR_TOKEN), &token));
    EXPECT_EQ(token, 7u);
    uint32_t token32 = 0;
    EXPECT_FALSE(truck->get_value(row_of(UNIT_ATTR_TOKEN), &token32));
    EXPECT_TRUE(truck->set_value(row_of(UNIT_ATTR_ENUM), int32_t(-3)));
    int64_t fuel = 0;
    EXPECT_TRUE(truck->get_value(row_of(UNIT_ATTR_ENUM), &fuel));
    EXPECT_EQ(fuel, -3);
    // Narrowing is refused on storing too, even for a 1 that would fit.
    EXPECT_FALSE(truck->set_value(row_of(UNIT_ATTR_INT), int64_t(1)));

    // Every non-integer code refuses the integer kinds.
    expect_refused_elsewhere<int32_t>(integers, integers);
    expect_refused_elsewhere<uint32_t>(integers, integers);
    expect_refused_elsewhere<int64_t>(integers, integers);
    expect_refused_elsewhere<uint64_t>(integers, integers);
}

TEST_F(unit_value_test, out_of_domain_values_are_stored_and_only_the_check_refuses_them)
{
    // A unit of a class that the engine attribute does not accept, for the last case.
    cargo_u* cargo = make<cargo_u>();
    const unit_descriptor_t* d = &truck_u::unit_descriptor;
    struct case_t {
        const char* name;
        // The lambdas capture by reference and run only in the loop below, so stored sees the
        // member as set left it.
        std::function<unit_check_result_t()> check;
        std::function<bool()> set;
        std::function<bool()> stored;
        unit_check_result_t code;
    };
    const case_t cases[] = {
        {"mass 2.5 in {0, 1}", [&] { return truck->check_value(named(d, "mass"), 2.5f); },
         [&] { return truck->set_value(named(d, "mass"), 2.5f); }, [&] { return truck->mass == 2.5f; },
         UNIT_CHECK_ABOVE_MAX},
        {"offset outside the cube", [&] { return truck->check_value(named(d, "offset"), vec3_t(-2, 0, 0)); },
         [&] { return truck->set_value(named(d, "offset"), vec3_t(-2, 0, 0)); },
         [&] { return truck->offset.x == -2.0f; }, UNIT_CHECK_BELOW_MIN},
        {"gear 7 in {-1, 6}", [&] { return truck->check_value(named(d, "gear"), int32_t(7)); },
         [&] { return truck->set_value(named(d, "gear"), int32_t(7)); }, [&] { return truck->gear == 7; },
         UNIT_CHECK_ABOVE_MAX},
        {"colour 300 in {0, 255}", [&] { return truck->check_value(named(d, "colour_id"), uint32_t(300)); },
         [&] { return truck->set_value(named(d, "colour_id"), uint32_t(300)); },
         [&] { return truck->colour_id == 300u; }, UNIT_CHECK_ABOVE_MAX},
        {"distance -11 in {-10, 10}", [&] { return truck->check_value(named(d, "distance"), int64_t(-11)); },
         [&] { return truck->set_value(named(d, "distance"), int64_t(-11)); },
         [&] { return truck->distance == -11; }, UNIT_CHECK_BELOW_MIN},
        {"fuel 1, no symbol", [&] { return truck->check_value(named(d, "fuel"), int32_t(1)); },
         [&] { return truck->set_value(named(d, "fuel"), int32_t(1)); }, [&] { return truck->fuel == 1; },
         UNIT_CHECK_NOT_ENUM_VALUE},
        {"engine of the wrong class",
         [&] { return truck->check_value(named(d, "engine"), static_cast<unit_base_t*>(cargo)); },
         [&] { return truck->set_value(named(d, "engine"), static_cast<unit_base_t*>(cargo)); },
         [&] { return truck->engine == cargo; }, UNIT_CHECK_WRONG_CLASS},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The check comes first and its refusal has no effect on the set that follows: gear 7 is
        // reported as above the maximum 6 and is then stored as 7 all the same.
        EXPECT_EQ(c.check(), c.code);
        EXPECT_TRUE(c.set());
        EXPECT_TRUE(c.stored());
    }
}

TEST_F(unit_value_test, owned_units_are_destroyed_when_replaced)
{
    const unit_attribute_t* engine = named(&vehicle_u::unit_descriptor, "engine");
    // Deleted by the garbage collection below.
    part_u* a = unit_world_t::make<part_u>();
    part_u* b = unit_world_t::make<part_u>();
    // The new unit goes from count 0 to 1 and gains the owned flag. An assertion, because the
    // steps below build on the truck holding it.
    ASSERT_TRUE(truck->set_value(engine, static_cast<unit_base_t*>(a)));
    EXPECT_TRUE(a->is_owned());
    EXPECT_EQ(a->get_ref_count(), 1u);

    // The very unit held: nothing changes, it stays alive and owned.
    EXPECT_TRUE(truck->set_value(engine, static_cast<unit_base_t*>(a)));
    // Without the test for the same pointer, replacing would destroy this unit and then store it
    // again dead.
    EXPECT_TRUE(a->is_alive());
    EXPECT_TRUE(a->is_owned());
    EXPECT_EQ(a->get_ref_count(), 1u);
    EXPECT_FALSE(a->is_queued());

    // A is destroyed and released (count 0: queued), B owned with one reference.
    EXPECT_TRUE(truck->set_value(engine, static_cast<unit_base_t*>(b)));
    EXPECT_FALSE(a->is_alive());
    EXPECT_FALSE(a->is_owned());
    EXPECT_TRUE(a->is_queued());
    EXPECT_EQ(truck->engine, b);
    EXPECT_TRUE(b->is_owned());
    EXPECT_EQ(b->get_ref_count(), 1u);

    // A unit referenced elsewhere is destroyed but kept until that reference goes.
    b->add_ref();
    // Null empties the attribute. The truck gives up its reference, so the count falls from 2 to 1
    // and the unit stays off the garbage list although it is destroyed.
    EXPECT_TRUE(truck->set_value(engine, static_cast<unit_base_t*>(nullptr)));
    EXPECT_EQ(truck->engine, nullptr);
    EXPECT_FALSE(b->is_alive());
    EXPECT_EQ(b->get_ref_count(), 1u);
    EXPECT_FALSE(b->is_queued());
    unit_system_t::clean_garbage();
    // Only the first part was queued. The counter is static and SetUp resets it, so it counts from
    // 0 in each test.
    EXPECT_EQ(part_u::deleted, 1);
    // The last reference goes, the count reaches 0, and the next collection deletes the second
    // part.
    b->release_ref();
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 2);
}

TEST_F(unit_value_test, linked_units_are_only_released)
{
    const unit_attribute_t* leader = named(&vehicle_u::unit_descriptor, "leader");
    part_u* a = make<part_u>();
    part_u* b = make<part_u>();
    ASSERT_TRUE(truck->set_value(leader, static_cast<unit_base_t*>(a)));
    EXPECT_EQ(a->get_ref_count(), 1u);
    EXPECT_FALSE(a->is_owned());
    // Linked units are referenced before the old one is released, so storing the same unit again
    // goes from 1 to 2 and back. The reverse order would pass through 0, the count at which a unit
    // is queued for deletion.
    EXPECT_TRUE(truck->set_value(leader, static_cast<unit_base_t*>(a)));
    EXPECT_EQ(a->get_ref_count(), 1u);
    a->add_ref();  // kept by the test
    EXPECT_TRUE(truck->set_value(leader, static_cast<unit_base_t*>(b)));
    // Unlike an owned unit, a replaced linked one is not destroyed. Its count goes from 2 to 1,
    // the remaining one being the reference added above.
    EXPECT_TRUE(a->is_alive());
    EXPECT_EQ(a->get_ref_count(), 1u);
    EXPECT_EQ(b->get_ref_count(), 1u);

    // get_value hands out the pointer as held: no reference, also for a dead unit.
    b->destroy();
    unit_base_t* out = nullptr;
    EXPECT_TRUE(truck->get_value(leader, &out));
    EXPECT_EQ(out, b);
    EXPECT_EQ(b->get_ref_count(), 1u);
    // Gives back the reference added by the test, so the count reaches 0 and TearDown's collection
    // can delete the unit.
    a->release_ref();
}

TEST_F(unit_value_test, rows_of_other_classes_are_refused)
{
    cargo_u* cargo = make<cargo_u>();
    unit_proxy_u* proxy = make<unit_proxy_u>();
    const unit_attribute_t* mass = named(&vehicle_u::unit_descriptor, "mass");
    const unit_attribute_t* leader = named(&vehicle_u::unit_descriptor, "leader");
    float out = 9;
    // The row describes a member of vehicle_u, which a cargo unit lacks; using its offset here
    // would touch unrelated memory.
    EXPECT_FALSE(cargo->get_value(mass, &out));
    EXPECT_FALSE(cargo->set_value(mass, 0.5f));
    EXPECT_FALSE(truck->get_value(nullptr, &out));
    EXPECT_FALSE(truck->set_value(nullptr, 0.5f));
    EXPECT_EQ(out, 9);
    // A proxy stands in for every class in checks, but it has no vehicle members: an
    // access must not write into it at a vehicle's offsets.
    const auto before = snapshot(proxy);
    EXPECT_FALSE(proxy->set_value(mass, 0.5f));
    EXPECT_FALSE(proxy->set_value(leader, static_cast<unit_base_t*>(cargo)));
    EXPECT_EQ(snapshot(proxy), before);
    // The row of a parent class belongs to the derived unit.
    EXPECT_TRUE(truck->set_value(named(&truck_u::unit_descriptor, "serial"), uint32_t(4)));
    EXPECT_EQ(truck->serial, 4u);
}

// A handler that answers every typed access with a chosen result and records the call.
class recording_tie_t : public unit_resource_tie_t {
public:
    bool get_value(const unit_base_t*, const unit_attribute_t* attr, unit_base_t** out) override
    {
        // Records the row and fills the output even when the answer is false, so a test must not
        // expect the output to be unchanged after a refusal by this handler.
        last = attr;
        *out = value;
        return answer;
    }
    bool set_value(unit_base_t*, const unit_attribute_t* attr, unit_base_t* v) override
    {
        last = attr;
        // Keeps the bare pointer without adding a reference, which is why the test finds a count
        // of 0.
        value = v;
        return answer;
    }

    bool answer = true;
    // Stays null until a call arrives, so a test can reset it to prove that an access was not
    // passed on.
    const unit_attribute_t* last = nullptr;
    unit_base_t* value = nullptr;
};

TEST_F(unit_value_test, resource_ties_go_to_the_handler)
{
    const unit_attribute_t* material = named(&tied_u::unit_descriptor, "material");
    cargo_u* cargo = make<cargo_u>();
    {
        // The core library's own handler refuses with its report.
        capture_log_t log;
        // This block ends before the next handler is created, so the captured reports belong to
        // the default handler alone.
        unit_base_t* out = nullptr;
        EXPECT_FALSE(tied->get_value(material, &out));
        EXPECT_FALSE(tied->set_value(material, static_cast<unit_base_t*>(cargo)));
        EXPECT_GT(log.count(), 0u);
    }
    {
        // Constructing the handler is enough to put it in use: it is not passed to anything, yet
        // the next set_value reaches it.
        recording_tie_t* handler = new recording_tie_t;
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(tied->set_value(material, static_cast<unit_base_t*>(cargo)));
        EXPECT_EQ(handler->last, material);
        EXPECT_EQ(handler->value, cargo);
        EXPECT_EQ(cargo->get_ref_count(), 0u);  // the handler decides about references
        unit_base_t* out = nullptr;
        EXPECT_TRUE(tied->get_value(material, &out));
        EXPECT_EQ(out, cargo);
        handler->answer = false;
        EXPECT_FALSE(tied->get_value(material, &out));
        EXPECT_FALSE(tied->set_value(material, static_cast<unit_base_t*>(nullptr)));
        // The other unit types are not passed on.
        handler->last = nullptr;
        // A unit pointer offered to a number attribute is refused by its type before the handler
        // is asked.
        EXPECT_FALSE(truck->set_value(row_of(UNIT_ATTR_REAL), static_cast<unit_base_t*>(cargo)));
        EXPECT_EQ(handler->last, nullptr);
        delete handler;
        // Puts the default handler back after the recording one is gone, for the tests that run
        // later in the same process.
        unit_resource_tie_startup();
    }
}

}  // namespace
}  // namespace zelvo
