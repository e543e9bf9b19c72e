// The memory manager: eviction, compaction, resource requests, class checks, loads that
// name themselves, child items and the free operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mm_item.h"
#include "mm_test_support.h"

namespace zelvo {
namespace {

// Each block starts with a header of this size and its data follows, so the first item in the pool
// has its data at pool_start() + H. The layout strings below show a header of 32 bytes: a block of
// 256 at 0 puts the next one at 288.
constexpr size_t H = sizeof(mm_block_t);

// Walks the chain of one bucket and compares addresses, not names, because several unshared items
// can carry the same name.
bool is_in_bucket(const mm_manager_t& manager, unsigned bucket, const c_item_t* item)
{
    for (const c_item_t* i = manager.get_bucket(bucket); i; i = i->bucket_next) {
        if (i == item) return true;
    }
    return false;
}

// --- eviction ---------------------------------------------------------------------------

// Three items of 1000 bytes fill the pool so that a fourth needs the room of one of them.
class mm_eviction_test : public mm_test {
protected:
    // With their headers the three items take at least 3096 of the pool's 4096 bytes. What is left
    // is too small for another 1000 bytes and a header, so the next load has to evict. The load
    // order makes a the oldest and c the newest.
    void fill()
    {
        a = load("a", 1000, 0, 7);
        b = load("b", 1000);
        c = load("c", 1000);
        a->release();  // cached with no holder, like b and c
    }
    c_item_t* a = nullptr;
    c_item_t* b = nullptr;
    c_item_t* c = nullptr;
};

// The block of a is free after its eviction and d gets the same address, which shows that the room
// came from a and that b and c were neither moved nor overwritten.
TEST_F(mm_eviction_test, the_oldest_unlocked_item_goes_first)
{
    fill();
    // The address has to be read now, because the load of d destroys a and leaves the pointer
    // dangling.
    void* a_data = a->data;
    c_item_t* d = load("d", 1000);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(manager.find("a"), nullptr);
    EXPECT_EQ(d->data, a_data);
    EXPECT_TRUE(holds_pattern(b));
    EXPECT_TRUE(holds_pattern(c));
    EXPECT_EQ(manager.get_lru_newest(), d);
    EXPECT_EQ(manager.get_lru_oldest(), b);
}

// The second load finds a resident and returns the same item, moved to the new end of the LRU. The
// order is then b, c, a, so the load of d takes b.
TEST_F(mm_eviction_test, a_request_for_a_resident_item_makes_it_the_newest)
{
    fill();
    EXPECT_EQ(load("a", 1000), a);
    ASSERT_NE(load("d", 1000), nullptr);
    EXPECT_EQ(manager.find("a"), a);
    EXPECT_EQ(manager.find("b"), nullptr);
}

// Eviction starts at the old end and meets a first. A locked item can't give up its data, so it is
// taken off the list, and the search goes on to b.
TEST_F(mm_eviction_test, a_locked_item_at_the_old_end_leaves_the_lru_and_the_next_goes)
{
    fill();
    ++a->lock_count;
    ASSERT_NE(load("d", 1000), nullptr);
    EXPECT_EQ(manager.find("a"), a);
    EXPECT_TRUE(holds_pattern(a));
    EXPECT_FALSE(a->flags & C_ITEM_IN_LRU);
    EXPECT_EQ(manager.find("b"), nullptr);
    --a->lock_count;
}

// A fix count bars an item from eviction just as a lock count does. With a and b fixed, the search
// gets past two items in one request before it reaches c.
TEST_F(mm_eviction_test, a_fixed_item_is_passed_over_as_well)
{
    fill();
    ++a->fix_count;
    ++b->fix_count;
    ASSERT_NE(load("d", 1000), nullptr);
    EXPECT_TRUE(holds_pattern(a));
    EXPECT_TRUE(holds_pattern(b));
    EXPECT_EQ(manager.find("c"), nullptr);
    --a->fix_count;
    --b->fix_count;
}

// Eviction takes the data but must not destroy an item that somebody still points to. The item
// stays findable under its name with a null data pointer, and its reference count is unchanged.
TEST_F(mm_eviction_test, a_referenced_item_only_loses_its_data)
{
    fill();
    a->add_ref();
    ASSERT_NE(load("d", 1000), nullptr);
    ASSERT_EQ(manager.find("a"), a);
    EXPECT_FALSE(a->is_resident());
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->ref_count, 1u);
    a->release();  // the last reference of an item without data destroys it
    EXPECT_EQ(manager.find("a"), nullptr);
}

// An item loaded with C_ITEM_NO_LRU is resident but never listed, so eviction can't find it and
// reports false, just as it does for a manager without items.
TEST_F(mm_eviction_test, an_empty_lru_frees_nothing)
{
    EXPECT_FALSE(manager.evict_one());
    c_item_t* barred = load("barred", 100, C_ITEM_NO_LRU);
    EXPECT_FALSE(barred->flags & C_ITEM_IN_LRU);
    EXPECT_FALSE(manager.evict_one());
}

// --- compaction -------------------------------------------------------------------------

// Items barred from the LRU, so that only compaction can make room: A, B, C of 256 bytes
// at the front, an anonymous block of 256 at the back, B destroyed to leave a hole.
class mm_compaction_test : public mm_test {
protected:
    // Leaves this layout, with 32 byte headers: a at 0, a hole of 256 at 288, c at 576, free room
    // from 864 and the anonymous block at 3808. The large free block holds 3808 - 864 - 32 = 2912
    // bytes. Once c has moved into the hole, free room starts at 576 and holds 3808 - 576 - 32 =
    // 3200.
    void build(size_t c_size = 256)
    {
        a = load("a", 256, C_ITEM_NO_LRU);
        c_item_t* b = load("b", 256, C_ITEM_NO_LRU);
        c = load("c", c_size, C_ITEM_NO_LRU);
        anonymous = manager.allocate_block(256, nullptr);
        std::memset(anonymous, 0x5a, 256);
        // The address of the hole is taken from b before destroy(), after which b must not be
        // read.
        hole = b->data;
        b->destroy();
        a_data = a->data;
        c_data = c->data;
    }
    // Gives the distance of a data pointer from the start of the pool. It counts the block's
    // header, so the block itself starts H bytes earlier.
    size_t offset(const void* data) const { return size_t(static_cast<const unsigned char*>(data) - pool_start()); }

