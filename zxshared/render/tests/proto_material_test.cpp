// A proto's material against real items of the host's memory manager, and the loaded-
// resource shortcut through the host's exported request.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// A resource whose load gives it 16 bytes, unless its name begins with "missing".
class sample_resource_u : public resource_unit_u {
    ZX_UNIT(sample_resource_u, resource_unit_u);

    // A false return here makes obtain_loaded_resource() give null, which the shortcut test relies
    // on.
    bool load_memory() override
    {
        // Searching backwards from position 0 can match only at index 0: "missing/two" fails to
        // load, while a name such as "/material/missing.mat" would load.
        if (std::string(item->get_name()).rfind("missing", 0) == 0) return false;
        if (!item->server->allocate_item_data(item, 16)) return false;
        // Reached only once the item has its 16 bytes; a refused allocation returns before the LRU
        // hears of the item.
        item->lru_enter();
        return true;
    }
};

ZX_UNIT_DEFINE(sample_resource_u);

namespace {

// A manager with a small pool, active for the host's exported requests, and the library
// bound to this program's exports (the host's memory manager and graphics front end).
class proto_material_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the pool is refused, the assertion leaves SetUp() at once and the test body is
        // skipped, but TearDown() still runs.
        ASSERT_TRUE(manager.add_pool(memory.data(), memory.size()));
        mm_set_active(&manager, &units, &bank);
        // Declared before the bind, so that what the bind logs goes to this capture and not to the
        // test's output.
        capture_log_t quiet;
        host_api_bind(os_library_open_program());
    }
    void TearDown() override
    {
        // The exported requests lose the manager before its items are destroyed, so none of them
        // can reach a half-emptied manager. The garbage is collected last, after destroy_all() has
        // let the items' units go.
        mm_set_active(nullptr, nullptr, nullptr);
        manager.destroy_all();
        unit_system_t::clean_garbage();
    }

    // A loaded item that is destroyed as soon as its last reference goes.
    c_item_t* load(const char* name)
    {
        c_item_t* item = obtain_loaded_resource(name, &sample_resource_u::unit_descriptor, C_ITEM_DESTROY_UNREFERENCED);
        // An EXPECT and not an ASSERT, because a fatal assertion can only stand in a function that
        // returns void. Callers have to check the pointer themselves.
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // Looks the item up by name, so it can be asked after the item was destroyed, when its pointer
    // must no longer be read.
    bool is_alive(const char* name) const { return manager.find(name) != nullptr; }

    // The order of these four members matters: the units take the bank and the manager takes the
    // units, and the pool's memory has to outlive the manager. Destruction runs the other way,
    // manager first.
    unit_bank_t bank;
    unit_system_t units{bank};
    std::vector<unsigned char> memory = std::vector<unsigned char>(16384);
    mm_manager_t manager{&units};
};

TEST_F(proto_material_t, the_material_item_is_held_once_and_released_by_free)
{
    // Lives on the stack and is emptied by free() alone; it is never released, so it is not handed
    // to the host's pool of protos.
    r_proto_t proto;
    c_item_t* a = load("/material/a.mat");
    c_item_t* b = load("/material/b.mat");
    ASSERT_TRUE(a && b);
    struct step_t {
        const char* what;
        std::function<void()> act;
        bool a_alive;
        unsigned a_refs;
        bool b_alive;
        unsigned b_refs;
        const c_item_t* held;
    };
    // The rows build on each other and cannot be reordered. The third is the delicate one: a has
    // one reference and dies when unreferenced, so a setter that released the old material before
    // referencing the new one would go 1, 0 and destroy the very item it is about to hold.
    const step_t steps[] = {
        {"loaded, nobody holds them", [] {}, true, 0, true, 0, nullptr},
        {"set_material(a)", [&] { proto.set_material(a); }, true, 1, true, 0, a},
        {"set_material(a) as a's only holder", [&] { proto.set_material(a); }, true, 1, true, 0, a},
        {"set_material(b) lets a go", [&] { proto.set_material(b); }, false, 0, true, 1, b},
        {"a second holder of b", [&] { b->add_ref(); }, false, 0, true, 2, b},
        {"set_material(b) with b held twice", [&] { proto.set_material(b); }, false, 0, true, 2, b},
        {"the second holder lets b go", [&] { b->release(); }, false, 0, true, 1, b},
        {"free releases b", [&] { proto.free(); }, false, 0, false, 0, nullptr},
        {"a second free does nothing", [&] { proto.free(); }, false, 0, false, 0, nullptr},
    };
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.what);
        capture_log_t log;
        s.act();
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        EXPECT_EQ(proto.material, s.held);
        // Fatal on purpose: the counts below are read through a and b, and a wrong answer here
        // would mean reading a destroyed item. For a dead item the count in the row is ignored.
        ASSERT_EQ(is_alive("/material/a.mat"), s.a_alive);
        ASSERT_EQ(is_alive("/material/b.mat"), s.b_alive);
        if (s.a_alive) {
            EXPECT_EQ(a->ref_count, s.a_refs);
        }
        if (s.b_alive) {
            EXPECT_EQ(b->ref_count, s.b_refs);
        }
    }
}

TEST_F(proto_material_t, the_last_release_of_a_proto_releases_its_material_through_the_pool)
{
    r_proto_t* proto = gfx_alloc_proto();
    ASSERT_NE(proto, nullptr);
    // The loaded item comes with 0 references and the proto makes it 1; setting null takes it back
    // to 0, which destroys it.
    proto->set_material(load("/material/c.mat"));
    proto->set_material(nullptr);
    EXPECT_FALSE(is_alive("/material/c.mat"));
    proto->set_material(load("/material/d.mat"));
    // The creator's reference is the only one, so this release hands the proto to the pool, and d
    // goes with it although nobody called free() here.
    proto->release();
    EXPECT_FALSE(is_alive("/material/d.mat"));
    // Back in the pool: the next proto is the same object, fresh.
    r_proto_t* again = gfx_alloc_proto();
    EXPECT_EQ(again, proto);
    EXPECT_EQ(again->material, nullptr);
    EXPECT_EQ(again->ref_count, 1u);
    gfx_free_proto(again);
}

TEST_F(proto_material_t, the_loaded_resource_shortcut_gives_loaded_items_or_null)
{
    capture_log_t log;
    c_item_t* item = obtain_loaded_resource("/sample/one", &sample_resource_u::unit_descriptor, C_ITEM_NO_LRU);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->is_resident());
    EXPECT_NE(item->flags & C_ITEM_NO_LRU, 0u);
    EXPECT_EQ(item->ref_count, 0u);  // the caller takes its own
    // The name finds the item that exists already; the flags of 0 in this request do not lead to a
    // second item.
    EXPECT_EQ(obtain_loaded_resource("/sample/one", &sample_resource_u::unit_descriptor, 0), item);
    EXPECT_EQ(obtain_loaded_resource("missing/two", &sample_resource_u::unit_descriptor, 0), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    // With no host bound the shortcut answers null even for "/sample/one", which the manager still
    // holds: the answer comes from the failed call, not from the item.
    host_api_bind(nullptr);
    log.clear();
    EXPECT_EQ(obtain_loaded_resource("/sample/one", &sample_resource_u::unit_descriptor, 0), nullptr);
    EXPECT_TRUE(log.contains("[sys] host function '_mm_obtain_resource' called, but the host does not export it",
                             message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
