// Item buffers of the markup text, over a counting stand-in of the host's system heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "zxshared/font/tests/font_test_items.h"
#include "zxshared/pml/pml_buffer.h"

namespace zelvo {
namespace {

// Fixture for tests that compare exact byte offsets and totals. Each test makes its own buffers,
// so the capacities it passes in determine the expected numbers.
class pml_buffer_test : public testing::Test {
protected:
    // An item whose rectangle is x0, x1, y0 (its top), y1; the name marks it.
    static pml_item_t* put(pml_buffer_t& buffer, const char* name, float x0, float x1, float y0, float y1)
    {
        // insert gives null when the item does not fit; put hands that on without writing a
        // rectangle.
        pml_item_t* item = buffer.insert(name);
        if (item) {
            item->rect[0] = x0;
            item->rect[1] = x1;
            item->rect[2] = y0;
            item->rect[3] = y1;
            item->cell[0] = x0;
            item->cell[2] = y0;
        }
        return item;
    }

    // As a member it is built before a test body makes its buffers and destroyed after those
    // locals are gone.
    test::font_host_t host;
};

TEST_F(pml_buffer_test, items_lie_back_to_back_and_walk_both_ways)
{
    pml_buffer_t buffer(1000);
    // The total is static, shared by all buffers, and counts the capacity, not the bytes used.
    EXPECT_EQ(pml_buffer_t::get_total_bytes(), 1000);
    pml_item_t* plain = buffer.insert(nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->size(), 60u);
    EXPECT_EQ(plain->kind, 0);
    EXPECT_EQ(plain->color, 0xFFFFFFFFu);
    EXPECT_EQ(plain->tex[0], 0.0f);
    EXPECT_EQ(plain->tex[1], 1.0f);
    EXPECT_EQ(plain->tex[3], 1.0f);
    EXPECT_STREQ(plain->name(), "");
    // 80 characters are cut to 63 and a terminator, so a named item takes 60 + 64 = 124 bytes.
    const std::string long_name(80, 'n');
    pml_item_t* named = buffer.insert(long_name.c_str());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->size(), 124u);
    EXPECT_EQ(std::strlen(named->name()), 63u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(named) % 4, 0u);
    pml_item_t* third = buffer.insert(static_cast<unsigned char>(0));
    // 60 + 124 + 60: the character 0 adds no name bytes.
    EXPECT_EQ(buffer.get_used(), 244);
    EXPECT_EQ(buffer.get_item_count(), 3);
    EXPECT_EQ(buffer.get_position(), buffer.get_end());

    EXPECT_EQ(buffer.get(), nullptr);  // the cursor is at the end
    EXPECT_EQ(buffer.unget(), third);
    EXPECT_EQ(buffer.unget(), named);
    EXPECT_EQ(buffer.unget(), plain);
    EXPECT_EQ(buffer.unget(), nullptr);
    EXPECT_EQ(buffer.get(), plain);
    EXPECT_EQ(buffer.get(), named);
    // Position 1 is the end, so stepping back gives the last item.
    buffer.set_position(1);
    EXPECT_EQ(buffer.unget(), third);
    buffer.set_position(2, reinterpret_cast<char*>(named));
    EXPECT_EQ(buffer.get(), named);
    // Position 2 takes the address passed with it; a null address leads to the first item, as
    // position 0 does.
    buffer.set_position(2, nullptr);
    EXPECT_EQ(buffer.get(), plain);
    buffer.set_position(0);
    EXPECT_EQ(buffer.get(), plain);
}

TEST_F(pml_buffer_test, an_item_that_does_not_fit_is_refused)
{
    // 184 is exactly one named and one plain item, 124 + 60. The refused "b" leaves the count and
    // the free space alone, so the plain item still fits, filling the last byte.
    pml_buffer_t buffer(184);
    EXPECT_NE(buffer.insert("a"), nullptr);
    EXPECT_EQ(buffer.insert("b"), nullptr);  // 124 more would be 248
    EXPECT_NE(buffer.insert(nullptr), nullptr);
    EXPECT_EQ(buffer.insert(nullptr), nullptr);
    EXPECT_EQ(buffer.get_item_count(), 2);
    // A buffer made without a size has no room and nothing to walk, so each call answers null.
    pml_buffer_t empty;
    EXPECT_EQ(empty.insert(nullptr), nullptr);
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty.unget(), nullptr);
    EXPECT_EQ(buffer.insert(static_cast<unsigned char>(10)), nullptr);  // would break the alignment
}

TEST_F(pml_buffer_test, a_saved_state_is_restored_once)
{
    pml_buffer_t buffer(1000);
    put(buffer, nullptr, 0, 1, 1, 0);
    // The cursor is moved off the end, so the later check can tell a restored cursor from one left
    // at the end of the items.
    buffer.set_position(0);
    buffer.push_state();
    char* const cursor = buffer.get_position();
    put(buffer, "x", 0, 1, 1, 0);
    put(buffer, nullptr, 0, 1, 1, 0);
    buffer.pop_state();
    EXPECT_EQ(buffer.get_position(), cursor);
    EXPECT_EQ(buffer.get_used(), 60);
    EXPECT_EQ(buffer.get_item_count(), 1);
    // Goes in where the dropped items began. The second pop must leave it there: a state restored
    // twice would bring the count back to 1.
    put(buffer, nullptr, 0, 1, 1, 0);
    buffer.pop_state();  // nothing saved any more
    EXPECT_EQ(buffer.get_item_count(), 2);
    buffer.reset();
    EXPECT_EQ(buffer.get_used(), 0);
    EXPECT_EQ(buffer.get_item_count(), 0);
}

