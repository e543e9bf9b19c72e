/*
 * Gives memory-manager items a material_t as their data, in one of two ways: load_memory parses
 * the item's file into it, or create_in puts one with defaults there for code to fill. Either way
 * the struct holds counted references to its effect and textures, so they must be released before
 * the memory is given back. Lookups go through the host's resource function and check the unit's
 * class before they cast; functions that get a bare item check its kind instead.
 */
#include "zxshared/render/material_unit.h"

#include <new>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/mat_parse.h"
#include "zxshared/render/material.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE(material_u);

namespace {

resource_loader_t mat_loader(".mat", &material_u::unit_descriptor);

constexpr const char* NOT_FOUND_MAT = "/system/notfound/notfound.mat";

constexpr unsigned REQUEST_ANONYMOUS = 0;  // a new anonymous item
constexpr unsigned REQUEST_NAMED = 1;      // the named item, created when absent, not loaded
constexpr unsigned REQUEST_LOADED = 3;     // loaded now, null when it cannot be had

// The host may hand back an item without a unit or with a unit of another class; both give null
// here, which is what makes the cast valid.
material_u* material_of(c_item_t* item)
{
    if (!item || !item->unit) return nullptr;
    if (!unit_system_t::inherits_from(item->unit->get_descriptor(), &material_u::unit_descriptor)) return nullptr;
    return static_cast<material_u*>(item->unit);
}

resource_tie_t<material_u> create_in(unsigned request, const string& name)
{
    c_item_t* item = host_api::_mm_obtain_resource
                         ? host_api::_mm_obtain_resource(request, name, &material_u::unit_descriptor, C_ITEM_NO_LRU)
                         : nullptr;
    material_u* unit = material_of(item);
    if (!unit) {
        error("create_material(): Failed to allocate resource");
        return resource_tie_t<material_u>();
    }
    // From here on every exit either returns this tie or lets it go with the scope.
    resource_tie_t<material_u> tie(unit);
    if (item->is_resident()) {
        // A named material that has data already: its references go with the old data.
        material_release_refs(static_cast<material_t*>(item->data));
        item->server->free_item_data(item);
    }
    void* data = item->server->allocate_item_data(item, sizeof(material_t));
    if (!data) {
        error("create_material(): Failed to allocate material_t.");
        return resource_tie_t<material_u>();
    }
    ::new (data) material_t();
    return tie;
}

}  // namespace

bool is_material_item(const c_item_t* item)
{
    return item && item->kind == C_ITEM_KIND_MATERIAL;
}

bool material_t::get_size(unsigned* width, unsigned* height, unsigned* depth) const
{
    if (!textures[0]) {
        error("material: get_size() failed, NULL texture item");
        return false;
    }
    if (!is_texobj_item(textures[0])) {
        error("material: get_size() failed, '%s' is not a texture object", textures[0]->get_name());
        return false;
    }
    // The lock lasts until the return, so it covers the reading of the size as well as the
    // fetching of the data.
    c_item_lock_t access(textures[0]);
    texobj_t* texture = static_cast<texobj_t*>(access.get_data());
    if (!texture) return false;
    texobj_get_size(texture, width, height, depth);
    return true;
}

void material_u::bind_item(c_item_t* bound)
{
    // The base binds first and the kind is set last; unbind_item goes the other way round, giving
    // up the library lock before the base unbinds.
    resource_unit_u::bind_item(bound);
    zxshared_dl_lock();
    bound->kind = C_ITEM_KIND_MATERIAL;
}

void material_u::unbind_item(c_item_t* bound)
{
    zxshared_dl_unlock();
    resource_unit_u::unbind_item(bound);
}

