// The unified tree: mounting, priorities, directory devices, merged listings, the path
// rules and the copy helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "zxcore/files/disk_device.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::read_file;
using test::temp_dir_t;
using test::write_file;

// Expects the file at its start, since it asks for size() bytes from the current position. An
// empty file is never read, and the caller keeps ownership of the file.
std::string read_all(file_t* file)
{
    std::string text(file->size(), '\0');
    if (!text.empty()) {
        EXPECT_TRUE(file->read(text.data(), static_cast<uint32_t>(text.size())));
    }
    return text;
}

// The contents of a tree file, or "<none>" when it cannot be opened.
std::string tree_contents(const char* path)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return "<none>";
    std::string text = read_all(file);
    delete file;
    return text;
}

// The names of the devices in mount order.
std::vector<std::string> mount_order()
{
    // The root may have no device list at all, which counts as an empty order.
    std::vector<std::string> names;
    if (list_t<ufs_device_t*>* devices = ufs_get_root()->get_devices())
        for (ufs_device_t* d : *devices) names.push_back(d->get_name().c_str());
    return names;
}

// Every test leaves the tree as it found it: its devices are unmounted at the end.
class ufs_test : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the devices are gone from the tree before
    // the temporary directory under them disappears.
    ~ufs_test() override
    {
        for (ufs_device_t* d : mounted) ufs_unmount(d);
    }
    // Mounts a device and remembers it for the destructor. A failed mount is reported but not
    // recorded, so the cleanup sees only real devices.
    ufs_device_t* mount(fs_device_type_t type, const std::string& root, const char* point,
                        bool read_only, int priority)
    {
        ufs_device_t* d = ufs_mount(type, root.c_str(), point, read_only, priority);
        EXPECT_NE(d, nullptr);
        if (d) mounted.push_back(d);
        return d;
    }
    void unmount(ufs_device_t* d)
    {
        // Forgotten first, because the destructor would otherwise unmount the same pointer a
        // second time.
        std::erase(mounted, d);
        ufs_unmount(d);
    }

    temp_dir_t dir;
    std::vector<ufs_device_t*> mounted;
};

TEST_F(ufs_test, the_highest_priority_that_serves_a_path_wins)
{
    write_file(dir.at("low/both.txt"), "low");
    write_file(dir.at("low/only_low.txt"), "only low");
    write_file(dir.at("high/both.txt"), "high");
    // The low device is mounted first and the high one second, each with its own copy of both.txt,
    // so the contents tell which device answered.
    ufs_device_t* low = mount(FS_DEVICE_DIRECTORY, dir.at("low"), "", true, 50);
    ufs_device_t* high = mount(FS_DEVICE_DIRECTORY, dir.at("high"), "", true, 450);
    EXPECT_EQ(tree_contents("/both.txt"), "high");
    EXPECT_EQ(tree_contents("/only_low.txt"), "only low") << "a miss falls through";
    EXPECT_EQ(tree_contents("/neither.txt"), "<none>");

    // A range that leaves the high device out.
    priority_range_t low_only;
    // The range 0 to 100 takes in the device at 50 and passes over the one at 450, so the same
    // path now gives "low".
    low_only.min = 0;
    low_only.max = 100;
    file_t* file = ufs_get_root()->open_in_range("/both.txt", low_only);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(file), "low");
    delete file;

    // Nothing about the path is remembered from the higher device: once it is gone, the next
    // lookup reaches the lower one.
    unmount(high);
    EXPECT_EQ(tree_contents("/both.txt"), "low");
    (void)low;
}

TEST_F(ufs_test, mounts_are_kept_in_priority_order)
{
    struct case_t {
        const char* name;
        int priority;
    } mounts[] = {{"p50", 50}, {"p60", 60}, {"p450a", 450}, {"p0", 0}, {"p450b", 450}, {"p-5", -5}};
    // The test makes none of these directories, and mounting succeeds all the same. The two
    // devices at 450 are separated by other mounts, which shows that a later equal goes behind the
    // earlier one, and -5 shows that priorities may be negative.
    for (const case_t& c : mounts) mount(FS_DEVICE_DIRECTORY, dir.at(c.name), "", true, c.priority);
    EXPECT_EQ(mount_order(), (std::vector<std::string>{dir.at("p450a"), dir.at("p450b"), dir.at("p60"),
                                                       dir.at("p50"), dir.at("p0"), dir.at("p-5")}))
        << "highest first; equal priorities in mount order";
}

