// Messages that carry their sender's name.
//
// Processes and entities log through the core's message functions with "[name] " before
// the text. The text is composed in one bounded buffer and handed on as finished text,
// never as a format, so a '%' in a name or a formatted value is logged as written.
#pragma once

#include <cstdarg>

namespace zelvo {

// The core function that takes the finished text (message, warning, error, verbose).
typedef void (*prefixed_log_fn)(const char* format, ...);

// Bytes of one composed text, terminator included; a longer text is cut.
constexpr unsigned PREFIXED_LOG_SIZE = 10240;

// Formats "[name] " and the text into a buffer of PREFIXED_LOG_SIZE and hands it to log.
void log_prefixed(prefixed_log_fn log, const char* name, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace zelvo