    c_item_t* a = nullptr;
    c_item_t* c = nullptr;
    void* anonymous = nullptr;
    void* hole = nullptr;
    void* a_data = nullptr;
    void* c_data = nullptr;
};

// The 3000 bytes lie between the 2912 free before compaction and the 3200 free after it. Eviction
// can't help because no item here is in the LRU, so success proves that c was moved.
TEST_F(mm_compaction_test, a_request_that_fits_only_after_compaction_slides_the_data_down)
{
    build();
    c_item_t* big = load("big", 3000, C_ITEM_NO_LRU);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(a->data, a_data);
    EXPECT_EQ(c->data, hole);
    EXPECT_TRUE(holds_pattern(a));
    EXPECT_TRUE(holds_pattern(c));
    EXPECT_TRUE(holds_pattern(big));
    // One move is reported twice, before and after the copy, with the same pair of addresses. The
    // item a already lies at the front and must not be reported.
    const std::vector<test_resources_t::move_t>& moves = test_resources().moves;
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].name, "c");
    EXPECT_FALSE(moves[0].is_after);
    EXPECT_TRUE(moves[1].is_after);
    for (const auto& move : moves) {
        EXPECT_EQ(move.old_data, c_data);
        EXPECT_EQ(move.new_data, hole);
    }
    // Nothing owns the anonymous block that could be told of a new address, so compaction has to
    // leave both its place and its bytes alone.
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(static_cast<unsigned char*>(anonymous)[i], 0x5a);
    EXPECT_EQ(offset(anonymous), POOL_SIZE - 256);
    EXPECT_TRUE(manager.get_heap().check());
}

// With c fixed, the hole of 256 and the free block of 2912 can't be joined, so 3000 bytes fit
// nowhere. The failed request must leave no half-made item behind and must not have reported a
// move.
TEST_F(mm_compaction_test, a_fixed_item_stays_and_a_request_that_cannot_fit_gets_null)
{
    build();
    ++c->fix_count;
    capture_log_t log;
    EXPECT_EQ(load("big", 3000, C_ITEM_NO_LRU), nullptr);
    EXPECT_TRUE(log.contains("[mem] unable to get an empty memory block...", message_t::TYPE_ERROR));
    EXPECT_EQ(manager.find("big"), nullptr);
    EXPECT_EQ(c->data, c_data);
    EXPECT_TRUE(test_resources().moves.empty());
    --c->fix_count;
}

