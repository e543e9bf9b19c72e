/*
 * Builds and takes down the world the resource tests run in. The memory figures are fixed and a
 * freshly written archive is mounted before the "mm" process starts, and the shared library starts
 * last. At the end the processes run out first, then the library shuts down, and only after that
 * is the archive unmounted. A test may run the first part of that ending itself, and TearDown then
 * does just the rest.
 */
#include "resource_test_support.h"

#include <fstream>

#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "mm_test_support.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

// The length is given because the text holds a null after 11 bytes, where a plain conversion would
// stop. The 30 also counts the literal's closing null.
const std::string README_BYTES = std::string("plain bytes\0\x01\x02 of the readme\n", 30);

ZX_UNIT_DEFINE(tie_holder_u, ZX_UNIT_ATTR(single, RESOURCE_TIE), ZX_UNIT_ATTR(several, RESOURCE_TIE_ARRAY));

namespace {

void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

const char TIED_KVI[] =
    "KviNunit\r\n{\r\n"
    "tie_holder : holder {\r\n"
    " single: \"/tie/a.bin\"\r\n"
    " several: 3\r\n"
    " several[0]: \"/tie/a.bin\"\r\n"
    " several[1]: \"/tie/b.bin\"\r\n"
    " several[2]: \"/tie/c.bin\"\r\n"
    "}\r\n}\r\n";

std::string archive_bytes()
{
    zip_writer_t zip;
    zip.add("doc/readme.txt", README_BYTES);
    zip.add("doc/noext", "no extension here");
    zip.add("tie/a.bin", "a");
    zip.add("tie/b.bin", "bb");
    zip.add("tie/c.bin", "ccc");
    zip.add("unit/tied.kvi", TIED_KVI);
    return zip.finish();
}

}  // namespace

void resource_test::SetUp()
{
    console_test::SetUp();
    ASSERT_TRUE(process_list_init());
    mm_set_mem_info_source(machine_of_48_mib);
    folder_.write("data.qar", archive_bytes());
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/data.qar").c_str(), "", true, 100);
    ASSERT_NE(archive_, nullptr);
    mm_proc_start();
    tie_holder_u::register_class(*get_engine_ubank());
    zxshared_startup();
}

void resource_test::run_to_the_end()
{
    // The flag is set before the work, so TearDown does nothing here after a test that has already
    // ended the world.
    if (is_finished_) return;
    is_finished_ = true;
    process_terminate_all();
    process_run();
    zxshared_shutdown();
}

void resource_test::TearDown()
{
    run_to_the_end();
    ufs_unmount(archive_);
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    console_test::TearDown();
}

mm_manager_t& resource_test::manager() const
{
    return *mm_get_active();
}

unsigned resource_test::used_blocks() const
{
    unsigned used = 0;
    for (const block_view_t& block : pool_layout(manager().get_heap().get_pool(0))) used += block.is_used;
    return used;
}

// A null item and an item without data both give an empty string, just as a size of zero does.
std::string resource_test::data_of(const c_item_t* item)
{
    if (!item || !item->data) return std::string();
    return std::string(static_cast<const char*>(item->data), item->size);
}

}  // namespace zelvo
