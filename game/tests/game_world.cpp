/*
 * Runs the host's memory manager and the shared library over a mounted archive of language packs,
 * without starting the game process. SetUp mounts the archive before the processes start, and
 * TearDown unmounts it only after run_to_the_end has finished them.
 */
#include "game_world.h"

#include "game/engine_api.h"
#include "game/lang_pack.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

namespace {

void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

std::string archive_bytes()
{
    zip_writer_t zip;
    zip.add("script/en/local.def", "def translate {\r\n game_name: \"Sample Hauler\"\r\n empty_key: \"\"\r\n}\r\n");
    zip.add("script/de/local.def", "def translate {\r\n game_name: \"Beispiel-Spediteur\"\r\n}\r\n");
    zip.add("script/notr/local.def", "def other {\r\n game_name: \"never read\"\r\n}\r\n");
    zip.add("script/bad/local.def", "def translate { game_name }\r\n");
    return zip.finish();
}

}  // namespace

void game_world::SetUp()
{
    console_test::SetUp();
    engine_api_bind(os_library_open_program());
    ASSERT_TRUE(process_list_init());
    mm_set_mem_info_source(machine_of_48_mib);
    folder_.write("lang.qar", archive_bytes());
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/lang.qar").c_str(), "", true, 100);
    ASSERT_NE(archive_, nullptr);
    mm_proc_start();
    zxshared_startup();
}

void game_world::run_to_the_end()
{
    if (is_finished_) return;
    is_finished_ = true;
    // The held pack refers to an item of the memory manager, so it is let go while the "mm"
    // process is still there.
    lang_pack_release();
    process_terminate_all();
    process_run();
    zxshared_shutdown();
}

void game_world::TearDown()
{
    run_to_the_end();
    ufs_unmount(archive_);
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    console_test::TearDown();
}

// Dereferences without a test, so it may be called only while a manager is active.
mm_manager_t& game_world::manager()
{
    return *mm_get_active();
}

int game_world::mm_locks()
{
    vprocess_t* mm = process_get("mm");
    // -1 tells a process that is not in the list from one that is there with 0 locks.
    return mm ? mm->lock_count : -1;
}

}  // namespace zelvo
