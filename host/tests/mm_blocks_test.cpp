// The pools' blocks: sizes, splitting, placement, merging, best fit, the integrity check
// and a long random run checked against a model.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/mm_blocks.h"
#include "mm_test_support.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// The layouts expected below are written for a header of 32 bytes: a 16-byte block at offset 0
// puts the next header at 48.
constexpr size_t H = sizeof(mm_block_t);

// A heap over one pool of the given size; an owner that is only ever stored.
class heap_test : public testing::Test {
protected:
    // The heap keeps pointers into the vector, so an earlier pool has to be removed before this is
    // called again: assign may move or overwrite the storage.
    void make_pool(size_t size)
    {
        memory.assign(size, 0);
        ASSERT_TRUE(heap.add_pool(memory.data(), memory.size()));
    }
    // Runs before the members are destroyed, while the pool's memory still exists. The count is
    // tested because some tests end with no pool.
    ~heap_test() override
    {
        if (heap.get_pool_count()) heap.remove_pool(memory.data());
    }
    const mm_pool_t& pool() const { return heap.get_pool(0); }
    std::vector<block_view_t> layout() const { return pool_layout(pool()); }
    // Gives the offset of the block's header, as the layouts do: data at pool start + 32 yields 0.
    size_t offset_of(const void* data) const
    {
        return size_t(static_cast<const unsigned char*>(data) - pool().start) - H;
    }
    // Wants both the return value and the message, so a check that succeeds silently or reports
    // wrongly fails too.
    bool passes_check()
    {
        capture_log_t log;
        return heap.check() && log.contains("[mem] integrity check passed!");
    }

    mm_heap_t heap;
    std::vector<unsigned char> memory;
    int owner_storage = 0;
    // Any non-null pointer selects the item path of allocate; it must not be dereferenced, since
    // no item lives there.
    c_item_t* owner = reinterpret_cast<c_item_t*>(&owner_storage);
};

TEST(mm_block_size, rounds_up_to_sixteen_with_a_minimum)
{
    const struct {
        size_t request;
        size_t block;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}, {1000, 1008}, {SIZE_MAX, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(mm_block_size(c.request), c.block);
    }
}

TEST_F(heap_test, a_fresh_pool_is_one_free_block_that_passes_the_check)
{
    make_pool(1000);  // rounded down to 992
    // 992 bytes less the 32 of the one header leave 960.
    EXPECT_EQ(describe(layout()), "0:960f ");
    EXPECT_TRUE(passes_check());
    EXPECT_EQ(heap.get_largest_free(), 960u);
}

