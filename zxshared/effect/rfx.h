// Effect descriptions.
//
// An effect description (the text of a ".rfx" file) names the effect class to create and
// lists, for each render path the effect supports, a technique made of passes; each pass
// names its pass class and its four state resources. rfx_parse reads the text into these
// records; the resource class that keeps a description for the memory manager is rfx_u
// (rfx_unit.h).
//
// The text, in order: "effect", a name in quotes (not used), "{", "render", "{",
// "class" ":" and the effect class in quotes, optionally "flags" ":" and a number,
// "technique_count" ":" and a number, the techniques, "}", "}". A technique is
// "technique" "{" "predicate" "{" conditions "}", optionally "pass_count" ":" and a number
// followed by that many passes, then "}". A condition is a string (ignored) or "path" ":"
// and a path name. A pass is "pass" "{" "class" ":" its class in quotes, then
// "state_setup", "texture_setup", "vertex_setup" and "fragment_setup", each ":" and a
// resource name in quotes, in exactly that order, then "}".
//
// Tokens are matched longest first: keywords are lower case and need no delimiter (a
// keyword followed by more letters is the keyword, and the letters after it are skipped;
// "technique_count" is read before "technique", "arb2" before "arb"); strings run from a
// double quote to the next one, line feeds included, without escapes, and keep at most 255
// characters; numbers are runs of decimal digits read as C's strtoul with base 0 reads them
// on a 32-bit machine (a leading 0 makes them octal, so "010" is 8 and "08" is 0; values
// past 32 bits stay at 4294967295). Every other character (blanks, upper-case letters,
// punctuation, a double quote that no other one closes) is skipped without a word. Lines
// are counted by the line feeds outside strings, from 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// The render path numbers of the path names.
enum rfx_path_t : uint32_t {
    RFX_PATH_NONE = 0,   // the path of a technique when no predicate named one yet
    RFX_PATH_ARB = 1,    // "arb"
    RFX_PATH_ARB1 = 3,   // "arb1"
    RFX_PATH_ARB2 = 5,   // "arb2"
    RFX_PATH_NV1X = 6,   // "nv1x"
    RFX_PATH_NV2X = 8,   // "nv2x"
    RFX_PATH_NV3X = 10,  // "nv3x"
    RFX_PATH_NV4X = 12,  // "nv4x"
    RFX_PATH_R2XX = 14,  // "r2xx"
};

// One pass: the pass class the effect makes for it and the names of its state resources.
struct rfx_pass_t {
    string_dyn_t class_name;  // the pass class
    string_dyn_t state;       // the render state resource
    string_dyn_t texture;     // the texture state resource (".ts")
    string_dyn_t vertex;      // the vertex program resource
    string_dyn_t fragment;    // the fragment program resource
};

// The passes of one render path, in file order.
struct rfx_technique_t {
    uint32_t path = RFX_PATH_NONE;  // a render path number (gfx_path_t)
    array_dyn_t<rfx_pass_t> passes;
};

// A parsed description.
struct rfx_t {
    // Empties the description: no class, flags 0, no techniques.
    void clear();

    string_dyn_t effect_class;                // the effect class to create
    uint32_t flags = 0;                       // 0 when the file gives none
    array_dyn_t<rfx_technique_t> techniques;  // in file order
};

// Reads the description text (size bytes, no terminator needed) and appends its techniques
// to *out; at the end of the render block it checks that out holds technique_count
// techniques (counting those it held before) and sets the class and the flags. True when
// the whole text was read. Every error is logged as "[rfx parse] %s at line %d - token [%s]"
// with the reason ("syntax error", "actual number of passes is different from pass_count",
// "actual number of techniques differs from technique_count"), the line and the text of the
// token at hand (empty at the end of the text), and ends the parse as failed; what was
// appended before it stays.
//
// The grammar's lists grow to the left, so the parser never nests deeper than a pass
// inside a technique: the parser stack limit of 10000 entries (and its "parser stack
// overflow" error) cannot be reached by any text.
bool rfx_parse(const char* text, size_t size, rfx_t* out);

}  // namespace zelvo
