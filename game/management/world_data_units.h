// Named world data kept in unit files: cities, roads and the drivers the player can hire.
//
// City and road units are loaded by the world resource server from "/def/city" and
// "/def/road" (resource_server_unit.h); driver units by the world controller from
// "/def/driver". A hired driver earns money while the game runs: update draws his
// deliveries from a generator of his own, so every driver unit draws the same sequence.
#pragma once

#include <cstdint>

#include "zxcore/runtime/randomizer.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class c_item_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class "city_data". Destroying it releases its shadow map item.
class city_data_u : public unit_t {
    ZX_UNIT(city_data_u, unit_t);

    ~city_data_u() override;
    // After the unit system's own step: a non-empty shadow_map obtains that item of the
    // memory manager without loading it (kind 1) and holds it, replacing an earlier one.
    bool _call_post_load() override;

    string_dyn_t city_name;
    bool ui_map_up = true;
    string_dyn_t shadow_map;  // a resource path

    c_item_t* shadow_map_item = nullptr;  // one reference; null until loaded, none in a clone

private:
    void release_shadow_map();
};

// Class "road_data": one named road; the server keeps them sorted by id.
class road_data_u : public unit_t {
    ZX_UNIT(road_data_u, unit_t);

    string_dyn_t road_name;
    string_dyn_t ui_name;
    uint32_t id = 0;
};

// The delivery interval of a driver: r x 2700 + 1200 seconds for a draw r in [0, 1).
inline constexpr float DRIVER_INTERVAL_RANGE_S = 2700.0f;
inline constexpr float DRIVER_INTERVAL_MIN_S = 1200.0f;
// The money of one delivery before damage: r x 9000 + 800.
inline constexpr float DRIVER_MONEY_RANGE = 9000.0f;
inline constexpr float DRIVER_MONEY_MIN = 800.0f;
// The damage of a delivery: r x (1 - 0.01 x game_points) x money x 0.3.
inline constexpr float DRIVER_DAMAGE_SHARE = 0.3f;

// Class "driver_data". The timer, the interval and the generator are not attributes and
// are never saved: a driver made anew starts with a freshly drawn interval.
class driver_data_u : public unit_t {
    ZX_UNIT(driver_data_u, unit_t);

    // Draws the first interval from the generator's first value.
    explicit driver_data_u(unit_system_t* system);

    // Once a frame for a hired driver, dt the frame time in seconds. When the timer
    // reaches the interval it restarts, a new interval and the delivery's money are
    // drawn; with a truck in the current controller its damage is drawn too (paying it to
    // the truck comes with the truck). Without a truck the money is lost.
    void update(float dt);

    string_dyn_t driver_name;
    float game_points = 0.0f;

    float delivery_timer = 0.0f;     // seconds since the last delivery
    float delivery_interval = 0.0f;  // seconds between the last delivery and the next
    float last_money = 0.0f;         // the money drawn for the last delivery, before damage
    float last_damage = 0.0f;        // its damage; 0 when no truck took it
    randomizer_t generator;          // default seed
};

// A colour of components in 0 to 1 (not clamped), each times 255 rounded to the nearest
// integer: r in bits 0-7, g in 8-15, b in 16-23, bits 24-31 zero.
uint32_t pack_rgb(float r, float g, float b);

}  // namespace zelvo

#pragma GCC visibility pop
