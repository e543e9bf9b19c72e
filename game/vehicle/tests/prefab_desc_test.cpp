// Prefab descriptors through the host's memory manager: the version test, the refusals and
// the guard's lock held by each bound descriptor.
#include <gtest/gtest.h>

#include <string>

#include "game/game_entry.h"
#include "game/game_guard.h"
#include "game/vehicle/prefab_desc.h"
#include "vehicle_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

using prefab_desc = vehicle_world;

// The bytes of a descriptor file: the version word, then the rest, which the loader does not look
// at.
std::string with_version(uint32_t version, const std::string& rest = "routes")
{
    std::string bytes(4, '\0');
    // Lowest byte first, as the loader reads it: 14 becomes 0E 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((version >> (8 * i)) & 0xFF);
    return bytes + rest;
}

TEST_F(prefab_desc, loads_version_14_and_refuses_every_other_file_with_its_message)
{
    struct case_t {
        const char* name;
        std::string bytes;  // empty: no file
        const char* message;  // null: it loads
    };
    // The cases sit on both sides of each limit: versions 13 and 15 around 14, and 3 bytes against
    // the 4 of "bare.pdd", which holds the version word and nothing else.
    const case_t cases[] = {
        {"good.pdd", with_version(14), nullptr},
        {"bare.pdd", with_version(14, ""), nullptr},
        {"old.pdd", with_version(13),
         "[model] Prefab descriptor '/vt/old.pdd' has incorrect file version 13 - expected version 14"},
        {"new.pdd", with_version(15),
         "[model] Prefab descriptor '/vt/new.pdd' has incorrect file version 15 - expected version 14"},
        {"short.pdd", with_version(14).substr(0, 3), "[model] Prefab descriptor '/vt/short.pdd' is too short"},
        {"missing.pdd", "", "[ld] failed to open /vt/missing.pdd"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/vt/") + c.name;
        // The case with empty bytes is never written, so its path leads to no file.
        if (!c.bytes.empty()) write(c.name, c.bytes);
        // Made anew for each case, so the error count of a good file does not include the refusals
        // of earlier ones.
        capture_log_t log;
        prefab_desc_u* desc = prefab_desc_obtain(string(path.c_str()));
        if (!c.message) {
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
            EXPECT_EQ(desc->get_descriptor(), &prefab_desc_u::unit_descriptor);
            ASSERT_NE(desc->item, nullptr);
            // The item keeps the version word too: "good.pdd" has 4 + 6 = 10 bytes, "bare.pdd" has
            // 4.
            EXPECT_EQ(desc->item->size, c.bytes.size());
            continue;
        }
        EXPECT_EQ(desc, nullptr);
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR)) << c.message;
        EXPECT_EQ(manager().find(path.c_str()), nullptr) << "nothing stays behind";
    }
}

// Stands for the module's own handle.
int module_tag = 0;

// Takes the place of the host's callback while the guard test runs.
void ignore_ready_to_unload(void*) {}

TEST_F(prefab_desc, each_bound_descriptor_holds_one_lock_on_the_modules_guard)
{
    void (*saved_ready_to_unload)(void*) = host_api::dll_ready_to_unload;
    host_api::dll_ready_to_unload = ignore_ready_to_unload;
    dl_ops_t* ops = game_get_dl_ops();
    // The module is introduced to the host first, since the test needs a guard to count locks on.
    ASSERT_TRUE(ops->dl_symbols(os_library_open_program(), &module_tag));
    ASSERT_TRUE(ops->dl_register(os_library_open_program(), &module_tag));
    game_guard_proc_t* guard = game_guard();
    ASSERT_NE(guard, nullptr);
    write("a.pdd", with_version(14));
    write("b.pdd", with_version(14));
    // Locks are counted from here, so those the module already holds do not matter.
    const int before = guard->lock_count;
    prefab_desc_u* a = prefab_desc_obtain("/vt/a.pdd");
    prefab_desc_u* b = prefab_desc_obtain("/vt/b.pdd");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(guard->lock_count, before + 2);
    // Destroying the item unbinds its descriptor, which gives back that descriptor's lock and
    // leaves the other's.
    a->item->destroy();
    EXPECT_EQ(guard->lock_count, before + 1);
    b->item->destroy();
    EXPECT_EQ(guard->lock_count, before);
    run_to_the_end();
    // Put back only after run_to_the_end, so a call made up to then still reaches the empty
    // callback.
    host_api::dll_ready_to_unload = saved_ready_to_unload;
}

}  // namespace
}  // namespace zelvo
