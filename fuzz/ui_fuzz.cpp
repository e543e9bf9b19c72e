// libFuzzer target of the console command "ui" and of the window queries.
//
// The UI process runs in a small world of the host (the scheduler, the memory manager and
// the shared library), with scripts in a folder mounted at the tree's root and four windows
// present: two shown, one hidden, one self-managed. Each input is read twice:
//   - as the arguments of a "ui" line ("ui " in front, split at blanks as the host splits
//     console lines) handed to ui_command, which may insert, show, hide, toggle, remove and
//     list windows;
//   - as a query of ui_wsearch, with one of the windows excluded.
// Afterwards every window is removed, the frames tear the blocks down and the four windows
// are inserted again, so each input meets the same windows.
// Checked on every input: neither crashes nor leaks (the sanitizers; the memory manager's
// pool, where the entities live, is scanned as a root region), and the window lists hold
// only windows.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/files/ufs.h"
#include "zxshared/console/arg.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_command.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

const entity_reg_t window_class = entity_reg_of<ui_window_t>("ui.window");
const entity_reg_t view_class = entity_reg_of<ui_view_t>("ui.view");
const entity_reg_t handler_class = entity_reg_of<ui_handler_t>("ui.handler.fuzz");

const char* const SCRIPTS[][2] = {
    {"w.esc",
     "estruct { client { entities {\n"
     "  entity \"ui.window\" { evalues { \"name\" : \"w\" \"coords\" : \"10 10 210 110\" } entities {\n"
     "    entity \"ui.view\" { evalues { \"name\" : \"v\" \"tab\" : \"1\" } } } }\n"
     "  entity \"ui.handler.fuzz\" { evalues { \"name\" : \"h\" } }\n"
     "} } }"},
    {"v.esc", "estruct { client { entities { entity \"ui.view\" { evalues { \"name\" : \"v\" } } } } }"},
};

struct window_t {
    const char* name;
    const char* wclass;
    unsigned flags;
    bool is_shown;
};
bool is_ready = false;

const window_t WINDOWS[] = {
    {"box", "dlg", 0, true},
    {"menu", "menu", UI_WINDOW_TOPMOST, true},
    {"hidden", "", UI_WINDOW_MODAL, false},
    {"own", "", UI_WINDOW_SELF_MANAGED, false},
};

void machine_of_64_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(64) << 20;
}

bool insert_windows()
{
    for (const window_t& w : WINDOWS) {
        c_item_t* item = ui_winsert(w.wclass, w.name, w.flags, "/w.esc", true);
        if (!item) return false;
        if (w.is_shown) ui_wshow(item, 0);
    }
    return true;
}

// Ends every process (the UI lets go of its windows) before the program's static pools
// go, so that the leak check at exit finds the world released.
void world_stop()
{
    process_terminate_all();
    for (int frame = 0; frame < 50 && process_frame() != 0; ++frame) {}
    zxshared_shutdown();
}

bool world_start()
{
    fuzz_start();
    zxshared_init(os_library_open_program());
    process_list_init();
    sys_clocks_create();
    mm_set_mem_info_source(machine_of_64_mib);
    const char* base = std::getenv("TMPDIR");
    static std::string folder;
    folder = std::string(base && *base ? base : "/tmp") + "/zx_ui_fuzz_XXXXXX";
    if (!mkdtemp(folder.data())) return false;
    for (const auto& script : SCRIPTS) {
        const std::string path = folder + "/" + script[0];
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return false;
        std::fputs(script[1], out);
        std::fclose(out);
    }
    static ufs_device_t* scripts = nullptr;
    scripts = ufs_mount(FS_DEVICE_DIRECTORY, folder.c_str(), "", true, 100);
    if (!scripts) return false;
    mm_proc_start();
    zxshared_startup();
    entity_register(&window_class);
    entity_register(&view_class);
    entity_register(&handler_class);
    ui_init();
    // The windows' render queues and markup buffers are reached only from entity data in
    // the memory manager's pool, which the leak checker does not scan by itself.
    if (mm_manager_t* manager = mm_get_active()) {
        for (unsigned i = 0; i < manager->get_heap().get_pool_count(); ++i)
            __lsan_register_root_region(manager->get_heap().get_pool(i).start, manager->get_heap().get_pool(i).size);
    }
    if (!ui_proc() || !insert_windows()) return false;
    std::atexit(world_stop);
    return true;
}

// Every listed item must be a window.
void check_lists()
{
    ui_proc_t* ui = ui_proc();
    for (vptrlist_t* list : {&ui->visible, &ui->hidden, &ui->self_managed}) {
        for (vptrlist_node_t* node = list->get_head(); node; node = node->next) {
            ui_hold_t hold(static_cast<c_item_t*>(node->value));
            if (!hold.window()) std::abort();
        }
    }
}

// Removes every window and inserts the four again.
void restore_windows()
{
    ui_proc_t* ui = ui_proc();
    ui_wcapture(nullptr);
    for (vptrlist_t* list : {&ui->visible, &ui->hidden, &ui->self_managed}) {
        while (!list->is_empty()) ui_wremove(static_cast<c_item_t*>(list->get_head()->value));
    }
    for (int i = 0; i < 2; ++i) process_frame();
    if (!insert_windows()) std::abort();
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelvo::is_ready = zelvo::world_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    if (!is_ready || size > 1500) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string line = "ui " + text;
    arg_t args;
    args.separate(line.c_str(), ' ', static_cast<int>(line.size()), true, false);
    cmd_call_t call;
    for (int i = 0; i < args.argc; ++i) call.args.append(string_dyn_t(args.argv[i]));
    ui_command(&call);

    ui_proc_t* ui = ui_proc();
    c_item_t* excluded[] = {ui->visible.is_empty() ? nullptr : static_cast<c_item_t*>(ui->visible.get_head()->value)};
    ui_wsearch(text.c_str(), excluded, 1);
    check_lists();
    restore_windows();
    return 0;
}
