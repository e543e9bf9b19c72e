#include "game/ui/components/ui_comp_common_text.h"

#include "game/game_evalue.h"
#include "game/ui/components/ui_common_look.h"
#include "game/ui/components/ui_template_set.h"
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

const level_list_t ui_comp_common_text_t::init_list = {&entity_t::init_list, 1, {0}};
const level_list_t ui_comp_common_text_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_template_set_t& ui_comp_common_text_t::templates()
{
    static ui_template_set_t set("/def/ui/txt.def", &ui_comp_common_text_t::evalue_table);
    return set;
}

ui_comp_common_text_t::ui_comp_common_text_t() = default;

ui_comp_common_text_t::~ui_comp_common_text_t() = default;

const level_list_t* ui_comp_common_text_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_common_text_t::get_destroy_list()
{
    return &destroy_list;
}

int ui_comp_common_text_t::init(int level)
{
    const int result = ui_comp_text_t::init(level);
    if (result != 0) return result;
    if (level == 0) {
        if (!is_attached) templates().attach();
        is_attached = 1;
        apply();
    }
    return 0;
}

int ui_comp_common_text_t::destroy(int level)
{
    if (level == 0 && is_attached) {
        is_attached = 0;
        templates().detach();
    }
    return ui_comp_text_t::destroy(level);
}

void ui_comp_common_text_t::apply_pending()
{
    if (!((value_changes | look_changes) & 4)) return;
    value_changes = static_cast<uint8_t>(value_changes & ~4);
    look_changes = static_cast<uint8_t>(look_changes & ~4);
    apply();
}

void ui_comp_common_text_t::handler()
{
    apply_pending();
    ui_comp_text_t::handler();
}

void ui_comp_common_text_t::get_text_bounds(r_context_t* context, ui_rect_t* out)
{
    apply_pending();
    ui_comp_text_t::get_text_bounds(context, out);
}

void ui_comp_common_text_t::changed(unsigned bits)
{
    ui_template_fix_size(this, templates().get(look), bits);
    ui_comp_text_t::changed(bits);
}

void ui_comp_common_text_t::apply()
{
    if (ui_template_size_flags(this, templates().get(look))) changed(UI_CHANGED_COORDS);
    const char* markup = templates().expand(look, "text", value.c_str());
    if (!markup) markup = ui_format_look(DEFAULT_TEXT, value.c_str());
    ui_set_base_member(this, ui_comp_text_t::evalue_table(), "text", markup);
}

}  // namespace zelvo
