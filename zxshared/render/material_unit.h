// Material resources (".mat").
//
// A material (material.h) is the data of a memory-manager item bound to a material_u
// unit: the ".mat" loader binds such files to it, and the unit reads the file
// (mat_parse.h) into a material_t when the item is loaded. Code creates empty materials
// with create_material; get_material finds and loads one by name. A file that cannot be
// opened is replaced by "/system/notfound/notfound.mat", which marks itself as the
// stand-in (material_t::is_not_found).
#pragma once

#include "zxcore/strings/string.h"
#include "zxshared/resource/resource_tie.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class unit_base_t;

// Class name "material", no attributes. Created by the memory manager for a ".mat" item and
// destroyed through the garbage list after the manager dropped it. While bound it locks the
// shared library (zxshared_dl_lock).
class material_u : public resource_unit_u {
    ZX_UNIT(material_u, resource_unit_u);

    // Binds, locks the library, and sets the item's kind to C_ITEM_KIND_MATERIAL.
    void bind_item(c_item_t* bound) override;
    // Unlocks the library, then unbinds.
    void unbind_item(c_item_t* bound) override;
    // Reads the item's ".mat" file into a new material_t; false, with the reason logged,
    // when neither it nor the not-found material can be read or the text does not parse.
    bool load_memory() override;
    // Drops the material's references (textures, normal maps, specular map and effect),
    // then frees the data.
    void unload_memory() override;
};

// The material item of that name (created when absent, never in the memory LRU) with a
// fresh material_t of defaults as its data; an empty tie with "create_material(): Failed to
// allocate resource" or "create_material(): Failed to allocate material_t.".
resource_tie_t<material_u> create_material(const string& name);
// The same with a new anonymous item.
resource_tie_t<material_u> create_material();
// The material of that resource name, loaded now; an empty tie when it cannot be had.
resource_tie_t<material_u> get_material(const string& name);
// The same lookup; the unit without a reference kept, or null.
unit_base_t* unit_get_material(const string& name);

// Makes every texture object of a material item resident; the item. An item of another
// kind logs "[material_precache] precache called on unknown item type \"%s\"", one that
// cannot be loaded "[material_precache] precache failed on \"%s\"".
c_item_t* gfx_material_precache(c_item_t* item);

// The ".mat" loader, registered and unregistered by the library's system process, and the
// freeing of unreferenced materials at its shutdown.
void mat_register_loader();
void mat_free_unreferenced();
void mat_unregister_loader();

}  // namespace zelvo
