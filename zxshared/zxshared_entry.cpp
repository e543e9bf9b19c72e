#include "zxshared/zxshared_entry.h"

#include "zxshared/host_api/host_api.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

void zxshared_init(os_library* host_module)
{
    host_api_bind(host_module);
    gfx_clear_stack();
    gfx_view_reset();
    gfx_camera_reset();
}

}  // namespace zelvo
