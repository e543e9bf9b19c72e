// Units that name resources: a unit file read with the library's tie handler takes one
// reference per tie on the named items of the archive; cloning, destruction, writes and the
// array operations keep the counts right; writing gives the names back. After the library's
// shutdown the base handler refuses again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mm_api.h"
#include "resource_test_support.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_resource_tie.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

// A resource that records the reference count of the watched unit when its item lets it go.
class watching_resource_u : public resource_unit_u {
    ZX_UNIT(watching_resource_u, resource_unit_u);

public:
    void unbind_item(c_item_t* bound) override
    {
        if (watched) seen.push_back(watched->get_ref_count());
        resource_unit_u::unbind_item(bound);
    }

    static inline const unit_base_t* watched = nullptr;
    static inline std::vector<int> seen;
};

ZX_UNIT_DEFINE(watching_resource_u);

namespace {

class resource_ties : public resource_test {
protected:
    // The unit of /unit/tied.kvi read into the engine's unit system, or null.
    tie_holder_u* load_holder()
    {
        file_t* file = fs_open("/unit/tied.kvi", FS_TYPE_TREE);
        if (!file) return nullptr;
        unit_base_t* root = nullptr;
        {
            unit_load_t reader(*file, *get_engine_usystem());
            root = reader.load_tree_generic().detach();
        }
        delete file;
        return static_cast<tie_holder_u*>(root);
    }
    static const unit_attribute_t* single() { return &tie_holder_u::unit_attributes[0]; }
    static const unit_attribute_t* several() { return &tie_holder_u::unit_attributes[1]; }