// Reads the whole text before it asks for the item's memory, so a file that cannot be read costs
// no allocation there. From the allocation on the data is locked, and each exit must either unlock
// it or free it.
bool material_u::load_memory()
{
    if (!item) return false;
    const char* name = item->get_name();
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("[material] Can not open '%s'", name);
        file = fs_open(string(NOT_FOUND_MAT), FS_TYPE_TREE);
        if (!file) {
            error("[material] Can not load even '%s'", NOT_FOUND_MAT);
            return false;
        }
    }
    const uint32_t size = file->size();
    array_dyn_t<char> text;
    if (!text.resize(size + 1)) {
        error("[material] Can not allocate temp buffer for '%s'", name);
        delete file;
        return false;
    }
    // An empty file skips the read and still fails later: its first token is the end of the text,
    // not "material".
    if (size && !file->read(text.data, size)) {
        error("[material] Can not load '%s'", name);
        delete file;
        return false;
    }
    text.data[size] = '\0';
    delete file;
    void* data = c_item_obtain_locked(item, sizeof(material_t));
    if (!data) {
        error("[material] Can not allocate memory '%s", name);
        return false;
    }
    material_t* material = ::new (data) material_t();
    if (!mat_parse(text.data, size, name, material)) {
        error("[material] error parsing material file (%s)", name);
        // The parser may have stored an effect and textures before it failed. They are released
        // while the struct still exists, since the next call frees its memory.
        material_release_refs(material);
        c_item_free_fixed(item);
        return false;
    }
    c_item_unlock(item);
    return true;
}

void material_u::unload_memory()
{
    // This must come before the base call, which frees the data and with it the only pointers to
    // the references. An item without data has none to drop.
    if (item && item->is_resident() && item->data) material_release_refs(static_cast<material_t*>(item->data));
    resource_unit_u::unload_memory();
}

resource_tie_t<material_u> create_material(const string& name)
{
    return create_in(REQUEST_NAMED, name);
}

resource_tie_t<material_u> create_material()
{
    return create_in(REQUEST_ANONYMOUS, string());
}

resource_tie_t<material_u> get_material(const string& name)
{
    // The cast holds because unit_get_material returns either null or a unit that material_of has
    // checked.
    return resource_tie_t<material_u>(static_cast<material_u*>(unit_get_material(name)));
}

unit_base_t* unit_get_material(const string& name)
{
    if (!host_api::_mm_obtain_resource) return nullptr;
    c_item_t* item = host_api::_mm_obtain_resource(REQUEST_LOADED, name, &material_u::unit_descriptor, 0);
    return material_of(item);
}

c_item_t* gfx_material_precache(c_item_t* item)
{
    if (!item) return nullptr;
    if (!is_material_item(item)) {
        error("[material_precache] precache called on unknown item type \"%s\"", item->get_name());
        return nullptr;
    }
    // Held until the return, so the material's data stays in place while the loops below walk its
    // slots.
    c_item_lock_t access(item);
    const material_t* material = static_cast<const material_t*>(access.get_data());
    if (!material) {
        error("[material_precache] precache failed on \"%s\"", item->get_name());
        return nullptr;
    }
    for (c_item_t* texture : material->textures)
        if (texture) r_texobj_precache(texture);
    for (c_item_t* map : material->normal_maps)
        if (map) r_texobj_precache(map);
    if (material->specular_map) r_texobj_precache(material->specular_map);
    return item;
}

void mat_register_loader()
{
    if (host_api::mm_register_loader) host_api::mm_register_loader(&mat_loader);
}

void mat_free_unreferenced()
{
    // One test stands for all three functions, so a host that sets the first must set the other
    // two as well.
    if (!host_api::_mm_hw_free_unreferenced) return;
    host_api::_mm_hw_free_unreferenced(-1, &material_u::unit_descriptor);
    host_api::_mm_mem_free_unreferenced(-1, &material_u::unit_descriptor);
    host_api::_mm_remove_unreferenced(-1, &material_u::unit_descriptor);
}

void mat_unregister_loader()
{
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&mat_loader);
}

}  // namespace zelvo
