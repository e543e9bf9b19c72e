// The common input line: an input line whose style and caret come from a look template.
//
// A window gives the line a template number (`look`) of "/def/ui/inp.def"; the template's
// "style" (markup with one "%s" for the text) and "cursor" replace the line's, "width" and
// "height" fix its size, and at initialisation only its "limit" and "keep_input" set those
// members. Without a template the line keeps the plain style "%s" and the caret "_". A
// change of look is applied in the next frame. Registered as "ui.comp.common.inputline".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_input.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_inputline_t
    : public ui_common_component_t<ui_comp_inputline_t, ui_comp_common_inputline_t, UI_TEMPLATE_FIXES_SIZE> {
    ZX_EVALUES(ui_comp_common_inputline_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/inp.def";

    ui_comp_common_inputline_t();
    ~ui_comp_common_inputline_t() override;

    // The common levels, and at level 0 then the template's limit and keep_input taken.
    int init(int level) override;

    // Sets the size flags, the fixed size, the style and the caret from template look.
    void apply();

    int32_t look = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;

private:
    void take_initial_keys();
};

}  // namespace zelvo

#pragma GCC visibility pop
