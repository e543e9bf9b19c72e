/*
 * Supplies the attribute tables, value limits and registration of the sample unit classes. The
 * limits come first, because the attribute rows below store their addresses. Each definition then
 * binds a class's members to an attribute type and, where given, to such a limit; the rows of a
 * parent class are not repeated in its children. A test makes the classes known to a bank through
 * register_test_units. Three of the limits are not static, so that other test sources can use them
 * through the header.
 */
#include "zxcore/units/tests/test_units.h"

namespace zelvo {
namespace unit_samples {

// Nothing in this file resets the count, so it runs on from test to test; a test has to reset it
// or compare with a starting value.
int part_u::deleted = 0;

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header is what makes this one visible elsewhere.
const unit_attr_t<UNIT_ATTR_REAL> mass_domain = {{0.0f, 1.0f}};
static const unit_attr_t<UNIT_ATTR_TEXT> label_domain = {3};
static const unit_attr_t<UNIT_ATTR_VEC3> offset_domain = {{vec3_t(-1, -1, -1), vec3_t(1, 1, 1)}};
static const unit_attr_t<UNIT_ATTR_INT> gear_domain = {{-1, 6}};
static const unit_attr_t<UNIT_ATTR_UINT32> colour_domain = {{0, 255}};
static const unit_attr_t<UNIT_ATTR_INT64> distance_domain = {{-10, 10}};

// In ascending order of value, with a gap at 1 that the rule tests use as a refused value.
static const unit_enum_entry_t fuel_by_value[] = {{-3, "none"}, {0, "petrol"}, {2, "diesel"}};
// The same three entries in alphabetical order. An entry added to one table must be added to the
// other, in its sorted place.
static const unit_enum_entry_t fuel_by_name[] = {{2, "diesel"}, {-3, "none"}, {0, "petrol"}};
// The 3 is the number of entries in each table and has to change along with them.
const unit_attr_t<UNIT_ATTR_ENUM> fuel_domain = {0, 3, fuel_by_value, fuel_by_name};
// Only the address of part_u's descriptor is taken, so the class may be defined further down. The
// false lets the attribute be null.
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> engine_domain = {&part_u::unit_descriptor, false};
static const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> material_domain = {nullptr, false, nullptr};

ZX_UNIT_DEFINE(cargo_u, ZX_UNIT_ATTR(load, REAL));

ZX_UNIT_DEFINE_ABSTRACT(machine_u, ZX_UNIT_ATTR(serial, UINT32));

ZX_UNIT_DEFINE(vehicle_u,
    ZX_UNIT_ATTR(label, TEXT, &label_domain),
    ZX_UNIT_ATTR(code, TOKEN),
    ZX_UNIT_ATTR(mass, REAL, &mass_domain),
    ZX_UNIT_ATTR(size, VEC2),
    ZX_UNIT_ATTR(offset, VEC3, &offset_domain),
    ZX_UNIT_ATTR(colour, VEC4),
    ZX_UNIT_ATTR(frame, MAT4),
    ZX_UNIT_ATTR(turn, QUAT),
    ZX_UNIT_ATTR(place, PLACEMENT),
    ZX_UNIT_ATTR(place_scaled, PLACEMENT_SCALE),
    ZX_UNIT_ATTR(place_stretched, PLACEMENT_NONUNIFORM),
    ZX_UNIT_ATTR(ground, PLANE),
    ZX_UNIT_ATTR(reach, SPHERE),
    ZX_UNIT_ATTR(bounds, AABOX),
    ZX_UNIT_ATTR(gear, INT, &gear_domain),
    ZX_UNIT_ATTR(wheels, UINT),
    ZX_UNIT_ATTR(lane, INT32),
    ZX_UNIT_ATTR(colour_id, UINT32, &colour_domain),
    ZX_UNIT_ATTR(distance, INT64, &distance_domain),
    ZX_UNIT_ATTR(odometer, UINT64),
    ZX_UNIT_ATTR(flags, UINT_NO_RANGE),
    ZX_UNIT_ATTR(running, BOOL),
    ZX_UNIT_ATTR(fuel, ENUM, &fuel_domain),
    ZX_UNIT_ATTR(engine, OWNED_UNIT, &engine_domain),
    ZX_UNIT_ATTR(leader, LINKED_UNIT));

// masses and fuels reuse the domains of mass and fuel, which then limit each element. trailers has
// no domain, so unlike engine it is not tied to part_u.
ZX_UNIT_DEFINE(truck_u,
    ZX_UNIT_ATTR(labels, TEXT_ARRAY),
    ZX_UNIT_ATTR(codes, TOKEN_ARRAY),
    ZX_UNIT_ATTR(masses, REAL_ARRAY, &mass_domain),
    ZX_UNIT_ATTR(sizes, VEC2_ARRAY),
    ZX_UNIT_ATTR(points, VEC3_ARRAY),
    ZX_UNIT_ATTR(colours, VEC4_ARRAY),
    ZX_UNIT_ATTR(frames, MAT4_ARRAY),
    ZX_UNIT_ATTR(turns, QUAT_ARRAY),
    ZX_UNIT_ATTR(places, PLACEMENT_ARRAY),
    ZX_UNIT_ATTR(places_scaled, PLACEMENT_SCALE_ARRAY),
    ZX_UNIT_ATTR(places_stretched, PLACEMENT_NONUNIFORM_ARRAY),
    ZX_UNIT_ATTR(grounds, PLANE_ARRAY),
    ZX_UNIT_ATTR(reaches, SPHERE_ARRAY),
    ZX_UNIT_ATTR(boxes, AABOX_ARRAY),
    ZX_UNIT_ATTR(gears, INT_ARRAY),
    ZX_UNIT_ATTR(axles, UINT_ARRAY),
    ZX_UNIT_ATTR(lanes, INT32_ARRAY),
    ZX_UNIT_ATTR(colour_ids, UINT32_ARRAY),
    ZX_UNIT_ATTR(distances, INT64_ARRAY),
    ZX_UNIT_ATTR(odometers, UINT64_ARRAY),
    ZX_UNIT_ATTR(masks, UINT_NO_RANGE_ARRAY),
    ZX_UNIT_ATTR(lights, BOOL_ARRAY),
    ZX_UNIT_ATTR(fuels, ENUM_ARRAY, &fuel_domain),
    ZX_UNIT_ATTR(trailers, OWNED_UNIT_ARRAY),
    ZX_UNIT_ATTR(convoy, LINKED_UNIT_ARRAY));

ZX_UNIT_DEFINE(part_u,
    ZX_UNIT_ATTR(weight, REAL),
    ZX_UNIT_ATTR(inner, OWNED_UNIT),
    ZX_UNIT_ATTR(buddy, LINKED_UNIT));

// The handler tests pick material as unit_attributes[1], so a row added ahead of it would make
// them use another attribute.
ZX_UNIT_DEFINE(tied_u,
    ZX_UNIT_ATTR(before, REAL),
    ZX_UNIT_ATTR(material, RESOURCE_TIE, &material_domain),
    ZX_UNIT_ATTR(textures, RESOURCE_TIE_ARRAY));

// A parent is registered before the classes derived from it: machine_u, then vehicle_u, then
// truck_u.
void register_test_units(unit_bank_t& bank)
{
    cargo_u::register_class(bank);
    machine_u::register_class(bank);
    vehicle_u::register_class(bank);
    truck_u::register_class(bank);
    part_u::register_class(bank);
    tied_u::register_class(bank);
}

}  // namespace unit_samples
}  // namespace zelvo
