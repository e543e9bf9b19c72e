// Value checks of attributes and the enumeration lookups.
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

class unit_check_test : public access_world_t {};

// One value kind: a value that every domain of the test classes accepts, and the type
// codes the kind's overload takes (the single code and its array code).
struct kind_t {
    // Printed in the trace, since a failure inside the nested loops would otherwise not tell which
    // kind it came from.
    const char* name;
    // The value is already bound inside, so kinds with different C++ types share one signature and
    // fit in one table.
    std::function<unit_check_result_t(const unit_base_t*, const unit_attribute_t*)> check;
    // Codes missing from this set are expected to answer UNIT_CHECK_WRONG_KIND, so the set has to
    // be complete, not just a sample.
    std::set<unsigned> takes;
};

// The array code of a type is its single code plus one, so pair({1, 3}) gives {1, 2, 3, 4}.
std::set<unsigned> pair(std::initializer_list<unsigned> singles)
{
    std::set<unsigned> codes;
    for (unsigned c : singles) {
        codes.insert(c);
        codes.insert(c + 1);
    }
    return codes;
}

// V decides which check_value overload is called, so the argument's exact type matters: int32_t(0)
// and uint64_t(0) hold the same number but test different overloads. For the same reason the null
// unit below is cast, as a bare nullptr would deduce a type that is not a unit pointer. The lambda
// keeps its own copy of the value.
template <class V>
std::function<unit_check_result_t(const unit_base_t*, const unit_attribute_t*)> checker(V value)
{
    return [value](const unit_base_t* unit, const unit_attribute_t* attr) { return unit->check_value(attr, value); };
}

