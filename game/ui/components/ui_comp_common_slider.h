// The common slider: a slider whose track and knob looks come from a look template.
//
// A window gives the slider a template number (`look`) of "/def/ui/sld.def" and a text
// (`value`) for the template's keys. A slider narrower than it is high reads the keys with
// the suffix "_vert", any other (a square one too) those with "_horiz"; what the template
// leaves out takes the default looks over "/system/ui/default/uidefault.mat" (a red
// track). A change of look or value is applied in the next frame, and a changed rectangle
// applies the template again, since the orientation may have changed. Registered as
// "ui.comp.common.slider".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_slider.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_slider_t : public ui_common_component_t<ui_comp_slider_t, ui_comp_common_slider_t> {
    ZX_EVALUES(ui_comp_common_slider_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/sld.def";

    ui_comp_common_slider_t();
    ~ui_comp_common_slider_t() override;

    // Coordinates (1) apply the template again; then the slider's.
    void changed(unsigned bits) override;

    // Sets the six looks and the margin from template look for the slider's orientation.
    void apply();

    dstring_t value;
    int32_t look = 0;
    uint8_t value_changes = 0;
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
