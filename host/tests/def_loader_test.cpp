// Definition files as resources of the running host: the shared library's system process
// registers the ".def" loader with the string arena, definition units hold the process
// while bound, and at shutdown the process frees the definitions nobody holds before it
// unregisters the loader.
#include <gtest/gtest.h>

#include <vector>

#include "host/mm_loaders.h"
#include "host/process_list.h"
#include "resource_test_support.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxshared/def/def_arena.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/zxshared_proc.h"

namespace zelvo {
namespace {

// The resource world with a second archive of definition files in "/deft".
class def_loading : public resource_test {
protected:
    void SetUp() override
    {
        resource_test::SetUp();
        zip_writer_t zip;
        zip.add("deft/a.def", "def a { x: 1 }\r\n");
        zip.add("deft/uses.def", "extdefs \"a.def\"\r\ndef b : a { }\r\n");
        folder_.write("defs.qar", zip.finish());
        archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/defs.qar").c_str(), "", true, 200);
        ASSERT_NE(archive_, nullptr);
    }
    void TearDown() override
    {
        run_to_the_end();
        ufs_unmount(archive_);
        resource_test::TearDown();
    }

    temp_folder_t folder_;
    ufs_device_t* archive_ = nullptr;
};

TEST_F(def_loading, the_loader_chooses_the_definition_class_while_the_system_process_lives)
{
    EXPECT_EQ(mm_loaders_choose_class("/deft/a.def"), &def_u::unit_descriptor);
    EXPECT_NE(def_arena_get(), nullptr);
    c_item_t* item = obtain_loaded_resource("/deft/uses.def", nullptr, 0);
    ASSERT_NE(item, nullptr);
    const def_pool_t* pool = def_u::pool_of(item);
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->find("b")->get_value("x"), "1");
    ASSERT_EQ(pool->get_extdefs_count(), 1u);
    EXPECT_STREQ(pool->get_extdefs_path(0), "/deft/a.def");
    EXPECT_EQ(zxshared_get_proc()->lock_count, 2) << "each bound definition unit holds the process";
}

TEST_F(def_loading, shutdown_frees_the_definitions_nobody_holds_then_unregisters_the_loader)
{
    def_pool_t holder;
    ASSERT_NE(holder.add_extdefs("/deft/a.def"), 0);
    ASSERT_NE(obtain_loaded_resource("/deft/uses.def", nullptr, 0), nullptr);
    zxshared_proc_t* process = zxshared_get_proc();
    process_terminate_all();
    std::vector<int> states;
    for (int frame = 0; frame < 4; ++frame) {
        states.push_back(process->life_state);
        process_frame();
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 2})) << "held by the definition that is held";
    EXPECT_EQ(manager().find("/deft/uses.def"), nullptr) << "an unreferenced definition is freed";
    EXPECT_NE(manager().find("/deft/a.def"), nullptr);
    EXPECT_EQ(process->lock_count, 1);

    holder.clear();
    while (zxshared_get_proc()) process_frame();
    EXPECT_EQ(def_arena_get(), nullptr);
    EXPECT_NE(mm_loaders_choose_class("/deft/a.def"), &def_u::unit_descriptor) << "the loader is gone";
}

}  // namespace
}  // namespace zelvo
