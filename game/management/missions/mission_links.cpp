#include "game/management/missions/mission_links.h"

#include "game/game_proc.h"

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

mission_message_box_show_fn mission_message_box_show = game_box_show;
mission_message_box_result_fn mission_message_box_result = game_box_result;

}  // namespace zelvo
