#include "host/engine_main.h"

#include <climits>
#include <cstring>

#include "host/cmd_builtin.h"
#include "host/cmd_registry.h"
#include "host/crash_report.h"
#include "host/cvar_registry.h"
#include "host/gfx_front.h"
#include "host/host_log.h"
#include "host/host_options.h"
#include "host/inp_frontend.h"
#include "host/mem_sys.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/snd_frontend.h"
#include "host/sys_info.h"
#include "host/sys_lifecycle.h"
#include "inputbase/inp_shared.h"
#include "platform/os/os_fs.h"
#include "platform/os/os_system.h"
#include "soundbase/snd_shared.h"
#include "rendbase/rend_entry.h"
#include "zxcore/dl/dl_lib.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/command_line.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

// Makes the folder of the running executable the current directory, so that plug-ins and
// data are found beside the program.
void enter_program_folder()
{
    char path[PATH_MAX];
    if (!os_program_path(path, sizeof path)) return;
    char* slash = std::strrchr(path, '/');
    if (!slash) return;
    slash[slash == path ? 1 : 0] = '\0';
    os_fs_set_cwd(path);
}

}  // namespace

int engine_main(os_library* module)
{
    string_dyn_t log_name;
    host_log_file_name(&log_name);
    log_open(log_name);
    cmd_registry().init();
    cvar_registry().init();
    sys_init();
    sys_apply_env("-env");
    zxshared_init(module);
    gfx_shared_init(module);
    snd_shared_init(module);
    inp_shared_init(module);
    process_list_init();
    sys_startup();
    cmd_register_builtin();
    sys_apply_env("-lenv");
    mm_proc_start();
    zxshared_startup();
    inp_register();
    gfx_register();
    snd_register();
    // Without an executed library every process is told to shut down, so the loop ends
    // as soon as they have died.
    if (!sys_load_libraries()) process_terminate_all();
    process_run();
    snd_shutdown();
    gfx_unregister();
    inp_unregister();
    sys_shutdown();
    snd_shared_shutdown();
    zxshared_shutdown();
    message("[sys] process shutdown");
    cmd_registry().shutdown();
    cvar_registry().shutdown();
    log_close();
    return 0;
}

int host_main(int argc, const char* const* argv)
{
    char saved_directory[PATH_MAX];
    const bool is_directory_saved = os_fs_get_cwd(saved_directory, sizeof saved_directory);
    // Relative: a report lands in the current directory at the time of the fault, which
    // from here on is the program's folder.
    crash_report_set_name("zelvox.crash");
    cdl_init(argc, argv);
    enter_program_folder();
    zxcore_init(mem_sys_alloc, mem_sys_alloc, mem_sys_free, mem_sys_free, host_cpu_mode());
    const int result = engine_main(dl_lib_t::get_main_handle());
    zxcore_shutdown();
    if (is_directory_saved) os_fs_set_cwd(saved_directory);
    return result;
}

}  // namespace zelvo
