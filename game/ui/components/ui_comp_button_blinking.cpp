/*
 * Advances a phase each frame and, while focused, redraws the button with the sine of that phase
 * as its alpha. The handler picks the alpha, and draw_with_alpha forces a new layout under that
 * colour.
 */
#include "game/ui/components/ui_comp_button_blinking.h"

#include <cmath>

#include "game/engine_api.h"
#include "zxshared/pml/pml.h"

namespace zelvo {

ui_comp_button_blinking_t::ui_comp_button_blinking_t() = default;

ui_comp_button_blinking_t::~ui_comp_button_blinking_t() = default;

const char* ui_comp_button_blinking_t::get_class_name()
{
    return "ui.comp.button.blinking";
}

void ui_comp_button_blinking_t::draw_with_alpha(float alpha)
{
    // Alpha 0.5 gives 127, so the modulation becomes 0x7FFFFFFF.
    const unsigned top = static_cast<unsigned>(alpha * 255.0f) & 0xFFu;
    pml_colormod((top << 24) | 0x00FFFFFFu);
    // The looks must be forgotten first, or the handler would keep buffers laid out with the
    // previous alpha.
    changed(UI_CHANGED_TEXT);
    ui_comp_common_button_t::handler();
    pml_colormod(0xFFFFFFFFu);
}

void ui_comp_button_blinking_t::handler()
{
    phase += 2.0f * static_cast<float>(engine_api_table.sys_get_lastdelta());
    if (phase > PHASE_END) phase -= PHASE_END;
    if (focused) {
        // The phase also runs without focus, so the first focused frame resets it.
        if (!blinking) phase = FULL_PHASE;
        const float wave = std::sin(phase);
        draw_with_alpha(wave > LOWEST_ALPHA ? wave : LOWEST_ALPHA);
        blinking = 1;
        return;
    }
    ui_comp_common_button_t::handler();
    if (blinking) {
        draw_with_alpha(1.0f);
        blinking = 0;
    }
}

}  // namespace zelvo
