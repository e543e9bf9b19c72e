// Definition resources through the real neighbours: the host's memory manager, the ZIP
// archive device and the cipher. The library binds the manager's request and the system
// heap from this program's exports, as it binds the host's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "def_test_util.h"
#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "platform/os/os_library.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {
namespace {

using test::dump;

// Covers inheritance with a nested child, both quoted and bare values, and a string that ends in a
// backslash just before its closing quote.
const std::string PLAIN = "def a { x: 1 def kid { y: \"2\" } }\r\ndef b : a { z: \"C:\\dir\\\" }\r\n";

std::vector<std::string> errors_of(const capture_log_t& log)
{
    std::vector<std::string> errors;
    for (const auto& entry : log.entries) {
        if (entry.type == message_t::TYPE_ERROR) errors.push_back(entry.text);
    }
    return errors;
}

// A memory manager active for the host's exported request, and an archive of definition
// files in "/zd".
class def_resources : public testing::Test {
protected:
    // The manager gets its memory and becomes active before the library binds to the program's
    // exports. The heap baseline is taken last, so whatever binding allocates is not counted as a
    // leak.
    void SetUp() override
    {
        ASSERT_TRUE(manager_.add_pool(memory_.data(), memory_.size()));
        mm_set_active(&manager_, &units_, &bank_);
        {
            // Takes the messages logged while binding and goes out of scope at once, so they do
            // not reach a log that a test opens later.
            capture_log_t quiet;
            host_api_bind(os_library_open_program());
        }
        heap_before_ = mem_sys_usage();
    }
    // The heap is compared only after destroy_all and clean_garbage have both run. Pools local to
    // a test body are already gone by now, so their holds no longer keep an item in use.
    void TearDown() override
    {
        ufs_unmount(archive_);
        mm_set_active(nullptr, nullptr, nullptr);
        manager_.destroy_all();
        unit_system_t::clean_garbage();
        EXPECT_EQ(mem_sys_usage(), heap_before_) << "every pool and value went with its item";
    }

    // Mounts an archive whose folder "zd" holds the files (name, bytes); archives serve
    // the tree from its root.
    void mount(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // Replaces the archive of an earlier call; on the first call archive_ is still null.
        ufs_unmount(archive_);
        zip_writer_t zip;
        for (const auto& [name, bytes] : files) zip.add("zd/" + name, bytes);
        // The counter gives each archive of a test its own file name, so a later mount does not
        // overwrite an earlier archive.
        const std::string path = dir_.at("defs" + std::to_string(++archives_) + ".qar");
        test::write_file(path, zip.finish());
        archive_ = ufs_mount(FS_DEVICE_ZIP, path.c_str(), "", true, 500);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(archive_, nullptr);
    }
    void unmount()
    {
        ufs_unmount(archive_);
        // Cleared so that TearDown or a later mount does not unmount the same device twice.
        archive_ = nullptr;
    }

    // Leaves no hold on the item: in the sharing test the counts are 2 after two calls here and
    // two add_extdefs, so only the latter are counted.
    c_item_t* obtain(const char* path) { return obtain_loaded_resource(path, &def_u::unit_descriptor, 0); }

    std::string enciphered(const std::string& plain, uint8_t key_byte)
    {
        cipher_key_t key;
        key.kind = CIPHER_KIND_XOR;
        key.key = key_byte;
        cipher_buf_t* buffer = cipher_buf(plain.data(), plain.size(), &key);
        // Copies the bytes out before the buffer is freed. The length comes from the buffer, not
        // from the plain text.
        const std::string bytes(reinterpret_cast<const char*>(buffer->bytes()), buffer->size);
        cipher_buf_free(buffer);
        return bytes;
    }

    unit_bank_t bank_;
    // units_ refers to bank_ and manager_ points to units_, so these members have to keep this
    // order of declaration.
    unit_system_t units_{bank_};
    std::vector<unsigned char> memory_ = std::vector<unsigned char>(65536);
    mm_manager_t manager_{&units_};
    test::temp_dir_t dir_{"def_resources"};
    ufs_device_t* archive_ = nullptr;
    unsigned archives_ = 0;
    size_t heap_before_ = 0;
};

TEST_F(def_resources, users_of_one_file_share_one_pool_read_once)
{
    mount({{"a.def", PLAIN}});
    c_item_t* first = obtain("/zd/a.def");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->flags & C_ITEM_NO_LRU) << "definition items stay out of the LRU";
    const def_pool_t* pool = def_u::pool_of(first);
    ASSERT_NE(pool, nullptr);
    // b holds its own copies of x and kid, taken from a, next to its own z.
    EXPECT_EQ(dump(*pool), "a{x=1;kid{y=2;}} b(a){x=1;z=C:\\dir\\;kid{y=2;}}");

