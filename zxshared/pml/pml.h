// Markup text (pml): the module's set-up and the calls of its users.
//
// All text that the user interface shows is markup: characters mixed with tags in angle
// brackets that change the font, the colour, the alignment and the pen, insert images and
// break lines, and with backslash escapes that change the colour (the language is read by
// pml_read, pml_reader.h). A layout writes the laid-out glyphs and images as items into
// the module's shared buffer of PML_SHARED_BUFFER_SIZE bytes, from which their owners take
// them (pml_buffer_get). The layout state (pml_state.h) is one module-wide set and lasts
// from one call to the next until it is reset. Main thread only.
#pragma once

#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {

class c_item_t;

inline constexpr int PML_SHARED_BUFFER_SIZE = 262144;
inline constexpr const char* PML_DEFAULT_FONT = "/system/font/default.font";
inline constexpr const char* PML_DEFAULT_MATERIAL = "/system/ui/default/uidefault.mat";

// Creates the shared buffer, reads the reference screen's size, clears the scissor, the
// image state and the list of used fonts, and resets the layout state. Called once by the
// game module before any markup is laid out.
void pml_init();
// Releases every font of the used-font list and deletes the shared buffer.
void pml_shutdown();
// The font state to its defaults (the default font, scales 1, spacing, height and type 0)
// with an empty font stack; left and top alignment without own limits and an empty
// alignment stack; the line's left and the block's top at the rectangle's left and top, the
// pen at its top left; white; verbatim off; no pending image; an empty line.
void pml_reset();
// The output scale becomes width and height over the reference size. With pixels false
// the rectangle is in reference units and positions snap to whole output pixels as they
// are laid out; with pixels true the rectangle is converted to output pixels and the layout
// works in them (pixel mode). Then pml_reset.
void pml_set_bounds(int width, int height, const ui_rect_t& rect, bool pixels);
// Switches and reads the localisation flag: while it is on, texts are translated
// (lcl_translate) before they are read.
void pml_localized(bool is_on);
bool pml_is_localized();
// Sets the colour modulation of what is drawn.
void pml_colormod(unsigned color);
// Copies (append false) or appends the shared buffer's items into destination and empties
// the shared buffer. Nothing without a destination or before pml_init.
void pml_buffer_get(pml_buffer_t* destination, bool append);

// The shared buffer; null outside pml_init and pml_shutdown.
pml_buffer_t* pml_shared_buffer();
// Puts the font item on the list of fonts used since the last flush, with one reference of
// the list's (once per item).
void pml_use_font(c_item_t* font);
// Releases every font of the list and empties it.
void pml_release_used_fonts();
// How many fonts the list holds, and the one at index (null past the end).
unsigned pml_used_font_count();
c_item_t* pml_used_font(unsigned index);

}  // namespace zelvo
