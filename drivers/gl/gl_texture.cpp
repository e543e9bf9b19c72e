// Turns texture object items into GL textures and keeps a table from GL name to owning item. A
// bind resolves the item's alias, asks needs_load whether the copy is stale, and if so runs load,
// which uploads face by face and level by level, converting pixels where the context cannot take
// them. The table entry, the item's hw_handle and its C_ITEM_HW_VALID flag are set together and
// cleared together, so each can be checked against the others. Whatever cannot be drawn ends up as
// the white texture. Uploading works on texture unit 0, which bind makes active again when it is
// done.
#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_texture.h"

#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "rendbase/r_context.h"
#include "zxcore/image/hbmp_pixels.h"
#include "zxcore/image/hbmp_s3tc.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

const unsigned CUBE_FACES = 6;

// The format a palette map is converted to, as the front end suggests it.
hbmp_type_t suggested(hbmp_type_t type)
{
    // The host's hook decides when it is set. Without it a palette type maps to the plain type
    // with the same channels, and other types stay as they are.
    if (host_api::gfx_suggest_format) return static_cast<hbmp_type_t>(host_api::gfx_suggest_format(type));
    return type == HBMP_PAL_RGB ? HBMP_RGB : type == HBMP_PAL_RGBA ? HBMP_RGBA : type;
}

// The bytes of one level.
size_t level_size(hbmp_type_t type, unsigned width, unsigned height)
{
    // The range test relies on the enumerators from HBMP_DXT1 to HBMP_DXT5 being the
    // block-compressed types. Their size is counted in blocks, not pixels, so hbmp_mem_size is not
    // used for them.
    if (type >= HBMP_DXT1 && type <= HBMP_DXT5) return hbmp_s3tc_level_size(type, width, height);
    return hbmp_mem_size(width, height, 1, type);
}

size_t chain_size(hbmp_type_t type, unsigned width, unsigned height, unsigned levels)
{
    if (type >= HBMP_DXT1 && type <= HBMP_DXT5) return hbmp_s3tc_chain_size(type, width, height, levels);
    return hbmp_mem_size(width, height, levels, type);
}

// The next level's side, never below 1: 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1. An odd side rounds
// down, so 5 gives 2.
unsigned half(unsigned side) { return side > 1 ? side / 2 : 1; }

}  // namespace

void gl_apply_sampling(GLenum target, const gl_sampling_t& sampling)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(sampling.min_filter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(sampling.mag_filter));
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(sampling.wrap_u));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(sampling.wrap_v));
    // A cube has a third coordinate but the settings carry only two wrap modes, so R takes the one
    // of V.
    if (target == GL_TEXTURE_CUBE_MAP) glTexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(sampling.wrap_v));
}

gl_texture_table_t::gl_texture_table_t(r_context_t* context) : context_(context) {}

gl_texture_table_t::~gl_texture_table_t() { clear(); }

bool gl_texture_table_t::is_texture(const c_item_t* item) { return item && item->hw_type == TEXOBJ_HW_TYPE; }

// The item must not be null. The maps are looked at only when the object's data is resident and
// large enough; otherwise a valid copy is kept, since nothing can be read to show that a map has
// changed.
bool gl_texture_table_t::needs_load(const c_item_t* item)
{
    if (!(item->flags & C_ITEM_HW_VALID) || (item->flags & C_ITEM_HW_REFRESH)) return true;
    if (!item->is_resident() || !item->data || item->size < sizeof(texobj_t)) return false;
    const texobj_t* texture = static_cast<const texobj_t*>(item->data);
    for (const c_item_t* map : texture->maps) {
        if (map && (map->flags & C_ITEM_HW_REFRESH)) return true;
    }
    return false;
}

