#include "zxshared/zxshared_entry.h"

#include "zxshared/host_api/host_api.h"

namespace zelvo {

void zxshared_init(os_library* host_module)
{
    host_api_bind(host_module);
}

}  // namespace zelvo
