/*
 * Brings up a complete host for a test, lets it run scheduler passes, and unwinds it afterwards.
 * start() prepares clocks, memory figures, archive and processes before it registers the entity
 * classes and adds the entity process. The node methods append to the shared events list, which
 * frame() empties before a pass and copies after it. TearDown() first ends the processes, then
 * releases what they ran on.
 */
#include "eblock_test_support.h"

#include <cstdio>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

std::vector<std::string> events;

// clang-format off
ZX_EVALUE_TABLE(node_t, entity_t,
    ZX_EVALUE("label", label, me_string),
    ZX_EVALUE_ARRAY("items", items, item_count, me_int),
    ZX_EVALUE("fail", fail, me_bool));
// clang-format on

node_t::~node_t()
{
    events.push_back(std::string(label) + ".destroyed");
}

int node_t::init(int level)
{
    events.push_back(std::string(label) + ".init " + std::to_string(level));
    // Only level 0 can fail. The event is pushed beforehand, so a failing init still shows up in
    // events.
    return fail && level == 0 ? -1 : 0;
}

int node_t::destroy(int level)
{
    events.push_back(std::string(label) + ".destroy " + std::to_string(level));
    return 0;
}

void node_t::mem_move(int delta)
{
    events.push_back(std::string(label) + ".mem_move " + std::to_string(delta));
}

const entity_reg_t node_class = entity_reg_of<node_t>("test.node");
const entity_reg_t big_class = entity_reg_of<big_node_t>("test.big");
const entity_reg_t client_class = entity_reg_client_of<node_t>("test.client");

bool flaky_is_failing = false;

namespace {

entity_base_t* flaky_factory(void* place)
{
    // The flag is read on each call, so a test can make the factory fail after the class is
    // registered.
    return flaky_is_failing ? nullptr : entity_construct_in_place<node_t>(place);
}

}  // namespace

const entity_reg_t flaky_class = {"test.flaky",
                                  0,
                                  sizeof(node_t),
                                  &flaky_factory,
                                  &entity_destroy_in_place<node_t>,
                                  sizeof(node_t),
                                  &flaky_factory,
                                  &entity_destroy_in_place<node_t>};

namespace {

// Gives 50,331,648 bytes for all four figures, so the results do not depend on the machine's real
// memory.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024 * 1024;
}

}  // namespace

// A failing ASSERT returns from start() only; the calling test carries on unless it checks
// HasFatalFailure().
void eblock_test::start(const std::vector<std::pair<std::string, std::string>>& archive)
{
    zxshared_init(os_library_open_program());
    cmd_registry().shutdown();
    cvar_registry().shutdown();
    ASSERT_TRUE(process_list_init());
    ASSERT_TRUE(sys_clocks_create());
    mm_set_mem_info_source(machine_of_48_mib);
    folder_ = test::temp_dir_create("zx_esc");
    zip_writer_t zip;
    for (const auto& [name, bytes] : archive) zip.add(name, bytes);
    test::write_file(folder_ + "/ui.qar", zip.finish());
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_ + "/ui.qar").c_str(), "", true, 100);
    ASSERT_NE(archive_, nullptr);
    mm_proc_start();
    zxshared_startup();
    // Until this is set, TearDown() returns at once; a failure of the guard check below still gets
    // the full unwinding.
    is_started_ = true;
    entity_register(&node_class);
    entity_register(&big_class);
    entity_register(&client_class);
    entity_register(&flaky_class);
    flaky_is_failing = false;
    guard = zxshared_system_process();
    ASSERT_NE(guard, nullptr);
    // Baseline taken before the entity process is added, for comparison with later lock counts.
    guard_locks = guard->lock_count;
    process = new test_eproc_t();
    process_add(process, nullptr);
}

void eblock_test::TearDown()
{
    if (!is_started_) return;
    // Looked up by name, because a test may already have ended the process; the pointer is used
    // only if the name is still found.
    if (process_get("entities")) {
        process->shutdown(false);
        // Shutdown may need several frames. The limit of 10 turns a process that never ends into a
        // failed expectation instead of a hang.
        for (int i = 0; i < 10 && process_get("entities"); ++i) process_frame();
        EXPECT_EQ(process_get("entities"), nullptr);
    }
    process_terminate_all();
    for (int i = 0; i < 20 && process_frame() != 0; ++i) {}
    EXPECT_EQ(process_count(), 0u);
    zxshared_shutdown();
    // The archive file lies in folder_, so it is unmounted before the folder is removed.
    ufs_unmount(archive_);
    test::temp_dir_remove(folder_);
    sys_clocks_destroy();
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    cmd_registry().shutdown();
    cvar_registry().shutdown();
}

std::vector<std::string> eblock_test::frame()
{
    events.clear();
    process_frame();
    return events;
}

// Recurses through the child lists without naming item itself: children a, holding b, and c give
// "a(b) c", and no children give an empty string. A non-resident child is shown as "?" because its
// data is not read, yet its own children are still listed.
std::string describe(const c_item_t* item)
{
    std::string text;
    for (const c_item_t* child = item->first_child; child; child = child->next_sibling) {
        if (!text.empty()) text += " ";
        text += child->is_resident() ? node_of(child)->label : "?";
        if (child->first_child) text += "(" + describe(child) + ")";
    }
    return text;
}

}  // namespace zelvo
