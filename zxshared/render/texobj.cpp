/*
 * Turns .tobj bytes or a ready description into texobj_t records held in resource items, and keeps
 * the references on their maps balanced. On a load, load_memory goes through load_file, which
 * reads the whole file, parses it into a local record with tobj_read and only then copies it into
 * the item's block. Each non-null map pointer in a record stands for one counted reference, taken
 * in tobj_read or brought by the caller of r_texobj_create, and given back through release_maps.
 */
#include "zxshared/render/texobj.h"

#include <cstring>
#include <new>
#include <string>

#include "zxcore/files/fs.h"
#include "zxcore/image/hbmp.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE(r_texobj_u);

namespace {

resource_loader_t tobj_loader(".tobj", &r_texobj_u::unit_descriptor);

constexpr const char* NOT_FOUND_TOBJ = "/system/notfound/notfound.tobj";

constexpr unsigned REQUEST_ANONYMOUS = 0;  // a new anonymous item
constexpr unsigned REQUEST_NAMED = 1;      // the named item, created when absent, not loaded

uint32_t read_u32(const uint8_t* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters: 01 0A
    // B1 70 gives 0x70B10A01.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t read_u64(const uint8_t* p)
{
    return uint64_t(read_u32(p)) | uint64_t(read_u32(p + 4)) << 32;
}

c_item_t* obtain_map(const string& name)
{
    return obtain_loaded_resource(name, nullptr, 0);
}

// The number of maps the record holds references on.
unsigned held_map_count(const texobj_t& texture)
{
    if (texture.map_type >= TEXOBJ_MAP_1D && texture.map_type <= TEXOBJ_MAP_FLAT_VOLUME) return 1;
    if (texture.map_type == TEXOBJ_MAP_CUBE) return TEXOBJ_MAP_COUNT;
    return 0;
}

// Cleared slots make a second call harmless and null slots are skipped, so count may exceed the
// maps actually stored, but not TEXOBJ_MAP_COUNT.
void release_maps(texobj_t* texture, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (texture->maps[i]) texture->maps[i]->release();
        texture->maps[i] = nullptr;
    }
}

// The whole file; false when it cannot be opened or read.
bool read_file(const char* name, array_dyn_t<uint8_t>* bytes)
{
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("[tobj] Can not open '%s'", name);
        return false;
    }
    const uint32_t size = file->size();
    const bool is_read = bytes->resize(size) && (size == 0 || file->read(bytes->data, size));
    delete file;
    if (!is_read) error("[tobj] Can not read '%s'", name);
    return is_read;
}

// Reads the file of name into the item's data.
bool load_file(c_item_t* item, const char* name)
{
    array_dyn_t<uint8_t> bytes;
    if (!read_file(name, &bytes)) return false;
    texobj_t record;
    if (!tobj_read(bytes.data, bytes.count, name, &record)) return false;
    // The block is taken only after a successful parse, so an unreadable or malformed file leaves
    // the item's data as it was and load_memory can try the fallback on it.
    void* data = c_item_obtain_locked(item, sizeof(texobj_t));
    if (!data) {
        error("[tobj] Can not allocate memory for '%s'", name);
        // These references never reached an item, so they are dropped here; passing all six works
        // because tobj_read leaves unused slots null.
        release_maps(&record, TEXOBJ_MAP_COUNT);
        return false;
    }
    ::new (data) texobj_t(record);
    c_item_unlock(item);
    return true;
}

// Makes a map resident: loaded when it is not, else moved to the LRU's newest end.
void make_resident(c_item_t* map)
{
    if (!map) return;
    if (!map->is_resident()) {
        // The flag keeps a map whose load is already running from being loaded again from within
        // that load.
        if (map->unit && !map->is_loading) {
            map->is_loading = true;
            map->unit->load_memory();
            map->is_loading = false;
        }
    } else if (map->flags & C_ITEM_IN_LRU) {
        map->lru_touch();
    }
}

}  // namespace

