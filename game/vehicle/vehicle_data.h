// The vehicle data units: what a truck, an AI car or a trailer is made of.
//
// A vehicle unit names its models (resource ties to ".pmd", ".pmc" and ".pma" files) and,
// for a drivable vehicle, links by unit name to its part and sound units (vehicle_parts.h,
// vehicle_sound_data.h). `prepare` reads from the models' locators what the driving model
// needs: the wheel positions, the wheel radius, the trailer hook, the driver's and the cab's
// points. A unit whose data is incomplete or cannot be simulated is refused by releasing its
// model, collision and rear wheel model ties; callers test those three to know the outcome
// (the vehicle storages drop such units, vehicle_storage.h). Vehicles clone the unit they
// are set up with: the clone shares the ties and links and owns copies of nested units.
//
// Locators are named points of a model; an indexed name is the prefix and the decimal
// index ("wheel_r_0"). Indices 0 to 5 are tried in order, a missing one skipped.
#pragma once

#include "game/model/model_anim.h"
#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The unit name of the truck a new game starts with (the sample truck).
inline constexpr char VEHICLE_INITIAL_TRUCK[] = "vehicle.t1";
// The wheel locators tried of each kind: indices 0 to 5.
inline constexpr unsigned VEHICLE_WHEEL_LOCATORS = 6;
// The hook position of a model without "hook_t".
inline constexpr vec3_t VEHICLE_DEFAULT_HOOK(0.0f, 1.0f, 5.0f);

// Writes the position of the descriptor's locator of that name (the first three floats of
// its placement) to out: true. False, out untouched, when the descriptor is null or its
// model has no such locator. The descriptor keeps the geometry it reads from.
bool get_locator_position(vec3_t* out, model_desc_u* desc, const string& name);

// Unit "base_vehicle_data", not registered: the part of every vehicle unit.
class base_vehicle_data_u : public unit_t {
    ZX_UNIT(base_vehicle_data_u, unit_t);

    // When model, collision and rwheel_model are all set, read_locators; otherwise
    // release_models. Run by the storages right after loading.
    virtual void prepare();
    // The rear wheels and the wheel radius: rwheel_positions is emptied, then holds every
    // "wheel_r_" locator (at least 2, an even number); thook_position is "hook_t" or
    // (0, 1, 5); wheel_radius is the z of the rear wheel model's "bb", which must be above
    // 0. Failures are logged with the unit's name and release the models.
    virtual void read_locators();
    // Drops the model, collision and rwheel_model ties.
    void release_models();
    // Whether model, collision and rwheel_model are all set: the unit is usable.
    bool has_models() const { return model && collision && rwheel_model; }

    string_dyn_t name;  // display name; the name in the messages
    string_dyn_t preview;
    resource_tie_t<model_desc_u> model;
    resource_tie_t<model_desc_u> low_model;
    string_dyn_t look_name = "default";
    string_dyn_t variant_name = "default";
    resource_tie_t<model_coll_u> collision;
    resource_tie_t<model_desc_u> rwheel_model;
    float wheel_mass = 1.0f;
    array_dyn_t<vec3_t> rwheel_positions;
    float wheel_radius = 0.0f;
    vec3_t thook_position = vec3_t(0.0f, 0.0f, 0.0f);
    float game_points = 0.0f;
};

// Unit "driveable_vehicle_data": a truck or an AI car.
class driveable_vehicle_data_u : public base_vehicle_data_u {
    ZX_UNIT(driveable_vehicle_data_u, base_vehicle_data_u);

    // The base's prepare; then a unit without fwheel_model is refused ("Unable to load front
    // wheel model for vehicle: %s"), and so is one the driving model cannot simulate
    // ("Vehicle %s cannot be simulated: %s" with the reason): a missing part link, a tyre
    // curve missing, with fewer than seven coefficients or with a[3] or a[4] zero, no
    // forward gear, or a zero forward or differential ratio.
    void prepare() override;
    // The base's, then driver_pos from "driver" (kept when missing), fwheel_positions
    // emptied and filled from the "wheel_f_" locators (at least 2, an even number), then
    // read_interior_locators.
    void read_locators() override;
    // From the interior model, when set: interior_toy from "toy" (kept when missing); the
    // two mirror arrays four points each, "mirror_l0".."mirror_l3" and "mirror_r0".."mirror_r3",
    // a missing point (0, 0, 0).
    void read_interior_locators();

    resource_tie_t<model_desc_u> fwheel_model;
    resource_tie_t<model_desc_u> interior_model;
    resource_tie_t<model_desc_u> interior_hood_model;
    resource_tie_t<model_desc_u> toy_model;
    resource_tie_t<model_desc_u> wiper_model;
    resource_tie_t<model_anim_u> wheel_anim;
    resource_tie_t<model_anim_u> wiper_anim;
    resource_tie_t<model_anim_u> exterior_wiper_anim;
    unit_base_t* chasis_data = nullptr;        // linked chasis_data_u
    unit_base_t* brakes_data = nullptr;        // linked brakes_data_u
    unit_base_t* engine_data = nullptr;        // linked engine_data_u
    unit_base_t* transmission_data = nullptr;  // linked transmission_data_u
    unit_base_t* wheel_data = nullptr;         // linked wheel_data_u
    unit_base_t* sdata_int = nullptr;          // linked sound_group_data_u, inside the cab
    unit_base_t* sdata_ext = nullptr;          // linked sound_group_data_u, outside
    array_dyn_t<vec3_t> fwheel_positions;
    uint32_t vehicle_class = 0;  // key "class"
    vec3_t interior_toy = vec3_t(0.0f, 0.0f, 0.0f);
    vec3_t driver_pos = vec3_t(0.0f, 0.0f, 0.0f);
    array_dyn_t<vec3_t> interior_mirror_left;
    array_dyn_t<vec3_t> interior_mirror_right;
    float camera_Z_coef = 1.0f;  // distance factor of the chase view
    float camera_Y_ofs = 0.0f;   // height offset of the chase view

    // Why the driving model could not simulate the unit ("" when it can): the vehicles
    // ask it again of data that has not passed prepare.
    const char* simulation_fault() const;
};

// Unit "trailer_vehicle_data".
class trailer_vehicle_data_u : public base_vehicle_data_u {
    ZX_UNIT(trailer_vehicle_data_u, base_vehicle_data_u);

    // The base's, then hook_position from "hook" ("Missing hook locator in model %s."
    // refuses the unit).
    void read_locators() override;

    vec3_t hook_position = vec3_t(0.0f, 0.0f, 0.0f);  // not an attribute
    float mass = 0.0f;                                 // read by the player's trailer's drag
    float fragility = 0.0f;                            // how fast the load takes damage
};

}  // namespace zelvo

#pragma GCC visibility pop
