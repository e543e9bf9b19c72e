/*
 * Names, steps and applies the joystick chosen in the option i_joystick1, where -1 means keyboard
 * only. A step stores the option first and then has the current truck set up its controls.
 */
#include "game/ui/menus/ui_options_controls.h"

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/ui/menus/ui_options_submenu.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {

namespace {

constexpr int NAME_BUFFER_SIZE = 1024;

}  // namespace

std::string ui_controls_joystick_name(int joystick)
{
    // Zero-filled, so a joystick out of range or a missing engine function gives an empty name.
    char name[NAME_BUFFER_SIZE] = {};
    if (joystick >= 0 && joystick < static_cast<int>(INP_MAX_JOYSTICKS) && engine_api_table.inp_joy_get_name)
        engine_api_table.inp_joy_get_name(static_cast<int>(INP_TRIGGER_JOYSTICK) + joystick, name, NAME_BUFFER_SIZE);
    name[NAME_BUFFER_SIZE - 1] = '\0';
    return name;
}

std::string ui_controls_active_label()
{
    const int joystick = ui_option_get_int("i_joystick1");
    if (joystick == -1) return "@@ui_keyboard_only@@";
    return "@@ui_keyboard@@ + " + ui_controls_joystick_name(joystick);
}

void ui_controls_changed()
{
    // The cast gives null for another kind of controller, and then nothing is set up.
    base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller());
    if (game_actor_u* truck = controller ? controller->get_game_actor() : nullptr) truck->setup_controls();
}

void ui_controls_step_active_joystick(bool up)
{
    const int count = engine_api_table.inp_joy_get_count ? engine_api_table.inp_joy_get_count() : 0;
    int joystick = ui_option_get_int("i_joystick1");
    if (!up) {
        // Steps stop at both ends without wrapping: with two joysticks, up goes -1, 0, 1 and stays
        // at 1.
        if (joystick != -1) --joystick;
    } else if (joystick + 1 < count) {
        ++joystick;
    }
    ui_option_set_int("i_joystick1", joystick);
    ui_controls_changed();
}

}  // namespace zelvo
