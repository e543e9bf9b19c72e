/*
 * Registers the attributes of the city, road and driver units and gives the city and driver units
 * their behaviour. A city holds one reference to its shadow map item, taken after loading and
 * given up through one helper wherever the unit ends. A driver adds up frame time and draws each
 * delivery's values from its own generator, so the order of the draws decides what every later
 * delivery gets.
 */
#include "game/management/world_data_units.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(city_data_u,
    ZX_UNIT_ATTR(city_name, TEXT),
    ZX_UNIT_ATTR(ui_map_up, BOOL),
    ZX_UNIT_ATTR(shadow_map, TEXT));

ZX_UNIT_DEFINE(road_data_u,
    ZX_UNIT_ATTR(road_name, TEXT),
    ZX_UNIT_ATTR(ui_name, TEXT),
    ZX_UNIT_ATTR(id, UINT32));

ZX_UNIT_DEFINE(driver_data_u,
    ZX_UNIT_ATTR(driver_name, TEXT),
    ZX_UNIT_ATTR(game_points, REAL));

namespace {

// The memory manager's request kind that finds or creates an item without loading it.
constexpr unsigned ITEM_UNLOADED = 1;

}  // namespace

city_data_u::~city_data_u()
{
    release_shadow_map();
}

void city_data_u::destroy()
{
    release_shadow_map();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void city_data_u::release_shadow_map()
{
    // The pointer is cleared here, so the destructor can call this again after destroy without a
    // second release.
    c_item_t* item = shadow_map_item;
    shadow_map_item = nullptr;
    if (item) item->release();
}

bool city_data_u::_call_post_load()
{
    if (!unit_parent_t::_call_post_load()) return false;
    if (shadow_map.length() == 0) return true;
    c_item_t* item = engine_api_table._mm_obtain_resource(ITEM_UNLOADED, shadow_map, nullptr, 0);
    if (item) item->add_ref();
    // The new reference is taken before the old one goes: on a repeated load both may be the same
    // item, which must not lose its last reference in between.
    release_shadow_map();
    shadow_map_item = item;
    return true;
}

driver_data_u::driver_data_u(unit_system_t* system) : unit_t(system)
{
    delivery_interval = generator.rand() * DRIVER_INTERVAL_RANGE_S + DRIVER_INTERVAL_MIN_S;
}

void driver_data_u::update(float dt)
{
    delivery_timer += dt;
    if (delivery_timer < delivery_interval) return;
    delivery_timer = 0.0f;
    delivery_interval = generator.rand() * DRIVER_INTERVAL_RANGE_S + DRIVER_INTERVAL_MIN_S;
    last_damage = 0.0f;
    last_money = generator.rand() * DRIVER_MONEY_RANGE + DRIVER_MONEY_MIN;
    base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller());
    if (!controller || !controller->get_game_actor()) return;
    // The damage is drawn only for a delivery that reaches a truck.
    last_damage = generator.rand() * (1.0f - 0.01f * game_points) * last_money * DRIVER_DAMAGE_SHARE;
}

uint32_t pack_rgb(float r, float g, float b)
{
    // The mask wraps instead of clamping: 2.0 gives 510, stored as 254.
    const auto channel = [](float value) { return static_cast<uint32_t>(std::lround(value * 255.0f)) & 0xFFu; };
    return channel(r) | channel(g) << 8 | channel(b) << 16;
}

}  // namespace zelvo
