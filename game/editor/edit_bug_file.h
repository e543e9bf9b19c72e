// The bug file that the map editor walks.
//
// The game's bug report appends one line a report to "/home/bugs.txt": " %s ; [%s] ;%g;%g;%g",
// the player's text, the date and the camera's position. A report is a line of exactly
// five fields split at ';' whose last three are decimal numbers; every other line is
// passed over. Lines end with LF (a CR before it is dropped).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The bytes of a report's text, terminator included; a longer text is cut.
inline constexpr unsigned EDIT_BUG_TEXT_SIZE = 256;

struct edit_bug_report_t {
    char text[EDIT_BUG_TEXT_SIZE];  // the first field without the blanks around it
    vec3_t position;                // fields 3, 4 and 5
};

// The number of reports in the size bytes of text (no terminator needed); with at least
// one, the report of index modulo that number is copied into out (optional). With none,
// out stays as it was.
uint32_t edit_bug_file_find(const char* text, size_t size, uint32_t index, edit_bug_report_t* out);

}  // namespace zelvo

#pragma GCC visibility pop