bool tobj_read(const uint8_t* bytes, size_t size, const char* file_name, texobj_t* out, tobj_map_obtain_fn obtain)
{
    *out = texobj_t();
    if (!obtain) obtain = obtain_map;
    // A file of exactly 40 bytes is refused too, since even one map name needs more.
    if (size <= TEXOBJ_HEADER_SIZE) {
        error("[tobj] The .tobj file '%s' is malformed.", file_name);
        return false;
    }
    out->version = read_u32(bytes);
    std::memcpy(out->reserved, bytes + 4, sizeof out->reserved);
    // The offsets follow the record's fields without gaps: 4 + 20 = 24, 25 + 8 = 33 and 33 + 7 =
    // 40, the header size.
    out->map_type = bytes[24];
    std::memcpy(out->settings, bytes + 25, sizeof out->settings);
    std::memcpy(out->reserved2, bytes + 33, sizeof out->reserved2);
    if (out->version != TEXOBJ_VERSION) {
        error("[tobj] The file '%s' has incorrect version - found %x, expected %x.", file_name, out->version,
              TEXOBJ_VERSION);
        return false;
    }
    unsigned names = 0;
    const char* name_message = nullptr;
    if (out->map_type == TEXOBJ_MAP_2D) {
        names = 1;
        name_message = "[tobj] Failed reading map name from file '%s'.";
    } else if (out->map_type == TEXOBJ_MAP_CUBE) {
        names = TEXOBJ_MAP_COUNT;
        name_message = "[tobj] Failed reading cubemap name from file '%s'.";
    } else {
        error("Unexpected texture map type %d in file '%s'.", out->map_type, file_name);
        return false;
    }
    // The offset moves over count and characters in turn: a 10-character first name has its count
    // at 40 to 47 and its text at 48 to 57, and the next count starts at 58.
    size_t at = TEXOBJ_HEADER_SIZE;
    std::string name;
    for (unsigned i = 0; i < names; ++i) {
        // The count comes from the file: one larger than what is left cannot be read.
        if (size - at < 8 || read_u64(bytes + at) > size - at - 8) {
            error(name_message, file_name);
            // Only the slots before i are filled: a cube failing at its third name has i = 2 and
            // releases faces 0 and 1.
            release_maps(out, i);
            return false;
        }
        const size_t length = size_t(read_u64(bytes + at));
        at += 8;
        name.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
        c_item_t* map = obtain(string(name.c_str()));
        // A null map is stored as it is and does not fail the read, so code that uses the maps
        // must check for null.
        if (map) map->add_ref();
        out->maps[i] = map;
    }
    return true;
}

void r_texobj_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    zxshared_dl_lock();
    bound->hw_type = TEXOBJ_HW_TYPE;
}

void r_texobj_u::unbind_item(c_item_t* bound)
{
    zxshared_dl_unlock();
    resource_unit_u::unbind_item(bound);
}

bool r_texobj_u::load_memory()
{
    if (!item) return false;
    return load_file(item, item->get_name()) || load_file(item, NOT_FOUND_TOBJ);
}

void r_texobj_u::unload_memory()
{
    // The residency test matters: the data field of a child item that is not resident may hold an
    // offset, not an address.
    if (item && item->is_resident() && item->data) {
        texobj_t* texture = static_cast<texobj_t*>(item->data);
        const unsigned count = held_map_count(*texture);
        if (count == 0) error("[r_texobj_u] Unknown map type!");
        release_maps(texture, count);
    }
    resource_unit_u::unload_memory();
}

void r_texobj_u::hw_load()
{
    if (host_api::gfx_hw_load) host_api::gfx_hw_load(item);
}

void r_texobj_u::hw_unload()
{
    if (host_api::gfx_hw_free) host_api::gfx_hw_free(item);
}

c_item_ptr_t r_texobj_create(const string& name, const texobj_t& description)
{
    if (!host_api::_mm_obtain_resource) {
        error("[tobj] The texture object '%s' can not be created: the host has no _mm_obtain_resource.",
              name.c_str());
        return c_item_ptr_t();
    }
    c_item_t* item = name.is_empty()
                         ? host_api::_mm_obtain_resource(REQUEST_ANONYMOUS, name, &r_texobj_u::unit_descriptor,
                                                         C_ITEM_NO_LRU)
                         : host_api::_mm_obtain_resource(REQUEST_NAMED, name, &r_texobj_u::unit_descriptor,
                                                         C_ITEM_NO_LRU | C_ITEM_DESTROY_UNREFERENCED);
    if (!item) return c_item_ptr_t();
    c_item_ptr_t held(item);
    // Noted before a block is obtained: a new block holds no former record, and map pointers read
    // out of it would be garbage.
    const bool had_data = item->is_resident();
    void* data = had_data ? c_item_lock(item) : c_item_obtain_locked(item, sizeof(texobj_t));
    if (!data) return c_item_ptr_t();
    // The maps of the description overwritten go with it.
    if (had_data) {
        texobj_t* old = static_cast<texobj_t*>(data);
        release_maps(old, held_map_count(*old));
    }
    // A plain copy without add_ref: the record takes over the caller's references. Every earlier
    // return copies nothing, so there they stay with the caller.
    std::memcpy(data, &description, sizeof(texobj_t));
    c_item_unlock(item);
    return held;
}

