/*
 * Connects the library to its host: binds the host functions, registers the sound resource class
 * and runs the process that holds the ".ogg" loader. The binding has to come first, because the
 * process calls through the bound pointers as soon as it is constructed. What the constructor
 * takes, the process gives back in its system method once it is dead. Two file-level variables,
 * running_proc and is_class_registered, keep repeated start-up calls from doing the work twice.
 */
#include "soundbase/snd_shared.h"

#include "soundbase/snd_host.h"
#include "soundbase/sound_resource.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/host_api/host_binding.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/resource/resource_loader.h"

namespace zelvo {

namespace snd_host {

// These pointers are null until bind has run, so code that may run without it has to test them
// first.
bool (*mm_register_loader)(resource_loader_t* loader) = nullptr;
bool (*mm_unregister_loader)(resource_loader_t* loader) = nullptr;
vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent) = nullptr;
void (*process_mm_lock)() = nullptr;
void (*process_mm_unlock)() = nullptr;
unit_bank_t* (*get_engine_ubank)() = nullptr;
void (*_mm_hw_free_unreferenced)(int hw_type, const unit_descriptor_t* descriptor) = nullptr;
void (*_mm_mem_free_unreferenced)(int hw_type, const unit_descriptor_t* descriptor) = nullptr;
void (*_mm_remove_unreferenced)(int hw_type, const unit_descriptor_t* descriptor) = nullptr;

unsigned bind(void* host_module)
{
    static const host_binding_entry_t entries[] = {
        ZX_HOST_BINDING(mm_register_loader), ZX_HOST_BINDING(mm_unregister_loader),
        ZX_HOST_BINDING(process_add),        ZX_HOST_BINDING(process_mm_lock),
        ZX_HOST_BINDING(process_mm_unlock),  ZX_HOST_BINDING(get_engine_ubank),
        ZX_HOST_BINDING(_mm_hw_free_unreferenced), ZX_HOST_BINDING(_mm_mem_free_unreferenced),
        ZX_HOST_BINDING(_mm_remove_unreferenced),
    };
    return host_bind_family(host_module, "sound base", entries, sizeof entries / sizeof entries[0]);
}

}  // namespace snd_host

namespace {

// The host is given this object's address, so it has static lifetime and outlasts the process that
// registers it.
resource_loader_t ogg_loader(".ogg", &sound_resource_u::unit_descriptor);
vprocess_t* running_proc = nullptr;
bool is_class_registered = false;

// The library's process: holds the "mm" process and the ".ogg" loader while it lives. Bound
// sound resources lock it, so that while it waits for them at shutdown it can free, every
// frame, those that nobody references any more.
class snd_proc_t : public vprocess_t {
public:
    snd_proc_t() : vprocess_t(0)
    {
        set_name("__snd_proc");
        running_proc = this;
        // The "mm" process is locked before the loader is registered, and system lets go in the
        // reverse order.
        snd_host::process_mm_lock();
        snd_host::mm_register_loader(&ogg_loader);
    }
    ~snd_proc_t() override
    {
        if (running_proc == this) running_proc = nullptr;
    }

    void handler() override {}

    void system() override
    {
        // The locks waited for include those taken by sound_resource_u::bind_item, which
        // unbind_item gives back.
        if (life_state == LIFE_WAITING_LOCKS) {
            const unit_descriptor_t* resources = &sound_resource_u::unit_descriptor;
            snd_host::_mm_hw_free_unreferenced(-1, resources);
            snd_host::_mm_mem_free_unreferenced(-1, resources);
            snd_host::_mm_remove_unreferenced(-1, resources);
        }
        // The flag makes the release happen once, even if system runs again on the dead process.
        if (life_state != LIFE_DEAD || is_released_) return;
        is_released_ = true;
        snd_host::mm_unregister_loader(&ogg_loader);
        snd_host::process_mm_unlock();
    }

private:
    bool is_released_ = false;
};

}  // namespace

void snd_shared_init(os_library* host_module)
{
    snd_host::bind(host_module);
    unit_bank_t* bank = snd_host::get_engine_ubank();
    // Set only by a successful registration, so a later call tries again after a failure or a
    // missing bank.
    if (bank && !is_class_registered) is_class_registered = sound_resource_u::register_class(*bank);
}

bool snd_proc_init()
{
    if (running_proc) return true;
    // The constructor sets running_proc, so snd_get_proc already answers the new process while
    // process_add runs.
    snd_host::process_add(new snd_proc_t, nullptr);
    return true;
}

void snd_shared_shutdown()
{
    // The pointer is still null when snd_shared_init never ran.
    unit_bank_t* bank = snd_host::get_engine_ubank ? snd_host::get_engine_ubank() : nullptr;
    if (bank && is_class_registered) bank->unregister_class(sound_resource_u::unit_descriptor);
    // Cleared even without a bank, so that a new snd_shared_init can register the class again.
    is_class_registered = false;
}

vprocess_t* snd_get_proc()
{
    return running_proc;
}

}  // namespace zelvo
