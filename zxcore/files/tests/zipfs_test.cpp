// The ZIP archive device over archives built by the test: stored entries, directories,
// refused compression, damaged archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zip_writer.h"
#include "zxcore/files/disk_device.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/zipfs_device.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using test::temp_dir_t;
using test::write_file;
using test::zip_writer_t;

// Takes ownership of the list and deletes it. A null list gives an empty vector just as an empty
// directory does, so checks that must tell the two apart compare read_dir with nullptr themselves.
std::vector<std::string> listing_names(list_t<fs_direntry_t>* list)
{
    std::vector<std::string> names;
    if (!list) return names;
    for (fs_direntry_t& e : *list)
        names.push_back(std::string(e.name.c_str()) + (e.kind == FS_KIND_DIRECTORY ? "/" : ""));
    delete list;
    return names;
}

std::string tree_contents(const char* path)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return "<none>";
    std::string text(file->size(), '\0');
    if (!text.empty() && !file->read(text.data(), static_cast<uint32_t>(text.size()))) text = "<unreadable>";
    delete file;
    return text;
}

// Gives each test a temporary directory for its archives, a captured log, and the list of devices
// that still have to be unmounted. Archives are mounted read-only at priority 50 unless the test
// asks otherwise.
class zipfs_test : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the devices are gone while the log and the
    // directory holding their archives still exist. Files opened from a device must already be
    // deleted by then.
    ~zipfs_test() override
    {
        for (ufs_device_t* d : mounted) ufs_unmount(d);
    }
    // Writes the archive and mounts it at the empty mount point.
    zipfs_device_t* mount_bytes(const std::string& bytes, int priority = 50, const char* name = "a.qar")
    {
        const std::string path = dir.at(name);
        write_file(path, bytes);
        return mount_path(path, priority);
    }
    zipfs_device_t* mount_path(const std::string& path, int priority = 50)
    {
        // The cast below relies on the maker registered for FS_DEVICE_ZIP creating a
        // zipfs_device_t; a test that registers another maker cannot use this helper. EXPECT is
        // used because ASSERT cannot return from a function with a result.
        ufs_device_t* d = ufs_mount(FS_DEVICE_ZIP, path.c_str(), "", true, priority);
        EXPECT_NE(d, nullptr) << "an archive is mounted whatever its state";
        if (d) mounted.push_back(d);
        return static_cast<zipfs_device_t*>(d);
    }
    void unmount(ufs_device_t* d)
    {
        // Forgets the device first; otherwise the destructor would unmount and delete it a second
        // time.
        std::erase(mounted, d);
        ufs_unmount(d);
    }

    temp_dir_t dir;
    // The tree owns these devices; the list only records what the destructor must unmount. A
    // device mounted with ufs_mount directly is not in it.
    std::vector<ufs_device_t*> mounted;
    capture_log_t log;
};

