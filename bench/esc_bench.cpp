// Speed of entity structures: loading a 500-entity ".esc" structure through the host's
// memory manager (read, parse, build the template blocks; the structure is purged again
// after each load), and one live block of it cloned, initialised and torn down (clone_eblock,
// init_eblock, _destroy_eblock and the frames that release its entities).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/files/ufs.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/eblock.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

// A UI-like entity: a caption and a table of numbers.
class bench_node_t : public entity_t {
    ZX_EVALUES(bench_node_t);

    char caption[64] = {};
    int32_t numbers[8] = {};
    uint32_t number_count = 0;
};

// clang-format off
ZX_EVALUE_TABLE(bench_node_t, entity_t,
    ZX_EVALUE("caption", caption, me_string),
    ZX_EVALUE_ARRAY("numbers", numbers, number_count, me_int));
// clang-format on

namespace {

constexpr int PARENTS = 50;
constexpr int CHILDREN = 9;  // per parent: 50 × (1 + 9) = 500 entities

const entity_reg_t node_class = entity_reg_of<bench_node_t>("bench.node");

void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(48) << 20;
}

std::string entity_text(int index, const std::string& children)
{
    std::string text = "entity \"bench.node\" { evalues { \"name\" : \"n" + std::to_string(index) +
                       "\" \"caption\" : \"caption of " + std::to_string(index) +
                       "\" \"numbers\" : \"1\" \"numbers\" : \"2\" \"numbers\" : \"0x30\"";
    if (index < 100) text += " \"rid\" : \"" + std::to_string(index) + "\"";
    text += " }";
    if (!children.empty()) text += "\n entities {\n" + children + " }";
    return text + " }\n";
}

std::string structure_text()
{
    std::string entities;
    int index = 0;
    for (int p = 0; p < PARENTS; ++p) {
        std::string children;
        const int parent = index++;
        for (int c = 0; c < CHILDREN; ++c) children += "  " + entity_text(index++, "");
        entities += entity_text(parent, children);
    }
    return "// 500 entities\nestruct { client { entities {\n" + entities + "} } }\n";
}

// The scheduler with the memory manager, the shared library (whose system process registers
// the ".esc" loader) and one entity process; the structure file in a mounted folder.
class esc_world_t {
public:
    esc_world_t()
    {
        zxshared_init(os_library_open_program());
        process_list_init();
        sys_clocks_create();
        mm_set_mem_info_source(machine_of_48_mib);
        const char* base = std::getenv("TMPDIR");
        folder_ = std::string(base && *base ? base : "/tmp") + "/zx_esc_bench_XXXXXX";
        if (mkdtemp(folder_.data())) {
            if (FILE* out = std::fopen((folder_ + "/menu.esc").c_str(), "wb")) {
                std::fputs(structure_text().c_str(), out);
                std::fclose(out);
            }
        }
        device_ = ufs_mount(FS_DEVICE_DIRECTORY, folder_.c_str(), "/bench", true, 100);
        mm_proc_start();
        zxshared_startup();
        entity_register(&node_class);
        process = new entity_proc_t(10);
        process->set_name("entities");
        process_add(process, nullptr);
    }
    ~esc_world_t()
    {
        process_terminate_all();
        for (int frame = 0; frame < 10 && process_frame() != 0; ++frame) {}
        zxshared_shutdown();
        ufs_unmount(device_);
        std::remove((folder_ + "/menu.esc").c_str());
        rmdir(folder_.c_str());
        sys_clocks_destroy();
        mm_set_mem_info_source(nullptr);
        unit_system_t::clean_garbage();
    }

    c_item_t* load() { return host_api::_mm_obtain_resource(7, "/bench/menu.esc", nullptr, 0); }

    entity_proc_t* process;

private:
    std::string folder_;
    ufs_device_t* device_ = nullptr;
};

void esc_load_structure(benchmark::State& state)
{
    esc_world_t world;
    for (auto _ : state) {
        c_item_t* structure = world.load();
        if (!structure) {
            state.SkipWithError("the structure did not load");
            return;
        }
        structure->release();
        entity_loader_purge();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PARENTS * (1 + CHILDREN));
}
BENCHMARK(esc_load_structure)->Unit(benchmark::kMicrosecond);

void esc_clone_init_destroy_block(benchmark::State& state)
{
    esc_world_t world;
    c_item_t* structure = world.load();
    if (!structure) {
        state.SkipWithError("the structure did not load");
        return;
    }
    for (auto _ : state) {
        c_item_t* block = world.process->clone_eblock(structure, 0);
        if (!block || !world.process->init_eblock(block)) {
            state.SkipWithError("the block could not be made");
            break;
        }
        world.process->_destroy_eblock(block);
        // The entities leave at the system steps, nested ones first.
        for (int pass = 0; pass < 10 && world.process->get_dying().get_count() != 0; ++pass) world.process->system();
    }
    structure->release();
    state.SetItemsProcessed(int64_t(state.iterations()) * PARENTS * (1 + CHILDREN));
}
BENCHMARK(esc_clone_init_destroy_block)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
