/*
 * Builds a text view's markup from a look template and the value. apply() sets the rectangle and
 * then the text, using DEFAULT_TEXT when the template gives no markup. Changes normally wait for
 * the next frame, but get_text_bounds() applies them early.
 */
#include "game/ui/components/ui_comp_common_text.h"

#include "game/game_evalue.h"
#include "zxshared/def/def_obj.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;

// The text over the default look: "\y" shows it in yellow.
const char* const DEFAULT_TEXT =
    "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ffffff>"
    "<ret><align hstyle=center vstyle=center>\\y%s</align>";

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_text_t, ui_comp_text_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("value", value, game_ev_dstring).defaults("").changes(ZX_EV_AT(value_changes)),
    ZX_EVALUE("text", text, game_ev_dstring).defaults("").changes(ZX_EV_AT(text_changed))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_text_t::ui_comp_common_text_t() = default;

ui_comp_common_text_t::~ui_comp_common_text_t() = default;

void ui_comp_common_text_t::get_text_bounds(r_context_t* context, ui_rect_t* out)
{
    // Without this, a caller measuring right after changing value or look would get the bounds of
    // the old markup.
    apply_pending();
    ui_comp_text_t::get_text_bounds(context, out);
}

void ui_comp_common_text_t::apply()
{
    take_template_rect();
    const char* markup = templates().expand(look, "text", value.c_str());
    // The value takes the place of the single "%s" in DEFAULT_TEXT.
    if (!markup) markup = ui_format_look(DEFAULT_TEXT, value.c_str());
    ui_set_base_member(this, ui_comp_text_t::evalue_table(), "text", markup);
}

}  // namespace zelvo
