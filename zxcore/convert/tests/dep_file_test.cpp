// Dependency lists and the out-of-date check of converted resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zxcore/convert/convert_device.h"
#include "zxcore/convert/dep_file.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::exists;
using test::read_file;
using test::set_file_time;
using test::temp_dir_t;
using test::write_file;

// Copies every entry into its own std::string, so lists compare by content and in order, and the
// result doesn't depend on the list after the call.
std::vector<std::string> entries_of(const res_deps_t& deps)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < deps.count; ++i) out.push_back(deps.get(i).c_str());
    return out;
}

// Sources, converted resources and dependency files of a temporary tree mounted at the
// priorities of the development set.
class dep_file_test : public ::testing::Test {
protected:
    // The mounts differ in their fourth argument: true makes a mount read-only, as the test of the
    // missing writable mount shows. Only .dep is writable, so dependency files written through the
    // file system land there.
    dep_file_test()
    {
        mounted.push_back(ufs_mount(FS_DEVICE_DIRECTORY, dir.at("base").c_str(), "", true, 450));
        mounted.push_back(ufs_mount(FS_DEVICE_DIRECTORY, dir.at("rsrc").c_str(), "", true, 150));
        // Stays last in the list, because a later test takes mounted.back() as the dependency
        // mount and swaps it.
        mounted.push_back(ufs_mount(FS_DEVICE_DIRECTORY, dir.at(".dep").c_str(), "", false, 0));
    }
    ~dep_file_test() override
    {
        // The destructor body runs before the members are destroyed, so every device is unmounted
        // while dir still exists.
        for (ufs_device_t* d : mounted) ufs_unmount(d);
    }

    temp_dir_t dir;
    std::vector<ufs_device_t*> mounted;
};

TEST_F(dep_file_test, a_written_list_reads_back_in_order)
{
    res_deps_t deps;
    EXPECT_TRUE(deps.add_primary_source("/models/truck.src"));
    EXPECT_TRUE(deps.add("/materials/paint.mat"));
    EXPECT_TRUE(deps.add("/textures/paint.tga"));
    ASSERT_TRUE(deps.write("/models/truck.mdl"));
    // The file is named after the resource path with ".dep" appended. Each entry is ended by a
    // carriage return and a line feed, with the primary source on the first line.
    EXPECT_EQ(read_file(dir.at(".dep/models/truck.mdl.dep")),
              "/models/truck.src\r\n/materials/paint.mat\r\n/textures/paint.tga\r\n");

    res_deps_t back;
    ASSERT_TRUE(back.read("/models/truck.mdl"));
    EXPECT_EQ(entries_of(back), entries_of(deps));

    // Reading appends to what the list holds.
    ASSERT_TRUE(back.read("/models/truck.mdl"));
    // Three entries from the first read and three more from the second. A caller that wants only
    // the file's content must start with an empty list.
    EXPECT_EQ(back.count, 6u);

    // Takes the path of the resource, not that of the dependency file, just as read and write do.
    EXPECT_TRUE(res_deps_t::remove_file("/models/truck.mdl"));
    EXPECT_FALSE(exists(dir.at(".dep/models/truck.mdl.dep")));
}

TEST_F(dep_file_test, reading_takes_the_first_word_of_each_line)
{
    struct case_t {
        const char* name;
        std::string text;
        bool read;
        std::vector<std::string> entries;
    };
    // A line with nothing in it is skipped, but a line of blanks fails the read. Entries found
    // before the failure stay in the list, so that case ends with "/a.src" and never reaches
    // "/b.inc". An empty file is a good read of no entries.
    const case_t cases[] = {
        {"lf only", "/a.src\n/b.inc\n", true, {"/a.src", "/b.inc"}},
        {"empty line in the middle", "/a.src\r\n\r\n/b.inc\r\n", true, {"/a.src", "/b.inc"}},
        {"words after the path", "  /a.src  written by tool\r\n\t/b.inc\tx\r\n", true, {"/a.src", "/b.inc"}},
        {"line of blanks", "/a.src\r\n   \r\n/b.inc\r\n", false, {"/a.src"}},
        {"empty file", "", true, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.at(".dep/r.bin.dep"), c.text);
        // A new log and a new list for each case: an error of an earlier case would otherwise
        // satisfy the check below, and entries would add up, since reading appends.
        capture_log_t log;
        res_deps_t deps;
        EXPECT_EQ(deps.read("/r.bin"), c.read);
        EXPECT_EQ(entries_of(deps), c.entries);
        EXPECT_EQ(log.contains("Error processing dependency file '/r.bin.dep'.", message_t::TYPE_ERROR), !c.read);
    }
}