TEST_F(mm_compaction_test, data_behind_a_fixed_block_moves_into_the_smallest_hole_that_holds_it)
{
    // A, hole, C fixed (64), D (128), then the anonymous block far behind.
    a = load("a", 256, C_ITEM_NO_LRU);
    // The layout before the request is a at 0, b at 288, the fixed item at 576, d at 672 and free
    // room from 832 to the anonymous block at 3808. That free block holds 3808 - 832 - 32 = 2944
    // bytes.
    c_item_t* b = load("b", 256, C_ITEM_NO_LRU);
    c_item_t* fixed = load("fixed", 64, C_ITEM_NO_LRU);
    c_item_t* d = load("d", 128, C_ITEM_NO_LRU);
    manager.allocate_block(256, nullptr);
    hole = b->data;
    b->destroy();
    ++fixed->fix_count;
    void* fixed_data = fixed->data;
    // When d has moved from 672 to 288, the free room starts at 672 and holds 3808 - 672 - 32 =
    // 3104 bytes, exactly the request. The hole of 256 keeps 256 - 128 - 32 = 96 bytes behind d.
    ASSERT_NE(load("big", 3104, C_ITEM_NO_LRU), nullptr);  // the room once D has moved
    EXPECT_EQ(d->data, hole);
    EXPECT_EQ(fixed->data, fixed_data);
    EXPECT_TRUE(holds_pattern(d));
    EXPECT_TRUE(manager.get_heap().check());
    // The rest of the hole behind D stayed free.
    EXPECT_EQ(describe(pool_layout(manager.get_heap().get_pool(0))),
              "0:256u 288:128u 448:96f 576:64u 672:3104u 3808:256u ");
    --fixed->fix_count;
}

// A part has no block of its own: its data pointer leads into its parent's block. When compaction
// moves the parent, the pointers of resident parts have to move by the same distance or they would
// point at the old place.
TEST_F(mm_compaction_test, resident_parts_of_a_moved_item_follow_it)
{
    c_item_t* gone = load("gone", 256, C_ITEM_NO_LRU);
    c_item_t* parent = load("parent", 256, C_ITEM_NO_LRU);
    c_item_t* part = manager.obtain(5, "parent/part", &test_resource_u::unit_descriptor, 0);
    part->flags |= C_ITEM_SHARED_COUNTERS;
    // Until the part is loaded, its data field holds an offset into the parent's data, here 16.
    // Loading turns it into an address.
    part->data = reinterpret_cast<void*>(uintptr_t(16));
    manager.add_child(parent, part);
    ASSERT_TRUE(part->unit->load_memory());
    // Destroying the first item opens a hole at the start of the pool, which gives the parent
    // somewhere to slide to.
    gone->destroy();
    // No free block can reach SIZE_MAX bytes, so compaction can't stop early at a block that is
    // large enough.
    manager.compact(SIZE_MAX);
    EXPECT_EQ(parent->data, pool_start() + H);
    EXPECT_EQ(part->data, static_cast<unsigned char*>(parent->data) + 16);
    EXPECT_TRUE(holds_pattern(parent));
    part->release();
}

// The hole and the tail become one free block at 576. It holds 4096 - 576 - 32 - 288 = 3200 bytes,
// where 288 is the anonymous block with its header.
TEST_F(mm_compaction_test, full_compaction_leaves_one_free_block_behind_the_movable_data)
{
    build();
    manager.compact(SIZE_MAX);
    EXPECT_EQ(describe(pool_layout(manager.get_heap().get_pool(0))), "0:256u 288:256u 576:3200f 3808:256u ");
}

// --- requests ---------------------------------------------------------------------------

