/*
 * Checks how messages reach handlers: type and text, length, order, the limit of the registry, and
 * changes made to it during a dispatch. Handlers join when constructed and leave when destroyed,
 * so the order of local declarations is the order of delivery. The last tests cover failed checks,
 * which log and return, and the access to errno.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zxcore/log/message.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

// Records the order in which handlers see messages.
struct ordered_handler_t : message_handler_t {
    // Only the pointer is kept, so the vector has to outlive the handler; the test declares it
    // first.
    ordered_handler_t(std::vector<std::string>* seen, std::string name) : seen(seen), name(std::move(name)) {}
    void process_message(const string& text, message_t::type_t) override { seen->push_back(name + ":" + text.c_str()); }
    std::vector<std::string>* seen;
    std::string name;
};

// Unregisters another handler when it receives a message.
struct unregistering_handler_t : message_handler_t {
    void process_message(const string&, message_t::type_t) override
    {
        if (victim) message_handler_unregister(victim);
        // Cleared after use, so later messages unregister nothing more.
        victim = nullptr;
    }
    message_handler_t* victim = nullptr;
};

}  // namespace

TEST(messages, each_function_sends_its_type_with_the_formatted_text)
{
    capture_log_t log;
    message("m %d", 1);
    warning("w %s", "x");
    verbose("v");
    error("e %u", 3u);
    // An assertion that stops the test, because the lines below index the entries.
    ASSERT_EQ(log.entries.size(), 4u);
    EXPECT_EQ(log.entries[0].text, "m 1");
    EXPECT_EQ(log.entries[0].type, message_t::TYPE_MESSAGE);
    EXPECT_EQ(log.entries[1].type, message_t::TYPE_WARNING);
    EXPECT_EQ(log.entries[2].type, message_t::TYPE_VERBOSE);
    EXPECT_EQ(log.entries[3].text, "e 3");
    EXPECT_EQ(log.entries[3].type, message_t::TYPE_ERROR);
}

TEST(messages, have_no_length_limit)
{
    capture_log_t log;
    // Long enough that a fixed-size line buffer would show up as a cut text.
    const std::string big(20000, 'q');
    message("%s", big.c_str());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, big);
}

TEST(messages, reach_handlers_in_registration_order)
{
    std::vector<std::string> seen;
    // Declarators in one statement are constructed from left to right, which fixes the
    // registration order as a, b, c.
    ordered_handler_t a(&seen, "a"), b(&seen, "b"), c(&seen, "c");
    message("x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:x", "b:x", "c:x"}));
}

TEST(messages, registry_holds_eight_handlers_and_refuses_a_ninth)
{
    std::vector<std::unique_ptr<capture_log_t>> handlers;
    // These eight fill the table only if it is empty when the test starts; a handler left over
    // from elsewhere would cause the refusal here, before the capture begins.
    for (int i = 0; i < 8; ++i) handlers.push_back(std::make_unique<capture_log_t>());
    // The refusal is reported once per process, so this capture relies on no earlier refusal in
    // the same run.
    testing::internal::CaptureStderr();
    auto ninth = std::make_unique<capture_log_t>();
    const std::string refusal = testing::internal::GetCapturedStderr();
    EXPECT_NE(refusal.find("refused"), std::string::npos);

    message("hello");
    EXPECT_EQ(ninth->count(), 0u);
    for (auto& h : handlers) EXPECT_EQ(h->count(), 1u);

    ninth.reset();  // unregistering a handler that is not registered changes nothing
    message("again");
    for (auto& h : handlers) EXPECT_EQ(h->count(), 2u);
}

TEST(messages, a_handler_removed_during_dispatch_does_not_hide_the_next_one)
{
    unregistering_handler_t remover;
    capture_log_t victim;
    capture_log_t after;
    remover.victim = &remover;  // it removes itself: the next handlers still get the message
    message("first");
    // Removing slot 0 moves this handler from slot 1 to slot 0 while the cursor stands at 1.
    // Without the cursor stepping back to 0, the message would skip it.
    EXPECT_EQ(victim.count(), 1u);
    EXPECT_EQ(after.count(), 1u);
}

TEST(messages, a_handler_registered_during_dispatch_gets_the_message_too)
{
    struct registering_handler_t : message_handler_t {
        void process_message(const string&, message_t::type_t) override
        {
            // The new handler takes slot 1 while the cursor is at 1 and the count rises from 1 to
            // 2, so the running loop goes on to it.
            if (!late) late = std::make_unique<capture_log_t>();
        }
        std::unique_ptr<capture_log_t> late;
    } registering;
    message("hello");
    ASSERT_TRUE(registering.late);
    EXPECT_EQ(registering.late->count(), 1u);
}

TEST(failed_checks, use_their_formats_and_return)
{
    capture_log_t log;
    v_assert_fail("x > 0", "src/a.cpp", 12, "fn");
    v_abort_fail("bounds check failed", "src/b.cpp", 7, "unknown fn");
    // Holds the number of the line directly below, so the check must stay on the very next line.
    const unsigned line = __LINE__ + 1;
    V_ASSERT(1 + 1 == 3);
    // Reaching a count of 3 also shows that all three checks returned to the test.
    ASSERT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_EQ(log.entries[0].text, "src/a.cpp:12: fn: Assertion `x > 0' failed.");
    EXPECT_EQ(log.entries[1].text, "src/b.cpp:7: unknown fn: bounds check failed");
    // The build's own folder never reaches the log: the source is named from the project's top.
    EXPECT_EQ(log.entries[2].text, "zxcore/log/tests/message_test.cpp:" + std::to_string(line) +
                                       ": TestBody: Assertion `1 + 1 == 3' failed.");
}

TEST(failed_checks, errno_and_its_text)
{
    *v_errno_addr() = 2;
    EXPECT_EQ(errno, 2);
    // The wording differs between platforms, so no particular text is expected.
    EXPECT_STRNE(v_strerror(2), "");
}
