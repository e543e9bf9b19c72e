// The game's frame: a resizable border of images around a view, with a text over it.
//
// A frame is drawn from four materials: a corner atlas (2 x 2 cells: the four corners), a
// vertical edge image (2 cells side by side: the left and the right edge), a horizontal
// edge image (2 cells one above the other: the top and the bottom edge) and an inside
// image, all tinted by one colour (0xAARRGGBB). The sizes of the cells are whole texels of
// each material's first texture, used as the sizes of the parts. The frame is built as
// generated markup, one line a part, laid out into one buffer that the window's layer text
// draws; it is built again after a change of a member, of the coordinates or of the
// UI-wide scale, and a plain move shifts the built layout. A part whose material cannot be
// had is left out (with an error in the log); a frame too small for its corners leaves out
// its edges and (when inset) its inside. Not registered itself: the common frame derives
// from it.
#pragma once

#include <cstdint>

#include "zxshared/memory/dstring.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The user type bit of frames, beside those of ui_hold.h and the other components'.
inline constexpr uint32_t UI_TYPE_FRAME = 0x4;
inline constexpr unsigned UI_FRAME_NAME_SIZE = 64;
// The longest line of generated markup, its terminator included.
inline constexpr unsigned UI_FRAME_MARKUP_SIZE = 1024;

// The size of one cell of an image, whole texels.
struct ui_frame_cell_t {
    bool valid = false;
    int width = 0;
    int height = 0;
};

// The cell of the material image when divided into x_cells x y_cells; an empty name gives
// an invalid cell and true. False (and an invalid cell) when the material cannot be had.
bool frame_image_cell(const char* image, int x_cells, int y_cells, ui_frame_cell_t* out);

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_frame_t : public ui_view_t {
    ZX_EVALUES(ui_comp_frame_t);

    // The view's construction, then the frame kind bit; drawn through the layer texts only.
    // Nothing measured or built, white, edges repeated, inside inset and stretched.
    ui_comp_frame_t();
    ~ui_comp_frame_t() override;

    // The entity's levels; at level 0 the images are measured.
    int init(int level) override;
    const level_list_t* get_init_list() override;
    // The view's change check, changed members measured again, the frame built when it
    // must be and handed to the layer text; a change of visibility marks the layer stale.
    void handler() override;
    // Records the built frame into the layer text being compiled, while shown.
    void pml_precache() override;
    // Once built and with mask bit 2, moves the coordinates (and with mask bit 1 a set
    // area) and the layout without building it again.
    void offset(float dx, float dy, int mask) override;
    // The recache bit (0x80000000) builds the frame again.
    void notify(unsigned bits) override;
    // Coordinates (1) and members (4) build the frame again; members also measure the
    // images again.
    void changed(unsigned bits) override;

    // Lays the frame out anew into the layout (the generated lines, then the text).
    void build();

    static const level_list_t init_list;

    uint8_t rendered = 0;
    pml_buffer_t layout;
    ui_frame_cell_t corner_cell;
    ui_frame_cell_t vline_cell;
    ui_frame_cell_t hline_cell;
    ui_frame_cell_t inside_cell;
    uint8_t dirty = 1;
    uint8_t shown_in_layer = 0;  // the layout is handed to the layer text
    uint32_t color = 0xFFFFFFFFu;
    char corner[UI_FRAME_NAME_SIZE] = {};
    char inside[UI_FRAME_NAME_SIZE] = {};
    uint8_t inside_tile = 0;   // repeat the inside image instead of stretching it
    uint8_t inside_inset = 1;  // keep the inside within the edges and corners
    char vline[UI_FRAME_NAME_SIZE] = {};
    char hline[UI_FRAME_NAME_SIZE] = {};
    uint8_t tile = 1;          // repeat the edge images instead of stretching them
    dstring_t text;            // markup laid over the frame
    uint8_t frame_changed = 0;

private:
    void measure_images();
    void measure(const char* image, int x_cells, int y_cells, ui_frame_cell_t* cell);
    void invalidate_layer();
    void lay_out_part(const char* markup, int window_width, int window_height);
};

}  // namespace zelvo

#pragma GCC visibility pop
