/*
 * Collects what a rise in points unlocks and writes it onto a quest point as text. The two totals
 * become one points_range_t, which is passed over the trucks, parts, accessories, unfinished
 * quests and trailers in turn. Trucks, quests and trailers get a line apiece, while parts and
 * accessories are searched just until one matches. The helpers share the quest point and one
 * counter through pointers, and nothing is kept between calls.
 */
#include "game/management/missions/mission_rewards.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/model/model_desc.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/text/name_token.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {

namespace {

// With totals 10 and 15 a thing at 15 unlocks, while one at 10 does not, since it was reached
// earlier. Equal totals unlock nothing.
struct points_range_t {
    float old_points;
    float new_points;

    bool unlocks(float game_points) const { return mission_is_unlocked(game_points, old_points, new_points); }
};

// Appends the key, followed by " - " and the name when one is given, translated.
void add_line(quest_point_link_t* point, const string& key, const string* name, unsigned* count)
{
    string_dyn_t line(key);
    if (name) {
        line += string(" - ");
        line += *name;
    }
    point->add_reward_line(string(lcl_translate(line.c_str(), nullptr, 0)));
    ++*count;
}

void add_vehicle_lines(quest_point_link_t* point, const vehicle_storage_u* storage, const char* key,
                       const points_range_t& range, unsigned* count)
{
    if (!storage) return;
    for (unit_base_t* unit : storage->vehicles) {
        // The cast is unchecked, so the storage must hold vehicle data; a null entry stays null
        // and is skipped.
        const base_vehicle_data_u* vehicle = static_cast<const base_vehicle_data_u*>(unit);
        if (vehicle && range.unlocks(vehicle->game_points)) add_line(point, string(key), &vehicle->name, count);
    }
}

// PART must be the real type of the units in the list, as static_cast does not check it. The
// search stops at the first hit because the caller needs just a yes or no.
template <class PART>
bool any_part_unlocked(const owned_units_t& parts, const points_range_t& range)
{
    for (const unit_base_t* unit : parts) {
        const PART* part = static_cast<const PART*>(unit);
        if (part && range.unlocks(part->game_points)) return true;
    }
    return false;
}

// Without a model no accessory fits, so the answer is false whatever the points.
bool any_accessory_unlocked(const owned_units_t& accessories, model_desc_u* model, const points_range_t& range)
{
    for (const unit_base_t* unit : accessories) {
        const accessory_data_u* accessory = static_cast<const accessory_data_u*>(unit);
        if (!accessory || !range.unlocks(accessory->game_points)) continue;
        string_dyn_t name;
        if (accessory->get_name(&name) && mission_accessory_fits(name, model)) return true;
    }
    return false;
}

bool model_has_look(model_desc_u* model, uint64_t token)
{
    const uint32_t looks = model->get_look_count();
    for (uint32_t i = 0; i < looks; ++i)
        if (model->get_look_name(i) == token) return true;
    return false;
}

}  // namespace

bool mission_accessory_fits(const string& unit_name, model_desc_u* model)
{
    if (!model) return false;
    const char* text = unit_name.c_str();
    const char* dot = text;
    while (*dot && *dot != '.') ++dot;
    if (!*dot) return false;
    // The first dot alone splits the name: "bumper.front.left" asks for the part "front.left",
    // "paint.red" for the look "red".
    const string rest(dot + 1);
    if (unit_name.compare(string("paint"), 5) == 0) {
        uint64_t token = 0;
        // A name ending at its dot, such as "paint.", has no look to search for and fits nothing.
        return string_to_token(&token, rest) && !rest.is_empty() && model_has_look(model, token);
    }
    model_geom_u* geometry = model->get_geometry();
    // Index 0 is a part too, so a negative result is what means not found.
    return geometry && geometry->find_part(rest) >= 0;
}

unsigned mission_add_reward_lines(quest_point_link_t* point, const base_ctrl_u& world, const mission_manager_u& manager,
                                  model_desc_u* model, float old_points, float new_points)
{
    if (!point) return 0;
    const points_range_t range{old_points, new_points};
    unsigned count = 0;
    add_vehicle_lines(point, world.truck_storage, "@@ui_reward_truck@@", range, &count);
    // The checks run left to right and stop at the first hit, so ten unlocked parts still make one
    // line.
    if (any_part_unlocked<brakes_data_u>(world.brakes, range) || any_part_unlocked<engine_data_u>(world.engines, range) ||
        any_part_unlocked<transmission_data_u>(world.transmissions, range) ||
        any_part_unlocked<wheel_data_u>(world.wheels, range) || any_accessory_unlocked(world.accessories, model, range))
        add_line(point, string("@@ui_reward_acc@@"), nullptr, &count);
    for (unit_base_t* unit : manager.unfinished_quests) {
        const quest_data_u* quest = static_cast<const quest_data_u*>(unit);
        if (quest && range.unlocks(quest->game_points)) add_line(point, string("@@ui_reward_quest@@"), &quest->name, &count);
    }
    add_vehicle_lines(point, world.trailer_storage, "@@ui_reward_cargo@@", range, &count);
    return count;
}

}  // namespace zelvo
