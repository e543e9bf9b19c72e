// The device table: insertion with detection, removal, the hw_ operations and the
// per-frame handlers, with test devices that record what the host asks of them.
#include "host/hw_device_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// A device that answers detect as told, starts when init is allowed to, and records every
// call with the state it found: "detect@2 init@2 handler@0 ...". Its suspend and revive
// leave the state alone, so the test sees what the host sets.
class test_device_t : public hw_device_t {
public:
    // The defaults give a device that is present and starts, so a test names only what it wants to
    // go wrong. The kind is set to KIND_INPUT here, and the lifecycle test checks that no
    // operation changes it.
    explicit test_device_t(const char* device_name, bool present = true, bool starts = true)
        : present_(present), starts_(starts)
    {
        name = device_name;
        kind = KIND_INPUT;
    }

    bool detect() override
    {
        record("detect");
        return present_;
    }
    bool init() override
    {
        // Recorded first, so the entry shows the state on entry: a successful start reads init@2
        // although the state is 0 afterwards.
        record("init");
        if (starts_) state = STATE_ACTIVE;
        return starts_;
    }
    void shutdown() override
    {
        // The base shutdown runs after the record; recorded later, the entry could show the state
        // it leaves instead of the one it found.
        record("shutdown");
        hw_device_t::shutdown();
    }
    void suspend() override { record("suspend"); }
    void revive() override { record("revive"); }
    void handler() override
    {
        record("handler");
        // The hook comes last and may take the device out of the table; the object itself stays
        // alive, as the fixture owns it.
        if (on_handler) on_handler(this);
    }

    std::string calls;
    void (*on_handler)(test_device_t* self) = nullptr;

private:
    // Appends to one string, so calls holds the whole history of the device in order, with the
    // state as its number: 0 active, 1 suspended, 2 shut down.
    void record(const char* call)
    {
        if (!calls.empty()) calls += ' ';
        calls += std::string(call) + "@" + std::to_string(state);
    }

    bool present_;
    bool starts_;
};

// An empty table at the start; whatever a test inserted is removed afterwards.
class hw_device_table : public testing::Test {
protected:
    // The table is shared by the whole process, so a device left over from an earlier test would
    // upset the indexes and counts here.
    void SetUp() override { ASSERT_EQ(hw_device_count(), 0); }
    // Removing index 0 until the count is 0 works because each removal moves the last device into
    // the gap. It happens before devices_ is destroyed, so the table lets go of the test devices
    // while they still exist.
    void TearDown() override
    {
        while (hw_device_count() > 0) hw_device_remove(hw_device_get(0));
    }

    // The fixture keeps the device; the returned pointer stays valid as devices_ grows, since only
    // the unique_ptr moves, not the device.
    test_device_t* make(const char* name, bool present = true, bool starts = true)
    {
        devices_.push_back(std::make_unique<test_device_t>(name, present, starts));
        return devices_.back().get();
    }

    std::vector<std::unique_ptr<test_device_t>> devices_;
};

