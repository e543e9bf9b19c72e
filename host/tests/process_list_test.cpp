/*
 * Drives the host's process list one frame at a time and checks what a frame does and in which
 * order. Probe processes and a probe device append to the shared `events` list, which the tests
 * compare whole or reduce to the handlers. The fixture starts each test with no events, an
 * initialised list and fresh clocks, and afterwards runs frames until the remaining processes are
 * gone. Processes are created with new and handed to the list, which deletes them once they are
 * dead, so a pointer to one must not be used after its last frame.
 */
#include "host/process_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hw_device_table.h"
#include "host/sys_clock.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// What the processes of a test did, in order: "<tag>.<event>".
std::vector<std::string> events;

// A process that records its update, handler, system (with its state) and deletion, and
// runs an optional action in its handler.
class probe_proc_t : public vprocess_t {
public:
    // The name is taken from `tag_`, because the parameter `tag` has already been moved from.
    probe_proc_t(int priority, std::string tag) : vprocess_t(priority), tag_(std::move(tag))
    {
        set_name(tag_.c_str());
    }
    ~probe_proc_t() override { events.push_back(tag_ + ".deleted"); }

    void handler() override
    {
        events.push_back(tag_ + ".handler");
        if (on_handler) on_handler(this);
    }
    // The state is part of the event, so a test can follow a shutdown: "p.system0" comes from a
    // running process, "p.system1" to "p.system3" from one on its way out.
    void system() override { events.push_back(tag_ + ".system" + std::to_string(life_state)); }

    // A plain function pointer takes only lambdas without captures, so an action reaches its data
    // through `self`, `other` or a global.
    void (*on_handler)(probe_proc_t* self) = nullptr;
    vprocess_t* other = nullptr;

private:
    std::string tag_;
};

// The handlers of the test processes only, in order.
std::vector<std::string> handlers_run()
{
    std::vector<std::string> result;
    for (const std::string& e : events) {
        // ".handler" has 8 characters, so "p.handler" (9) gives "p", while "p.system0" is passed
        // over. The strict comparison also keeps the subtraction from going below zero.
        if (e.size() > 8 && e.compare(e.size() - 8, 8, ".handler") == 0) result.push_back(e.substr(0, e.size() - 8));
    }
    return result;
}

// An empty scheduler with running clocks; whatever a test leaves listed is shut down and
// run to its end afterwards.
class process_list : public testing::Test {
protected:
    // process_list_init refuses while processes are listed, so this also fails when something is
    // left over from before.
    void SetUp() override
    {
        events.clear();
        ASSERT_TRUE(process_list_init());
        ASSERT_TRUE(sys_clocks_create());
    }
    void TearDown() override
    {
        // The hook goes first, so that the closing frames below no longer call into the test's
        // function.
        process_register_message_loop(nullptr, nullptr);
        process_terminate_all();
        // An unlocked process needs three frames to end. The limit of 10 keeps a process that is
        // still locked from hanging the run; it shows up as a failed count below instead.
        for (int frame = 0; frame < 10 && process_frame() != 0; ++frame) {
        }
        EXPECT_EQ(process_count(), 0u);
        sys_clocks_destroy();
    }

    // The returned pointer is borrowed: the list owns the process from process_add on.
    probe_proc_t* add(int priority, const char* tag, vprocess_t* parent = nullptr)
    {
        probe_proc_t* p = new probe_proc_t(priority, tag);
        process_add(p, parent);
        return p;
    }
};

// Lower numbers run first: -100 before 0 before 1000, with "second" before "fifth" and "first"
// before "third" as they were added. The pids follow the order of adding, not of running.
TEST_F(process_list, runs_in_priority_order_keeping_the_order_of_equal_priorities)
{
    probe_proc_t* first = add(0, "first");
    probe_proc_t* second = add(-100, "second");
    probe_proc_t* third = add(0, "third");
    probe_proc_t* fourth = add(1000, "fourth");
    probe_proc_t* fifth = add(-100, "fifth");
    EXPECT_EQ(first->pid, 1);
    EXPECT_EQ(second->pid, 2);
    EXPECT_EQ(third->pid, 3);
    EXPECT_EQ(fourth->pid, 4);
    EXPECT_EQ(fifth->pid, 5);

    // The result is the number of processes still listed after the frame.
    EXPECT_EQ(process_frame(), 5u);
    const std::vector<std::string> order = {"second", "fifth", "first", "third", "fourth"};
    EXPECT_EQ(handlers_run(), order);
}

