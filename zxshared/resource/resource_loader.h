// Resource loaders: which unit class serves a file.
//
// When a resource is asked for by name without a class, the host's memory manager asks its
// registered loaders, from the last registered to the first, whether they serve the name,
// and takes the class of the first that does (the host's fall-back loader, registered first,
// serves everything as a plain resource). A loader names one file extension and the unit
// class of its resources; modules keep their loaders as static objects and register them
// with the host's mm_register_loader while their classes may be used.
#pragma once

#include "zxcore/strings/string.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

// Detection by extension. The extension's text is not copied (loaders are static objects,
// made before the allocation hooks exist): it and the descriptor must outlive the loader.
// The registered flag belongs to the host's loader list, which sets and clears it.
class resource_loader_t {
public:
    // extension: with its dot, such as ".def"; descriptor: the class that serves it.
    resource_loader_t(const char* extension, const unit_descriptor_t* descriptor);
    virtual ~resource_loader_t();

    // Whether the loader serves a resource of that name and extension (with its dot, as
    // v_get_extension gives it): the extensions are equal without regard to case. The name
    // is not looked at.
    virtual bool detect_resource(const string& name, const string& extension);
    // The class of such a resource, or null when the loader cannot tell.
    virtual const unit_descriptor_t* get_resource_type(const string& name, const string& extension);

    string extension;
    const unit_descriptor_t* descriptor;
    bool is_registered = false;

    resource_loader_t(const resource_loader_t&) = delete;
    resource_loader_t& operator=(const resource_loader_t&) = delete;
};

}  // namespace zelvo
