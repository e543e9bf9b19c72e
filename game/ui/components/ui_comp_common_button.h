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

#include "game/ui/components/ui_comp_button.h"
#include "zxshared/memory/dstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_template_set_t;

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_button_t : public ui_comp_button_t {
    ZX_EVALUES(ui_comp_common_button_t);

    // The button's construction; look 0, empty texts, nothing to apply yet.
    ui_comp_common_button_t();
    ~ui_comp_common_button_t() override;

    // A changed look or text (value 4 of their change flags) applies the template again;
    // then the button's handler.
    void handler() override;
    // The entity's levels; at level 0 the template set is attached and the look applied.
    int init(int level) override;
    // At level 0 the template set is detached (released with the last common button).
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // Coordinates (1) fix the size from the template's "width" and "height"; coordinates
    // and area (2) the area from its "areaoff". Then the button's.
    void changed(unsigned bits) override;

    // Sets the kind, the fixed size and the five looks from template look with the texts.
    void apply();

    // The set of "/def/ui/btn.def" that every common button shares.
    static ui_template_set_t& templates();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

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
