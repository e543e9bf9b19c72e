// The common text: a text whose markup comes from a look template.
//
// A window gives the text a template number (`look`) of "/def/ui/txt.def" and a text
// (`value`), which the template's "text" key takes as its arguments; without one the text
// shows in yellow, centred over the default look. The template's "width" and "height" fix
// the view's size. A change of look or value is applied in the next frame. Registered as
// "ui.comp.common.text".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_text.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_text_t
    : public ui_common_component_t<ui_comp_text_t, ui_comp_common_text_t, UI_TEMPLATE_FIXES_SIZE> {
    ZX_EVALUES(ui_comp_common_text_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/txt.def";

    ui_comp_common_text_t();
    ~ui_comp_common_text_t() override;

    // A pending look or value applied first, then the text's bounds.
    void get_text_bounds(r_context_t* context, ui_rect_t* out) override;

    // Sets the size flags, the fixed size and the text from template look with the value.
    void apply();

    dstring_t value;
    int32_t look = 0;
    uint8_t value_changes = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
