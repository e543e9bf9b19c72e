// Held access to items and child items through the real memory manager: loading a child
// loads its parent, the addresses and offsets of children, what unloading and unbinding a
// parent does to them, and the access holder's counts and LRU moves.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "resource_test_support.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

// Turns pointers into integers, because a child's data field holds a bare offset such as 5 while
// the child is not resident and a true address once it is; both are compared with the same
// arithmetic.
uintptr_t address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

class held_access : public resource_test {
protected:
    // A new anonymous item of the base class, referenced by the caller.
    c_item_t* anonymous() { return _mm_obtain_resource(4, "", &resource_unit_u::unit_descriptor, 0); }
    // A counting child of parent at offset into its data, referenced by the caller.
    c_item_t* child_of(c_item_t* parent, uintptr_t offset)
    {
        c_item_t* child = anonymous();
        // With this flag a fix on the child is counted on its parent as well, which the tests
        // check through the parent's fix_count.
        child->flags |= C_ITEM_SHARED_COUNTERS;
        // The offset has to be in data before the first load, which adds the parent's address to
        // it: 5 becomes parent->data + 5.
        child->data = reinterpret_cast<void*>(offset);
        manager().add_child(parent, child);
        return child;
    }
};

TEST_F(held_access, a_child_loads_its_parent_first_and_gives_its_offset_back_when_unloaded)
{
    c_item_t* parent = _mm_obtain_resource(7, "/doc/readme.txt", nullptr, 0);
    ASSERT_NE(parent, nullptr);
    // The flush leaves the parent without data, so the lock below has to load it before the child
    // can get an address.
    ASSERT_TRUE(_cmd_execute("mm_flush", -1));
    ASSERT_FALSE(parent->is_resident());
    c_item_t* first = child_of(parent, 5);
    c_item_t* second = child_of(parent, 12);  // heads the list now

    void* data = c_item_lock(first);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(parent->is_resident());
    EXPECT_EQ(address(data), address(parent->data) + 5);
    // second was added last and stood at the head, so first can be there only because its load
    // moved it.
    EXPECT_EQ(parent->first_child, first);  // resident children first
    EXPECT_EQ(parent->fix_count, 1u);      // counted on the parent too
    c_item_unlock(first);
    EXPECT_EQ(parent->fix_count, 0u);

    // Unloading the child alone turns its address back into the offset 5 and leaves the parent
    // resident.
    first->unit->unload_memory();
    EXPECT_FALSE(first->is_resident());
    EXPECT_EQ(address(first->data), 5u);
    EXPECT_TRUE(parent->is_resident());

    first->release();
    second->release();
    parent->release();
}

TEST_F(held_access, unloading_a_parent_unloads_its_resident_children_only)
{
    c_item_t* parent = _mm_obtain_resource(7, "/doc/readme.txt", nullptr, 0);
    ASSERT_NE(parent, nullptr);
    c_item_t* idle = child_of(parent, 3);
    c_item_t* used = child_of(parent, 7);
    // Fix and unlock together leave this child resident with no fix outstanding, while idle is
    // never loaded, so the parent has one child of each kind.
    c_item_fix(used);
    c_item_unlock(used);
    ASSERT_TRUE(used->is_resident());
    ASSERT_FALSE(idle->is_resident());

    parent->unit->unload_memory();
    EXPECT_FALSE(parent->is_resident());
    EXPECT_FALSE(used->is_resident());
    // used held the parent's address plus 7 and must get its 7 back; idle never had an address, so
    // subtracting one from its 3 would spoil it.
    EXPECT_EQ(address(used->data), 7u);
    EXPECT_EQ(address(idle->data), 3u);
    idle->release();
    used->release();
    parent->release();
}

TEST_F(held_access, unbinding_a_parent_detaches_its_children_and_clears_their_lru_bar)
{
    c_item_t* parent = anonymous();
    c_item_t* children[] = {anonymous(), anonymous()};
    for (c_item_t* child : children) {
        child->flags |= C_ITEM_NO_LRU;
        manager().add_child(parent, child);
    }
    // One reference is the caller's and each of the two attached children holds one more.
    EXPECT_EQ(parent->ref_count, 3u);
    // Unbinding gives back the children's two references, 3 down to 1. The children live on
    // through the references the test holds, which the loop releases.
    parent->unit->unbind_item(parent);
    EXPECT_EQ(parent->first_child, nullptr);
    EXPECT_EQ(parent->ref_count, 1u);
    for (c_item_t* child : children) {
        EXPECT_EQ(child->parent, nullptr);
        EXPECT_FALSE(child->flags & C_ITEM_NO_LRU);
        child->release();
    }
    parent->release();
}