TEST_F(dep_file_test, a_missing_file_reads_false_without_a_message)
{
    capture_log_t log;
    res_deps_t deps;
    EXPECT_FALSE(deps.read("/none.bin"));
    // False alone doesn't tell a missing file from a malformed one, which also reads false. Only
    // the malformed one leaves an error in the log.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(dep_file_test, misordered_additions_are_reported_but_kept)
{
    capture_log_t log;
    res_deps_t deps;
    EXPECT_TRUE(deps.add("/dependency.inc"));
    EXPECT_TRUE(log.contains("Attempt to set dependency without setting the primary source first.",
                             message_t::TYPE_ERROR));
    // No primary source was set before this call. The entry already in the list is enough to bring
    // the message about multiple primary sources.
    EXPECT_TRUE(deps.add_primary_source("/primary.src"));
    EXPECT_TRUE(log.contains("Attempt to set multiple primary sources.", message_t::TYPE_ERROR));
    // Both calls returned true and kept their entry in call order. The primary source isn't moved
    // to the front, so it stays second here.
    EXPECT_EQ(entries_of(deps), (std::vector<std::string>{"/dependency.inc", "/primary.src"}));
    EXPECT_EQ(log.count(), 2u);
}

TEST_F(dep_file_test, writing_without_a_writable_dependency_mount_fails)
{
    ufs_unmount(mounted.back());
    // The unmounted device must leave the list, or the destructor would unmount it a second time.
    // The replacement below is added so that it gets unmounted too.
    mounted.pop_back();
    // The same directory again, now read-only, which leaves no mount that accepts the new file.
    mounted.push_back(ufs_mount(FS_DEVICE_DIRECTORY, dir.at(".dep").c_str(), "", true, 0));
    capture_log_t log;
    res_deps_t deps;
    deps.add_primary_source("/a.src");
    EXPECT_FALSE(deps.write("/a.bin"));
    EXPECT_TRUE(log.contains("Error creating dependency file '/a.bin.dep'.", message_t::TYPE_ERROR));
}

TEST_F(dep_file_test, out_of_date_reasons)
{
    // An arbitrary file time in seconds that the resource gets. The source times are given as
    // offsets from it.
    constexpr long T = 1600000000;
    struct case_t {
        const char* name;
        bool resource;
        const char* dep_text;  // null: no dependency file
        long primary_time;     // 0: no primary source
        long second_time;      // 0: no second source
        bool out_of_date;
        const char* reason;
    };
    // Only a strictly newer source counts: T + 1 against T is out of date, equal times are not. In
    // "second newer" the primary at T - 5 passes and the check goes on to the second entry at T +
    // 10, which the reason then names.
    const case_t cases[] = {
        {"not converted", false, "/a.src\r\n", T, 0, true, "The resource is not converted."},
        {"no dependency file", true, nullptr, T, 0, true, "Failed to read dependency list."},
        {"missing source", true, "/a.src\r\n/b.inc\r\n", T, 0, true, "Dependency '/b.inc' does not exist."},
        {"primary newer", true, "/a.src\r\n", T + 1, 0, true, "Dependency '/a.src' is newer."},
        {"second newer", true, "/a.src\r\n/b.inc\r\n", T - 5, T + 10, true, "Dependency '/b.inc' is newer."},
        {"equal times", true, "/a.src\r\n/b.inc\r\n", T, T, false, ""},
        {"older sources", true, "/a.src\r\n", T - 100, 0, false, ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote, since a leftover source or resource would change
        // the outcome. The mounts stay in place, and write_file has to create the directories
        // again.
        for (const char* sub : {"base", "rsrc", ".dep"}) std::filesystem::remove_all(dir.at(sub));
        if (c.resource) {
            write_file(dir.at("rsrc/a.bin"), "converted");
            set_file_time(dir.at("rsrc/a.bin"), T);
        }
        if (c.dep_text) write_file(dir.at(".dep/a.bin.dep"), c.dep_text);
        if (c.primary_time) {
            write_file(dir.at("base/a.src"), "source");
            set_file_time(dir.at("base/a.src"), c.primary_time);
        }
        // In "missing source" the time is 0, so /b.inc is listed in the dependency file but never
        // created.
        if (c.second_time) {
            write_file(dir.at("base/b.inc"), "include");
            set_file_time(dir.at("base/b.inc"), c.second_time);
        }
        // Starts with a text that no case expects, which proves that the reason is also
        // overwritten, with "", when the resource is up to date.
        string_dyn_t reason("not yet asked");
        EXPECT_EQ(resource_is_out_of_date("/a.bin", &reason), c.out_of_date);
        EXPECT_STREQ(reason.c_str(), c.reason);
        // The reason is optional: a null pointer must give the same answer.
        EXPECT_EQ(resource_is_out_of_date("/a.bin", nullptr), c.out_of_date);
    }
}

}  // namespace
}  // namespace zelvo
