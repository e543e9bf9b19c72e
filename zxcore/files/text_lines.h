// Text files as arrays of lines.
//
// The readers of the system's line-based files (dependency lists, simple tables) take a
// whole file as its lines: every run of CR and LF characters ends a line, so CR LF and
// LF files read alike and empty lines vanish. Lines are written back each followed by one
// LF.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/files/file.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// Reads size() bytes from the file's current position in one read and splits them into
// their non-empty lines, in order; the text ends at its first NUL byte. A new array from
// the allocation hooks that the caller deletes with delete; null when the read fails (a
// file that is not at its start cannot give size() bytes) or there is no memory. An
// empty file gives an empty array.
array_dyn_t<string_dyn_t>* fs_read_text_file(file_t& file);

// Writes every line followed by a single LF ("%s\n"); write failures are not reported.
void fs_write_text_file(file_t& file, const array_dyn_t<string_dyn_t>& lines);

}  // namespace zelvo
