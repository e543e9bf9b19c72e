#include "game/management/missions/mission_links.h"

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// The game process has no message box of its own yet: the question is logged and answered
// as closed, so that the mission that asked ends instead of waiting.
bool game_box_show(const string& text, const string& caption, int, int)
{
    error("[game] no message box to ask \"%s\" (%s)", caption.c_str(), text.c_str());
    return false;
}

int game_box_result()
{
    return 0;
}

}  // namespace

mission_message_box_show_fn mission_message_box_show = game_box_show;
mission_message_box_result_fn mission_message_box_result = game_box_result;

}  // namespace zelvo
