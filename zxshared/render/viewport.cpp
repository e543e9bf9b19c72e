#include "zxshared/render/viewport.h"

namespace zelvo {

void viewport_t::set_scissor(const rect_t& r)
{
    scissor_rect = r;
    scissor = true;
}

void viewport_t::set_depth_range(float near, float far)
{
    depth_near = near;
    depth_far = far;
}

}  // namespace zelvo
