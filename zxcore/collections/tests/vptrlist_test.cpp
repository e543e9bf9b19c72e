/*
 * Checks a doubly linked list of pointers whose nodes come from a shared pool. Most tests run on a
 * fixture with a pool and an empty list, change the list and compare its contents through
 * values_of, which also checks the back links and the count. Others compare node addresses, to
 * show which operations move nodes, which move only values and which return nodes to the pool. A
 * list needs a pool before it can add values, either through init_mm or by taking over the nodes
 * of another list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "alloc_hooks.h"
#include "zxcore/collections/vptrlist.h"

using namespace zelvo;

namespace {

void* p(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// Reads the list in both directions. Values met from the tail are put in front of the vector, so
// both vectors agree only if the next and prev links describe the same order. Mismatches are
// reported without stopping, and the forward order is returned.
std::vector<uintptr_t> values_of(const vptrlist_t& list)
{
    std::vector<uintptr_t> values;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) values.push_back(reinterpret_cast<uintptr_t>(node->value));
    std::vector<uintptr_t> backwards;
    for (vptrlist_node_t* node = list.get_tail(); node; node = node->prev) backwards.insert(backwards.begin(), reinterpret_cast<uintptr_t>(node->value));
    EXPECT_EQ(values, backwards);
    EXPECT_EQ(values.size(), list.get_count());
    return values;
}

int by_value(const void* a, const void* b)
{
    // The sort hands over pointers to array elements that are themselves node pointers, hence the
    // two levels of indirection.
    const uintptr_t x = reinterpret_cast<uintptr_t>((*static_cast<vptrlist_node_t* const*>(a))->value);
    const uintptr_t y = reinterpret_cast<uintptr_t>((*static_cast<vptrlist_node_t* const*>(b))->value);
    // Compares instead of subtracting, because the difference of two uintptr_t values need not fit
    // an int and could come out with the wrong sign.
    return x < y ? -1 : x > y ? 1 : 0;
}

class vptrlist_fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(list.init_mm(4, &pool)); }

    // The order of these members matters: the list is destroyed first and can still give its nodes
    // back to the pool.
    bmem_manager_t pool;
    vptrlist_t list;
};

}  // namespace

TEST_F(vptrlist_fixture, inserts_and_appends_relative_to_nodes_and_ends)
{
    vptrlist_node_t* two = list.insert(p(2));
    list.insert(p(1));
    list.append(p(4));
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 2, 4}));
    // With a node given, append places the value behind it and insert in front of it. Without one,
    // they work at the tail and the head.
    list.append(two, p(3));
    list.insert(two, p(15));
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 15, 2, 3, 4}));
    list.insert(nullptr, p(5));  // null position: at the tail
    list.append(nullptr, p(0));  // null position: at the head
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{0, 1, 15, 2, 3, 4, 5}));
}

TEST_F(vptrlist_fixture, removes_from_both_ends_and_the_middle)
{
    for (uintptr_t i = 1; i <= 5; ++i) list.append(p(i));
    EXPECT_EQ(list.remove_first(), p(1));
    EXPECT_EQ(list.remove_last(), p(5));
    // With both ends gone the list is 2, 3, 4, so the node after the head holds 3.
    EXPECT_EQ(list.remove_pos(list.get_head()->next), p(3));
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{2, 4}));
    list.remove_all();
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(list.get_head(), nullptr);
    EXPECT_EQ(list.get_tail(), nullptr);
    EXPECT_EQ(list.remove_first(), nullptr);
    EXPECT_EQ(list.remove_last(), nullptr);
    // The list must work again after remove_all. Removing its only node has to reset the head as
    // well.
    vptrlist_node_t* only = list.append(p(7));
    EXPECT_EQ(list.remove_pos(only), p(7));
    EXPECT_EQ(list.get_head(), nullptr);
}

TEST_F(vptrlist_fixture, removed_nodes_go_back_to_the_pool)
{
    vptrlist_node_t* a = list.append(p(1));
    list.append(p(2));
    list.remove_pos(a);
    // The pool hands out the node freed last, so the next append gets the same address.
    EXPECT_EQ(list.append(p(3)), a);
}

TEST_F(vptrlist_fixture, find_ptr_searches_from_the_start_node_on)
{
    list.append(p(7));
    vptrlist_node_t* middle = list.append(p(8));
    vptrlist_node_t* second_seven = list.append(p(7));
    EXPECT_EQ(list.find_ptr(p(7)), list.get_head());
    // The search starts at the node holding 8 and so passes over the first 7. From the last node
    // the 8 lies behind and is not found.
    EXPECT_EQ(list.find_ptr(p(7), middle), second_seven);
    EXPECT_EQ(list.find_ptr(p(8), second_seven), nullptr);
    EXPECT_EQ(list.find_ptr(p(9)), nullptr);
}

TEST_F(vptrlist_fixture, moves_nodes_to_either_end)
{
    vptrlist_node_t* one = list.append(p(1));
    vptrlist_node_t* two = list.append(p(2));
    vptrlist_node_t* three = list.append(p(3));
    // Both nodes already stand where they are sent, so the order must stay as it was.
    list.move_to_start(one);
    list.move_to_end(three);
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 2, 3}));
    list.move_to_start(two);
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{2, 1, 3}));
    list.move_to_end(two);
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 3, 2}));
}

TEST_F(vptrlist_fixture, moves_all_nodes_of_another_list_and_refuses_foreign_pools)
{
    vptrlist_t other;
    other.init_mm(4, &pool);
    list.append(p(3));
    other.append(p(1));
    vptrlist_node_t* kept = other.append(p(2));
    // The other list's nodes go in front as a block and keep their own order: 1, 2 before 3.
    ASSERT_TRUE(list.minsert_all(other));
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_TRUE(other.is_empty());
    EXPECT_EQ(list.find_ptr(p(2)), kept);  // the node itself moved

    other.append(p(4));
    ASSERT_TRUE(list.mappend_all(other));
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 2, 3, 4}));
    EXPECT_TRUE(list.mappend_all(other));  // an empty list adds nothing

    bmem_manager_t foreign_pool;
    vptrlist_t foreign;
    foreign.init_mm(4, &foreign_pool);
    foreign.append(p(9));
    // Nodes must return to the pool they came from, so a list with another pool is refused and
    // keeps its node.
    EXPECT_FALSE(list.mappend_all(foreign));
    EXPECT_EQ(foreign.get_count(), 1u);

    vptrlist_t fresh;  // no pool yet: takes the other's
    EXPECT_TRUE(fresh.mappend_all(foreign));
    EXPECT_EQ(fresh.get_pool(), &foreign_pool);
    EXPECT_EQ(values_of(fresh), (std::vector<uintptr_t>{9}));
}

TEST_F(vptrlist_fixture, sort_reorders_the_values_and_keeps_the_nodes)
{
    const uintptr_t input[] = {5, 3, 9, 1, 3, 7};
    std::vector<vptrlist_node_t*> nodes;
    for (uintptr_t value : input) nodes.push_back(list.append(p(value)));
    // The two equal values show that duplicates survive the sort. The node addresses compared
    // below keep their order, so the sort moved the values between the nodes.
    ASSERT_TRUE(list.sort(by_value));
    EXPECT_EQ(values_of(list), (std::vector<uintptr_t>{1, 3, 3, 5, 7, 9}));
    std::vector<vptrlist_node_t*> after;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) after.push_back(node);
    EXPECT_EQ(after, nodes);
}

TEST_F(vptrlist_fixture, sort_handles_lists_longer_than_its_stack_space)
{
    const uintptr_t n = 3000;
    // 7919 shares no factor with 3000, so the remainders run through 0 to 2999 once each and the
    // list gets 1 to 3000 in scrambled order: 1, 1920, 839 and so on.
    for (uintptr_t i = 0; i < n; ++i) list.append(p((i * 7919) % n + 1));
    ASSERT_TRUE(list.sort(by_value));
    uintptr_t expected = 1;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) EXPECT_EQ(node->value, p(expected++));
}

TEST_F(vptrlist_fixture, sort_without_scratch_space_answers_false_and_keeps_the_order)
{
    std::vector<uintptr_t> input;
    // The values fall from 300 to 1, so even a partly finished sort would show in the comparison.
    for (uintptr_t i = 0; i < 300; ++i) input.push_back(300 - i);
    for (uintptr_t value : input) list.append(p(value));
    {
        test::vector_hook_t hook(0);
        EXPECT_FALSE(list.sort(by_value));
    }
    EXPECT_EQ(values_of(list), input);
}

TEST(vptrlist, a_destroyed_list_gives_its_nodes_back_to_the_pool)
{
    bmem_manager_t pool;
    std::vector<vptrlist_node_t*> nodes;
    {
        vptrlist_t list;
        ASSERT_TRUE(list.init_mm(4, &pool));
        for (uintptr_t i = 0; i < 3; ++i) nodes.push_back(list.append(p(i)));
    }
    vptrlist_t next;
    ASSERT_TRUE(next.init_mm(4, &pool));
    for (int i = 0; i < 3; ++i) {
        vptrlist_node_t* node = next.append(p(9));
        // Only addresses are compared, so the old pointers are not followed. The order in which
        // the pool reuses the nodes is left open.
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end());
    }
}

TEST(vptrlist, a_list_without_pool_inserts_nothing)
{
    vptrlist_t list;
    EXPECT_EQ(list.append(p(1)), nullptr);
    EXPECT_EQ(list.insert(p(1)), nullptr);
    EXPECT_TRUE(list.is_empty());
}
