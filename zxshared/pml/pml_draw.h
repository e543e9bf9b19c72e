// Drawing laid-out markup: the scissor stack and the flushes into render queues.
//
// A flush walks a buffer of items (pml_buffer.h) in order and draws what is not culled,
// moved by an offset: glyphs go to their font, which collects them in its batch and emits
// them into the queue as one proto per run of one material once the flush is done; images
// become one proto each through the host's gfx_sub_bitmap. While a scissor is active
// everything is clipped to it, texture coordinates cut in proportion; a buffer that lies
// wholly inside it is drawn unclipped and one wholly outside not at all. Fonts and
// materials are found by the names the items carry; one that cannot be loaded is skipped
// with a message and the rest is drawn.
#pragma once

#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {

class r_queue_t;

// Pushes the scissor state (ignored beyond PML_STACK_DEPTH, so that the matching pop
// restores an older one) and sets the scissor to rect clipped to the current one (the
// whole reference screen when none is active); not visible when the two do not meet.
// With keep the scissor is active; without, it is active unless rect covers the whole
// reference screen.
void pml_scissor(const ui_rect_t& rect, bool keep);
// Restores the last pushed scissor state; nothing when none is pushed.
void pml_scissor_pop();

// Draws the buffer's items moved by (x, y) into the queue; the buffer keeps its items.
// Nothing for a null or empty buffer, or while the scissor is active and not visible; a
// null queue is refused with an error.
void pml_flush_buff(pml_buffer_t* buffer, r_queue_t* queue, float x, float y);
// Draws the shared buffer at (0, 0), empties it and resets the layout state.
void pml_flush(r_queue_t* queue);
// Draws the buffer at (x, y) and resets the layout state; the buffer keeps its items.
void pml_buffer_flush(pml_buffer_t* buffer, r_queue_t* queue, float x, float y);

}  // namespace zelvo
