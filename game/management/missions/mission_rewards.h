// The secretary's reward lines: what the points a mission brings unlock.
//
// A thing is unlocked when the player's points before the reward stay below its
// game_points and the points after reach them (old < game_points <= new). The lines, each
// composed and then translated, come in this order: every unlocked truck of the truck
// storage ("@@ui_reward_truck@@ - <name>"); one line "@@ui_reward_acc@@" when a brake,
// engine, transmission or wheel part is unlocked, or an unlocked accessory fits the truck;
// every unlocked quest among the unfinished quests ("@@ui_reward_quest@@ - <name>"); every
// unlocked trailer of the trailer storage ("@@ui_reward_cargo@@ - <name>").
#pragma once

#include "zxcore/strings/string.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class mission_manager_u;
class model_desc_u;
class quest_point_link_t;

// Whether game_points lie in (old_points, new_points].
inline bool mission_is_unlocked(float game_points, float old_points, float new_points)
{
    return old_points < game_points && game_points <= new_points;
}

// Whether the accessory of that unit name fits the model: the name after its first "." is
// one of the model's looks when the name begins with "paint", else one of its parts. False
// without a model or a ".".
bool mission_accessory_fits(const string& unit_name, model_desc_u* model);

// Appends the lines to point from the world's storages and directories and the manager's
// unfinished quests, with the truck's model for the accessories (may be null); answers the
// number of lines.
unsigned mission_add_reward_lines(quest_point_link_t* point, const base_ctrl_u& world, const mission_manager_u& manager,
                                  model_desc_u* model, float old_points, float new_points);

}  // namespace zelvo

#pragma GCC visibility pop