TEST_F(hw_device_table, lifecycle_through_the_hw_operations_and_frames)
{
    enum op_t { INSERT, INIT, FRAME, SUSPEND, REVIVE, SHUTDOWN, REMOVE };
    struct step_t {
        op_t op;
        int result;  // what insert, init and remove answer; -1 for the others
        int state;
        const char* calls;
    };
    // The calls add up from row to row, so a row that repeats the string of the one before shows
    // that the step reached no recorded method of the device. The frames after INSERT, SUSPEND,
    // SHUTDOWN and REMOVE are such rows.
    const step_t steps[] = {
        {INSERT, 1, 2, "detect@2"},
        {FRAME, -1, 2, "detect@2"},  // shut down: no handler
        {INIT, 1, 0, "detect@2 init@2"},
        {FRAME, -1, 0, "detect@2 init@2 handler@0"},
        {SUSPEND, -1, 1, "detect@2 init@2 handler@0 suspend@0"},  // state set after the operation
        {FRAME, -1, 1, "detect@2 init@2 handler@0 suspend@0"},
        {FRAME, -1, 1, "detect@2 init@2 handler@0 suspend@0"},
        {REVIVE, -1, 0, "detect@2 init@2 handler@0 suspend@0 revive@1"},
        {FRAME, -1, 0, "detect@2 init@2 handler@0 suspend@0 revive@1 handler@0"},
        {SHUTDOWN, -1, 2, "detect@2 init@2 handler@0 suspend@0 revive@1 handler@0 shutdown@0"},
        {FRAME, -1, 2, "detect@2 init@2 handler@0 suspend@0 revive@1 handler@0 shutdown@0"},
        {REMOVE, 0, 2, "detect@2 init@2 handler@0 suspend@0 revive@1 handler@0 shutdown@0"},
        {FRAME, -1, 2, "detect@2 init@2 handler@0 suspend@0 revive@1 handler@0 shutdown@0"},
    };
    test_device_t* device = make("pad");
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const step_t& s = steps[i];
        int result = -1;
        switch (s.op) {
        case INSERT: result = hw_device_insert(device); break;
        case INIT: result = hw_init(device) ? 1 : 0; break;
        case FRAME: hw_handle_devices(); break;
        case SUSPEND: hw_suspend(device); break;
        case REVIVE: hw_revive(device); break;
        case SHUTDOWN: hw_shutdown(device); break;
        case REMOVE: result = hw_device_remove(device); break;
        }
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(device->state, s.state);
        EXPECT_EQ(device->calls, s.calls);
        EXPECT_TRUE(device->detected);
        EXPECT_EQ(device->kind, hw_device_t::KIND_INPUT);
    }
    EXPECT_EQ(hw_device_count(), 0);
}

TEST_F(hw_device_table, undetected_devices_are_inserted_with_a_warning_naming_them)
{
    capture_log_t log;
    test_device_t* absent = make("wheel", false);
    hw_device_t base;  // the base detects nothing, has no name and never starts
    EXPECT_EQ(hw_device_insert(absent), 1);
    EXPECT_EQ(hw_device_insert(&base), 2);
    EXPECT_FALSE(absent->detected);
    EXPECT_FALSE(base.detected);
    EXPECT_EQ(hw_device_get(0), absent);
    EXPECT_EQ(hw_device_get(1), &base);
    ASSERT_EQ(log.count(message_t::TYPE_WARNING), 2u);
    EXPECT_EQ(log.entries[0].text, "[hw] device wheel not detected...");
    EXPECT_EQ(log.entries[1].text, "[hw] device (null) not detected...");

    EXPECT_FALSE(hw_init(&base));
    // Neither device is active, so the frame calls no handler: absent still has only its detect
    // entry.
    hw_handle_devices();
    EXPECT_EQ(base.state, hw_device_t::STATE_SHUT_DOWN);
    EXPECT_EQ(absent->calls, "detect@2");
}

TEST_F(hw_device_table, removal_moves_the_last_device_into_the_gap)
{
    test_device_t* first = make("first");
    test_device_t* second = make("second");
    test_device_t* third = make("third");
    test_device_t* outside = make("outside");
    for (test_device_t* d : {first, second, third}) hw_device_insert(d);

    EXPECT_EQ(hw_device_remove(outside), 3);  // not in the table: the count
    EXPECT_EQ(hw_device_remove(nullptr), 3);
    EXPECT_EQ(hw_device_count(), 3);

    // The answer is the index the device had. With first gone from 0, third moves from 2 to 0 and
    // second keeps index 1.
    EXPECT_EQ(hw_device_remove(first), 0);
    EXPECT_EQ(hw_device_count(), 2);
    EXPECT_EQ(hw_device_get(0), third);
    EXPECT_EQ(hw_device_get(1), second);
    // The device is no longer found, so the answer is the count, now 2.
    EXPECT_EQ(hw_device_remove(first), 2);  // gone already
}

