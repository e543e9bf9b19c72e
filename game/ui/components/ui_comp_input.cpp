/*
 * Edits a line of text held in a growing heap buffer, shows as much of it as fits the view and
 * draws a caret over it. A key press reaches handle_edit_key, which builds a proposed text, has it
 * approved through offer, stores it and reports the change. Storing only marks the text as not
 * laid out; the next handler call on a visible view lays it out again, and draw and the mouse read
 * that layout. The handler also blinks the caret and replays a held key through handle_event.
 * Caret positions are byte indices into the text, matched to glyphs by counting those that stand
 * for characters.
 */
#include "game/ui/components/ui_comp_input.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "platform/os/os_clipboard.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_draw.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// A limit of 0 switches the length checks off. The defaults in the table below take the addresses
// of these two constants.
const uint32_t NO_LIMIT = 0;
const uint8_t YES = 1;

// An item with this flag stands for no character of the text.
const uint8_t PML_ITEM_NOT_TEXT = 0x4;

bool is_real_glyph(const pml_item_t* item)
{
    // Items refused here are not counted, which keeps a glyph's index equal to its character's
    // index in the text. Caret drawing, mouse placement and the fit test all rely on this.
    return item->kind != PML_ITEM_IMAGE && !(item->flags & PML_ITEM_NOT_TEXT);
}

