// Rectangles of the user interface.
//
// Every UI rectangle lies on the reference screen (ui_get_reference_mode): 1024 by 768
// units, the origin at the bottom left, x growing to the right and y upward, so a
// rectangle's top is the larger of its two y values.
#pragma once

namespace zelvo {

// Four floats in this order; a plain record that other modules read and store as it is.
struct ui_rect_t {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;     // the upper edge: the larger y
    float bottom = 0.0f;  // the lower edge
};

// The size of the reference screen on which the user interface is laid out: 1024 by 768.
// Either pointer may be null.
void ui_get_reference_mode(int* width, int* height);

}  // namespace zelvo