TEST_F(ufs_test, read_only_devices_refuse_changes_and_the_walk_goes_on)
{
    write_file(dir.at("ro/keep.txt"), "keep");
    // The only device at this point, so every change below has nowhere else to go and must fail.
    mount(FS_DEVICE_DIRECTORY, dir.at("ro"), "", true, 100);
    EXPECT_EQ(fs_create("/new.txt", FS_TYPE_TREE), nullptr) << "no writable device";
    EXPECT_EQ(fs_append("/keep.txt", FS_TYPE_TREE), nullptr);
    EXPECT_FALSE(fs_remove("/keep.txt", FS_TYPE_TREE));
    EXPECT_FALSE(fs_mkdir("/sub", FS_TYPE_TREE));
    EXPECT_TRUE(test::exists(dir.at("ro/keep.txt")));

    mount(FS_DEVICE_DIRECTORY, dir.at("rw"), "", false, 10);
    // The device at 100 is asked first and refuses, then the one at 10 accepts. The missing
    // directory "new" is made on the way.
    file_t* file = fs_create("/new/deep.txt", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr) << "the lower writable device takes it";
    EXPECT_TRUE(file->write("data", 4));
    // The located path is the tree path; the device is the writable directory.
    string_dyn_t location;
    EXPECT_TRUE(file->get_location(&location));
    EXPECT_STREQ(location.c_str(), "/new/deep.txt");
    EXPECT_EQ(std::string(file->device_name().c_str()), dir.at("rw"));
    EXPECT_EQ(file->get_fs_type(), FS_TYPE_TREE);
    delete file;
    // Read from the native path after the file is deleted, when its data has been written out.
    EXPECT_EQ(read_file(dir.at("rw/new/deep.txt")), "data");
    // Makes the missing parent "made" as well as the last component.
    EXPECT_TRUE(fs_mkdir("/made/here", FS_TYPE_TREE));
    EXPECT_TRUE(test::exists(dir.at("rw/made/here")));
    EXPECT_TRUE(fs_rmdir("/made/here", FS_TYPE_TREE));
    EXPECT_TRUE(fs_remove("/new/deep.txt", FS_TYPE_TREE));
    EXPECT_FALSE(test::exists(dir.at("rw/new/deep.txt")));
}

TEST_F(ufs_test, location_and_name_of_a_file_under_a_relative_root)
{
    // The game mounts its roots relative to the working directory.
    write_file(dir.at("base/def/a.txt"), "A");
    // Keeps the old working directory. It belongs to the whole process, so it has to be put back
    // for the tests that follow.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ufs_device_t* d = ufs_mount(FS_DEVICE_DIRECTORY, "base", "", true, 450);
    ASSERT_NE(d, nullptr);
    file_t* file = fs_open("/def/a.txt", FS_TYPE_TREE);
    // A soft check followed by a test of the pointer, not an assertion: a failed open must still
    // reach the unmount and the change of directory at the end.
    EXPECT_NE(file, nullptr);
    if (file) {
        string_dyn_t location;
        EXPECT_TRUE(file->get_location(&location));
        EXPECT_STREQ(location.c_str(), "/def/a.txt");
        EXPECT_STREQ(file->device_name().c_str(), "base");
        // The native path is the root and the tree path joined, "base" + "/def/a.txt", and stays
        // relative. It resolves only while the working directory is the one set above.
        EXPECT_STREQ(file->path.c_str(), "base/def/a.txt");
        delete file;
    }
    // Mounted without the fixture's helper, so it has to be unmounted here by hand.
    ufs_unmount(d);
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(ufs_test, mount_points_match_whole_components)
{
    write_file(dir.at("home/save.txt"), "saved");
    write_file(dir.at("homework/x.txt"), "outside");
    // Mounted writable, so that the refused create below comes from the path match and not from a
    // read-only device.
    mount(FS_DEVICE_DIRECTORY, dir.at("home"), "/home", false, 650);
    EXPECT_EQ(tree_contents("/home/save.txt"), "saved");
    EXPECT_EQ(tree_contents("/save.txt"), "<none>") << "only paths under the mount point";
    // "/homework/x.txt" would map to <root>work/x.txt, a directory beside the mounted one.
    EXPECT_EQ(tree_contents("/homework/x.txt"), "<none>");
    EXPECT_EQ(fs_create("/homework/y.txt", FS_TYPE_TREE), nullptr);
    EXPECT_FALSE(test::exists(dir.at("homework/y.txt")));
    fs_stat_t st;
    // The mount point itself, with nothing after it, stands for the root directory of the device.
    ASSERT_TRUE(fs_stat("/home", &st, FS_TYPE_TREE));
    EXPECT_EQ(st.kind, FS_KIND_DIRECTORY);
    list_t<fs_direntry_t>* list = fs_read_dir("/home", true, FS_TYPE_TREE);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->get_count(), 1u);
    // With the second argument true, the names carry the path that was listed: "/home" + "/" +
    // "save.txt".
    EXPECT_STREQ(list->front().name.c_str(), "/home/save.txt");
    delete list;
}