// The result of process_add is the parent passed in, not the added process, so a process without a
// parent gives null.
TEST_F(process_list, add_stores_the_parent_and_returns_it)
{
    probe_proc_t* parent = add(0, "parent");
    probe_proc_t* child = new probe_proc_t(5, "child");
    EXPECT_EQ(process_add(child, parent), parent);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(process_add(new probe_proc_t(5, "orphan"), nullptr), nullptr);
}

// Three refusals, one error each: no process, one already listed, and the same one again with
// itself as parent. The first listing keeps its pid.
TEST_F(process_list, add_refuses_a_missing_or_listed_process)
{
    probe_proc_t* p = add(0, "p");
    capture_log_t log;
    process_add(nullptr, nullptr);
    process_add(p, nullptr);
    process_add(p, p);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_EQ(process_count(), 1u);
    EXPECT_EQ(p->pid, 1);
}

// The list is empty again before "b" is added, yet "b" gets 2: the numbering does not restart when
// the list runs empty.
TEST_F(process_list, pids_count_on_and_are_never_reused)
{
    add(0, "a");
    process_terminate_all();
    while (process_frame() != 0) {
    }
    EXPECT_EQ(add(0, "b")->pid, 2);
}

// The request alone runs nothing. Each frame then gives one system step, in states 1, 2 and 3,
// without a handler, and the third frame also deletes the process. The first two frames therefore
// still count it.
TEST_F(process_list, shutdown_takes_three_turns_and_the_host_deletes_the_dead_process)
{
    add(0, "p");
    process_terminate_all();
    EXPECT_EQ(process_frame(), 1u);
    EXPECT_EQ(process_frame(), 1u);
    capture_log_t log;
    EXPECT_EQ(process_frame(), 0u);
    const std::vector<std::string> expected = {"p.system1", "p.system2", "p.system3", "p.deleted"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(log.contains("[cor] vprocess [1] (p) killed", message_t::TYPE_VERBOSE));
    EXPECT_EQ(process_get("p"), nullptr);
}

// A process whose destructor looks processes up and asks them all to end, as an owner of
// devices or windows may.
class inquiring_proc_t : public probe_proc_t {
public:
    using probe_proc_t::probe_proc_t;
    // Runs before the base destructor, so `name` can still be used here. The answers go into
    // statics because the object is gone when the test reads them.
    ~inquiring_proc_t() override
    {
        found_itself = process_get(name) != nullptr;
        listed_at_destruction = process_count();
        process_terminate_all();
    }
    // Both start values are the wrong answers, so the test fails if the destructor did not run.
    static inline bool found_itself = true;
    static inline unsigned listed_at_destruction = 0;
};

// The process must leave the list before its destructor runs, so only "other" is counted there.
// "other" comes later in the same frame and takes its first shutdown step in it, which brings it
// to LIFE_WAITING_LOCKS.
TEST_F(process_list, destructor_of_a_dead_process_no_longer_finds_it_listed)
{
    process_add(new inquiring_proc_t(0, "inquirer"), nullptr);
    add(10, "other");
    process_get("inquirer")->shutdown(false);
    for (int frame = 0; frame < 3; ++frame) process_frame();
    EXPECT_FALSE(inquiring_proc_t::found_itself);
    EXPECT_EQ(inquiring_proc_t::listed_at_destruction, 1u);
    EXPECT_EQ(process_get("other")->life_state, vprocess_t::LIFE_WAITING_LOCKS);  // asked from the destructor
}

// A lock on the child counts on its parent too, so neither gets past LIFE_WAITING_LOCKS however
// many frames run.
TEST_F(process_list, locked_child_keeps_its_parent_waiting)
{
    probe_proc_t* parent = add(0, "parent");
    probe_proc_t* child = add(0, "child", parent);
    child->lock();
    process_terminate_all();
    for (int frame = 0; frame < 5; ++frame) process_frame();
    EXPECT_EQ(parent->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_EQ(child->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_EQ(parent->lock_count, 1);

    // One unlock clears both counts. The next frame moves both to the dead state but still lists
    // them, and the one after deletes them.
    child->unlock();
    EXPECT_EQ(parent->lock_count, 0);
    EXPECT_EQ(process_frame(), 2u);  // both dead now
    EXPECT_EQ(process_frame(), 0u);
}

// The child takes over the dead parent's own parent. Its later locks must land on the grandparent,
// as a pointer left at the deleted process would be written through.
TEST_F(process_list, children_of_a_dead_process_move_to_its_parent)
{
    probe_proc_t* grandparent = add(0, "grandparent");
    probe_proc_t* parent = add(0, "parent", grandparent);
    probe_proc_t* child = add(0, "child", parent);
    parent->shutdown(false);
    for (int frame = 0; frame < 3; ++frame) process_frame();
    ASSERT_EQ(process_get("parent"), nullptr);
    EXPECT_EQ(child->parent, grandparent);
    child->lock();
    EXPECT_EQ(grandparent->lock_count, 1);
    child->unlock();
    EXPECT_EQ(grandparent->lock_count, 0);
}

// process_add has to carry the lock already held over to the parent; otherwise the unlock would
// take the parent's count to -1.
TEST_F(process_list, locks_held_before_adding_count_on_the_new_parent)
{
    probe_proc_t* parent = add(0, "parent");
    probe_proc_t* child = new probe_proc_t(0, "child");
    child->lock();
    process_add(child, parent);
    EXPECT_EQ(parent->lock_count, 1);
    child->unlock();
    EXPECT_EQ(parent->lock_count, 0);
}

// Sleep holds back the update and the handler, so `running_time` stays 0. The system step goes on,
// and as it drives the shutdown, a sleeping process can still end.
TEST_F(process_list, sleeping_process_gets_only_its_system_step)
{
    probe_proc_t* p = add(0, "p");
    EXPECT_EQ(process_sleep(p), p);
    process_frame();
    EXPECT_EQ(events, std::vector<std::string>{"p.system0"});
    EXPECT_EQ(p->running_time, 0.0);

    events.clear();
    process_terminate_all();
    while (process_frame() != 0) {
    }
    const std::vector<std::string> expected = {"p.system1", "p.system2", "p.system3", "p.deleted"};
    EXPECT_EQ(events, expected);
}

// Both calls hand back the process they were given, and null passes through as null.
TEST_F(process_list, wakeup_restores_update_and_handler)
{
    probe_proc_t* p = add(0, "p");
    process_sleep(p);
    EXPECT_EQ(process_wakeup(p), p);
    process_frame();
    EXPECT_EQ(handlers_run(), std::vector<std::string>{"p"});
    EXPECT_EQ(process_sleep(nullptr), nullptr);
    EXPECT_EQ(process_wakeup(nullptr), nullptr);
}

// "behind" has the spawner's priority and is placed straight after it, but the walk goes on with
// "middle", so it waits a frame. "further" at 1000 lies beyond "middle" and is reached in the same
// frame.
TEST_F(process_list, added_behind_the_running_process_runs_next_frame_further_down_this_frame)
{
    probe_proc_t* spawner = add(0, "spawner");
    add(500, "middle");
    spawner->on_handler = [](probe_proc_t* self) {
        // Spawns on the first run only; without this, every frame would add two more processes.
        if (self->other) return;
        self->other = new probe_proc_t(0, "behind");
        process_add(self->other, nullptr);
        process_add(new probe_proc_t(1000, "further"), nullptr);
    };
    process_frame();
    const std::vector<std::string> first = {"spawner", "middle", "further"};
    EXPECT_EQ(handlers_run(), first);

    events.clear();
    process_frame();
    const std::vector<std::string> second = {"spawner", "behind", "middle", "further"};
    EXPECT_EQ(handlers_run(), second);
}

// shutdown(true) runs the first system step at once, inside the handler, for both processes. Their
// regular turns in the same frame then give the second step, and "next" no longer gets its
// handler. The walk must still reach "last" in both frames, although the second one deletes the
// two before it.
TEST_F(process_list, process_ending_itself_and_the_next_one_does_not_break_the_walk)
{
    probe_proc_t* ender = add(0, "ender");
    probe_proc_t* next = add(0, "next");
    add(0, "last");
    ender->other = next;
    ender->on_handler = [](probe_proc_t* self) {
        self->shutdown(true);
        self->other->shutdown(true);
    };
    process_frame();
    const std::vector<std::string> expected = {
        "ender.handler", "ender.system1", "next.system1", "ender.system2",
        "next.system2",  "last.handler",  "last.system0"};
    EXPECT_EQ(events, expected);

    events.clear();
    EXPECT_EQ(process_frame(), 1u);  // both dead and deleted in their turns
    const std::vector<std::string> deleted = {"ender.system3", "ender.deleted", "next.system3",
                                              "next.deleted",  "last.handler",  "last.system0"};
    EXPECT_EQ(events, deleted);
}

TEST_F(process_list, terminate_all_from_a_handler_ends_the_run)
{
    probe_proc_t* p = add(-5, "terminator");
    add(0, "other");
    p->on_handler = [](probe_proc_t*) { process_terminate_all(); };
    // Counts the frames that leave processes listed: the two that return 2, but not the third,
    // which returns 0. The limit of 10 ends the loop if the shutdown gets stuck.
    unsigned frames = 0;
    while (process_frame() != 0 && frames < 10) ++frames;
    EXPECT_EQ(frames, 2u);
}

// Names are compared with their case, and a pid not yet given out finds nothing.
TEST_F(process_list, lookups_are_exact)
{
    probe_proc_t* mm = add(0, "mm");
    probe_proc_t* other = add(0, "other");
    EXPECT_EQ(process_get("mm"), mm);
    EXPECT_EQ(process_get("MM"), nullptr);
    EXPECT_EQ(process_get(nullptr), nullptr);
    EXPECT_EQ(process_pid_get(2), other);
    EXPECT_EQ(process_pid_get(3), nullptr);
}

// Each lock needs its unlock: a count left above zero would keep the process from ending in
// TearDown.
TEST_F(process_list, hw_and_mm_locks_reach_the_named_processes_that_exist)
{
    probe_proc_t* render = add(0, "__rend_proc");
    probe_proc_t* input = add(-1500, "__inp_proc");
    probe_proc_t* mm = add(0, "mm");
    process_hw_lock();
    process_mm_lock();
    EXPECT_EQ(render->lock_count, 1);
    EXPECT_EQ(input->lock_count, 1);
    EXPECT_EQ(mm->lock_count, 1);
    process_hw_unlock();
    process_mm_unlock();
    EXPECT_EQ(render->lock_count, 0);
    EXPECT_EQ(input->lock_count, 0);
    EXPECT_EQ(mm->lock_count, 0);
}

// Globals, as the hook is a plain function without captures.
int hook_calls = 0;
const void* hook_context = nullptr;

TEST_F(process_list, message_loop_hook_runs_once_a_frame_with_its_context)
{
    hook_calls = 0;
    static const int context = 7;
    process_register_message_loop(&context, [](const void* c) {
        ++hook_calls;
        hook_context = c;
    });
    process_frame();
    process_frame();
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(hook_context, &context);
}

// An active device that records its handler among the processes' events.
class probe_device_t : public hw_device_t {
public:
    probe_device_t() { state = STATE_ACTIVE; }
    void handler() override { events.push_back("device.handler"); }
};

// The hook comes before even a process of priority -1000, because priorities order only the
// processes among themselves.
TEST_F(process_list, device_handlers_run_after_the_clocks_before_the_hook_and_the_processes)
{
    add(-1000, "early");
    probe_device_t device;
    hw_device_insert(&device);
    process_register_message_loop(nullptr, [](const void*) { events.push_back("hook"); });
    process_frame();
    // The device lives on the stack, so it must leave the table before the test returns and
    // TearDown runs more frames.
    hw_device_remove(&device);
    const std::vector<std::string> order = {"device.handler", "hook", "early.handler", "early.system0"};
    EXPECT_EQ(events, order);
}

// A second init must not drop the listed processes; "p" stays and is ended by TearDown.
TEST_F(process_list, init_refuses_while_processes_are_listed)
{
    add(0, "p");
    capture_log_t log;
    EXPECT_FALSE(process_list_init());
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

TEST_F(process_list, update_receives_the_clamped_frame_step)
{
    probe_proc_t* p = add(0, "p");
    process_frame();
    EXPECT_EQ(p->last_delta, sys_get_lastdelta());
    EXPECT_LE(p->last_delta, 0.1);
}

// Reached from the handlers below, which cannot capture the test's locals.
unit_system_t* garbage_system = nullptr;
unsigned garbage_seen_by_later_process = 0;

// The observer has the later priority, so it runs after the producer within one frame. It must
// still see the one unit as garbage, and the count is 0 only once the frame is over.
TEST_F(process_list, unit_garbage_is_collected_after_every_process_has_run)
{
    unit_bank_t bank;
    unit_system_t units(bank);
    garbage_system = &units;
    probe_proc_t* producer = add(0, "producer");
    probe_proc_t* observer = add(10, "observer");
    producer->on_handler = [](probe_proc_t*) {
        unit_system_t::add_to_garbage(garbage_system->create_unit(unit_t::unit_descriptor));
    };
    observer->on_handler = [](probe_proc_t*) {
        garbage_seen_by_later_process = unit_system_t::get_garbage_count();
    };
    process_frame();
    EXPECT_EQ(garbage_seen_by_later_process, 1u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    // `units` ends with the test body, before TearDown runs further frames, so no handler may
    // reach it through `garbage_system` any more.
    producer->on_handler = nullptr;
}

}  // namespace
}  // namespace zelvo