TEST_F(pml_buffer_test, copies_and_appends_grow_the_memory_and_count_the_items)
{
    {
        // Three plain and two named items make 3 × 60 + 2 × 124 = 428 bytes. The inner scope ends
        // both buffers before the last total is read.
        pml_buffer_t source(1000);
        for (int i = 0; i < 5; ++i) put(source, i % 2 ? "f" : nullptr, float(i), float(i + 1), 1, 0);
        pml_buffer_t target(100);
        put(target, nullptr, 0, 1, 1, 0);
        // With the cursor and the saved state both at offset 60, the append has to carry two sets
        // of positions over to the new memory.
        target.set_position(1);
        target.push_state();
        EXPECT_EQ(pml_buffer_t::get_total_bytes(), 1100);

        // 60 + 428 = 488 bytes exceed the capacity of 100, so the memory grows to exactly 488.
        ASSERT_TRUE(target.append_from(&source));
        EXPECT_EQ(target.get_capacity(), 60 + source.get_used());
        EXPECT_EQ(target.get_item_count(), 6);
        EXPECT_EQ(target.get_position(), target.get_memory() + 60);  // the cursor kept its place
        EXPECT_EQ(pml_buffer_t::get_total_bytes(), 1000 + 60 + source.get_used());
        // Each get steps on, so these two lines read the first and the second appended item.
        EXPECT_EQ(target.get()->rect[0], 0.0f);
        EXPECT_STREQ(target.get()->name(), "f");
        target.pop_state();  // the saved positions moved with the memory
        EXPECT_EQ(target.get_used(), 60);
        EXPECT_EQ(target.get_item_count(), 1);

        // Source and target are the same buffer here; its one item must be doubled once, giving
        // 120 bytes.
        ASSERT_TRUE(target.append_from(&target));
        EXPECT_EQ(target.get_item_count(), 2);
        EXPECT_EQ(target.get_used(), 120);

        // A copy replaces what was there: 5 items, not 7, with the cursor at the start.
        ASSERT_TRUE(target.copy_from(&source));
        EXPECT_EQ(target.get_used(), source.get_used());
        EXPECT_EQ(target.get_item_count(), 5);
        EXPECT_EQ(target.get_position(), target.get_memory());
        EXPECT_EQ(std::memcmp(target.get_memory(), source.get_memory(), size_t(source.get_used())), 0);
        // Walking by get until null proves that the copied item sizes still lead from one item to
        // the next.
        int walked = 0;
        while (target.get()) ++walked;
        EXPECT_EQ(walked, 5);
    }
    EXPECT_EQ(pml_buffer_t::get_total_bytes(), 0);
}

TEST_F(pml_buffer_test, offset_moves_the_items_after_the_cursor)
{
    pml_buffer_t buffer(1000);
    pml_item_t* first = put(buffer, nullptr, 0, 10, 20, 10);
    pml_item_t* second = put(buffer, nullptr, 10, 20, 20, 10);
    // The move begins with the item at the cursor itself, so the second item shifts and the first
    // keeps its place.
    buffer.set_position(2, reinterpret_cast<char*>(second));
    buffer.offset(5, -3);
    EXPECT_EQ(first->rect[0], 0.0f);
    EXPECT_EQ(second->rect[0], 15.0f);
    EXPECT_EQ(second->rect[1], 25.0f);
    EXPECT_EQ(second->rect[2], 17.0f);
    EXPECT_EQ(second->rect[3], 7.0f);
    // The cell's x and y move along with the rectangle: 10 + 5 and 20 - 3.
    EXPECT_EQ(second->cell[0], 15.0f);
    EXPECT_EQ(second->cell[2], 17.0f);
    // The items are moved without losing the cursor, which callers may rely on afterwards.
    EXPECT_EQ(buffer.get_position(), reinterpret_cast<char*>(second));
    pml_buffer_t empty;
    empty.offset(1, 1);
    EXPECT_EQ(empty.get_position(), nullptr);
}

TEST_F(pml_buffer_test, bounds_ignore_items_under_a_tenth)
{
    pml_buffer_t buffer(1000);
    // Filled with other values first, to show that an empty buffer overwrites the bounds with
    // zeros.
    ui_rect_t bounds{1, 2, 3, 4};
    buffer.get_bounds(&bounds);
    EXPECT_EQ(bounds.left, 0.0f);
    EXPECT_EQ(bounds.top, 0.0f);
    put(buffer, nullptr, 10, 20, 50, 40);
    // If counted, this item would pull left to 0 and top to 100; the next one would push right to
    // 40 and top to 60.
    put(buffer, nullptr, 0, 0.05f, 100, 0);    // too narrow
    put(buffer, nullptr, 30, 40, 60, 59.95f);  // too low
    put(buffer, nullptr, 15, 35, 45, 30);
    buffer.set_position(0);
    buffer.get_bounds(&bounds);
    // Left and top come from the first item, right and bottom from the last, so the result is a
    // union and no single item's rectangle.
    EXPECT_EQ(bounds.left, 10.0f);
    EXPECT_EQ(bounds.right, 35.0f);
    EXPECT_EQ(bounds.top, 50.0f);
    EXPECT_EQ(bounds.bottom, 30.0f);
    EXPECT_EQ(buffer.get_position(), buffer.get_memory());
}

}  // namespace
}  // namespace zelvo
