// The command-line store.
//
// The host hands its command line to cdl_init once at start-up, before zxcore_init; every
// deliverable then asks the store for its options. An option is an argument that equals
// its name exactly (case-sensitive, "-map" say); its values are the arguments after it up
// to the next one that begins with "-". cdl_param finds an option and makes it the current
// argument view, which cdl_argc and cdl_argv read:
//
//   program -load a b -exec c
//   cdl_param("-load", 1) == 1, cdl_argc() == 3, cdl_argv(1) == "a", cdl_argv(2) == "b"
//
// A repeated option is found by searching again from the previous result plus one. The
// store keeps copies of at most CDL_MAX_ARGS arguments in a text buffer of CDL_TEXT_SIZE
// bytes; the arguments after the first one that does not fit are dropped with a warning.
// One thread only: the view is module-wide state.
#pragma once

#include "zxcore/strings/string.h"

namespace zelvo {

constexpr unsigned CDL_MAX_ARGS = 128;     // arguments kept
constexpr unsigned CDL_TEXT_SIZE = 2048;   // bytes for the copies, terminators included
constexpr unsigned CDL_NOT_FOUND = ~0u;    // the result of a failed cdl_param

// Stores copies of the arguments (argument 0 is the program path) and makes the whole
// command line the view. A null argv or a count below 1 stores nothing; a null argument is
// stored as "". Calling it again replaces the stored command line.
void cdl_init(int argc, const char* const* argv);

// The index of the first argument at or after start that equals name, or CDL_NOT_FOUND.
// On success the view becomes that argument and its values; on failure the view is empty.
unsigned cdl_param(const string& name, unsigned start);

// The number of arguments in the view: after a successful cdl_param, 1 plus the number of
// the option's values.
unsigned cdl_argc();

// The argument at position i of the view (0 is the found option itself, 1 its first
// value), or null when that position lies at or past the end of the stored command line.
// Positions past the view's end but inside the command line give the arguments there.
const char* cdl_argv(unsigned i);

}  // namespace zelvo
