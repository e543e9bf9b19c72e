/*
 * Registers the data-only part units with the unit system through one attribute table per class,
 * and holds no logic of its own. A field is loaded through its entry here, so a new one needs both
 * a member in the header and an entry of the matching type.
 */
#include "game/vehicle/vehicle_parts.h"

namespace zelvo {

namespace {

// Shared by both curve attributes of wheel_data_u; the driving model casts those links to
// pacejka_data_u without a check of its own.
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> pacejka_domain = {&pacejka_data_u::unit_descriptor, false};

}  // namespace

ZX_UNIT_DEFINE(engine_data_u, ZX_UNIT_ATTR(torque, REAL), ZX_UNIT_ATTR(front_wheel_engine, BOOL),
               ZX_UNIT_ATTR(game_points, REAL), ZX_UNIT_ATTR(price, REAL));

ZX_UNIT_DEFINE(brakes_data_u, ZX_UNIT_ATTR(torque, REAL), ZX_UNIT_ATTR(balance, REAL),
               ZX_UNIT_ATTR(game_points, REAL), ZX_UNIT_ATTR(price, REAL));

ZX_UNIT_DEFINE(transmission_data_u, ZX_UNIT_ATTR(differential_ratio, REAL), ZX_UNIT_ATTR(rpm_limit, REAL),
               ZX_UNIT_ATTR(ratios, REAL_ARRAY), ZX_UNIT_ATTR(game_points, REAL), ZX_UNIT_ATTR(price, REAL));

ZX_UNIT_DEFINE(chasis_data_u, ZX_UNIT_ATTR(cdrag, REAL), ZX_UNIT_ATTR(ccr, REAL), ZX_UNIT_ATTR(frontal_area, REAL),
               ZX_UNIT_ATTR(cfm, REAL), ZX_UNIT_ATTR(erp, REAL));

ZX_UNIT_DEFINE(pacejka_data_u, ZX_UNIT_ATTR(a, REAL_ARRAY));

ZX_UNIT_DEFINE(wheel_data_u, ZX_UNIT_ATTR(pacejka_longitudinal, OWNED_UNIT, &pacejka_domain),
               ZX_UNIT_ATTR(pacejka_lateral, OWNED_UNIT, &pacejka_domain), ZX_UNIT_ATTR(game_points, REAL),
               ZX_UNIT_ATTR(price, REAL));

ZX_UNIT_DEFINE(accessory_data_u, ZX_UNIT_ATTR(game_points, REAL), ZX_UNIT_ATTR(ui_name, TEXT),
               ZX_UNIT_ATTR(price, REAL));

}  // namespace zelvo
