/*
 * Covers a doubly linked list whose nodes hold the two links followed by a record of a size chosen
 * at run time, with the nodes drawn from a pool that lists can share. Plain insert, append and
 * remove calls take nodes from the pool or return them; the t variants only relink nodes the
 * caller holds, and the m variants move a node between lists on one pool. init_mm has to succeed
 * before nodes can be had, as it sets the record size and the pool. Records keep their addresses
 * through moves and sorting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "alloc_hooks.h"
#include "zxcore/collections/vdatalist.h"

using namespace zelvo;

namespace {

struct record_t {
    int key;
    char name[9];
};

int& key_of(vdatalist_node_t* node)
{
    return static_cast<record_t*>(node->data())->key;
}

// Walks the list both ways and compares with the count, so a wrong prev link or count fails in
// whichever test calls this.
std::vector<int> keys_of(const vdatalist_t& list)
{
    std::vector<int> keys;
    for (vdatalist_node_t* node = list.get_head(); node; node = node->next) keys.push_back(key_of(node));
    std::vector<int> backwards;
    for (vdatalist_node_t* node = list.get_tail(); node; node = node->prev) backwards.insert(backwards.begin(), key_of(node));
    EXPECT_EQ(keys, backwards);
    EXPECT_EQ(keys.size(), list.get_count());
    return keys;
}

// The sort hands over pointers to node pointers, not to records, hence the extra dereference.
// Comparing instead of subtracting keeps far-apart keys from overflowing.
int by_key(const void* a, const void* b)
{
    const int x = key_of(*static_cast<vdatalist_node_t* const*>(a));
    const int y = key_of(*static_cast<vdatalist_node_t* const*>(b));
    return x < y ? -1 : x > y ? 1 : 0;
}

class vdatalist_fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(list.init_mm(sizeof(record_t), 8, &pool)); }

    // Lets a null node through, so the call can wrap an insertion directly and a failed one still
    // returns null.
    vdatalist_node_t* add(int key, vdatalist_node_t* node)
    {
        if (node) key_of(node) = key;
        return node;
    }

    // The pool is declared before the list so that it is destroyed after it: the list gives its
    // nodes back on destruction.
    bmem_manager_t pool;
    vdatalist_t list;
};

}  // namespace

TEST_F(vdatalist_fixture, node_size_is_the_links_plus_the_record_rounded_to_pointers)
{
    bmem_manager_t odd_pool;
    vdatalist_t odd;
    ASSERT_TRUE(odd.init_mm(13, 4, &odd_pool));
    // The record of 13 bytes is rounded up to 16 inside the node, while get_record_size keeps the
    // 13 asked for.
    EXPECT_EQ(odd_pool.get_element_size(), 2 * sizeof(void*) + 16);
    EXPECT_EQ(odd.get_record_size(), 13u);
    vdatalist_node_t* node = list.append();
    EXPECT_EQ(static_cast<char*>(node->data()), reinterpret_cast<char*>(node) + 2 * sizeof(void*));
    EXPECT_EQ(vdatalist_t::node_of(node->data()), node);
}

TEST_F(vdatalist_fixture, inserts_and_appends_relative_to_nodes_and_ends)
{
    vdatalist_node_t* two = add(2, list.insert());
    add(1, list.insert());
    add(4, list.append());
    add(3, list.append(two));
    add(15, list.insert(two));
    // With a null position, insert means before the end and append means after nothing, at the
    // start; so 5 lands last and 0 first.
    add(5, list.insert(nullptr));
    add(0, list.append(nullptr));
    EXPECT_EQ(keys_of(list), (std::vector<int>{0, 1, 15, 2, 3, 4, 5}));
}

TEST_F(vdatalist_fixture, removal_gives_nodes_back_and_find_data_knows_its_own_records)
{
    vdatalist_node_t* a = add(1, list.append());
    vdatalist_node_t* b = add(2, list.append());
    vdatalist_node_t* c = add(3, list.append());
    EXPECT_EQ(list.find_data(b->data()), b);
    record_t stranger;
    EXPECT_EQ(list.find_data(&stranger), nullptr);
    list.remove_first();
    list.remove_last();
    EXPECT_EQ(keys_of(list), (std::vector<int>{2}));
    EXPECT_EQ(list.find_data(a->data()), nullptr);
    EXPECT_EQ(list.append(), c);  // the last freed node comes back first
    list.remove_pos(b);
    list.remove_all();
    EXPECT_TRUE(list.is_empty());
    list.remove_first();  // nothing on an empty list
    list.remove_last();
}

TEST_F(vdatalist_fixture, t_operations_relink_without_the_pool)
{
    vdatalist_node_t* a = add(1, list.append());
    vdatalist_node_t* b = add(2, list.append());
    vdatalist_node_t* c = add(3, list.append());
    EXPECT_EQ(list.tremove_first(), a);
    EXPECT_EQ(list.tremove_last(), c);
    list.tappend(a);
    list.tinsert(c);
    EXPECT_EQ(keys_of(list), (std::vector<int>{3, 2, 1}));
    list.tremove_pos(b);
    // The position comes first and the node second: this puts b before a, where tappend(a, b) puts
    // it after.
    list.tinsert(a, b);
    EXPECT_EQ(keys_of(list), (std::vector<int>{3, 2, 1}));
    list.tremove_pos(b);
    list.tappend(a, b);
    EXPECT_EQ(keys_of(list), (std::vector<int>{3, 1, 2}));
    list.tremove_pos(b);
    list.tinsert(nullptr, b);
    list.tremove_pos(c);
    list.tappend(nullptr, c);
    EXPECT_EQ(keys_of(list), (std::vector<int>{3, 1, 2}));
    vdatalist_t empty;
    EXPECT_EQ(empty.tremove_first(), nullptr);
    EXPECT_EQ(empty.tremove_last(), nullptr);
}

TEST_F(vdatalist_fixture, moves_nodes_between_lists_keeping_their_records)
{
    vdatalist_t other;
    other.init_mm(sizeof(record_t), 8, &pool);
    vdatalist_node_t* moved = add(7, other.append());
    add(8, other.append());
    add(1, list.append());
    ASSERT_TRUE(list.minsert(other, moved));
    EXPECT_EQ(keys_of(list), (std::vector<int>{7, 1}));
    EXPECT_EQ(keys_of(other), (std::vector<int>{8}));
    EXPECT_EQ(list.get_head(), moved);
    ASSERT_TRUE(list.mappend(other, other.get_head()));
    EXPECT_EQ(keys_of(list), (std::vector<int>{7, 1, 8}));

    bmem_manager_t foreign_pool;
    vdatalist_t foreign;
    foreign.init_mm(sizeof(record_t), 8, &foreign_pool);
    vdatalist_node_t* stranger = add(9, foreign.append());
    // The two lists draw on different pools, so the node is refused and stays where it was; taken
    // over, it would later be given back to the wrong pool.
    EXPECT_FALSE(list.mappend(foreign, stranger));
    EXPECT_EQ(foreign.get_count(), 1u);

    list.move_to_start(list.get_tail());
    EXPECT_EQ(keys_of(list), (std::vector<int>{8, 7, 1}));
    list.move_to_end(list.get_head());
    EXPECT_EQ(keys_of(list), (std::vector<int>{7, 1, 8}));
}

TEST_F(vdatalist_fixture, sort_relinks_the_nodes_and_records_stay_put)
{
    const int input[] = {40, 10, 30, 20, 10};
    std::vector<std::pair<int, void*>> records;
    for (int key : input) records.push_back({key, add(key, list.append())->data()});
    ASSERT_TRUE(list.sort(by_key));
    EXPECT_EQ(keys_of(list), (std::vector<int>{10, 10, 20, 30, 40}));
    for (const auto& record : records) EXPECT_EQ(static_cast<record_t*>(record.second)->key, record.first);
}

TEST_F(vdatalist_fixture, sort_of_a_long_list_takes_a_block_and_refuses_without_one)
{
    const int n = 1000;
    // 7919 and 1000 have no common factor, so the keys are 0 to 999, one of each, in scrambled
    // order.
    for (int i = 0; i < n; ++i) add((i * 7919) % n, list.append());
    const std::vector<int> unsorted = keys_of(list);
    {
        test::vector_hook_t hook(0);
        EXPECT_FALSE(list.sort(by_key));
    }
    EXPECT_EQ(keys_of(list), unsorted);
    ASSERT_TRUE(list.sort(by_key));
    const std::vector<int> keys = keys_of(list);
    ASSERT_EQ(keys.size(), size_t(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(keys[size_t(i)], i);
}

TEST(vdatalist, a_destroyed_list_gives_its_nodes_back_to_the_pool)
{
    bmem_manager_t pool;
    std::vector<vdatalist_node_t*> nodes;
    {
        vdatalist_t list;
        ASSERT_TRUE(list.init_mm(sizeof(record_t), 4, &pool));
        for (int i = 0; i < 3; ++i) nodes.push_back(list.append());
    }
    vdatalist_t next;
    ASSERT_TRUE(next.init_mm(sizeof(record_t), 4, &pool));
    // The chunk has a fourth element that was not handed out; getting one of the old three each
    // time shows that they were given back.
    for (int i = 0; i < 3; ++i) EXPECT_NE(std::find(nodes.begin(), nodes.end(), next.append()), nodes.end());
}

TEST(vdatalist, init_mm_refuses_a_pool_of_another_element_size)
{
    bmem_manager_t pool;
    vdatalist_t small;
    ASSERT_TRUE(small.init_mm(8, 4, &pool));
    // Makes the pool take a chunk, which fixes its element size; before that, the second init_mm
    // could still change it.
    small.append();
    vdatalist_t large;
    EXPECT_FALSE(large.init_mm(64, 4, &pool));
    EXPECT_EQ(large.append(), nullptr);
}
