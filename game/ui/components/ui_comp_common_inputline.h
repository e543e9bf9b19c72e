// The common input line: an input line whose style and caret come from a look template.
//
// A window gives the line a template number (`look`) of "/def/ui/inp.def"; the template's
// "style" (markup with one "%s" for the text) and "cursor" replace the line's, "width" and
// "height" fix its size, and at initialisation only its "limit" and "keep_input" set those
// members. Without a template the line keeps the plain style "%s" and the caret "_". A
// change of look is applied in the next frame. Registered as "ui.comp.common.inputline".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_comp_input.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_template_set_t;

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_inputline_t : public ui_comp_inputline_t {
    ZX_EVALUES(ui_comp_common_inputline_t);

    ui_comp_common_inputline_t();
    ~ui_comp_common_inputline_t() override;

    // A pending look (value 4 of its change flag) applied; then the input line's.
    void handler() override;
    // The input line's levels; at level 0 the template set is attached, the look applied
    // and the template's limit and keep_input taken.
    int init(int level) override;
    // At level 0 the template set is detached.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // Coordinates (1) fix the size from the template; then the input line's.
    void changed(unsigned bits) override;

    // Sets the size flags, the fixed size, the style and the caret from template look.
    void apply();

    // The set of "/def/ui/inp.def" that every common input line shares.
    static ui_template_set_t& templates();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    int32_t look = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;

private:
    void take_initial_keys();
};

}  // namespace zelvo

#pragma GCC visibility pop