bool gl_texture_table_t::load(c_item_t* item)
{
    if (!item) return false;
    const char* name = item->get_name();
    texobj_t texture;
    {
        void* data = c_item_lock(item);
        if (!data || item->size < sizeof(texobj_t)) {
            if (data) c_item_unlock(item);
            error("[gl] texture '%s': no texture object data", name);
            return false;
        }
        // The object is copied out so that its lock can be released before the maps are locked one
        // by one in upload_face.
        texture = *static_cast<const texobj_t*>(data);
        c_item_unlock(item);
    }
    GLenum target = 0;
    unsigned faces = 0;
    if (texture.map_type == TEXOBJ_MAP_2D) {
        target = GL_TEXTURE_2D;
        faces = 1;
    } else if (texture.map_type == TEXOBJ_MAP_CUBE) {
        target = GL_TEXTURE_CUBE_MAP;
        faces = CUBE_FACES;
    } else {
        error("[gl] texture '%s': map type %u can not be drawn", name, unsigned(texture.map_type));
        return false;
    }
    // All maps are checked before any GL call, so a cube with a missing face fails without
    // touching the copy the item already has.
    for (unsigned i = 0; i < faces; ++i) {
        if (!texture.maps[i]) {
            error("[gl] texture '%s': map %u is missing", name, i);
            return false;
        }
    }

    GLuint gl_name = 0;
    // The flag, a positive handle and a table entry must all agree before the old GL name is
    // trusted for reuse.
    const bool has_copy = (item->flags & C_ITEM_HW_VALID) && item->hw_handle > 0 &&
                          textures_.count(static_cast<GLuint>(item->hw_handle));
    // GL fixes a name's target when it is first bound, so the name is reused only for the same
    // target. When a 2-D object has become a cube, the old texture is freed and a new name
    // generated.
    if (has_copy && textures_[static_cast<GLuint>(item->hw_handle)].target == target) {
        gl_name = static_cast<GLuint>(item->hw_handle);
    } else {
        if (has_copy) free(item);
        glGenTextures(1, &gl_name);
    }
    const gl_sampling_t sampling = gl_sampling_of(texture.settings);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, gl_name);
    // Rows are tightly packed. With GL's default alignment of 4, a row of three RGB pixels (9
    // bytes) would be read as if it took 12, and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    unsigned levels = ~0u;
    bool is_loaded = true;
    for (unsigned i = 0; i < faces && is_loaded; ++i) {
        // The six face enumerators are consecutive, so index 3 gives
        // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
        const GLenum face = faces == 1 ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP_POSITIVE_X + i;
        unsigned face_levels = 0;
        is_loaded = upload_face(face, name, texture.maps[i], sampling.has_mips, &face_levels);
        // Starts from the largest unsigned value and keeps the smallest count of all faces,
        // because a level can be sampled only when every face has it.
        levels = std::min(levels, face_levels);
    }
    // A failed face leaves the texture half replaced, so the name is deleted even when it was the
    // item's earlier copy. Erasing a freshly generated name that has no entry yet does nothing.
    if (!is_loaded) {
        glBindTexture(target, 0);
        glDeleteTextures(1, &gl_name);
        textures_.erase(gl_name);
        item->flags &= ~(C_ITEM_HW_VALID | C_ITEM_HW_REFRESH);
        item->hw_handle = -1;
        return false;
    }
    gl_apply_sampling(target, sampling);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // A mip filter needs every level from the base to the maximum. Capping the maximum at what was
    // uploaded keeps a short chain complete: 3 levels give a maximum of 2.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels > 0 ? levels - 1 : 0));
    glBindTexture(target, 0);
    // Refresh requests are cleared only once all faces are uploaded.
    for (unsigned i = 0; i < faces; ++i) texture.maps[i]->flags &= ~C_ITEM_HW_REFRESH;
    textures_[gl_name] = {target, item};
    item->hw_handle = static_cast<int>(gl_name);
    item->flags = (item->flags | C_ITEM_HW_VALID) & ~C_ITEM_HW_REFRESH;
    return true;
}

