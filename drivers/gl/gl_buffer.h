// The device copy of a geometry buffer on the "gl" device.
//
// A buffer of kind 4 (vertices) or 8 (16-bit indices) gets a gl_buffer_t when it is
// attached: a copy in memory of the buffer's size and a GL buffer object filled from it.
// Its operations, in the base's order: lock hands out the memory copy, unlock uploads
// the whole copy and makes the device copy valid, invalidate drops the device copy, and
// validate fills a dropped copy through the buffer's refill callback before a draw. The
// stream values of such a buffer are byte offsets into it.
//
// The GL objects belong to the device's context, which is made current around them.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "zxshared/render/r_buffer.h"

namespace zelvo {

class gl_context_t;

class gl_buffer_t : public r_buffer_base_t {
public:
    // Serves buffer with size bytes for target (GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER)
    // in context; the device copy starts dropped.
    gl_buffer_t(r_buffer_t* buffer, gl_context_t* context, GLenum target, size_t size);
    // Deletes the GL buffer object.
    ~gl_buffer_t() override;

    // The memory copy from offset on; null (logged) when the range lies outside the buffer.
    void* lock(uint32_t offset, uint32_t size) override;
    // Uploads the memory copy; the device copy is valid afterwards.
    void unlock() override;
    void invalidate() override;
    // Refills a dropped copy (standard_refill) so that a draw can use it.
    void validate() override;

    bool is_valid() const { return is_valid_; }
    GLuint name() const { return name_; }
    GLenum target() const { return target_; }
    size_t size() const { return copy_.size(); }
    // The memory copy at a byte offset, or null past the end.
    const uint8_t* at(uintptr_t offset) const { return offset < copy_.size() ? copy_.data() + offset : nullptr; }

    // The gl_buffer_t attached to buffer, or null.
    static gl_buffer_t* of(const r_buffer_t* buffer);

private:
    gl_context_t* context_;
    GLenum target_;
    std::vector<uint8_t> copy_;
    GLuint name_ = 0;
    bool is_valid_ = false;
};

}  // namespace zelvo