c_item_ptr_t r_texobj_create_simple_cubemap(const string& name, unsigned size)
{
    static constexpr uint8_t CUBE_SETTINGS[8] = {2, 1, 1, 2, 1, 2, 2, 2};
    texobj_t description;
    description.map_type = TEXOBJ_MAP_CUBE;
    std::memcpy(description.settings, CUBE_SETTINGS, sizeof CUBE_SETTINGS);
    // A non-zero size keeps texobj_get_size from looking for a bitmap, which this cube lacks; 256
    // is reported as 256 for all three.
    description.width = description.height = description.depth = size;
    return r_texobj_create(name, description);
}

bool is_texobj_item(const c_item_t* item)
{
    return item && item->unit && unit_system_t::inherits_from(item->unit->get_descriptor(), &r_texobj_u::unit_descriptor);
}

void r_texobj_precache(c_item_t* item)
{
    if (!item) return;
    if (!is_texobj_item(item)) {
        error("[texobj] '%s' is not a texture object", item->get_name());
        return;
    }
    // Loading maps can make the pool run short; the lock, held to the end of the function, keeps
    // this record from being unloaded meanwhile.
    c_item_lock_t access(item);
    texobj_t* texture = static_cast<texobj_t*>(access.get_data());
    if (!texture) return;
    switch (texture->map_type) {
    case TEXOBJ_MAP_1D:
    case TEXOBJ_MAP_2D:
    case TEXOBJ_MAP_FLAT_VOLUME:
        make_resident(texture->maps[0]);
        break;
    case TEXOBJ_MAP_CUBE:
        for (c_item_t* map : texture->maps) make_resident(map);
        break;
    default:
        error("[texobj] unknown map type!!");
        break;
    }
}

// Width 0 marks an unknown size. What is found is written into the record, so later calls skip the
// bitmap; after a failure it stays 0 and the next call tries again. For a 512 by 256 map of type 2
// the depth is left as stored, 0 after a file load.
void texobj_get_size(texobj_t* texture, unsigned* width, unsigned* height, unsigned* depth)
{
    if (texture->width == 0) {
        if (texture->map_type == TEXOBJ_MAP_CUBE) {
            error("[tobj] getsize on cube texture unsupported (yet)");
        } else {
            c_item_lock_t access(texture->maps[0]);
            const hbmp_t* bitmap = static_cast<const hbmp_t*>(access.get_data());
            if (!bitmap) {
                error("[tobj] NULL texture data (%s)", texture->maps[0] ? texture->maps[0]->get_name() : "none");
            } else if (texture->map_type == TEXOBJ_MAP_1D) {
                texture->width = bitmap->width;
                texture->height = 1;
            } else if (texture->map_type == TEXOBJ_MAP_2D) {
                texture->width = bitmap->width;
                texture->height = bitmap->height;
            } else if (texture->map_type == TEXOBJ_MAP_FLAT_VOLUME) {
                texture->width = texture->height = texture->depth = bitmap->width;
            }
        }
    }
    if (width) *width = texture->width;
    if (height) *height = texture->height;
    if (depth) *depth = texture->depth;
}

void tobj_register_loader()
{
    // A static object; tobj_unregister_loader passes this same address.
    if (host_api::mm_register_loader) host_api::mm_register_loader(&tobj_loader);
}

void tobj_free_unreferenced()
{
    if (!host_api::_mm_hw_free_unreferenced) return;
    host_api::_mm_hw_free_unreferenced(-1, &r_texobj_u::unit_descriptor);
    host_api::_mm_mem_free_unreferenced(-1, &r_texobj_u::unit_descriptor);
    host_api::_mm_remove_unreferenced(-1, &r_texobj_u::unit_descriptor);
}

void tobj_unregister_loader()
{
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&tobj_loader);
}

}  // namespace zelvo