TEST_F(heap_test, a_block_is_split_only_when_the_rest_holds_a_header_and_a_minimum_block)
{
    // One free block of 80 bytes: the rest must hold 32 + 16 bytes to be split off.
    const struct {
        size_t request;
        bool is_owned;
        const char* layout;
    } cases[] = {
        {32, true, "0:32u 64:16f "},   // 48 remain: split, the item takes the front
        {48, true, "0:80u "},          // 32 remain: taken whole
        {33, true, "0:80u "},          // a block of 48: taken whole
        {1, true, "0:16u 48:32f "},    // a block of 16: split
        {32, false, "0:16f 48:32u "},  // anonymous: the back part
        {48, false, "0:80u "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Header plus 80 makes a pool of 112 bytes. A request of 32 leaves 48, just enough for a
        // new header and 16 bytes; a request of 33 becomes 48 and leaves 32, so the block goes out
        // whole.
        make_pool(H + 80);
        ASSERT_NE(heap.allocate(c.request, c.is_owned ? owner : nullptr), nullptr);
        EXPECT_EQ(describe(layout()), c.layout);
        EXPECT_TRUE(passes_check());
        // Each case needs a pool of its own, and the next make_pool reuses the same vector.
        heap.remove_pool(memory.data());
    }
}

TEST_F(heap_test, item_blocks_come_from_the_front_and_anonymous_ones_from_the_back)
{
    make_pool(1024);
    void* item_data = heap.allocate(100, owner);
    void* anonymous = heap.allocate(100, nullptr);
    EXPECT_EQ(offset_of(item_data), 0u);
    // 100 rounds up to 112, so the anonymous block's data ends exactly at the end of the pool.
    EXPECT_EQ(static_cast<unsigned char*>(anonymous) + 112, pool().start + 1024);
    EXPECT_EQ(mm_block_t::of_data(item_data)->owner, owner);
    EXPECT_EQ(mm_block_t::of_data(anonymous)->owner, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(item_data) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(anonymous) % 16, 0u);
}

TEST_F(heap_test, a_freed_block_merges_with_its_free_neighbours)
{
    // Three item blocks of 16 bytes, then the free rest: 0 A, 48 B, 96 C, 144 rest.
    const struct {
        std::vector<int> frees;  // 0 A, 1 B, 2 C
        const char* layout;
    } cases[] = {
        {{1}, "0:16u 48:16f 96:16u 144:336f "},  // neither neighbour free
        {{1, 0}, "0:64f 96:16u 144:336f "},      // with the following block
        {{0, 1}, "0:64f 96:16u 144:336f "},      // with the preceding block
        {{2}, "0:16u 48:16u 96:384f "},          // with the free rest
        {{0, 2, 1}, "0:480f "},                  // with both
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        make_pool(512);
        void* blocks[3];
        for (void*& block : blocks) block = heap.allocate(16, owner);
        // The order of the frees matters, since it decides whether the free neighbour lies before
        // or after the block being freed.
        for (int index : c.frees) heap.free(blocks[index]);
        EXPECT_EQ(describe(layout()), c.layout);
        EXPECT_TRUE(passes_check());
        heap.remove_pool(memory.data());
    }
}

TEST_F(heap_test, a_freed_block_joins_the_gap_behind_the_used_block_before_it)
{
    make_pool(512);
    void* a = heap.allocate(32, owner);
    void* b = heap.allocate(16, owner);
    heap.allocate(16, owner);
    // A used block that ends short of the next header leaves a gap the check counts missing.
    mm_block_t::of_data(a)->size_used = 16 | mm_block_t::USED_BIT;
    {
        capture_log_t log;
        EXPECT_FALSE(heap.check());
        EXPECT_TRUE(log.contains("[mem] integrity check failed ... size 496,  should be 512"));
    }
    heap.free(b);
    // The freed block's header moves back from 64 to 48, and its 16 bytes grow by the gap to 32.
    // The sizes then add up again, so the check passes.
    EXPECT_EQ(describe(layout()), "0:16u 48:32f 112:16u 160:320f ");
    EXPECT_TRUE(passes_check());
}

TEST_F(heap_test, best_fit_takes_the_smallest_block_and_an_equal_one_off_its_chain_first)
{
    // Free blocks of 48, 32 and 32 bytes, kept apart by used blocks, beside the large rest.
    make_pool(2048);
    void* b48 = heap.allocate(48, owner);
    // The used 16-byte blocks act as walls: without them the freed neighbours would merge and the
    // sizes under test would vanish.
    heap.allocate(16, owner);
    void* first32 = heap.allocate(32, owner);
    heap.allocate(16, owner);
    void* second32 = heap.allocate(32, owner);
    heap.allocate(16, owner);
    heap.free(b48);
    heap.free(first32);   // the first of its size
    heap.free(second32);  // hangs off the first
    // 17 rounds up to 32, which both small blocks fit exactly. The one hanging off the chain goes
    // first, so the head of that size can stay where it is.
    EXPECT_EQ(heap.allocate(17, owner), second32);
    EXPECT_EQ(heap.allocate(32, owner), first32);
    // 40 rounds up to 48 and fits b48 exactly, so the large rest is left alone.
    EXPECT_EQ(heap.allocate(40, owner), b48);
    EXPECT_TRUE(passes_check());
}

TEST_F(heap_test, a_request_larger_than_every_free_block_gets_nothing)
{
    make_pool(256);
    // The one free block holds 224 bytes. A request of 225 rounds up to 240 and fails, while 224
    // takes the block whole and leaves the index of free blocks empty.
    EXPECT_EQ(heap.allocate(256 - H + 1, owner), nullptr);
    EXPECT_NE(heap.allocate(256 - H, owner), nullptr);
    EXPECT_TRUE(heap.is_index_empty());
    EXPECT_EQ(heap.allocate(1, nullptr), nullptr);
}

// The model is the list of live blocks with their sizes and fill bytes. Every allocation is
// compared with what the layout allows, and each free first verifies the block's contents.
TEST_F(heap_test, random_allocations_and_frees_agree_with_a_model_and_keep_the_pool_sound)
{
    make_pool(64 * 1024);
    struct live_t {
        unsigned char* data;
        size_t size;
        unsigned char seed;
    };
    std::vector<live_t> live;
    // A fixed seed repeats the same sequence, so the step shown by a failure can be reached again.
    std::mt19937 random(12345);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Slightly more allocations than frees let the pool fill up, so that refusals occur as
        // well.
        const bool is_alloc = live.empty() || random() % 100 < 55;
        if (is_alloc) {
            const size_t size = 1 + random() % 3000;
            const bool is_owned = random() % 2;
            size_t largest_free = 0;
            for (const block_view_t& block : layout())
                if (!block.is_used) largest_free = std::max(largest_free, block.size);
            unsigned char* data = static_cast<unsigned char*>(heap.allocate(size, is_owned ? owner : nullptr));
            // Success is predicted from the layout taken before the call: it must succeed exactly
            // when the largest free block holds the rounded size. A needless refusal fails as much
            // as a false success.
            ASSERT_EQ(data != nullptr, largest_free >= mm_block_size(size));
            if (!data) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
            ASSERT_GE(mm_block_t::of_data(data)->size(), size);
            // The new range must end before each live one or start after it; overlapping blocks
            // would pass neither half.
            for (const live_t& other : live) ASSERT_TRUE(data + size <= other.data || other.data + other.size <= data);
            const unsigned char seed = static_cast<unsigned char>(step);
            std::memset(data, seed, size);
            live.push_back({data, size, seed});
        } else {
            const size_t index = random() % live.size();
            const live_t gone = live[index];
            // An intact fill shows that no header or other block was written into this one while
            // it was live.
            for (size_t i = 0; i < gone.size; ++i) ASSERT_EQ(gone.data[i], gone.seed);
            heap.free(gone.data);
            live.erase(live.begin() + long(index));
        }
        ASSERT_TRUE(passes_check());
        size_t used = 0;
        for (const block_view_t& block : layout()) used += block.is_used;
        // Counting used blocks finds leaks and lost blocks that the sizes alone would not show.
        ASSERT_EQ(used, live.size());
    }
    for (const live_t& block : live) heap.free(block.data);
    // With all blocks freed, merging must restore the single block: 65536 - 32 = 65504.
    EXPECT_EQ(describe(layout()), "0:65504f ");
}

