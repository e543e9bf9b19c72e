// Geometry is written into a memory copy and reaches GL as a whole when the lock is released.
// Dropping the device copy only clears a flag; the next validation runs the refill, and the buffer
// object's name is kept for reuse.
#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_buffer.h"

#include <GL/glext.h>

#include "drivers/gl/gl_context.h"
#include "zxcore/log/message.h"

namespace zelvo {

gl_buffer_t::gl_buffer_t(r_buffer_t* buffer, gl_context_t* context, GLenum target, size_t size)
    : r_buffer_base_t(buffer), context_(context), target_(target), copy_(size, 0)
{
}

gl_buffer_t::~gl_buffer_t()
{
    // A name of 0 means nothing was ever uploaded.
    if (name_ && context_ && context_->make_current()) glDeleteBuffers(1, &name_);
}

gl_buffer_t* gl_buffer_t::of(const r_buffer_t* buffer)
{
    return buffer ? dynamic_cast<gl_buffer_t*>(buffer->driver) : nullptr;
}

void* gl_buffer_t::lock(uint32_t offset, uint32_t size)
{
    // Subtracting avoids a 32-bit sum that could wrap: offset 4294967290 plus size 16 would come
    // out as 10 and pass.
    if (offset > copy_.size() || size > copy_.size() - offset) {
        error("[gl] buffer lock: %u bytes at %u lie outside the buffer's %zu", size, offset, copy_.size());
        return nullptr;
    }
    return copy_.data() + offset;
}

void gl_buffer_t::unlock()
{
    if (!context_ || !context_->make_current()) return;
    // Clears older errors, so the check below judges this upload alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!name_) glGenBuffers(1, &name_);
    glBindBuffer(target_, name_);
    glBufferData(target_, static_cast<GLsizeiptr>(copy_.size()), copy_.data(), GL_STATIC_DRAW);
    glBindBuffer(target_, 0);
    is_valid_ = glGetError() == GL_NO_ERROR;
    if (!is_valid_) error("[gl] buffer unlock: the buffer of %zu bytes can not be uploaded", copy_.size());
}

void gl_buffer_t::invalidate() { is_valid_ = false; }

void gl_buffer_t::validate()
{
    if (!is_valid_) standard_refill();
}

}  // namespace zelvo
