/*
 * Diagnostics go to stderr, flushed at once; a break is a raised SIGTRAP.
 */
#include "platform/os/os_debug.h"

#include <csignal>
#include <cstdio>

namespace zelvo {

void os_debug_output(const char* text)
{
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void os_debug_break()
{
    std::raise(SIGTRAP);
}

}  // namespace zelvo
