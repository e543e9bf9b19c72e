// Geometry buffers.
//
// The vertex and index data of drawn objects lie in geometry buffers (`r_buffer_t`). The
// host's graphics front end creates and deletes them and keeps the list of live ones; this
// library defines the fields every module touches and their reference rule. Every packet
// that refers to a buffer holds one reference on it (r_packet.h); a new buffer starts at 0.
// When the last reference goes the buffer hands itself to the host's gfx_free_buffer,
// unless it is static (both bits of R_BUFFER_STATIC set), like the host's default buffer.
//
// A graphics driver keeps a buffer's device copy through a refill driver
// (`r_buffer_base_t`) attached to the buffer; a buffer may also name a refill callback that
// fills its data on request.
#pragma once

#include <cstdint>

#include "zxcore/system/alloc.h"

namespace zelvo {

class r_buffer_base_t;

// Buffer flags; the other bits belong to the host.
enum r_buffer_flag_t : uint32_t {
    R_BUFFER_STATIC_FIRST = 0x4,   // with R_BUFFER_STATIC_SECOND: never freed
    R_BUFFER_STATIC_SECOND = 0x8,  // with R_BUFFER_STATIC_FIRST: never freed
    R_BUFFER_STATIC = R_BUFFER_STATIC_FIRST | R_BUFFER_STATIC_SECOND,
};

// A geometry buffer. Created and deleted by the host's graphics front end, which may keep
// more of its own with it; holders count references with add_ref / release.
class r_buffer_t {
public:
    typedef void (*refill_fn)(r_buffer_t* buffer);

    // Calls the refill callback with the buffer when one is set; nothing otherwise.
    void standard_refill();
    // The last reference has gone: hands the buffer to the host's gfx_free_buffer unless it
    // is static. Without that host function the buffer is kept and an error says so.
    void _destroy_self();

    void add_ref() { ++ref_count; }
    // Drops a reference; the last one gone calls _destroy_self. Dropping a reference the
    // buffer does not have is reported and changes nothing.
    void release();
    bool is_static() const { return (flags & R_BUFFER_STATIC) == R_BUFFER_STATIC; }

    r_buffer_base_t* driver = nullptr;  // the attached refill driver, or null
    refill_fn refill = nullptr;         // the refill callback, or null
    uint32_t flags = 0;                 // r_buffer_flag_t bits and the host's own
    uint32_t ref_count = 0;             // holders of the buffer
};

// The base of a graphics driver's refill driver for one buffer: it keeps the buffer's
// device copy. Created by the driver for a buffer, which then points back at it; deleted by
// the driver, which clears that link.
class r_buffer_base_t : public zx_object_t {
public:
    // Serves buffer: stores it and sets the buffer's driver link to this object.
    explicit r_buffer_base_t(r_buffer_t* buffer);
    // Clears the buffer's driver link.
    virtual ~r_buffer_base_t();

    // Writable memory of size bytes of the device copy from offset on, or null.
    virtual void* lock(uint32_t offset, uint32_t size) = 0;
    // Ends the write begun by lock.
    virtual void unlock() = 0;
    // Drops the device copy; it is filled again at its next use.
    virtual void invalidate() = 0;
    // Makes the device copy valid before drawing, filling it when it was dropped.
    virtual void validate() = 0;

    // Calls standard_refill of the buffer served.
    void standard_refill();

    r_buffer_t* buffer;  // the buffer served

    r_buffer_base_t(const r_buffer_base_t&) = delete;
    r_buffer_base_t& operator=(const r_buffer_base_t&) = delete;
};

}  // namespace zelvo
