// The entity process inside the host's scheduler, with its items from the memory manager.
#include "zxshared/entity/entity_proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/timing/timer.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_profile.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/entity_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

// What the entities of a test did, in order: "<name>.<event>".
std::vector<std::string> events;

// An entity that records its handler, pin output and destruction and runs an optional
// action in its handler.
class probe_t : public entity_t {
public:
    // The name can still be read here, because the base part of the object is destroyed only after
    // this body has run.
    ~probe_t() override { events.push_back(std::string(name) + ".destroyed"); }
    void handler() override
    {
        events.push_back(std::string(name) + ".handler");
        // Spins on the cycle counter instead of sleeping, so the time is really spent inside the
        // handler and the profile has something to measure.
        if (busy_usec) {
            const uint64_t start = tmr_get_cycles();
            while (tmr_cycles_to_usec(tmr_get_cycles() - start) < busy_usec) {}
        }
        // Runs last in the handler, so an action that puts its own entity to sleep or destroys it
        // does so after the handler event is recorded.
        if (action) action(this);
    }
    void pin_io() override
    {
        events.push_back(std::string(name) + ".pin_io");
        entity_t::pin_io();
    }

    // The delta is the new address minus the old one in bytes: a move 64 bytes up is recorded as
    // "mem_move 64".
    void mem_move(int delta) override { events.push_back(std::string(name) + ".mem_move " + std::to_string(delta)); }

    void (*action)(probe_t* self) = nullptr;
    c_item_t* other = nullptr;  // the item the action acts on
    uint64_t busy_usec = 0;
};

const entity_reg_t probe_class = entity_reg_of<probe_t>("test.probe");

// An entity process that reports its deletion.
class test_proc_t : public entity_proc_t {
public:
    // The name does double duty: process_is_listed() looks the process up by it, and the profile's
    // log lines start with it in brackets.
    test_proc_t() : entity_proc_t(10) { set_name("entities"); }
    // No test deletes the process itself, so this event shows that the scheduler did.
    ~test_proc_t() override { events.push_back("process.deleted"); }
};

// Fixed figures keep the memory manager's behaviour independent of the machine the tests run on.
// Each of the four is 48 * 1024 * 1024 = 50331648 bytes.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024 * 1024;
}

// The host's scheduler with the memory manager's process and the shared library started,
// and one entity process. Whatever a test leaves is destroyed and run to its end.
class entity_process : public testing::Test {
protected:
    void SetUp() override
    {
        events.clear();
        zxshared_init(os_library_open_program());
        // The registries outlive a single test, so they are emptied before start-up as well as
        // after it.
        cmd_registry().shutdown();
        cvar_registry().shutdown();
        ASSERT_TRUE(process_list_init());
        ASSERT_TRUE(sys_clocks_create());
        // Set before the memory manager starts, so that it starts from these figures and not from
        // the machine's.
        mm_set_mem_info_source(machine_of_48_mib);
        mm_proc_start();
        zxshared_startup();
        entity_register(&probe_class);
        guard = zxshared_system_process();
        ASSERT_NE(guard, nullptr);
        // Other holders may already have locks on the guard after start-up, so the tests compare
        // with this count and not with zero.
        guard_locks = guard->lock_count;
        // From process_add on the scheduler decides when this object dies; the fixture keeps a
        // plain pointer and must not delete it.
        process = new test_proc_t();
        process_add(process, nullptr);
    }
    void TearDown() override
    {
        // A test may already have run the process to its end, which leaves the pointer dangling.
        // The lookup by name decides whether it may still be used.
        if (process_is_listed()) {
            // Destroying an entity takes it off this list, so the head is read afresh each round
            // instead of stepping along nodes that are being unlinked.
            while (const vptrlist_node_t* node = process->get_awake().get_head())
                process->entity_destroy(static_cast<c_item_t*>(node->value));
            while (const vptrlist_node_t* node = process->get_sleeping().get_head())
                process->entity_destroy(static_cast<c_item_t*>(node->value));
            // Comes after the entities are destroyed, because the process waits in
            // LIFE_WAITING_LOCKS for as long as one of them still holds its lock. The limit of ten
            // frames turns a process that never ends into a failed check instead of a hang.
            process->shutdown(false);
            for (int frame = 0; frame < 10 && process_is_listed(); ++frame) process_frame();
            EXPECT_FALSE(process_is_listed());
        }
        // Every entity of the test has to have given its guard lock back by now, whichever way it
        // died.
        EXPECT_EQ(guard->lock_count, guard_locks);
        // Ends the remaining processes, the memory manager's among them, while the library and the
        // clocks are still up.
        process_terminate_all();
        for (int frame = 0; frame < 10 && process_frame() != 0; ++frame) {}
        EXPECT_EQ(process_count(), 0u);
        zxshared_shutdown();
        sys_clocks_destroy();
        mm_set_mem_info_source(nullptr);
        unit_system_t::clean_garbage();
        cmd_registry().shutdown();
        cvar_registry().shutdown();
    }

