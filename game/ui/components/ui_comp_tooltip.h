// The game's tooltip: a text that keeps its laid-out text on the reference screen.
//
// Each time its layer is rebuilt, the tooltip measures its layout and shifts it so that it
// does not stick out of the reference area (1024 x 768): to the right when it sticks out
// on the left, else to the left when it sticks out on the right, and likewise for the two
// y edges; when both edges of an axis stick out, only the first rule applies. The shift
// is rounded to whole output pixels of the UI's window, so that the text stays sharp, and
// a shift that is no longer needed is taken back. Registered as "ui.comp.tooltip".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_comp_text.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_tooltip_t : public ui_comp_text_t {
public:
    ui_comp_tooltip_t();
    ~ui_comp_tooltip_t() override;

    // While shown: the shift computed anew and applied to the layout, then the text's own
    // recording.
    void pml_precache() override;

    // The shift now applied to the layout, reference units.
    float shift_x = 0.0f;
    float shift_y = 0.0f;

private:
    void update_shift();
    // The layout that the shift was applied to; a fresh layout carries none.
    uint32_t shifted_layout = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
