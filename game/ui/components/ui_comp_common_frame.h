// The common frame: a frame whose images, colour and text come from a look template.
//
// A window gives the frame a template number (`look`) of "/def/ui/frm.def" and a text
// (`value`) for the template's "text" key. The template names the corner, edge and inside
// images and their tiling, may give the tint ("color", a number; "0x" marks hexadecimal)
// and fixes the size by "width" and "height"; what it leaves out takes the default image
// "/system/ui/default/uidefault.mat" without an inside. A change of look or value is
// applied in the next frame. Registered as "ui.comp.common.frame".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_comp_frame.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_template_set_t;

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_frame_t : public ui_comp_frame_t {
    ZX_EVALUES(ui_comp_common_frame_t);

    ui_comp_common_frame_t();
    ~ui_comp_common_frame_t() override;

    // A pending look or value (value 4 of their change flags) applied; then the frame's.
    void handler() override;
    // The frame's levels; at level 0 the template set is attached and the look applied.
    int init(int level) override;
    // At level 0 the template set is detached.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // Coordinates (1) fix the size from the template; then the frame's.
    void changed(unsigned bits) override;

    // Sets the size flags, the fixed size, the colour, the images and the text from
    // template look with the value.
    void apply();

    // The set of "/def/ui/frm.def" that every common frame shares.
    static ui_template_set_t& templates();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    dstring_t value;
    int32_t look = 0;
    uint8_t value_changes = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