TEST_F(unit_check_test, every_kind_is_refused_with_5_by_every_type_it_does_not_take)
{
    truck_u* truck = make<truck_u>();
    tied_u* tied = make<tied_u>();
    // Codes 3 and 4 are also in the string kind's set. They are the only codes that two different
    // sets share: such a row takes text as well as integers.
    const std::set<unsigned> integers = pair({3, 29, 31, 33, 35, 37, 39, 41, 45});
    // The values are picked to pass each domain, such as 0.5 for a range of 0 to 1 or two letters
    // where three are allowed. An unexpected answer then points at the type test and not at a
    // domain rule.
    const kind_t kinds[] = {
        {"string", checker(string("ab")), pair({1, 3})},
        {"float", checker(0.5f), pair({5})},
        {"vec2", checker(vec2_t(0, 0)), pair({7})},
        {"vec3", checker(vec3_t(0, 0, 0)), pair({9})},
        {"vec4", checker(vec4_t(0, 0, 0, 0)), pair({11})},
        {"mat4", checker(mat4_t{}), pair({13})},
        {"quat", checker(quat_t()), pair({15})},
        {"placement", checker(placement_t()), pair({17})},
        {"placement_scale", checker(placement_scale_t()), pair({19})},
        {"placement_nonuniform", checker(placement_nonuniform_t()), pair({21})},
        {"plane", checker(plane_t()), pair({23})},
        {"sphere", checker(sphere_t()), pair({25})},
        {"aabox", checker(aabox_t()), pair({27})},
        {"int32", checker(int32_t(0)), integers},
        {"uint32", checker(uint32_t(0)), integers},
        {"int64", checker(int64_t(0)), integers},
        {"uint64", checker(uint64_t(0)), integers},
        {"bool", checker(true), pair({43})},
        {"unit", checker(static_cast<unit_base_t*>(nullptr)), pair({47, 49, 51})},
    };
    capture_log_t log;
    for (const kind_t& kind : kinds) {
        for (unsigned code = 1; code <= 52; ++code) {
            SCOPED_TRACE(std::string(kind.name) + " on type " + std::to_string(code));
            // A row that is foreign to the unit would be refused before its kind is looked at, so
            // codes 51 and 52 are asked of the tied unit and the rest of the truck. The cast gives
            // both branches one pointer type.
            const unit_base_t* unit = code >= 51 ? static_cast<unit_base_t*>(tied) : truck;
            const unit_check_result_t expected = kind.takes.count(code) ? UNIT_CHECK_OK : UNIT_CHECK_WRONG_KIND;
            EXPECT_EQ(kind.check(unit, row_of(code)), expected);
        }
    }
    // Refusals are reported through the result alone. Even after hundreds of wrong kinds the log
    // has to be empty.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(unit_check_test, order_of_the_common_steps)
{
    vehicle_u* vehicle = make<vehicle_u>();
    cargo_u* cargo = make<cargo_u>();
    unit_proxy_u* proxy = make<unit_proxy_u>();
    const unit_attribute_t* mass = named(&vehicle_u::unit_descriptor, "mass");

    // No unit wins over no row; no row over everything else.
    EXPECT_EQ(unit_check_value<float>(nullptr, nullptr, 0.5f), UNIT_CHECK_NO_UNIT);
    EXPECT_EQ(unit_check_value<string>(nullptr, mass, string("abc")), UNIT_CHECK_NO_UNIT);
    EXPECT_EQ(unit_check_value<float>(vehicle, nullptr, 0.5f), UNIT_CHECK_NO_ATTRIBUTE);
    EXPECT_EQ(vehicle->check_value(nullptr, string("abc")), UNIT_CHECK_NO_ATTRIBUTE);
    EXPECT_EQ(unit_check_value<float>(vehicle, mass, 0.5f), UNIT_CHECK_OK);
    // A row of another class chain comes before the kind test.
    EXPECT_EQ(cargo->check_value(mass, 0.5f), UNIT_CHECK_FOREIGN_ATTRIBUTE);
    // Text on a real attribute would be a wrong kind, so this answer shows that the class test
    // runs first. The call above uses a value that vehicle accepts for the same row.
    EXPECT_EQ(cargo->check_value(mass, string("abc")), UNIT_CHECK_FOREIGN_ATTRIBUTE);
    // A proxy stands for every class in a check.
    EXPECT_EQ(proxy->check_value(mass, 0.5f), UNIT_CHECK_OK);
    // The proxy is excused from the class test only. The domain still applies, and 2.0 lies above
    // the maximum of 1.
    EXPECT_EQ(proxy->check_value(mass, 2.0f), UNIT_CHECK_ABOVE_MAX);
}

TEST_F(unit_check_test, domain_rules_through_the_overloads)
{
    truck_u* truck = make<truck_u>();
    cargo_u* cargo = make<cargo_u>();
    part_u* part = make<part_u>();
    const unit_descriptor_t* d = &truck_u::unit_descriptor;
    // Rows are looked up by name on the truck's descriptor, so they belong to the truck's chain
    // and the foreign-row answer cannot hide the rule under test.
    auto attr = [d](const char* name) { return named(d, name); };
    struct case_t {
        const char* what;
        // Filled in while the table is being built, so the checks have already run when the loop
        // starts and the loop only compares.
        unit_check_result_t result;
        unit_check_result_t expected;
    };
    // The integer rows are worked in 64 bits. The uint32 value 4294967295 stays positive and is
    // too wide for gear, while int32 -1 fits. A uint64 with all bits set reads as -1 on distance
    // and lies within -10 to 10, but 2^63 reads as the lowest int64 and falls below the minimum.
    // Array rows such as masses and codes are given one element, which is held to the element
    // rules; labels has no domain, so six letters pass where label stops at three.
    const case_t cases[] = {
        // label: at most 3 characters; mass and masses {0, 1}; offset -1..1 per component.
        {"three letters on a real", truck->check_value(attr("mass"), string("abc")), UNIT_CHECK_WRONG_KIND},
        {"three letters, max 3", truck->check_value(attr("label"), string("abc")), UNIT_CHECK_OK},
        {"four letters, max 3", truck->check_value(attr("label"), string("abcd")), UNIT_CHECK_TOO_LONG},
        {"characters checked as text", truck->check_value(attr("label"), "abcd"), UNIT_CHECK_TOO_LONG},
        {"characters on a Boolean", truck->check_value(attr("running"), "abcd"), UNIT_CHECK_WRONG_KIND},
        {"text array without domain", truck->check_value(attr("labels"), string("abcdef")), UNIT_CHECK_OK},
        {"bad token text", truck->check_value(attr("code"), string("a-b")), UNIT_CHECK_BAD_TOKEN},
        {"token text", truck->check_value(attr("codes"), string("Wheel_2")), UNIT_CHECK_OK},
        {"too long token", truck->check_value(attr("codes"), string("abcdefghijklm")), UNIT_CHECK_BAD_TOKEN},
        {"real above", truck->check_value(attr("mass"), 1.5f), UNIT_CHECK_ABOVE_MAX},
        {"real array element below", truck->check_value(attr("masses"), -1.0f), UNIT_CHECK_BELOW_MIN},
        {"vector component", truck->check_value(attr("offset"), vec3_t(0, 2, 0)), UNIT_CHECK_ABOVE_MAX},
        // Integers widen by the overload's own signedness.
        {"int32 -1 on 31", truck->check_value(attr("wheels"), int32_t(-1)), UNIT_CHECK_WIDTH},
        {"uint32 max on 29", truck->check_value(attr("gear"), uint32_t(4294967295u)), UNIT_CHECK_WIDTH},
        {"int32 -1 on 29", truck->check_value(attr("gear"), int32_t(-1)), UNIT_CHECK_OK},
        {"int32 on a token", truck->check_value(attr("code"), int32_t(-5)), UNIT_CHECK_OK},
        {"uint64 max on 37 {-10, 10}", truck->check_value(attr("distance"), ~uint64_t(0)), UNIT_CHECK_OK},
        {"uint64 2^63 on 37", truck->check_value(attr("distance"), uint64_t(1) << 63), UNIT_CHECK_BELOW_MIN},
        {"int64 min on 37", truck->check_value(attr("distance"), INT64_MIN), UNIT_CHECK_BELOW_MIN},
        {"int64 on 35 {0, 255}", truck->check_value(attr("colour_id"), int64_t(256)), UNIT_CHECK_ABOVE_MAX},
        {"uint32 on 41", truck->check_value(attr("flags"), uint32_t(4294967295u)), UNIT_CHECK_OK},
        {"enumeration value", truck->check_value(attr("fuel"), int32_t(-3)), UNIT_CHECK_OK},
        {"not an enumeration value", truck->check_value(attr("fuels"), int32_t(1)), UNIT_CHECK_NOT_ENUM_VALUE},
        {"Boolean", truck->check_value(attr("lights"), false), UNIT_CHECK_OK},
        {"matrix", truck->check_value(attr("frames"), mat4_t{}), UNIT_CHECK_OK},
        // engine is a part_u; leader takes any unit.
        {"unit of the domain's class", truck->check_value(attr("engine"), static_cast<unit_base_t*>(part)),
         UNIT_CHECK_OK},
        {"unit of another class", truck->check_value(attr("engine"), static_cast<unit_base_t*>(cargo)),
         UNIT_CHECK_WRONG_CLASS},
        {"any unit on a link", truck->check_value(attr("leader"), static_cast<unit_base_t*>(cargo)), UNIT_CHECK_OK},
    };
    for (const case_t& c : cases) {
        // Names the failing row, as the comparison itself shows only two result codes.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST_F(unit_check_test, a_check_stores_nothing)
{
    vehicle_u* vehicle = make<vehicle_u>();
    // Taken before the checks, so that any write made by one of them would show up in the
    // comparison at the end.
    const auto before = snapshot(vehicle);
    EXPECT_EQ(vehicle->check_value(named(&vehicle_u::unit_descriptor, "mass"), 0.25f), UNIT_CHECK_OK);
    EXPECT_EQ(vehicle->check_value(named(&vehicle_u::unit_descriptor, "label"), string("ab")), UNIT_CHECK_OK);
    // All three values are accepted ones, the case in which a store could follow. For a unit this
    // also means that the engine attribute does not start to point at the part just made.
    EXPECT_EQ(vehicle->check_value(named(&vehicle_u::unit_descriptor, "engine"),
                                   static_cast<unit_base_t*>(make<part_u>())),
              UNIT_CHECK_OK);
    EXPECT_EQ(snapshot(vehicle), before);
}

TEST(unit_enum_lookup, symbols_and_values_in_both_directions)
{
    // 99 is the value of no entry looked up here, so a result of 2 or -3 must have been written by
    // the call.
    int value = 99;
    EXPECT_TRUE(unit_base_t::lookup_enum_value(&fuel_domain, "diesel", &value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(unit_base_t::lookup_enum_value(&fuel_domain, "none", &value));
    EXPECT_EQ(value, -3);
    // The output pointer may be null when the caller only wants to know whether a symbol exists.
    EXPECT_TRUE(unit_base_t::lookup_enum_value(&fuel_domain, "petrol", nullptr));
    // Set back to 99 so that the check after the four misses proves that a failed lookup leaves
    // the output alone.
    value = 99;
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&fuel_domain, "coal", &value));    // between entries
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&fuel_domain, "alcohol", &value)); // before the first
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&fuel_domain, "water", &value));   // after the last
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&fuel_domain, "Diesel", &value));  // byte order, exact
    EXPECT_EQ(value, 99);

    const string* symbol = unit_base_t::lookup_enum_symbol(&fuel_domain, -3);
    ASSERT_NE(symbol, nullptr);
    EXPECT_STREQ(symbol->c_str(), "none");
    // The result points into the domain's table, so the caller must not free it and it lasts as
    // long as the table does. Entry 0 holds -3 because by_value is ordered by rising value; that
    // also puts -4, tried below, before the first entry.
    EXPECT_EQ(symbol, &fuel_domain.by_value[0].symbol);  // the table's own string
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(&fuel_domain, 1), nullptr);
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(&fuel_domain, 3), nullptr);
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(&fuel_domain, -4), nullptr);
}

