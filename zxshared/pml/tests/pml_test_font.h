// The font of the markup layout tests, its fuzz target and its benchmark, as ".font" text.
//
// It has round metrics (pixels; x, y of the atlas omitted here):
//   ' '  width 4, height 0, x_offset 0, y_offset 0, advance 5
//   'A'  width 8, height 10, x_offset 1, y_offset 2, advance 10  (a gap after the glyph)
//   'B'  width 8, height 10, x_offset -1, y_offset 2, advance 8  (a negative bearing)
//   'C'  width 8, height 10, x_offset 1, y_offset 2, advance 6   (an advance shorter than the glyph)
//   'D'  width 10, height 10, x_offset 0, y_offset 2, advance 10 (the glyph fills its advance)
//   'E'  width 8, height 10, x_offset 0, y_offset -3, advance 8  (above the pen)
//   'F'  width 9, height 10, x_offset 1, y_offset 2, advance 12  (a gap of 2)
//   'G'  width 2, height 10, x_offset 1, y_offset 2, advance 1   (a thin glyph past its advance)
// with vert_span 20, line_spacing 4, the image "/font/test.mat" and one kerning pair, A then
// B by -2.
#pragma once

namespace zelvo {

extern const char* const PML_TEST_FONT;

}  // namespace zelvo