    // Asks by name and never touches the process pointer, so it also works after the scheduler has
    // deleted the object.
    bool process_is_listed() const { return process_get("entities") != nullptr; }

    // An awake entity of its own item, named name, as the UI makes single entities.
    c_item_t* spawn(const char* name, void (*action)(probe_t*) = nullptr, c_item_t* other = nullptr)
    {
        // The new item carries one reference, the creation reference. entity_destroy gives it up
        // later, so a caller of spawn must not release the item itself.
        c_item_t* item = process->alloc_eitem();
        // An ASSERT macro returns without a value and so can't be used in a function that returns
        // a pointer; the check is followed by a plain return.
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        item->entity_class = &probe_class;
        // The process takes a reference of its own here, which brings the count to 2.
        process->entity_insert(item);
        // Sized for the client side, because the entity is created below with server set to false.
        void* memory = item->server->allocate_item_data(item, probe_class.client_size);
        EXPECT_NE(memory, nullptr);
        // The memory manager can move an item's data, so the item stays locked while the entity is
        // built and filled in through a raw pointer. It is unlocked again before the entity can
        // run.
        c_item_lock(item);
        probe_t* entity = static_cast<probe_t*>(entity_create(&probe_class, false, memory));
        entity->set_name(name);
        entity->owner = process;
        entity->server = 0;
        entity->own_item = item;
        entity->action = action;
        entity->other = other;
        c_item_unlock(item);
        // Waking appends to the end of the awake list, so entities run in the order in which they
        // were spawned.
        process->entity_wakeup(item);
        return item;
    }

    // The data pointer stands for an entity_base_t, so it goes back to that type first; only then
    // can the compiler adjust it correctly to the derived class.
    static probe_t* entity_of(c_item_t* item) { return static_cast<probe_t*>(static_cast<entity_base_t*>(item->data)); }

    // The names of the entities in a list, in order.
    static std::vector<std::string> names(const vptrlist_t& list)
    {
        std::vector<std::string> result;
        for (vptrlist_node_t* node = list.get_head(); node; node = node->next)
            result.push_back(entity_of(static_cast<c_item_t*>(node->value))->name);
        return result;
    }

    // The events of one frame of the scheduler.
    std::vector<std::string> frame()
    {
        // Clearing first limits the result to this one frame; events from spawning or from earlier
        // frames are lost.
        events.clear();
        process_frame();
        return events;
    }

    capture_log_t log;
    test_proc_t* process = nullptr;
    // The library's own process, on which each living entity holds one lock.
    vprocess_t* guard = nullptr;
    int guard_locks = 0;
};

