/*
 * Defines the attributes of the vehicle data units and, once they are loaded, derives wheel
 * positions, wheel radius and hook points from named locators in their models. Control starts in
 * prepare, which calls the virtual read_locators, so each kind of vehicle adds its own points
 * after the base's. Refusal is signalled through shared state: release_models clears three ties,
 * and later steps test them to see whether an earlier one gave up. A drivable unit must also pass
 * simulation_fault, which checks its linked parts for values the driving model cannot use.
 */
#include "game/vehicle/vehicle_data.h"

#include <cstdio>

#include "game/model/model_geom.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "zxcore/log/message.h"
#include "zxcore/text/path.h"

namespace zelvo {

namespace {

// A curve with fewer values is refused, which also keeps the reads of a[3] and a[4] in
// pacejka_fault inside the array.
constexpr unsigned PACEJKA_COEFFICIENTS = 7;

// The three loaders differ only in the model type they obtain; they return the common unit base so
// that the tie domains below can hold them.
unit_base_t* load_desc(const string& name)
{
    return model_desc_obtain(name);
}

unit_base_t* load_coll(const string& name)
{
    return model_coll_obtain(name);
}

unit_base_t* load_anim(const string& name)
{
    return model_anim_obtain(name);
}

// A domain names the unit type behind an attribute; those of resource ties also carry the function
// that obtains the resource by name.
const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> model_domain = {&model_desc_u::unit_descriptor, false, &load_desc};
const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> collision_domain = {&model_coll_u::unit_descriptor, false, &load_coll};
const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> anim_domain = {&model_anim_u::unit_descriptor, false, &load_anim};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> chasis_domain = {&chasis_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> brakes_domain = {&brakes_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> engine_domain = {&engine_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> transmission_domain = {&transmission_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> wheel_domain = {&wheel_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> sound_group_domain = {&sound_group_data_u::unit_descriptor, false};

// The geometry that holds the descriptor's locators: the one it holds, else the ".pmg" of
// its path, which it then holds.
model_geom_u* geometry_of(model_desc_u* desc)
{
    if (model_geom_u* held = desc->get_geometry()) return held;
    // Without an item there is no path to derive the geometry's name from. With one, a descriptor
    // at "truck.pmd" leads to "truck.pmg".
    if (!desc->item) return nullptr;
    string_dyn_t path(string(desc->item->get_name()));
    v_change_extension(&path, string(".pmg"));
    desc->set_geometry(model_geom_obtain(path));
    return desc->get_geometry();
}

// A tie can be set and still point to a unit that is not alive; has_models tests only the former.
bool is_live(const resource_tie_t<model_desc_u>& tie)
{
    return tie && tie->is_alive();
}

// Appends the positions of the locators prefix0 .. prefix5 that exist.
void read_indexed(array_dyn_t<vec3_t>* out, model_desc_u* desc, const char* prefix)
{
    // Gaps close up, so an entry's index need not match its locator's number: with 0, 1 and 3
    // present, number 3 becomes entry 2, and the count of three is then refused as odd.
    for (unsigned i = 0; i < VEHICLE_WHEEL_LOCATORS; ++i) {
        char locator[32];
        std::snprintf(locator, sizeof locator, "%s%u", prefix, i);
        vec3_t position;
        if (get_locator_position(&position, desc, string(locator))) out->append(position);
    }
}

// The reason a tyre curve cannot be simulated, or null.
const char* pacejka_fault(const unit_base_t* unit, const char* missing, const char* short_curve, const char* flat)
{
    // The caller passes the messages, so one check serves both curves and still names the one at
    // fault. The length is tested before the coefficients are read.
    if (!unit || !unit->is_alive()) return missing;
    const array_dyn_t<float>& a = static_cast<const pacejka_data_u*>(unit)->a;
    if (a.count < PACEJKA_COEFFICIENTS) return short_curve;
    if (a.data[3] == 0.0f || a.data[4] == 0.0f) return flat;
    return nullptr;
}

// A link to a unit that is no longer alive counts as missing too.
bool is_missing(const unit_base_t* link)
{
    return !link || !link->is_alive();
}

}  // namespace

bool get_locator_position(vec3_t* out, model_desc_u* desc, const string& name)
{
    if (!desc) return false;
    model_geom_u* geometry = geometry_of(desc);
    if (!geometry) return false;
    const int locator = geometry->find_locator(name);
    pmg_locator_placement_t placement;
    // The sign is tested before the cast, as -1 would turn into index 4294967295. The placement
    // goes to a local first, so a failure leaves the caller's value as it was, and several callers
    // rely on that for their defaults.
    if (locator < 0 || !geometry->get_locator(uint32_t(locator), &placement)) return false;
    *out = vec3_t(placement.position[0], placement.position[1], placement.position[2]);
    return true;
}

// The wheel positions, wheel radius and hook are attributes, yet read_locators overwrites them
// from the models, so a value given in the unit does not survive a successful prepare.
ZX_UNIT_DEFINE(base_vehicle_data_u, ZX_UNIT_ATTR(name, TEXT), ZX_UNIT_ATTR(preview, TEXT),
               ZX_UNIT_ATTR(model, RESOURCE_TIE, &model_domain), ZX_UNIT_ATTR(low_model, RESOURCE_TIE, &model_domain),
               ZX_UNIT_ATTR(look_name, TEXT), ZX_UNIT_ATTR(variant_name, TEXT),
               ZX_UNIT_ATTR(collision, RESOURCE_TIE, &collision_domain),
               ZX_UNIT_ATTR(rwheel_model, RESOURCE_TIE, &model_domain), ZX_UNIT_ATTR(wheel_mass, REAL),
               ZX_UNIT_ATTR(rwheel_positions, VEC3_ARRAY), ZX_UNIT_ATTR(wheel_radius, REAL),
               ZX_UNIT_ATTR(thook_position, VEC3), ZX_UNIT_ATTR(game_points, REAL));

// The vehicle class is named separately because its key, "class", is a reserved word in C++ and
// cannot be a member's name.
ZX_UNIT_DEFINE(driveable_vehicle_data_u, ZX_UNIT_ATTR(fwheel_model, RESOURCE_TIE, &model_domain),
               ZX_UNIT_ATTR(interior_model, RESOURCE_TIE, &model_domain),
               ZX_UNIT_ATTR(interior_hood_model, RESOURCE_TIE, &model_domain),
               ZX_UNIT_ATTR(toy_model, RESOURCE_TIE, &model_domain),
               ZX_UNIT_ATTR(wiper_model, RESOURCE_TIE, &model_domain),
               ZX_UNIT_ATTR(wheel_anim, RESOURCE_TIE, &anim_domain), ZX_UNIT_ATTR(wiper_anim, RESOURCE_TIE, &anim_domain),
               ZX_UNIT_ATTR(exterior_wiper_anim, RESOURCE_TIE, &anim_domain),
               ZX_UNIT_ATTR(chasis_data, LINKED_UNIT, &chasis_domain),
               ZX_UNIT_ATTR(brakes_data, LINKED_UNIT, &brakes_domain),
               ZX_UNIT_ATTR(engine_data, LINKED_UNIT, &engine_domain),
               ZX_UNIT_ATTR(transmission_data, LINKED_UNIT, &transmission_domain),
               ZX_UNIT_ATTR(wheel_data, LINKED_UNIT, &wheel_domain),
               ZX_UNIT_ATTR(sdata_int, LINKED_UNIT, &sound_group_domain),
               ZX_UNIT_ATTR(sdata_ext, LINKED_UNIT, &sound_group_domain),
               ZX_UNIT_ATTR(fwheel_positions, VEC3_ARRAY), ZX_UNIT_ATTR_NAMED("class", vehicle_class, UINT32),
               ZX_UNIT_ATTR(interior_toy, VEC3), ZX_UNIT_ATTR(driver_pos, VEC3),
               ZX_UNIT_ATTR(interior_mirror_left, VEC3_ARRAY), ZX_UNIT_ATTR(interior_mirror_right, VEC3_ARRAY),
               ZX_UNIT_ATTR(camera_Z_coef, REAL), ZX_UNIT_ATTR(camera_Y_ofs, REAL));

ZX_UNIT_DEFINE(trailer_vehicle_data_u, ZX_UNIT_ATTR(mass, REAL), ZX_UNIT_ATTR(fragility, REAL));

void base_vehicle_data_u::prepare()
{
    // A unit that lacks one of the three ties loses the other two as well, without a message from
    // here. The call is virtual and reaches the derived readers.
    if (has_models())
        read_locators();
    else
        release_models();
}

// Clears just the ties that has_models tests, which is what marks a unit as refused; the remaining
// ties and the links stay set.
void base_vehicle_data_u::release_models()
{
    model.reset();
    collision.reset();
    rwheel_model.reset();
}

void base_vehicle_data_u::read_locators()
{
    // Emptied first, so that preparing a unit again does not add its wheels twice.
    rwheel_positions.resize(0);
    if (!is_live(model)) {
        release_models();
        return;
    }
    read_indexed(&rwheel_positions, model.get(), "wheel_r_");
    const size_t count = rwheel_positions.count;
    // Two wheels make one axle, hence at least 2 and an even number: 2, 4 or 6 pass, while 3 and 5
    // are refused below.
    if (count < 2) {
        release_models();
        error("Not enough (%zu) rear wheels in model %s.", count, name.c_str());
        return;
    }
    if (count % 2 != 0) {
        release_models();
        error("Odd number (%zu) of rear wheels in model %s.", count, name.c_str());
        return;
    }
    // A missing trailer hook is no failure, unlike the wheels and the radius: the default point
    // takes its place.
    if (!get_locator_position(&thook_position, model.get(), string("hook_t"))) thook_position = VEHICLE_DEFAULT_HOOK;
    vec3_t bb;
    if (!is_live(rwheel_model) || !get_locator_position(&bb, rwheel_model.get(), string("bb"))) {
        release_models();
        error("Missing bb bone in wheel. Model: %s.", name.c_str());
        return;
    }
    // The "bb" locator's z is taken as the radius: a point at (0.2, 0.5, 0.5) gives 0.5.
    wheel_radius = bb.z;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(wheel_radius > 0.0f)) {
        release_models();
        error("Wheel radius of model %s is not positive.", name.c_str());
    }
}

void driveable_vehicle_data_u::prepare()
{
    base_vehicle_data_u::prepare();
    // Tested even if the base has already refused the unit, so a unit lacking several models can
    // log two messages.
    if (!fwheel_model) {
        release_models();
        error("Unable to load front wheel model for vehicle: %s", name.c_str());
        return;
    }
    // Stops here for a refused unit, so that its simulation faults are not logged on top of the
    // first reason.
    if (!has_models()) return;
    const char* fault = simulation_fault();
    if (*fault) {
        release_models();
        error("Vehicle %s cannot be simulated: %s", name.c_str(), fault);
    }
}

const char* driveable_vehicle_data_u::simulation_fault() const
{
    // The links come first because the checks below dereference two of them. The first fault found
    // is returned, so a unit with several shows them one at a time as they are mended.
    if (is_missing(chasis_data)) return "no chasis_data";
    if (is_missing(brakes_data)) return "no brakes_data";
    if (is_missing(engine_data)) return "no engine_data";
    if (is_missing(transmission_data)) return "no transmission_data";
    if (is_missing(wheel_data)) return "no wheel_data";
    const wheel_data_u* wheels = static_cast<const wheel_data_u*>(wheel_data);
    if (const char* fault = pacejka_fault(wheels->pacejka_longitudinal, "no pacejka_longitudinal",
                                          "pacejka_longitudinal has fewer than seven coefficients",
                                          "pacejka_longitudinal has a[3] or a[4] zero"))
        return fault;
    if (const char* fault = pacejka_fault(wheels->pacejka_lateral, "no pacejka_lateral",
                                          "pacejka_lateral has fewer than seven coefficients",
                                          "pacejka_lateral has a[3] or a[4] zero"))
        return fault;
    const transmission_data_u* transmission = static_cast<const transmission_data_u*>(transmission_data);
    if (transmission->differential_ratio == 0.0f) return "differential_ratio is zero";
    // Entry 0 is not a forward gear, so one forward gear needs two entries. The loop starts at 1
    // and leaves entry 0 unchecked: ratios {0, 3.5} pass, {3.5, 0} do not.
    if (transmission->ratios.count < 2) return "no forward gear";
    for (unsigned gear = 1; gear < transmission->ratios.count; ++gear)
        if (transmission->ratios.data[gear] == 0.0f) return "a forward ratio is zero";
    return "";
}

void driveable_vehicle_data_u::read_locators()
{
    // Emptied before the base runs, so that a unit refused there does not keep front wheels from
    // an earlier call.
    fwheel_positions.resize(0);
    base_vehicle_data_u::read_locators();
    // The base resets the model when it refuses the unit, so a null here means the reason has been
    // dealt with already.
    if (!model) return;
    if (!is_live(model)) {
        release_models();
        return;
    }
    // The result is ignored on purpose: without the locator, driver_pos keeps the value the unit's
    // attribute gave it.
    get_locator_position(&driver_pos, model.get(), string("driver"));
    read_indexed(&fwheel_positions, model.get(), "wheel_f_");
    const size_t count = fwheel_positions.count;
    if (count < 2) {
        release_models();
        error("Not enough (%zu) front wheels in model %s.", count, name.c_str());
        return;
    }
    if (count % 2 != 0) {
        release_models();
        error("Odd number (%zu) of front wheels in model %s.", count, name.c_str());
        return;
    }
    // Runs last, on a unit whose wheels have passed; nothing missing in the cab refuses the
    // vehicle.
    read_interior_locators();
}

void driveable_vehicle_data_u::read_interior_locators()
{
    // The interior is optional; without one, the toy point and both mirror arrays keep their
    // present values.
    if (!interior_model) return;
    model_desc_u* interior = interior_model.get();
    get_locator_position(&interior_toy, interior, string("toy"));
    interior_mirror_left.resize(0);
    interior_mirror_right.resize(0);
    // A missing point is stored as zero rather than skipped, so entry k always belongs to locator
    // k and each mirror has exactly four points, unlike the wheel lists.
    for (unsigned k = 0; k < 4; ++k) {
        char left[16], right[16];
        std::snprintf(left, sizeof left, "mirror_l%u", k);
        std::snprintf(right, sizeof right, "mirror_r%u", k);
        vec3_t point(0.0f, 0.0f, 0.0f);
        if (!get_locator_position(&point, interior, string(left))) point = vec3_t(0.0f, 0.0f, 0.0f);
        interior_mirror_left.append(point);
        point = vec3_t(0.0f, 0.0f, 0.0f);
        if (!get_locator_position(&point, interior, string(right))) point = vec3_t(0.0f, 0.0f, 0.0f);
        interior_mirror_right.append(point);
    }
}

void trailer_vehicle_data_u::read_locators()
{
    base_vehicle_data_u::read_locators();
    // The base may have refused the unit and reset its model, in which case there is nothing to
    // look up and no second message is wanted.
    if (!has_models()) return;
    // There is no default for this hook, unlike the one at the rear: a trailer without it is
    // refused.
    if (!get_locator_position(&hook_position, model.get(), string("hook"))) {
        release_models();
        error("Missing hook locator in model %s.", name.c_str());
    }
}

}  // namespace zelvo
