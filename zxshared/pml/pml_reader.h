// The markup language's reader.
//
// pml_read walks a text character by character and changes the layout state (pml_state.h)
// as its tags and escapes say; what is laid out (characters, line breaks, alignment,
// images) it hands to a layout. The language:
//
//   - carriage returns and line feeds are ignored: lines break only by tags and wrapping;
//   - a backslash before a second one draws the first as a character, and the second starts
//     an escape of its own; a backslash before any other character sets the colour, both
//     consumed: b light blue, c cyan, g green, m magenta, r red, w white, y yellow, any
//     other black; a backslash that ends the text is dropped;
//   - "<" starts a tag ending at the next ">" (none in the rest of the text: the text ends
//     there). Its words, split at blanks, are the name and attributes name=value, names
//     compared without regard to case. An empty tag or an unknown name is no tag: the "<" is
//     drawn and the text after it is read on;
//   - after "verbatim" everything up to the tag "/verbatim" is drawn as it stands;
//   - the tags: font (face, type, xscale, yscale, p2p) and /font, align (hstyle, vstyle,
//     right, bottom) and /align, hbr, br (offset), ret, offset (hshift, vshift), verbatim and
//     /verbatim, color (value), img (src, color, width, height, left, right, top, bottom,
//     xscale, yscale, p2p).
//
// Every recognised tag and colour escape makes the layout forget the previous character
// (kerning starts anew); br, ret and img also end the current word.
#pragma once

namespace zelvo {

// What a text's reading hands on. The layout of glyphs and images implements it; the
// reader owns none of it.
class pml_layout_t {
public:
    virtual ~pml_layout_t() = default;
    // Lays out one character in the current colour and font; false stops the text (a full
    // buffer).
    virtual bool draw_char(unsigned char c) = 0;
    // Forgets the previous character: no kerning against it.
    virtual void forget_previous() {}
    // Ends the current word for wrapping.
    virtual void end_word() {}
    // Aligns the current line horizontally.
    virtual void align_line() {}
    // Aligns the vertically aligned block.
    virtual void align_block() {}
    // Breaks the line, moving down by spacing: the line spacing times the font's y scale, or
    // the br tag's offset.
    virtual void line_break(float spacing) { (void)spacing; }
    // Places the image of the layout state's image record; false stops the text.
    virtual bool place_image() { return true; }
    // Whether the text goes on: false ends it quietly (the pen has left the layout).
    virtual bool has_room() const { return true; }
};

// Reads the text (translated first while localisation is on) into the layout state and the
// layout; the pen where it starts is kept for "ret". False when the text ended early: at a
// "<" without a ">", or when the layout stopped it. A layout without room ends the text
// with true.
bool pml_read(const char* text, pml_layout_t* layout);

// Loads the font of that file name through the memory manager and takes its vertical span
// and line spacing; false when it cannot be had as a font (nothing is set then).
bool pml_font_metrics(const char* name, unsigned* vert_span, unsigned* line_spacing);

}  // namespace zelvo
