// The reader of font files (".font").
//
// A font file gives its parameters first, in any order and number: "vert_span: N",
// "line_spacing: N" and "image: NAME.mat" (a material image, at most 16), then one line
// per character, "$CODE, x, y, width, height, x_offset, y_offset, advance" (the glyph's
// top left corner and size in pixels of the first image, its offsets and its advance),
// then optionally its kerning lines, "kern: $FIRST, $SECOND, amount", the pairs of one
// first character on consecutive lines. Keywords are read in any case, "#" starts a
// comment to the end of its line, numbers are read as C's strtol reads them with base 0
// (a leading 0 reads octal), and a material name (letters, digits, "#", "$", "-", ".", "/"
// and "_") must end in ".mat" in any case.
//
// The scanner reports what it skips ("[font scan] ..."); the parser reports syntax errors
// and refused lines as "[font parse] '%s' %s - token [%s] at line %d" (file name, reason,
// token, line). One file is read at a time; the file name is "NOT SET" outside a read.
#pragma once

#include <cstddef>

namespace zelvo {

struct font_data_t;

// The parser's stack: it starts with room for this many entries and fails with "parser
// stack overflow" past FONT_PARSE_STACK_LIMIT (a list of lines takes one entry a line).
inline constexpr unsigned FONT_PARSE_STACK_START = 200;
inline constexpr unsigned FONT_PARSE_STACK_LIMIT = 10000;

// Scans and parses size bytes of text into the font, naming file_name in its messages.
// Image lines obtain their material items through the host's memory manager, each held
// with one reference in the font's next material slot. False on a syntax error or a stack
// overflow (there is no recovery); what was stored before stays in the font, for its owner
// to release.
bool font_parse(font_data_t* font, const char* text, size_t size, const char* file_name);

// Reads the font file at the tree path into the font: opens and reads it whole ("[font
// parse] can't open %s", "[font parse] error reading %s") and parses it. When the font has
// a material (also after a failed parse), every glyph's pixel rectangle becomes texture
// coordinates of the first material's texture size (it stays in pixels when the size
// cannot be had), and material 0 becomes the batch's. True when the file was parsed.
bool font_load_file(font_data_t* font, const char* path);

// The file name the parser's messages name: "NOT SET" outside a read.
const char* font_parse_file_name();

}  // namespace zelvo
