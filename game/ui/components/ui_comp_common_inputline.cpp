#include "game/ui/components/ui_comp_common_inputline.h"

#include "game/game_evalue.h"
#include "game/ui/components/ui_common_look.h"
#include "game/ui/components/ui_template_set.h"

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

const level_list_t ui_comp_common_inputline_t::init_list = {&entity_t::init_list, 1, {0}};
const level_list_t ui_comp_common_inputline_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_template_set_t& ui_comp_common_inputline_t::templates()
{
    static ui_template_set_t set("/def/ui/inp.def", &ui_comp_common_inputline_t::evalue_table);
    return set;
}

ui_comp_common_inputline_t::ui_comp_common_inputline_t() = default;

ui_comp_common_inputline_t::~ui_comp_common_inputline_t() = default;

const level_list_t* ui_comp_common_inputline_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_common_inputline_t::get_destroy_list()
{
    return &destroy_list;
}

int ui_comp_common_inputline_t::init(int level)
{
    const int result = ui_comp_inputline_t::init(level);
    if (result != 0) return result;
    if (level == 0) {
        if (!is_attached) templates().attach();
        is_attached = 1;
        apply();
        take_initial_keys();
    }
    return 0;
}

int ui_comp_common_inputline_t::destroy(int level)
{
    if (level == 0 && is_attached) {
        is_attached = 0;
        templates().detach();
    }
    return ui_comp_inputline_t::destroy(level);
}

void ui_comp_common_inputline_t::take_initial_keys()
{
    evalue_def_t* base = ui_comp_inputline_t::evalue_table();
    if (const char* text = templates().expand(look, "limit")) ui_set_base_member(this, base, "limit", text);
    const char* keep = templates().expand(look, "keep_input");
    if (!keep || !ui_set_base_member(this, base, "keep_input", keep)) return;
    // The input line decided its focus mode by keep_input in its own level 0, before the
    // template was read: the template's value decides it now.
    if (keep_input)
        focus_mode |= UI_FOCUS_KEEPS_INPUT;
    else
        focus_mode &= static_cast<uint16_t>(~UI_FOCUS_KEEPS_INPUT);
}

void ui_comp_common_inputline_t::handler()
{
    if (look_changes & 4) {
        look_changes = static_cast<uint8_t>(look_changes & ~4);
        apply();
    }
    ui_comp_inputline_t::handler();
}

void ui_comp_common_inputline_t::changed(unsigned bits)
{
    ui_template_fix_size(this, templates().get(look), bits);
    ui_comp_inputline_t::changed(bits);
}

void ui_comp_common_inputline_t::apply()
{
    evalue_def_t* base = ui_comp_inputline_t::evalue_table();
    if (ui_template_size_flags(this, templates().get(look))) changed(UI_CHANGED_COORDS);
    const char* style_text = templates().expand(look, "style");
    ui_set_base_member(this, base, "style", style_text ? style_text : "%s");
    const char* cursor_text = templates().expand(look, "cursor");
    ui_set_base_member(this, base, "cursor", cursor_text ? cursor_text : "_");
}

}  // namespace zelvo
