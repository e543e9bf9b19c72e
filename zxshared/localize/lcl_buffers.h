// The work buffers of translation.
//
// lcl_translate expands the keys of a text into two work buffers of the library, passing
// the text back and forth between them while translations hold further keys. Each is a
// block of the host's system heap with its capacity. Asking a buffer for n bytes gives it
// a capacity of n * 3 / 2 unless it holds that much already; growing drops the old
// contents. Until a translator is installed, the default callback answers "" for every
// key.
#pragma once

#include <cstdint>

namespace zelvo {

inline constexpr int LCL_BUFFER_COUNT = 2;

// One work buffer: null and 0 while absent.
struct lcl_buffer_t {
    char* data = nullptr;
    int32_t capacity = 0;
};

// Makes buffer index (0 or 1) hold at least size * 3 / 2 bytes. True when it does (also
// when it did already, and for a size of 0); false, with the capacity 0, when the new
// block cannot be had, and false for another index or a size whose capacity would
// exceed the 32-bit range (the buffer unchanged).
bool lcl_buffer_reserve(int size, int index);
// Frees buffer index (capacity 0).
void lcl_buffer_free(int index);
// Buffer index (0 or 1).
const lcl_buffer_t& lcl_buffer(int index);

// The translation callback in place until one is installed: "" for every key.
const char* lcl_default_callback(const char* key);

}  // namespace zelvo
