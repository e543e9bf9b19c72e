// The host functions the sound base library calls, bound by name by snd_shared_init.
#pragma once

namespace zelvo {

class resource_loader_t;
struct unit_descriptor_t;
class unit_bank_t;
class vprocess_t;

namespace snd_host {

extern bool (*mm_register_loader)(resource_loader_t* loader);
extern bool (*mm_unregister_loader)(resource_loader_t* loader);
extern vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent);
extern void (*process_mm_lock)();
extern void (*process_mm_unlock)();
extern unit_bank_t* (*get_engine_ubank)();
extern void (*_mm_hw_free_unreferenced)(int hw_type, const unit_descriptor_t* descriptor);
extern void (*_mm_mem_free_unreferenced)(int hw_type, const unit_descriptor_t* descriptor);
extern void (*_mm_remove_unreferenced)(int hw_type, const unit_descriptor_t* descriptor);

// Binds the pointers from the host module (an os_library handle as void*); a missing name
// is logged and bound to a stub. The number of missing names.
unsigned bind(void* host_module);

}  // namespace snd_host

}  // namespace zelvo
