// The mip-level walker of r_context_t.
#include <algorithm>

#include "rendbase/r_context.h"
#include "rendbase/rend_host_api.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Averages the 2 x 2 blocks of a width x height level (each byte channel on its own) into
// the level of half the size. Pixel i of the result lies before the pixels it is made of,
// so out may be in.
void filter_box(const uint8_t* in, uint8_t* out, unsigned width, unsigned pixel_size, unsigned new_width,
                unsigned new_height)
{
    const size_t pitch = size_t(width) * pixel_size;
    for (unsigned y = 0; y < new_height; ++y) {
        const uint8_t* row = in + size_t(2 * y) * pitch;
        for (unsigned x = 0; x < new_width; ++x) {
            const uint8_t* p = row + size_t(2 * x) * pixel_size;
            for (unsigned c = 0; c < pixel_size; ++c) {
                const unsigned sum = p[c] + p[c + pixel_size] + p[c + pitch] + p[c + pitch + pixel_size];
                *out++ = uint8_t(sum >> 2);
            }
        }
    }
}

// Averages neighbouring pairs of a single row or column of count pixels into new_count
// pixels; a single pixel stays as it is (it has no neighbour). out may be in.
void filter_line(const uint8_t* in, uint8_t* out, unsigned count, unsigned pixel_size, unsigned new_count)
{
    const unsigned step = count > 1 ? pixel_size : 0;
    for (unsigned i = 0; i < new_count; ++i) {
        const uint8_t* p = in + size_t(2 * i) * pixel_size;
        for (unsigned c = 0; c < pixel_size; ++c) *out++ = uint8_t((p[c] + p[c + step]) >> 1);
    }
}

}  // namespace

void r_context_t::mip_describe_level()
{
    const size_t blocks = size_t(std::max(1u, mip_width / 4)) * std::max(1u, mip_height / 4);
    switch (mip_type) {
    case HBMP_DXT1:
        mip_pixel_size = 0;
        mip_pitch = mip_width / 2;
        mip_level_size = blocks * 8;
        break;
    case HBMP_DXT3:
    case HBMP_DXT5:
        mip_pixel_size = 0;
        mip_pitch = mip_width;
        mip_level_size = blocks * 16;
        break;
    default:
        mip_pixel_size = hbmp_pixel_size(mip_type);
        mip_pitch = mip_width * mip_pixel_size;
        mip_level_size = size_t(mip_pitch) * mip_height;
        break;
    }
}

unsigned r_context_t::mip_set_ptr(const hbmp_t* bitmap, void* pixels)
{
    mip_destroy();
    mip_level = static_cast<uint8_t*>(pixels);
    mip_width = bitmap->width;
    mip_height = bitmap->height;
    mip_depth = bitmap->depth;
    mip_type = bitmap->type;
    mip_describe_level();
    return hbmp_mip_count(mip_width, mip_height);
}

bool r_context_t::mip_gen_next()
{
    const unsigned new_width = std::max(1u, mip_width / 2);
    const unsigned new_height = std::max(1u, mip_height / 2);
    if (!mip_work) {
        const size_t size = size_t(mip_pixel_size) * new_width * new_height;
        mip_work = static_cast<uint8_t*>(rend_host::mm_alloc_mem(size));
        if (!mip_work) {
            error("[gfx] no memory for the next mip level (%zu bytes)", size);
            return false;
        }
    }
    if (mip_pixel_size >= 1 && mip_pixel_size <= 4) {
        if (mip_width > 1 && mip_height > 1)
            filter_box(mip_level, mip_work, mip_width, mip_pixel_size, new_width, new_height);
        else
            filter_line(mip_level, mip_work, std::max(mip_width, mip_height), mip_pixel_size,
                        std::max(new_width, new_height));
    }
    mip_level = mip_work;
    mip_width = new_width;
    mip_height = new_height;
    mip_describe_level();
    return true;
}

void r_context_t::mip_skip_next()
{
    mip_level += mip_level_size;
    mip_width = std::max(1u, mip_width / 2);
    mip_height = std::max(1u, mip_height / 2);
    mip_describe_level();
}

void r_context_t::mip_destroy()
{
    if (!mip_work) return;
    rend_host::mm_free_mem(mip_work);
    mip_work = nullptr;
}

}  // namespace zelvo
