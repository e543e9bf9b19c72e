/*
 * Fills host function pointers from a module's exports, taking a flat table in runs of equal
 * family name. Each run is looked up entry by entry, and the counts of names reported missing are
 * summed for the caller.
 */
#include "zxshared/host_api/host_binding.h"

#include <cstring>

#include "platform/os/os_library.h"
#include "zxcore/log/message.h"

namespace zelvo {

void host_report_missing_call(const char* name)
{
    error("[sys] host function '%s' called, but the host does not export it", name);
}

unsigned host_bind_family(void* host_module, const char* family,
                          const host_binding_entry_t* entries, unsigned count)
{
    os_library* module = static_cast<os_library*>(host_module);
    unsigned reported = 0;
    unsigned later = 0;
    for (unsigned i = 0; i < count; ++i) {
        void* address = module ? os_library_symbol(module, entries[i].name) : nullptr;
        // Stored even when null: the entry's store function then picks the stub, so the pointer
        // can be called afterwards.
        entries[i].store(address);
        if (address) continue;
        if (!entries[i].report_missing) {
            ++later;
            continue;
        }
        error("[sys] host function '%s' of the %s family is missing", entries[i].name, family);
        ++reported;
    }
    if (later) message("[sys] %u functions of the %s family are not exported by the host yet", later, family);
    return reported;
}

unsigned host_bind_families(void* host_module, const host_binding_entry_t* entries,
                            const char* const* families, unsigned count)
{
    unsigned missing = 0;
    // Families a, a, b give the runs [0, 2) and [2, 3); a family split by another is bound, and
    // its quiet names counted, once per run.
    for (unsigned first = 0; first < count;) {
        unsigned end = first + 1;
        while (end < count && std::strcmp(families[end], families[first]) == 0) ++end;
        missing += host_bind_family(host_module, families[first], entries + first, end - first);
        first = end;
    }
    return missing;
}

}  // namespace zelvo
