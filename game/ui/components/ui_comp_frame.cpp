/*
 * Turns a frame's members into generated markup and keeps the laid-out result ready for the
 * window's layer text. changed() and notify() mark the layout dirty, and the next handler() of a
 * visible frame runs build() and invalidates the layer. When the layer is compiled, pml_precache()
 * records the finished layout into it. Image cells are measured separately, on member changes, and
 * build() takes its positions and lengths from them. offset() can shift a finished layout in
 * place, so a plain move costs no build.
 */
#include "game/ui/components/ui_comp_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The memory manager's request that loads the resource at once (null when it fails).
constexpr unsigned REQUEST_LOADED = 3;

const uint8_t YES = 1;
const uint8_t NO = 0;
const uint32_t WHITE = 0xFFFFFFFFu;
const int32_t NO_TAB = -1;
const ui_rect_t AREA_DEFAULT = {UI_AREA_UNSET, UI_AREA_UNSET, UI_AREA_UNSET, UI_AREA_UNSET};

const char* scale_word(bool is_repeated)
{
    return is_repeated ? "REPEAT" : "STRETCH";
}

}  // namespace

// x_cells and y_cells are divisors and must not be zero. The division drops a remainder: an image
// 65 texels wide with two cells gives a cell width of 32.
bool frame_image_cell(const char* image, int x_cells, int y_cells, ui_frame_cell_t* out)
{
    *out = ui_frame_cell_t{};
    // Cleared before anything can fail, so each early return leaves an invalid cell with zero
    // sizes, which build() relies on.
    if (!image || !*image) return true;
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_LOADED, string(image), &material_u::unit_descriptor, 0);
    // The type is checked before the data is cast to a material below.
    if (!item || !is_material_item(item)) return false;
    c_item_lock_t access(item);
    const auto* material = static_cast<const material_t*>(access.get_data());
    // The stand-in of a missing file is no image of this frame.
    if (!material || material->is_not_found) return false;
    unsigned width = 0;
    unsigned height = 0;
    if (!material->get_size(&width, &height, nullptr)) return false;
    out->valid = true;
    out->width = static_cast<int>(width) / x_cells;
    out->height = static_cast<int>(height) / y_cells;
    return true;
}