TEST_F(heap_test, small_blocks_always_come_from_the_smallest_free_block_that_holds_them)
{
    // Sizes of a class each, freed and taken in random order, so that their classes empty
    // and fill again and chains of equal blocks grow and shrink beside larger free blocks.
    make_pool(16 * 1024);
    std::vector<void*> live;
    std::mt19937 random(777);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        // Above 40 live blocks a free is forced. At most 41 blocks of up to 256 + 32 bytes then
        // exist, 11808 of the pool's 16384, which leaves room for the allocation asserted below.
        if (live.size() > 40 || (!live.empty() && random() % 2)) {
            const size_t index = random() % live.size();
            heap.free(live[index]);
            live.erase(live.begin() + long(index));
            ASSERT_TRUE(passes_check());
            continue;
        }
        const size_t size = 1 + random() % 250;
        const size_t wanted = mm_block_size(size);
        // Taken before allocate, which splits or uses up the very block the test has to identify.
        const std::vector<block_view_t> before = layout();
        size_t best = SIZE_MAX;
        for (const block_view_t& block : before)
            if (!block.is_used && block.size >= wanted) best = std::min(best, block.size);
        const bool is_owned = random() % 4 == 0;
        void* data = heap.allocate(size, is_owned ? owner : nullptr);
        ASSERT_NE(data, nullptr);
        const size_t at = offset_of(data);
        const block_view_t* source = nullptr;
        // The source is the old free block whose span, header included, covers the new header.
        // This holds whether the new block was cut from the front or from the back.
        for (const block_view_t& block : before)
            if (!block.is_used && block.offset <= at && at < block.offset + H + block.size) source = &block;
        ASSERT_NE(source, nullptr);
        // Sizes are compared and not addresses, since several free blocks may share the best size.
        EXPECT_EQ(source->size, best);
        live.push_back(data);
    }
    for (void* data : live) heap.free(data);
    EXPECT_EQ(describe(layout()), "0:16352f ");
}

