/*
 * Makes items from map type codes by searching a table for the code's descriptor and asking the
 * default unit system for a unit of that class. item_create searches the built-in table through
 * item_create_from, which takes any table; node_create needs no search because it names its class
 * directly. A code without a usable row is reported and gives null.
 */
#include "game/world/items/item_factory.h"

#include "game/world/buildings/buildings_item.h"
#include "game/world/items/kdop_item.h"
#include "game/world/models/model_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The type codes that name a class, each bound to its descriptor by the code that builds
// the class; a row without a descriptor is refused.
const item_type_row_t item_type_rows[] = {
    {ITEM_TYPE_BUILDINGS, &buildings_item_u::unit_descriptor},
    {ITEM_TYPE_ROAD, &road_item_u::unit_descriptor},
    {ITEM_TYPE_PREFAB, &prefab_item_u::unit_descriptor},
    {ITEM_TYPE_MODEL, &model_item_u::unit_descriptor},
    {ITEM_TYPE_MISSION_POINT, &mission_point_item_u::unit_descriptor},
    {ITEM_TYPE_SERVICES, &services_item_u::unit_descriptor},
    {ITEM_TYPE_CUT_PLANE, &cut_plane_item_u::unit_descriptor},
    {ITEM_TYPE_MOVER, &mover_item_u::unit_descriptor},
    {ITEM_TYPE_NO_WEATHER, &no_weather_item_u::unit_descriptor},
    {ITEM_TYPE_CITY, &city_item_u::unit_descriptor},
    {ITEM_TYPE_QUEST_POINT, &quest_point_item_u::unit_descriptor},
};

}  // namespace

kdop_item_u* item_create_from(const item_type_row_t* rows, unsigned count, uint32_t code)
{
    for (unsigned i = 0; i < count; ++i) {
        // A matching row without a descriptor is passed over and the search goes on. With the rows
        // {2, null} and {3, X}, code 3 makes an X, while code 2 runs off the end and is reported.
        if (rows[i].code != code || !rows[i].descriptor) continue;
        unit_base_t* unit = unit_system_t::create_unit(unit_system_t::get_default(), *rows[i].descriptor);
        // The cast is not checked at run time, so each descriptor in a table must belong to a
        // class derived from kdop_item_u.
        return static_cast<kdop_item_u*>(unit);
    }
    // The report carries the fixed text "unknown fn" where a function name would go, and the
    // factory's tests match that text.
    v_abort_fail("Unsupported item type !", __FILE__, __LINE__, "unknown fn");
    return nullptr;
}

kdop_item_u* item_create(uint32_t code)
{
    // The row count is taken from the array itself, so a new row needs no second change here.
    return item_create_from(item_type_rows, sizeof item_type_rows / sizeof item_type_rows[0], code);
}

node_item_u* node_create()
{
    return static_cast<node_item_u*>(unit_system_t::create_unit(unit_system_t::get_default(), node_item_u::unit_descriptor));
}

}  // namespace zelvo
