/*
 * Pins down a space that keeps variable-length records in one contiguous buffer behind stable
 * handles. An insertion takes the first free block that is large enough; if there is none, the
 * live records move into a buffer a quarter larger than needed and the handles follow them, so a
 * data pointer is good only until the next relocation. The tests drive that path through insert,
 * dup, remove, compact and reserve and check the byte counts. Refused allocations and sizes that
 * would overflow have to leave the space as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "zxcore/collections/chunk_space.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

// Reads from where the record is now, so it can be called after a relocation. The length is passed
// in because get_size gives the padded size, 12 for a text of 10 bytes.
std::string bytes_of(chunk_space_t::handle_t handle, size_t length)
{
    return std::string(static_cast<const char*>(chunk_space_t::get_data(handle)), length);
}

chunk_space_t::handle_t insert(chunk_space_t& space, const std::string& text)
{
    return space.insert(text.data(), text.size());
}

}  // namespace

TEST(chunk_space, the_first_insertion_relocates_with_a_quarter_of_headroom)
{
    chunk_space_t space;
    EXPECT_EQ(space.get_buffer(), nullptr);
    chunk_space_t::handle_t handle = insert(space, "0123456789");
    ASSERT_NE(handle, nullptr);
    // (0 + 12) * 1.25 = 15, rounded up to 16 bytes.
    EXPECT_EQ(space.get_buffer_size(), 16u);
    EXPECT_EQ(space.get_free_bytes(), 4u);
    EXPECT_EQ(space.count_free_blocks(), 1u);
    EXPECT_EQ(chunk_space_t::get_size(handle), 12u);
    EXPECT_EQ(chunk_space_t::get_data(handle), space.get_buffer());
    EXPECT_EQ(bytes_of(handle, 12), std::string("0123456789\0\0", 12));
}

TEST(chunk_space, freed_neighbours_merge_into_one_block_that_is_reused_first_fit)
{
    // Twelve bytes hold exactly three 4-byte records, so the buffer is full without any relocation
    // and the free counts below come from the removals alone.
    chunk_space_t space(12);
    EXPECT_EQ(space.get_buffer_size(), 12u);
    EXPECT_EQ(space.get_free_bytes(), 12u);
    chunk_space_t::handle_t a = insert(space, "aaaa");
    chunk_space_t::handle_t b = insert(space, "bbbb");
    chunk_space_t::handle_t c = insert(space, "cccc");
    const void* buffer = space.get_buffer();
    EXPECT_EQ(space.get_free_bytes(), 0u);
    EXPECT_EQ(space.count_blocks(), 3u);

    ASSERT_TRUE(space.remove(b));
    EXPECT_EQ(space.count_free_blocks(), 1u);
    // The freed "a" lies directly before the hole of "b", so the two become one block of 8 bytes;
    // with "c" that makes two blocks in all.
    ASSERT_TRUE(space.remove(a));
    EXPECT_EQ(space.count_free_blocks(), 1u);
    EXPECT_EQ(space.count_blocks(), 2u);
    EXPECT_EQ(space.get_free_bytes(), 8u);
    EXPECT_FALSE(space.remove(a));  // already free
    EXPECT_FALSE(space.remove(nullptr));

    // Eight bytes fit only if the two 4-byte holes were joined; otherwise the space would relocate
    // and the buffer pointer would change.
    chunk_space_t::handle_t d = insert(space, "dddddddd");
    EXPECT_EQ(space.get_buffer(), buffer);  // fitted into the merged block
    EXPECT_EQ(chunk_space_t::get_data(d), buffer);
    EXPECT_EQ(bytes_of(c, 4), "cccc");

    ASSERT_TRUE(space.remove(c));
    ASSERT_TRUE(space.remove(d));
    EXPECT_EQ(space.count_blocks(), 1u);
    EXPECT_EQ(space.get_free_bytes(), 12u);
}

TEST(chunk_space, relocation_moves_the_records_and_keeps_the_handles)
{
    chunk_space_t space;
    std::vector<std::pair<chunk_space_t::handle_t, std::string>> records;
    const void* first_buffer = nullptr;
    bool moved = false;
    for (int i = 0; i < 100; ++i) {
        const std::string text = "record " + std::to_string(i) + std::string(size_t(i % 7), '*');
        chunk_space_t::handle_t handle = insert(space, text);
        ASSERT_NE(handle, nullptr);
        if (i == 0) first_buffer = space.get_buffer();
        else if (space.get_buffer() != first_buffer) moved = true;
        records.push_back({handle, text});
    }
    EXPECT_TRUE(moved);
    EXPECT_NE(chunk_space_t::get_data(records[0].first), first_buffer);
    for (const auto& [handle, text] : records) ASSERT_EQ(bytes_of(handle, text.size()), text);
}

TEST(chunk_space, dup_that_relocates_copies_the_right_bytes)
{
    chunk_space_t space;
    // The 17 bytes take 20, and 20 * 1.25 = 25 is rounded up to 28, which leaves 8 bytes: too few
    // for a second copy of 20.
    chunk_space_t::handle_t original = insert(space, "the source record");
    const void* buffer = space.get_buffer();
    size_t free_bytes = space.get_free_bytes();
    // Fill the headroom so that the dup has to relocate.
    while (free_bytes >= chunk_space_t::get_size(original)) {
        ASSERT_NE(insert(space, "fill"), nullptr);
        free_bytes = space.get_free_bytes();
    }
    EXPECT_EQ(space.get_buffer(), buffer);
    // The source lies in the buffer that this call replaces, so its bytes must be read through the
    // handle after the move, or before the old buffer goes.
    chunk_space_t::handle_t copy = space.dup(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(space.get_buffer(), buffer);
    EXPECT_EQ(chunk_space_t::get_size(copy), chunk_space_t::get_size(original));
    EXPECT_EQ(bytes_of(copy, 17), "the source record");
    EXPECT_EQ(bytes_of(original, 17), "the source record");

    chunk_space_t other;
    chunk_space_t::handle_t elsewhere = other.dup(copy);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(bytes_of(elsewhere, 17), "the source record");
}

TEST(chunk_space, compact_leaves_no_free_block_and_the_next_insert_relocates)
{
    chunk_space_t space;
    std::vector<chunk_space_t::handle_t> handles;
    for (int i = 0; i < 10; ++i) handles.push_back(insert(space, std::string(8, char('a' + i))));
    // Removing the five even records leaves holes between the odd ones, so compact has to move
    // data and not just trim the tail; 5 * 8 = 40 bytes remain.
    for (int i = 0; i < 10; i += 2) space.remove(handles[size_t(i)]);
    ASSERT_TRUE(space.compact());
    EXPECT_EQ(space.get_free_bytes(), 0u);
    EXPECT_EQ(space.count_free_blocks(), 0u);
    EXPECT_EQ(space.get_buffer_size(), 40u);
    for (int i = 1; i < 10; i += 2) EXPECT_EQ(bytes_of(handles[size_t(i)], 8), std::string(8, char('a' + i)));

    const void* buffer = space.get_buffer();
    chunk_space_t::handle_t extra = insert(space, "1234");
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(space.get_buffer(), buffer);
    // (40 + 4) * 1.25 = 55, rounded up to 56.
    EXPECT_EQ(space.get_buffer_size(), 56u);
    EXPECT_EQ(space.get_free_bytes(), 12u);
}

TEST(chunk_space, compacting_an_emptied_space_frees_its_buffer)
{
    chunk_space_t space;
    chunk_space_t::handle_t handle = insert(space, "gone");
    space.remove(handle);
    // With no record left, compact gives up the buffer itself, whereas remove_all keeps it for the
    // next insertions.
    ASSERT_TRUE(space.compact());
    EXPECT_EQ(space.get_buffer(), nullptr);
    EXPECT_EQ(space.get_buffer_size(), 0u);
    EXPECT_EQ(space.count_blocks(), 0u);
    EXPECT_NE(insert(space, "back"), nullptr);
}

TEST(chunk_space, a_relocation_without_memory_is_logged_and_changes_nothing)
{
    chunk_space_t space;
    chunk_space_t::handle_t kept = insert(space, "0123456789");
    const void* buffer = space.get_buffer();
    capture_log_t log;
    {
        test::vector_hook_t hook(0, 1);
        EXPECT_EQ(insert(space, "this record needs a bigger buffer"), nullptr);
        // The refusal is armed again before each further call, so that every one of them meets its
        // own failed allocation.
        hook.refuse_next(1);
        EXPECT_EQ(space.dup(kept), nullptr);
        hook.refuse_next(1);
        EXPECT_FALSE(space.compact());
        hook.refuse_next(1);
        chunk_space_t refused(64);
        EXPECT_EQ(refused.get_buffer(), nullptr);
    }
    // The logged numbers are the buffer sizes asked for. The 33-byte text takes 36, so (12 + 36) *
    // 1.25 = 60; the dup gives (12 + 12) * 1.25 = 30, rounded up to 32; compact asks for the 12
    // live bytes, and the constructor for its 64.
    EXPECT_TRUE(log.contains("[chunk_space] cannot allocate enough memory (60)", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[chunk_space] cannot allocate enough memory (32)", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[chunk_space] cannot allocate enough memory (12)", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[chunk_space] cannot allocate enough memory (64)", message_t::TYPE_ERROR));
    EXPECT_EQ(space.get_buffer(), buffer);
    EXPECT_EQ(space.get_buffer_size(), 16u);
    EXPECT_EQ(space.get_free_bytes(), 4u);
    EXPECT_EQ(bytes_of(kept, 10), "0123456789");
}

TEST(chunk_space, a_record_too_large_for_the_size_arithmetic_is_refused)
{
    chunk_space_t space;
    chunk_space_t::handle_t kept = insert(space, "0123456789");
    const char byte = 'x';
    // Rounding SIZE_MAX or SIZE_MAX - 2 up to a multiple of four would wrap to 0 and look like an
    // empty record; SIZE_MAX / 2 survives the rounding, so it tests the steps after it. The
    // refusal has to come before any copy, as only one byte stands behind the pointer.
    const size_t sizes[] = {SIZE_MAX, SIZE_MAX - 2, SIZE_MAX / 2};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        capture_log_t log;
        EXPECT_EQ(space.insert(&byte, size), nullptr);
        EXPECT_TRUE(log.contains("[chunk_space] cannot allocate enough memory (" + std::to_string(size) + ")",
                                 message_t::TYPE_ERROR));
        EXPECT_EQ(space.get_buffer_size(), 16u);
        EXPECT_EQ(space.get_free_bytes(), 4u);
        EXPECT_EQ(space.count_blocks(), 2u);
    }
    EXPECT_EQ(bytes_of(kept, 10), "0123456789");
}

TEST(chunk_space, an_empty_record_takes_four_bytes)
{
    chunk_space_t space;
    chunk_space_t::handle_t empty = space.insert(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(chunk_space_t::get_size(empty), 4u);
}

TEST(chunk_space, agrees_with_a_reference_through_random_work)
{
    std::mt19937 random(99);
    chunk_space_t space;
    std::map<chunk_space_t::handle_t, std::string> live;
    for (int round = 0; round < 5000; ++round) {
        const unsigned action = random() % 10;
        // Six of ten actions insert and a dup adds more, so the space grows over the rounds while
        // removals keep opening holes; with nothing live, only an insertion is possible.
        if (action < 6 || live.empty()) {
            std::string text(size_t(random() % 40 + 1), ' ');
            for (char& c : text) c = char(random() % 256);
            chunk_space_t::handle_t handle = insert(space, text);
            ASSERT_NE(handle, nullptr);
            live[handle] = text;
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            if (action == 6) {
                chunk_space_t::handle_t copy = space.dup(it->first);
                ASSERT_NE(copy, nullptr);
                live[copy] = it->second;
            } else if (action == 7 && round % 50 == 0) {
                // Reached only in rounds divisible by 50; in other rounds action 7 removes a
                // record, as 8 and 9 do.
                ASSERT_TRUE(space.compact());
            } else {
                ASSERT_TRUE(space.remove(it->first));
                live.erase(it);
            }
        }
        size_t used = 0;
        for (const auto& [handle, text] : live) used += chunk_space_t::get_size(handle);
        // Used bytes must equal the sum of the padded record sizes; a lost block, or a merge that
        // counted twice, breaks this in the round where it happens.
        ASSERT_EQ(space.get_buffer_size() - space.get_free_bytes(), used);
    }
    for (const auto& [handle, text] : live) ASSERT_EQ(bytes_of(handle, text.size()), text);
}

TEST(chunk_space, reserve_moves_the_records_into_a_larger_buffer_or_changes_nothing)
{
    capture_log_t log;
    chunk_space_t space;
    chunk_space_t::handle_t a = insert(space, "alpha");
    chunk_space_t::handle_t b = insert(space, "bravo!!!");
    ASSERT_TRUE(space.remove(a));
    const size_t before = space.get_buffer_size();
    EXPECT_TRUE(space.reserve(before));  // already that large: nothing moves
    EXPECT_EQ(space.get_buffer_size(), before);

    // Reserve takes the size as given, with no quarter added: 100 bytes less the 8 of "bravo!!!"
    // leave 92.
    ASSERT_TRUE(space.reserve(100));
    EXPECT_EQ(space.get_buffer_size(), 100u);
    EXPECT_EQ(space.get_free_bytes(), 92u);
    EXPECT_EQ(space.count_free_blocks(), 1u);  // compacted: the hole of "alpha" is gone
    EXPECT_EQ(bytes_of(b, 8), "bravo!!!");

    {
        test::vector_hook_t hook(0);
        EXPECT_FALSE(space.reserve(1000));
    }
    EXPECT_EQ(space.get_buffer_size(), 100u);
    EXPECT_EQ(bytes_of(b, 8), "bravo!!!");
    // Unlike a failed insertion, a refused reserve logs nothing.
    EXPECT_EQ(log.count(), 0u);
    chunk_space_t::handle_t c = insert(space, "charlie");
    EXPECT_EQ(bytes_of(c, 7), "charlie");
    EXPECT_EQ(space.get_buffer_size(), 100u);
}

TEST(chunk_space, remove_all_leaves_the_buffer_as_one_free_block)
{
    chunk_space_t space;
    for (int i = 0; i < 20; ++i) insert(space, "record" + std::to_string(i));
    // Makes sure there has been a removal before remove_all runs; the result must still be a
    // single block of the full size.
    ASSERT_TRUE(space.remove(insert(space, "gone")));
    const size_t size = space.get_buffer_size();
    const void* buffer = space.get_buffer();
    space.remove_all();
    EXPECT_EQ(space.get_buffer_size(), size);
    EXPECT_EQ(space.get_buffer(), buffer);
    EXPECT_EQ(space.get_free_bytes(), size);
    EXPECT_EQ(space.count_blocks(), 1u);
    EXPECT_EQ(space.count_free_blocks(), 1u);
    chunk_space_t::handle_t again = insert(space, "again");
    EXPECT_EQ(chunk_space_t::get_data(again), buffer);
    EXPECT_EQ(bytes_of(again, 5), "again");
    EXPECT_EQ(space.count_blocks(), 2u);
}