TEST_F(zipfs_test, stored_entries_directories_and_reads)
{
    zip_writer_t zip;
    zip.add("readme.txt", "hello archive");
    zip.add("def/trucks/t1.def", "truck one");
    zip_writer_t::options_t odd;
    // Four extra bytes in both headers and a comment in the central one. The data of t2.def is
    // found only if the local extra field is skipped, and the records after it only if the central
    // extra field and comment are.
    odd.extra = std::string("\x01\x02\x03\x04", 4);
    odd.comment = "a comment";
    zip.add("def/trucks/t2.def", "truck two", odd);
    zip.add_dir("def/");          // already made by the first file inside it: ignored
    zip.add_dir("empty/");
    zip.add("def/trucks/t1.def", "second copy");  // the first record wins
    zipfs_device_t* d = mount_bytes(zip.finish());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_TRUE(d->is_archive());

    EXPECT_EQ(tree_contents("/readme.txt"), "hello archive");
    EXPECT_EQ(tree_contents("/def/trucks/t1.def"), "truck one");
    EXPECT_EQ(tree_contents("/def/trucks/t2.def"), "truck two") << "extra field and comment skipped";
    EXPECT_EQ(tree_contents("//def//trucks/t1.def"), "truck one") << "repeated slashes";
    EXPECT_EQ(tree_contents("/def/trucks/missing"), "<none>");
    EXPECT_EQ(tree_contents("/def"), "<none>") << "a directory has no data";
    EXPECT_EQ(tree_contents("/readme.txt/more"), "<none>") << "a file has nothing below it";
    EXPECT_EQ(tree_contents("/Readme.txt"), "<none>") << "names are exact";

    fs_stat_t st;
    ASSERT_TRUE(fs_stat("/", &st, FS_TYPE_TREE));
    EXPECT_EQ(st.kind, FS_KIND_DIRECTORY);
    ASSERT_TRUE(fs_stat("/def/trucks/t2.def", &st, FS_TYPE_TREE));
    EXPECT_EQ(st.kind, FS_KIND_FILE);
    EXPECT_EQ(st.size, 9u);
    EXPECT_EQ(st.time, d->get_archive()->time());
    ASSERT_TRUE(fs_stat("/empty", &st, FS_TYPE_TREE));
    EXPECT_EQ(st.kind, FS_KIND_DIRECTORY);

    // Entries come in the order they first appear. "def/" stands before "empty/" because
    // def/trucks/t1.def created it, and the repeated t1.def adds nothing.
    EXPECT_EQ(listing_names(fs_read_dir("/", false, FS_TYPE_TREE)),
              (std::vector<std::string>{"readme.txt", "def/", "empty/"}));
    // With true the listing gives full tree paths, with false bare names.
    EXPECT_EQ(listing_names(d->read_dir("/def/trucks", true)),
              (std::vector<std::string>{"/def/trucks/t1.def", "/def/trucks/t2.def"}));
    EXPECT_TRUE(listing_names(fs_read_dir("/empty", false, FS_TYPE_TREE)).empty());
    EXPECT_EQ(d->read_dir("/nowhere", false), nullptr);

    log.clear();
    EXPECT_EQ(d->read_dir("/readme.txt", false), nullptr);
    EXPECT_TRUE(log.contains("[zipfs] error reading a non-directory entry (/readme.txt)",
                             message_t::TYPE_ERROR));

    // The checksum is the XOR of the CRCs of all six records, including the ignored "def/" and the
    // second t1.def that is never served. The two directories have no data and contribute 0.
    const uint32_t crc = zip_writer_t::crc32("hello archive") ^ zip_writer_t::crc32("truck one") ^
                         zip_writer_t::crc32("truck two") ^ zip_writer_t::crc32("") ^
                         zip_writer_t::crc32("") ^ zip_writer_t::crc32("second copy");
    EXPECT_EQ(d->get_checksum(), crc);

    // Read-only: nothing can be made or changed.
    EXPECT_EQ(d->create("/new"), nullptr);
    EXPECT_EQ(d->append("/readme.txt"), nullptr);
    EXPECT_FALSE(d->remove("/readme.txt"));
    EXPECT_FALSE(d->mkdir("/x"));
    EXPECT_FALSE(d->rmdir("/empty"));
}

TEST_F(zipfs_test, mount_message_names_the_archive_and_checksum)
{
    zip_writer_t zip;
    zip.add("a", "1");
    zipfs_device_t* d = mount_bytes(zip.finish());
    ASSERT_NE(d, nullptr);
    char expected[512];
    // With a single entry the archive checksum is that entry's CRC, so it can be computed here
    // without asking the device.
    std::snprintf(expected, sizeof(expected), "[zipfs] %s successfuly mounted [crc_%#x]",
                  dir.at("a.qar").c_str(), zip_writer_t::crc32("1"));
    EXPECT_TRUE(log.contains(expected, message_t::TYPE_MESSAGE)) << expected;
    EXPECT_STREQ(d->get_name().c_str(), dir.at("a.qar").c_str());
}

