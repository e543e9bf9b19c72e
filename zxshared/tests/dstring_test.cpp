/*
 * Checks the string class and the block cache that take their memory from the host's system heap.
 * The fixture binds that heap to functions which count live blocks and can be told to refuse, and
 * its destructor expects the count to be back at zero. The strings and caches are locals of the
 * test bodies, so they are gone before that check runs.
 */
#include "zxshared/memory/dstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/memory/data_cache.h"

namespace zelvo {
namespace {

int live_blocks = 0;
bool refuse_memory = false;

void* test_alloc(size_t size)
{
    if (refuse_memory) return nullptr;
    ++live_blocks;
    return std::malloc(size);
}

void* test_realloc(void* block, size_t size)
{
    if (refuse_memory) return nullptr;
    // Resizing an existing block leaves the count alone; a null block makes this a new allocation.
    if (!block) ++live_blocks;
    return std::realloc(block, size);
}

void test_free(void* block)
{
    if (block) --live_blocks;
    std::free(block);
}

// The system heap of a stand-in host that counts its blocks; every test ends with none.
class heap_test : public testing::Test {
protected:
    heap_test()
    {
        live_blocks = 0;
        refuse_memory = false;
        host_api::mem_sys_alloc = &test_alloc;
        host_api::mem_sys_realloc = &test_realloc;
        host_api::mem_sys_free = &test_free;
    }
    ~heap_test() override
    {
        EXPECT_EQ(live_blocks, 0);
        host_api::mem_sys_alloc = nullptr;
        host_api::mem_sys_realloc = nullptr;
        host_api::mem_sys_free = nullptr;
    }
};

using dstring = heap_test;
using data_cache = heap_test;

TEST_F(dstring, block_sizes_follow_the_text_length)
{
    struct case_t {
        unsigned n;
        uint32_t size;
    };
    // Up to 119 characters the block is the smallest of 32, 64 and 128 that holds the text and 9
    // more bytes, so 23 fits in 32 and 24 needs 64. The longer cases add 12 and round up to a
    // multiple of 4: 121 gives 133, hence 136.
    const case_t cases[] = {{0, 32}, {23, 32}, {24, 64}, {55, 64}, {56, 128}, {119, 128}, {120, 132}, {121, 136},
                            {1000, 1012}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(dstring_t::block_size_for(c.n), c.size);
        dstring_t s;
        s.set(std::string(c.n, 'a').c_str(), c.n);
        // Length 0 gives the string no block of its own, so the calculated 32 does not show up as
        // capacity.
        if (c.n) {
            EXPECT_EQ(s.get_capacity(), c.size - dstring_t::HEADER_SIZE);
        }
    }
}

TEST_F(dstring, empty_strings_share_one_value)
{
    dstring_t a;
    dstring_t b("");
    dstring_t c(nullptr);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_TRUE(a.is_shared_empty());
    EXPECT_EQ(a.get_capacity(), 0u);
    // The default, empty and null forms all use the shared text without touching the heap.
    EXPECT_EQ(live_blocks, 0);
}

TEST_F(dstring, set_keeps_a_block_that_fits_and_length_0_frees_it)
{
    dstring_t s("hello");
    const char* block = s.c_str();
    // Both 5 and 13 characters fit a 32-byte block, so the address stays. The 40 characters below
    // need 64, and the count of one shows that the old block was freed.
    EXPECT_TRUE(s.set("world, longer"));
    EXPECT_EQ(s.c_str(), block);
    EXPECT_STREQ(s.c_str(), "world, longer");
    EXPECT_EQ(s.length(), 13u);
    EXPECT_TRUE(s.set(std::string(40, 'x').c_str()));
    EXPECT_NE(s.c_str(), block);
    EXPECT_EQ(live_blocks, 1);
    EXPECT_TRUE(s.set("", 0));
    EXPECT_TRUE(s.is_shared_empty());
    EXPECT_EQ(live_blocks, 0);
}

TEST_F(dstring, set_from_its_own_text)
{
    dstring_t s("abcdef");
    // Source and target overlap within one block, so the copy must neither free nor overwrite the
    // text before it has been read.
    s.set(s.c_str() + 2, 3);
    EXPECT_STREQ(s.c_str(), "cde");
    dstring_t big("0123456789");
    big.set(big.c_str(), 10);
    EXPECT_STREQ(big.c_str(), "0123456789");
    dstring_t copy(big);
    EXPECT_STREQ(copy.c_str(), "0123456789");
    EXPECT_NE(copy.c_str(), big.c_str());
    copy = s;
    EXPECT_STREQ(copy.c_str(), "cde");
}

TEST_F(dstring, buffer_is_written_and_released)
{
    dstring_t s("keep");
    char* buffer = s.get_buf(100);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "keep");  // a new block keeps the old text
    EXPECT_EQ(s.length(), 4u);
    std::strcpy(buffer, "written text");
    // A length of -1 measures the text up to its terminator; any other length is taken as given,
    // up to the capacity less one byte for the terminator.
    s.rel_buf(-1);
    EXPECT_EQ(s.length(), 12u);
    s.rel_buf(5);
    EXPECT_STREQ(s.c_str(), "writt");
    s.rel_buf(100000);  // cut at the capacity
    EXPECT_EQ(s.length(), s.get_capacity() - 1);
}

TEST_F(dstring, no_memory_leaves_the_string_as_it_was)
{
    dstring_t s("short");
    refuse_memory = true;
    capture_log_t log;
    // A text of 100 characters needs a larger block, so the refusal comes before the old text is
    // touched.
    EXPECT_FALSE(s.set(std::string(100, 'y').c_str()));
    EXPECT_EQ(s.get_buf(200), nullptr);
    EXPECT_STREQ(s.c_str(), "short");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    refuse_memory = false;
}

TEST_F(dstring, lengths_past_the_largest_block_are_refused)
{
    dstring_t s("short");
    capture_log_t log;
    // Adding the block's overhead to ~0u would wrap round to a small size. The refusal must also
    // come before the source is read, as "abc" is far shorter than the length given.
    EXPECT_FALSE(s.set("abc", ~0u));
    EXPECT_EQ(s.get_buf(~0u), nullptr);
    EXPECT_STREQ(s.c_str(), "short");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
}

TEST_F(data_cache, pieces_are_rounded_to_4_and_come_from_the_first_block_with_room)
{
    // Each block holds 64 bytes. The 5 bytes take up 8, the next 4 bring the first block to 12,
    // and 52 are left, too few for 60 but enough for the later piece of 8.
    data_cache_t cache(64);
    EXPECT_EQ(cache.get_head(), nullptr);
    const char source[] = "abcde";
    uint8_t* first = static_cast<uint8_t*>(cache.alloc(5, source));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::memcmp(first, "abcde", 5), 0);
    EXPECT_EQ(cache.get_head(), first);
    uint8_t* second = static_cast<uint8_t*>(cache.alloc(4, nullptr));
    EXPECT_EQ(second, first + 8);
    uint8_t* third = static_cast<uint8_t*>(cache.alloc(60, nullptr));  // no room left: a new block
    EXPECT_EQ(cache.block_count, 2u);
    EXPECT_EQ(cache.alloc(8, nullptr), first + 12);  // the first block still has room
    EXPECT_EQ(cache.alloc(65, nullptr), nullptr);
    EXPECT_NE(cache.alloc(62, nullptr), nullptr);  // 64 once rounded: a block of its own
    EXPECT_EQ(cache.block_count, 3u);

    cache.free_all();
    // free_all keeps the three blocks and hands them out again in the same order. The pieces of 4
    // and 60 fill the first block exactly, so the next 60 land in the second, where third was.
    EXPECT_EQ(cache.alloc(4, nullptr), first);
    EXPECT_EQ(cache.alloc(60, nullptr), first + 4);
    EXPECT_EQ(cache.alloc(60, nullptr), third);
    EXPECT_EQ(cache.block_count, 3u);
}

}  // namespace
}  // namespace zelvo
