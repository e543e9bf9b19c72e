// Choosing a resource's class by the registered loaders, the loader list's messages, and
// plain resources read from a mounted archive through the memory manager.
#include <gtest/gtest.h>

#include <vector>

#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/process_list.h"
#include "resource_test_support.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/entity/eblock.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

// Resource classes of the loaders below.
class def_a_u : public resource_unit_u {
    // The three classes add no behaviour. The tests tell them apart by the address of their
    // descriptor, which shows the loader that decided.
    ZX_UNIT(def_a_u, resource_unit_u);
};
class def_b_u : public resource_unit_u {
    ZX_UNIT(def_b_u, resource_unit_u);
};
class esc_u : public resource_unit_u {
    ZX_UNIT(esc_u, resource_unit_u);
};
ZX_UNIT_DEFINE(def_a_u);
ZX_UNIT_DEFINE(def_b_u);
ZX_UNIT_DEFINE(esc_u);

namespace {

// A loader that detects but cannot tell the class.
class undecided_loader_t : public resource_loader_t {
public:
    // Has the same extension as `def_a` and `def_b`, so it competes for the same names, but its
    // answer is null.
    undecided_loader_t() : resource_loader_t(".def", nullptr) {}
    const unit_descriptor_t* get_resource_type(const string&, const string&) override { return nullptr; }
};

// The loader list holds the fall-back loader of the "mm" process and the shared library's
// loaders, then what a case adds.
class loader_choice : public resource_test {
protected:
    void TearDown() override
    {
        // The list refers to these loaders, which are members of the fixture, so those still
        // registered must leave before the fixture is destroyed. Checking the flag avoids the
        // error that a second unregistration reports. The cast gives the braced list one element
        // type.
        for (resource_loader_t* loader : {&def_a, &def_b, &esc, static_cast<resource_loader_t*>(&undecided)})
            if (loader->is_registered) mm_unregister_loader(loader);
        resource_test::TearDown();
    }

