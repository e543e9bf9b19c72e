#include "zxcore/collections/bmem_manager.h"

#include <cstdint>

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// The chunk header holds the link to the previous chunk; elements follow, aligned for any
// record.
constexpr size_t chunk_header_size = alignof(std::max_align_t);
// Elements of whole cache lines start on a line, so that reading one touches one line:
// their chunks take a line more and the elements begin at the first line boundary past
// the header.
constexpr size_t cache_line = 64;

size_t padding_of(size_t element_size)
{
    return element_size % cache_line == 0 ? cache_line : 0;
}

char* first_element(char* chunk, size_t element_size)
{
    if (!padding_of(element_size)) return chunk + chunk_header_size;
    const uintptr_t past_header = reinterpret_cast<uintptr_t>(chunk) + chunk_header_size;
    return chunk + ((past_header + cache_line - 1) / cache_line * cache_line - reinterpret_cast<uintptr_t>(chunk));
}

}  // namespace

bmem_manager_t::~bmem_manager_t()
{
    while (chunks_) {
        void* previous = *static_cast<void**>(chunks_);
        zx_free_vector(chunks_);
        chunks_ = previous;
    }
    free_ = nullptr;
}

bool bmem_manager_t::set_pars(size_t element_size, unsigned elements_per_chunk)
{
    if (element_size < sizeof(void*)) element_size = sizeof(void*);
    element_size = (element_size + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
    if (chunks_ && element_size != element_size_) return false;
    element_size_ = element_size;
    elements_per_chunk_ = elements_per_chunk ? elements_per_chunk : 1;
    return true;
}

void* bmem_manager_t::alloc_from_new_chunk()
{
    if (element_size_ == 0) return nullptr;
    const size_t bytes = chunk_header_size + padding_of(element_size_) + element_size_ * elements_per_chunk_;
    char* chunk = static_cast<char*>(zx_alloc_vector(bytes));
    if (!chunk) return nullptr;
    *reinterpret_cast<void**>(chunk) = chunks_;
    chunks_ = chunk;
    char* elements = first_element(chunk, element_size_);
    for (unsigned i = elements_per_chunk_; i-- > 0;) {
        void* element = elements + i * element_size_;
        *static_cast<void**>(element) = free_;
        free_ = element;
    }
    return alloc();
}

}  // namespace zelvo