// Uploads one map into one face and reports the number of levels through levels. The map stays
// locked until the upload is over, because the pixel pointer may lead into its block.
bool gl_texture_table_t::upload_face(GLenum face, const char* name, c_item_t* map, bool has_mips, unsigned* levels)
{
    void* data = c_item_lock(map);
    if (!data || map->size < sizeof(hbmp_t)) {
        if (data) c_item_unlock(map);
        error("[gl] texture '%s': the map '%s' has no bitmap", name, map->get_name());
        return false;
    }
    const hbmp_t bitmap = *static_cast<const hbmp_t*>(data);
    const uint8_t* block = static_cast<const uint8_t*>(data);
    const uint8_t* pixels = static_cast<const uint8_t*>(bitmap.data);
    // Pixels inside the item's block are bounded by it; a producer that keeps them elsewhere
    // vouches for their size.
    size_t size = SIZE_MAX;
    // The bytes from the first pixel to the end of the block: pixels starting 40 bytes into a
    // 1000-byte block leave 960.
    if (pixels >= block && pixels < block + map->size) size = static_cast<size_t>(block + map->size - pixels);
    const bool is_uploaded = pixels && upload_levels(face, name, bitmap, pixels, size, has_mips, levels);
    if (!pixels) error("[gl] texture '%s': the map '%s' has no pixels", name, map->get_name());
    c_item_unlock(map);
    return is_uploaded;
}

bool gl_texture_table_t::upload_levels(GLenum face, const char* name, const hbmp_t& bitmap, const uint8_t* pixels,
                                       size_t size, bool has_mips, unsigned* levels)
{
    const hbmp_type_t type = bitmap.type;
    gl_pixel_format_t format = gl_pixel_format(type);
    if (!format.is_supported) {
        error("[gl] texture '%s': the pixel format %d can not be uploaded", name, int(type));
        return false;
    }
    const unsigned width = bitmap.width, height = bitmap.height;
    if (width == 0 || height == 0) {
        error("[gl] texture '%s': the map is empty", name);
        return false;
    }
    // A mip count of 0 is taken as a single level.
    const unsigned stored = std::max<unsigned>(1, bitmap.mip_count);
    const size_t needed = chain_size(type, width, height, stored);
    // The whole stored chain has to fit even when only level 0 will be uploaded, since the
    // conversion below reads all stored levels.
    if (needed == 0 || needed > size) {
        error("[gl] texture '%s': the map holds fewer bytes than its %u levels", name, stored);
        return false;
    }

    // Palettes and compressed blocks the context can not take become plain pixels first.
    std::vector<uint8_t> converted;
    hbmp_type_t upload_type = type;
    if (format.convert_to != HBMP_NONE) upload_type = suggested(type);
    if (format.is_compressed && !has_s3tc_) upload_type = HBMP_RGBA;
    if (upload_type != type) {
        converted.resize(hbmp_mem_size(width, height, stored, upload_type));
        hbmp_convert(converted.data(), pixels, upload_type, type, width, height, stored, stored, size);
        pixels = converted.data();
        size = converted.size();
        // The format is looked up again for the converted type. Decoded S3TC therefore no longer
        // counts as compressed, and its missing levels can be made by the walker.
        format = gl_pixel_format(upload_type);
    }

    // Without mip filtering only level 0 is sent, however many are stored.
    if (!has_mips) {
        upload_level(face, 0, format, width, height, pixels, level_size(upload_type, width, height));
        *levels = 1;
        return true;
    }
    // Compressed blocks are sent as stored even when there is just one level, because the walker
    // is only given plain pixels.
    if (stored > 1 || format.is_compressed) {
        unsigned w = width, h = height;
        for (unsigned level = 0; level < stored; ++level) {
            const size_t bytes = level_size(upload_type, w, h);
            upload_level(face, level, format, w, h, pixels, bytes);
            // Levels lie back to back, largest first, so each one's size is also the step to the
            // next.
            pixels += bytes;
            w = half(w);
            h = half(h);
        }
        *levels = stored;
        return true;
    }
    // One stored level: the walker makes the others.
    hbmp_t first = bitmap;
    // The header must describe the pixels actually passed, which may have been converted above.
    first.type = upload_type;
    const unsigned count = context_->mip_set_ptr(&first, const_cast<uint8_t*>(pixels));
    unsigned level = 0;
    // The walker's state lives in the context: the first level is ready after mip_set_ptr, and
    // each mip_gen_next moves on to the next. The body therefore runs before the first advance,
    // and mip_destroy comes after the last upload.
    do {
        upload_level(face, level, format, context_->mip_width, context_->mip_height, context_->mip_level,
                     context_->mip_level_size);
        ++level;
    } while (level < count && context_->mip_gen_next());
    context_->mip_destroy();
    *levels = level;
    return true;
}

