/*
 * Exercises the process-wide substance table through real files in a temporary directory that is
 * mounted for the length of a test. Each test sets up what the table will read, requests it, looks
 * at names, indices, pointers or logged errors, and releases it again. The reference count
 * outlives a single test, so every request needs its release, or the next test would not read its
 * own file. The last test adds a device that delivers fewer bytes than it promises, which a real
 * file would not do on demand.
 */
#include "zxcore/parser/substance_db.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

// This is the path within the tree; write_db spells the same file relative to the mounted
// directory, so the two must be changed together.
const char* const DB_PATH = "/material/material.db";

// A directory of its own under the temporary folder, mounted as the root of the tree
// while the fixture lives.
class substance_db_test : public ::testing::Test {
protected:
    substance_db_test()
    {
        dir = test::temp_dir_create("substance_db_test");
        device = ufs_mount(FS_DEVICE_DIRECTORY, dir.c_str(), "", true, 100);
        set_substance_file(DB_PATH);
    }
    ~substance_db_test() override
    {
        // The device goes first, while the directory it serves still exists.
        ufs_unmount(device);
        test::temp_dir_remove(dir);
    }
    void write_db(const std::string& bytes, const char* name = "material/material.db")
    {
        test::write_file(dir + "/" + name, bytes);
    }

    std::string dir;
    ufs_device_t* device = nullptr;
};

