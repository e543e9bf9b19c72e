/*
 * Fills a frame's images, tiling, colour and text from one look template. apply() takes the
 * rectangle first, then the colour, then each entry of FRAME_KEYS, and last the text with value as
 * its argument. Except for the colour, members are set as strings through the table of
 * ui_comp_frame_t, so template text and fallbacks take the same path.
 */
#include "game/ui/components/ui_comp_common_frame.h"

#include <cstdlib>

#include "game/game_evalue.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;
const uint8_t YES = 1;
const uint8_t NO = 0;
const uint32_t WHITE = 0xFFFFFFFFu;
const char* const DEFAULT_IMAGE = "/system/ui/default/uidefault.mat";

// A frame member and what it takes when the template has no key of its name.
struct frame_key_t {
    const char* key;
    const char* fallback;
};

// Each key serves twice, as the name looked up in the template and as the member name in the base
// table, so both must spell it alike. Switches are given as text because the setter takes strings.
const frame_key_t FRAME_KEYS[] = {
    {"corner", DEFAULT_IMAGE}, {"inside", ""},           {"hline", DEFAULT_IMAGE}, {"vline", DEFAULT_IMAGE},
    {"tile", "false"},         {"inside_tile", "false"}, {"inside_inset", "true"},
};

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_frame_t, ui_comp_frame_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("value", value, game_ev_dstring).defaults("").changes(ZX_EV_AT(value_changes)),
    ZX_EVALUE("text", text, game_ev_dstring).defaults("").changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("tile", tile, game_ev_bool).defaults(&YES).changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("hline", hline, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("vline", vline, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("inside_inset", inside_inset, game_ev_bool).defaults(&YES).changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("inside_tile", inside_tile, game_ev_bool).defaults(&NO).changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("inside", inside, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("corner", corner, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("color", color, game_ev_unsigned).defaults(&WHITE).changes(ZX_EV_AT(frame_changed))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_frame_t::ui_comp_common_frame_t() = default;

ui_comp_common_frame_t::~ui_comp_common_frame_t() = default;

void ui_comp_common_frame_t::apply()
{
    ui_template_set_t& set = templates();
    evalue_def_t* base = ui_comp_frame_t::evalue_table();
    take_template_rect();
    // Colour has no fallback: without the key the current value is kept.
    if (const char* tint = set.expand(look, "color")) {
        // Base 0 lets the prefix choose the radix: "0x10" gives 16, "10" gives 10 and "010" gives
        // 8. Text that does not start with a number gives 0.
        color = static_cast<uint32_t>(std::strtoul(tint, nullptr, 0));
        // The member was assigned directly, so the change has to be announced here.
        changed(UI_CHANGED_TEXT);
    }
    // Every key is written on each pass, even when missing from the template; otherwise an image
    // from the previous look would remain after a switch to a template that omits it.
    for (const frame_key_t& entry : FRAME_KEYS) {
        const char* expanded = set.expand(look, entry.key);
        ui_set_base_member(this, base, entry.key, expanded ? expanded : entry.fallback);
    }
    const char* markup = set.expand(look, "text", value.c_str());
    ui_set_base_member(this, base, "text", markup ? markup : "");
}

}  // namespace zelvo
