// The key button: a blinking button that keeps the focus when a pointer press or move lands
// outside it, so that a handler can wait with it focused for a key or a mouse button to
// bind. Registered as "ui.comp.button.kbd".
#pragma once

#include "game/ui/components/ui_comp_button_blinking.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_button_kbd_t : public ui_comp_button_blinking_t {
public:
    // The blinking button's construction, then the focus made to stay (UI_FOCUS_STAYS).
    ui_comp_button_kbd_t();
    ~ui_comp_button_kbd_t() override;

    // "ui.comp.button.kbd".
    const char* get_class_name() override;
};

}  // namespace zelvo

#pragma GCC visibility pop
