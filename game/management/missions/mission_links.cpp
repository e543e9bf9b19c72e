#include "game/management/missions/mission_links.h"

#include "game/game_proc.h"
#include "game/management/mission_data_units.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// Without a game process there is no box to show, and none is open.
bool game_box_show(const string& caption, const string& text, int buttons, int default_button)
{
    game_proc_t* process = game_proc();
    return process && process->show_message_box(caption.c_str(), text.c_str(), buttons, default_button);
}

uint32_t game_box_result()
{
    const game_proc_t* process = game_proc();
    return process ? process->message_box_result() : 0;
}

}  // namespace

quest_data_u* mission_find_quest(const char* name)
{
    unit_t* unit = unit_system_t::find_unit(string(name));
    if (!unit || !unit->is_alive()) return nullptr;
    if (!unit_system_t::inherits_from(unit->get_descriptor(), &quest_data_u::unit_descriptor)) return nullptr;
    return static_cast<quest_data_u*>(unit);
}

chat_data_u* mission_random_chat(const quest_data_u* quest)
{
    const unsigned count = quest->initial_chat.count;
    if (count == 0) return nullptr;
    return static_cast<chat_data_u*>(quest->initial_chat.data[v_rand_u(count)]);
}

mission_message_box_show_fn mission_message_box_show = game_box_show;
mission_message_box_result_fn mission_message_box_result = game_box_result;

}  // namespace zelvo
