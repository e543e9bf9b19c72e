// The string arena of the definition scanner.
//
// The scanner copies the text of every string token into the arena, where it stays until
// the reader has used it; a read gives the arena back to where it found it, so nested
// reads (an external definition loaded while its referrer is read) share it. Chunks of
// DEF_ARENA_CHUNK_SIZE bytes come from the C runtime and are kept for reuse until the
// arena goes. The library's arena lives while the ".def" loader is registered; a read at
// another time uses an arena of its own.
#pragma once

#include <cstddef>

namespace zelvo {

inline constexpr size_t DEF_ARENA_CHUNK_SIZE = 16384;

// A stack of texts in chunks. Not copyable.
class def_arena_t {
public:
    // A place in the arena to give it back to.
    struct mark_t {
        size_t chunk = 0;
        size_t used = 0;
    };

    def_arena_t() = default;
    // Frees every chunk.
    ~def_arena_t();

    // A copy of length characters of text with a terminator; null when it does not fit a
    // chunk or there is no memory.
    const char* store(const char* text, size_t length);
    mark_t get_mark() const { return {current_, used_}; }
    // Forgets every text stored since the mark was taken.
    void release(const mark_t& mark);

    def_arena_t(const def_arena_t&) = delete;
    def_arena_t& operator=(const def_arena_t&) = delete;

private:
    char** chunks_ = nullptr;
    size_t chunk_count_ = 0;
    size_t current_ = 0;  // the chunk being filled
    size_t used_ = 0;     // bytes of it in use
};

// Creates the library's arena (nothing when it exists); false without memory.
bool def_arena_init();
// Destroys the library's arena.
void def_arena_shutdown();
// The library's arena, or null.
def_arena_t* def_arena_get();

}  // namespace zelvo
