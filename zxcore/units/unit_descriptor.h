// The class descriptor and the attribute table of a unit class.
//
// Every unit class publishes one static `unit_descriptor_t`: its class name (the key of
// the class bank and of `.kvi` text), how to create and delete an instance, its parent
// class and its own attribute table. An attribute table is an array of
// `unit_attribute_t` rows ended by a row of type 0; it lists the class's own attributes
// only, the parents' come from the parent descriptors. Descriptors and tables are
// constant data made while compiling (see unit_declare.h); nothing frees them.
#pragma once

#include <cstdint>

#include "zxcore/strings/string.h"
#include "zxcore/units/unit_attr_type.h"

namespace zelvo {

class unit_base_t;
class unit_system_t;

struct unit_descriptor_t;

// One attribute of a unit class: where the member lies and what it holds.
struct unit_attribute_t {
    const unit_descriptor_t* owner;  // the class that declares the attribute
    uint32_t offset;                 // bytes from the start of an object of that class
    unit_attr_type_t type;           // UNIT_ATTR_END ends the table
    const void* domain;              // the unit_attr_t<type> record, or null (no restriction)
    const char* name;                // lower-case identifier; the key of `.kvi` lines
};

// The static description of one unit class.
struct unit_descriptor_t {
    typedef unit_base_t* (*create_fn)(unit_system_t* system);
    typedef void (*destroy_fn)(unit_base_t* unit, unit_system_t* system);

    const string* name;                  // the class name: the type name without "_u"/"_t"
    create_fn create_instance;           // null for an abstract class
    destroy_fn destroy_instance;         // deletes an instance (garbage collection)
    const unit_descriptor_t* parent;     // null only for unit_base_t
    const unit_attribute_t* attributes;  // the class's own rows, ended by type 0
    const uint32_t* fingerprint;         // the hash of the full type name

    const char* get_name() const { return name->c_str(); }
};

// The class fingerprint: h = h * 31 + c over the bytes of the text, taken unsigned,
// modulo 2^32; 0 for the empty text. Fingerprints are made from the full type names
// ("unit_base_t", "unit_proxy_u") and are stored in files.
constexpr uint32_t unit_compute_fingerprint(const char* text)
{
    uint32_t h = 0;
    for (; *text; ++text) h = h * 31u + static_cast<unsigned char>(*text);
    return h;
}

}  // namespace zelvo
