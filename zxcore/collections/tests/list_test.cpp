/*
 * Checks a doubly linked list whose end is a sentinel in a ring and whose nodes come from blocks
 * of a chosen length. Insertions return the new position, or a null iterator when no node can be
 * had, and erase returns the position before the removed one, so a loop can erase and go on with
 * its usual step. Allocation hooks show that freed nodes serve again before another block is
 * taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "zxcore/collections/list.h"
#include "zxcore/strings/mstring.h"

using namespace zelvo;

namespace {

std::vector<int> values_of(list_t<int>& list)
{
    std::vector<int> values;
    for (int value : list) values.push_back(value);
    return values;
}

// The step comes before the comparison, so the walk starts at the sentinel, goes to the last value
// and stops on reaching the sentinel again; on an empty list it stops at once.
std::vector<int> values_backwards(list_t<int>& list)
{
    std::vector<int> values;
    for (list_t<int>::iterator it = list.end(); --it != list.end();) values.push_back(*it);
    return values;
}

}  // namespace

TEST(list, inserts_at_both_ends_and_in_the_middle)
{
    list_t<int> list;
    EXPECT_EQ(list.begin(), list.end());
    list.push_back(2);
    list.push_front(1);
    list.push_back(4);
    list_t<int>::iterator four = list.begin();
    ++four;
    ++four;
    list_t<int>::iterator three = list.insert(four, 3);
    EXPECT_EQ(*three, 3);
    EXPECT_EQ(list.get_count(), 4u);
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(values_backwards(list), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(list.front(), 1);
    EXPECT_EQ(list.back(), 4);
}

TEST(list, erase_gives_the_position_before_so_that_iteration_continues)
{
    list_t<int> list;
    for (int i = 1; i <= 6; ++i) list.push_back(i);

    list_t<int>::iterator before = list.erase(list.begin());
    EXPECT_EQ(before, list.end());  // the first one: the sentinel
    EXPECT_EQ(*++before, 2);

    for (list_t<int>::iterator it = list.begin(); it != list.end(); ++it) {
        // Erasing 2, the first value, gives the sentinel, and the loop's ++ then leads to 3. The
        // end test runs after that step, so it does not stop the loop early.
        if (*it % 2 == 0) it = list.erase(it);
    }
    EXPECT_EQ(values_of(list), (std::vector<int>{3, 5}));
    EXPECT_EQ(list.get_count(), 2u);

    list.pop_back();
    list.pop_front();
    EXPECT_TRUE(list.is_empty());
    list.pop_front();  // nothing on an empty list
    EXPECT_EQ(list.erase(list.end()), list.end());
    EXPECT_TRUE(list.erase(list_t<int>::iterator()).is_null());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(list, freed_nodes_are_reused_and_blocks_come_by_the_block)
{
    test::vector_hook_t hook;
    {
        list_t<int> list(4);
        for (int i = 0; i < 4; ++i) list.push_back(i);
        EXPECT_EQ(hook.allocations, 1);
        list.push_back(4);
        EXPECT_EQ(hook.allocations, 2);

        list_t<int>::iterator second = ++list.begin();
        const int* freed = &*second;
        list.erase(second);
        const int* reused = &*list.push_front(9);
        EXPECT_EQ(reused, freed);

        list.clear();
        EXPECT_TRUE(list.is_empty());
        // Two blocks of four hold exactly eight nodes, so the count stays at 2 only if clear made
        // all of them available again.
        for (int i = 0; i < 8; ++i) list.push_back(i);
        EXPECT_EQ(hook.allocations, 2);
    }
}

TEST(list, a_failed_insertion_gives_a_null_position_and_changes_nothing)
{
    list_t<int> list(2);
    list.push_back(1);
    list.push_back(2);
    test::vector_hook_t hook(0);
    list_t<int>::iterator position = list.push_back(3);
    EXPECT_TRUE(position.is_null());
    EXPECT_EQ(list.get_count(), 2u);
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2}));
    EXPECT_TRUE(list.insert(list_t<int>::iterator(), 4).is_null());
}

TEST(list, values_with_heap_text_are_destroyed_with_their_nodes)
{
    list_t<string_dyn_t> names(1024);
    for (int i = 0; i < 50; ++i) {
        string_dyn_t name;
        name.printf("entry number %d of the listing", i);
        names.push_back(name);
    }
    int i = 0;
    for (list_t<string_dyn_t>::iterator it = names.begin(); it != names.end(); ++it, ++i) {
        // i counts original positions, as erase steps back and both counters then advance: 0, 3,
        // ... 48 are 17 removals out of 50, which leaves 33.
        if (i % 3 == 0) it = names.erase(it);
    }
    EXPECT_EQ(names.get_count(), 33u);
    EXPECT_STREQ(names.front().c_str(), "entry number 1 of the listing");
    EXPECT_STREQ(names.back().c_str(), "entry number 49 of the listing");
}

TEST(list, a_list_created_with_the_hooks_is_deleted_by_its_owner)
{
    list_t<int>* list = zx_create<list_t<int>>(16u);
    ASSERT_NE(list, nullptr);
    list->push_back(1);
    zx_destroy(list);
}