TEST(unit_enum_lookup, missing_tables_and_the_early_stop)
{
    // Stays 7 through the whole first half, as each lookup there fails and must not write to it.
    int value = 7;
    EXPECT_FALSE(unit_base_t::lookup_enum_value(nullptr, "none", &value));
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(nullptr, 0), nullptr);
    // The second member is the number of entries. The tables here are real and do contain "none"
    // and -3, but with a count of 0 neither may be found.
    const unit_attr_t<UNIT_ATTR_ENUM> empty = {0, 0, fuel_domain.by_value, fuel_domain.by_name};
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&empty, "none", &value));
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(&empty, -3), nullptr);
    // The opposite case: a count of 3 with no tables behind it. The lookups have to test the
    // pointers as well, or they would read through null.
    const unit_attr_t<UNIT_ATTR_ENUM> tableless = {0, 3, nullptr, nullptr};
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&tableless, "none", &value));
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(&tableless, -3), nullptr);
    EXPECT_EQ(value, 7);

    // Tables out of order show where the walks stop: at the first greater entry.
    static const unit_enum_entry_t by_value[] = {{5, "five"}, {1, "one"}};
    // Each lookup walks its own table, by_name for symbols and by_value for numbers, so each must
    // be sorted by its own key. An entry behind a greater one cannot be reached, although it is in
    // the table.
    static const unit_enum_entry_t by_name[] = {{1, "one"}, {5, "five"}};
    const unit_attr_t<UNIT_ATTR_ENUM> unsorted = {0, 2, by_value, by_name};
    EXPECT_FALSE(unit_base_t::lookup_enum_value(&unsorted, "five", &value));  // "five" < "one": stop
    EXPECT_TRUE(unit_base_t::lookup_enum_value(&unsorted, "one", &value));
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(&unsorted, 1), nullptr);       // 5 > 1: stop
    // The value 5 is found because it is the first entry, so the walk meets it before anything can
    // stop it.
    ASSERT_NE(unit_base_t::lookup_enum_symbol(&unsorted, 5), nullptr);
}

}  // namespace
}  // namespace zelvo