TEST_F(ufs_test, parent_components_are_refused)
{
    write_file(dir.at("secret.txt"), "secret");
    write_file(dir.at("root/inside.txt"), "inside");
    // Writable, so a refusal to create or remove can only come from the path rule.
    mount(FS_DEVICE_DIRECTORY, dir.at("root"), "", false, 100);
    // The rule looks at components and not at where the path would end up: "/x/.." would stay
    // inside the root and is refused like the others.
    const char* paths[] = {"/../secret.txt", "/a/../../secret.txt", "/..", "/x/..", "/../"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        capture_log_t log;
        EXPECT_EQ(tree_contents(path), "<none>");
        // The status pointer may be null when only existence is asked for.
        EXPECT_FALSE(fs_stat(path, nullptr, FS_TYPE_TREE));
        EXPECT_EQ(fs_create(path, FS_TYPE_TREE), nullptr);
        EXPECT_FALSE(fs_remove(path, FS_TYPE_TREE));
        list_t<fs_direntry_t>* list = fs_read_dir(path, false, FS_TYPE_TREE);
        // A refused path lists as empty rather than null, so callers can walk the result without a
        // check, but they still have to delete it.
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->is_empty());
        delete list;
        EXPECT_TRUE(log.contains("[fs] refused the path", message_t::TYPE_ERROR));
    }
    EXPECT_EQ(read_file(dir.at("secret.txt")), "secret");

    // A path without its leading slash would name "<root>name", beside the root.
    write_file(dir.at("rootsibling.txt"), "beside");
    EXPECT_FALSE(fs_stat("sibling.txt", nullptr, FS_TYPE_TREE));
    EXPECT_EQ(fs_create("evil.txt", FS_TYPE_TREE), nullptr);
    EXPECT_FALSE(test::exists(dir.at("rootevil.txt")));
    EXPECT_FALSE(fs_remove("sibling.txt", FS_TYPE_TREE));
    EXPECT_TRUE(test::exists(dir.at("rootsibling.txt")));

    // Names that merely contain dots are fine.
    write_file(dir.at("root/..x/a..b"), "dots");
    // Only a component that is exactly ".." is refused. "..x" and "a..b" are ordinary names, and
    // "." is accepted too.
    EXPECT_EQ(tree_contents("/..x/a..b"), "dots");
    EXPECT_EQ(tree_contents("/./inside.txt"), "inside");
}

