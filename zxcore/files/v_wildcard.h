// Native directory search by wildcard pattern.
//
// A pattern is a native directory path, a "/", and a last component with shell wildcards
// ("*", "?", "[...]"; "*.*" matches every name); without a "/" the current directory is
// searched. Names are compared case-sensitively and come in the order the system lists
// them, "." and ".." included. Works on native paths only; logs nothing.
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"

namespace zelvo {

struct os_dir;

// The state of one search: whether a current entry is held, the listing and the name of
// the current entry. Created by v_wildcard_start, freed by v_wildcard_end (also when the
// start found nothing).
struct v_wildcard_t {
    bool has_entry = false;
    os_dir* handle = nullptr;
    string_dyn_t pattern;  // the last component of the pattern
    string_dyn_t name;     // the current entry
};

// Starts the search; *search receives the new search, or null when there is no memory
// (later calls then find nothing).
void v_wildcard_start(const char* pattern, v_wildcard_t** search);
// Copies the current entry's name into output (at most size - 1 characters, terminated)
// and advances; false when no entry is held.
bool v_wildcard_file(char* output, unsigned size, v_wildcard_t** search);
// Ends the search, frees it and nulls *search; null is ignored.
void v_wildcard_end(v_wildcard_t** search);

}  // namespace zelvo
