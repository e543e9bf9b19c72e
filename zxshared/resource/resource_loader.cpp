/*
 * Compares a wanted extension with the loader's own and answers with one fixed descriptor; both
 * methods are virtual, so a derived loader can decide by name.
 */
#include "zxshared/resource/resource_loader.h"

namespace zelvo {

resource_loader_t::resource_loader_t(const char* extension, const unit_descriptor_t* descriptor)
    : extension(extension), descriptor(descriptor)
{}

resource_loader_t::~resource_loader_t() = default;

bool resource_loader_t::detect_resource(const string&, const string& wanted)
{
    return extension.icompare(wanted) == 0;
}

const unit_descriptor_t* resource_loader_t::get_resource_type(const string&, const string&)
{
    return descriptor;
}

}  // namespace zelvo