TEST_F(ufs_test, merged_listing_prefers_the_higher_device)
{
    // Makes "shared" a directory on the high device, while it is a file on the low one, so the
    // kind in the merged list shows which of the two won.
    write_file(dir.at("high/shared/x"), "dir in high");
    write_file(dir.at("high/only_high.txt"), "x");
    write_file(dir.at("low/shared"), "file in low");
    write_file(dir.at("low/only_low.txt"), "x");
    // The low device is mounted first, so the order of the entries must come from priority and not
    // from mounting.
    mount(FS_DEVICE_DIRECTORY, dir.at("low"), "", true, 50);
    mount(FS_DEVICE_LISTING, dir.at("high"), "", true, 450);
    list_t<fs_direntry_t>* list = fs_read_dir("/", true, FS_TYPE_TREE);
    ASSERT_NE(list, nullptr);
    std::map<std::string, fs_kind_t> entries;
    std::vector<std::string> order;
    for (fs_direntry_t& e : *list) {
        entries[e.name.c_str()] = e.kind;
        // The map would hide a name listed twice. The separate sequence keeps duplicates, and its
        // size of 3 proves that "shared" appears once.
        order.push_back(e.name.c_str());
    }
    delete list;
    // The double slash comes from joining the listed path "/" to each name with another slash;
    // code that compares full names has to expect it.
    EXPECT_EQ(entries, (std::map<std::string, fs_kind_t>{
                           {"//shared", FS_KIND_DIRECTORY},
                           {"//only_high.txt", FS_KIND_FILE},
                           {"//only_low.txt", FS_KIND_FILE}}));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), "//only_low.txt") << "entries of the higher device come first";

    list = fs_read_dir("/not/here", false, FS_TYPE_TREE);
    ASSERT_NE(list, nullptr) << "a path no device holds lists empty";
    EXPECT_TRUE(list->is_empty());
    delete list;
}

TEST_F(ufs_test, listing_device_answers_status_and_listing_only)
{
    write_file(dir.at("src/model.txt"), "source");
    mount(FS_DEVICE_LISTING, dir.at("src"), "", false, 450);
    EXPECT_EQ(tree_contents("/model.txt"), "<none>");
    EXPECT_TRUE(ufs_file_exists("/model.txt"));
    // The root exists but is a directory, and only files count here.
    EXPECT_FALSE(ufs_file_exists("/"));
    EXPECT_FALSE(ufs_file_exists("/missing.txt"));
    EXPECT_EQ(fs_create("/made.txt", FS_TYPE_TREE), nullptr) << "even when writable";
    EXPECT_FALSE(fs_remove("/model.txt", FS_TYPE_TREE));
    list_t<fs_direntry_t>* list = fs_read_dir("/", false, FS_TYPE_TREE);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->get_count(), 1u);
    // Without full names an entry is just its last component.
    EXPECT_STREQ(list->front().name.c_str(), "model.txt");
    delete list;
}

TEST_F(ufs_test, unmounting_a_device_that_was_never_mounted_deletes_it)
{
    // Created directly and never handed to the tree. Unmounting takes ownership even then, so the
    // pointer must not be used or deleted afterwards.
    ufs_device_t* stray = new disk_device_t(FS_TYPE_TREE, dir.path().c_str(), "", true, 5);
    ASSERT_NE(stray, nullptr);
    const size_t before = mount_order().size();
    ufs_unmount(stray);  // the sanitizer build reports a leak or a double free
    EXPECT_EQ(mount_order().size(), before);
    // Null is accepted and ignored.
    ufs_unmount(nullptr);
}

TEST_F(ufs_test, mounting_unknown_kinds_gives_null)
{
    // Values outside the known kinds, above and below, must be rejected before they are used to
    // find a maker.
    EXPECT_EQ(ufs_mount(static_cast<fs_device_type_t>(4), dir.path().c_str(), "", true, 1), nullptr);
    EXPECT_EQ(ufs_mount(static_cast<fs_device_type_t>(-1), dir.path().c_str(), "", true, 1), nullptr);
    {
        capture_log_t log;
        EXPECT_EQ(ufs_mount(FS_DEVICE_DIRECTORY, "", "", false, 1), nullptr)
            << "the empty root would serve the whole native file system";
        EXPECT_EQ(ufs_mount(FS_DEVICE_LISTING, "", "", true, 1), nullptr);
        EXPECT_TRUE(log.contains("[fs] a directory cannot be mounted without a native root",
                                 message_t::TYPE_ERROR));
    }
    // The converting kind has its maker from the start (convert/ registers it when the
    // library loads); a maker registered in its place serves the kind until put back.
    ufs_device_t* converting = ufs_mount(FS_DEVICE_CONVERTING, "", "", true, 200);
    EXPECT_NE(converting, nullptr);
    ufs_unmount(converting);
    // A lambda without captures converts to a plain function pointer. It is kept in a variable
    // because the same pointer is compared again when the old maker is put back.
    static ufs_device_t* (*maker)(const string&, const string&, bool, int32_t) =
        [](const string& root, const string& point, bool ro, int32_t priority) -> ufs_device_t* {
        return new disk_listing_device_t(FS_TYPE_TREE, root, point, ro, priority);
    };
    // Registering returns the maker it replaces, which is what makes it possible to restore it.
    const ufs_device_maker_fn previous = ufs_register_device_maker(FS_DEVICE_CONVERTING, maker);
    EXPECT_NE(previous, nullptr);
    ufs_device_t* d = ufs_mount(FS_DEVICE_CONVERTING, dir.path().c_str(), "", true, 200);
    // The type of the device proves that the new maker was called, since the usual one is out of
    // place.
    EXPECT_NE(dynamic_cast<disk_listing_device_t*>(d), nullptr);
    ufs_unmount(d);
    // The registration outlives this test, so the previous maker has to return before any other
    // test mounts this kind.
    EXPECT_EQ(ufs_register_device_maker(FS_DEVICE_CONVERTING, previous), maker);
    EXPECT_EQ(ufs_register_device_maker(static_cast<fs_device_type_t>(4), maker), nullptr);
}

