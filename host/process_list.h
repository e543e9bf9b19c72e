// The process scheduler and the frame.
//
// The host keeps every cooperative process (vprocess_t) in one list ordered by ascending
// priority, processes of equal priority in the order they were added, and runs the whole
// system as a loop of frames over it. A frame advances the clocks, runs the handlers of
// the active devices (hw_device_table.h), runs the message-loop hook when one is
// registered (else the host's window-message pump, oswindow.h), gives every process its
// turn in list order, then lets the unit systems collect their garbage. On its turn a
// process that is awake and running gets update (with the frame time) and handler; every
// process gets system; then its life state advances one step (1 -> 2, 2 -> 3 once
// unlocked, 3: deleted). The walk takes the next node before the process runs, so a
// process added right behind the running one first runs in the next frame, one added
// further down in this frame. Last, the libraries whose guards died in the frame are
// unloaded (dll_registry.h). The loop ends when the list is empty.
//
// A process that dies before its children hands them to its own parent.
//
// The exported process_ functions are the host's C API of the scheduler; the list owns
// the processes it holds and deletes each once it has died.
#pragma once

#include "zxshared/host_api/host_api.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

extern "C" {

// Lists p before the first process of strictly greater priority (at the end when there
// is none), gives it the next pid and makes parent its parent; locks p already holds are
// counted on the new ancestors. Returns parent. A null p, a p that is listed already or
// its own parent is refused with an error and not listed.
vprocess_t* process_add(vprocess_t* p, vprocess_t* parent);
// Puts p to sleep; returns p (null is ignored).
vprocess_t* process_sleep(vprocess_t* p);
// Wakes p; returns p (null is ignored).
vprocess_t* process_wakeup(vprocess_t* p);
// The first listed process of that name (exact, case-sensitive), or null.
vprocess_t* process_get(const char* name);
// The listed process of that pid, or null.
vprocess_t* process_pid_get(int pid);
// Asks every listed process, in list order, to shut down (shutdown(false)).
void process_terminate_all();
// Makes the frame call callback(context) in place of the window-message pump; a null
// callback removes the hook.
void process_register_message_loop(const void* context, process_message_loop_fn callback);
// Lock / unlock the render, input and sound processes ("__rend_proc", "__inp_proc",
// "__snd_proc"), each one that exists.
void process_hw_lock();
void process_hw_unlock();
// Lock / unlock the memory manager's process "mm" when it exists.
void process_mm_lock();
void process_mm_unlock();

}  // extern "C"

// Prepares the empty list: its node pool (16 nodes a chunk) and the pid counter, which
// starts again at 1. Refused (false, logged) while processes are listed.
bool process_list_init();

// Runs one frame; returns the number of processes listed after it.
unsigned process_frame();

// Runs frames until no process is left.
void process_run();

// The number of listed processes.
unsigned process_count();

}  // namespace zelvo
