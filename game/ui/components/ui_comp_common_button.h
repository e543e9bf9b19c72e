// The common button: a button whose five looks come from a look template.
//
// A window gives the button a template number (`look`) of "/def/ui/btn.def" and one or two
// texts (`value`, `value2`); the button puts the texts into the template's markup and sets
// its looks, its kind ("type") and its fixed size ("width", "height", "areaoff") from it,
// falling back to the default looks over "/system/ui/default/uidefault.mat". A change of
// look or of a text is applied in the next frame. The template set is shared by every
// common button and loaded by the first one to initialise. Registered as
// "ui.comp.common.button"; the blinking button derives from it, and the common lists and
// dropdowns show their entries on it.
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_button.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_button_t
    : public ui_common_component_t<ui_comp_button_t, ui_comp_common_button_t, UI_TEMPLATE_FIXES_SIZE_AND_AREA> {
    ZX_EVALUES(ui_comp_common_button_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/btn.def";

    // The button's construction; look 0, empty texts, nothing to apply yet.
    ui_comp_common_button_t();
    ~ui_comp_common_button_t() override;

    // Sets the kind, the fixed size and the five looks from template look with the texts.
    void apply();

    dstring_t value;
    dstring_t value2;
    int32_t look = 0;
    uint8_t value_changes = 0;  // of value and value2
    uint8_t look_changes = 0;
    uint8_t is_attached = 0;  // counted by the template set

private:
    // The look member key from the template's key of that name with arguments, or else the
    // default look in colour around default_text.
    void set_look(const char* key, const dstring_t& arguments, const char* colour, const dstring_t& default_text);
};

}  // namespace zelvo

#pragma GCC visibility pop
