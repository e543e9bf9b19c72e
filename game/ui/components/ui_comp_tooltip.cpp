/*
 * Keeps a laid-out text inside the reference screen. Before the text records its geometry, the
 * bounds are measured, freed of the shift they already carry and compared with the screen edges.
 * The new shift is snapped to output pixels, and the layout moves by the difference from the old
 * one. The stored shift is valid only for the layout whose number was remembered with it.
 */
#include "game/ui/components/ui_comp_tooltip.h"

#include <cmath>

#include "game/engine_api.h"
#include "zxshared/ui/ui_rect.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// The shift rounded to whole output pixels of units_per_pixel reference units.
float round_to_pixels(float shift, float units_per_pixel)
{
    // The negated test also catches NaN. With 0.5 units per pixel, a shift of -3.3 becomes
    // floor(-6.1) = -7 pixels, or -3.5 units.
    if (!(units_per_pixel > 0.0f)) return shift;
    return std::floor(shift / units_per_pixel + 0.5f) * units_per_pixel;
}

}  // namespace

ui_comp_tooltip_t::ui_comp_tooltip_t() = default;

ui_comp_tooltip_t::~ui_comp_tooltip_t() = default;

void ui_comp_tooltip_t::update_shift()
{
    // A layout made since the last shift lies where it was laid out.
    if (shifted_layout != layout_count) {
        shift_x = 0.0f;
        shift_y = 0.0f;
        shifted_layout = layout_count;
    }
    int reference_width = 0;
    int reference_height = 0;
    ui_get_reference_mode(&reference_width, &reference_height);
    ui_rect_t bounds;
    layout.set_position(0);
    layout.get_bounds(&bounds);
    const float old_x = shift_x;
    const float old_y = shift_y;
    // Taking off the old shift gives the edges as laid out, so an obsolete shift falls back to
    // zero.
    bounds.left -= old_x;
    bounds.right -= old_x;
    bounds.top -= old_y;
    bounds.bottom -= old_y;
    shift_x = 0.0f;
    shift_y = 0.0f;
    if (bounds.left < 0.0f)
        shift_x = -bounds.left;
    else if (bounds.right > static_cast<float>(reference_width))
        shift_x = static_cast<float>(reference_width) - bounds.right;
    // The y edges in the rectangle's order: its fourth edge (the smaller y) first.
    if (bounds.bottom < 0.0f)
        shift_y = -bounds.bottom;
    else if (bounds.top > static_cast<float>(reference_height))
        shift_y = static_cast<float>(reference_height) - bounds.top;

    if (r_context_t* context = ui_context()) {
        int width = 0;
        int height = 0;
        engine_api_table.gfx_get_window_size(context, &width, &height);
        if (width > 0) shift_x = round_to_pixels(shift_x, static_cast<float>(reference_width) / static_cast<float>(width));
        if (height > 0)
            shift_y = round_to_pixels(shift_y, static_cast<float>(reference_height) / static_cast<float>(height));
    }
    layout.set_position(0);
    // The layout already carries the old shift: going from -10 to -4 moves it by 6.
    layout.offset(shift_x - old_x, shift_y - old_y);
}

void ui_comp_tooltip_t::pml_precache()
{
    if (shown_in_layer) update_shift();
    ui_comp_text_t::pml_precache();
}

}  // namespace zelvo
