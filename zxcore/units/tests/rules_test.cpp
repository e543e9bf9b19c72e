// The domain rules applied to the attributes of the test classes.
#include <gtest/gtest.h>

#include <cmath>

#include "zxcore/units/tests/unit_world.h"
#include "zxcore/units/unit_attr_rules.h"
#include "zxcore/units/unit_proxy.h"

namespace zelvo {
namespace {

// Looks the name up from truck_u, which also finds the rows inherited from vehicle_u, such as
// gear. An unknown name fails the test but does not stop it, and the null row is still returned to
// the caller.
const unit_attribute_t* row(const char* name)
{
    const unit_attribute_t* attr = unit_system_t::get_attribute_descriptor(&truck_u::unit_descriptor, name);
    EXPECT_NE(attr, nullptr) << name;
    return attr;
}

TEST(unit_attr_rules, integers_by_width_range_and_enumeration)
{
    // Domains: gear 29 {-1, 6}; colour_id 35 {0, 255}; distance 37 {-10, 10}; fuel 45
    // {-3, 0, 2}; wheels 31 and lane 33 have none; flags is 41; code is a token.
    struct case_t {
        const char* attr;
        // The value as a raw 64-bit pattern. Negative numbers are widened through int64_t first,
        // so -1 has all 64 bits set.
        uint64_t bits;
        unit_check_result_t expected;
    };
    const uint64_t minus_one = ~uint64_t(0);
    // Width is judged before range: 2^31 for gear gives WIDTH and not ABOVE_MAX, although it is
    // also above 6. For the same reason 4294967295 is not taken as -1 for a signed 32-bit row;
    // only the full 64-bit pattern is. The limits themselves are allowed, so 6 passes and 7 fails.
    // For fuel, 1 lies between two entries but is not one of them, so it is refused. Array rows
    // such as fuels apply the rule to a single element.
    const case_t cases[] = {
        {"gear", 6, UNIT_CHECK_OK},
        {"gear", uint64_t(int64_t(-1)), UNIT_CHECK_OK},
        {"gear", 7, UNIT_CHECK_ABOVE_MAX},
        {"gear", uint64_t(int64_t(-2)), UNIT_CHECK_BELOW_MIN},
        {"gear", 2147483648u, UNIT_CHECK_WIDTH},
        {"gear", 4294967295u, UNIT_CHECK_WIDTH},
        {"lane", uint64_t(int64_t(INT32_MIN)), UNIT_CHECK_OK},
        {"lane", uint64_t(int64_t(INT32_MIN) - 1), UNIT_CHECK_WIDTH},
        {"wheels", minus_one, UNIT_CHECK_WIDTH},
        {"wheels", 4294967295u, UNIT_CHECK_OK},
        {"colour_id", 256, UNIT_CHECK_ABOVE_MAX},
        {"colour_id", 255, UNIT_CHECK_OK},
        {"colour_id", uint64_t(1) << 32, UNIT_CHECK_WIDTH},
        {"distance", minus_one, UNIT_CHECK_OK},  // all bits set: the signed -1
        {"distance", 11, UNIT_CHECK_ABOVE_MAX},
        {"distance", uint64_t(int64_t(-11)), UNIT_CHECK_BELOW_MIN},
        {"odometer", minus_one, UNIT_CHECK_OK},
        {"flags", 4294967295u, UNIT_CHECK_OK},
        {"flags", uint64_t(1) << 32, UNIT_CHECK_WIDTH},
        {"fuel", uint64_t(int64_t(-3)), UNIT_CHECK_OK},
        {"fuel", 2, UNIT_CHECK_OK},
        {"fuel", 1, UNIT_CHECK_NOT_ENUM_VALUE},
        {"fuel", 3, UNIT_CHECK_NOT_ENUM_VALUE},
        {"fuel", uint64_t(1) << 31, UNIT_CHECK_WIDTH},
        {"fuels", 1, UNIT_CHECK_NOT_ENUM_VALUE},
        {"code", minus_one, UNIT_CHECK_OK},
        {"gears", 9, UNIT_CHECK_OK},  // the array has no domain
    };
    for (const case_t& c : cases) {
        // The bits are printed as an unsigned decimal, so a failing -1 shows up as
        // 18446744073709551615.
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.bits));
        EXPECT_EQ(unit_rule_integer(row(c.attr), c.bits), c.expected);
    }
}

// With nothing to look a value up in, an enumeration accepts no value, not even 0. This differs
// from plain integers, where a missing domain means no limits.
TEST(unit_attr_rules, an_enumeration_without_domain_refuses_every_value)
{
    const unit_attribute_t bare = {&vehicle_u::unit_descriptor, 0, UNIT_ATTR_ENUM, nullptr, "bare"};
    EXPECT_EQ(unit_rule_integer(&bare, 0), UNIT_CHECK_NOT_ENUM_VALUE);
    // The entry count says 3 while both tables are null, so the rule cannot rely on the count
    // alone before it reads a table.
    const unit_attr_t<UNIT_ATTR_ENUM> no_table = {0, 3, nullptr, nullptr};
    const unit_attribute_t tableless = {&vehicle_u::unit_descriptor, 0, UNIT_ATTR_ENUM, &no_table, "tableless"};
    EXPECT_EQ(unit_rule_integer(&tableless, 0), UNIT_CHECK_NOT_ENUM_VALUE);
}