TEST_F(mm_test, requests_by_type_and_flags)
{
    // The table shows how the type is read. Adding 4 to a type also takes a reference. Of the
    // rest, 0 makes a private item that goes with its last reference, 1 gives an item without
    // loading it, 2 loads but keeps the item with a warning if that fails, and 3 loads and gives
    // null on failure. Type 8 is refused.
    const struct {
        unsigned type;
        uint32_t flags;
        bool is_failing_load;
        bool has_item;
        unsigned ref_count;
        bool is_resident;
        uint32_t flags_set;  // beyond the LRU and resident bits
        // Shared names hash into buckets 0 to 100. Unshared requests go to bucket 101 and the
        // private items of types 0 and 4 to bucket 102, so a search by name doesn't meet them.
        unsigned bucket;     // 999: the name's bucket
        bool warns;
    } cases[] = {
        {0, 0, false, true, 0, false, C_ITEM_DESTROY_UNREFERENCED | C_ITEM_UNSHARED, 102, false},
        {4, 0, false, true, 1, false, C_ITEM_DESTROY_UNREFERENCED | C_ITEM_UNSHARED, 102, false},
        {1, 0, false, true, 0, false, 0, 999, false},
        {5, 0, false, true, 1, false, 0, 999, false},
        {2, 0, false, true, 0, true, 0, 999, false},
        {6, 0, false, true, 1, true, 0, 999, false},
        {3, 0, false, true, 0, true, 0, 999, false},
        {7, 0, false, true, 1, true, 0, 999, false},
        {2, 0, true, true, 0, false, 0, 999, true},
        {6, 0, true, true, 1, false, 0, 999, true},
        {3, 0, true, false, 0, false, 0, 0, false},
        {7, 0, true, false, 0, false, 0, 0, false},
        {5, C_ITEM_NO_LRU, false, true, 1, false, C_ITEM_NO_LRU, 999, false},
        {5, C_ITEM_DESTROY_UNREFERENCED, false, true, 1, false, C_ITEM_DESTROY_UNREFERENCED, 999, false},
        {5, C_ITEM_UNSHARED, false, true, 1, false, C_ITEM_UNSHARED, 101, false},
        {7, C_ITEM_NO_LRU, false, true, 1, true, C_ITEM_NO_LRU, 999, false},
        {5, C_ITEM_HW_VALID | C_ITEM_SHARED_COUNTERS, false, true, 1, false, 0, 999, false},  // not request flags
        {8, 0, false, false, 0, false, 0, 0, false},
    };
    const char* name = "/def/sample.def";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags
                                        << (c.is_failing_load ? " failing" : ""));
        if (c.is_failing_load) test_resources().failing = {name};
        capture_log_t log;
        c_item_t* item = manager.obtain(c.type, name, &test_resource_u::unit_descriptor, c.flags);
        ASSERT_EQ(item != nullptr, c.has_item);
        EXPECT_EQ(log.contains("[mem] Caching of the resource '/def/sample.def' failed.", message_t::TYPE_WARNING),
                  c.warns);
        if (item) {
            EXPECT_EQ(item->ref_count, c.ref_count);
            EXPECT_EQ(item->is_resident(), c.is_resident);
            // The LRU and resident bits follow from the load and are checked on their own.
            // Comparing the rest for equality also shows that flags which a request may not set
            // were dropped.
            EXPECT_EQ(item->flags & ~(C_ITEM_IN_LRU | C_ITEM_RESIDENT), c.flags_set);
            // An item enters the LRU once it has data to give up, unless the request barred it.
            EXPECT_EQ((item->flags & C_ITEM_IN_LRU) != 0, c.is_resident && !(c.flags & C_ITEM_NO_LRU));
            const unsigned bucket = c.bucket == 999 ? mm_name_hash(name) % 101 : c.bucket;
            EXPECT_TRUE(is_in_bucket(manager, bucket, item));
            // Items in the two buckets behind the hashed ones exist but can't be found by name, so
            // find() must not return them.
            EXPECT_EQ(manager.find(name) == item, c.bucket == 999);
            ASSERT_TRUE(item->unit);
            EXPECT_EQ(item->unit->item, item);
            EXPECT_EQ(item->hw_type, -1);
        } else {
            EXPECT_EQ(manager.find(name), nullptr);
            EXPECT_EQ(manager.get_item_count(), 0u);
        }
        // Half of the cases leave a reference behind, and destroy_all() removes those items too.
        // The next case needs an empty manager, or it would find this item instead of making one.
        manager.destroy_all();
        test_resources().failing.clear();
    }
}

// Both plain requests count on one item. An unshared request neither finds an existing item nor
// lets a later one find its own, so the total is one shared item and two private ones.
TEST_F(mm_test, the_same_name_twice_gives_one_item_and_unshared_requests_give_two)
{
    c_item_t* first = manager.obtain(5, "x.def", &test_resource_u::unit_descriptor, 0);
    c_item_t* second = manager.obtain(5, "x.def", &test_resource_u::unit_descriptor, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->ref_count, 2u);
    c_item_t* own = manager.obtain(5, "x.def", &test_resource_u::unit_descriptor, C_ITEM_UNSHARED);
    c_item_t* another = manager.obtain(5, "x.def", &test_resource_u::unit_descriptor, C_ITEM_UNSHARED);
    EXPECT_NE(own, first);
    EXPECT_NE(own, another);
    EXPECT_EQ(manager.get_item_count(), 3u);
    own->release();  // an unshared item goes with its last reference
    EXPECT_EQ(manager.get_item_count(), 2u);
}

// The flags of a later request are added to the item that is found. Barring an item that is
// already listed has to unlink it as well, which leaves the LRU empty here.
TEST_F(mm_test, a_found_item_takes_the_request_flags_and_leaves_the_lru_when_barred)
{
    c_item_t* item = load("x.def", 100);
    ASSERT_TRUE(item->flags & C_ITEM_IN_LRU);
    EXPECT_EQ(manager.obtain(1, "x.def", nullptr, C_ITEM_NO_LRU | C_ITEM_DESTROY_UNREFERENCED), item);
    EXPECT_EQ(item->flags & (C_ITEM_IN_LRU | C_ITEM_NO_LRU | C_ITEM_DESTROY_UNREFERENCED),
              C_ITEM_NO_LRU | C_ITEM_DESTROY_UNREFERENCED);
    EXPECT_EQ(manager.get_lru_newest(), nullptr);
}

