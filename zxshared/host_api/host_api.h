// The host's API as the shared engine library sees it.
//
// One pointer per host function that the library uses, filled by host_api_bind from the
// host module that zxshared_init is given. The families here are the host's system clock
// and information functions, its library registry and its process scheduler, bound in that
// order, then its command and variable consoles and its system heap. A pointer stays null until bound and
// after a failed lookup; callers test it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

class vprocess_t;
class dl_lib_t;
class string;
class cvar_t;
class cmd_queue_t;
struct cmd_record_t;

// The callback of process_register_message_loop: called with its context once a frame in
// place of the host's window-message pump.
typedef void (*process_message_loop_fn)(const void* context);

namespace host_api {

// System: start-up, frame clock and information.
extern void (*sys_init)();
extern void (*sys_startup)();
extern void (*sys_shutdown)();
extern void (*sys_pause)(bool pause);
extern void (*sys_frame)();
extern const char* (*sys_get_system_string)();
extern double (*sys_get_time)();
extern double (*sys_get_lastdelta)();
extern float (*sys_rand)();
extern uint64_t (*sys_get_random_seed)();
extern void (*sys_version)(int* kind, int* minor, int* major);

// Libraries: the host's registry of plug-ins.
extern dl_lib_t* (*dll_register)(const string& name);
extern dl_lib_t* (*dll_register_and_execute)(const string& name, unsigned mode, void* argument);
extern void* (*dll_handle)(dl_lib_t* library);
extern void* (*dll_lookup_data)(dl_lib_t* library, const string& symbol);
extern void* (*dll_lookup_code)(dl_lib_t* library, const string& symbol);
extern void (*dll_ready_to_unload)(void* module);

// Processes: the scheduler.
extern vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent);
extern void (*process_terminate_all)();
extern vprocess_t* (*process_get)(const char* name);
extern vprocess_t* (*process_pid_get)(int pid);
extern vprocess_t* (*process_sleep)(vprocess_t* process);
extern vprocess_t* (*process_wakeup)(vprocess_t* process);
extern void (*process_store_cfg)(const string& path);
extern void (*process_hw_lock)();
extern void (*process_hw_unlock)();
extern void (*process_mm_lock)();
extern void (*process_mm_unlock)();
extern void (*process_register_message_loop)(const void* context, process_message_loop_fn callback);

// Commands: the registry, the queues and running lines.
extern cmd_record_t* (*cmd_get)(const string& name);
extern cmd_record_t* (*cmd_get_list)();
extern cmd_record_t* (*_cmd_register_command)(cmd_record_t* record, int queue);
extern void (*cmd_unregister_command)(cmd_record_t* record);
extern bool (*cmd_register_queue)(cmd_queue_t* queue, int id);
extern void (*cmd_unregister_queue)(cmd_queue_t* queue);
extern bool (*_cmd_execute)(const string& line, int queue);
extern void (*cmd_process_queue)(int id);
extern void (*_cmd_execute_block)(const char* text, int length);

// Variables: the registry.
extern cvar_t* (*cvar_get)(const char* name);
extern cvar_t* (*cvar_get_list)();
extern void (*_cvar_register_variable)(cvar_t* variable, bool dynamic);
extern void (*cvar_unregister_variable)(cvar_t* variable);
extern void (*cvar_link)(cvar_t* shadow, cvar_t* master);

// Memory: the host's system heap.
extern void* (*mem_sys_alloc)(size_t size);
extern void* (*mem_sys_realloc)(void* block, size_t size);
extern void (*mem_sys_free)(void* block);

}  // namespace host_api

// Binds every pointer above from the host module (an os_library handle as void*), family
// by family; each missing name is logged as an error. Returns the number of missing names.
unsigned host_api_bind(void* host_module);

}  // namespace zelvo
