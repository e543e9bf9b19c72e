// The part units of a vehicle: engine, brakes, transmission, chassis, wheels with their two
// tyre curves, and the cab accessories.
//
// Each is pure data read from a ".kvi" file of its folder below "/def/vehicle" (the world
// controller loads them, base_ctrl_unit.h); vehicle units link to them by unit name
// (vehicle_data.h) and the driving model reads them every physics step. The attribute
// tables list the keys in the order the unit writer emits them; a key missing from a file
// keeps the default given here.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Unit "engine_data".
class engine_data_u : public unit_t {
    ZX_UNIT(engine_data_u, unit_t);

    float torque = 0.0f;               // peak torque; the driving model's curve scales it
    bool front_wheel_engine = false;   // true: the front wheels are driven, else the rear
    float game_points = 0.0f;
    float price = 0.0f;
};

// Unit "brakes_data".
class brakes_data_u : public unit_t {
    ZX_UNIT(brakes_data_u, unit_t);

    float torque = 0.0f;   // at full brake input
    float balance = 0.5f;  // share of each front wheel; each rear wheel gets 1 - balance
    float game_points = 0.0f;
    float price = 0.0f;
};

// Unit "transmission_data".
class transmission_data_u : public unit_t {
    ZX_UNIT(transmission_data_u, unit_t);

    float differential_ratio = 1.0f;  // final drive
    float rpm_limit = 2000.0f;        // engine speed limit, the target speed in first gear
    array_dyn_t<float> ratios;        // [0] reverse, [1..] the forward gears
    float game_points = 0.0f;
    float price = 0.0f;
};

// Unit "chasis_data".
class chasis_data_u : public unit_t {
    ZX_UNIT(chasis_data_u, unit_t);

    float cdrag = 0.0f;         // air drag: force = cdrag x speed^2
    float ccr = 0.0f;           // rolling resistance: force = ccr x speed
    float frontal_area = 0.0f;  // stored only
    float cfm = 0.0f;           // suspension constraint force mixing of every wheel joint
    float erp = 0.0f;           // suspension error reduction of every wheel joint
};

// Unit "pacejka_data": the seven coefficients a[0]..a[6] of one tyre curve.
class pacejka_data_u : public unit_t {
    ZX_UNIT(pacejka_data_u, unit_t);

    array_dyn_t<float> a;
};

// Unit "wheel_data": owns its two tyre curves.
class wheel_data_u : public unit_t {
    ZX_UNIT(wheel_data_u, unit_t);

    unit_base_t* pacejka_longitudinal = nullptr;  // owned pacejka_data_u
    unit_base_t* pacejka_lateral = nullptr;       // owned pacejka_data_u
    float game_points = 0.0f;
    float price = 0.0f;
};

// Unit "accessory_data": a cab accessory of the shop; nothing in the vehicle code reads it.
class accessory_data_u : public unit_t {
    ZX_UNIT(accessory_data_u, unit_t);

    float game_points = 0.0f;
    string_dyn_t ui_name;  // a localisable name
    float price = 0.0f;
};

}  // namespace zelvo

#pragma GCC visibility pop
