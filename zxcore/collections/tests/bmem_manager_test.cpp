/*
 * Exercises the pool that carves fixed-size elements out of larger chunks. The tests cover its
 * whole cycle: set_pars fixes the element size and chunk length, alloc prefers the element freed
 * last and takes a new chunk when the present one is used up, and free puts an element on top of
 * the free list. Allocation hooks count the chunks taken or refuse the next one, so chunk traffic
 * can be checked without looking inside the pool.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "alloc_hooks.h"
#include "zxcore/collections/bmem_manager.h"

using namespace zelvo;

TEST(bmem_manager, set_pars_rounds_the_element_size_up_to_whole_pointers)
{
    struct case_t {
        size_t asked;
        unsigned per_chunk;
        size_t element_size;
        unsigned elements_per_chunk;
    };
    const case_t cases[] = {
        {0, 4, sizeof(void*), 4},
        {1, 4, sizeof(void*), 4},            // a free element must hold its link
        {sizeof(void*), 0, sizeof(void*), 1},  // at least one element per chunk
        {13, 16, 16, 16},
        {16, 16, 16, 16},
        {17, 16, 24, 16},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.asked);
        bmem_manager_t pool;
        EXPECT_TRUE(pool.set_pars(c.asked, c.per_chunk));
        EXPECT_EQ(pool.get_element_size(), c.element_size);
        EXPECT_EQ(pool.get_elements_per_chunk(), c.elements_per_chunk);
    }
}

TEST(bmem_manager, hands_out_a_chunk_in_address_order_and_reuses_the_last_freed_first)
{
    test::vector_hook_t hook;
    bmem_manager_t pool;
    EXPECT_EQ(pool.alloc(), nullptr);  // not configured
    pool.set_pars(24, 4);
    char* elements[4];
    for (char*& element : elements) element = static_cast<char*>(pool.alloc());
    EXPECT_EQ(hook.allocations, 1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(elements[i], elements[i - 1] + 24);
    for (char* element : elements) EXPECT_EQ(reinterpret_cast<uintptr_t>(element) % alignof(void*), 0u);

    // Freeing 1 and then 3 leaves 3 on top of the free list, so the next two calls return 3 and
    // then 1; a first-in, first-out order would swap them.
    pool.free(elements[1]);
    pool.free(elements[3]);
    EXPECT_EQ(pool.alloc(), elements[3]);
    EXPECT_EQ(pool.alloc(), elements[1]);
    EXPECT_EQ(hook.allocations, 1);

    void* fifth = pool.alloc();
    EXPECT_EQ(hook.allocations, 2);
    EXPECT_EQ(std::set<void*>(elements, elements + 4).count(fifth), 0u);
}

TEST(bmem_manager, the_element_size_is_fixed_once_chunks_exist)
{
    bmem_manager_t pool;
    pool.set_pars(16, 2);
    EXPECT_TRUE(pool.set_pars(32, 2));  // no chunk yet
    void* element = pool.alloc();
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(pool.set_pars(64, 2));
    EXPECT_EQ(pool.get_element_size(), 32u);
    EXPECT_TRUE(pool.set_pars(32, 8));  // the same size with another chunk length
    pool.free(element);
}

TEST(bmem_manager, a_chunk_that_cannot_be_had_gives_null)
{
    bmem_manager_t pool;
    // One element per chunk makes the first alloc use up its chunk, so the second one has to ask
    // for memory and meets the refusal.
    pool.set_pars(16, 1);
    void* first = pool.alloc();
    ASSERT_NE(first, nullptr);
    test::vector_hook_t hook(0);
    EXPECT_EQ(pool.alloc(), nullptr);
    pool.free(first);
    EXPECT_EQ(pool.alloc(), first);  // the free list still serves
}

TEST(bmem_manager, elements_of_whole_cache_lines_start_on_a_line)
{
    for (size_t size : {size_t(64), size_t(128)}) {
        SCOPED_TRACE(size);
        bmem_manager_t pool;
        pool.set_pars(size, 3);
        // Seven elements at three per chunk need three chunks, so the alignment is checked at the
        // start of later chunks too.
        for (int i = 0; i < 7; ++i) {
            void* element = pool.alloc();
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(element) % 64, 0u);
            std::memset(element, 0xA5, size);  // the whole element lies in its chunk
        }
    }
}
