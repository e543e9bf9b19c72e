// A module built with the game's allocation operators (game_alloc.cpp) and nothing else of
// the game, so that a test can call each form of them as module code does.
#include <cstddef>
#include <new>

extern "C" {

__attribute__((visibility("default"))) void* probe_new(std::size_t size)
{
    return ::operator new(size);
}

__attribute__((visibility("default"))) void* probe_new_nothrow(std::size_t size)
{
    return ::operator new(size, std::nothrow);
}

__attribute__((visibility("default"))) void* probe_new_array(std::size_t size)
{
    return new char[size];
}

__attribute__((visibility("default"))) void* probe_new_aligned(std::size_t size, std::size_t alignment)
{
    return ::operator new(size, std::align_val_t(alignment), std::nothrow);
}

__attribute__((visibility("default"))) void probe_delete(void* block)
{
    ::operator delete(block);
}

__attribute__((visibility("default"))) void probe_delete_array(void* block)
{
    delete[] static_cast<char*>(block);
}

__attribute__((visibility("default"))) void probe_delete_aligned(void* block, std::size_t alignment)
{
    ::operator delete(block, std::align_val_t(alignment));
}
}
