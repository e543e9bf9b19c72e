// Render-state resources.
//
// A render state (r_state.h) is a resource of the host's memory manager: an item named by
// its ".rs" file, bound to an r_state_u unit that reads the file into the record it holds.
// The record lives in the unit, not in the manager's pool: the item is resident while the
// record is valid, and unloading only says so. Passes obtain render-state items by name
// (the ".rs" loader picks the class) and hand them to the context's render_state.
//
// A bound render state locks the renderer process (rend_proc.h), so that the process, and
// the loader it registered, live until the last render state is unbound.
#pragma once

#include "rendbase/r_state.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class resource_loader_t;
class vprocess_t;

// Class name "r_state", no attributes of its own. Created by the memory manager for an
// item, destroyed through its unit system's garbage list.
class r_state_u : public resource_unit_u {
    ZX_UNIT(r_state_u, resource_unit_u);

    // Locks the renderer process (when it exists), then binds.
    void bind_item(c_item_t* bound) override;
    // Unbinds, then unlocks the process it locked.
    void unbind_item(c_item_t* bound) override;
    // Reads the item's ".rs" file into the record, from the defaults; the item is then
    // resident. Failures are logged: "can't open renderstate file: %s", "can't read
    // renderstate file: %s", "r_state_parse: error parsing: %s".
    bool load_memory() override;
    // The item is no longer resident; the record stays as it was.
    void unload_memory() override;

    r_state_t state;

private:
    vprocess_t* locked_process_ = nullptr;  // the process bind_item locked
};

// The loader of ".rs" files (class r_state_u), registered by the renderer process.
resource_loader_t& r_state_loader();

}  // namespace zelvo