    // Two loaders share ".def" on purpose, so that only the order of registration can decide
    // between them.
    resource_loader_t def_a{".def", &def_a_u::unit_descriptor};
    resource_loader_t def_b{".def", &def_b_u::unit_descriptor};
    resource_loader_t esc{".esc", &esc_u::unit_descriptor};
    undecided_loader_t undecided;
};

// Loaders are asked from the latest back to the earliest. With `def_a` then `def_b` registered,
// "/def/x.def" gets `def_b_u`; the other way round it gets `def_a_u`. The extension is compared
// without regard to case and as a whole: ".DEF" matches, ".defs" does not. Names that no other
// loader detects fall through to `plain_u`.
TEST_F(loader_choice, the_latest_loader_that_detects_the_extension_decides)
{
    const struct {
        const char* name;
        std::vector<resource_loader_t*> registered;  // after the fall-back loader
        const unit_descriptor_t* chosen;
    } cases[] = {
        {"/def/x.DEF", {&def_a}, &def_a_u::unit_descriptor},
        {"/def/x.def", {&esc, &def_a}, &def_a_u::unit_descriptor},
        {"/def/x.defs", {&def_a}, &plain_u::unit_descriptor},
        {"/def/readme", {&def_a, &esc}, &plain_u::unit_descriptor},
        {"/def/x.def", {&def_a, &def_b}, &def_b_u::unit_descriptor},
        {"/def/x.def", {&def_b, &def_a}, &def_a_u::unit_descriptor},
        {"/def/x.esc", {&def_a, &esc, &def_b}, &esc_u::unit_descriptor},
        {"/def/x.def", {&def_a, &undecided}, &def_a_u::unit_descriptor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order within a row is the order of registration and so part of the case.
        for (resource_loader_t* loader : c.registered) ASSERT_TRUE(mm_register_loader(loader));
        EXPECT_EQ(mm_loaders_choose_class(c.name), c.chosen);
        // Takes the row's loaders out again, so that each row starts from the same list.
        for (resource_loader_t* loader : c.registered) ASSERT_TRUE(mm_unregister_loader(loader));
    }
}

// `undecided` was registered last and is asked first. Its null answer is logged as an error, but
// the choice still comes from `def_a`, next in line.
TEST_F(loader_choice, a_loader_that_detects_but_cannot_tell_is_reported_and_the_search_goes_on)
{
    mm_register_loader(&def_a);
    mm_register_loader(&undecided);
    capture_log_t log;
    EXPECT_EQ(mm_loaders_choose_class("/x.def"), &def_a_u::unit_descriptor);
    EXPECT_TRUE(log.contains("[mem] The resource '/x.def' type-guess failed.", message_t::TYPE_ERROR));
}

TEST_F(loader_choice, unregistering_from_the_middle_keeps_the_others_order)
{
    // The list is not empty at the start, so counts are compared with this one rather than with
    // fixed numbers.
    const unsigned started = mm_loaders_count();
    mm_register_loader(&def_a);
    mm_register_loader(&esc);
    mm_register_loader(&def_b);
    ASSERT_TRUE(mm_unregister_loader(&esc));
    EXPECT_FALSE(esc.is_registered);
    EXPECT_EQ(mm_loaders_count(), started + 2);
    EXPECT_EQ(mm_loaders_choose_class("/x.def"), &def_b_u::unit_descriptor);
    // With `esc` gone, the name goes to a loader that was there before the test, not to the plain
    // fall-back.
    EXPECT_EQ(mm_loaders_choose_class("/x.esc"), &entity_struct_u::unit_descriptor);
    ASSERT_TRUE(mm_unregister_loader(&def_b));
    // Had the removal from the middle disturbed the order, `def_a` would not be the next one found
    // here.
    EXPECT_EQ(mm_loaders_choose_class("/x.def"), &def_a_u::unit_descriptor);
}

// Each refusal has its own message, and the count of 3 shows that the accepted calls logged no
// error.
TEST_F(loader_choice, the_list_refuses_a_second_registration_a_second_unregistration_and_an_unknown_loader)
{
    const unsigned started = mm_loaders_count();
    capture_log_t log;
    EXPECT_TRUE(mm_register_loader(&def_a));
    EXPECT_TRUE(def_a.is_registered);
    EXPECT_FALSE(mm_register_loader(&def_a));
    EXPECT_TRUE(log.contains("[mem] Attemp to register a resource loader for second time.", message_t::TYPE_ERROR));
    EXPECT_EQ(mm_loaders_count(), started + 1);
    EXPECT_TRUE(mm_unregister_loader(&def_a));
    EXPECT_FALSE(mm_unregister_loader(&def_a));
    EXPECT_TRUE(log.contains("[mem] Attempt to unregister a resource loader for second time.", message_t::TYPE_ERROR));
    // An unflagged loader is refused as already unregistered. Setting the flag by hand gets past
    // that and reaches the case where the list itself does not hold the loader.
    def_b.is_registered = true;  // flagged, but in no list
    EXPECT_FALSE(mm_unregister_loader(&def_b));
    EXPECT_TRUE(log.contains("[mem] Attempt to unregister an unknown resource loader.", message_t::TYPE_ERROR));
    // Cleared again, or TearDown would take the loader for a registered one.
    def_b.is_registered = false;
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_EQ(mm_loaders_count(), started);
}

TEST_F(loader_choice, the_sixty_fifth_loader_is_refused)
{
    std::vector<resource_loader_t*> many;
    // Fills up from whatever is already listed, so `many` holds fewer than MM_LOADER_MAX loaders.
    while (mm_loaders_count() < MM_LOADER_MAX) {
        many.push_back(new resource_loader_t(".x", &def_a_u::unit_descriptor));
        ASSERT_TRUE(mm_register_loader(many.back()));
    }
    capture_log_t log;
    EXPECT_FALSE(mm_register_loader(&def_b));
    // A refused loader must stay unflagged; TearDown goes by this flag.
    EXPECT_FALSE(def_b.is_registered);
    EXPECT_TRUE(log.contains("[mem] Tried to register too many resource loaders at once (already 64 of them).",
                             message_t::TYPE_ERROR));
    for (resource_loader_t* loader : many) {
        // Unregistered before the delete, so that the list is not left pointing at a deleted
        // loader.
        mm_unregister_loader(loader);
        delete loader;
    }
}

TEST_F(loader_choice, without_any_loader_a_request_fails_with_the_fall_back_message)
{
    // None of the remaining loaders takes ".txt", so without the fall-back nothing can name a
    // class for the request.
    ASSERT_TRUE(mm_unregister_loader(&mm_fallback_loader()));
    capture_log_t log;
    EXPECT_EQ(_mm_obtain_resource(3, "/doc/readme.txt", nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("[mem] Even the fall-back loader refused the resource '/doc/readme.txt'!",
                             message_t::TYPE_ERROR));
    // The failed request must not leave an item behind under that name.
    EXPECT_EQ(manager().find("/doc/readme.txt"), nullptr);
    // Puts back the loader that was listed before the test began.
    ASSERT_TRUE(mm_register_loader(&mm_fallback_loader()));
}

using plain_resource = resource_test;

// Neither name has a loader of its own, one for its extension and one for having none, so both get
// the fall-back's class. The data must be the bytes of the archive entry, unchanged.
TEST_F(plain_resource, an_archive_entry_asked_for_without_a_class_is_a_plain_resource_of_its_bytes)
{
    for (const char* name : {"/doc/readme.txt", "/doc/noext"}) {
        SCOPED_TRACE(name);
        c_item_t* item = _mm_obtain_resource(3, name, nullptr, 0);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->unit, nullptr);
        EXPECT_EQ(item->unit->get_descriptor(), &plain_u::unit_descriptor);
        EXPECT_TRUE(item->is_resident());
        EXPECT_EQ(data_of(item), std::string(name) == "/doc/noext" ? "no extension here" : README_BYTES);
        // Loaded and let go: it waits in the LRU.
        EXPECT_TRUE(item->flags & C_ITEM_IN_LRU);
        // Nothing holds the data after the request, yet it stays resident until it is dropped.
        EXPECT_EQ(item->fix_count, 0u);
    }
}

// The block count is taken before the request and compared afterwards, so an allocation made
// before the failed open would show.
TEST_F(plain_resource, a_missing_file_is_reported_and_leaves_no_block_or_item)
{
    const unsigned blocks = used_blocks();
    capture_log_t log;
    EXPECT_EQ(_mm_obtain_resource(3, "/doc/missing.txt", nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("[ld] failed to open /doc/missing.txt: No such file or directory", message_t::TYPE_ERROR));
    EXPECT_EQ(used_blocks(), blocks);
    EXPECT_EQ(manager().find("/doc/missing.txt"), nullptr);
}

TEST_F(plain_resource, a_file_larger_than_the_pool_fails_with_its_name_and_size_and_allocates_nothing)
{
    temp_folder_t big;
    // The size is read from the heap, so the file stays 4096 bytes too large whatever the pool is
    // set to, and would not fit even an empty pool.
    const size_t pool = manager().get_heap().get_pool(0).size;
    big.write("huge.bin", std::string(pool + 4096, 'h'));
    ufs_device_t* device = ufs_mount(FS_DEVICE_DIRECTORY, big.path().c_str(), "/big", true, 200);
    const unsigned blocks = used_blocks();
    capture_log_t log;
    EXPECT_EQ(_mm_obtain_resource(3, "/big/huge.bin", nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("[ld] failed to allocate " + std::to_string(pool + 4096) + " bytes for /big/huge.bin",
                             message_t::TYPE_ERROR));
    EXPECT_EQ(used_blocks(), blocks);
    // Unmounted while the temporary folder still exists, since `big` is destroyed only at the end
    // of the test.
    ufs_unmount(device);
}

// The reference keeps the item itself alive through the flush, which drops only its data: the same
// pointer is found under the name, but without data. Holding the item then loads the bytes again.
TEST_F(plain_resource, after_mm_flush_the_data_is_gone_and_held_access_reads_it_again_from_the_archive)
{
    c_item_t* item = _mm_obtain_resource(7, "/doc/readme.txt", nullptr, 0);  // keeps a reference
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->is_resident());
    ASSERT_TRUE(_cmd_execute("mm_flush", -1));
    EXPECT_EQ(manager().find("/doc/readme.txt"), item);
    EXPECT_FALSE(item->is_resident());
    EXPECT_EQ(item->data, nullptr);
    {
        // The inner scope ends the hold before the last check: `fix_count` is 1 while `held` lives
        // and 0 once it is destroyed.
        c_item_lock_t held(item);
        ASSERT_NE(held.get_data(), nullptr);
        // The length comes from the item, so the comparison does not rely on a terminating zero in
        // the data.
        EXPECT_EQ(std::string(static_cast<const char*>(held.get_data()), item->size), README_BYTES);
        EXPECT_EQ(item->fix_count, 1u);
    }
    EXPECT_EQ(item->fix_count, 0u);
    // Gives back the reference that the request kept.
    item->release();
}

// A bound plain resource adds one lock to the "mm" process, and removing the resource takes it
// away. The counts are compared with the one at the start, as the process may already hold locks.
TEST_F(plain_resource, a_plain_resource_keeps_the_mm_process_locked_while_bound)
{
    vprocess_t* mm = process_get("mm");
    ASSERT_NE(mm, nullptr);
    const int locks = mm->lock_count;
    c_item_t* item = _mm_obtain_resource(1, "/doc/noext", nullptr, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(mm->lock_count, locks + 1);
    // Nothing refers to the item, so this removes it; `item` must not be used from here on.
    _mm_remove_unreferenced(-1, &plain_u::unit_descriptor);
    EXPECT_EQ(manager().find("/doc/noext"), nullptr);
    EXPECT_EQ(mm->lock_count, locks);
}

}  // namespace
}  // namespace zelvo
