// Class declarations: names, fingerprints, descriptors, attribute tables, type codes.
#include <gtest/gtest.h>

#include <cstring>

#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/test_units.h"
#include "zxcore/units/unit_proxy.h"

namespace zelvo {
namespace {

// The class name is the type name without its _t or _u ending, while the fingerprint hashes the
// whole type name: truck_u is called "truck" but hashed as "truck_u".
TEST(unit_declare, class_names_drop_the_type_ending_and_fingerprints_use_the_full_type_name)
{
    struct case_t {
        const unit_descriptor_t* descriptor;
        const char* class_name;
        const char* type_name;
    };
    const case_t cases[] = {
        {&unit_base_t::unit_descriptor, "unit_base", "unit_base_t"},
        {&unit_t::unit_descriptor, "unit", "unit_t"},
        {&unit_proxy_u::unit_descriptor, "unit_proxy", "unit_proxy_u"},
        {&cargo_u::unit_descriptor, "cargo", "cargo_u"},
        {&machine_u::unit_descriptor, "machine", "machine_u"},
        {&vehicle_u::unit_descriptor, "vehicle", "vehicle_u"},
        {&truck_u::unit_descriptor, "truck", "truck_u"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.type_name);
        EXPECT_STREQ(c.descriptor->get_name(), c.class_name);
        EXPECT_EQ(*c.descriptor->fingerprint, unit_system_t::compute_fingerprint(c.type_name));
        // Guards against hashing the shortened name, which would make cargo_u and a cargo_t share
        // a fingerprint.
        EXPECT_NE(*c.descriptor->fingerprint, unit_system_t::compute_fingerprint(c.class_name));
    }
    EXPECT_EQ(truck_u::class_name, string("truck"));
    // Compares addresses, not text: the descriptor points at the class's own name object and holds
    // no copy.
    EXPECT_EQ(&truck_u::class_name, truck_u::unit_descriptor.name);
}

TEST(unit_declare, fingerprint_is_the_31_hash_of_the_bytes)
{
    EXPECT_EQ(unit_system_t::compute_fingerprint(""), 0u);
    // The hash starts at 0 and does h = h * 31 + byte, so 'a' gives 97 and 'b' then 97 * 31 + 98 =
    // 3105.
    EXPECT_EQ(unit_system_t::compute_fingerprint("ab"), 97u * 31u + 98u);
    // Bytes above 127 count as unsigned.
    EXPECT_EQ(unit_system_t::compute_fingerprint("\xff"), 255u);
    // Wraps modulo 2^32.
    uint32_t h = 0;
    // Repeats the hash in a uint32_t, whose overflow is defined to wrap. This name passes 2^32 at
    // its seventh character, so the remaining steps all work on wrapped values.
    for (const char* p = "a_rather_long_type_name_u"; *p; ++p) h = h * 31u + static_cast<unsigned char>(*p);
    EXPECT_EQ(unit_system_t::compute_fingerprint("a_rather_long_type_name_u"), h);
    // The same hash must be usable at compile time and agree with the run-time value above.
    static_assert(unit_compute_fingerprint("ab") == 3105u);
}

TEST(unit_declare, descriptors_chain_to_the_root_and_know_how_to_create)
{
    EXPECT_EQ(unit_base_t::unit_descriptor.parent, nullptr);
    EXPECT_EQ(unit_t::unit_descriptor.parent, &unit_base_t::unit_descriptor);
    EXPECT_EQ(cargo_u::unit_descriptor.parent, &unit_base_t::unit_descriptor);
    EXPECT_EQ(truck_u::unit_descriptor.parent, &vehicle_u::unit_descriptor);
    EXPECT_EQ(vehicle_u::unit_descriptor.parent, &machine_u::unit_descriptor);
    EXPECT_EQ(machine_u::unit_descriptor.parent, &unit_t::unit_descriptor);
    // A null create_instance is what marks a class as abstract here: machine_u can be a parent but
    // cannot be created through its descriptor.
    EXPECT_EQ(machine_u::unit_descriptor.create_instance, nullptr);
    EXPECT_NE(truck_u::unit_descriptor.create_instance, nullptr);
    EXPECT_EQ(truck_u::unit_descriptor.destroy_instance, &unit_base_t::destroy_instance);
    // unit_t adds no attributes, so its table is just the end row. That row has an empty name
    // rather than a null one.
    EXPECT_EQ(unit_t::unit_descriptor.attributes[0].type, UNIT_ATTR_END);
    EXPECT_STREQ(unit_t::unit_descriptor.attributes[0].name, "");
}

// Looks up attributes through truck_u and compares each row with facts taken from a real object.
// The owner is the class that declares the attribute, not the class the lookup began with.
TEST(unit_declare, attribute_rows_describe_their_members)
{
    struct case_t {
        const char* name;
        unit_attr_type_t type;
        const unit_descriptor_t* owner;
        size_t offset;
        const void* domain;
    };
    // Measures the distance in bytes on a live object, because offsetof is not guaranteed to work
    // for classes with inheritance and virtual functions. Offsets of inherited members are also
    // taken from the start of the truck, so they match the parent's table only if the parent part
    // begins at the same address.
    const auto offset_of = [](const void* member, const void* object) {
        return static_cast<size_t>(static_cast<const unsigned char*>(member) - static_cast<const unsigned char*>(object));
    };
    unit_system_t* none = nullptr;
    truck_u sample(none);
    const case_t cases[] = {
        {"serial", UNIT_ATTR_UINT32, &machine_u::unit_descriptor, offset_of(&sample.serial, &sample), nullptr},
        {"mass", UNIT_ATTR_REAL, &vehicle_u::unit_descriptor, offset_of(&sample.mass, &sample), &mass_domain},
        {"fuel", UNIT_ATTR_ENUM, &vehicle_u::unit_descriptor, offset_of(&sample.fuel, &sample), &fuel_domain},
        {"engine", UNIT_ATTR_OWNED_UNIT, &vehicle_u::unit_descriptor, offset_of(&sample.engine, &sample), &engine_domain},
        {"masses", UNIT_ATTR_REAL_ARRAY, &truck_u::unit_descriptor, offset_of(&sample.masses, &sample), &mass_domain},
        {"convoy", UNIT_ATTR_LINKED_UNIT_ARRAY, &truck_u::unit_descriptor, offset_of(&sample.convoy, &sample), nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const unit_attribute_t* attr = unit_system_t::get_attribute_descriptor(&truck_u::unit_descriptor, c.name);
        ASSERT_NE(attr, nullptr);
        EXPECT_STREQ(attr->name, c.name);
        EXPECT_EQ(attr->type, c.type);
        EXPECT_EQ(attr->owner, c.owner);
        EXPECT_EQ(attr->offset, c.offset);
        EXPECT_EQ(attr->domain, c.domain);
    }
    // The sample lives on the stack, so it is destroyed in place and must not go through discard,
    // which leads to deletion by the garbage collection.
    sample.destroy();
}

TEST(unit_declare, tables_cover_every_type_code_in_declaration_order)
{
    // One flag per type code, set by walking the three tables. A new type code without an
    // attribute in one of them leaves its flag false and fails the test.
    bool seen[UNIT_ATTR_TYPE_COUNT] = {};
    unsigned vehicle_rows = 0;
    for (const unit_attribute_t* a = vehicle_u::unit_attributes; a->type != UNIT_ATTR_END; ++a, ++vehicle_rows)
        seen[a->type] = true;
    for (const unit_attribute_t* a = truck_u::unit_attributes; a->type != UNIT_ATTR_END; ++a) seen[a->type] = true;
    for (const unit_attribute_t* a = tied_u::unit_attributes; a->type != UNIT_ATTR_END; ++a) seen[a->type] = true;
    // The end row stops the loop before it is counted, so 25 rows means indexes 0 to 24, and the
    // last one is checked below.
    EXPECT_EQ(vehicle_rows, 25u);
    EXPECT_STREQ(vehicle_u::unit_attributes[0].name, "label");
    EXPECT_STREQ(vehicle_u::unit_attributes[24].name, "leader");
    // Starts at 1 because code 0 is the end marker, which the loops above stop at and never flag.
    for (unsigned code = 1; code < UNIT_ATTR_TYPE_COUNT; ++code) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(seen[code]);
    }
}

TEST(unit_declare, attribute_lookup_searches_own_table_then_parents)
{
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(&truck_u::unit_descriptor, "serial")->owner,
              &machine_u::unit_descriptor);
    // The search goes up to parents and never down: masses belongs to truck_u, so vehicle_u does
    // not know it.
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(&vehicle_u::unit_descriptor, "masses"), nullptr);
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(&truck_u::unit_descriptor, "Mass"), nullptr);
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(nullptr, "mass"), nullptr);
    // The end row itself has an empty name, so the search must stop at its type before comparing
    // names, or it would find the marker.
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(&truck_u::unit_descriptor, ""), nullptr);
}

