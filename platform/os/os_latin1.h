// Latin-1 and UTF-8.
//
// The system's texts are Latin-1 bytes; SDL speaks UTF-8. The layer converts at the
// boundary: every Latin-1 byte has its code point, and a UTF-8 text keeps the code points
// below 256 and loses (or marks) the others.
#pragma once

#include <string>

namespace zelvo {

// The UTF-8 form of a Latin-1 text (null gives "").
std::string os_latin1_to_utf8(const char* text);

// The Latin-1 form of a UTF-8 text (null gives ""): each code point of 256 or more, and
// each malformed byte, becomes the replacement, or is dropped when the replacement is 0.
std::string os_utf8_to_latin1(const char* text, char replacement);

}  // namespace zelvo