TEST_F(hw_device_table, get_answers_null_outside_the_table)
{
    EXPECT_EQ(hw_device_get(0), nullptr);
    test_device_t* a = make("a");
    test_device_t* b = make("b");
    hw_device_insert(a);
    hw_device_insert(b);
    const struct {
        // With two devices in the table, 2 is the first index outside, although it is well below
        // HW_MAX_DEVICES.
        int index;
        hw_device_t* device;
    } cases[] = {{-1, nullptr}, {0, a}, {1, b}, {2, nullptr}, {HW_MAX_DEVICES, nullptr}, {-1000, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(hw_device_get(c.index), c.device);
    }
}

TEST_F(hw_device_table, a_full_table_refuses_the_next_device_unasked)
{
    std::vector<std::string> names;
    // All names exist before the first c_str is taken, because a vector that grows moves its
    // strings and can leave earlier pointers dangling.
    for (int i = 0; i < HW_MAX_DEVICES; ++i) names.push_back("dev" + std::to_string(i));
    for (int i = 0; i < HW_MAX_DEVICES; ++i) ASSERT_EQ(hw_device_insert(make(names[i].c_str())), i + 1);

    capture_log_t log;
    test_device_t* extra = make("one_too_many");
    EXPECT_EQ(hw_device_insert(extra), HW_MAX_DEVICES);
    EXPECT_EQ(hw_device_count(), HW_MAX_DEVICES);
    EXPECT_EQ(extra->calls, "");  // not even detected
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[hw] device table full (32 devices) - device one_too_many not inserted"));
    EXPECT_EQ(hw_device_get(HW_MAX_DEVICES), nullptr);

    // Device 31 moves to index 5 and the count drops to 31, so extra goes into index 31, the last
    // one, and the count is 32 again.
    hw_device_remove(hw_device_get(5));  // room again
    EXPECT_EQ(hw_device_insert(extra), HW_MAX_DEVICES);
    EXPECT_EQ(hw_device_get(HW_MAX_DEVICES - 1), extra);
}

TEST_F(hw_device_table, only_active_devices_are_handled_in_table_order)
{
    std::string order;
    // on_handler is a plain function pointer, so its lambda cannot capture; a static pointer gives
    // it the way to the local string.
    static std::string* seen;
    seen = &order;
    const struct {
        const char* name;
        void (*prepare)(hw_device_t*);
    } cases[] = {
        {"active1", [](hw_device_t* d) { hw_init(d); }},
        {"never_started", [](hw_device_t*) {}},
        {"suspended", [](hw_device_t* d) { hw_init(d); hw_suspend(d); }},
        {"stopped", [](hw_device_t* d) { hw_init(d); hw_shutdown(d); }},
        {"active2", [](hw_device_t* d) { hw_init(d); }},
        {"revived", [](hw_device_t* d) { hw_suspend(d); hw_revive(d); }},  // active without init
    };
    for (const auto& c : cases) {
        test_device_t* d = make(c.name);
        d->on_handler = [](test_device_t* self) { *seen += std::string(self->name) + " "; };
        hw_device_insert(d);
        c.prepare(d);
    }
    // Two frames, so the expected names come twice: a handler call leaves a device active.
    hw_handle_devices();
    hw_handle_devices();
    EXPECT_EQ(order, "active1 active2 revived active1 active2 revived ");
}

TEST_F(hw_device_table, a_handler_that_removes_its_device_does_not_skip_the_next)
{
    test_device_t* leaving = make("leaving");
    test_device_t* middle = make("middle");
    test_device_t* last = make("last");
    // The device that leaves is at index 0 and last is at 2, so last moves to 0 during the frame.
    // A loop that simply went on to index 1 would run middle and miss last; the single handler@0
    // of each device also rules out a second call.
    leaving->on_handler = [](test_device_t* self) { hw_device_remove(self); };
    for (test_device_t* d : {leaving, middle, last}) {
        hw_device_insert(d);
        hw_init(d);
    }
    hw_handle_devices();  // "last" takes the place of "leaving" and still runs
    EXPECT_EQ(leaving->calls, "detect@2 init@2 handler@0");
    EXPECT_EQ(middle->calls, "detect@2 init@2 handler@0");
    EXPECT_EQ(last->calls, "detect@2 init@2 handler@0");
    EXPECT_EQ(hw_device_count(), 2);
}

TEST_F(hw_device_table, null_devices_are_refused_with_an_error)
{
    capture_log_t log;
    EXPECT_EQ(hw_device_insert(nullptr), 0);
    EXPECT_FALSE(hw_init(nullptr));
    hw_shutdown(nullptr);
    hw_suspend(nullptr);
    hw_revive(nullptr);
    EXPECT_EQ(hw_device_count(), 0);
    // One error for each of the five calls; the insertion answers 0, the unchanged count.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 5u);
    EXPECT_TRUE(log.contains("[hw] hw_suspend: no device given"));
}

}  // namespace
}  // namespace zelvo
