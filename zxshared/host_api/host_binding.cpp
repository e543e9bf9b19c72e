#include "zxshared/host_api/host_binding.h"

#include "platform/os/os_library.h"
#include "zxcore/log/message.h"

namespace zelvo {

unsigned host_bind_family(void* host_module, const char* family,
                          const host_binding_entry_t* entries, unsigned count)
{
    os_library* module = static_cast<os_library*>(host_module);
    unsigned missing = 0;
    for (unsigned i = 0; i < count; ++i) {
        void* address = module ? os_library_symbol(module, entries[i].name) : nullptr;
        entries[i].store(address);
        if (address || !entries[i].report_missing) continue;
        error("[sys] host function '%s' of the %s family is missing", entries[i].name, family);
        ++missing;
    }
    return missing;
}

}  // namespace zelvo
