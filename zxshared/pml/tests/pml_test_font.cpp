/*
 * Holds the font as one string literal, a glyph per line: code, atlas x and y, width, height, both
 * offsets, advance; $66 sits at atlas x 10.
 */
#include "zxshared/pml/tests/pml_test_font.h"

namespace zelvo {

const char* const PML_TEST_FONT =
    "vert_span: 20\n"
    "line_spacing: 4\n"
    "image: /font/test.mat\n"
    "$32, 0, 0, 4, 0, 0, 0, 5\n"
    "$65, 0, 0, 8, 10, 1, 2, 10\n"
    "$66, 10, 0, 8, 10, -1, 2, 8\n"
    "$67, 20, 0, 8, 10, 1, 2, 6\n"
    "$68, 30, 0, 10, 10, 0, 2, 10\n"
    "$69, 40, 0, 8, 10, 0, -3, 8\n"
    "$70, 50, 0, 9, 10, 1, 2, 12\n"
    "$71, 60, 0, 2, 10, 1, 2, 1\n"
    "kern: $65, $66, -2\n";

}  // namespace zelvo
