// Texture states (".ts").
//
// A texture state tells a pass where each sampler of its fragment program takes its
// texture from: one of the drawn proto's material textures, one of its material normal
// maps, or a texture object named in the file itself (t_state_parse.h gives the file). It
// is a resource: the ".ts" loader binds such files to t_state_u units. A pass binds its
// samplers by name once (binding_index) and, when drawing, asks for the texture behind each
// binding for the proto at hand (binding_texture).
//
// The state holds no data in the memory manager's pool: loading reads and parses the file
// and marks the item resident; unloading only clears that mark, so the bindings and the
// texture objects' references stay, and loading again adds the file's bindings a second
// time behind the first (lookups keep finding the first ones).
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/effect/t_state_parse.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class r_proto_t;

// One sampler's source.
struct t_state_binding_t {
    string_dyn_t name;                         // the sampler name
    uint32_t kind = T_STATE_MATERIAL_TEXTURE;  // t_state_kind_t
    uint32_t index = 0;                        // the material slot (kinds 0 and 1), or an index into items (kind 2)
};

// Class name "t_state", no attributes. Created by the memory manager for a ".ts" item and
// destroyed through the garbage list after the manager dropped it. While bound to an item
// it locks the shared library (zxshared_dl_lock). Its destroy releases every texture object
// and empties the list before destroying as every unit.
class t_state_u : public resource_unit_u {
    ZX_UNIT(t_state_u, resource_unit_u);

    static constexpr uint32_t NO_BINDING = ~0u;

    // Locks the library, then binds.
    void bind_item(c_item_t* bound) override;
    // Unbinds, then unlocks the library.
    void unbind_item(c_item_t* bound) override;
    // Reads and parses the file named by the item, appending its bindings, and marks the
    // item resident. False with "can't open texturestate file: %s", "can't read
    // texturestate file: %s" or, for an empty file or a failed parse, "t_state_parse:
    // error parsing: %s" (the item's name); lines read before a failure stay.
    bool load_memory() override;
    // Clears the item's resident mark and nothing else.
    void unload_memory() override;

    // The index of the first binding named name (byte for byte). Without one, the special
    // samplers "normcube" ("/system/special/normcube.tobj") and "exponent_map"
    // ("/system/special/exponent.tobj") get a binding to their texture object (its item
    // found or created, not loaded), appended once and found again after. NO_BINDING for any
    // other name, or when the special item cannot be had.
    uint32_t binding_index(const string& name);
    // The texture behind binding index for proto, without a reference added: the proto's
    // material texture or normal map in the binding's slot (with access to the material's
    // data held meanwhile), or the state's own texture object. Null for an index past the
    // bindings (reported by the array's check), a proto without a material, an empty slot or
    // a slot past the material's 8 textures or 3 normal maps, or a texture object that could
    // not be loaded.
    c_item_t* binding_texture(uint32_t index, const r_proto_t* proto) const;

    ~t_state_u() override;

    array_dyn_t<c_item_t*> items;             // the texture objects, one reference each; null kept
    array_dyn_t<t_state_binding_t> bindings;  // in file order, special samplers after
};

// The ".ts" loader and its class, registered like the ".rfx" one (rfx_unit.h).
void t_state_register_loader();
void t_state_free_unreferenced();
void t_state_unregister_loader();

}  // namespace zelvo