// Each case spoils one field of a pool holding a used block at 0 and a free one at 48. The check
// has to report it without reading through the bad pointer.
TEST_F(heap_test, the_check_reports_damaged_links_without_following_them)
{
    const struct {
        const char* damage;
        void (*apply)(mm_block_t* first, mm_block_t* second, unsigned char* start);
        const char* message;
    } cases[] = {
        {"next outside the pool",
         [](mm_block_t* first, mm_block_t*, unsigned char* start) {
             // One megabyte past the start of a 512-byte pool: following this link would read
             // foreign memory.
             first->next = reinterpret_cast<mm_block_t*>(start + (1 << 20));
         },
         "[mem] memory pool corrupted!"},
        {"next before its block", [](mm_block_t* first, mm_block_t*, unsigned char*) { first->next = first; },
         "[mem] memory pool corrupted!"},
        {"next inside its block",
         [](mm_block_t* first, mm_block_t*, unsigned char* start) {
             // Inside the pool but wrong: offset 32 is where the first block's data starts, while
             // the next header lies at 48.
             first->next = reinterpret_cast<mm_block_t*>(start + H);
         },
         "[mem] memory pool corrupted!"},
        {"no link back", [](mm_block_t*, mm_block_t* second, unsigned char*) { second->prev = second; },
         "[mem] memory pool corrupted!"},
        {"size too large",
         [](mm_block_t* first, mm_block_t*, unsigned char*) { first->size_used = 64 | mm_block_t::USED_BIT; },
         "[mem] memory pool corrupted!"},
        {"last size too small", [](mm_block_t*, mm_block_t* second, unsigned char*) { second->size_used = 16; },
         "[mem] integrity check failed ... size 96,  should be 512"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        make_pool(512);
        void* data = heap.allocate(16, owner);
        mm_block_t* first = mm_block_t::of_data(data);
        // The second block is read through first->next before the damage is done, as that link may
        // be the one spoiled.
        c.apply(first, first->next, pool().start);
        capture_log_t log;
        EXPECT_FALSE(heap.check());
        EXPECT_TRUE(log.contains(c.message)) << (log.entries.empty() ? "" : log.entries[0].text);
        EXPECT_FALSE(log.contains("[mem] integrity check passed!"));
        // Repaired so that the pool can be taken out.
        first->next = reinterpret_cast<mm_block_t*>(first->data() + 16);
        first->size_used = 16 | mm_block_t::USED_BIT;
        // Works through first->next, so that link has to be restored first. The last block gets
        // 512 - 64 - 16 = 432 bytes with the used bit clear.
        first->next->prev = first;
        first->next->size_used = 512 - 2 * H - 16;
        heap.remove_pool(memory.data());
    }
}

TEST_F(heap_test, a_pool_too_small_for_one_block_is_refused)
{
    // One byte short of a header and a minimum block, 47 bytes where 48 are needed.
    memory.assign(H + 15, 0);
    EXPECT_FALSE(heap.add_pool(memory.data(), memory.size()));
    EXPECT_EQ(heap.get_pool_count(), 0u);
    EXPECT_FALSE(heap.remove_pool(memory.data()));
}

TEST_F(heap_test, only_used_blocks_of_a_pool_count_as_blocks)
{
    make_pool(512);
    void* data = heap.allocate(16, nullptr);
    int elsewhere = 0;
    EXPECT_TRUE(heap.is_used_block(data));
    // The anonymous block sits at the back, so 16 bytes on is the end of the pool, where no block
    // starts.
    EXPECT_FALSE(heap.is_used_block(static_cast<unsigned char*>(data) + 16));
    EXPECT_FALSE(heap.is_used_block(&elsewhere));
    EXPECT_FALSE(heap.is_used_block(pool().start + H));  // the free block in front
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(heap_test, reading_freed_pool_space_is_caught_by_the_sanitizer)
{
    make_pool(1024);
    unsigned char* data = static_cast<unsigned char*>(heap.allocate(256, owner));
    data[255] = 1;
    heap.free(data);
    // The death test runs the read in a child process, so the sanitizer's abort does not end the
    // test program. The volatile value keeps the read from being optimised away.
    EXPECT_DEATH(
        {
            volatile unsigned char value = data[64];
            (void)value;
        },
        "use-after-poison");
}
#endif

}  // namespace
}  // namespace zelvo
