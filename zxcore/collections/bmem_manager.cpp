#include "zxcore/collections/bmem_manager.h"

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// The chunk header holds the link to the previous chunk; elements follow, aligned for any
// record.
constexpr size_t chunk_header_size = alignof(std::max_align_t);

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

void* bmem_manager_t::alloc()
{
    if (!free_) {
        if (element_size_ == 0) return nullptr;
        char* chunk = static_cast<char*>(zx_alloc_vector(chunk_header_size + element_size_ * elements_per_chunk_));
        if (!chunk) return nullptr;
        *reinterpret_cast<void**>(chunk) = chunks_;
        chunks_ = chunk;
        char* elements = chunk + chunk_header_size;
        for (unsigned i = elements_per_chunk_; i-- > 0;) {
            void* element = elements + i * element_size_;
            *static_cast<void**>(element) = free_;
            free_ = element;
        }
    }
    void* element = free_;
    free_ = *static_cast<void**>(element);
    return element;
}

void bmem_manager_t::free(void* element)
{
    if (!element) return;
    *static_cast<void**>(element) = free_;
    free_ = element;
}

}  // namespace zelvo
