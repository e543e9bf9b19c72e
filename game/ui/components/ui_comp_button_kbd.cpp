/*
 * Adds the UI_FOCUS_STAYS bit to the blinking button's focus mode and reports its own class name.
 */
#include "game/ui/components/ui_comp_button_kbd.h"

namespace zelvo {

ui_comp_button_kbd_t::ui_comp_button_kbd_t()
{
    focus_mode |= UI_FOCUS_STAYS;
}

ui_comp_button_kbd_t::~ui_comp_button_kbd_t() = default;

const char* ui_comp_button_kbd_t::get_class_name()
{
    return "ui.comp.button.kbd";
}

}  // namespace zelvo