// The first failure leaves no item because nobody held the new one. In the second case the
// reference from the type 5 request keeps the item, and the failed type 7 request must not add its
// own, so the count stays at 1.
TEST_F(mm_test, a_failed_load_of_a_new_item_destroys_it_unless_someone_holds_it)
{
    test_resources().failing = {"missing.tobj"};
    EXPECT_EQ(load("missing.tobj", 10), nullptr);
    EXPECT_EQ(manager.get_item_count(), 0u);
    c_item_t* held = manager.obtain(5, "missing.tobj", &test_resource_u::unit_descriptor, 0);
    EXPECT_EQ(load("missing.tobj", 10, 0, 7), nullptr);
    EXPECT_EQ(manager.find("missing.tobj"), held);
    EXPECT_EQ(held->ref_count, 1u);
}

// An item is accepted when its class is the expected one or derives from it, and a null class
// skips the check. An item of a base class is not enough for a caller that expects the derived
// class.
TEST_F(mm_test, a_found_item_of_another_class_is_refused)
{
    c_item_t* item = manager.obtain(5, "x.mat", &test_resource_u::unit_descriptor, 0);
    const struct {
        const unit_descriptor_t* expected;
        bool is_accepted;
    } cases[] = {
        {&test_resource_u::unit_descriptor, true},
        {&resource_unit_u::unit_descriptor, true},  // the class derives from it
        {nullptr, true},
        {&other_resource_u::unit_descriptor, false},
        {&derived_resource_u::unit_descriptor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected->get_name() : "no class");
        capture_log_t log;
        EXPECT_EQ(manager.obtain(5, "x.mat", c.expected, 0), c.is_accepted ? item : nullptr);
        if (!c.is_accepted)
            EXPECT_TRUE(log.contains("[mem] The resource 'x.mat' type 'test_resource' does not match the expected '" +
                                         std::string(c.expected->get_name()) + "'!",
                                     message_t::TYPE_ERROR));
        else
            item->release();
    }
    EXPECT_EQ(item->ref_count, 1u);
}

