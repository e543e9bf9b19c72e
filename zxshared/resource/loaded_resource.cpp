/*
 * Passes a request for a named resource on to the host through a function pointer that may be
 * unset; in that case it logs an error and returns null.
 */
#include "zxshared/resource/loaded_resource.h"

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

constexpr unsigned REQUEST_LOADED = 3;  // loaded now, null when it cannot be had

}  // namespace

c_item_t* obtain_loaded_resource(const string& name, const unit_descriptor_t* descriptor, unsigned flags)
{
    if (!host_api::_mm_obtain_resource) {
        error("[mem] The resource '%s' can not be had: the host has no _mm_obtain_resource.", name.c_str());
        return nullptr;
    }
    return host_api::_mm_obtain_resource(REQUEST_LOADED, name, descriptor, flags);
}

}  // namespace zelvo