    // The reference counts of /tie/a.bin, /tie/b.bin and /tie/c.bin (-1 for an item that
    // is gone).
    std::vector<int> counts() const
    {
        std::vector<int> result;
        for (const char* name : {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}) {
            const c_item_t* item = manager().find(name);
            result.push_back(item ? int(item->ref_count) : -1);
        }
        return result;
    }
    // The unit of the named item, found or created (request type 1).
    static resource_unit_u* resource(const char* name) { return _mm_obtain_resource(1, name, nullptr, 0)->unit; }
    // The names of the array's elements.
    static std::vector<std::string> names(const tie_holder_u* holder)
    {
        std::vector<std::string> result;
        for (unsigned i = 0; i < holder->several.count; ++i)
            result.push_back(holder->several.data[i].get_item()->get_name());
        return result;
    }
};

TEST_F(resource_ties, a_unit_file_ties_the_named_items_and_destruction_and_cloning_keep_the_counts)
{
    tie_holder_u* holder = load_holder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(holder->single.get_item(), manager().find("/tie/a.bin"));
    EXPECT_EQ(names(holder), (std::vector<std::string>{"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}));
    // Named by the file, not loaded by it.
    EXPECT_FALSE(manager().find("/tie/b.bin")->is_resident());

    unit_base_t* clone = holder->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(counts(), (std::vector<int>{4, 2, 2}));
    unit_base_t::discard(clone);
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1}));
    unit_base_t::discard(holder);
    // Nobody references them and they hold no data: gone.
    EXPECT_EQ(counts(), (std::vector<int>{-1, -1, -1}));
}

TEST_F(resource_ties, writing_a_unit_gives_the_names_of_its_resources_back)
{
    tie_holder_u* holder = load_holder();
    ASSERT_NE(holder, nullptr);
    memory_file_t file;
    {
        unit_save_t writer(file, UNIT_TRAVERSE_NONE);
        writer.add(holder);
        ASSERT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    for (const char* line : {" single: \"/tie/a.bin\"\r\n", " several: 3\r\n", " several[0]: \"/tie/a.bin\"\r\n",
                             " several[1]: \"/tie/b.bin\"\r\n", " several[2]: \"/tie/c.bin\"\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    unit_base_t::discard(holder);
}

TEST_F(resource_ties, setting_a_tie_to_the_resource_it_holds_keeps_the_resource)
{
    tie_holder_u* holder = static_cast<tie_holder_u*>(get_engine_usystem()->create_unit(tie_holder_u::unit_descriptor));
    resource_unit_u* b = resource("/tie/b.bin");
    ASSERT_TRUE(holder->set_value(single(), b));
    ASSERT_TRUE(holder->set_value(single(), holder->single.get()));
    EXPECT_EQ(counts(), (std::vector<int>{-1, 1, -1}));
    ASSERT_TRUE(holder->append_value(several(), ~0u, b));
    ASSERT_TRUE(holder->set_value(several(), 0, b));
    EXPECT_EQ(counts(), (std::vector<int>{-1, 2, -1}));
    // A unit that is no resource is refused.
    EXPECT_FALSE(holder->set_value(single(), holder));
    EXPECT_EQ(holder->single.get(), b);
    unit_base_t::discard(holder);
    EXPECT_EQ(counts(), (std::vector<int>{-1, -1, -1}));
}

TEST_F(resource_ties, the_owning_unit_is_held_while_an_operation_lets_an_item_go)
{
    tie_holder_u* holder = static_cast<tie_holder_u*>(get_engine_usystem()->create_unit(tie_holder_u::unit_descriptor));
    ASSERT_NE(holder, nullptr);
    watching_resource_u::watched = holder;
    watching_resource_u::seen.clear();
    for (const char* name : {"/tie/w1.bin", "/tie/w2.bin"}) {
        c_item_t* item = _mm_obtain_resource(1, name, &watching_resource_u::unit_descriptor, 0);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(holder->append_value(several(), ~0u, item->unit));
    }
    ASSERT_TRUE(holder->set_value(single(), holder->several.data[0].get()));
    // Each item goes with its last tie, inside the operation that drops it: a write, a
    // removal and the destruction of the attributes.
    ASSERT_TRUE(holder->set_value(single(), nullptr));
    ASSERT_TRUE(holder->remove_value(several(), 0));
    EXPECT_EQ(watching_resource_u::seen, (std::vector<int>{1}));
    EXPECT_EQ(holder->get_ref_count(), 0u) << "an uncounted unit goes back to no reference";
    holder->add_ref();
    holder->destroy();
    EXPECT_EQ(watching_resource_u::seen, (std::vector<int>{1, 2}));
    watching_resource_u::watched = nullptr;
    holder->release_ref();
}

TEST_F(resource_ties, array_operations_insert_and_remove_at_their_positions)
{
    const struct {
        const char* operation;
        std::vector<const char*> before;
        unsigned position;
        bool ok;
        std::vector<std::string> after;
    } cases[] = {
        {"append", {}, ~0u, true, {"/tie/c.bin"}},
        {"append", {}, 0, false, {}},
        {"append", {"/tie/a.bin", "/tie/b.bin"}, 1, true, {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}},
        {"append", {"/tie/a.bin", "/tie/b.bin"}, 0, true, {"/tie/a.bin", "/tie/c.bin", "/tie/b.bin"}},
        {"append", {"/tie/a.bin", "/tie/b.bin"}, 2, false, {"/tie/a.bin", "/tie/b.bin"}},
        {"prepend", {}, 0, false, {}},
        {"prepend", {}, ~0u, false, {}},
        {"prepend", {"/tie/a.bin", "/tie/b.bin"}, 0, true, {"/tie/c.bin", "/tie/a.bin", "/tie/b.bin"}},
        {"prepend", {"/tie/a.bin", "/tie/b.bin"}, 1, true, {"/tie/a.bin", "/tie/c.bin", "/tie/b.bin"}},
        {"prepend", {"/tie/a.bin", "/tie/b.bin"}, 2, false, {"/tie/a.bin", "/tie/b.bin"}},
        {"remove", {}, ~0u, false, {}},
        {"remove", {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}, ~0u, true, {"/tie/a.bin", "/tie/b.bin"}},
        {"remove", {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}, 1, true, {"/tie/a.bin", "/tie/c.bin"}},
        {"remove", {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}, 0, true, {"/tie/b.bin", "/tie/c.bin"}},
        {"remove", {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}, 3, false, {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " at " + std::to_string(int(c.position)) + " of " +
                     std::to_string(c.before.size()));
        tie_holder_u* holder =
            static_cast<tie_holder_u*>(get_engine_usystem()->create_unit(tie_holder_u::unit_descriptor));
        for (const char* name : c.before) ASSERT_TRUE(holder->append_value(several(), ~0u, resource(name)));
        const std::string operation = c.operation;
        resource_unit_u* inserted = operation == "remove" ? nullptr : resource("/tie/c.bin");
        bool ok = false;
        if (operation == "append")
            ok = holder->append_value(several(), c.position, inserted);
        else if (operation == "prepend")
            ok = holder->prepend_value(several(), c.position, inserted);
        else
            ok = holder->remove_value(several(), c.position);
        EXPECT_EQ(ok, c.ok);
        // A value that was not stored is given back, as the unit loader does.
        if (!ok && inserted) unit_resource_tie_t::get_instance()->unload(inserted, holder, several());
        EXPECT_EQ(names(holder), c.after);
        // Each element holds one reference on its item, nothing else does.
        std::vector<int> expected;
        for (const char* name : {"/tie/a.bin", "/tie/b.bin", "/tie/c.bin"}) {
            int n = 0;
            for (const std::string& element : c.after) n += element == name;
            expected.push_back(n ? n : -1);
        }
        EXPECT_EQ(counts(), expected);
        unit_base_t::discard(holder);
        EXPECT_EQ(counts(), (std::vector<int>{-1, -1, -1}));
    }
}

TEST_F(resource_ties, the_handler_names_only_resources_and_loads_through_the_memory_manager)
{
    unit_resource_tie_t* handler = unit_resource_tie_t::get_instance();
    tie_holder_u* holder = static_cast<tie_holder_u*>(get_engine_usystem()->create_unit(tie_holder_u::unit_descriptor));
    EXPECT_TRUE(handler->check_resource_type(nullptr));
    EXPECT_TRUE(handler->check_resource_type(resource("/tie/a.bin")));
    EXPECT_FALSE(handler->check_resource_type(holder));
    string_dyn_t name("stale");
    EXPECT_FALSE(handler->get_resource_name(&name, nullptr));
    EXPECT_FALSE(handler->get_resource_name(&name, holder));
    EXPECT_TRUE(handler->get_resource_name(&name, resource("/tie/a.bin")));
    EXPECT_STREQ(name.c_str(), "/tie/a.bin");
    // A name the loaders serve gives its item, bound and not loaded; unload lets it go again.
    unit_base_t* loaded = handler->load("/doc/noext", holder, single());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(manager().find("/doc/noext")->is_resident());
    handler->unload(loaded, holder, single());
    EXPECT_EQ(manager().find("/doc/noext"), nullptr);
    unit_base_t::discard(holder);
}

TEST_F(resource_ties, after_the_library_shuts_down_the_unit_file_fails_with_the_unit_systems_message)
{
    run_to_the_end();
    unit_bank_t bank;
    tie_holder_u::register_class(bank);
    unit_system_t units(bank);
    file_t* file = fs_open("/unit/tied.kvi", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    capture_log_t log;
    {
        unit_load_t reader(*file, units);
        EXPECT_FALSE(reader.load_tree_generic());
    }
    delete file;
    EXPECT_TRUE(log.contains("[unit] Can not load the resource tie.", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