TEST_F(entity_process, awake_entities_run_handler_then_pin_io_once_a_frame_in_list_order)
{
    c_item_t* a = spawn("a");
    spawn("b");
    c_item_t* c = spawn("c");
    EXPECT_EQ(names(process->get_awake()), (std::vector<std::string>{"a", "b", "c"}));
    // An entity locks both its process and the guard, so three of them add three to each count.
    EXPECT_EQ(process->lock_count, 3);
    EXPECT_EQ(guard->lock_count, guard_locks + 3);
    EXPECT_EQ(a->ref_count, 2u);  // the creation reference and the process's
    EXPECT_EQ(frame(),
              (std::vector<std::string>{"a.handler", "a.pin_io", "b.handler", "b.pin_io", "c.handler", "c.pin_io"}));

    // Sleeping entities cost nothing; sleeping twice or waking an awake one changes nothing.
    process->entity_sleep(a);
    process->entity_sleep(a);
    process->entity_wakeup(c);
    EXPECT_EQ(names(process->get_sleeping()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"b.handler", "b.pin_io", "c.handler", "c.pin_io"}));
    process->entity_wakeup(a);
    // Waking puts "a" at the end, not back in its old place: a, b, c has become b, c, a.
    EXPECT_EQ(names(process->get_awake()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(a->fix_count, 0u);
    EXPECT_EQ(a->ref_count, 2u);

    // A sleeping process runs none of them.
    process_sleep(process);
    EXPECT_EQ(frame(), std::vector<std::string>{});
    process_wakeup(process);
}

TEST_F(entity_process, an_entity_may_sleep_or_destroy_itself_or_the_next_one_in_its_handler)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer that
    // action is.
    auto sleep_self = [](probe_t* self) { self->owner->entity_sleep(self->own_item); };
    auto destroy_self = [](probe_t* self) { self->owner->entity_destroy(self->own_item); };
    auto sleep_other = [](probe_t* self) { self->owner->entity_sleep(self->other); };
    auto destroy_other = [](probe_t* self) { self->owner->entity_destroy(self->other); };
    c_item_t* b = nullptr;
    c_item_t* d = nullptr;
    spawn("a", sleep_self);
    // Has to come before "b" in the list, so it is spawned while "b" doesn't exist yet and gets
    // its target afterwards.
    c_item_t* pre_b = spawn("pre_b", sleep_other);
    b = spawn("b");
    entity_of(pre_b)->other = b;
    spawn("c", destroy_self);
    c_item_t* pre_d = spawn("pre_d", destroy_other);
    d = spawn("d");
    entity_of(pre_d)->other = d;
    spawn("e");

    // An entity that sleeps or destroys itself in its handler still gets its pin_io in that frame.
    // "b" and "d" are reached after their predecessor acted on them and don't run at all. The
    // destructors run at the end of the frame, after the last handler.
    EXPECT_EQ(frame(), (std::vector<std::string>{"a.handler", "a.pin_io", "pre_b.handler", "pre_b.pin_io", "c.handler",
                                                 "c.pin_io", "pre_d.handler", "pre_d.pin_io", "e.handler", "e.pin_io",
                                                 "c.destroyed", "d.destroyed"}));
    EXPECT_EQ(names(process->get_sleeping()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names(process->get_awake()), (std::vector<std::string>{"pre_b", "pre_d", "e"}));
    EXPECT_TRUE(process->get_dying().is_empty());
    // Seven entities were spawned and two destroyed, which leaves five locks; sleeping ones keep
    // theirs.
    EXPECT_EQ(process->lock_count, 5);
}

TEST_F(entity_process, a_destroyed_entity_stays_dying_while_something_holds_it)
{
    c_item_t* a = spawn("a");
    a->add_ref();  // held by someone else
    process->entity_destroy(a);
    // Creation, process and test made three references; entity_destroy gave up the creation one.
    EXPECT_EQ(a->ref_count, 2u);
    EXPECT_EQ(names(process->get_dying()), (std::vector<std::string>{"a"}));
    frame();
    frame();
    EXPECT_EQ(names(process->get_dying()), (std::vector<std::string>{"a"}));
    // A dying entity keeps its locks, so neither its process nor the guard can go away under it.
    EXPECT_EQ(process->lock_count, 1);
    EXPECT_EQ(guard->lock_count, guard_locks + 1);

    // Leaves the process's reference as the last one, which is the sign for the next frame to
    // destroy the entity.
    a->release();
    EXPECT_EQ(frame(), (std::vector<std::string>{"a.destroyed"}));
    EXPECT_TRUE(process->get_dying().is_empty());
    EXPECT_EQ(process->lock_count, 0);
    EXPECT_EQ(guard->lock_count, guard_locks);

    // An item the process does not run is left alone.
    c_item_t* stranger = process->alloc_eitem();
    ASSERT_NE(stranger, nullptr);
    process->entity_destroy(stranger);
    EXPECT_EQ(stranger->ref_count, 1u);
    stranger->release();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(entity_process, the_process_dies_only_after_its_last_entity)
{
    c_item_t* a = spawn("a");
    process->shutdown(false);
    frame();
    frame();
    // Fatal on failure, because the next line reads through the process pointer.
    ASSERT_TRUE(process_is_listed());
    EXPECT_EQ(process->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    process->entity_destroy(a);
    frame();
    frame();
    EXPECT_FALSE(process_is_listed());
    // Each call of frame() clears the events, so finding the deletion here places it in the second
    // frame after the entity was destroyed.
    EXPECT_EQ(events.back(), "process.deleted");
    EXPECT_EQ(guard->lock_count, guard_locks);
}

TEST_F(entity_process, class_names_are_exact_and_an_unknown_one_is_logged)
{
    unsigned char place[sizeof(probe_t)];
    // The class is registered as "test.probe"; the capital letter alone makes the lookup miss.
    EXPECT_EQ(entity_get_struct("Test.probe"), nullptr);
    EXPECT_EQ(entity_create("Test.probe", false, place), nullptr);
    EXPECT_TRUE(
        log.contains("[entity_reg] can't create entity - class 'Test.probe' not found!", message_t::TYPE_ERROR));
    EXPECT_EQ(guard->lock_count, guard_locks);
}

TEST_F(entity_process, the_profile_lists_the_ten_slowest_handlers_of_the_frame)
{
    tmr_cycles_to_usec(1);  // the processor's speed is measured once, before the handlers time themselves
    std::vector<c_item_t*> slow;
    for (unsigned i = 0; i < 12; ++i) {
        c_item_t* item = spawn(("slow" + std::to_string(i)).c_str());
        // The busy times run from 150 to 150 + 30 * 11 = 480 microseconds, all above the 100 below
        // which a handler isn't listed.
        entity_of(item)->busy_usec = 150 + 30 * i;
        slow.push_back(item);
    }
    for (unsigned i = 0; i < 3; ++i) spawn(("fast" + std::to_string(i)).c_str());
    ASSERT_TRUE(zxshared_profile_handlers_variable().set("1"));
    log.clear();
    frame();
    ASSERT_TRUE(zxshared_profile_handlers_variable().set("0"));

    std::vector<std::string> lines;
    for (const capture_log_t::entry_t& e : log.entries) lines.push_back(e.text);
    // One heading, ten handlers and the closing line.
    ASSERT_EQ(lines.size(), 12u);
    double total_ms = 0;
    // The 15 counts all handlers that ran, the 12 slow and the 3 fast, although just ten are
    // listed.
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "[entities] TOP HANDLERS(15) [%lf ms total]", &total_ms), 1) << lines[0];
    double expected_ms = 0;
    // Adds up to 12 * 150 + 30 * 66 = 3780 microseconds, or 3.78 ms. There is only a lower bound,
    // since a loaded machine can make the handlers take longer; the 0.1 ms below it allows for
    // rounding.
    for (unsigned i = 0; i < 12; ++i) expected_ms += (150 + 30 * i) * 0.001;
    EXPECT_GE(total_ms, expected_ms - 0.1);
    // Ten of the slow handlers are listed, slowest first (which ten the replacement rule
    // keeps depends on the machine's timing: the handler_profile test pins it down); the
    // fast ones count only in the total.
    double previous_ms = 1e9;
    std::vector<std::string> listed;
    for (unsigned line = 1; line <= 10; ++line) {
        SCOPED_TRACE(lines[line]);
        char item[32] = {};
        double ms = 0;
        // A space in a sscanf format matches any run of blanks, so this reads the values but
        // doesn't prove the column width. The comparison with the %-20s prefix below does that.
        ASSERT_EQ(
            std::sscanf(lines[line].c_str(), "[entities] test.probe           [item %31[^]]] time %lf ms", item, &ms),
            2);
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "[entities] %-20s [item ", "test.probe");
        EXPECT_EQ(lines[line].compare(0, std::strlen(prefix), prefix), 0);
        EXPECT_LE(ms, previous_ms);
        EXPECT_GE(ms, 0.1);
        previous_ms = ms;
        listed.push_back(item);
    }
    std::vector<std::string> slow_items;
    for (c_item_t* item : slow) {
        char text[32];
        // Items are compared as text in the same %p form as in the log, since the look of a
        // printed pointer differs between platforms.
        std::snprintf(text, sizeof text, "%p", static_cast<void*>(item));
        slow_items.push_back(text);
    }
    for (const std::string& item : listed)
        EXPECT_NE(std::find(slow_items.begin(), slow_items.end(), item), slow_items.end()) << item;
    EXPECT_EQ(lines[11], "[entities] ---");

    log.clear();
    frame();
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(entity_process, entity_items_come_from_the_memory_manager)
{
    c_item_t* item = alloc_entity_item(&probe_class);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ref_count, 1u);
    // Masking keeps the check to these two flags; both must be set, and others may be.
    EXPECT_EQ(item->flags & (C_ITEM_SHARED_COUNTERS | C_ITEM_NO_LRU), C_ITEM_SHARED_COUNTERS | C_ITEM_NO_LRU);
    EXPECT_EQ(item->entity_class, &probe_class);
    EXPECT_EQ(item->kind, C_ITEM_KIND_ENTITY);
    ASSERT_NE(item->unit, nullptr);
    EXPECT_STREQ(item->unit->get_descriptor()->get_name(), "entity");
    item->release();

    // The process's own items own their memory; the unit tells the entity when it moves and
    // destroys it once with the item.
    c_item_t* a = spawn("a");
    EXPECT_EQ(a->flags & C_ITEM_SHARED_COUNTERS, 0u);
    events.clear();
    // Calls the unit's hook by hand with a made-up target 64 bytes up, so the notice can be tested
    // without making the memory manager move anything.
    a->unit->pre_move(a->data, static_cast<char*>(a->data) + 64);
    EXPECT_EQ(events, std::vector<std::string>{"a.mem_move 64"});
    process->entity_destroy(a);
    EXPECT_EQ(frame(), std::vector<std::string>{"a.destroyed"});
}

