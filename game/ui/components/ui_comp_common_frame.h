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

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_frame.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_frame_t
    : public ui_common_component_t<ui_comp_frame_t, ui_comp_common_frame_t, UI_TEMPLATE_FIXES_SIZE> {
    ZX_EVALUES(ui_comp_common_frame_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/frm.def";

    ui_comp_common_frame_t();
    ~ui_comp_common_frame_t() override;

    // Sets the size flags, the fixed size, the colour, the images and the text from
    // template look with the value.
    void apply();

    dstring_t value;
    int32_t look = 0;
    uint8_t value_changes = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