void gl_texture_table_t::upload_level(GLenum face, unsigned level, const gl_pixel_format_t& format, unsigned width,
                                      unsigned height, const uint8_t* pixels, size_t size)
{
    if (format.is_compressed) {
        glCompressedTexImage2D(face, static_cast<GLint>(level), format.gl_internal, static_cast<GLsizei>(width),
                               static_cast<GLsizei>(height), 0, static_cast<GLsizei>(size), pixels);
    } else {
        glTexImage2D(face, static_cast<GLint>(level), static_cast<GLint>(format.gl_internal),
                     static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, format.gl_format, format.gl_type,
                     pixels);
    }
}

// Made on first use and kept until clear. Creating it binds it on the active unit, so bind calls
// this while unit 0 is still active.
GLuint gl_texture_table_t::white()
{
    if (white_) return white_;
    static const uint8_t WHITE[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, WHITE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return white_;
}

void gl_texture_table_t::bind(c_item_t* item, unsigned unit)
{
    c_item_t* texture = item ? item->resolve_alias() : nullptr;
    GLenum target = GL_TEXTURE_2D;
    GLuint name = 0;
    // A texture whose load failed has lost its valid flag, so the upload is tried again at each
    // bind.
    if (texture && (!needs_load(texture) || load(texture))) {
        auto found = textures_.find(static_cast<GLuint>(texture->hw_handle));
        if (found != textures_.end()) {
            target = found->second.target;
            name = found->first;
        }
    }
    if (!name) name = white();
    glActiveTexture(GL_TEXTURE0 + unit);
    // The other target of the unit lets go of what it held, so a sampler of the wrong kind
    // reads nothing stale.
    glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
    glBindTexture(target, name);
    glActiveTexture(GL_TEXTURE0);
}

void gl_texture_table_t::free(c_item_t* item)
{
    if (!item || item->hw_handle <= 0) return;
    auto found = textures_.find(static_cast<GLuint>(item->hw_handle));
    // The entry must name this very item, so a handle that belongs to another item's texture
    // deletes nothing.
    if (found == textures_.end() || found->second.item != item) return;
    const GLuint name = found->first;
    glDeleteTextures(1, &name);
    textures_.erase(found);
    item->hw_handle = -1;
    item->flags &= ~C_ITEM_HW_VALID;
}

void gl_texture_table_t::adopt(c_item_t* item, GLuint name, GLenum target)
{
    // The item's earlier texture is released first, as overwriting the handle would leave it
    // without an owner.
    if (item->hw_handle > 0) free(item);
    textures_[name] = {target, item};
    item->hw_handle = static_cast<int>(name);
    item->flags = (item->flags | C_ITEM_HW_VALID) & ~C_ITEM_HW_REFRESH;
}

void gl_texture_table_t::clear()
{
    // Writes to every registered item, so an item has to outlive its entry: free its copy before
    // destroying it.
    for (auto& entry : textures_) {
        const GLuint name = entry.first;
        glDeleteTextures(1, &name);
        entry.second.item->hw_handle = -1;
        entry.second.item->flags &= ~C_ITEM_HW_VALID;
    }
    textures_.clear();
    if (white_) glDeleteTextures(1, &white_);
    white_ = 0;
}

}  // namespace zelvo
