/*
 * Exercises the base process on its own, with no process list driving it: each test builds a
 * process, sets its public fields or calls one method, and reads the fields back. A probe subclass
 * stores the life state at each system() call, so a test can tell whether system() ran and in
 * which state. Tests that expect log output create a capture_log_t before the call under test and
 * then compare its entries.
 */
#include "zxshared/process/vprocess.h"

#include <gtest/gtest.h>

#include <string>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Records the life state seen by each system() call.
class probe_proc_t : public vprocess_t {
public:
    // The name matters: the expected log texts below begin with the prefix "[probe] ".
    probe_proc_t() : vprocess_t(0) { set_name("probe"); }
    void system() override { states.push_back(life_state); }
    std::vector<int> states;
};

TEST(vprocess, new_process_is_awake_running_unlocked_and_anonymous)
{
    vprocess_t p(-7);
    EXPECT_EQ(p.priority, -7);
    EXPECT_EQ(p.life_state, vprocess_t::LIFE_RUNNING);
    EXPECT_EQ(p.sleeping, 0);
    EXPECT_EQ(p.lock_count, 0);
    EXPECT_EQ(p.parent, nullptr);
    EXPECT_EQ(p.pid, 0);
    EXPECT_EQ(p.running_time, 0.0);
    EXPECT_EQ(p.last_delta, 0.0);
    EXPECT_STREQ(p.name, "anonymous");
}

// The limit itself is allowed: 0.5 is stored without a warning, while 0.50001 is stored as 0.5 and
// warns.
TEST(vprocess, update_clamps_deltas_above_half_a_second)
{
    struct case_t {
        double delta;
        double stored;
        bool warns;
    };
    const case_t cases[] = {{0.0, 0.0, false}, {0.1, 0.1, false}, {0.5, 0.5, false},
                            {0.50001, 0.5, true}, {0.7, 0.5, true}, {100.0, 0.5, true}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.delta);
        probe_proc_t p;
        // Starting from 1.0 shows that update() adds the clamped delta to the running time: a
        // delta of 0.7 must give 1.5, neither 0.5 nor 1.7.
        p.running_time = 1.0;
        capture_log_t log;
        p.update(c.delta);
        EXPECT_DOUBLE_EQ(p.last_delta, c.stored);
        EXPECT_DOUBLE_EQ(p.running_time, 1.0 + c.stored);
        // The name is expected twice, once as the log prefix and once inside the warning's own
        // text.
        EXPECT_EQ(log.contains("[probe] Process-level time clamping in effect (probe)",
                               message_t::TYPE_WARNING),
                  c.warns);
        EXPECT_EQ(log.count(), c.warns ? 1u : 0u);
    }
}

TEST(vprocess, name_is_cut_to_127_characters)
{
    vprocess_t p(0);
    const std::string long_name(200, 'n');
    p.set_name(long_name.c_str());
    EXPECT_EQ(std::string(p.name), long_name.substr(0, 127));
    // A null name empties the buffer; it does not bring back "anonymous".
    p.set_name(nullptr);
    EXPECT_STREQ(p.name, "");
}

TEST(vprocess, shutdown_later_does_not_run_system)
{
    probe_proc_t p;
    p.shutdown(false);
    EXPECT_EQ(p.life_state, vprocess_t::LIFE_SHUTDOWN);
    EXPECT_TRUE(p.states.empty());
}

// The probe's system() only records, so the step from LIFE_SHUTDOWN to LIFE_WAITING_LOCKS has to
// be made by shutdown() after that call.
TEST(vprocess, shutdown_now_runs_system_once_in_state_1_and_leaves_state_2)
{
    probe_proc_t p;
    p.shutdown(true);
    EXPECT_EQ(p.states, std::vector<int>{vprocess_t::LIFE_SHUTDOWN});
    EXPECT_EQ(p.life_state, vprocess_t::LIFE_WAITING_LOCKS);
}

