/*
 * Stacks copies of texts in fixed-size chunks: store appends at the current position, release
 * moves that position back to a mark, and the chunks stay allocated for later stores.
 */
#include "zxshared/def/def_arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zelvo {

namespace {

def_arena_t* g_arena = nullptr;

}  // namespace

def_arena_t::~def_arena_t()
{
    for (size_t i = 0; i < chunk_count_; ++i) std::free(chunks_[i]);
    std::free(chunks_);
}

const char* def_arena_t::store(const char* text, size_t length)
{
    if (length >= DEF_ARENA_CHUNK_SIZE) return nullptr;
    // A text never spans two chunks: with 16380 bytes used, four characters need five bytes and go
    // to the start of the next chunk.
    if (chunk_count_ > 0 && used_ + length + 1 > DEF_ARENA_CHUNK_SIZE) {
        ++current_;
        used_ = 0;
    }
    if (current_ >= chunk_count_) {
        char** chunks = static_cast<char**>(std::realloc(chunks_, (chunk_count_ + 1) * sizeof(char*)));
        if (!chunks) return nullptr;
        chunks_ = chunks;
        char* chunk = static_cast<char*>(std::malloc(DEF_ARENA_CHUNK_SIZE));
        if (!chunk) return nullptr;
        chunks_[chunk_count_++] = chunk;
        current_ = chunk_count_ - 1;
        used_ = 0;
    }
    char* copy = chunks_[current_] + used_;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    used_ += length + 1;
    return copy;
}

void def_arena_t::release(const mark_t& mark)
{
    // Only the position moves; later stores overwrite the texts behind it, so their pointers must
    // no longer be used.
    current_ = mark.chunk;
    used_ = mark.used;
}

bool def_arena_init()
{
    if (!g_arena) g_arena = new (std::nothrow) def_arena_t;
    return g_arena != nullptr;
}

void def_arena_shutdown()
{
    delete g_arena;
    g_arena = nullptr;
}

def_arena_t* def_arena_get()
{
    return g_arena;
}

}  // namespace zelvo