// A null class leaves the choice to the loaders, and with none registered the request ends there.
// A class that is no resource gets as far as making the unit and fails at that step.
TEST_F(mm_test, a_request_without_a_resource_class_fails_and_keeps_no_item)
{
    // No loader is registered here, not even the fall-back loader of the "mm" process.
    const struct {
        const unit_descriptor_t* descriptor;
        const char* error;
    } cases[] = {
        {nullptr, "[mem] Even the fall-back loader refused the resource 'plain.bin'!"},
        {&unit_t::unit_descriptor, "[mem] The resource 'plain.bin' unit-creation failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        capture_log_t log;
        EXPECT_EQ(manager.obtain(5, "plain.bin", c.descriptor, 0), nullptr);
        EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        EXPECT_EQ(manager.get_item_count(), 0u);
    }
}

// The callback asks for the same name while its load is still running. Types 3 and 7 get null,
// while types 2 and 6 get the unfinished item with a warning. In each case the outer load
// completes.
TEST_F(mm_test, a_file_that_names_itself_fails_inside_its_own_load_instead_of_recursing)
{
    const struct {
        unsigned inner_type;
        bool has_inner_item;
        bool warns;
    } cases[] = {{3, false, false}, {7, false, false}, {2, true, true}, {6, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner_type);
        int depth = 0;
        c_item_t* inner = nullptr;
        test_resources().during_load = [&](c_item_t*) {
            ++depth;
            inner = manager.obtain(c.inner_type, "self.def", &test_resource_u::unit_descriptor, 0);
        };
        capture_log_t log;
        c_item_t* outer = load("self.def", 32, 0, 7);
        ASSERT_NE(outer, nullptr);
        // A depth of 1 means that the inner request did not start the loader again. Recursion
        // would have called the callback a second time.
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(inner, c.has_inner_item ? outer : nullptr);
        EXPECT_EQ(log.contains("[mem] Caching of the resource 'self.def' failed."), c.warns);
        EXPECT_TRUE(holds_pattern(outer));
        // The outer request holds one reference. An inner request of type 6 got the item and adds
        // a second, while one of type 7 failed and adds none.
        EXPECT_EQ(outer->ref_count, c.inner_type == 6 ? 2u : 1u);
        // The callback captures locals of this loop pass by reference, so it must not outlive
        // them.
        test_resources().during_load = nullptr;
        manager.destroy_all();
    }
}

// The item has one data pointer, so a second allocation would lose the first block. The manager
// logs the error, frees the old block and then allocates, which leaves the item with the new size
// and a sound heap.
TEST_F(mm_test, allocating_data_an_item_already_has_frees_the_old_block_first)
{
    c_item_t* item = load("twice", 100);
    void* old = item->data;
    capture_log_t log;
    void* data = manager.allocate_item_data(item, 500);
    EXPECT_TRUE(
        log.contains("[mem] The item 'twice' has already allocated 100 bytes of memory!!!", message_t::TYPE_ERROR));
    EXPECT_EQ(data, old);  // the old block went back first and was the best fit again
    EXPECT_EQ(item->size, 500u);
    EXPECT_TRUE(manager.get_heap().check());
}

TEST_F(mm_test, anonymous_blocks_are_refused_when_they_are_no_blocks)
{
    void* block = manager.allocate_block(100, nullptr);
    ASSERT_NE(block, nullptr);
    capture_log_t log;
    // An address inside a block and one outside the pool are both refused with an error, and
    // neither changes the heap.
    manager.free_block(static_cast<unsigned char*>(block) + 16);
    int elsewhere = 0;
    manager.free_block(&elsewhere);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    manager.free_block(block);
    // Freeing null is silent: the error count goes from 2 to 3 below, and that one error belongs
    // to the block freed twice. The pool is then one free block of 4096 - 32 = 4064 bytes.
    manager.free_block(nullptr);
    EXPECT_EQ(describe(pool_layout(manager.get_heap().get_pool(0))), "0:4064f ");
    // A block freed twice between used ones: its header says free the second time.
    void* before = manager.allocate_block(16, nullptr);
    void* twice = manager.allocate_block(16, nullptr);
    void* after = manager.allocate_block(16, nullptr);
    // Used blocks on both sides keep this one from merging with free room, so its header is still
    // there when it is freed again.
    manager.free_block(twice);
    const std::string layout = describe(pool_layout(manager.get_heap().get_pool(0)));
    manager.free_block(twice);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_EQ(describe(pool_layout(manager.get_heap().get_pool(0))), layout);
    manager.free_block(before);
    manager.free_block(after);
}

// --- child items ------------------------------------------------------------------------

class mm_child_test : public mm_test {
protected:
    // The parent is loaded with a reference of the test's own, and adding the part gives it a
    // second one. The part begins 64 bytes into the parent's data and is not loaded yet.
    void SetUp() override
    {
        parent = load("atlas", 256, 0, 7);
        part = child("atlas/glyph", 64);
    }
    // A counting child whose part begins at offset in its parent's data.
    c_item_t* child(const char* name, uintptr_t offset, c_item_t* of = nullptr)
    {
        // Type 5 makes the item without loading it and takes a reference for the test. The data
        // field then holds the offset until the child is loaded.
        c_item_t* item = manager.obtain(5, name, &test_resource_u::unit_descriptor, 0);
        item->flags |= C_ITEM_SHARED_COUNTERS;
        item->data = reinterpret_cast<void*>(offset);
        manager.add_child(of ? of : parent, item);
        return item;
    }
    c_item_t* parent = nullptr;
    c_item_t* part = nullptr;
};

// A lock or fix on a child must also protect the block its data lies in, so it counts on the
// parent too. A grandchild points straight at the counters of the topmost item, not at those of
// the child between them.
TEST_F(mm_child_test, children_count_on_their_parents_counters_and_hold_a_reference)
{
    EXPECT_EQ(parent->ref_count, 2u);
    EXPECT_EQ(part->parent, parent);
    EXPECT_EQ(parent->first_child, part);
    hold_locked(part);
    hold_fixed(part);
    EXPECT_EQ(part->lock_count, 1u);
    EXPECT_EQ(parent->lock_count, 1u);
    EXPECT_EQ(parent->fix_count, 1u);
    c_item_t* grandchild = child("atlas/glyph/kerning", 8, part);
    EXPECT_EQ(grandchild->shared_lock_count, &parent->lock_count);
    EXPECT_EQ(grandchild->shared_fix_count, &parent->fix_count);
    drop_fixed(part);
    drop_locked(part);
    EXPECT_EQ(parent->lock_count, 0u);
    EXPECT_EQ(parent->fix_count, 0u);
    // Removing the grandchild gives back the reference it held on part and clears its pointers to
    // the shared counters, which would otherwise outlive the link.
    manager.remove_child(part, grandchild);
    EXPECT_EQ(part->ref_count, 1u);
    EXPECT_EQ(grandchild->parent, nullptr);
    EXPECT_EQ(grandchild->shared_lock_count, nullptr);
}

// The parent is older than the other item and would normally go first. The lock taken through its
// child makes eviction pass it by and take the newer one.
TEST_F(mm_child_test, a_locked_child_keeps_its_parent_out_of_eviction)
{
    hold_locked(part);
    c_item_t* other = load("other", 128);
    EXPECT_TRUE(manager.evict_one());
    EXPECT_TRUE(holds_pattern(parent));
    EXPECT_EQ(manager.find("other"), nullptr);
    (void)other;
    drop_locked(part);
}

// The child's address can't be worked out until the parent has data, so loading the child loads
// the parent first. Unloading the child turns the address back into the offset 64 and leaves the
// parent resident.
TEST_F(mm_child_test, a_child_loads_its_parent_first_and_turns_its_offset_into_an_address)
{
    parent->unit->unload_memory();
    ASSERT_FALSE(parent->is_resident());
    ASSERT_TRUE(part->unit->load_memory());
    EXPECT_TRUE(parent->is_resident());
    EXPECT_EQ(part->data, static_cast<unsigned char*>(parent->data) + 64);
    EXPECT_TRUE(part->is_resident());
    part->unit->unload_memory();
    EXPECT_EQ(part->data, reinterpret_cast<void*>(uintptr_t(64)));
    EXPECT_TRUE(parent->is_resident());
}

// A new child goes to the front of the list, so here one that isn't resident stands before one
// that is. The walk must not stop at the first, and it must leave that one's offset of 128 as it
// is.
TEST_F(mm_child_test, unloading_a_parent_unloads_every_resident_child_first)
{
    ASSERT_TRUE(part->unit->load_memory());
    c_item_t* later = child("atlas/later", 128);  // not resident, ahead of the resident one
    ASSERT_EQ(parent->first_child, later);
    parent->unit->unload_memory();
    EXPECT_FALSE(part->is_resident());
    EXPECT_EQ(part->data, reinterpret_cast<void*>(uintptr_t(64)));
    EXPECT_EQ(later->data, reinterpret_cast<void*>(uintptr_t(128)));
    EXPECT_FALSE(parent->is_resident());
}

// Loading a child relinks it at the front of its parent's list, ahead of children that were added
// later but have no data.
TEST_F(mm_child_test, a_resident_child_moves_to_the_front_of_its_parents_list)
{
    c_item_t* later = child("atlas/later", 128);
    ASSERT_EQ(parent->first_child, later);
    ASSERT_TRUE(part->unit->load_memory());
    EXPECT_EQ(parent->first_child, part);
    EXPECT_EQ(part->next_sibling, later);
}

// After the test's release the child holds the last reference to the parent, so the parent
// survives without data. Releasing the child destroys it, which drops that reference and destroys
// the parent in turn.
TEST_F(mm_child_test, destroying_the_last_child_lets_an_unreferenced_parent_go)
{
    parent->release();
    parent->unit->unload_memory();
    EXPECT_EQ(manager.find("atlas"), parent);  // the child holds it
    part->release();                           // the child goes, and its parent with it
    EXPECT_EQ(manager.find("atlas/glyph"), nullptr);
    EXPECT_EQ(manager.find("atlas"), nullptr);
    EXPECT_EQ(manager.get_item_count(), 0u);
}

// Both calls are refused with an error before any link or count changes. A second link would have
// taken another reference to the parent.
TEST_F(mm_child_test, a_child_can_not_be_added_twice_nor_to_itself)
{
    capture_log_t log;
    manager.add_child(parent, part);
    manager.add_child(part, part);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_EQ(parent->ref_count, 2u);
}

// --- the free operations ----------------------------------------------------------------

// Five resident items with hardware copies: a (test, hw 1), b (test, hw 2, held),
// c (other class, hw 1), d (test, hw 1, barred from the LRU, keeps its hardware copy),
// and e (test, hw 1) that holds neither data nor a copy.
class mm_free_test : public mm_test {
protected:
    void SetUp() override
    {
        add("a", 1, 0, &test_resource_u::unit_descriptor);
        // The extra reference is what makes b held. The code that uses this fixture has to release
        // it.
        add("b", 2, 0, &test_resource_u::unit_descriptor)->add_ref();
        add("c", 1, 0, &other_resource_u::unit_descriptor);
        add("d", 1, C_ITEM_NO_LRU, &test_resource_u::unit_descriptor)->flags |= C_ITEM_KEEP_HW;
        // Type 1 makes the item without loading it or taking a reference, so e has nothing to lose
        // and nobody to keep it.
        c_item_t* e = manager.obtain(1, "e", &test_resource_u::unit_descriptor, 0);
        e->hw_type = 1;
    }
    c_item_t* add(const char* name, int hw_type, uint32_t flags, const unit_descriptor_t* descriptor)
    {
        c_item_t* item = manager.obtain(1, name, descriptor, flags);
        // The request alone brings no data, so the data is allocated by hand and the item enters
        // the LRU as a loaded one would.
        if (!item->is_resident()) {
            item->server->allocate_item_data(item, 32);
            item->lru_enter();
        }
        item->hw_type = hw_type;
        item->flags |= C_ITEM_HW_VALID;
        return item;
    }
    // "name:" and m (resident) and h (hardware copy) per item that is left.
    std::string state() const
    {
        // An item that was destroyed leaves no entry at all, while one that merely lost its data
        // and its copy would still show its name.
        std::string text;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            const c_item_t* item = manager.find(name);
            if (!item) continue;
            text += std::string(name) + ":" + (item->is_resident() ? "m" : "") +
                    (item->flags & C_ITEM_HW_VALID ? "h" : "") + " ";
        }
        return text;
    }
};

