/*
 * Checks the growable and the fixed-capacity array through their shared interface: growth, failed
 * allocation, bounds reports, removal and element lifetimes. Allocations are counted or refused by
 * a vector_hook_t, which sees only what happens after it is constructed, so its place within a
 * test matters. Reports are read back through capture_log_t and mostly compared as whole texts.
 * Element lifetimes are followed with tracked_t, whose counters are static and therefore shared by
 * the tests that use it; the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/arrays/arrays_fixed.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

// Compared as a whole, including the path and the number in it, so a change to either in the
// logged report fails the tests that use this text.
const char* const index_overflow_text =
    "collections/arrays/arrays_base_impl.h:1261: unknown fn: [array_t] boundary check failed - index overflow";

// An element that records its constructions and destructions, so that tests see every
// element destroyed exactly once and in which order.
struct tracked_t {
    static inline std::vector<int> destroyed;
    static inline int alive = 0;

    tracked_t() : value(0) { ++alive; }
    explicit tracked_t(int v) : value(v) { ++alive; }
    // Declaring the copy constructor suppresses the implicit move constructor, so moving an
    // element also lands here and counts as one more live object until its source is destroyed.
    tracked_t(const tracked_t& other) : value(other.value) { ++alive; }
    tracked_t& operator=(const tracked_t& other) = default;
    ~tracked_t()
    {
        // Temporaries are recorded as well, which is why tests clear this list just before the
        // step they measure.
        destroyed.push_back(value);
        --alive;
    }
    int value;
};

class tracked_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tracked_t::destroyed.clear();
        tracked_t::alive = 0;
    }
    // Runs after the test body has returned and its local arrays are gone, so a value above 0
    // means a leaked element and one below 0 a double destruction.
    void TearDown() override { EXPECT_EQ(tracked_t::alive, 0); }
};

std::vector<int> values_of(const array_t<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

}  // namespace

TEST(array_dyn, capacity_grows_by_twice_plus_two)
{
    array_dyn_t<int> array;
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.get_capacity(), 0u);
    // Entry i is the capacity after i + 1 appends: a full block of 2 becomes 2 * 2 + 2 = 6, then
    // 14, then 30 at the fifteenth append.
    const unsigned expected[] = {2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30};
    for (unsigned i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(array.append(int(i)), nullptr);
        EXPECT_EQ(array.get_capacity(), expected[i]);
        EXPECT_EQ(array.count, i + 1);
    }
    for (unsigned i = 0; i < array.count; ++i) EXPECT_EQ(array[i], int(i));
}

TEST(array_dyn, reserve_jumps_the_sequence_to_cover_the_request)
{
    array_dyn_t<int> array;
    // From 0 the sequence runs 2, 6, 14, and 14 is the first capacity that holds 7.
    array.reserve(7);
    EXPECT_EQ(array.get_capacity(), 14u);
    array.reserve(3);  // never shrinks
    EXPECT_EQ(array.get_capacity(), 14u);
}

TEST(array_dyn, resize_to_the_count_changes_nothing_and_growth_within_capacity_keeps_the_block)
{
    array_dyn_t<int> array;
    ASSERT_TRUE(array.resize(3));
    EXPECT_EQ(values_of(array), (std::vector<int>{0, 0, 0}));
    array[1] = 7;
    int* block = array.data;
    const unsigned capacity = array.get_capacity();
    // Installed after the first resize, so the block obtained there is not counted.
    test::vector_hook_t hook;
    EXPECT_TRUE(array.resize(3));
    EXPECT_TRUE(array.resize(capacity));
    EXPECT_EQ(hook.allocations, 0);
    EXPECT_EQ(array.data, block);
    EXPECT_EQ(array[1], 7);
    // Elements added by growing within the capacity must read as 0 too, not as whatever the block
    // held.
    EXPECT_EQ(array[capacity - 1], 0);
}

TEST(array_dyn, compact_moves_into_a_block_of_the_same_capacity)
{
    array_dyn_t<int> array;
    for (int i = 0; i < 5; ++i) array.append(i);
    const unsigned capacity = array.get_capacity();
    test::vector_hook_t hook;
    array.compact();
    // Exactly one allocation shows that the elements really moved, although capacity and contents
    // look the same afterwards.
    EXPECT_EQ(hook.allocations, 1);
    EXPECT_EQ(array.get_capacity(), capacity);
    EXPECT_EQ(values_of(array), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(array_dyn, failed_growth_leaves_the_array_as_it_was)
{
    array_dyn_t<int> array;
    array.append(1);
    array.append(2);
    int* block = array.data;
    // Refuses every allocation from here on. Two elements fill the capacity of 2, so both the
    // append and the resize need a new block and must fail.
    test::vector_hook_t hook(0);
    EXPECT_EQ(array.append(3), nullptr);
    EXPECT_FALSE(array.resize(10));
    EXPECT_EQ(array.data, block);
    EXPECT_EQ(array.get_capacity(), 2u);
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 2}));
}

TEST(array_dyn, failed_assignment_reports_and_leaves_the_array_empty)
{
    array_dyn_t<int> source;
    for (int i = 0; i < 20; ++i) source.append(i);
    array_dyn_t<int> target;
    target.append(99);
    capture_log_t log;
    {
        // Only one refusal: the log allocates through the same hook, and refusing more could lose
        // the text checked below. The 20 elements cannot fit the target's capacity of 2, so the
        // refused allocation is the assignment's own.
        test::vector_hook_t hook(0, 1);
        target = source;
    }
    EXPECT_EQ(target.count, 0u);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.entries[0].type, message_t::TYPE_ERROR);
    EXPECT_EQ(log.entries[0].text,
              "collections/arrays/arrays_dyn.h:96: unknown fn: "
              "Failed to allocate enough elements to accomodate elements of rhs array.");

    target = source;
    EXPECT_EQ(values_of(target), values_of(source));
    // Self-assignment must not empty the array before copying from it.
    target = target;
    EXPECT_EQ(target.count, 20u);
}

TEST(array_checks, index_overflow_is_reported_and_touches_no_element)
{
    array_dyn_t<int> empty;
    array_dyn_t<int> array;
    for (int i = 1; i <= 3; ++i) array.append(i);
    const array_dyn_t<int>& read_only = array;

    struct case_t {
        const char* name;
        array_t<int>* target;
        unsigned index;
    };
    // The all-bits-set index would wrap to 0 if a check added 1 before comparing. The empty array
    // has no block at all, so the reference it returns has to come from somewhere else.
    const case_t cases[] = {
        {"at the count", &array, 3},
        {"far past the count", &array, 1000000},
        {"all bits set", &array, ~0u},
        {"empty array without a block", &empty, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        capture_log_t log;
        int& scratch = (*c.target)[c.index];
        // For the empty array begin equals end, so no address counts as inside.
        EXPECT_FALSE(&scratch >= c.target->begin() && &scratch < c.target->end());
        scratch = 12345;  // lands nowhere
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.entries[0].type, message_t::TYPE_ERROR);
        EXPECT_EQ(log.entries[0].text, index_overflow_text);
    }
    capture_log_t log;
    // The read through a const array gives 0 even though the loop wrote 12345 through the
    // references it got for bad indexes.
    EXPECT_EQ(read_only[3], 0);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_EQ(values_of(array), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(array[2], 3);
    // The count stays at 1 because the valid index just before reports nothing.
    EXPECT_EQ(log.count(), 1u);
}

TEST(array_checks, iterator_checks_report_underflow_and_overflow)
{
    array_dyn_t<int*> array;
    int a = 0, b = 0;
    array.append(&a);
    array.append(&b);
    capture_log_t log;
    EXPECT_TRUE(array.check_iterator(array.begin()));
    EXPECT_TRUE(array.check_iterator(array.begin() + 1));
    EXPECT_EQ(log.count(), 0u);
    EXPECT_FALSE(array.check_iterator(array.begin() - 1));
    EXPECT_FALSE(array.check_iterator(array.end()));
    ASSERT_EQ(log.count(), 2u);
    EXPECT_EQ(log.entries[0].text,
              "collections/arrays/arrays_base_impl.h:1277: unknown fn: [array_t] boundary check failed - iterator underflow");
    EXPECT_EQ(log.entries[1].text,
              "collections/arrays/arrays_base_impl.h:1281: unknown fn: [array_t] boundary check failed - iterator overflow");
}

TEST(array_remove, returns_the_position_before_so_that_advancing_visits_the_next)
{
    array_dyn_t<int> array;
    for (int i = 10; i <= 50; i += 10) array.append(i);

    int* position = array.remove(0);
    // Removing the first element gives the position one before the block; it is only compared and
    // advanced, never read.
    EXPECT_EQ(position, array.data - 1);
    ++position;
    EXPECT_EQ(*position, 20);

    // The array is now 20, 30, 40, 50, so index 2 is 40; the result points at 30 and advancing
    // reaches 50.
    position = array.remove(2);  // 40
    EXPECT_EQ(position, array.data + 1);
    EXPECT_EQ(*++position, 50);
    EXPECT_EQ(values_of(array), (std::vector<int>{20, 30, 50}));

    // An iteration that removes the even tens while walking.
    array_dyn_t<int> walk;
    for (int i = 1; i <= 6; ++i) walk.append(i);
    for (int* it = walk.begin(); it != walk.end(); ++it) {
        // Taking the returned position keeps the walk in step: removing 2 at index 1 gives index
        // 0, and the loop's increment then lands on 3, which has moved to index 1. The end is read
        // again on each pass, so removing the final 6 also ends the loop properly.
        if (*it % 2 == 0) it = walk.remove(unsigned(it - walk.begin()));
    }
    EXPECT_EQ(values_of(walk), (std::vector<int>{1, 3, 5}));
}

TEST(array_remove, a_bad_index_is_reported_and_removes_nothing)
{
    array_dyn_t<int> array;
    array.append(1);
    capture_log_t log;
    // Null marks the refused removal and differs from the position before the first element that a
    // valid remove(0) gives.
    EXPECT_EQ(array.remove(1), nullptr);
    EXPECT_TRUE(log.contains(index_overflow_text, message_t::TYPE_ERROR));
    EXPECT_EQ(values_of(array), (std::vector<int>{1}));
    array_dyn_t<int> empty;
    EXPECT_EQ(empty.remove(0), nullptr);
    EXPECT_EQ(empty.count, 0u);
}

TEST_F(tracked_fixture, shrinking_and_clear_destroy_the_last_element_first)
{
    array_dyn_t<tracked_t> array;
    for (int i = 1; i <= 5; ++i) array.append(tracked_t(i));
    // Drops the entries left by the appended temporaries and by growth, leaving only what resize
    // destroys.
    tracked_t::destroyed.clear();
    ASSERT_TRUE(array.resize(2));
    EXPECT_EQ(tracked_t::destroyed, (std::vector<int>{5, 4, 3}));
    tracked_t::destroyed.clear();
    array.clear();
    EXPECT_EQ(tracked_t::destroyed, (std::vector<int>{2, 1}));
    // Five appends took the capacity through 2 to 6, and clear destroys the elements but keeps the
    // block.
    EXPECT_EQ(array.get_capacity(), 6u);
    EXPECT_EQ(tracked_t::alive, 0);
}

TEST_F(tracked_fixture, growth_moves_every_element_once_and_removal_keeps_order)
{
    array_dyn_t<tracked_t> array;
    for (int i = 0; i < 40; ++i) array.append(tracked_t(i));
    // Growing to 40 elements replaces the block several times; exactly 40 live objects means each
    // old copy was destroyed after its move.
    EXPECT_EQ(tracked_t::alive, 40);
    array.remove(0);
    array.remove(19);
    EXPECT_EQ(tracked_t::alive, 38);
    // After remove(0) index 19 holds 20, which the second removal takes out. Index 18 therefore
    // holds 19 and index 19 holds 21, hence the shift from i + 1 to i + 2.
    for (unsigned i = 0; i < array.count; ++i) EXPECT_EQ(array[i].value, int(i < 19 ? i + 1 : i + 2));
}

TEST_F(tracked_fixture, assignment_destroys_the_old_elements_and_copies_the_others)
{
    array_dyn_t<tracked_t> target;
    for (int i = 1; i <= 5; ++i) target.append(tracked_t(i));
    array_fixed_t<tracked_t, 4> source;
    for (int i = 10; i <= 12; ++i) source.append(tracked_t(i));
    tracked_t::destroyed.clear();
    target = source;
    ASSERT_EQ(target.count, 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(target[i].value, int(10 + i));
    // Three copies in the target plus the three originals in the source.
    EXPECT_EQ(tracked_t::alive, 6);
    std::vector<int> destroyed = tracked_t::destroyed;
    // Sorted because the order of destruction is not checked here, only that each old value goes
    // exactly once and nothing else does.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(array_dyn, elements_with_heap_text_survive_growth_and_self_append)
{
    array_dyn_t<string_dyn_t> names;
    names.append(string_dyn_t("first name that is long"));
    // Each of these grows the block while the value is an element of the array itself.
    for (int i = 0; i < 6; ++i) ASSERT_NE(names.append(names[0]), nullptr);
    // The block grows at the third append, from 2 to 6, and at the seventh, to 14. At those points
    // names[0] refers into the block being replaced, so the value must be copied before that block
    // goes.
    EXPECT_EQ(names.count, 7u);
    for (const string_dyn_t& name : names) EXPECT_STREQ(name.c_str(), "first name that is long");

    array_dyn_t<string_dyn_t> copy(names);
    names.clear();
    // Read after names was cleared, so the copy must own its text rather than share it.
    EXPECT_STREQ(copy[6].c_str(), "first name that is long");
}

TEST(array_fixed, holds_n_elements_without_allocating_and_refuses_more)
{
    // In place before the array is constructed, so that an allocation by its constructor would be
    // counted too.
    test::vector_hook_t hook;
    array_fixed_t<int, 8> array;
    const void* object = &array;
    // The elements must lie within the object itself, between its first byte and its end.
    EXPECT_GE(static_cast<const void*>(array.data), object);
    EXPECT_LT(static_cast<const void*>(array.data), static_cast<const void*>(&array + 1));
    for (int i = 0; i < 8; ++i) ASSERT_NE(array.append(i), nullptr);
    EXPECT_FALSE(array.resize(9));
    EXPECT_EQ(array.append(8), nullptr);
    EXPECT_EQ(array.count, 8u);
    EXPECT_EQ(values_of(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Neither call may change the capacity of 8 or allocate, even for a request of 100.
    array.reserve(100);
    array.compact();
    EXPECT_EQ(array.get_capacity(), 8u);

    array_fixed_t<int, 8> copy(array);
    // The copy's data must point into its own storage; a pointer taken over from the source would
    // leave both objects using the same elements.
    EXPECT_NE(copy.data, array.data);
    EXPECT_EQ(values_of(copy), values_of(array));
    EXPECT_EQ(hook.allocations, 0);
}
