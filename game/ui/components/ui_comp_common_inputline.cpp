/*
 * Applies a look template to an input line in two stages. init() takes limit and keep_input once,
 * while apply() sets the rectangle, style and caret and can run again for a new look. A later
 * change of look therefore leaves the first two members alone.
 */
#include "game/ui/components/ui_comp_common_inputline.h"

#include "game/game_evalue.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;
const uint8_t YES = 1;
const uint32_t NO_LIMIT = 0;

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_inputline_t, ui_comp_inputline_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("keep_input", keep_input, game_ev_bool).defaults(&YES),
    ZX_EVALUE("limit", limit, game_ev_u32).defaults(&NO_LIMIT).changes(ZX_EV_AT(limit_changes)),
    ZX_EVALUE("cursor", cursor, game_ev_dstring).defaults("_").changes(ZX_EV_AT(cursor_changes))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("style", style, game_ev_dstring).defaults("%s").changes(ZX_EV_AT(style_changes))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_inputline_t::ui_comp_common_inputline_t() = default;

ui_comp_common_inputline_t::~ui_comp_common_inputline_t() = default;

int ui_comp_common_inputline_t::init(int level)
{
    const int result = ui_common_component_t::init(level);
    // The keys are read only after the common level 0 has succeeded; a nonzero result goes back to
    // the caller with nothing taken.
    if (result == 0 && level == 0) take_initial_keys();
    return result;
}

void ui_comp_common_inputline_t::take_initial_keys()
{
    evalue_def_t* base = ui_comp_inputline_t::evalue_table();
    // Without this key the line keeps the limit it already has, as it does with keep_input below.
    if (const char* text = templates().expand(look, "limit")) ui_set_base_member(this, base, "limit", text);
    const char* keep = templates().expand(look, "keep_input");
    // A missing or refused value also leaves focus_mode as the base set it.
    if (!keep || !ui_set_base_member(this, base, "keep_input", keep)) return;
    // The input line decided its focus mode by keep_input in its own level 0, before the
    // template was read: the template's value decides it now.
    if (keep_input)
        focus_mode |= UI_FOCUS_KEEPS_INPUT;
    else
        focus_mode &= static_cast<uint16_t>(~UI_FOCUS_KEEPS_INPUT);
}

void ui_comp_common_inputline_t::apply()
{
    evalue_def_t* base = ui_comp_inputline_t::evalue_table();
    take_template_rect();
    const char* style_text = templates().expand(look, "style");
    // The fallback is written even when the key is missing, so a style from an earlier look does
    // not linger.
    ui_set_base_member(this, base, "style", style_text ? style_text : "%s");
    const char* cursor_text = templates().expand(look, "cursor");
    ui_set_base_member(this, base, "cursor", cursor_text ? cursor_text : "_");
}

}  // namespace zelvo
