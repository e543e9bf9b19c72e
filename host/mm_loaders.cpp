/*
 * Keeps the list of resource loaders, picks a unit class for a name from it, and implements the
 * plain resource with its catch-all loader. Registration appends to a fixed array and removal
 * closes the gap, so position in the array always reflects age, and the choice walks it backwards.
 * The array and the loaders' registered flags change together.
 */
#include "host/mm_loaders.h"

#include "host/process_list.h"
#include "zxcore/log/message.h"
#include "zxcore/text/path.h"
#include "zxshared/resource/ufs_plain_load.h"

namespace zelvo {

ZX_UNIT_DEFINE(plain_u);

namespace {

// The extension of a name as the loaders see it: at most 63 characters.
typedef string_fixed_t<64> extension_t;

// Holds bare pointers, so a loader must stay alive until it is unregistered.
resource_loader_t* loaders[MM_LOADER_MAX] = {};
unsigned loader_count = 0;

// Accepts every name as a plain resource.
class fallback_loader_t : public resource_loader_t {
public:
    fallback_loader_t() : resource_loader_t("", &plain_u::unit_descriptor) {}

    bool detect_resource(const string&, const string&) override { return true; }
};

fallback_loader_t fallback_loader;

}  // namespace

void plain_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    process_mm_lock();
}

void plain_u::unbind_item(c_item_t* bound)
{
    // Undoes bind_item in reverse order: the lock taken last goes first.
    process_mm_unlock();
    resource_unit_u::unbind_item(bound);
}

bool plain_u::load_memory()
{
    return ufs_plain_load(item) != nullptr;
}

bool mm_register_loader(resource_loader_t* loader)
{
    if (!loader) return false;
    if (loader->is_registered) {
        error("[mem] Attemp to register a resource loader for second time.");
        return false;
    }
    if (loader_count == MM_LOADER_MAX) {
        error("[mem] Tried to register too many resource loaders at once (already %u of them).", loader_count);
        return false;
    }
    loaders[loader_count++] = loader;
    loader->is_registered = true;
    return true;
}

bool mm_unregister_loader(resource_loader_t* loader)
{
    if (!loader) return false;
    if (!loader->is_registered) {
        error("[mem] Attempt to unregister a resource loader for second time.");
        return false;
    }
    unsigned index = 0;
    while (index < loader_count && loaders[index] != loader) ++index;
    if (index == loader_count) {
        error("[mem] Attempt to unregister an unknown resource loader.");
        return false;
    }
    // Removing B from A, B, C moves C to index 1; index 2 is then cleared.
    for (; index + 1 < loader_count; ++index) loaders[index] = loaders[index + 1];
    loaders[--loader_count] = nullptr;
    loader->is_registered = false;
    return true;
}

const unit_descriptor_t* mm_loaders_choose_class(const string& name)
{
    extension_t extension;
    v_get_extension(name, &extension);
    // Tests before decrementing, so the unsigned index runs down to 0 and an empty list skips the
    // loop.
    for (unsigned i = loader_count; i-- > 0;) {
        resource_loader_t* loader = loaders[i];
        if (!loader->detect_resource(name, extension)) continue;
        if (const unit_descriptor_t* descriptor = loader->get_resource_type(name, extension)) return descriptor;
        // A loader that detects the name but has no class for it does not end the search; older
        // loaders are still asked.
        error("[mem] The resource '%s' type-guess failed.", name.c_str());
    }
    error("[mem] Even the fall-back loader refused the resource '%s'!", name.c_str());
    return nullptr;
}

unsigned mm_loaders_count()
{
    return loader_count;
}

resource_loader_t& mm_fallback_loader()
{
    return fallback_loader;
}

}  // namespace zelvo
