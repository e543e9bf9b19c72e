// The layout state of markup text.
//
// What the tags change and the layout reads: the output scale, the layout rectangle and the
// pen, the font, alignment and scissor states with their stacks of PML_STACK_DEPTH entries
// (pushes beyond are ignored, so the matching pops restore older states), the colours, the
// verbatim and localisation flags and the image of the last img tag. One module-wide set,
// owned by the module (pml.h), used from the main thread.
#pragma once

#include <cstdint>

#include "zxshared/ui/ui_rect.h"

namespace zelvo {

inline constexpr int PML_STACK_DEPTH = 16;
inline constexpr unsigned PML_NAME_SIZE = 256;     // a font's file name with its terminator
inline constexpr unsigned PML_MATERIAL_SIZE = 64;  // an image's material name (63 characters)

enum pml_hstyle_t : int {
    PML_HSTYLE_LEFT = 0,
    PML_HSTYLE_CENTER = 1,
    PML_HSTYLE_RIGHT = 2,
};

enum pml_vstyle_t : int {
    PML_VSTYLE_TOP = 0,
    PML_VSTYLE_CENTER = 1,
    PML_VSTYLE_BOTTOM = 2,
};

// Image scaling flags.
enum pml_image_flag_t : uint8_t {
    PML_IMAGE_X_STRETCH = 0x1,
    PML_IMAGE_X_REPEAT = 0x2,
    PML_IMAGE_Y_STRETCH = 0x4,
    PML_IMAGE_Y_REPEAT = 0x8,
};

struct pml_font_state_t {
    float x_scale = 1.0f;
    float y_scale = 1.0f;
    float line_spacing = 0.0f;      // set from the font by a font tag
    float line_height = 0.0f;       // the font's vertical span, set by a font tag
    int type = 0;                   // which of the font's materials draws the glyphs
    char face[PML_NAME_SIZE] = {};  // the font's file name
};

struct pml_align_state_t {
    int hstyle = PML_HSTYLE_LEFT;
    bool has_right = false;  // an own right limit
    float right = 0.0f;
    int vstyle = PML_VSTYLE_TOP;
    bool has_bottom = false;  // an own bottom limit
    float bottom = 0.0f;
    float line_left = 0.0f;  // the line's left x
    float block_top = 0.0f;  // the block's top y
    int block_start = -1;    // the shared buffer's offset where the vertical block begins; -1 none
    int line_items = 0;      // items counted for the current line
};

struct pml_image_state_t {
    char material[PML_MATERIAL_SIZE] = {};
    int width = 0;
    int height = 0;
    bool has_width = false;  // given by the tag, not taken from the material
    bool has_height = false;
    float tex[4] = {0.0f, 1.0f, 0.0f, 1.0f};  // horizontal from, to; vertical from, to
    uint32_t color = 0xFFFFFFFFu;
    uint8_t flags = 0;      // pml_image_flag_t bits
    bool is_pixel = false;  // p2p: one texel to one output pixel
    bool is_pending = false;
};

struct pml_scissor_state_t {
    ui_rect_t rect;
    bool is_active = false;
    bool is_visible = true;
};

struct pml_state_t {
    int reference_width = 1024;
    int reference_height = 768;
    float scale_x = 1.0f;  // output size over reference size
    float scale_y = 1.0f;
    float inverse_scale_x = 1.0f;
    float inverse_scale_y = 1.0f;
    bool is_pixel_mode = false;

    ui_rect_t rect;  // the layout rectangle
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    float start_x = 0.0f;  // the pen where the current text began
    float start_y = 0.0f;

    pml_font_state_t font;
    pml_font_state_t font_stack[PML_STACK_DEPTH];
    int font_depth = 0;

    pml_align_state_t align;
    pml_align_state_t align_stack[PML_STACK_DEPTH];
    int align_depth = 0;

    uint32_t color = 0xFFFFFFFFu;
    uint32_t colormod = 0xFFFFFFFFu;
    bool is_verbatim = false;
    bool is_localized = false;

    pml_image_state_t image;

    pml_scissor_state_t scissor;
    pml_scissor_state_t scissor_stack[PML_STACK_DEPTH];
    int scissor_depth = 0;
};

// The module's layout state.
pml_state_t& pml_state();

// A value snapped to whole output pixels along an axis of that scale: floor(scale × v +
// 0.5) / scale.
float pml_snap(float value, float scale);

}  // namespace zelvo
