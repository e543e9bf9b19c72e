/*
 * Ties the render-state record to the resource system. Binding takes a lock on the renderer
 * process and unbinding gives it back; in between, load_memory() reads the item's file, parses it
 * into state and marks the item resident.
 */
#include "rendbase/r_state_unit.h"

#include "rendbase/rend_proc.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/resource/resource_loader.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_CLONE(r_state_u);

// The copy draws as its source does: the record goes with it.
unit_base_t* r_state_u::clone() const
{
    unit_base_t* copy = unit_clone<r_state_u>(this);
    if (copy) static_cast<r_state_u*>(copy)->state = state;
    return copy;
}

void r_state_u::bind_item(c_item_t* bound)
{
    // The pointer is kept so that unbind_item() unlocks this very process, even if rend_proc_get()
    // answers differently by then.
    locked_process_ = rend_proc_get();
    if (locked_process_) locked_process_->lock();
    resource_unit_u::bind_item(bound);
}

void r_state_u::unbind_item(c_item_t* bound)
{
    // Reverse order of binding: the lock is held until the base class has finished.
    resource_unit_u::unbind_item(bound);
    if (locked_process_) locked_process_->unlock();
    locked_process_ = nullptr;
}

bool r_state_u::load_memory()
{
    if (!item) return false;
    const char* name = item->get_name();
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("can't open renderstate file: %s", name);
        return false;
    }
    const uint32_t size = file->size();
    // Widening before the addition keeps the largest 32-bit size from wrapping to 0, and the extra
    // byte makes the request non-zero for an empty file.
    char* text = static_cast<char*>(zx_alloc_vector(size_t(size) + 1));
    const bool is_read = text && file->read(text, size);
    delete file;
    if (!is_read) {
        error("can't read renderstate file: %s", name);
        zx_free_vector(text);
        return false;
    }
    // The parser writes only what the text mentions, so a reload would otherwise keep settings of
    // the earlier content.
    state = r_state_t();
    const bool is_parsed = r_state_parse_data(&state, text, size);
    zx_free_vector(text);
    if (!is_parsed) {
        error("r_state_parse: error parsing: %s", name);
        return false;
    }
    item->flags |= C_ITEM_RESIDENT;
    return true;
}

void r_state_u::unload_memory()
{
    if (item) item->flags &= ~C_ITEM_RESIDENT;
}

resource_loader_t& r_state_loader()
{
    // Built on the first call and the same object ever after, so registering and unregistering
    // pass the same address.
    static resource_loader_t loader(".rs", &r_state_u::unit_descriptor);
    return loader;
}

}  // namespace zelvo