TEST_F(held_access, touching_children_resolves_every_child_depth_first_and_leaves_them_unfixed)
{
    c_item_t* block = anonymous();
    unsigned char* data = static_cast<unsigned char*>(c_item_obtain_locked(block, 64));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(block->fix_count, 1u);
    c_item_t* outer = child_of(block, 8);
    // inner hangs below outer, so its address is the sum of both offsets: data + 8 + 4 = data +
    // 12.
    c_item_t* inner = child_of(outer, 4);
    c_item_t* second = child_of(block, 32);

    c_item_touch_children(block);
    EXPECT_EQ(address(outer->data), address(data) + 8);
    EXPECT_EQ(address(inner->data), address(data) + 12);
    EXPECT_EQ(address(second->data), address(data) + 32);
    for (c_item_t* item : {outer, inner, second}) EXPECT_EQ(item->fix_count, 0u);
    EXPECT_EQ(block->fix_count, 1u);  // the block's own fix, counted back by every child

    c_item_unlock(block);
    EXPECT_EQ(block->fix_count, 0u);
    for (c_item_t* item : {inner, outer, second}) item->release();
    block->release();
}

TEST_F(held_access, the_holder_takes_a_reference_and_access_and_gives_both_back)
{
    // A null item.
    {
        c_item_lock_t held(nullptr);
        EXPECT_EQ(held.get_item(), nullptr);
        EXPECT_EQ(held.get_data(), nullptr);
        held.release();
    }
    // A failed load keeps only the reference.
    {
        c_item_t* missing = _mm_obtain_resource(5, "/doc/missing.txt", nullptr, 0);
        ASSERT_NE(missing, nullptr);
        capture_log_t log;
        {
            c_item_lock_t held(missing);
            EXPECT_EQ(held.get_data(), nullptr);
            EXPECT_EQ(missing->ref_count, 2u);
            EXPECT_EQ(missing->fix_count, 0u);
            // Releasing early clears the held item, so the end of the scope has nothing left to
            // give back and the count stays at 1 for the caller's own release.
            held.release();
            EXPECT_EQ(missing->ref_count, 1u);
            EXPECT_EQ(held.get_item(), nullptr);
        }
        EXPECT_TRUE(log.contains("[ld] failed to open /doc/missing.txt: No such file or directory"));
        EXPECT_EQ(missing->fix_count, 0u);
        missing->release();
    }
    // A locked item stays out of the LRU; once unlocked it enters it.
    {
        c_item_t* item = _mm_obtain_resource(7, "/doc/readme.txt", nullptr, 0);
        // Taken out of the LRU by hand first, so the test can see whether the holder puts a locked
        // item back.
        item->lru_leave();
        c_item_add_lock(item);
        {
            c_item_lock_t held(item);
            EXPECT_NE(held.get_data(), nullptr);
        }
        EXPECT_FALSE(item->flags & C_ITEM_IN_LRU);
        c_item_drop_lock(item);
        EXPECT_TRUE(item->flags & C_ITEM_IN_LRU);
        EXPECT_EQ(manager().get_lru_newest(), item);
        item->release();
    }
    // A resident item in the LRU moves to its newest end.
    {
        c_item_t* older = _mm_obtain_resource(7, "/tie/a.bin", nullptr, 0);
        c_item_t* newer = _mm_obtain_resource(7, "/tie/b.bin", nullptr, 0);
        // Obtaining b.bin last put it at the newest end; without this start, finding older there
        // later would prove nothing.
        ASSERT_EQ(manager().get_lru_newest(), newer);
        {
            c_item_lock_t held(older);
            EXPECT_EQ(std::string(static_cast<const char*>(held.get_data()), older->size), "a");
            EXPECT_EQ(manager().get_lru_newest(), older);
            EXPECT_EQ(older->ref_count, 2u);
        }
        EXPECT_EQ(older->ref_count, 1u);
        EXPECT_TRUE(older->flags & C_ITEM_IN_LRU);
        older->release();
        newer->release();
    }
}

TEST_F(held_access, dropping_what_was_not_taken_is_reported_and_changes_nothing)
{
    // The test has neither fixed nor locked the item, so both counts are at zero and each call
    // below is one too many.
    c_item_t* item = _mm_obtain_resource(7, "/tie/c.bin", nullptr, 0);
    capture_log_t log;
    c_item_unlock(item);
    c_item_drop_lock(item);
    EXPECT_EQ(item->fix_count, 0u);
    EXPECT_EQ(item->lock_count, 0u);
    EXPECT_TRUE(log.contains("[mem] The item '/tie/c.bin' unfixed more often than fixed.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[mem] The item '/tie/c.bin' unlocked more often than locked.", message_t::TYPE_ERROR));
    item->release();
}

}  // namespace
}  // namespace zelvo
