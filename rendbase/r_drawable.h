// Drawables.
//
// A drawable is a surface a device draws into besides its windows (a cube-map texture
// drawn face by face), bound to a resource item whose data describes the surface (a
// texture object). A device makes drawables with drawable_create and takes them back with
// drawable_destroy; between begin_update and end_update of a target (a face) the
// drawable's context draws into it.
#pragma once

#include "zxcore/system/alloc.h"

namespace zelvo {

class c_item_t;
class r_context_t;

// The base of every drawable. Owned by the device that made it.
class r_drawable_t : public zx_object_t {
public:
    // Releases the item's hardware side through the context when it is valid (flag
    // C_ITEM_HW_VALID), then drops the reference on the item; the last one hands the item
    // to its memory manager.
    virtual ~r_drawable_t();
    // The surface's size from the item's texture-object record (width and height words at
    // byte 40), read with held access; 0 and 0 when the item has no such data.
    virtual void get_size(unsigned* width, unsigned* height);
    virtual void begin_update(int target) = 0;
    virtual void end_update(int target) = 0;

    r_context_t* context;  // the context it belongs to
    c_item_t* item;        // counted

    r_drawable_t(const r_drawable_t&) = delete;
    r_drawable_t& operator=(const r_drawable_t&) = delete;

protected:
    // Belongs to context, drawn on item (null allowed), which gets a reference.
    r_drawable_t(r_context_t* context, c_item_t* item);
};

}  // namespace zelvo