// Letters and digits of the C locale: the classes of the word steps.
bool is_word_character(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters, digits and punctuation of the C locale: what a paste keeps.
bool is_graphic(unsigned char c)
{
    return c > 0x20 && c < 0x7F;
}

// The style with its first "%s" replaced by inserted and each "%%" read as one "%"; every
// other "%" sequence stays as written, so that a style from a window file is never a
// format of its own.
std::string fill_style(const char* style, const std::string& inserted)
{
    // The style "%s%%" with "ab" inserted gives "ab%". The inserted text is not scanned again, so
    // a typed "%s" or "%%" comes out unchanged.
    std::string out;
    bool is_filled = false;
    for (const char* c = style; *c; ++c) {
        if (c[0] == '%' && c[1] == '%') {
            out += '%';
            ++c;
        } else if (c[0] == '%' && c[1] == 's' && !is_filled) {
            out += inserted;
            is_filled = true;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

// The output size the line lays out for: its context's window, else the reference screen.
void layout_size(int* width, int* height)
{
    if (r_context_t* context = ui_context()) {
        engine_api_table.gfx_get_window_size(context, width, height);
        return;
    }
    ui_get_reference_mode(width, height);
}

// Whether the layout shows exactly count characters, none of them clipped.
bool shows_all(pml_buffer_t* layout, unsigned count)
{
    unsigned real_count = 0;
    bool is_clipped = false;
    // Reading advances a position kept in the buffer, so it is rewound before the count and again
    // for the next reader.
    layout->set_position(0);
    while (const pml_item_t* item = layout->get()) {
        if (!is_real_glyph(item)) continue;
        if (item->flags & PML_ITEM_CULLED) is_clipped = true;
        ++real_count;
    }
    layout->set_position(0);
    return !is_clipped && real_count == count;
}

// Lays out the style with the first count characters of source wrapped verbatim into out,
// the typed text never translated; whether all count characters are shown.
bool lay_out_prefix(const std::string& style_text, const ui_rect_t& coords, bool pixels, int width,
                           int height, const char* source, unsigned count, pml_buffer_t* out)
{
    const std::string markup =
        fill_style(style_text.c_str(), "<VERBATIM>" + std::string(source, count) + "</VERBATIM>");
    pml_set_bounds(width, height, coords, pixels);
    // Localisation is a setting shared with other markup, so it is switched off for this render
    // only and then put back as it was found.
    const bool was_localized = pml_is_localized();
    pml_localized(false);
    pml_render(markup.c_str());
    pml_localized(was_localized);
    pml_buffer_get(out, false);
    return shows_all(out, count);
}

// The style as the layout takes it: translated while the markup is localised.
std::string translated_style(const dstring_t& style)
{
    // The style is translated by itself, before the typed text goes in, because lay_out_prefix
    // renders with localisation off. A failed translation gives an empty style, which has no place
    // for the text.
    if (!pml_is_localized()) return style.c_str();
    const char* translated = lcl_translate(style.c_str(), nullptr, 0);
    return translated ? translated : "";
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_inputline_t, ui_view_t,
    ZX_EVALUE("style", style, game_ev_dstring).defaults("%s").changes(ZX_EV_AT(style_changes)),
    ZX_EVALUE("cursor", cursor, game_ev_dstring).defaults("_").changes(ZX_EV_AT(cursor_changes)),
    ZX_EVALUE("limit", limit, game_ev_u32).defaults(&NO_LIMIT).changes(ZX_EV_AT(limit_changes)),
    ZX_EVALUE("keep_input", keep_input, game_ev_bool).defaults(&YES));
// clang-format on

ui_comp_inputline_t::ui_comp_inputline_t() : style("%s"), cursor("_")
{
    focus_mode |= UI_FOCUS_STAYS | UI_FOCUS_HOLDS_INPUT | UI_FOCUS_KEEPS_INPUT;
    // If this allocation fails, text is null and get_length answers 0; reserve tries again when
    // something is stored.
    text = static_cast<char*>(engine_api_table.mem_sys_alloc(INITIAL_CAPACITY));
    if (text) {
        text[0] = '\0';
        capacity = INITIAL_CAPACITY;
    }
}

ui_comp_inputline_t::~ui_comp_inputline_t()
{
    engine_api_table.mem_sys_free(text);
}

unsigned ui_comp_inputline_t::get_length() const
{
    return text ? static_cast<unsigned>(std::strlen(text)) : 0;
}

int ui_comp_inputline_t::init(int level)
{
    const int result = ui_view_t::init(level);
    if (result != 0) return result;
    // The constructor sets UI_FOCUS_KEEPS_INPUT for every line, and it is taken back here for a
    // line with keep_input off.
    if (level == 0 && !keep_input) focus_mode &= static_cast<uint16_t>(~UI_FOCUS_KEEPS_INPUT);
    return 0;
}

void ui_comp_inputline_t::mark_all_for_layout()
{
    // The three layouts are renewed independently. An edit clears only the first flag, so the
    // caret and sample layouts survive typing; a change of style, cursor or coordinates clears all
    // three.
    text_laid_out = 0;
    caret_laid_out = 0;
    sample_laid_out = 0;
}

bool ui_comp_inputline_t::reserve(unsigned size)
{
    // size includes the terminating zero. Capacity doubles until it suffices: from 64, a request
    // for 200 gives 256. The 64-bit type keeps the doubling from overflowing, and a result beyond
    // 32 bits falls back to the exact size.
    if (capacity >= size) return true;
    uint64_t grown = capacity ? capacity : INITIAL_CAPACITY;
    while (grown < size) grown *= 2;
    if (grown > UINT32_MAX) grown = size;
    char* block = static_cast<char*>(engine_api_table.mem_sys_realloc(text, static_cast<size_t>(grown)));
    if (!block) {
        // On failure text and capacity keep their values, and the limit drops to what the present
        // buffer holds, so that later typing stops there.
        limit = capacity ? capacity - 1 : 0;
        error("cannot realloc buffer to size %zu (capped to %zu)", static_cast<size_t>(grown),
              static_cast<size_t>(capacity));
        return false;
    }
    // A first block has no contents yet and needs a terminator before its length can be taken.
    if (!text) block[0] = '\0';
    text = block;
    capacity = static_cast<uint32_t>(grown);
    return true;
}

void ui_comp_inputline_t::store_text(const char* source, bool keep_caret)
{
    if (!source) source = "";
    unsigned n = static_cast<unsigned>(std::strlen(source));
    // A text over the limit is cut, not refused; with a limit of 3, "abcde" is stored as "abc". If
    // the buffer cannot grow, the text is cut to its capacity instead, and without a buffer
    // nothing is stored.
    if (limit && n > limit) n = limit;
    if (!reserve(n + 1)) {
        if (!capacity) return;
        n = capacity - 1;
    }
    // The source may be the line's own text or a tail of it: reserve then finds enough room and
    // leaves the block in place, and memmove allows the overlap.
    std::memmove(text, source, n);
    text[n] = '\0';
    text_laid_out = 0;
    caret = keep_caret ? (caret < n ? caret : n) : 0;
}

void ui_comp_inputline_t::set_text(const char* source, bool keep_caret)
{
    store_text(source, keep_caret);
    // The next layout cuts the stored text to what the view shows. Typed text goes through
    // store_text without this mark, having passed fits_whole already.
    is_cut_pending = 1;
}

void ui_comp_inputline_t::insert_text(unsigned position, const char* source)
{
    const unsigned length = get_length();
    // A position equal to the length appends; one beyond it is ignored. The caret keeps its index,
    // so a caller who wants it behind the inserted text must move it.
    if (position > length || !source || !*source) return;
    const unsigned n = static_cast<unsigned>(std::strlen(source));
    if (!reserve(length + n + 1)) return;
    // The tail moves together with its terminator. Inserting "XY" at 1 in "abcd" moves "bcd" and
    // the zero to index 3, giving "aXYbcd". The source must not lie in this buffer, as reserve may
    // have moved the block.
    std::memmove(text + position + n, text + position, length - position + 1);
    std::memcpy(text + position, source, n);
    text_laid_out = 0;
    is_cut_pending = 1;
}

void ui_comp_inputline_t::set_caret(unsigned position, bool from_end)
{
    // Positions out of range go to the nearer end. With 5 characters, 0 from the end gives 5 and 7
    // from the end gives 0, while 7 from the start gives 5.
    const unsigned length = get_length();
    if (from_end)
        caret = position > length ? 0 : length - position;
    else
        caret = position < length ? position : length;
}

void ui_comp_inputline_t::clear()
{
    if (text) text[0] = '\0';
    caret = 0;
    text_laid_out = 0;
}

bool ui_comp_inputline_t::offer(const char* proposed)
{
    ui_inputline_param_t param = {};
    param.edit.text = proposed;
    // Acceptance is set beforehand, so an edit is refused only when action returns true and accept
    // has been cleared.
    param.edit.accept = 1;
    const bool is_answered = action(this, UI_ACTION_TEXT_CHANGING, &param.plain);
    return !is_answered || param.edit.accept;
}

void ui_comp_inputline_t::report_change()
{
    ui_inputline_param_t param = {};
    param.edit.text = get_text();
    action(this, UI_ACTION_TEXT_CHANGED, &param.plain);
}

// Handler.

void ui_comp_inputline_t::handler()
{
    ui_view_t::handler();
    if ((style_changes | cursor_changes) & 4) {
        // The bits are cleared before changed runs. It marks the layouts through the override
        // below, so lay_out further down renews them in this same call if the view is visible.
        style_changes = static_cast<uint8_t>(style_changes & ~4);
        cursor_changes = static_cast<uint8_t>(cursor_changes & ~4);
        changed(UI_CHANGED_TEXT);
    }

    if (!is_active()) {
        caret_shown = 0;
    } else {
        const double delta = engine_api_table.sys_get_lastdelta();
        // Overwrite mode shows a steady caret; insert mode blinks it.
        if (!insert_mode) {
            caret_shown = 1;
        } else {
            blink_time += delta;
            // A long frame can hold several periods: with a period of 0.5 and no time carried
            // over, a frame of 1.2 seconds toggles twice and carries 0.2 on. The period must be
            // above zero for the loop to end.
            while (blink_time >= blink_period) {
                caret_shown = !caret_shown;
                blink_time -= blink_period;
            }
        }
        if (repeat_armed) {
            ui_hold_t window(ui_view_window_item(this));
            ui_window_t* w = window.window();
            // The repeat ends when the window is gone or its focus has moved to another item,
            // since the key's release may then not arrive here.
            if (!w || w->get_focus_grab() != own_item) {
                repeat_armed = 0;
            } else if ((repeat_delay -= delta) < 0.0) {
                // The overshoot is kept, so that the repeats stay on their period.
                repeat_delay += REPEAT_PERIOD;
                // After a frame longer than a period the delay starts afresh, so at most one
                // repeat runs per call and missed ones are not made up.
                if (repeat_delay < 0.0) repeat_delay = REPEAT_PERIOD;
                // A copy is passed because handling may consume the event, and the stored one is
                // needed for the next repeat. The repeat stays armed, so handle_event does not
                // restart the initial delay.
                ui_event_t again = repeat_event;
                handle_event(&again);
            }
        }
    }

    if (!is_visible()) {
        // precache_state is -1 while hidden, -2 after a new text layout and 0 once the layer has
        // been told to take it. The window's layer is thus invalidated once per change and not on
        // every call. Nothing is laid out while hidden, so a pending cut waits too.
        if (precache_state != -1) {
            ui_hold_t window(ui_view_window_item(this));
            ui_window_invalidate_layer(window.window(), this);
            precache_state = -1;
        }
    } else {
        lay_out();
        if (precache_state != 0) {
            precache_state = 0;
            ui_hold_t window(ui_view_window_item(this));
            ui_window_invalidate_layer(window.window(), this);
        }
    }

    if (limit_changes & 4) {
        // The buffer is grown ahead to hold the limit and its terminator, so that typing up to the
        // limit needs no further allocation. Text already over a lowered limit is not cut here.
        if (limit && capacity < limit + 1) reserve(limit + 1);
        limit_changes = static_cast<uint8_t>(limit_changes & ~4);
    }
}

bool ui_comp_inputline_t::fits_whole(const char* proposed)
{
    int width = 0;
    int height = 0;
    layout_size(&width, &height);
    // The trial goes into a buffer of its own, leaving the shown layout as it is. Style,
    // coordinates and output size match those of lay_out_text, so both judge the fit alike.
    pml_buffer_t trial;
    return lay_out_prefix(translated_style(style), coords, p2p_pml != 0, width, height, proposed,
                          static_cast<unsigned>(std::strlen(proposed)), &trial);
}

void ui_comp_inputline_t::lay_out_text(int width, int height)
{
    const std::string style_text = translated_style(style);
    const char* source = get_text();
    const unsigned length = get_length();
    const bool pixels = p2p_pml != 0;
    unsigned shown = length;
    if (!lay_out_prefix(style_text, coords, pixels, width, height, source, length, &text_layout) && length > 0) {
        // The longest prefix that fits, by halving the range [low, high] that holds it.
        unsigned low = 0;
        // The whole text has just failed, so the answer is at most length - 1. The search counts
        // on every prefix of a fitting text fitting too.
        unsigned high = length - 1;
        unsigned last_tried = length;
        while (low < high) {
            // Rounding up lets low advance when the two bounds are neighbours. With 10 characters
            // of which 6 fit, it tries 5 (fits), 7 (does not) and 6 (fits), then stops with both
            // bounds at 6.
            const unsigned middle = low + (high - low + 1) / 2;
            last_tried = middle;
            if (lay_out_prefix(style_text, coords, pixels, width, height, source, middle, &text_layout))
                low = middle;
            else
                high = middle - 1;
        }
        shown = low;
        // text_layout holds the last attempt, which may have been one that failed. If 5 of 10 fit,
        // the last try is 6, so the 5 are laid out again.
        if (last_tried != shown) lay_out_prefix(style_text, coords, pixels, width, height, source, shown, &text_layout);
    }
    // Only text from set_text or insert_text is shortened for good. If the view has merely become
    // narrower, the stored text keeps its tail and shown_length alone records the visible part.
    if (is_cut_pending && text) text[shown] = '\0';
    is_cut_pending = 0;
    shown_length = shown;
    if (caret > shown) caret = shown;
    text_laid_out = 1;
    // The handler sees this value right after lay_out and invalidates the layer.
    precache_state = -2;
}

void ui_comp_inputline_t::lay_out()
{
    int width = 0;
    int height = 0;
    layout_size(&width, &height);
    if (!text_laid_out) lay_out_text(width, height);
    if (!caret_laid_out) {
        // Only the first item is the caret; its lower left corner goes to the origin.
        pml_set_bounds(width, height, coords, p2p_pml != 0);
        pml_render(cursor.c_str());
        pml_buffer_t all;
        pml_buffer_get(&all, false);
        caret_layout.reset();
        all.set_position(0);
        if (const pml_item_t* first = all.get()) {
            // An item varies in size with its name, so the buffer is sized by the first item and
            // its whole size is copied. If the insert fails, or the cursor markup gives no item,
            // the caret layout stays empty and draw leaves it out.
            pml_buffer_t single(static_cast<int>(first->size()));
            if (pml_item_t* copy = single.insert(first->name_length)) {
                std::memcpy(copy, first, first->size());
                caret_layout.copy_from(&single);
            }
        }
        caret_layout.set_position(0);
        ui_rect_t bounds;
        caret_layout.get_bounds(&bounds);
        caret_layout.offset(-bounds.left, -bounds.bottom);
        caret_laid_out = 1;
    }
    if (!sample_laid_out) {
        pml_set_bounds(width, height, coords, p2p_pml != 0);
        // An empty line has no glyph to take the caret's place and width from; this sample in the
        // line's own style supplies them.
        pml_render(fill_style(style.c_str(), "Aa_").c_str());
        pml_buffer_get(&sample_layout, false);
        sample_laid_out = 1;
    }
}

void ui_comp_inputline_t::pml_precache()
{
    // Below 0 the view is hidden or its new layout has not yet been announced to the layer.
    if (precache_state < 0) return;
    ui_hold_t window(ui_view_window_item(this));
    if (pml_bin_buffer_t* target = ui_window_select_layer(window.window(), this))
        target->precache(&text_layout, 0.0f, 0.0f);
}

void ui_comp_inputline_t::draw(r_queue_t* queue)
{
    if (!is_visible() || !caret_shown || caret_layout.get_item_count() == 0) return;
    {
        ui_hold_t window(ui_view_window_item(this));
        ui_window_t* w = window.window();
        // The caret belongs to the view that holds the window's input, so others draw none.
        if (!w || w->get_input_grab() != own_item) return;
    }
    pml_buffer_t& glyphs = shown_length ? text_layout : sample_layout;
    pml_item_t cell_of = {};
    bool is_found = false;
    unsigned index = 0;
    glyphs.set_position(0);
    while (const pml_item_t* item = glyphs.get()) {
        if (!is_real_glyph(item)) continue;
        cell_of = *item;
        is_found = true;
        // Without a match the loop leaves the last glyph in cell_of, which is what a caret behind
        // the text needs. In "abc", caret 1 takes the left edge of "b", and caret 3 takes the
        // right edge of "c".
        if (index == caret) break;
        ++index;
    }
    glyphs.set_position(0);
    if (!is_found) return;
    const bool is_at_character = shown_length == 0 || caret < shown_length;
    const float x = is_at_character ? cell_of.cell[0] : cell_of.cell[1];
    const float y = cell_of.cell[3];

    caret_layout.set_position(0);
    pml_item_t* mark = caret_layout.get();
    caret_layout.set_position(0);
    const float left = mark->rect[0];
    const float right = mark->rect[1];
    // The mark is stretched to the width of the glyph's cell for this flush only. Its own edges
    // are put back because caret_layout is kept between frames.
    mark->rect[0] = 0.0f;
    mark->rect[1] = cell_of.cell[1] - cell_of.cell[0];
    pml_buffer_flush(&caret_layout, queue, x, y);
    mark->rect[0] = left;
    mark->rect[1] = right;
}

// Events.

void ui_comp_inputline_t::place_caret_at(float x, float y)
{
    int found = -1;
    float nearest = HUGE_VALF;
    int index = 0;
    text_layout.set_position(0);
    while (const pml_item_t* item = text_layout.get()) {
        if (!is_real_glyph(item)) continue;
        const float left = item->cell[0];
        const float right = item->cell[1];
        const float top = item->cell[2];
        const float bottom = item->cell[3];
        // Vertical coordinates grow upwards, so a cell's top is the larger value. Stopping here
        // relies on the glyphs coming in order from the top row down.
        if (top < y) break;  // this glyph and the rest lie below the pointer
        if (y >= bottom && y <= top) {
            if (x >= left && x <= right) {
                found = index;
                break;
            }
            // Between cells of the pointer's row, the nearest centre wins: for cells 0 to 10 and
            // 20 to 30, x = 14 is 9 from the first centre and 11 from the second, so the first is
            // taken. If no row matches, the caret stays.
            const float distance = std::fabs((left + right) * 0.5f - x);
            if (distance < nearest) {
                nearest = distance;
                found = index;
            }
        }
        ++index;
    }
    text_layout.set_position(0);
    if (found < 0) return;
    const unsigned length = get_length();
    caret = static_cast<unsigned>(found) < length ? static_cast<unsigned>(found) : length;
}

void ui_comp_inputline_t::copy_to_clipboard()
{
    os_clipboard_set_text(get_text());
}

void ui_comp_inputline_t::paste_from_clipboard()
{
    char buffer[PASTE_MAX + 1];
    if (!os_clipboard_get_text(buffer, sizeof buffer) || !buffer[0]) return;
    for (char* c = buffer; *c; ++c) {
        // Each unwanted byte, such as a tab, a line break or one above 0x7E, becomes one space, so
        // the length is kept. The result replaces the whole line with the caret at 0, and no
        // change actions are sent.
        if (!is_graphic(static_cast<unsigned char>(*c))) *c = ' ';
    }
    set_text(buffer, false);
}

void ui_comp_inputline_t::type_character(unsigned char character)
{
    const unsigned length = get_length();
    if (limit && caret >= limit) return;
    std::string proposed(get_text(), length);
    // Overwriting keeps the length, so it still works on a full line: with limit 3 and the caret
    // at 1 in "abc", "X" gives "aXc", whereas insert mode refuses it. At the end of the text both
    // modes append.
    if (!insert_mode && caret < length) {
        proposed[caret] = static_cast<char>(character);
    } else {
        if (limit && length >= limit) return;
        proposed.insert(proposed.begin() + caret, static_cast<char>(character));
    }
    // What would not fit into the view is not typed: the view's width limits the input.
    if (!fits_whole(proposed.c_str())) return;
    // The handler is asked only about text that fits, and before anything is stored, so a refusal
    // needs no undoing.
    if (!offer(proposed.c_str())) return;
    store_text(proposed.c_str(), true);
    const unsigned stored = get_length();
    caret = caret + 1 < stored ? caret + 1 : stored;
    report_change();
}

bool ui_comp_inputline_t::handle_edit_key(const ui_event_t& event)
{
    const unsigned length = get_length();
    // The caret moves within what the view shows of a stored text longer than that.
    const unsigned shown_end = text_laid_out && shown_length < length ? shown_length : length;
    const bool is_ctrl = (event.key.modifiers & UI_MODIFIER_CTRL) != 0;
    switch (event.key.code) {
    case UI_KEY_BACKSPACE:
        if (caret > 0) {
            std::string proposed(get_text(), length);
            proposed.erase(caret - 1, 1);
            if (offer(proposed.c_str())) {
                // store_text only clamps the caret, so it is moved first: erasing "a" from "abc"
                // with the caret at 1 must leave it at 0 before "bc".
                --caret;
                store_text(proposed.c_str(), true);
                report_change();
            }
        }
        return true;
    case UI_KEY_PAD_DELETE:
    case UI_KEY_DELETE:
        if (caret < length) {
            std::string proposed(get_text(), length);
            proposed.erase(caret, 1);
            if (offer(proposed.c_str())) {
                store_text(proposed.c_str(), true);
                report_change();
            }
        }
        return true;
    case UI_KEY_HOME: caret = 0; return true;
    case UI_KEY_END: caret = shown_end; return true;
    case UI_KEY_LEFT:
        if (!is_ctrl) {
            if (caret > 0) --caret;
        } else if (caret > 0) {
            // A word step crosses one run of the class found at the caret: in "foo bar", from 6 it
            // stops at 3, on the space. The end of the text counts as no word character, so from 7
            // the first step goes to 6 only.
            const bool is_word = caret < length && is_word_character(static_cast<unsigned char>(text[caret]));
            while (caret > 0 && (caret < length && is_word_character(static_cast<unsigned char>(text[caret]))) == is_word)
                --caret;
        }
        return true;
    case UI_KEY_RIGHT:
        if (!is_ctrl) {
            if (caret < shown_end) ++caret;
        } else if (caret < shown_end) {
            // The step stops at the first character of the other class: in "foo bar" from 0 to 3,
            // then over the space to 4.
            const bool is_word = is_word_character(static_cast<unsigned char>(text[caret]));
            while (caret < shown_end && is_word_character(static_cast<unsigned char>(text[caret])) == is_word) ++caret;
        }
        return true;
    case UI_KEY_INSERT: insert_mode = !insert_mode; return true;
    default: break;
    }
    // Both shortcuts are tested before the character is typed, so that they leave none in the
    // line. They return false, which leaves the event unconsumed.
    if (is_ctrl && event.key.code == UI_KEY_C) {
        copy_to_clipboard();
        return false;
    }
    if (is_ctrl && event.key.code == UI_KEY_V) {
        paste_from_clipboard();
        return false;
    }
    if (event.key.character == 0) return false;
    type_character(event.key.character);
    return true;
}

void ui_comp_inputline_t::handle_event(ui_event_t* event)
{
    if (!event || event->kind == UI_EVENT_NONE) {
        ui_view_t::handle_event(event);
        return;
    }
    // handle_tab may consume the event, so the key is judged by this copy, and the event's own
    // kind then tells whether navigation took it.
    const ui_event_t original = *event;

    // Tab goes first to the focus navigation of the window's focused view.
    {
        ui_hold_t window(ui_view_window_item(this));
        ui_window_t* w = window.window();
        if (w && w->get_input_grab() == own_item) {
            ui_hold_t focus(w->get_focus_grab());
            ui_view_t* focused_view = focus.view();
            (focused_view ? focused_view : this)->handle_tab(event);
        }
    }

    bool is_consumed = false;
    if (original.kind == UI_EVENT_MOUSE && event->kind != UI_EVENT_NONE) {
        if ((original.mouse.buttons & 1) && original.mouse.pressed) place_caret_at(original.mouse.x, original.mouse.y);
    } else if (original.kind == UI_EVENT_KEY) {
        ui_ctrlcallback_fn callback = ui_get_ctrlcallback();
        // The callback gets a copy of its own, because it receives a writable event and the
        // original is still needed for editing and the repeat.
        ui_event_t classified = original;
        const int controls = callback ? callback(&classified) : 0;
        if (!original.key.pressed) {
            // Any release ends the repeat; Enter's confirms the line.
            repeat_armed = 0;
            if (controls & UI_CONTROL_ACTIVATE_RELEASED) {
                action(this, UI_ACTION_ACTIVATED, nullptr);
                is_consumed = true;
            }
        } else if (!(controls & UI_CONTROL_ACTIVATE_PRESSED)) {
            // The first key held is the one repeated. A second key pressed meanwhile is handled
            // once, and the release of either stops the repeat. A press of the confirming key
            // skips this branch, so it neither types nor repeats.
            if (!repeat_armed) {
                repeat_event = original;
                repeat_delay = REPEAT_DELAY;
                repeat_armed = 1;
            }
            // A Tab taken by the focus navigation arms the repeat only.
            if (event->kind != UI_EVENT_NONE) is_consumed = handle_edit_key(original);
        }
    }
    ui_view_t::handle_event(event);
    // Consumed last, so that the view's own handling above still receives the event.
    if (is_consumed) event->consume();
}

void ui_comp_inputline_t::notify(unsigned bits)
{
    if (bits & UI_NOTIFY_RECACHE) mark_all_for_layout();
    ui_view_t::notify(bits);
}

void ui_comp_inputline_t::changed(unsigned bits)
{
    // How much text fits depends on the coordinates, so a move or resize needs new layouts just as
    // a new style does.
    if (bits & (UI_CHANGED_COORDS | UI_CHANGED_TEXT)) mark_all_for_layout();
    ui_view_t::changed(bits);
}

}  // namespace zelvo
