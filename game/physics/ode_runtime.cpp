/*
 * Connects ODE to the host's allocator and log, and opens and closes the library. The hooks go in
 * before dInitODE2, and each successful ode_runtime_open needs one ode_runtime_close.
 */
#include "game/physics/ode_runtime.h"

#include <cstdarg>
#include <cstdio>

#include "game/engine_api.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

bool hooks_installed = false;

void* ode_alloc(dsizeint size) { return engine_api_table.mem_sys_alloc(size); }

// ODE passes the old size too; the host's allocator knows its blocks.
void* ode_realloc(void* block, dsizeint, dsizeint new_size) { return engine_api_table.mem_sys_realloc(block, new_size); }

void ode_free(void* block, dsizeint) { engine_api_table.mem_sys_free(block); }

void report(bool is_error, int number, const char* format, va_list args)
{
    // Longer reports are cut to 511 characters and the terminator.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (is_error)
        error("[phys] ODE %d: %s", number, text);
    else
        message("[phys] ODE %d: %s", number, text);
}

void ode_message(int number, const char* format, va_list args) { report(false, number, format, args); }
void ode_error(int number, const char* format, va_list args) { report(true, number, format, args); }

void install_hooks()
{
    // Changing allocators while ODE holds memory would hand blocks from one to the other's free,
    // so later openings leave the hooks alone.
    if (hooks_installed) return;
    hooks_installed = true;
    dSetAllocHandler(ode_alloc);
    dSetReallocHandler(ode_realloc);
    dSetFreeHandler(ode_free);
    dSetMessageHandler(ode_message);
    dSetErrorHandler(ode_error);
    dSetDebugHandler(ode_error);
}

}  // namespace

bool ode_runtime_open()
{
    install_hooks();
    if (!dInitODE2(0)) {
        error("[phys] ODE could not be initialised");
        return false;
    }
    if (!dAllocateODEDataForThread(dAllocateMaskAll)) {
        error("[phys] ODE could not allocate its thread data");
        // Undoes the dInitODE2 above, so a failed open leaves nothing for the caller to close.
        dCloseODE();
        return false;
    }
    return true;
}

void ode_runtime_close() { dCloseODE(); }

}  // namespace zelvo