TEST(unit_declare, domains_of_array_and_twin_codes_share_a_record)
{
    // An array and its single form use one record type, so one domain object can serve both, as
    // mass_domain does for mass and masses.
    static_assert(std::is_same_v<unit_attr_t<UNIT_ATTR_REAL_ARRAY>, unit_attr_t<UNIT_ATTR_REAL>>);
    static_assert(std::is_same_v<unit_attr_t<UNIT_ATTR_INT32>, unit_attr_t<UNIT_ATTR_INT>>);
    static_assert(std::is_same_v<unit_attr_t<UNIT_ATTR_UINT32_ARRAY>, unit_attr_t<UNIT_ATTR_UINT>>);
    static_assert(std::is_same_v<unit_attr_t<UNIT_ATTR_LINKED_UNIT>, unit_attr_t<UNIT_ATTR_OWNED_UNIT>>);
    static_assert(unit_attr_has_domain_t<UNIT_ATTR_ENUM_ARRAY>::value);
    static_assert(!unit_attr_has_domain_t<UNIT_ATTR_MAT4>::value);
    static_assert(!unit_attr_has_domain_t<UNIT_ATTR_BOOL>::value);
    static_assert(std::is_same_v<unit_attr_storage_t<UNIT_ATTR_QUAT_ARRAY>::type, array_dyn_t<quat_t>>);
    static_assert(std::is_same_v<unit_attr_storage_t<UNIT_ATTR_TEXT>::type, string_dyn_t>);
}

