// Text formatting for the crash report.
//
// The crash report is written from a signal handler, where the C library's formatter may
// not be called (it may allocate and take locks). crash_format is a small formatter of our
// own with the printf conversions the report uses: %d %i %u %x %X %s %c and %%, the flags
// "0" and "-", a width, and the length modifiers hh, h, l, ll and z. It allocates nothing
// and is async-signal-safe.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace zelvo {

// Formats into buffer (size bytes, terminator included) as snprintf would, cutting what
// does not fit; a null string prints "(null)", an unknown conversion is copied as it
// stands. Returns the length written (without the terminator).
size_t crash_format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t crash_vformat(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

}  // namespace zelvo