TEST_F(substance_db_test, reads_names_and_indices_and_reports_bad_indices)
{
    ASSERT_NE(device, nullptr);
    // The index 0x10 is 16, 010 is octal 8, "stone" is no number and so 0, and the blank in "
    // grass" belongs to the name. 4294967299 is 2^32 + 3: cut to 32 bits it would land in slot 3
    // and replace "tarmac".
    write_db("3:asphalt\n300:glass\r\n0x10:mud\n010:ice\n5: grass\n7\tsand\n"
             "stone:zero\n20:mud\n3:tarmac\n-1:negative\n4294967299:wrapped\n::9::deep::");
    // The capture must exist before the request, because bad indices are reported while the file
    // is read.
    capture_log_t log;
    substance_db_request();

    struct slot_case_t {
        unsigned index;
        const char* name;
    } slots[] = {{0, "zero"}, {3, "tarmac"}, {5, " grass"}, {7, "sand"}, {8, "ice"}, {9, "deep"}, {16, "mud"},
                 {20, "mud"}, {1, ""}, {255, ""}, {256, ""}, {~0u, ""}};
    for (const slot_case_t& c : slots) {
        SCOPED_TRACE(c.index);
        EXPECT_STREQ(substance_idx2name(c.index).c_str(), c.name);
    }
    // Twelve pairs, less three refused indices and one replaced name, leave eight.
    EXPECT_EQ(get_used_substance_count(), 8u);

    for (const char* bad : {"glass", "negative", "wrapped"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(log.contains(std::string("invalid index for substance ") + bad + " in file " + DB_PATH,
                                 message_t::TYPE_ERROR));
    }
    EXPECT_EQ(log.count(), 3u);

    // "mud" sits in slots 16 and 20, and the lower one is found. "asphalt" is gone because
    // "tarmac" took slot 3. Slot 0 holds "zero", so the empty name finds slot 1.
    struct name_case_t {
        const char* name;
        unsigned index;
    } names[] = {{"tarmac", 3}, {"asphalt", ~0u}, {"grass", ~0u}, {" grass", 5}, {"mud", 16},
                 {"Mud", ~0u}, {"", 1}, {"glass", ~0u}};
    for (const name_case_t& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(substance_name2idx(c.name), c.index);
    }
    substance_db_release();
    EXPECT_EQ(get_used_substance_count(), 0u);
}

TEST_F(substance_db_test, user_data_lives_with_the_table)
{
    write_db("1:oil\n");
    substance_db_request();
    int marker = 0;
    substance_set_data(1, &marker);
    substance_set_data(256, &marker);
    EXPECT_EQ(substance_get_data(1), &marker);
    EXPECT_EQ(substance_get_data(2), nullptr);
    EXPECT_EQ(substance_get_data(256), nullptr);
    substance_db_release();
    EXPECT_EQ(substance_get_data(1), nullptr);
}

TEST_F(substance_db_test, the_table_lives_while_it_is_requested)
{
    write_db("2:ice\n");
    substance_db_request();
    substance_db_request();
    // The file changes while two references are held, so "ice" after the first release shows that
    // the file was not read again.
    write_db("2:snow\n");
    substance_db_release();
    EXPECT_STREQ(substance_idx2name(2).c_str(), "ice");
    substance_db_release();
    EXPECT_STREQ(substance_idx2name(2).c_str(), "");

    // A release too many is refused, so the next request is a first one again. The check
    // names its source from the project's top, not the build machine's folder.
    capture_log_t log;
    substance_db_release();
    ASSERT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_EQ(log.entries[0].text.rfind("zxcore/parser/substance_db.cpp:", 0), 0u) << log.entries[0].text;
    EXPECT_NE(log.entries[0].text.find("substance_db_release without a request"), std::string::npos);
    // Had the surplus release taken the count below zero, this request would not be a first one
    // and "snow" would not be read.
    substance_db_request();
    EXPECT_STREQ(substance_idx2name(2).c_str(), "snow");
    substance_db_release();
}

TEST_F(substance_db_test, a_missing_file_leaves_the_table_empty_and_the_reference_counted)
{
    set_substance_file("/material/missing.db");
    capture_log_t log;
    substance_db_request();
    EXPECT_TRUE(log.contains("can't read substance file /material/missing.db", message_t::TYPE_ERROR));
    EXPECT_EQ(get_used_substance_count(), 0u);

    write_db("4:gravel\n", "material/missing.db");
    substance_db_request();  // not a first request: nothing is read
    EXPECT_EQ(get_used_substance_count(), 0u);
    // The failed request holds a reference like the later one, so two releases are needed before
    // the file is read again.
    substance_db_release();
    substance_db_release();
    substance_db_request();
    EXPECT_STREQ(substance_idx2name(4).c_str(), "gravel");
    substance_db_release();
}

TEST_F(substance_db_test, an_over_long_path_is_refused)
{
    capture_log_t log;
    const std::string long_path = std::string("/") + std::string(300, 'a');
    set_substance_file(long_path.c_str());
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    substance_db_request();
    EXPECT_EQ(get_used_substance_count(), 0u);
    substance_db_release();
}

// A file that says it is longer than what it can give.
class short_file_t : public file_t {
public:
    short_file_t(fs_device_t* device, const string& path) : file_t(device, path) {}
    // Gives at most the nine bytes of "1:partial". A read of the 100 bytes that stat promises
    // copies nine, sets the error and fails.
    bool read(void* buffer, uint32_t n) override
    {
        const char text[] = "1:partial";
        const uint32_t given = n < sizeof(text) - 1 ? n : uint32_t(sizeof(text) - 1);
        std::memcpy(buffer, text, given);
        if (given == n) return true;
        error = FS_ERROR_SHORT;
        return false;
    }
    bool stat(fs_stat_t* out) override
    {
        if (out) out->size = 100;
        return true;
    }
};

// A device whose every file reads short.
class short_device_t : public ufs_device_t {
public:
    short_device_t(const string& mount_point, int32_t priority)
        : ufs_device_t(FS_TYPE_TREE, "", mount_point, true, priority) {}
    file_t* open(const string& path) override { return new short_file_t(this, path); }
    file_t* create(const string&) override { return nullptr; }
    file_t* append(const string&) override { return nullptr; }
    void close(file_t*) override {}
    bool remove(const string&) override { return false; }
    bool mkdir(const string&) override { return false; }
    bool rmdir(const string&) override { return false; }
    // Any path is reported as an existing file of 100 bytes, so that a failure comes from the read
    // and not from the lookup.
    bool stat(const string&, fs_stat_t* out) override
    {
        if (out) *out = fs_stat_t{0, 100, FS_KIND_FILE};
        return true;
    }
    list_t<fs_direntry_t>* read_dir(const string&, bool) override { return nullptr; }
};

ufs_device_t* make_short_device(const string&, const string& mount_point, bool, int32_t priority)
{
    return new short_device_t(mount_point, priority);
}

TEST_F(substance_db_test, a_short_read_is_a_failure)
{
    const ufs_device_maker_fn previous = ufs_register_device_maker(FS_DEVICE_CONVERTING, make_short_device);
    ufs_device_t* short_device = ufs_mount(FS_DEVICE_CONVERTING, "", "", true, 1000);
    ASSERT_NE(short_device, nullptr);

    capture_log_t log;
    substance_db_request();
    EXPECT_TRUE(log.contains(std::string("can't read substance file ") + DB_PATH, message_t::TYPE_ERROR));
    // The nine bytes that did arrive form a valid pair, so a table filled from them would count
    // one name here.
    EXPECT_EQ(get_used_substance_count(), 0u);
    substance_db_release();

    ufs_unmount(short_device);
    ufs_register_device_maker(FS_DEVICE_CONVERTING, previous);
}

}  // namespace
}  // namespace zelvo
