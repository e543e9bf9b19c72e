// The reader of texture state files (".ts").
//
// A texture state file tells the samplers of a fragment program where their textures come
// from, one line a sampler: its name, a colon, and then "material.texture[n]" (slot n of the
// drawn proto's material textures), "material.normalmap[n]" (slot n of its normal maps) or
// a texture object's resource name in double quotes. The reader hands each line over as
// soon as it is complete; the texture state unit (t_state.h) turns them into bindings.
//
// Tokens, longest match first (at equal length the earlier wins):
//   comment      "//" or "#", then anything up to and including a line feed (counts a line)
//   blanks       spaces, tabs and carriage returns (skipped); a line feed counts a line
//   keyword      "material.texture" or "material.normalmap", only when "[", one or more
//                digits and "]" follow directly; the bracket part counts for the match's
//                length and is then read again as the tokens below
//   identifier   a letter or "$", then one or more letters, digits, "_", "$", ".", "[" or
//                "]" (at least two characters); it keeps at most 63 characters
//   number       decimal digits, read as C's strtoul with base 0 on a 32-bit machine
//   string       a double quote, anything but a double quote (line feeds included, not
//                counted), a double quote; it keeps at most 63 characters
//   ":" "[" "]"
// Any other character is logged as "t_state_scan: incorrect symbol encountered: %s" and
// ends the input there, so the lines before it stand; "#" or "//" without a line feed
// after it is such a character. "material.texture[0]x" is an identifier (it is longer than
// the keyword with its bracket part); "material.texture [0]" is an identifier followed by
// a bracket, which no line accepts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/strings/string.h"

namespace zelvo {

// Where a binding takes its texture from.
enum t_state_kind_t : uint32_t {
    T_STATE_MATERIAL_TEXTURE = 0,    // the material's texture in a slot
    T_STATE_MATERIAL_NORMALMAP = 1,  // the material's normal map in a slot
    T_STATE_OWN_TEXTURE = 2,         // a texture object the state itself holds
};

// The receiver of the lines of one file.
class t_state_parse_sink_t {
public:
    virtual ~t_state_parse_sink_t() = default;
    // A line "sampler: material.texture[slot]" or "sampler: material.normalmap[slot]".
    virtual void add_material_line(const string& sampler, t_state_kind_t kind, uint32_t slot) = 0;
    // A line "sampler: "texture"".
    virtual void add_texture_line(const string& sampler, const string& texture) = 0;
};

// Reads size bytes of texture state text (no terminator needed), handing each complete
// line to sink in file order. True when the text (up to an incorrect symbol) is a sequence
// of lines, an empty one included. A syntax error is logged as
// "[.ts parse] syntax error at line %d - token [%s]" with the line and the text of the
// token at hand (the incorrect symbol when one ended the input, else empty at the end) and
// fails the parse; the lines handed over before it stay handed over.
//
// The line list grows to the left, so the parser never nests: its stack limit of 10000
// entries (and the "parser stack overflow" error) cannot be reached by any text.
bool t_state_parse(const char* text, size_t size, t_state_parse_sink_t& sink);

}  // namespace zelvo
