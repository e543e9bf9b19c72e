// The standard mount set: the rows of each mode with their priorities, the home and
// temporary trees, module archives, and unmounting everything that was mounted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "zip_writer.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/std_mounts.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/process_env.h"

namespace zelvo {
namespace {

using test::exists;
using test::temp_dir_t;
using test::write_file;

// A copy of the fields of a device that the tests compare. Being values, the copies stay usable
// after the device has been unmounted.
struct mount_t {
    std::string root;
    std::string point;
    int priority;
    bool read_only;
    bool operator==(const mount_t&) const = default;
};

// Lets the test library print a readable row when two mount lists differ.
std::ostream& operator<<(std::ostream& out, const mount_t& m)
{
    return out << "{\"" << m.root << "\", \"" << m.point << "\", " << m.priority << (m.read_only ? ", ro}" : ", rw}");
}

// The tree's mounts, highest priority first.
std::vector<mount_t> tree_mounts()
{
    std::vector<mount_t> out;
    // A root without a device list counts as having no mounts.
    if (list_t<ufs_device_t*>* devices = ufs_get_root()->get_devices())
        for (ufs_device_t* d : *devices)
            out.push_back({d->native_root.c_str(), d->mount_point.c_str(), d->priority, d->read_only});
    return out;
}

// A program directory in a temporary tree as the working directory, a documents folder
// and a temporary folder of its own; the environment and the command line are restored
// at the end and the set is emptied.
class std_mounts_test : public ::testing::Test {
protected:
    std_mounts_test()
        : cwd(make_program_dir()),
          documents("XDG_DOCUMENTS_DIR", dir.at("documents").c_str()),
          temp("TMPDIR", dir.at("tmp").c_str())
    {
        std::filesystem::create_directories(dir.at("tmp"));
        // Whatever was mounted earlier is recorded, so the tests judge only what their own set
        // adds.
        before = tree_mounts();
        command_line({"zelvox"});
    }
    // Runs after each test, so a test may leave its mounts in place. The temporary folder has its
    // own unmount call, and the comparison then shows whether anything stayed behind.
    ~std_mounts_test() override
    {
        set.unmount_temp();
        set.unmount_directories();
        EXPECT_EQ(tree_mounts(), before) << "the set left devices mounted";
        command_line({"zelvox"});
    }
    static void command_line(std::vector<const char*> args) { cdl_init(static_cast<int>(args.size()), args.data()); }
    // Runs while the members are still being initialised, because the working directory override
    // needs an existing path. It uses dir and program, which are declared earlier and so already
    // exist.
    const std::string& make_program_dir()
    {
        std::filesystem::create_directories(dir.at("program"));
        program = dir.at("program");
        return program;
    }
    // Keeps the tree's order, so comparing the result with a list checks the priorities' order as
    // well as the rows. A mount equal in all four fields to an earlier one would not show up.
    std::vector<mount_t> added() const
    {
        std::vector<mount_t> now = tree_mounts();
        std::vector<mount_t> out;
        for (const mount_t& m : now)
            if (std::find(before.begin(), before.end(), m) == before.end()) out.push_back(m);
        return out;
    }