TEST_F(zipfs_test, file_reads_seeks_and_location)
{
    zip_writer_t zip;
    // Moves the data of twelve.txt away from the archive's start: 30 + 7 + 100 bytes for this
    // entry and 30 + 10 for the next header and name put it at offset 177. A position counted from
    // the archive instead of the entry would then give wrong bytes.
    zip.add("pad.bin", std::string(100, 'p'));
    zip.add("twelve.txt", "0123456789AB");
    ASSERT_NE(mount_bytes(zip.finish()), nullptr);
    file_t* file = fs_open("/twelve.txt", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 12u);
    char buffer[16];
    ASSERT_TRUE(file->seek(5, FS_SEEK_SET));
    // Reads are all or nothing: 5 + 10 passes the size of 12, so nothing is consumed and the
    // position stays at 5, while the next read of 7 ends exactly at 12.
    EXPECT_FALSE(file->read(buffer, 10)) << "past the entry's end";
    EXPECT_EQ(file->position, 5u);
    EXPECT_TRUE(file->read(buffer, 7));
    EXPECT_EQ(std::string(buffer, 7), "56789AB");
    EXPECT_EQ(file->position, 12u);
    EXPECT_TRUE(file->eof());
    EXPECT_FALSE(file->read(buffer, 1));

    // The rows run in order on one file, each starting where the last left it. From the end, 12 -
    // 2 gives 10, then 10 - 4 gives 6. The four refused seeks (to 13, to -1, to 13 again, and from
    // an unknown origin) must all leave the position at 6. Seeking to 12 itself is not tried here.
    struct case_t {
        int32_t offset;
        fs_seek_t origin;
        bool ok;
        uint32_t position;
    } seeks[] = {
        {0, FS_SEEK_SET, true, 0},
        {-2, FS_SEEK_END, true, 10},
        {-4, FS_SEEK_CUR, true, 6},
        {13, FS_SEEK_SET, false, 6},
        {-7, FS_SEEK_CUR, false, 6},
        {1, FS_SEEK_END, false, 6},
        {0, static_cast<fs_seek_t>(5), false, 6},
    };
    for (const case_t& c : seeks) {
        SCOPED_TRACE(testing::Message() << "seek(" << c.offset << ", " << c.origin << ")");
        EXPECT_EQ(file->seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(file->position, c.position);
    }
    // Shows that the refused seeks moved neither the reported position nor the place the data
    // comes from.
    EXPECT_TRUE(file->read(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "67");

    string_dyn_t location;
    EXPECT_TRUE(file->get_location(&location));
    EXPECT_STREQ(location.c_str(), "/twelve.txt");
    EXPECT_EQ(file->write("x", 1), false);
    EXPECT_EQ(file->get_error(), FS_ERROR_UNSUPPORTED);
    EXPECT_EQ(file->read_request(buffer, 1), nullptr);
    // The file has to go before the fixture unmounts the device that opened it.
    delete file;
}

TEST_F(zipfs_test, deflated_records_are_left_out)
{
    zip_writer_t zip;
    zip.add("before.txt", "stored one");
    zip_writer_t::options_t deflated;
    // Only the method field says 8; the writer still stores the bytes as they are. The record must
    // be refused on that field alone, without looking at the data.
    deflated.method = 8;
    zip.add("packed.txt", "pretend this is deflated", deflated);
    zip.add("after.txt", "stored two");
    zipfs_device_t* d = mount_bytes(zip.finish());
    ASSERT_NE(d, nullptr);
    char expected[512];
    std::snprintf(expected, sizeof(expected),
                  "[zipfs] Unsupported compression method used: 8 for record #1 - packed.txt, from file '%s'.",
                  dir.at("a.qar").c_str());
    EXPECT_TRUE(log.contains(expected, message_t::TYPE_ERROR)) << expected;
    EXPECT_EQ(tree_contents("/before.txt"), "stored one");
    EXPECT_EQ(tree_contents("/after.txt"), "stored two");
    EXPECT_EQ(tree_contents("/packed.txt"), "<none>");
    // A refused record does not count towards the checksum, unlike a duplicate one, which does.
    EXPECT_EQ(d->get_checksum(), zip_writer_t::crc32("stored one") ^ zip_writer_t::crc32("stored two"));
}

// Names the tree never opens are left out at mount, each reported, so that no listing
// shows "/.." or "/dir/.".
TEST_F(zipfs_test, records_whose_names_leave_the_tree_are_left_out)
{
    // Records 0 to 4 are refused for a parent step, a dot step inside a path, a leading slash, and
    // a directory name ending in ".." or being "." itself. The last two records show that a
    // refusal does not stop the scan and that a leading dot alone is no reason for one.
    zip_writer_t zip;
    zip.add("../up.txt", "outside");
    zip.add("dir/./x", "dotted");
    zip.add("/abs.txt", "rooted");
    zip.add_dir("dir/../");
    zip.add_dir("./");
    zip.add("dir/kept.txt", "kept");
    zip.add(".hidden", "a dot name is a name");
    zipfs_device_t* d = mount_bytes(zip.finish());
    ASSERT_NE(d, nullptr);
    // Record numbers start at 0, and directory names are reported without their trailing slash:
    // "dir/../" appears as "dir/..".
    const char* refused[] = {"#0 - ../up.txt", "#1 - dir/./x", "#2 - /abs.txt", "#3 - dir/..", "#4 - ."};
    for (const char* record : refused) {
        char expected[512];
        std::snprintf(expected, sizeof(expected),
                      "[zipfs] Central directory record %s names no path of the tree, from file '%s'.", record,
                      dir.at("a.qar").c_str());
        EXPECT_TRUE(log.contains(expected, message_t::TYPE_ERROR)) << expected;
    }
    EXPECT_EQ(listing_names(fs_read_dir("/", false, FS_TYPE_TREE)), (std::vector<std::string>{"dir/", ".hidden"}));
    EXPECT_EQ(listing_names(fs_read_dir("/dir", false, FS_TYPE_TREE)), (std::vector<std::string>{"kept.txt"}));
    EXPECT_EQ(tree_contents("/dir/kept.txt"), "kept");
    EXPECT_EQ(tree_contents("/.hidden"), "a dot name is a name");
    EXPECT_EQ(tree_contents("/abs.txt"), "<none>");
    EXPECT_EQ(d->get_checksum(), zip_writer_t::crc32("kept") ^ zip_writer_t::crc32("a dot name is a name"));
}

TEST_F(zipfs_test, local_header_that_claims_compression_is_refused)
{
    zip_writer_t zip;
    zip_writer_t::options_t liar;
    // The central record keeps its own method, so the mount accepts the entry and stat finds it.
    // The disagreement comes to light only when open reads the local header.
    liar.local_method = 8;
    zip.add("liar.txt", "data", liar);
    ASSERT_NE(mount_bytes(zip.finish()), nullptr);
    EXPECT_TRUE(fs_stat("/liar.txt", nullptr, FS_TYPE_TREE));
    EXPECT_EQ(tree_contents("/liar.txt"), "<none>");
    EXPECT_TRUE(log.contains(
        "[zipfs] local header suggests compression, while global header does not! (/liar.txt)",
        message_t::TYPE_ERROR));
}

TEST_F(zipfs_test, a_directory_served_before_an_archive_wins_until_unmounted)
{
    zip_writer_t zip;
    zip.add("shared.txt", "from the archive");
    zipfs_device_t* archive = mount_bytes(zip.finish(), 50);
    ASSERT_NE(archive, nullptr);
    write_file(dir.at("base/shared.txt"), "from the directory");
    // The higher priority is served first: 450 goes before 50 although this device is mounted
    // later. It is not in the fixture's list, so the test unmounts it itself.
    ufs_device_t* base = ufs_mount(FS_DEVICE_DIRECTORY, dir.at("base").c_str(), "", true, 450);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(tree_contents("/shared.txt"), "from the directory");
    ufs_unmount(base);
    EXPECT_EQ(tree_contents("/shared.txt"), "from the archive");
}

// Damaged and unusual archives: each gives its message and a mounted device with the
// entries read until then, and never a read outside the archive.
TEST_F(zipfs_test, damaged_archives)
{
    // The intact archive that most cases alter. Its entries take 42 and 43 bytes, so the directory
    // starts at 85, the second record at 138 and the end record at 191, for 213 bytes in all.
    zip_writer_t good;
    good.add("one.txt", "first");
    good.add("two.txt", "second");
    const std::string archive = good.finish();
    // The end record has no comment, so it is exactly the last 22 bytes.
    const size_t end = archive.size() - 22;
    // Reads the directory offset back from the end record, low byte first. Two of its four bytes
    // are enough because the archive is far below 64 KiB.
    const size_t directory = static_cast<size_t>(static_cast<unsigned char>(archive[end + 16])) |
                             (static_cast<size_t>(static_cast<unsigned char>(archive[end + 17])) << 8);
    const size_t second_record = directory + 46 + 7;  // after "one.txt"

    // Overwrites bytes in place and keeps the length, so the other offsets in the archive stay
    // right and only the patched field is wrong.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string copy = archive;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    auto le16 = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    auto le32 = [&](unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); };

    // Holds one entry; finish(40001) only claims the larger number. The limit is checked on the
    // claimed count before records are read, so not even "x" is served.
    zip_writer_t many;
    many.add("x", "x");

    // Offsets are those of the ZIP layout: in the end record, 10 is the total record count and 16
    // the directory offset; in a central record, 24 is the size, 28 the name length and 42 the
    // local header offset. Neighbouring cases mark limits: 22 bytes is too short while 23 gets as
    // far as the signature check, and a name length of 255 is too long while 254 passes that check
    // but would run from offset 184 to 438, past the end at 213.
    struct case_t {
        const char* what;
        std::string bytes;
        const char* message;  // %s is the archive's path
        // Names expected in the root listing, in order. Damage in record #1 leaves "one.txt" from
        // record #0; damage found before the records leaves nothing.
        std::vector<std::string> served;
    } cases[] = {
        {"22 bytes", archive.substr(end), "[zipfs] Too short file '%s'.", {}},
        {"23 bytes", std::string(23, 'z'), "[zipfs] Invalid end signature in file '%s'.", {}},
        {"a comment after the end record", archive + "comment", "[zipfs] Invalid end signature in file '%s'.", {}},
        {"40001 records", many.finish(40001),
         "[zipfs] The number of files (40001) in file '%s' exceeded limits (40000).", {}},
        {"directory offset past the end", patched(end + 16, le32(static_cast<unsigned>(archive.size()))),
         "[zipfs] Invalid central directory offset in file '%s'.", {}},
        {"negative directory offset", patched(end + 16, le32(0x80000000u)),
         "[zipfs] Invalid central directory offset in file '%s'.", {}},
        {"more records than written", patched(end + 10, le16(3)),
         "[zipfs] Error reading central directory record #2 from file '%s'.", {"one.txt", "two.txt"}},
        {"bad record signature", patched(second_record, "PK\x09\x09"),
         "[zipfs] Central directory record #1 signature does not mismatch, in file '%s'.", {"one.txt"}},
        {"empty name", patched(second_record + 28, le16(0)),
         "[zipfs] Central directory record #1 has malformed name, in file '%s'.", {"one.txt"}},
        {"name of 255", patched(second_record + 28, le16(255)),
         "[zipfs] Central directory record #1 has too long name, in file '%s'.", {"one.txt"}},
        {"name past the end", patched(second_record + 28, le16(254)),
         "[zipfs] Error reading name for record #1 from file '%s'.", {"one.txt"}},
        {"truncated directory", archive.substr(0, second_record + 10) + archive.substr(end),
         "[zipfs] Error reading central directory record #1 from file '%s'.", {"one.txt"}},
        {"size past the end", patched(second_record + 24, le32(0x7FFFFFFF)),
         "[zipfs] Central directory record #1 - two.txt lies outside the file '%s'.", {"one.txt"}},
        {"header offset past the end", patched(second_record + 42, le32(0xFFFFFF00u)),
         "[zipfs] Central directory record #1 - two.txt lies outside the file '%s'.", {"one.txt"}},
    };
    int number = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message from an earlier case could satisfy the check below.
        log.clear();
        const std::string name = "damaged" + std::to_string(number++) + ".qar";
        zipfs_device_t* d = mount_bytes(c.bytes, 50, name.c_str());
        ASSERT_NE(d, nullptr);
        char expected[512];
        std::snprintf(expected, sizeof(expected), c.message, dir.at(name).c_str());
        EXPECT_TRUE(log.contains(expected, message_t::TYPE_ERROR)) << expected;
        // Only a file without the end record is no archive at all.
        const bool has_end_record = !std::strstr(c.message, "Too short") && !std::strstr(c.message, "end signature");
        // Damage behind a valid end record, even an excessive count or a bad directory offset,
        // still leaves is_archive() true.
        EXPECT_EQ(d->is_archive(), has_end_record);
        EXPECT_EQ(listing_names(d->read_dir("/", false)), c.served);
        for (const std::string& served : c.served) {
            EXPECT_NE(tree_contents(("/" + served).c_str()), "<none>");
        }
        // Each case must leave the tree before the next mounts, or "/one.txt" could be served from
        // an earlier archive.
        unmount(d);
    }
}

TEST_F(zipfs_test, entry_data_outside_the_archive_is_refused_at_open)
{
    // The local header's own name and extra lengths move the data past the end.
    zip_writer_t zip;
    zip.add("f.txt", "abc");
    // The central directory stays intact, so the mount succeeds. With the patched length the data
    // would start at 30 + 5 + 65520 = 65555 in an archive of 111 bytes, which open has to notice.
    std::string bytes = zip.finish();
    bytes[28] = '\xF0';  // local extra field length 0xFFF0
    bytes[29] = '\xFF';
    ASSERT_NE(mount_bytes(bytes), nullptr);
    EXPECT_EQ(tree_contents("/f.txt"), "<none>");
    EXPECT_TRUE(log.contains("[zipfs] entry data lies outside the archive (/f.txt)", message_t::TYPE_ERROR));
}

TEST_F(zipfs_test, missing_archive_is_mounted_empty)
{
    // Uses mount_path because mount_bytes would create the file.
    zipfs_device_t* d = mount_path(dir.at("nothing.qar"));
    ASSERT_NE(d, nullptr);
    char expected[512];
    std::snprintf(expected, sizeof(expected), "[zipfs] Unable to find the zipfs file '%s'.",
                  dir.at("nothing.qar").c_str());
    EXPECT_TRUE(log.contains(expected, message_t::TYPE_ERROR));
    EXPECT_FALSE(d->is_archive());
    EXPECT_EQ(tree_contents("/anything"), "<none>");
    EXPECT_TRUE(fs_stat("/", nullptr, FS_TYPE_TREE)) << "the empty root is still a directory";
    EXPECT_TRUE(listing_names(d->read_dir("/", false)).empty());
}

TEST_F(zipfs_test, a_file_and_a_directory_of_the_same_name)
{
    zip_writer_t zip;
    zip.add("thing", "a file");
    // "thing" is already a file, so this record finds no place in the tree. The scan carries on,
    // and "other.txt" is still served.
    zip.add("thing/inner.txt", "cannot live under a file");
    zip.add("other.txt", "fine");
    ASSERT_NE(mount_bytes(zip.finish()), nullptr);
    EXPECT_EQ(tree_contents("/thing"), "a file");
    EXPECT_EQ(tree_contents("/thing/inner.txt"), "<none>");
    EXPECT_EQ(tree_contents("/other.txt"), "fine");
}

// Every single-byte corruption of a small archive mounts, serves and unmounts without a
// read outside the archive (the sanitizer build checks the memory side).
TEST_F(zipfs_test, single_byte_corruptions_never_break_the_device)
{
    zip_writer_t zip;
    zip.add("d/a.txt", "alpha");
    zip.add_dir("d/e/");
    zip.add("b.bin", std::string(40, 'b'));
    const std::string archive = zip.finish();
    // As a length or count byte these give 0, 127, 255 and 16; as a signed char, 0x7F is the
    // largest value and 0xFF is -1.
    const char values[] = {'\x00', '\x7F', '\xFF', '\x10'};
    // The archive has 327 bytes, so this makes 1308 mounts. Where a byte already holds the value,
    // the archive is simply intact.
    for (size_t at = 0; at < archive.size(); ++at) {
        for (char value : values) {
            std::string bytes = archive;
            bytes[at] = value;
            const std::string path = dir.at("fuzz.qar");
            write_file(path, bytes);
            // Mounted without the fixture's helper, so the device is not in its list and must be
            // unmounted at the end of each round, before the same path is written again.
            ufs_device_t* d = ufs_mount(FS_DEVICE_ZIP, path.c_str(), "", true, 50);
            ASSERT_NE(d, nullptr);
            const char* paths[] = {"/d/a.txt", "/b.bin", "/d", "/d/e", "/"};
            for (const char* p : paths) {
                fs_stat_t st;
                if (d->stat(p, &st) && st.kind == FS_KIND_FILE) {
                    file_t* file = d->open(p);
                    if (file) {
                        // The size comes from a possibly corrupted record. The buffer stays small
                        // because the mount leaves out entries whose size reaches past the
                        // archive.
                        std::string data(st.size, '\0');
                        // The result is ignored on purpose: a corrupted entry may fail to read,
                        // and only getting through without a crash matters here.
                        if (!data.empty()) file->read(data.data(), st.size);
                        delete file;
                    }
                }
                // read_dir gives null for files and unknown paths, and deleting null does nothing.
                delete d->read_dir(p, true);
            }
            ufs_unmount(d);
        }
    }
    log.clear();
}

}  // namespace
}  // namespace zelvo