// clang-format off
ZX_EVALUE_TABLE(ui_comp_frame_t, ui_view_t,
    ZX_EVALUE("text", text, game_ev_dstring).defaults("").changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("tile", tile, game_ev_bool).defaults(&YES).changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("hline", hline, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("vline", vline, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("inside_tile", inside_tile, game_ev_bool).defaults(&NO).changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("inside_inset", inside_inset, game_ev_bool).defaults(&YES).changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("inside", inside, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("corner", corner, game_ev_string).defaults("").changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("color", color, game_ev_unsigned).defaults(&WHITE).changes(ZX_EV_AT(frame_changed)),
    ZX_EVALUE("area", area, me_uirect).defaults(&AREA_DEFAULT).flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("tab", tab, game_ev_int).defaults(&NO_TAB).flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

const level_list_t ui_comp_frame_t::init_list = {&entity_t::init_list, 1, {0}};

ui_comp_frame_t::ui_comp_frame_t()
{
    user_type_bits |= UI_TYPE_FRAME;
    // The constructor only adjusts bits that the base constructor has already set: text drawing is
    // added and geometry drawing removed, the others stay.
    draw_bits = static_cast<uint8_t>((draw_bits | UI_DRAW_TEXT) & ~UI_DRAW_GEOMETRY);
}

ui_comp_frame_t::~ui_comp_frame_t() = default;

const level_list_t* ui_comp_frame_t::get_init_list()
{
    return &init_list;
}

// Reporting a member change at level 0 measures the images and marks the frame dirty, so the first
// visible handler() builds it. A failing base init is passed on before any of that.
int ui_comp_frame_t::init(int level)
{
    const int result = ui_view_t::init(level);
    if (result != 0) return result;
    if (level == 0) changed(UI_CHANGED_TEXT);
    return 0;
}

// An empty name counts as success, so a part left unset on purpose logs nothing; only a named
// image that fails is reported.
void ui_comp_frame_t::measure(const char* image, int x_cells, int y_cells, ui_frame_cell_t* cell)
{
    if (!frame_image_cell(image, x_cells, y_cells, cell)) error("frame image '%s' cannot be had; it is left out", image);
}

// The divisions follow the atlas shapes: a 64 x 64 corner image gives 32 x 32 cells, and a 16 x 64
// vertical edge gives a cell 8 wide. build() uses only the width of the vertical edge, the height
// of the horizontal edge and the valid flag of the inside.
void ui_comp_frame_t::measure_images()
{
    measure(corner, 2, 2, &corner_cell);
    measure(vline, 2, 1, &vline_cell);
    measure(hline, 1, 2, &hline_cell);
    measure(inside, 1, 1, &inside_cell);
}

// The hold is a local, so it lasts through the call that uses its window.
void ui_comp_frame_t::invalidate_layer()
{
    ui_hold_t window(ui_view_window_item(this));
    ui_window_invalidate_layer(window.window(), this);
}

// Lays out one line of markup and adds it to what layout already holds, so the order of calls in
// build() is the order of the parts. The bounds are set anew before each part. Setting rendered
// here means that a frame with no parts and no text stays unrendered and pml_precache() skips it.
void ui_comp_frame_t::lay_out_part(const char* markup, int window_width, int window_height)
{
    pml_set_bounds(window_width, window_height, coords, p2p_pml != 0);
    pml_render(markup);
    pml_buffer_get(&layout, true);
    rendered = 1;
}

// Expects the cells to be measured already. Parts go in as corners, inside, horizontal edges,
// vertical edges and finally the text, which therefore lies over the images.
void ui_comp_frame_t::build()
{
    r_context_t* context = ui_context();
    // Returning here leaves dirty set, so handler() tries again on its next run.
    if (!context) return;
    int window_width = 0;
    int window_height = 0;
    engine_api_table.gfx_get_window_size(context, &window_width, &window_height);
    // The parts accumulate in the layout, so the old ones must go first or they would be drawn
    // along with the new.
    layout.reset();
    rendered = 0;

    // The absolute values make the size independent of which way the coordinates run.
    const float reference_w = std::fabs(coords.right - coords.left);
    const float reference_h = std::fabs(coords.top - coords.bottom);
    float w = reference_w;
    float h = reference_h;
    // With p2p_pml the coordinates are in reference units and are scaled to the window: a width of
    // 100 in a 640 wide reference mode becomes 300 in a 1920 wide window. The cell sizes are not
    // scaled.
    if (p2p_pml) {
        int reference_width = 0;
        int reference_height = 0;
        ui_get_reference_mode(&reference_width, &reference_height);
        w = static_cast<float>(window_width) * w / static_cast<float>(reference_width);
        h = static_cast<float>(window_height) * h / static_cast<float>(reference_height);
    }
    // An image that is missing has zero sizes here. Without corners the edges thus run the full
    // length and the inside gets no inset.
    const int cw = corner_cell.width, ch = corner_cell.height;
    const int vw = vline_cell.width;
    const int hh = hline_cell.height;
    const unsigned c = color;
    char markup[UI_FRAME_MARKUP_SIZE];

    // The four cells come in the order top left, bottom left, top right, bottom right. For a 200 x
    // 100 frame with 16 x 16 corners the lower ones are shifted down by 84 and the right ones
    // across by 184.
    if (corner_cell.valid) {
        std::snprintf(markup, sizeof markup,
                      "<COLOR VALUE=%08X><IMG SRC=%s LEFT=0.5 TOP=0.5 WIDTH=%d HEIGHT=%d><RET>"
                      "<OFFSET VSHIFT=%.1f><IMG SRC=%s LEFT=0.5 BOTTOM=0.5 WIDTH=%d HEIGHT=%d><RET>"
                      "<OFFSET HSHIFT=%.1f><IMG SRC=%s TOP=0.5 RIGHT=0.5 WIDTH=%d HEIGHT=%d><RET>"
                      "<OFFSET VSHIFT=%.1f HSHIFT=%.1f><IMG SRC=%s RIGHT=0.5 BOTTOM=0.5 WIDTH=%d HEIGHT=%d>",
                      c, corner, cw, ch, static_cast<double>(h - ch), corner, cw, ch, static_cast<double>(w - cw),
                      corner, cw, ch, static_cast<double>(h - ch), static_cast<double>(w - cw), corner, cw, ch);
        lay_out_part(markup, window_width, window_height);
    }
    if (inside_cell.valid) {
        // The inset is the smaller of edge and corner thickness, so the inside reaches under the
        // corners when they are thicker. With edges of 8 and corners of 16 the inset is 8, and a
        // 200 x 100 frame gets an inside of 184 x 84.
        const int ix = inside_inset ? std::min(vw, cw) : 0;
        const int iy = inside_inset ? std::min(hh, ch) : 0;
        if (reference_w > 2.0f * ix && reference_h > 2.0f * iy) {
            std::snprintf(markup, sizeof markup,
                          "<COLOR VALUE=%08X><OFFSET HSHIFT=%d VSHIFT=%d><IMG SRC=%s %s WIDTH=%.1f HEIGHT=%.1f>", c, ix,
                          iy, inside, inside_tile ? "XSCALE=REPEAT YSCALE=REPEAT" : "XSCALE=STRETCH YSCALE=STRETCH",
                          static_cast<double>(w - 2.0f * ix), static_cast<double>(h - 2.0f * iy));
            lay_out_part(markup, window_width, window_height);
        }
    }
    // The edges fill the gap between the corners: 200 wide with corners of 16 leaves 168. At
    // exactly twice the corner width nothing is left, and the strict comparison drops both edges.
    if (hline_cell.valid && w > 2.0f * cw) {
        const double length = w - 2.0f * cw;
        std::snprintf(markup, sizeof markup,
                      "<COLOR VALUE=%08X><OFFSET HSHIFT=%.1f><IMG SRC=%s XSCALE=%s TOP=0.5 WIDTH=%.1f HEIGHT=%d><RET>"
                      "<OFFSET HSHIFT=%.1f VSHIFT=%.1f><IMG SRC=%s XSCALE=%s BOTTOM=0.5 WIDTH=%.1f HEIGHT=%d>",
                      c, static_cast<double>(cw), hline, scale_word(tile), length, hh, static_cast<double>(cw),
                      static_cast<double>(h - hh), hline, scale_word(tile), length, hh);
        lay_out_part(markup, window_width, window_height);
    }
    // The same along the height: 100 high with corners of 16 gives edges 68 long, starting 16
    // down. The right one is shifted by the frame's width less its own.
    if (vline_cell.valid && h > 2.0f * ch) {
        const double length = h - 2.0f * ch;
        std::snprintf(markup, sizeof markup,
                      "<COLOR VALUE=%08X><OFFSET VSHIFT=%.1f><IMG SRC=%s YSCALE=%s LEFT=0.5 WIDTH=%d HEIGHT=%.1f><RET>"
                      "<OFFSET HSHIFT=%.1f VSHIFT=%.1f><IMG SRC=%s YSCALE=%s RIGHT=0.5 WIDTH=%d HEIGHT=%.1f>",
                      c, static_cast<double>(ch), vline, scale_word(tile), vw, length, static_cast<double>(w - vw),
                      static_cast<double>(ch), vline, scale_word(tile), vw, length);
        lay_out_part(markup, window_width, window_height);
    }
    // The text is passed on as it stands, not through the markup array, so the array's size does
    // not limit it.
    if (!text.is_empty()) lay_out_part(text.c_str(), window_width, window_height);
    // Cleared only after a full pass; handler() reads this as the sign that a new layout is ready.
    dirty = 0;
}

void ui_comp_frame_t::handler()
{
    ui_view_t::handler();
    // The evalue table raises this bit when a listed member changes. Only this bit is cleared,
    // then the change takes the same path as a direct call of changed().
    if (frame_changed & 4) {
        frame_changed = static_cast<uint8_t>(frame_changed & ~4);
        changed(UI_CHANGED_TEXT);
    }
    // A hidden frame is not built and keeps its dirty flag until it is shown. The layer is
    // invalidated once, on the change to hidden, so that it is compiled again without this frame.
    if (!is_visible()) {
        if (shown_in_layer) {
            invalidate_layer();
            shown_in_layer = 0;
        }
        return;
    }
    bool is_handed_over = false;
    if (!shown_in_layer) {
        shown_in_layer = 1;
        is_handed_over = true;
    }
    if (dirty) {
        build();
        // A build that found no context leaves dirty set and gives the layer nothing new.
        if (!dirty) is_handed_over = true;
    }
    if (is_handed_over) invalidate_layer();
}

// Runs while a layer is being compiled and copies the layout without building. The shift is zero
// because the layout was made for the frame's own coordinates.
void ui_comp_frame_t::pml_precache()
{
    if (!shown_in_layer) return;
    ui_hold_t window(ui_view_window_item(this));
    pml_bin_buffer_t* target = ui_window_select_layer(window.window(), this);
    if (target && rendered) target->precache(&layout, 0.0f, 0.0f);
}

// The shortcut needs a current layout and mask bit 2; otherwise the view's own offset does the
// move.
void ui_comp_frame_t::offset(float dx, float dy, int mask)
{
    if (dirty || !(mask & 2)) {
        ui_view_t::offset(dx, dy, mask);
        return;
    }
    // Calling this class's changed() with these bits would mark the frame dirty and lose the gain
    // of the shift.
    const unsigned bits = offset_rects(dx, dy, mask);
    layout.set_position(0);
    layout.offset(dx, dy);
    // The view's own reaction: the layer is rebuilt from the moved layout, which stays built.
    ui_view_t::changed(bits);
}

// Only marks the layout stale; the cells keep their measured sizes, and handler() does the
// building.
void ui_comp_frame_t::notify(unsigned bits)
{
    if (bits & UI_NOTIFY_RECACHE) {
        rendered = 0;
        dirty = 1;
    }
    ui_view_t::notify(bits);
}

// New coordinates leave the image sizes valid, so only a member change pays for measuring again.
// Clearing rendered keeps pml_precache() from recording the old layout before the next build.
void ui_comp_frame_t::changed(unsigned bits)
{
    if (bits & (UI_CHANGED_COORDS | UI_CHANGED_TEXT)) {
        rendered = 0;
        dirty = 1;
    }
    if (bits & UI_CHANGED_TEXT) measure_images();
    ui_view_t::changed(bits);
}

}  // namespace zelvo