    // The order of these members matters. dir and program come before cwd, whose initialiser uses
    // both, and dir is destroyed last, after the overrides that point into it.
    temp_dir_t dir;
    std::string program;
    test::cwd_override_t cwd;
    test::env_override_t documents;
    test::env_override_t temp;
    std::vector<mount_t> before;
    std_mount_t set;
};

TEST_F(std_mounts_test, the_development_set_mounts_its_rows_in_priority_order)
{
    capture_log_t log;  // the missing base archive reports itself
    set.mount_directories(STD_MOUNT_DEVELOPMENT);
    // The relative roots are resolved against the program directory that the fixture made current.
    // Where several rows hold the same name, the higher number comes first, so base_test stands
    // just ahead of base.
    EXPECT_EQ(added(), (std::vector<mount_t>{
                           {"base_test", "", 451, true},
                           {"base", "", 450, true},
                           {"user", "", 350, true},
                           {"", "", 200, true},
                           {"rsrc", "", 150, true},
                           {"base.qar", "", 50, true},
                           {".dep", "", 0, true},
                       }));
    // The directories the rows create first; the source directories are not created.
    EXPECT_TRUE(exists(dir.at("program/user")));
    EXPECT_TRUE(exists(dir.at("program/rsrc")));
    EXPECT_TRUE(exists(dir.at("program/.dep")));
    EXPECT_FALSE(exists(dir.at("program/base")));
    // Slot numbers identify rows and say nothing about priority: other tests here find the base
    // folder at 0 and an archive at 4.
    for (unsigned slot : {0u, 1u, 2u, 3u, 4u, 5u, 8u}) EXPECT_NE(set.get_slot(slot), nullptr) << slot;
}

TEST_F(std_mounts_test, the_conversion_set_makes_results_writable)
{
    set.mount_directories(STD_MOUNT_CONVERSION);
    // Compared with development, rsrc and .dep turn writable while both source folders stay
    // read-only, and the user, working directory and archive rows are left out.
    EXPECT_EQ(added(), (std::vector<mount_t>{
                           {"base_test", "", 451, true},
                           {"base", "", 450, true},
                           {"rsrc", "", 150, false},
                           {".dep", "", 0, false},
                       }));
}

TEST_F(std_mounts_test, unknown_modes_mount_nothing)
{
    // The casts make modes the set does not mount, including a negative one, and the list is
    // checked after each.
    for (int mode : {2, 3, 7, -1}) {
        set.mount_directories(static_cast<std_mount_mode_t>(mode));
        EXPECT_TRUE(added().empty()) << mode;
    }
}

TEST_F(std_mounts_test, in_development_a_source_is_listed_but_not_opened)
{
    write_file(dir.at("program/base/only_in_base.txt"), "source");
    capture_log_t log;
    set.mount_directories(STD_MOUNT_DEVELOPMENT);
    fs_stat_t st;
    EXPECT_TRUE(fs_stat("/only_in_base.txt", &st, FS_TYPE_TREE));
    // The six bytes of "source": the status comes straight from the file in the base folder,
    // without any conversion.
    EXPECT_EQ(st.size, 6u);
    list_t<fs_direntry_t>* listing = fs_read_dir("/", false, FS_TYPE_TREE);
    ASSERT_NE(listing, nullptr);
    bool listed = false;
    for (const fs_direntry_t& e : *listing) listed |= e.name == "only_in_base.txt";
    delete listing;
    EXPECT_TRUE(listed);
    // Not converted, and there is no converter here: nothing opens it.
    EXPECT_EQ(fs_open("/only_in_base.txt", FS_TYPE_TREE), nullptr);
    EXPECT_TRUE(log.contains("Failed to convert the file '/only_in_base.txt' (error -1).", message_t::TYPE_ERROR));
}

TEST_F(std_mounts_test, every_archive_mounted_into_a_slot_is_unmounted)
{
    capture_log_t log;
    set.mount_directories(STD_MOUNT_BASE_ARCHIVE);
    // Both archives use slot 4, so the second one replaces the first in the slot while both remain
    // mounted. Unmounting must therefore reach more than the device the slot shows, or base.qar
    // would be left in the tree.
    set.mount_directories(STD_MOUNT_PATCH_ARCHIVE);
    EXPECT_EQ(added(), (std::vector<mount_t>{{"patch.qar", "", 60, true}, {"base.qar", "", 50, true}}));
    EXPECT_STREQ(set.get_slot(4)->native_root.c_str(), "patch.qar");
    set.unmount_directories();
    EXPECT_TRUE(added().empty());
    EXPECT_EQ(set.get_slot(4), nullptr);
}

TEST_F(std_mounts_test, the_native_base_folder_alone_is_read_only_above_the_archives)
{
    set.mount_directories(STD_MOUNT_BASE_ARCHIVE);
    // Adds the single base row on top of whatever is mounted already; at 450 against 50 the loose
    // files come before those in the archive.
    set.mount_native_base();
    EXPECT_EQ(added(), (std::vector<mount_t>{{"base", "", 450, true}, {"base.qar", "", 50, true}}));
    ASSERT_NE(set.get_slot(0), nullptr) << "the row's slot";
    set.unmount_directories();
    EXPECT_TRUE(added().empty());
}

TEST_F(std_mounts_test, home_is_a_folder_in_the_documents_folder)
{
    capture_log_t log;
    set.mount_home("Truck Game");
    const std::string home = dir.at("documents/Truck Game");
    EXPECT_EQ(added(), (std::vector<mount_t>{{home, "/home", 650, false}}));
    EXPECT_TRUE(log.contains("Home directory: '" + home + "'", message_t::TYPE_MESSAGE));
    // The path goes through the tree and lands in the home folder, and the missing "profiles"
    // directory is made on the way.
    file_t* file = fs_create("/home/profiles/one.txt", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    delete file;
    EXPECT_TRUE(exists(home + "/profiles/one.txt"));
}

TEST_F(std_mounts_test, home_falls_back_to_documents_under_home)
{
    // Replaces the fixture's own setting for this test. Being a local, it is destroyed before the
    // fixture's override, so the two are undone in the right order.
    test::env_override_t no_documents("XDG_DOCUMENTS_DIR", nullptr);
    test::env_override_t home("HOME", dir.at("user home").c_str());
    capture_log_t log;
    set.mount_home("game");
    // The "Documents" part is added by the code under test. The space in the directory name shows
    // that paths are taken as they are.
    EXPECT_EQ(added(), (std::vector<mount_t>{{dir.at("user home/Documents/game"), "/home", 650, false}}));
    EXPECT_TRUE(exists(dir.at("user home/Documents/game")));
}

TEST_F(std_mounts_test, without_a_documents_folder_home_is_not_mounted)
{
    test::env_override_t no_documents("XDG_DOCUMENTS_DIR", nullptr);
    test::env_override_t no_home("HOME", nullptr);
    capture_log_t log;
    set.mount_home("game");
    EXPECT_TRUE(added().empty());
    // Having no documents folder is an accepted state and stays silent, unlike a title that leaves
    // no usable name, which logs an error.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(std_mounts_test, homeless_mounts_no_home_and_says_nothing)
{
    // The switch stands last, behind another option with a value, so it has to be found anywhere
    // on the command line.
    command_line({"zelvox", "-map", "x", "-homeless"});
    capture_log_t log;
    set.mount_home("game");
    EXPECT_TRUE(added().empty());
    EXPECT_EQ(log.count(), 0u);
    // The folder must not even be created, so the switch has to be checked before any directory is
    // made.
    EXPECT_FALSE(exists(dir.at("documents/game")));
}

TEST_F(std_mounts_test, the_title_cannot_lead_home_out_of_the_documents_folder)
{
    struct case_t {
        const char* title;
        const char* folder;  // null: nothing mounted
    };
    // Separators, dots and control characters are dropped and the rest is joined: "../../etc"
    // leaves "etc", and "/abs\olute" leaves "absolute". A title with nothing left, such as "...",
    // must mount nothing, since the documents folder itself would otherwise become home.
    const case_t cases[] = {
        {"../../etc", "etc"},
        {"/abs\\olute", "absolute"},
        {"a..b....c", "abc"},
        {"line\nbreak\x7f\t", "linebreak"},
        {"...", nullptr},
        {"..", nullptr},
        {"", nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.title);
        capture_log_t log;
        set.mount_home(c.title);
        if (c.folder) {
            EXPECT_EQ(added(), (std::vector<mount_t>{{dir.at("documents/") + c.folder, "/home", 650, false}}));
        } else {
            EXPECT_TRUE(added().empty());
            EXPECT_TRUE(log.contains("Home directory mount failed!", message_t::TYPE_ERROR));
        }
        // Without this the home of one case would still be in the list when the next is compared.
        set.unmount_directories();
    }
    EXPECT_FALSE(exists(dir.at("etc")));
}

TEST_F(std_mounts_test, temp_is_a_private_folder_of_the_program)
{
    capture_log_t log;
    set.mount_temp();
    const std::vector<mount_t> mounts = added();
    ASSERT_EQ(mounts.size(), 1u);
    const std::string root = mounts[0].root;
    // rfind with start 0 can match only at the beginning, so this tests for the prefix.
    EXPECT_EQ(root.rfind(dir.at("tmp/"), 0), 0u) << root;
    // The folder name ends with the user's number, which keeps the folders of different users
    // apart in a shared temporary directory.
    EXPECT_EQ(root.substr(root.size() - std::to_string(::getuid()).size()), std::to_string(::getuid()));
    EXPECT_EQ(mounts[0].point, "/temp");
    EXPECT_EQ(mounts[0].priority, 1);
    EXPECT_FALSE(mounts[0].read_only);
    EXPECT_TRUE(log.contains("Temp directory: '" + root + "'", message_t::TYPE_VERBOSE));
    struct stat st;
    // lstat does not follow links, so the mode belongs to the entry itself; 0700 leaves access to
    // the owner alone.
    ASSERT_EQ(::lstat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    file_t* file = fs_create("/temp/scratch.bin", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    delete file;
    EXPECT_TRUE(exists(root + "/scratch.bin"));
    set.unmount_temp();
    EXPECT_TRUE(added().empty());
}

TEST_F(std_mounts_test, a_temp_folder_that_is_not_ours_is_refused)
{
    // Whatever stands at the program's folder name must be its own directory.
    string_dyn_t expected;
    // Asks for the folder's name first, so that the real directory can be removed and something
    // else put in its place.
    ASSERT_TRUE(usr_get_tempdir(&expected));
    std::filesystem::remove_all(expected.c_str());
    std::filesystem::create_directories(dir.at("elsewhere"));
    // The link leads to a directory that belongs to the same user, so checking only the owner of
    // the target would accept it. The entry itself has to be examined.
    std::filesystem::create_directory_symlink(dir.at("elsewhere"), expected.c_str());
    capture_log_t log;
    set.mount_temp();
    EXPECT_TRUE(added().empty());
    string_dyn_t refused;
    EXPECT_FALSE(usr_get_tempdir(&refused));
}

TEST_F(std_mounts_test, modules_are_the_archives_of_a_folder_sorted_without_case)
{
    test::zip_writer_t zip;
    zip.add("m.txt", "module");
    const std::string archive = zip.finish();
    write_file(dir.at("mods/b.qar"), archive);
    write_file(dir.at("mods/A.qar"), archive);
    write_file(dir.at("mods/c.txt"), "not an archive");
    write_file(dir.at("mods/e.QAR"), archive);
    // A directory with the right extension must be skipped, as must the upper-case "e.QAR" and the
    // text file, which leaves two modules.
    std::filesystem::create_directories(dir.at("mods/d.qar"));
    EXPECT_EQ(set.mount_modules(dir.at("mods").c_str()), 2u);
    // Modules are mounted in sorted order with rising priority: A gets 60 and slot 9, b gets 61
    // and slot 10. The later name therefore wins when both hold the same file.
    EXPECT_EQ(added(), (std::vector<mount_t>{{dir.at("mods/b.qar"), "", 61, true}, {dir.at("mods/A.qar"), "", 60, true}}));
    EXPECT_EQ(set.get_slot(9)->native_root.c_str(), dir.at("mods/A.qar"));
    EXPECT_EQ(set.get_slot(10)->native_root.c_str(), dir.at("mods/b.qar"));
    EXPECT_EQ(set.get_module_count(), 2u);
    // A missing folder adds nothing and is no error for the caller beyond the count of 0.
    EXPECT_EQ(set.mount_modules(dir.at("no such folder").c_str()), 0u);
}

TEST_F(std_mounts_test, at_most_eleven_modules_are_mounted)
{
    test::zip_writer_t zip;
    zip.add("m.txt", "module");
    const std::string archive = zip.finish();
    // Twelve archives, a to l, are one more than the set takes.
    for (char c = 'a'; c < 'a' + 12; ++c) write_file(dir.at(std::string("mods/") + c + ".qar"), archive);
    capture_log_t log;
    EXPECT_EQ(set.mount_modules(dir.at("mods").c_str()), 11u);
    EXPECT_TRUE(log.contains("Too many modules to mount!", message_t::TYPE_ERROR));
    EXPECT_EQ(added().size(), 11u);
    // The eleven modules fill slots 9 to 19, so the last one has priority 60 + 10 = 70.
    EXPECT_EQ(set.get_slot(19)->priority, 70);
    // With every module slot taken, a further call mounts nothing; the limit holds for the whole
    // set, not for each call.
    EXPECT_EQ(set.mount_modules(dir.at("mods").c_str()), 0u);

    // Emptying the set frees the module slots.
    set.unmount_directories();
    EXPECT_EQ(set.get_module_count(), 0u);
    EXPECT_EQ(set.mount_modules(dir.at("mods").c_str()), 11u);
}

}  // namespace
}  // namespace zelvo