TEST(vprocess, repeated_shutdown_never_moves_the_state_back)
{
    const int states[] = {vprocess_t::LIFE_WAITING_LOCKS, vprocess_t::LIFE_DEAD};
    for (int state : states) {
        SCOPED_TRACE(state);
        for (bool now : {false, true}) {
            probe_proc_t p;
            p.life_state = state;
            p.shutdown(now);
            EXPECT_EQ(p.life_state, state);
            EXPECT_TRUE(p.states.empty());
        }
    }
    // A process still in LIFE_SHUTDOWN can be pushed on: the deferred request runs nothing, and
    // the immediate one that follows runs system() once.
    probe_proc_t requested;
    requested.shutdown(false);
    requested.shutdown(true);
    EXPECT_EQ(requested.states, std::vector<int>{vprocess_t::LIFE_SHUTDOWN});
    EXPECT_EQ(requested.life_state, vprocess_t::LIFE_WAITING_LOCKS);
}

// A chain of three: grandparent <- parent <- child.
class vprocess_chain : public testing::Test {
protected:
    vprocess_chain()
    {
        parent.parent = &grandparent;
        child.parent = &parent;
    }
    vprocess_t grandparent{0};
    vprocess_t parent{0};
    vprocess_t child{0};
};

// Counts for child, parent and grandparent go 1/1/1 after child.lock(), 1/2/2 after parent.lock()
// and 0/1/1 after child.unlock().
TEST_F(vprocess_chain, lock_counts_on_the_process_and_every_ancestor)
{
    child.lock();
    parent.lock();
    EXPECT_EQ(child.lock_count, 1);
    EXPECT_EQ(parent.lock_count, 2);
    EXPECT_EQ(grandparent.lock_count, 2);
    child.unlock();
    EXPECT_EQ(child.lock_count, 0);
    EXPECT_EQ(parent.lock_count, 1);
    EXPECT_EQ(grandparent.lock_count, 1);
}

TEST_F(vprocess_chain, unlock_without_a_lock_is_refused)
{
    // This gives both ancestors a count of 1, so a refused unlock that still climbed the chain
    // would show up as 0 there.
    parent.lock();
    capture_log_t log;
    child.unlock();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_EQ(child.lock_count, 0);
    EXPECT_EQ(parent.lock_count, 1);
    EXPECT_EQ(grandparent.lock_count, 1);
}

TEST(vprocess, log_functions_prefix_the_name_and_keep_the_level)
{
    probe_proc_t p;
    capture_log_t log;
    p.message("m %d", 1);
    p.warning("w %s", "x");
    p.error("e");
    p.verbose("v");
    ASSERT_EQ(log.entries.size(), 4u);
    EXPECT_EQ(log.entries[0].text, "[probe] m 1");
    EXPECT_EQ(log.entries[0].type, message_t::TYPE_MESSAGE);
    EXPECT_EQ(log.entries[1].text, "[probe] w x");
    EXPECT_EQ(log.entries[1].type, message_t::TYPE_WARNING);
    EXPECT_EQ(log.entries[2].text, "[probe] e");
    EXPECT_EQ(log.entries[2].type, message_t::TYPE_ERROR);
    EXPECT_EQ(log.entries[3].text, "[probe] v");
    EXPECT_EQ(log.entries[3].type, message_t::TYPE_VERBOSE);
}

// The prefix shares the buffer with the text: "[probe] " takes 8 characters and the terminator
// one, so LOG_BUFFER_SIZE - 9 of the 20000 letters remain.
TEST(vprocess, long_log_text_is_cut_to_the_buffer)
{
    probe_proc_t p;
    const std::string text(20000, 't');
    capture_log_t log;
    p.message("%s", text.c_str());
    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& logged = log.entries[0].text;
    EXPECT_EQ(logged.size(), vprocess_t::LOG_BUFFER_SIZE - 1);
    EXPECT_EQ(logged.substr(0, 8), "[probe] ");
    EXPECT_EQ(logged.find_first_not_of('t', 8), std::string::npos);
}

}  // namespace
}  // namespace zelvo
