/*
 * Expands one look template into the members of a button. Writes to look, value or value2 through
 * the evalue table are recorded in look_changes and value_changes. apply() then takes the
 * rectangle, stores the kind and rebuilds the markups, with set_look() handling one markup at a
 * time. Results are written through the table of ui_comp_button_t, the base class.
 */
#include "game/ui/components/ui_comp_common_button.h"

#include <strings.h>

#include "game/game_evalue.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;

// apply() stores a name's index here as button_type, so the order must match the type constants it
// switches on: "radio" is stored as 2.
const char* const BUTTON_TYPES[] = {"normal", "check", "radio", "menu"};

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_button_t, ui_comp_button_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("value2", value2, game_ev_dstring).defaults("").changes(ZX_EV_AT(value_changes)),
    ZX_EVALUE("value", value, game_ev_dstring).defaults("").changes(ZX_EV_AT(value_changes)),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[4]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[3]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("s2_pml", s2_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[2]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[1]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(look_changed[0]))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_button_t::ui_comp_common_button_t() = default;

ui_comp_common_button_t::~ui_comp_common_button_t() = default;

void ui_comp_common_button_t::set_look(const char* key, const dstring_t& arguments, const char* colour,
                                       const dstring_t& default_text)
{
    // A null expansion selects the default look. The two texts are separate parameters because a
    // radio button gives the template one text and the fallback another.
    const char* text = templates().expand(look, key, arguments.c_str());
    if (!text) text = ui_default_look(colour, default_text.c_str());
    ui_set_base_member(this, ui_comp_button_t::evalue_table(), key, text);
}

void ui_comp_common_button_t::apply()
{
    take_template_rect();
    if (const def_obj_t* template_look = templates().get(look)) {
        if (const char* type = template_look->get_dvalue("type", nullptr)) {
            for (int i = 0; i < static_cast<int>(sizeof BUTTON_TYPES / sizeof BUTTON_TYPES[0]); ++i) {
                // Case is ignored, and an unknown name matches nothing, so button_type keeps its
                // value.
                if (strcasecmp(type, BUTTON_TYPES[i]) == 0)
                    ui_set_base_member_int(this, ui_comp_button_t::evalue_table(), "button_type", i);
            }
        }
    }
    set_look("n_pml", value, UI_LOOK_COLOR_NORMAL, value);
    set_look("s_pml", value, UI_LOOK_COLOR_SELECTED, value);
    set_look("d_pml", value, UI_LOOK_COLOR_DISABLED, value);
    // The kind has to be stored before this point, because it decides which text the remaining
    // looks show.
    switch (button_type) {
    case UI_BUTTON_CHECK:
        set_look("s2_pml", value2, UI_LOOK_COLOR_SELECTED, value2);
        set_look("p_pml", value2, UI_LOOK_COLOR_PRESSED, value2);
        break;
    case UI_BUTTON_RADIO:
        // The template still receives value here; value2 appears only if the default look is used.
        set_look("s2_pml", value, UI_LOOK_COLOR_SELECTED, value2);
        set_look("p_pml", value, UI_LOOK_COLOR_PRESSED, value2);
        break;
    default:
        // The other kinds leave s2_pml as it is.
        set_look("p_pml", value, UI_LOOK_COLOR_PRESSED, value);
        break;
    }
}

}  // namespace zelvo
