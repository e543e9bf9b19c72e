// Cube-map drawables of the "gl" device.
//
// drawable_create of kind 1 on a cube texture object (map type 5, edge from its width)
// makes a render target: a cube texture of six RGBA faces, linear and clamped without mip
// levels, that becomes the item's hardware copy (gl_texture.h), a 24-bit depth and 8-bit
// stencil renderbuffer of the edge's size and a framebuffer object. Targets 2 to 7 are the
// faces +X, -X, +Y, -Y, +Z, -Z. begin_update binds the framebuffer to the target's face
// and clears that face's depth and stencil, so no face keeps the depth of the previous
// one; end_update draws into the window again. The texture goes when the drawable does,
// through the context's drawable_hw_free.
#pragma once

#include <GL/gl.h>

#include "rendbase/r_drawable.h"

namespace zelvo {

class gl_context_t;

class gl_cube_t : public r_drawable_t {
public:
    static constexpr int FIRST_TARGET = 2;  // the +X face
    static constexpr int TARGET_COUNT = 6;

    // A render target for the cube texture object item of context; null (logged) for an
    // item that is no cube or a target that GL does not complete.
    static gl_cube_t* create(gl_context_t* context, c_item_t* item);
    // Deletes the framebuffer and the renderbuffer; the base frees the texture.
    ~gl_cube_t() override;

    void begin_update(int target) override;
    void end_update(int target) override;

    unsigned edge() const { return edge_; }

private:
    gl_cube_t(gl_context_t* context, c_item_t* item);

    gl_context_t* gl_;
    unsigned edge_ = 0;
    GLuint framebuffer_ = 0;
    GLuint depth_ = 0;
};

}  // namespace zelvo
