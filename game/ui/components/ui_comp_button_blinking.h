// The blinking button: a common button that pulses its transparency while focused.
//
// While the button has the focus its looks are laid out every frame with a transparency of
// sin(phase), never below 0.1, the phase running at 2 radians a second through 0 to 3.14,
// so the pulse goes from full strength down to 0.1 and back every 1.57 s; it starts at full
// strength when the focus comes. When the focus goes, one more frame lays the looks out
// opaque, and from then on it draws exactly like a common button. Registered as
// "ui.comp.button.blinking"; the key button derives from it.
#pragma once

#include "game/ui/components/ui_comp_common_button.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_button_blinking_t : public ui_comp_common_button_t {
public:
    // The phase of the pulse at full strength, radians, and where it wraps round.
    static constexpr float FULL_PHASE = 1.57f;
    static constexpr float PHASE_END = 3.14f;
    // The lowest transparency of the pulse.
    static constexpr float LOWEST_ALPHA = 0.1f;

    // The common button's construction; phase 1.57, not blinking.
    ui_comp_button_blinking_t();
    ~ui_comp_button_blinking_t() override;

    // The phase advanced; focused: the looks laid out with the pulse's transparency; else
    // the common button's frame, and once after blinking one opaque frame.
    void handler() override;
    // "ui.comp.button.blinking".
    virtual const char* get_class_name();

    // Sets the markup colour modulation to alpha (0 to 1) over white, lays the five looks out
    // again with it through the common button's frame, and sets the modulation back to
    // opaque white.
    void draw_with_alpha(float alpha);

    float phase = FULL_PHASE;  // radians, 0 to 3.14
    uint8_t blinking = 0;      // the last frame was drawn with a pulse transparency
};

}  // namespace zelvo

#pragma GCC visibility pop
