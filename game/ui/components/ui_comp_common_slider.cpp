/*
 * Chooses a slider's looks and margin by its orientation and expands them from a look template.
 * apply() compares width with height, adds the matching suffix to each name in SLIDER_KEYS and
 * stores the result in the member of the plain name. It takes no size from the template; instead
 * changed() calls it again whenever the coordinates change, so the looks follow the shape.
 */
#include "game/ui/components/ui_comp_common_slider.h"

#include <cmath>
#include <cstdio>

#include "game/game_evalue.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;
const int32_t NO_MARGIN = 0;

// A slider member and what it takes when the template has no key of its name and suffix.
struct slider_key_t {
    const char* key;
    const char* fallback;
};

// Keys are listed without a suffix because they also name the members in the base table. The
// margin is text like the rest, and the setter receives it as a string.
const slider_key_t SLIDER_KEYS[] = {
    {"n_pml", "<img src=/system/ui/default/uidefault.mat color=30ffffff><ret><offset hshift=4 vshift=4>X"},
    {"s_pml", "<img src=/system/ui/default/uidefault.mat color=3000ffff><ret><offset hshift=4 vshift=4>X"},
    {"p_pml", "<img src=/system/ui/default/uidefault.mat color=3000ff00><ret><offset hshift=4 vshift=4>X"},
    {"d_pml", "<img src=/system/ui/default/uidefault.mat color=30404040><ret><offset hshift=4 vshift=4>X"},
    {"n_background", "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ff0000>"},
    {"d_background", "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ff0000>"},
    {"margin", "0"},
};

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_slider_t, ui_comp_slider_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("value", value, game_ev_dstring).defaults("").changes(ZX_EV_AT(value_changes)),
    ZX_EVALUE("margin", margin, game_ev_int).defaults(&NO_MARGIN).changes(ZX_EV_AT(margin_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[5]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[4]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[3]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[2]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("d_background", d_background, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[1]))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("n_background", n_background, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[0]))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_slider_t::ui_comp_common_slider_t() = default;

ui_comp_common_slider_t::~ui_comp_common_slider_t() = default;

void ui_comp_common_slider_t::changed(unsigned bits)
{
    // The looks are renewed before the base class reacts, so it works with those of the new
    // orientation.
    if (bits & UI_CHANGED_COORDS) apply();
    ui_comp_slider_t::changed(bits);
}

void ui_comp_common_slider_t::apply()
{
    // Absolute values make the comparison independent of the direction of the axes. A slider 20
    // wide and 200 high reads "_vert" keys; one of 100 by 100 reads "_horiz".
    const float width = std::fabs(coords.right - coords.left);
    const float height = std::fabs(coords.top - coords.bottom);
    const char* suffix = width < height ? "_vert" : "_horiz";
    for (const slider_key_t& entry : SLIDER_KEYS) {
        // The longest name, "n_background_horiz", needs 18 characters and a terminator. A longer
        // key added to the table must still fit in 32 bytes, or snprintf cuts it and the lookup
        // uses the wrong name.
        char key[32];
        std::snprintf(key, sizeof key, "%s%s", entry.key, suffix);
        // The suffixed name is used only for the template; the member is set under entry.key.
        const char* expanded = templates().expand(look, key, value.c_str());
        ui_set_base_member(this, ui_comp_slider_t::evalue_table(), entry.key, expanded ? expanded : entry.fallback);
    }
}

}  // namespace zelvo
