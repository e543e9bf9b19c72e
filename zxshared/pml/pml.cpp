/*
 * Holds the one layout state, the shared item buffer and the list of used fonts, and the calls
 * that set them up. pml_init has to come first, because pml_set_bounds divides by the reference
 * size it reads. pml_set_bounds stores the scale and rectangle and then resets the layout, which
 * starts the pen and line from that rectangle.
 */
#include "zxshared/pml/pml.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "zxshared/pml/pml_state.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

pml_state_t state;
pml_buffer_t* shared_buffer = nullptr;
std::vector<c_item_t*> used_fonts;

}  // namespace

pml_state_t& pml_state()
{
    return state;
}

float pml_snap(float value, float scale)
{
    // A scale of 0 would divide by zero, so the value passes through. With scale 1.5, 10.3 becomes
    // 15.45, rounds to 15 and returns as 10.
    if (scale == 0.0f) return value;
    return std::floor(scale * value + 0.5f) / scale;
}

void pml_init()
{
    // Makes a repeated call replace the buffer; pointers taken earlier from pml_shared_buffer are
    // then dead.
    delete shared_buffer;
    shared_buffer = new pml_buffer_t(PML_SHARED_BUFFER_SIZE);
    ui_get_reference_mode(&state.reference_width, &state.reference_height);
    pml_release_used_fonts();
    state.scissor = pml_scissor_state_t{};
    state.scissor_depth = 0;
    state.image = pml_image_state_t{};
    pml_reset();
}

void pml_shutdown()
{
    pml_release_used_fonts();
    used_fonts.shrink_to_fit();
    delete shared_buffer;
    shared_buffer = nullptr;
}

void pml_reset()
{
    state.font = pml_font_state_t{};
    std::snprintf(state.font.face, sizeof state.font.face, "%s", PML_DEFAULT_FONT);
    state.font_depth = 0;
    state.align = pml_align_state_t{};
    // Read from the current rectangle, so the rectangle must be stored before the reset. The
    // scissor, scale, colour modulation and localisation flag are left as they are.
    state.align.line_left = state.rect.left;
    state.align.block_top = state.rect.top;
    state.align_depth = 0;
    state.pen_x = state.rect.left;
    state.pen_y = state.rect.top;
    state.color = 0xFFFFFFFFu;
    state.is_verbatim = false;
    state.image.is_pending = false;
    state.image.flags = 0;
    state.image.is_pixel = false;
}

void pml_set_bounds(int width, int height, const ui_rect_t& rect, bool pixels)
{
    state.scale_x = static_cast<float>(width) / static_cast<float>(state.reference_width);
    state.scale_y = static_cast<float>(height) / static_cast<float>(state.reference_height);
    state.inverse_scale_x = state.scale_x != 0.0f ? 1.0f / state.scale_x : 0.0f;
    state.inverse_scale_y = state.scale_y != 0.0f ? 1.0f / state.scale_y : 0.0f;
    state.is_pixel_mode = pixels;
    if (pixels) {
        // Rounds to the nearest whole pixel: at scale 2 a left edge of 10.3 gives 20.6 and ends at
        // 21.
        state.rect.left = std::floor(state.scale_x * rect.left + 0.5f);
        state.rect.right = std::floor(state.scale_x * rect.right + 0.5f);
        state.rect.top = std::floor(state.scale_y * rect.top + 0.5f);
        state.rect.bottom = std::floor(state.scale_y * rect.bottom + 0.5f);
    } else {
        state.rect = rect;
    }
    pml_reset();
}

void pml_localized(bool is_on)
{
    state.is_localized = is_on;
}

bool pml_is_localized()
{
    return state.is_localized;
}

void pml_colormod(unsigned color)
{
    state.colormod = color;
}

void pml_buffer_get(pml_buffer_t* destination, bool append)
{
    if (!destination || !shared_buffer) return;
    if (append)
        destination->append_from(shared_buffer);
    else
        destination->copy_from(shared_buffer);
    shared_buffer->reset();
}

pml_buffer_t* pml_shared_buffer()
{
    return shared_buffer;
}

void pml_use_font(c_item_t* font)
{
    if (!font) return;
    for (c_item_t* used : used_fonts)
        if (used == font) return;
    // This reference keeps the item alive until pml_release_used_fonts gives it back.
    font->add_ref();
    used_fonts.push_back(font);
}

void pml_release_used_fonts()
{
    std::vector<c_item_t*> fonts;
    // The list is emptied before the first release, so code run by a release finds no
    // half-released entries in it.
    fonts.swap(used_fonts);
    for (c_item_t* font : fonts) font->release();
}

unsigned pml_used_font_count()
{
    return static_cast<unsigned>(used_fonts.size());
}

c_item_t* pml_used_font(unsigned index)
{
    return index < used_fonts.size() ? used_fonts[index] : nullptr;
}

}  // namespace zelvo
