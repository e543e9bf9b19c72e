// The common text: a text whose markup comes from a look template.
//
// A window gives the text a template number (`look`) of "/def/ui/txt.def" and a text
// (`value`), which the template's "text" key takes as its arguments; without one the text
// shows in yellow, centred over the default look. The template's "width" and "height" fix
// the view's size. A change of look or value is applied in the next frame. Registered as
// "ui.comp.common.text".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_comp_text.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_template_set_t;

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_text_t : public ui_comp_text_t {
    ZX_EVALUES(ui_comp_common_text_t);

    ui_comp_common_text_t();
    ~ui_comp_common_text_t() override;

    // A pending look or value (value 4 of their change flags) applied; then the text's.
    void handler() override;
    // The entity's levels; at level 0 the template set is attached and the look applied.
    int init(int level) override;
    // At level 0 the template set is detached.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // Coordinates (1) fix the size from the template; then the text's.
    void changed(unsigned bits) override;
    // A pending look or value applied first, then the text's bounds.
    void get_text_bounds(r_context_t* context, ui_rect_t* out) override;

    // Sets the size flags, the fixed size and the text from template look with the value.
    void apply();

    // The set of "/def/ui/txt.def" that every common text shares.
    static ui_template_set_t& templates();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    dstring_t value;
    int32_t look = 0;
    uint8_t value_changes = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;

private:
    void apply_pending();
};

}  // namespace zelvo

#pragma GCC visibility pop
