/*
 * Composes prefix and message in one stack buffer and passes it on through "%s".
 */
#include "zxshared/process/prefixed_log.h"

#include <cstdio>

namespace zelvo {

void log_prefixed(prefixed_log_fn log, const char* name, const char* format, va_list args)
{
    char text[PREFIXED_LOG_SIZE];
    int prefix = std::snprintf(text, sizeof text, "[%s] ", name ? name : "");
    if (prefix < 0) prefix = 0;
    // snprintf returns the uncut length, so a prefix of 10240 or more would make the subtraction
    // wrap.
    if (static_cast<unsigned>(prefix) < sizeof text)
        std::vsnprintf(text + prefix, sizeof text - static_cast<unsigned>(prefix), format, args);
    text[sizeof text - 1] = '\0';
    log("%s", text);
}

}  // namespace zelvo
