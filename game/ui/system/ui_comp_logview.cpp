/*
 * Lays log messages out as a page of markup items and hands that page to the window's layer. The
 * handler counts a timer down and, when a layout is due, has build_page fill the page line by line
 * through add_line, then marks the layer stale. pml_precache later copies the finished page into
 * the layer being compiled. The flag is_shown links these steps: build_page sets it, hiding clears
 * it, and nothing is recorded while it is false. Heights grow upwards, so the page runs down from
 * coords.top by subtraction.
 */
#include "game/ui/system/ui_comp_logview.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "host/host_log.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/pml/pml_reader.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

const int32_t NO_OFFSET = 0;

// Items whose lower edge lies this far below the view's bottom are clipped; less is the
// rounding of the layout.
constexpr float CLIP_TOLERANCE = 0.01f;

// The offset within the history of count messages.
int32_t clamp_offset(int32_t offset, int count)
{
    if (count <= 0 || offset < 0) return 0;
    // With 10 messages an offset of 12 becomes 9, so one message is left to show; callers can
    // therefore add a step without checking the range.
    return offset >= count ? count - 1 : offset;
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_logview_t, ui_view_t,
    ZX_EVALUE("offset", message_offset, game_ev_int).defaults(&NO_OFFSET));
// clang-format on

std::string logview_line_markup(const char* text, int type)
{
    std::string markup;
    // The colour escape goes in front of the verbatim tag, since inside it would be drawn as text.
    if (type == message_t::TYPE_WARNING) markup = "\\y";
    if (type == message_t::TYPE_ERROR) markup = "\\r";
    markup += "<verbatim>";
    // "a<b" comes out as "<verbatim>a</verbatim><<verbatim>b</verbatim>"; a null text gives an
    // empty pair of tags.
    for (const char* at = text ? text : ""; *at; ++at) {
        // Outside the tags a "<" that starts no known tag is drawn as it stands.
        if (*at == '<')
            markup += "</verbatim><<verbatim>";
        else
            markup += *at;
    }
    markup += "</verbatim>";
    return markup;
}

ui_comp_logview_t::ui_comp_logview_t()
{
    focus_mode = 0;
    user_type_bits |= UI_TYPE_LOGVIEW;
    draw_bits = static_cast<uint8_t>((draw_bits | UI_DRAW_TEXT) & ~UI_DRAW_GEOMETRY);
}

ui_comp_logview_t::~ui_comp_logview_t() = default;

void ui_comp_logview_t::invalidate_layer()
{
    ui_hold_t window(ui_view_window_item(this));
    ui_window_invalidate_layer(window.window(), this);
}

void ui_comp_logview_t::handler()
{
    ui_view_t::handler();
    if (!is_visible()) {
        if (is_shown) {
            invalidate_layer();
            is_shown = false;
        }
        return;
    }
    refresh_timer -= float(engine_api_table.sys_get_lastdelta());
    // A page that is not shown skips the wait, whatever the timer holds.
    if (is_shown && refresh_timer > 0.0f) return;
    r_context_t* context = ui_context();
    // Leaving before the timer is set again means a missing context is retried in the next frame.
    if (!context) return;
    refresh_timer = LOGVIEW_REFRESH_TIME;
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    build_page(width, height);
}

float ui_comp_logview_t::add_line(const char* markup, float y, float scale)
{
    pml_render(markup);
    pml_buffer_get(&line, false);
    pml_reset();
    ui_rect_t bounds;
    line.set_position(0);
    line.get_bounds(&bounds);
    if (line.get_item_count() > 0) {
        // Whole output pixels, so that the glyphs stay sharp.
        const float dy = std::floor((y - bounds.top) * scale + 0.5f) / scale;
        // At scale 1.5 a wanted move of 10.3 is 15.45 pixels, rounded to 15, so the line moves by
        // 10.
        line.offset(0.0f, dy);
        // The walk starts again from the first item and culls by lower edge: with the bottom at
        // -100, an item ending at -100.005 stays and one ending at -100.02 goes.
        line.set_position(0);
        while (pml_item_t* item = line.get())
            if (item->rect[3] < coords.bottom - CLIP_TOLERANCE) item->flags |= PML_ITEM_CULLED;
    }
    page.append_from(&line);
    // The bounds were taken before the move, which does not change the height. An empty line
    // answers 0 and leaves the step to min_step.
    return line.get_item_count() > 0 ? bounds.top - bounds.bottom : 0.0f;
}

void ui_comp_logview_t::build_page(int width, int height)
{
    // The font's metrics give the smallest step from one line to the next.
    unsigned vert_span = 0;
    unsigned line_spacing = 0;
    if (!pml_font_metrics(PML_DEFAULT_FONT, &vert_span, &line_spacing)) vert_span = line_spacing = 0;
    const float min_step = float(vert_span + line_spacing);
    const float gap = float(line_spacing);

    const int count = engine_api_table.message_history_count();
    // Clamping comes before the marker is decided, so a negative offset or an empty history gets
    // no marker.
    message_offset = clamp_offset(message_offset, count);
    bool is_marker_due = message_offset != 0;

    pml_set_bounds(width, height, coords, p2p_pml != 0);
    page.reset();
    int reference_height = 0;
    ui_get_reference_mode(nullptr, &reference_height);
    const float scale = reference_height > 0 && height > 0 ? float(height) / float(reference_height) : 1.0f;
    // Messages are shown as written: no "@@key@@" of theirs is translated.
    const bool was_localized = pml_is_localized();
    // This setting outlives the call, so the old value is put back after the loop.
    pml_localized(false);
    float y = coords.top;
    // The marker takes a line of its own: i stays put on that pass, and message i follows below
    // it.
    for (int i = message_offset; i < count;) {
        std::string markup;
        if (is_marker_due) {
            markup = LOGVIEW_MORE_MARKER;
        } else {
            const message_history_entry_t* entry = engine_api_table.message_history_get(i);
            markup = logview_line_markup(entry ? entry->text.c_str() : "", entry ? int(entry->type) : 0);
        }
        const float line_height = add_line(markup.c_str(), y, scale);
        y -= std::fmax(line_height + gap, min_step);
        if (y <= coords.bottom) break;
        if (is_marker_due)
            is_marker_due = false;
        else
            ++i;
    }
    pml_localized(was_localized);
    pml_reset();
    invalidate_layer();
    is_shown = true;
}

void ui_comp_logview_t::notify(unsigned bits)
{
    ui_view_t::notify(bits);
    if (bits & UI_NOTIFY_RECACHE) refresh_timer = 0.0f;
    // Clearing is_shown here keeps the handler from marking the layer stale a second time.
    if ((bits & UI_NOTIFY_VISIBILITY) && is_shown && !is_visible()) {
        invalidate_layer();
        is_shown = false;
    }
}

void ui_comp_logview_t::pml_precache()
{
    if (!is_shown) return;
    ui_hold_t window(ui_view_window_item(this));
    if (pml_bin_buffer_t* target = ui_window_select_layer(window.window(), this)) target->precache(&page, 0.0f, 0.0f);
}

}  // namespace zelvo