    // With the archive gone the file cannot be opened, so the second obtain can succeed only by
    // finding the item already loaded.
    unmount();
    c_item_t* second = obtain("/zd/a.def");
    EXPECT_EQ(second, first);
    EXPECT_EQ(def_u::pool_of(second), pool) << "the file is not read again";

    def_pool_t one;
    def_pool_t other;
    ASSERT_NE(one.add_extdefs("/zd/a.def"), 0);
    ASSERT_NE(other.add_extdefs("/zd/a.def"), 0);
    EXPECT_EQ(one.get_extdefs_pool(0), pool);
    EXPECT_EQ(other.get_extdefs_pool(0), pool);
    // Each of the two holding pools adds one fix and one reference, and clear gives both back.
    EXPECT_EQ(first->fix_count, 2u);
    EXPECT_EQ(first->ref_count, 2u);
    one.clear();
    other.clear();
    EXPECT_EQ(first->fix_count, 0u);
    EXPECT_EQ(first->ref_count, 0u);
    // Even with no users left the item does not enter the LRU, in keeping with its C_ITEM_NO_LRU
    // flag.
    EXPECT_FALSE(first->flags & C_ITEM_IN_LRU);
}

TEST_F(def_resources, enciphered_and_plain_forms)
{
    // The explicit lengths of 6 and 5 matter: built from a plain C string, both texts would stop
    // at the zero byte.
    mount({{"plain.def", PLAIN},
           {"coded.def", enciphered(PLAIN, 0xA7)},
           {"zero.def", enciphered(PLAIN, 0)},
           {"v2.def", std::string("3nK\x02\x00\x11", 6) + PLAIN},
           {"five.def", std::string("3nK\x01\x00", 5)}});
    const def_pool_t* plain = def_u::pool_of(obtain("/zd/plain.def"));
    ASSERT_NE(plain, nullptr);
    for (const char* path : {"/zd/coded.def", "/zd/zero.def"}) {
        SCOPED_TRACE(path);
        const def_pool_t* pool = def_u::pool_of(obtain(path));
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(dump(*pool), dump(*plain));
    }

    // A version-2 header and a file too short for a header are plain text: their first
    // bytes are read as a name where the text has to begin with "def".
    for (const char* path : {"/zd/v2.def", "/zd/five.def"}) {
        SCOPED_TRACE(path);
        capture_log_t log;
        EXPECT_EQ(obtain(path), nullptr);
        EXPECT_EQ(errors_of(log),
                  std::vector<std::string>{std::string("[def parse] ") + path + ":1 syntax error [ token '3nK' ]\n"});
    }
}

// A file whose own read has not finished cannot serve as an external definition, so a cycle ends
// in an error instead of endless recursion.
TEST_F(def_resources, a_file_that_names_itself_fails_with_its_message)
{
    mount({{"self.def", "extdefs \"self.def\"\r\ndef a { }\r\n"},
           {"m1.def", "extdefs \"m2.def\"\r\n"},
           {"m2.def", "extdefs \"/zd/m1.def\"\r\n"},
           {"broken.def", "def a { x }"}});
    capture_log_t log;
    EXPECT_EQ(obtain("/zd/self.def"), nullptr);
    EXPECT_EQ(errors_of(log), std::vector<std::string>{
                                  "[def parse] /zd/self.def:1 error loading external definitions from '/zd/self.def'"});

    log.clear();
    EXPECT_EQ(obtain("/zd/m1.def"), nullptr);
    // The inner failure is logged first: m2 cannot load m1, which is still being read, and then m1
    // fails because m2 did.
    EXPECT_EQ(errors_of(log), (std::vector<std::string>{
                                  "[def parse] /zd/m2.def:1 error loading external definitions from '/zd/m1.def'",
                                  "[def parse] /zd/m1.def:1 error loading external definitions from '/zd/m2.def'"}));

    log.clear();
    def_pool_t pool;
    EXPECT_EQ(pool.add_extdefs("/zd/none.def"), 0);
    EXPECT_EQ(pool.add_extdefs("/zd/broken.def"), 0);
    // A file that is missing or malformed takes no slot in the list.
    EXPECT_EQ(pool.get_extdefs_count(), 0u);
    EXPECT_TRUE(log.contains("[def parse] /zd/broken.def:1 syntax error [ token '}' ]\n"));
}

