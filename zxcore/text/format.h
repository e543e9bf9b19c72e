// The bounded formatting family.
//
// printf-style formatting into caller buffers, over the C runtime's formatting. The forms
// differ in what happens when the text does not fit: v_snprintf leaves the cut text
// unterminated, v_snprintf0 always terminates it. Both return the full length the text
// needs, so a result at or above the buffer size means the text was cut; a negative result
// is a formatting error.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace zelvo {

// Writes at most size characters; the terminator only when the text fitted below size.
int v_snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int v_vsnprintf(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
// Always terminated: a cut text keeps size - 1 characters and the terminator. A size of 0
// writes nothing.
int v_snprintf0(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int v_vsnprintf0(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
// The length the formatted text needs, without terminator.
int v_scprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int v_vscprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Unbounded formatting; the buffer must hold the whole text and its terminator.
int v_sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zelvo
