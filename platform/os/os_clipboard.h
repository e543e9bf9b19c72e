// The clipboard's text.
//
// The system's texts are Latin-1; the clipboard holds UTF-8, so code points of 256 and
// more read back as '?'. Headless (os_window.h) the clipboard is the program's own and
// lasts as long as the program.
#pragma once

#include <cstddef>

namespace zelvo {

// Puts the text (null: empty) on the clipboard. False, logged, when the system refuses.
bool os_clipboard_set_text(const char* text);

// Copies the clipboard's text into buffer, cut to size - 1 characters and terminated.
// False, with buffer emptied (when size is not 0), when the clipboard holds no text.
bool os_clipboard_get_text(char* buffer, size_t size);

}  // namespace zelvo
