#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_cube.h"

#include <GL/glext.h>

#include "drivers/gl/gl_context.h"
#include "drivers/gl/gl_texture.h"
#include "zxcore/log/message.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

const unsigned EDGE_MAX = 4096;

bool is_target(int target)
{
    // Accepts 2 to 7; 1 and 8 are refused.
    return target >= gl_cube_t::FIRST_TARGET && target < gl_cube_t::FIRST_TARGET + gl_cube_t::TARGET_COUNT;
}

}  // namespace

gl_cube_t::gl_cube_t(gl_context_t* context, c_item_t* item) : r_drawable_t(context, item), gl_(context) {}

gl_cube_t* gl_cube_t::create(gl_context_t* context, c_item_t* item)
{
    if (!context || !item || !gl_texture_table_t::is_texture(item)) {
        error("[gl] drawable_create: '%s' is no texture object", item ? item->get_name() : "(null)");
        return nullptr;
    }
    unsigned edge = 0;
    bool is_cube = false;
    {
        // The lock object lives only in this block, so the two values are copied out and the data
        // pointer is not used afterwards. The size test comes before the fields are read, so an
        // item too small for a texobj_t counts as no cube.
        c_item_lock_t access(item);
        const texobj_t* texture = static_cast<const texobj_t*>(access.get_data());
        if (texture && item->size >= sizeof(texobj_t)) {
            is_cube = texture->map_type == TEXOBJ_MAP_CUBE;
            edge = texture->width;
        }
    }
    if (!is_cube || edge == 0 || edge > EDGE_MAX) {
        error("[gl] drawable_create: '%s' is no cube map of 1 to %u texels a side", item->get_name(), EDGE_MAX);
        return nullptr;
    }
    if (!context->make_current()) return nullptr;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (unsigned face = 0; face < TARGET_COUNT; ++face) {
        // The null pointer allocates the face without filling it. GL numbers the six face targets
        // consecutively, so adding 0 to 5 runs from +X to -Z.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, GLsizei(edge), GLsizei(edge), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    gl_apply_sampling(GL_TEXTURE_CUBE_MAP, gl_sampling_render_target());
    // Only level 0 is allocated; this limit tells GL not to expect further mip levels.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(edge), GLsizei(edge));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The +X face is attached only for the completeness check. All faces share one size and
    // format, so it stands for the other five; begin_update attaches the face that is really
    // drawn.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error("[gl] drawable_create: the cube '%s' is no complete render target (0x%x)", item->get_name(),
              unsigned(status));
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &texture);
        return nullptr;
    }
    gl_cube_t* cube = new gl_cube_t(context, item);
    cube->edge_ = edge;
    cube->framebuffer_ = framebuffer;
    cube->depth_ = depth;
    // Hands the texture over: the object keeps no copy of its name, and begin_update reads it back
    // from the item's hw_handle.
    context->textures().adopt(item, texture, GL_TEXTURE_CUBE_MAP);
    return cube;
}

gl_cube_t::~gl_cube_t()
{
    // GL names belong to a context, so this one must be current before anything is deleted. The
    // texture is not touched here.
    if (!gl_->make_current()) return;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) == framebuffer_) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
}

void gl_cube_t::begin_update(int target)
{
    if (!is_target(target)) {
        error("[gl] drawable begin_update: a cube has no target %d", target);
        return;
    }
    // The item can lose its texture while the drawable lives on, as drawable_hw_free clears both
    // the word and the flag, so both are tested before the handle is used.
    if (!(item->flags & C_ITEM_HW_VALID) || item->hw_handle <= 0) {
        error("[gl] drawable begin_update: the cube '%s' has lost its texture", item->get_name());
        return;
    }
    gl_->make_current();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Target 4 gives 4 - 2 = 2, the +Y face. The handle is read anew at each call.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned>(target - FIRST_TARGET),
                           static_cast<GLuint>(item->hw_handle), 0);
    // The passes clear the depth before they bind the face: the face starts from its own.
    gl_->clear(false, true, true);
}

void gl_cube_t::end_update(int target)
{
    if (!is_target(target)) {
        error("[gl] drawable end_update: a cube has no target %d", target);
        return;
    }
    gl_->make_current();
    // Only the framebuffer binding changes here; the viewport stays as the caller last set it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace zelvo
