#include "zxshared/host_api/host_api.h"

#include "zxshared/host_api/host_binding.h"

namespace zelvo {

namespace host_api {

void (*sys_init)() = nullptr;
void (*sys_startup)() = nullptr;
void (*sys_shutdown)() = nullptr;
void (*sys_pause)(bool) = nullptr;
void (*sys_frame)() = nullptr;
const char* (*sys_get_system_string)() = nullptr;
double (*sys_get_time)() = nullptr;
double (*sys_get_lastdelta)() = nullptr;
float (*sys_rand)() = nullptr;
uint64_t (*sys_get_random_seed)() = nullptr;
void (*sys_version)(int*, int*, int*) = nullptr;

dl_lib_t* (*dll_register)(const string&) = nullptr;
dl_lib_t* (*dll_register_and_execute)(const string&, unsigned, void*) = nullptr;
void* (*dll_handle)(dl_lib_t*) = nullptr;
void* (*dll_lookup_data)(dl_lib_t*, const string&) = nullptr;
void* (*dll_lookup_code)(dl_lib_t*, const string&) = nullptr;
void (*dll_ready_to_unload)(void*) = nullptr;

vprocess_t* (*process_add)(vprocess_t*, vprocess_t*) = nullptr;
void (*process_terminate_all)() = nullptr;
vprocess_t* (*process_get)(const char*) = nullptr;
vprocess_t* (*process_pid_get)(int) = nullptr;
vprocess_t* (*process_sleep)(vprocess_t*) = nullptr;
vprocess_t* (*process_wakeup)(vprocess_t*) = nullptr;
void (*process_store_cfg)(const string&) = nullptr;
void (*process_hw_lock)() = nullptr;
void (*process_hw_unlock)() = nullptr;
void (*process_mm_lock)() = nullptr;
void (*process_mm_unlock)() = nullptr;
void (*process_register_message_loop)(const void*, process_message_loop_fn) = nullptr;

cmd_record_t* (*cmd_get)(const string&) = nullptr;
cmd_record_t* (*cmd_get_list)() = nullptr;
cmd_record_t* (*_cmd_register_command)(cmd_record_t*, int) = nullptr;
void (*cmd_unregister_command)(cmd_record_t*) = nullptr;
bool (*cmd_register_queue)(cmd_queue_t*, int) = nullptr;
void (*cmd_unregister_queue)(cmd_queue_t*) = nullptr;
bool (*_cmd_execute)(const string&, int) = nullptr;
void (*cmd_process_queue)(int) = nullptr;
void (*_cmd_execute_block)(const char*, int) = nullptr;

cvar_t* (*cvar_get)(const char*) = nullptr;
cvar_t* (*cvar_get_list)() = nullptr;
void (*_cvar_register_variable)(cvar_t*, bool) = nullptr;
void (*cvar_unregister_variable)(cvar_t*) = nullptr;
void (*cvar_link)(cvar_t*, cvar_t*) = nullptr;

void* (*mem_sys_alloc)(size_t) = nullptr;
void* (*mem_sys_realloc)(void*, size_t) = nullptr;
void (*mem_sys_free)(void*) = nullptr;

namespace {

const host_binding_entry_t system_family[] = {
    ZX_HOST_BINDING(sys_init),
    ZX_HOST_BINDING(sys_startup),
    ZX_HOST_BINDING(sys_shutdown),
    ZX_HOST_BINDING(sys_pause),
    ZX_HOST_BINDING(sys_frame),
    ZX_HOST_BINDING(sys_get_system_string),
    ZX_HOST_BINDING(sys_get_time),
    ZX_HOST_BINDING(sys_get_lastdelta),
    ZX_HOST_BINDING(sys_rand),
    ZX_HOST_BINDING(sys_get_random_seed),
    ZX_HOST_BINDING(sys_version),
};

const host_binding_entry_t library_family[] = {
    ZX_HOST_BINDING(dll_register),
    ZX_HOST_BINDING(dll_register_and_execute),
    ZX_HOST_BINDING(dll_handle),
    ZX_HOST_BINDING(dll_lookup_data),
    ZX_HOST_BINDING(dll_lookup_code),
    ZX_HOST_BINDING(dll_ready_to_unload),
};

const host_binding_entry_t process_family[] = {
    ZX_HOST_BINDING(process_add),
    ZX_HOST_BINDING(process_terminate_all),
    ZX_HOST_BINDING(process_get),
    ZX_HOST_BINDING(process_pid_get),
    ZX_HOST_BINDING(process_sleep),
    ZX_HOST_BINDING(process_wakeup),
    ZX_HOST_BINDING(process_store_cfg),
    ZX_HOST_BINDING(process_hw_lock),
    ZX_HOST_BINDING(process_hw_unlock),
    ZX_HOST_BINDING(process_mm_lock),
    ZX_HOST_BINDING(process_mm_unlock),
    ZX_HOST_BINDING(process_register_message_loop),
};

const host_binding_entry_t command_family[] = {
    ZX_HOST_BINDING(cmd_get),
    ZX_HOST_BINDING(cmd_get_list),
    ZX_HOST_BINDING(_cmd_register_command),
    ZX_HOST_BINDING(cmd_unregister_command),
    ZX_HOST_BINDING(cmd_register_queue),
    ZX_HOST_BINDING(cmd_unregister_queue),
    ZX_HOST_BINDING(_cmd_execute),
    ZX_HOST_BINDING(cmd_process_queue),
    ZX_HOST_BINDING(_cmd_execute_block),
};

const host_binding_entry_t variable_family[] = {
    ZX_HOST_BINDING(cvar_get),
    ZX_HOST_BINDING(cvar_get_list),
    ZX_HOST_BINDING(_cvar_register_variable),
    ZX_HOST_BINDING(cvar_unregister_variable),
    ZX_HOST_BINDING(cvar_link),
};

const host_binding_entry_t memory_family[] = {
    ZX_HOST_BINDING(mem_sys_alloc),
    ZX_HOST_BINDING(mem_sys_realloc),
    ZX_HOST_BINDING(mem_sys_free),
};

template <unsigned N>
unsigned bind(void* host_module, const char* family, const host_binding_entry_t (&entries)[N])
{
    return host_bind_family(host_module, family, entries, N);
}

}  // namespace

}  // namespace host_api

unsigned host_api_bind(void* host_module)
{
    unsigned missing = 0;
    missing += host_api::bind(host_module, "system", host_api::system_family);
    missing += host_api::bind(host_module, "library", host_api::library_family);
    missing += host_api::bind(host_module, "process", host_api::process_family);
    missing += host_api::bind(host_module, "command", host_api::command_family);
    missing += host_api::bind(host_module, "variable", host_api::variable_family);
    missing += host_api::bind(host_module, "memory", host_api::memory_family);
    return missing;
}

}  // namespace zelvo