// Codes come in pairs, odd for a single value and the next even one for its array: 48 is an array
// whose element type is 47. Codes 47 to 50 are the owned and linked units, each in both forms.
// Code 0, the end marker, belongs to no pair and maps to itself.
TEST(unit_attr_type, helpers_classify_every_code)
{
    for (unsigned code = 0; code < UNIT_ATTR_TYPE_COUNT; ++code) {
        SCOPED_TRACE(code);
        const unit_attr_type_t type = static_cast<unit_attr_type_t>(code);
        EXPECT_EQ(unit_attr_type_is_unit(type), code >= 47 && code <= 50);
        EXPECT_EQ(unit_attr_type_is_array(type), code != 0 && code % 2 == 0);
        EXPECT_EQ(unit_attr_type_element_type(type), code == 0 ? 0u : (code % 2 ? code : code - 1));
    }
}

// Each helper logs an error under its own name and then returns a harmless answer, false or
// UNIT_ATTR_END, so callers must not read false as proof that the code is valid.
TEST(unit_attr_type, unknown_codes_are_reported_and_refused)
{
    capture_log_t log;
    const unit_attr_type_t bad = static_cast<unit_attr_type_t>(53);
    EXPECT_FALSE(unit_attr_type_is_unit(bad));
    EXPECT_FALSE(unit_attr_type_is_array(bad));
    EXPECT_EQ(unit_attr_type_element_type(bad), UNIT_ATTR_END);
    EXPECT_TRUE(log.contains("unit_attr_type_is_unit(): Unknown type.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("unit_attr_type_is_array(): Unknown type.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("unit_attr_type_element_type(): Unknown type.", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo

// Classes declared outside the library's namespace, with a member named apart from its
// attribute and a constructor of their own.
namespace elsewhere {

class crate_u : public zelvo::unit_t {
    ZX_UNIT(crate_u, zelvo::unit_t);

    // The starting value is not zero, so reading 2 back through the attribute shows both that this
    // constructor ran and that the row's offset is right.
    explicit crate_u(zelvo::unit_system_t* system) : zelvo::unit_t(system), m_volume(2.0f) {}

    float m_volume;
};

class big_crate_t : public crate_u {
    ZX_UNIT(big_crate_t, crate_u);

    zelvo::array_dyn_t<zelvo::unit_base_t*> contents;
};

// The named form gives the attribute a name of its own, "volume", for the member m_volume. The
// plain form below takes the name from the member.
ZX_UNIT_DEFINE(crate_u, ZX_UNIT_ATTR_NAMED("volume", m_volume, REAL));
ZX_UNIT_DEFINE(big_crate_t, ZX_UNIT_ATTR(contents, OWNED_UNIT_ARRAY));

}  // namespace elsewhere

namespace zelvo {
namespace {

TEST(unit_declare, classes_of_other_namespaces_declare_the_same_way)
{
    EXPECT_STREQ(elsewhere::big_crate_t::unit_descriptor.get_name(), "big_crate");
    // The namespace takes no part in the hash, so classes of the same name in two namespaces would
    // share a fingerprint.
    EXPECT_EQ(*elsewhere::big_crate_t::unit_descriptor.fingerprint, unit_system_t::compute_fingerprint("big_crate_t"));
    const unit_attribute_t* volume =
        unit_system_t::get_attribute_descriptor(&elsewhere::big_crate_t::unit_descriptor, "volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->owner, &elsewhere::crate_u::unit_descriptor);

    unit_bank_t bank;
    // The class has to be in the bank before the system can create it by name. The bank is also
    // declared first, so it is destroyed after the system that was built on it.
    EXPECT_TRUE(elsewhere::big_crate_t::register_class(bank));
    unit_system_t system(bank);
    unit_base_t* crate = system.create_unit("big_crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->attribute_member<float>(volume), 2.0f);
    unit_base_t::discard(crate);
}

}  // namespace
}  // namespace zelvo
