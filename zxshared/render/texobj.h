// Texture objects (".tobj").
//
// A texture object describes one texture as the graphics driver creates it: the images
// (maps) it is made of, a single map or the six faces of a cube map, its size and the
// sampling settings the driver applies. It is a resource: the ".tobj" loader binds such
// files to r_texobj_u units, whose item data is a texobj_t. Code creates texture objects
// from a description with r_texobj_create. The maps are resources of their own, held by
// reference; the hardware copy is made and released through the host's gfx_hw_load and
// gfx_hw_free. Materials (material.h) refer to texture objects.
//
// A ".tobj" file starts with the 40 bytes of the record's header (little-endian), followed
// by the map names: one for map type 2, six for type 5, each a 64-bit little-endian
// character count and that many characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/strings/string.h"
#include "zxshared/resource/c_item_ptr.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

constexpr uint32_t TEXOBJ_VERSION = 0x70B10A01;
constexpr size_t TEXOBJ_HEADER_SIZE = 40;  // the bytes of a file's header
constexpr unsigned TEXOBJ_MAP_COUNT = 6;
constexpr int TEXOBJ_HW_TYPE = 5;          // the hardware type of texture object items

// Map types.
enum texobj_map_type_t : uint8_t {
    TEXOBJ_MAP_1D = 1,
    TEXOBJ_MAP_2D = 2,
    TEXOBJ_MAP_FLAT_VOLUME = 4,  // the width stands for all three sizes
    TEXOBJ_MAP_CUBE = 5,
};

// The data of a texture object's item. The fields up to the width are a file's header;
// the sizes and maps are never read from a file.
struct texobj_t {
    uint32_t version = 0;
    uint8_t reserved[20] = {};
    uint8_t map_type = 0;     // texobj_map_type_t
    uint8_t settings[8] = {};  // sampling settings read by the driver
    uint8_t reserved2[7] = {};
    uint32_t width = 0;  // 0 until known
    uint32_t height = 0;
    uint32_t depth = 0;
    c_item_t* maps[TEXOBJ_MAP_COUNT] = {};  // the single map first, or the cube faces in file order; counted
};

// Class name "r_texobj", no attributes. Created by the memory manager for a ".tobj" item
// (or by r_texobj_create) and destroyed through the garbage list after the manager dropped
// it. While bound it locks the shared library (zxshared_dl_lock).
class r_texobj_u : public resource_unit_u {
    ZX_UNIT(r_texobj_u, resource_unit_u);

    // Binds, locks the library, and makes the item's hardware type TEXOBJ_HW_TYPE.
    void bind_item(c_item_t* bound) override;
    // Unlocks the library, then unbinds.
    void unbind_item(c_item_t* bound) override;
    // Reads the ".tobj" file of the item's name; when that fails,
    // "/system/notfound/notfound.tobj" into the same item. False when both fail.
    bool load_memory() override;
    // Drops the map references (the first for types 1 to 4, all six for a cube; another
    // type logs "[r_texobj_u] Unknown map type!"), then frees the data.
    void unload_memory() override;
    // gfx_hw_load and gfx_hw_free with the item.
    void hw_load() override;
    void hw_unload() override;
};

// Obtains a map item by name for the reader; null when it cannot be had. The item comes
// without a reference of the caller's.
typedef c_item_t* (*tobj_map_obtain_fn)(const string& name);

// Reads a ".tobj" file's bytes into *out (zeroed first; sizes and maps beyond the header
// stay zero but for the maps read). Each map name is obtained through obtain (loaded now
// from the tree when null) and stored with a reference added. False, with the file's
// message naming file_name, for a malformed file, a wrong version, an unknown map type or
// a map name that cannot be read (also one whose character count exceeds the bytes left);
// the maps stored before the failure are released again.
bool tobj_read(const uint8_t* bytes, size_t size, const char* file_name, texobj_t* out,
               tobj_map_obtain_fn obtain = nullptr);

// Creates (or overwrites) a texture object from a description: with an empty name a new
// anonymous item never in the memory LRU, otherwise the named item, never in the memory
// LRU and destroyed once unreferenced. The whole description, map pointers included, is
// copied into the item's data (the description's map references go with it; those of the
// data it overwrites are dropped). An empty pointer when no data can be had.
c_item_ptr_t r_texobj_create(const string& name, const texobj_t& description);
// A cube-map texture object of that name and edge size, without maps: map type 5, settings
// 2, 1, 1, 2, 1, 2, 2, 2, the three sizes size, zeros elsewhere.
c_item_ptr_t r_texobj_create_simple_cubemap(const string& name, unsigned size);
// Whether the item's unit is a texture object (r_texobj_u or derived): only then does its
// data hold a texobj_t. Code that takes an item as a texture object asks first.
bool is_texobj_item(const c_item_t* item);
// Makes every map of the texture object resident (the first for types 1, 2 and 4, each
// set one for a cube; another type logs "[texobj] unknown map type!!"). An item that is
// not a texture object is refused with "[texobj] '%s' is not a texture object".
void r_texobj_precache(c_item_t* item);
// The size of a texture object's data: a width still 0 is computed from the first map's
// bitmap (type 1: width, height 1; type 2: width and height; type 4: width for all three;
// a cube logs "[tobj] getsize on cube texture unsupported (yet)"; a map without data logs
// "[tobj] NULL texture data (%s)"). Then the width, and height and depth when asked for.
void texobj_get_size(texobj_t* texture, unsigned* width, unsigned* height, unsigned* depth);

// The ".tobj" loader, registered and unregistered by the library's system process, and the
// freeing of unreferenced texture objects at its shutdown.
void tobj_register_loader();
void tobj_free_unreferenced();
void tobj_unregister_loader();

}  // namespace zelvo