TEST_F(ufs_test, copy_between_tree_files)
{
    std::string big(200000, '\0');
    // The first term alone repeats every 256 bytes. The second adds one every 512, so neighbouring
    // 64 KiB pieces differ by 128 at each position and a piece written twice is noticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 9));
    write_file(dir.at("src/big.bin"), big);
    write_file(dir.at("src/empty.bin"), "");
    mount(FS_DEVICE_DIRECTORY, dir.at("src"), "/src", true, 100);
    mount(FS_DEVICE_DIRECTORY, dir.at("dst"), "/dst", false, 100);

    EXPECT_TRUE(ufs_copy("/dst/copy.bin", "/src/big.bin"));
    // 200000 bytes are three full pieces of 65536 and a last one of 3392, so the short final piece
    // is covered too.
    EXPECT_EQ(read_file(dir.at("dst/copy.bin")), big) << "several 64 KiB pieces";
    EXPECT_TRUE(ufs_copy("/dst/empty.bin", "/src/empty.bin"));
    EXPECT_TRUE(test::exists(dir.at("dst/empty.bin")));

    capture_log_t log;
    EXPECT_FALSE(ufs_copy("/dst/x.bin", "/src/missing.bin"));
    EXPECT_TRUE(log.contains("Cannot open /src/missing.bin.", message_t::TYPE_ERROR));
    // The source opens, but "/src" is mounted read-only, so this failure comes from the create
    // step and logs a different message from the one above.
    EXPECT_FALSE(ufs_copy("/src/x.bin", "/src/big.bin"));
    EXPECT_TRUE(log.contains("Cannot create copy of /src/big.bin.", message_t::TYPE_ERROR));

    // From the source's position: the bytes before it are left out.
    file_t* in = fs_open("/src/big.bin", FS_TYPE_TREE);
    file_t* out = fs_create("/dst/tail.bin", FS_TYPE_TREE);
    ASSERT_TRUE(in && out);
    ASSERT_TRUE(in->seek(150000, FS_SEEK_SET));
    // Copies the remaining 50000 bytes. This form works on open files and leaves both of them to
    // the caller.
    EXPECT_TRUE(ufs_copy(out, in));
    // Deleted before the comparison, so that everything written has reached the disk.
    delete out;
    delete in;
    EXPECT_EQ(read_file(dir.at("dst/tail.bin")), big.substr(150000));

    // A destination that refuses writes.
    in = fs_open("/src/big.bin", FS_TYPE_TREE);
    // Opened for reading, so the copy gets valid files on both sides and fails only when it writes
    // the first piece.
    file_t* read_only = fs_open("/src/empty.bin", FS_TYPE_TREE);
    ASSERT_TRUE(in && read_only);
    EXPECT_FALSE(ufs_copy(read_only, in));
    EXPECT_TRUE(log.contains("[ufs_copy] error writing dest file", message_t::TYPE_ERROR));
    delete read_only;
    delete in;
}

}  // namespace
}  // namespace zelvo
