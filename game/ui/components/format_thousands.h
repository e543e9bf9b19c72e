// Amounts written in groups of three digits.
//
// Money and distances are shown throughout the game as whole numbers whose groups of three
// digits are separated by dots ("$1.234.567"), a negative amount led by a minus and a
// space ("- $50"). The fraction is dropped, never rounded.
#pragma once

namespace zelvo {
class mstring_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {


// out becomes "- " when value is below 0, then prefix (null: none), then the integer part
// of |value| in groups of three digits joined by ".": the first group without leading
// zeros, every later one with three digits. Every group the integer part has is written
// (up to the 64-bit range; larger amounts are written as its largest value); 0 and
// amounts below 1 give "0".
void format_thousands(mstring_t* out, const char* prefix, double value);

}  // namespace zelvo

#pragma GCC visibility pop