TEST_F(def_resources, external_definitions_answer_missing_names)
{
    mount({{"e1.def", "def x { from: e1 } def only1 { }"}, {"e2.def", "def x { from: e2 }"}});
    const std::string text =
        "extdefs \"e1.def\" extdefs \"/zd/e2.def\"\r\n"
        "def a : x { }\r\n"
        "def b { extdefs \"e1.def\" def c : x { } }\r\n";
    def_pool_t pool;
    capture_log_t log;
    // The directory "/zd" completes the relative name, so "e1.def" is stored as "/zd/e1.def", the
    // form the writer prints below.
    ASSERT_TRUE(pool.read_from(text.data(), text.size(), "/zd"));
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(pool.get_extdefs_count(), 2u);
    EXPECT_STREQ(pool.find("a")->get_value("from"), "e2") << "the file added last wins";
    EXPECT_STREQ(pool.find("b.c")->get_value("from"), "e1") << "a nested pool has its own";
    // The third argument lets the search go on into the external files; without it the same name
    // is not found.
    EXPECT_NE(pool.find("only1", DEF_NO_INDEX, true), nullptr);
    EXPECT_EQ(pool.find("only1"), nullptr);
    EXPECT_EQ(pool.find("a.only1", DEF_NO_INDEX, true), nullptr) << "only where the last part is missing";

    memory_file_t file;
    ASSERT_TRUE(pool.write_to(file, nullptr, -1));
    const std::string written(file.bytes.begin(), file.bytes.end());
    // Each extdefs line has 21 characters with its line end, so two lines and "def " make 46.
    EXPECT_EQ(written.substr(0, 46), "extdefs\"/zd/e1.def\"\r\nextdefs\"/zd/e2.def\"\r\ndef ");
    EXPECT_NE(written.find("def b {\r\nextdefs\"/zd/e1.def\"\r\n\tdef c:x {"), std::string::npos)
        << "a nested pool's lines come first in its body, unindented";
    def_pool_t back;
    // The written paths start at the root, so the text can be read back without the directory of
    // the first read.
    ASSERT_TRUE(back.read_from(written.data(), written.size(), ""));
    EXPECT_EQ(dump(back), dump(pool));
    EXPECT_EQ(back.get_extdefs_count(), 2u);
    memory_file_t again;
    ASSERT_TRUE(back.write_to(again, nullptr, -1));
    // Writing the pool that was read back gives the same bytes, so the external references of both
    // levels survive the round trip.
    EXPECT_EQ(std::string(again.bytes.begin(), again.bytes.end()), written);

    def_pool_t full;
    // Adding the same file again takes another slot, so eight identical entries fill the list.
    for (unsigned i = 0; i < DEF_EXTDEFS_MAX; ++i) ASSERT_NE(full.add_extdefs("/zd/e1.def"), 0);
    EXPECT_EQ(full.add_extdefs("/zd/e2.def"), 0) << "the ninth";
    EXPECT_EQ(full.get_extdefs_count(), DEF_EXTDEFS_MAX);
}

// Follows one item from held to released. Freeing and removing unreferenced items must pass over
// it while holder uses it, and must delete it with its pool once holder is cleared.
TEST_F(def_resources, freeing_the_items_deletes_their_pools)
{
    mount({{"a.def", PLAIN}});
    def_pool_t holder;
    ASSERT_NE(holder.add_extdefs("/zd/a.def"), 0);
    c_item_t* item = manager_.find("/zd/a.def");
    ASSERT_NE(item, nullptr);
    manager_.mem_free_unreferenced(-1, &def_u::unit_descriptor);
    manager_.remove_unreferenced(-1, &def_u::unit_descriptor);
    EXPECT_EQ(manager_.find("/zd/a.def"), item) << "a held definition stays";
    EXPECT_NE(def_u::pool_of(item), nullptr);

    holder.clear();
    // The same two calls as before; only the released hold makes the difference.
    manager_.mem_free_unreferenced(-1, &def_u::unit_descriptor);
    manager_.remove_unreferenced(-1, &def_u::unit_descriptor);
    EXPECT_EQ(manager_.find("/zd/a.def"), nullptr);
    unit_system_t::clean_garbage();
    EXPECT_EQ(mem_sys_usage(), heap_before_);
    // The archive is still mounted, so the deleted item can be loaded from its file again.
    EXPECT_NE(def_u::pool_of(obtain("/zd/a.def")), nullptr) << "read again when asked for";
}

}  // namespace
}  // namespace zelvo