TEST(unit_attr_rules, reals_vectors_and_text)
{
    // mass and masses {0, 1}; offset {-1..1} per component; label at most 3 characters.
    EXPECT_EQ(unit_rule_real(row("mass"), 1.0f), UNIT_CHECK_OK);
    // NaN passes because each ordered comparison with it is false: it is neither below the minimum
    // nor above the maximum.
    EXPECT_EQ(unit_rule_real(row("mass"), std::nanf("")), UNIT_CHECK_OK);
    EXPECT_EQ(unit_rule_real(row("mass"), -0.5f), UNIT_CHECK_BELOW_MIN);
    EXPECT_EQ(unit_rule_real(row("mass"), 1.5f), UNIT_CHECK_ABOVE_MAX);
    // The array row shares mass's domain, and the rule judges one element at a time.
    EXPECT_EQ(unit_rule_real(row("masses"), 1.5f), UNIT_CHECK_ABOVE_MAX);
    EXPECT_EQ(unit_rule_vec(row("offset"), vec3_t(0, 0, 0)), UNIT_CHECK_OK);
    // The first failing component decides: y above before z below.
    EXPECT_EQ(unit_rule_vec(row("offset"), vec3_t(0, 2, -2)), UNIT_CHECK_ABOVE_MAX);
    // Here x is below its minimum and y above its maximum; x comes first, so BELOW_MIN is the
    // result.
    EXPECT_EQ(unit_rule_vec(row("offset"), vec3_t(-2, 2, 0)), UNIT_CHECK_BELOW_MIN);
    EXPECT_EQ(unit_rule_vec(row("size"), vec2_t(1e9f, -1e9f)), UNIT_CHECK_OK);  // no domain
    EXPECT_EQ(unit_rule_text(row("label"), "abc"), UNIT_CHECK_OK);
    // Four characters against a limit of three; "abc" in the line above is exactly at the limit.
    EXPECT_EQ(unit_rule_text(row("label"), "abcd"), UNIT_CHECK_TOO_LONG);
    EXPECT_EQ(unit_rule_text(row("labels"), "a much longer text"), UNIT_CHECK_OK);
    EXPECT_EQ(unit_rule_token_text(row("code"), "Truck_01"), UNIT_CHECK_OK);
    // Upper case, digits and the underscore passed in the line above, but a dash cannot be part of
    // a token. The next text has only letters and fails for its length of 13.
    EXPECT_EQ(unit_rule_token_text(row("code"), "truck-01"), UNIT_CHECK_BAD_TOKEN);
    EXPECT_EQ(unit_rule_token_text(row("code"), "abcdefghijklm"), UNIT_CHECK_BAD_TOKEN);
}

class unit_attr_unit_rules_t : public unit_world_t {};

// Needs live units, hence the fixture with a unit system. The units are made once, checked against
// several rows and discarded at the end.
TEST_F(unit_attr_unit_rules_t, units_by_class_and_null)
{
    // engine: class part, null allowed; leader: no domain.
    part_u* part = make<part_u>();
    cargo_u* cargo = make<cargo_u>();
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(system->create_unit(unit_proxy_u::unit_descriptor));
    EXPECT_EQ(unit_rule_unit(row("engine"), part), UNIT_CHECK_OK);
    EXPECT_EQ(unit_rule_unit(row("engine"), cargo), UNIT_CHECK_WRONG_CLASS);
    // A proxy is accepted although it is not a part_u, whereas cargo, a real unit of another
    // class, is refused.
    EXPECT_EQ(unit_rule_unit(row("engine"), proxy), UNIT_CHECK_OK);
    EXPECT_EQ(unit_rule_unit(row("engine"), nullptr), UNIT_CHECK_OK);
    EXPECT_EQ(unit_rule_unit(row("leader"), cargo), UNIT_CHECK_OK);

    // The second field set to true forbids null. The class is unit_t, so part_u fits by
    // inheritance, while cargo_u derives straight from unit_base_t and does not.
    const unit_attr_t<UNIT_ATTR_OWNED_UNIT> required = {&unit_t::unit_descriptor, true};
    // A linked-array row carrying the domain type of an owned unit: the rule reads the same domain
    // layout for both kinds of unit row.
    const unit_attribute_t strict = {&vehicle_u::unit_descriptor, 0, UNIT_ATTR_LINKED_UNIT_ARRAY, &required, "strict"};
    EXPECT_EQ(unit_rule_unit(&strict, nullptr), UNIT_CHECK_NULL);
    EXPECT_EQ(unit_rule_unit(&strict, cargo), UNIT_CHECK_WRONG_CLASS);
    EXPECT_EQ(unit_rule_unit(&strict, part), UNIT_CHECK_OK);

    const unit_attribute_t* tie = unit_system_t::get_attribute_descriptor(&tied_u::unit_descriptor, "material");
    EXPECT_EQ(unit_rule_tie(tie, nullptr), UNIT_CHECK_OK);
    EXPECT_EQ(unit_rule_tie(tie, part), UNIT_CHECK_WRONG_CLASS);  // the default handler knows no resources
    // No class is named and null is forbidden, so the null result below comes from that flag
    // alone.
    const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> required_tie = {nullptr, true, nullptr};
    const unit_attribute_t strict_tie = {&tied_u::unit_descriptor, 0, UNIT_ATTR_RESOURCE_TIE, &required_tie, "t"};
    EXPECT_EQ(unit_rule_tie(&strict_tie, nullptr), UNIT_CHECK_NULL);

    unit_base_t::discard(part);
    unit_base_t::discard(cargo);
    unit_base_t::discard(proxy);
}

}  // namespace
}  // namespace zelvo