TEST(handler_profile, keeps_ten_slow_handlers_and_orders_them_by_all_64_bits)
{
    handler_profile_t profile;
    // Made-up addresses that serve as identities to compare; nothing may read through them.
    c_item_t* const items[4] = {reinterpret_cast<c_item_t*>(0x10), reinterpret_cast<c_item_t*>(0x20),
                                reinterpret_cast<c_item_t*>(0x30), reinterpret_cast<c_item_t*>(0x40)};
    // This is 10^11 cycles; for that to pass in 100 microseconds a processor would have to run at
    // 10^15 cycles a second.
    const uint64_t second = 1000000ull * 100000;  // cycles far above 100 microseconds at any speed
    // The low 32 bits of the first are the largest, the whole count the smallest.
    profile.record(items[0], second + 0xFFFFFFF0u);
    profile.record(items[1], 4 * second);
    profile.record(items[2], 2 * second);
    profile.record(items[3], 10);  // too fast to list
    EXPECT_EQ(profile.get_count(), 3u);
    // The total takes in the handler that was too fast to list: 1 + 4 + 2 times second, plus the
    // two small remainders.
    EXPECT_EQ(profile.get_total_cycles(), 7 * second + 0xFFFFFFF0u + 10);
    profile.sort();
    EXPECT_EQ(profile.get_entry(0).item, items[1]);
    EXPECT_EQ(profile.get_entry(1).item, items[2]);
    EXPECT_EQ(profile.get_entry(2).item, items[0]);

    // Once full, only a handler slower than all so far replaces the fastest entry.
    profile.reset();
    // Fills the table with 1 to 10 times second, so the fastest entry is 1 and the slowest 10.
    for (unsigned i = 0; i < handler_profile_t::PROFILE_ENTRIES; ++i) profile.record(items[0], (i + 1) * second);
    // Slower than several entries already kept, yet not slower than the slowest, 10 times second,
    // and that is what counts.
    profile.record(items[1], 5 * second);  // not the slowest: dropped
    profile.record(items[2], 20 * second);
    profile.sort();
    EXPECT_EQ(profile.get_count(), handler_profile_t::PROFILE_ENTRIES);
    EXPECT_EQ(profile.get_entry(0).item, items[2]);
    // The 20 took the place of the 1, so the smallest count left is 2 times second.
    EXPECT_EQ(profile.get_entry(handler_profile_t::PROFILE_ENTRIES - 1).cycles, 2 * second);
}

}  // namespace
}  // namespace zelvo
