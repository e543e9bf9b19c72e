/*
 * Keeps the two translation work buffers as blocks from the host's heap. Growing them needs the
 * bound host functions; until then a reserve that needs a new block fails.
 */
#include "zxshared/localize/lcl_buffers.h"

#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

lcl_buffer_t g_buffers[LCL_BUFFER_COUNT];

bool is_index(int index)
{
    return index >= 0 && index < LCL_BUFFER_COUNT;
}

}  // namespace

bool lcl_buffer_reserve(int size, int index)
{
    if (!is_index(index)) return false;
    lcl_buffer_t& buffer = g_buffers[index];
    // Taken in 64 bits, since size * 3 leaves the int range above 715827882.
    const int64_t wanted = int64_t(size) * 3 / 2;
    if (wanted <= buffer.capacity) return true;
    if (wanted > INT32_MAX) return false;
    lcl_buffer_free(index);
    buffer.capacity = static_cast<int32_t>(wanted);
    buffer.data = host_api::mem_sys_alloc ? static_cast<char*>(host_api::mem_sys_alloc(size_t(wanted))) : nullptr;
    if (buffer.data) return true;
    buffer.capacity = 0;
    return false;
}

void lcl_buffer_free(int index)
{
    if (!is_index(index)) return;
    lcl_buffer_t& buffer = g_buffers[index];
    if (buffer.data && host_api::mem_sys_free) host_api::mem_sys_free(buffer.data);
    buffer.data = nullptr;
    buffer.capacity = 0;
}

const lcl_buffer_t& lcl_buffer(int index)
{
    // Stands in for an invalid index: its capacity of 0 makes translation give up instead of
    // writing.
    static const lcl_buffer_t none;
    return is_index(index) ? g_buffers[index] : none;
}

const char* lcl_default_callback(const char*)
{
    return "";
}

}  // namespace zelvo
