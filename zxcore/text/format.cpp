/*
 * Wraps std::vsnprintf and std::vsprintf: each variadic form opens its argument list, formats and
 * closes it again. Only v_vsnprintf adds work of its own, formatting a second time when the text
 * was cut, to put a real character where the terminator went. The C runtime's count is passed back
 * unchanged throughout.
 */
#include "zxcore/text/format.h"

#include <cstdio>
#include <cstring>

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Texts up to this long are re-formatted on the stack when v_snprintf needs the character
// that vsnprintf gave up for the terminator.
constexpr size_t stack_text_size = 512;

}  // namespace

int v_vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    const int needed = std::vsnprintf(buffer, size, format, args);
    if (needed >= 0 && size > 0 && size_t(needed) >= size) {
        // vsnprintf put its terminator where the text's character at size - 1 belongs.
        char on_stack[stack_text_size];
        // With size 4 and "abcdef", needed is 6: the buffer holds "abc" and a terminator, and
        // full[3] supplies the "d". 511 characters still fit the stack array; 512 go to the heap.
        char* full = size_t(needed) < sizeof on_stack ? on_stack
                                                      : static_cast<char*>(zx_alloc_vector(size_t(needed) + 1));
        // When the allocation gives null, the cut text stays terminated at size - 1.
        if (full) {
            std::vsnprintf(full, size_t(needed) + 1, format, again);
            buffer[size - 1] = full[size - 1];
            if (full != on_stack) zx_free_vector(full);
        }
    }
    va_end(again);
    return needed;
}

int v_snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = v_vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

int v_vsnprintf0(char* buffer, size_t size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size, format, args);
}

int v_snprintf0(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

int v_vscprintf(const char* format, va_list args)
{
    return std::vsnprintf(nullptr, 0, format, args);
}

int v_scprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return result;
}

int v_sprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = std::vsprintf(buffer, format, args);
    va_end(args);
    return result;
}

}  // namespace zelvo
