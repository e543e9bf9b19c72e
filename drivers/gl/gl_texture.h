// The textures of the "gl" context.
//
// A texture object item (zxshared/render/texobj.h) becomes one GL texture: a 2-D texture
// for map type 2, a cube for type 5 (its six maps the faces +X, -X, +Y, -Y, +Z, -Z in
// the file's order); other types are refused. Its maps' stored levels are uploaded, else
// the levels the context's mip walker makes when the settings ask for mip levels. The GL
// name is the item's hardware word (hw_handle) with its flag C_ITEM_HW_VALID; freeing
// deletes it and clears both. C_ITEM_HW_REFRESH on the item or one of its maps has every
// level uploaded again at the next use, and is cleared.
//
// Compressed maps (S3TC) are uploaded as blocks when the context has S3TC, else decoded by
// the core first. Palette maps are converted first. Maps of other formats are refused
// with an error naming the texture.
//
// The table also keeps a 1 x 1 white texture for sampling without a texture, and the
// render-target cubes of the drawables (gl_cube.h), which are registered, not uploaded.
// Needs its context current.
#pragma once

#include <GL/gl.h>

#include <map>

#include "drivers/gl/gl_texture_convert.h"

namespace zelvo {

class c_item_t;
class r_context_t;
struct hbmp_t;

class gl_texture_table_t {
public:
    // The mip walker of context makes missing levels.
    explicit gl_texture_table_t(r_context_t* context);
    ~gl_texture_table_t();
    gl_texture_table_t(const gl_texture_table_t&) = delete;
    gl_texture_table_t& operator=(const gl_texture_table_t&) = delete;

    // Whether the item is a texture object (its hardware type says so).
    static bool is_texture(const c_item_t* item);
    // Uploads every level of the texture object into its GL texture, made when the item has
    // none; false (logged, the item without a copy) when it cannot.
    bool load(c_item_t* item);
    // Whether the item's copy is missing or to be made again.
    static bool needs_load(const c_item_t* item);
    // Binds the texture object (through its alias; null: the white texture) on a texture
    // unit, uploading it first when needs_load says so. A texture that cannot be uploaded
    // binds the white texture.
    void bind(c_item_t* item, unsigned unit);
    // Deletes the item's GL texture and clears its word and flag; an item without one is
    // left as it is.
    void free(c_item_t* item);
    // Makes a render-target texture of target (GL_TEXTURE_CUBE_MAP) the item's copy.
    void adopt(c_item_t* item, GLuint name, GLenum target);
    // Deletes every texture; the items lose their copies.
    void clear();

    // Whether compressed maps are uploaded as blocks; read from the context's extensions.
    bool has_s3tc() const { return has_s3tc_; }
    void set_s3tc(bool has_s3tc) { has_s3tc_ = has_s3tc; }

private:
    struct texture_t {
        GLenum target = 0;
        c_item_t* item = nullptr;  // not counted: freeing the item's copy removes the entry
    };

    bool upload_face(GLenum face, const char* name, c_item_t* map, bool has_mips, unsigned* levels);
    bool upload_levels(GLenum face, const char* name, const hbmp_t& bitmap, const uint8_t* pixels, size_t size,
                       bool has_mips, unsigned* levels);
    void upload_level(GLenum face, unsigned level, const gl_pixel_format_t& format, unsigned width,
                      unsigned height, const uint8_t* pixels, size_t size);
    GLuint white();

    r_context_t* context_;
    std::map<GLuint, texture_t> textures_;
    GLuint white_ = 0;
    bool has_s3tc_ = false;
};

// Applies a sampling to the texture bound on target.
void gl_apply_sampling(GLenum target, const gl_sampling_t& sampling);

}  // namespace zelvo