TEST_F(mm_free_test, each_free_operation_by_hardware_type_and_class)
{
    // A hardware type of -1 matches every item and a null class every class. The held b keeps
    // everything in the unreferenced operations but loses its data or copy in the two that free
    // all. The flags of d protect it in those two, yet not in the unreferenced ones.
    const struct {
        const char* operation;
        void (mm_manager_t::*run)(int, const unit_descriptor_t*);
        int hw_type;
        const unit_descriptor_t* descriptor;
        const char* state;
    } cases[] = {
        // An item nobody references and that has no data goes when the walk drops its
        // temporary reference: e in every case, and what a case unloads.
        {"hw unreferenced", &mm_manager_t::hw_free_unreferenced, -1, nullptr, "a:m b:mh c:m d:m "},
        {"hw unreferenced of type 1, test class", &mm_manager_t::hw_free_unreferenced, 1,
         &test_resource_u::unit_descriptor, "a:m b:mh c:mh d:m "},
        {"mem unreferenced", &mm_manager_t::mem_free_unreferenced, -1, nullptr, "b:mh "},
        {"mem unreferenced of type 2", &mm_manager_t::mem_free_unreferenced, 2, nullptr, "a:mh b:mh c:mh d:mh "},
        {"mem unreferenced of the other class", &mm_manager_t::mem_free_unreferenced, -1,
         &other_resource_u::unit_descriptor, "a:mh b:mh d:mh "},
        {"hw all", &mm_manager_t::hw_free_all, -1, nullptr, "a:m b:m c:m d:mh "},
        {"hw all of type 2", &mm_manager_t::hw_free_all, 2, nullptr, "a:mh b:m c:mh d:mh "},
        {"mem all", &mm_manager_t::mem_free_all, -1, nullptr, "b:h d:mh "},
        {"mem all of the base class", &mm_manager_t::mem_free_all, -1, &resource_unit_u::unit_descriptor, "b:h d:mh "},
        {"mem all of type 1", &mm_manager_t::mem_free_all, 1, nullptr, "b:mh d:mh "},
        {"remove unreferenced", &mm_manager_t::remove_unreferenced, -1, nullptr, "a:mh b:mh c:mh d:mh "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        (manager.*c.run)(c.hw_type, c.descriptor);
        EXPECT_EQ(state(), c.state);
        EXPECT_TRUE(manager.get_heap().check());
        // The reference that add() was followed by goes first, then the rest is destroyed and
        // SetUp() builds all five items anew, so that no case sees what an earlier one freed.
        manager.find("b")->release();
        manager.destroy_all();
        SetUp();
    }
    // The last pass of the loop built the items once more, so b holds a fresh reference that still
    // has to be given back.
    manager.find("b")->release();
}

// The first flush leaves b its data because it is held and locked. The item a is fixed but has no
// reference, and it is unloaded and destroyed all the same, so its fix count is never lowered
// here.
TEST_F(mm_free_test, flushing_all_data_spares_held_locked_items_but_not_unreferenced_fixed_ones)
{
    c_item_t* b = manager.find("b");
    ++b->lock_count;
    ++manager.find("a")->fix_count;
    manager.mem_free_all(-1, nullptr);
    EXPECT_TRUE(b->is_resident());
    EXPECT_EQ(manager.find("a"), nullptr);
    --b->lock_count;
    manager.mem_free_all(-1, nullptr);
    // Without the lock the second flush takes the data of b, but the reference keeps the item
    // until the release below.
    EXPECT_FALSE(b->is_resident());
    b->release();
}

TEST_F(mm_test, removing_a_pool_unloads_the_locked_items_whose_data_lies_there)
{
    // Unloading an item frees its block, which merges with the free block before it; the
    // pool's walk must not read the header that the merge took away.
    c_item_t* x = load("x", 64);
    c_item_t* a = load("a", 64);
    c_item_t* b = load("b", 64);
    ASSERT_TRUE(x && a && b);
    hold_locked(a);
    hold_locked(b);
    x->release();
    // The flush takes x and leaves a free block in front of a. The locks keep a and b resident, so
    // the removal of the pool has to unload them itself.
    manager.mem_free_all(-1, nullptr);
    ASSERT_EQ(manager.find("x"), nullptr);
    ASSERT_TRUE(a->is_resident() && b->is_resident());
    EXPECT_TRUE(manager.remove_pool(memory.data()));
    EXPECT_FALSE(a->is_resident());
    EXPECT_FALSE(b->is_resident());
    EXPECT_EQ(manager.get_heap().get_pool_count(), 0u);
    drop_locked(a);
    drop_locked(b);
    // The removal left the manager with no pool at all, so the same memory is handed back to it
    // before the test ends.
    manager.add_pool(memory.data(), memory.size());
}

}  // namespace
}  // namespace zelvo
