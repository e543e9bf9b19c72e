// The packer: what it packs reads back through the archive device byte for byte, the same
// sources give the same bytes, unzip accepts the result, and every refusal leaves an
// existing archive as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qar_test_util.h"
#include "tools/qar/qar_pack.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using qar_test::folder_names;
using qar_test::mounted_archive_t;
using qar_test::read_file;
using qar_test::temp_folder_t;
using qar_test::write_file;

// Bytes that differ from place to place, so that a shifted or truncated copy shows.
std::string pattern_bytes(size_t size)
{
    // The seed is fixed, so the same size gives the same bytes in each call. That lets two sample
    // trees, or two writers, be compared with each other.
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The byte comes from the top of the state because the low bits of such a generator repeat
        // after a few steps: bit 0 merely alternates. A short cycle could hide a copy shifted by
        // that cycle.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Each message ends with a newline, so a test that compares the whole text with one message plus
// "\n" also proves that no second message was given.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// One record of an archive's central directory.
struct central_record_t {
    std::string name;
    // The external attributes as the directory stores them: 0x10 for a folder, 0 for a packed
    // file.
    uint32_t attributes;
    // The compression method; 0 means stored.
    uint16_t method;
    bool operator==(const central_record_t&) const = default;
};

// GoogleTest uses this to print the records when two lists differ; without it a failure would show
// raw object bytes.
std::ostream& operator<<(std::ostream& out, const central_record_t& r)
{
    return out << "{" << r.name << ", " << r.attributes << ", " << r.method << "}";
}

// Reads a little-endian number of up to four bytes, starting from its last byte: the bytes 16 00
// (hex) give 0x0016, which is 22. The cast to uint8_t matters where char is signed, since a byte
// such as 0xFF would otherwise be extended to a negative value and overwrite the higher bits.
uint32_t get_le(const std::string& bytes, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// The central directory in its order, as the end record 22 bytes from the end finds it.
std::vector<central_record_t> central_records(const std::string& bytes)
{
    std::vector<central_record_t> records;
    if (bytes.size() < 22) return records;
    // The end record is 22 bytes long when the archive has no comment, so its place follows from
    // the size alone. Its total record count is at offset 10 and the start of the directory at
    // offset 16.
    const size_t end = bytes.size() - 22;
    const uint32_t count = get_le(bytes, end + 10, 2);
    size_t at = get_le(bytes, end + 16, 4);
    // The fixed part of a record is 46 bytes and must end before the end record does begin. A
    // wrong count or offset thus gives a shorter list, which then fails the comparison in the
    // test, rather than a read past the string.
    for (uint32_t i = 0; i < count && at + 46 <= end; ++i) {
        const uint32_t name_length = get_le(bytes, at + 28, 2);
        records.push_back({bytes.substr(at + 46, name_length), get_le(bytes, at + 38, 4),
                           static_cast<uint16_t>(get_le(bytes, at + 10, 2))});
        // The name, extra field and comment follow the fixed part, and their lengths are at 28, 30
        // and 32. A record named "a/" with neither extra field nor comment takes 46 + 2 = 48
        // bytes.
        at += 46 + name_length + get_le(bytes, at + 30, 2) + get_le(bytes, at + 32, 2);
    }
    return records;
}

// Makes a file of size bytes without writing them (a hole the file system does not store).
void make_sparse_file(const std::string& path, uint64_t size)
{
    // truncate needs an existing file, so an empty one is made first and then extended. A failed
    // ASSERT leaves this helper but not its caller, which goes on with a file of the wrong size
    // and fails later with a less direct message.
    write_file(path, "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// Shows how unzip judges the archive: its exit status and what it printed.
std::string unzip_test(const std::string& archive, int* status)
{
    // The report lies beside the archive and is removed once read, so a later listing of the
    // folder does not meet it.
    const std::string report = archive + ".unzip.txt";
    const std::string command = "unzip -t '" + archive + "' >'" + report + "' 2>&1";
    // system returns a wait status, not an exit code, so it has to be taken apart. -1 stands for a
    // command that did not exit by itself; a shell that cannot find unzip exits with 127, which
    // fails the test as well.
    const int raw = std::system(command.c_str());
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::string text = read_file(report);
    std::filesystem::remove(report);
    return text;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own temporary folder,
// message list and log capture. Tests can therefore reuse names such as "src" and "base.qar".
class qar_pack_test : public ::testing::Test {
protected:
    // Packs the folders into the archive; the messages land in errors.
    bool pack(const std::vector<std::string>& folders, const std::string& archive)
    {
        // qar_pack appends to the list, so messages of an earlier call in the same test have to go
        // first.
        errors.clear();
        return qar_pack(folders, archive, &errors);
    }

    // A tree with nested folders, an empty folder, an empty file, a 5 MiB file, names with
    // blanks and a name in upper case.
    void make_sample_tree(const std::string& root)
    {
        // Callers give the root, so the same tree can be made twice under different native paths
        // and the two archives compared.
        write_file(root + "/autoexec.cfg", "uset r_fullscreen \"0\"\n");
        write_file(root + "/material/material.db", "");
        write_file(root + "/def/world/trucks/truck one.def", "truck one");
        write_file(root + "/ui/main menu/Title.ESC", "title");
        write_file(root + "/big/blob.bin", big);
        std::filesystem::create_directories(root + "/empty folder");
    }

    // Declared before the other members, the folder is destroyed after them.
    temp_folder_t dir;
    std::vector<std::string> errors;
    capture_log_t log;
    // Kept as a member because the tree maker writes it and the read-back test compares against
    // it.
    const std::string big = pattern_bytes(5 * 1024 * 1024);
};

// Reads the archive back through the mounted tree, not through the ZIP records, so this covers
// what the game would see: contents, lower-case names, and folders including an empty one.
TEST_F(qar_pack_test, sample_tree_mounts_and_reads_back_byte_for_byte)
{
    make_sample_tree(dir.at("src"));
    ASSERT_TRUE(pack({dir.at("src")}, dir.at("base.qar"))) << joined(errors);

    // The mount lasts as long as this object. The static read below looks in the whole tree, so it
    // finds the packed files only while the object is alive.
    mounted_archive_t archive(dir.at("base.qar"));
    ASSERT_NE(archive.device(), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << "the device reads every record";

    const struct {
        const char* path;
        std::string bytes;
    } files[] = {
        {"/autoexec.cfg", "uset r_fullscreen \"0\"\n"},
        {"/material/material.db", ""},
        {"/def/world/trucks/truck one.def", "truck one"},
        {"/ui/main menu/title.esc", "title"},
        {"/big/blob.bin", big},
    };
    // The sizes are compared on their own so that a truncated copy shows its length. The contents
    // are compared inside EXPECT_TRUE, which keeps a mismatch in the 5 MiB file from printing both
    // strings.
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        const std::string bytes = mounted_archive_t::read(file.path);
        EXPECT_EQ(bytes.size(), file.bytes.size());
        EXPECT_TRUE(bytes == file.bytes);
    }
    EXPECT_EQ(mounted_archive_t::read("/ui/main menu/Title.ESC"), "<missing>") << "names are lower case";

    // The list holds folders with files, folders that hold only other folders, and the empty one.
    // Each must be known to the tree by itself, without opening a file below it.
    for (const char* folder : {"/def", "/def/world", "/def/world/trucks", "/ui/main menu", "/empty folder"}) {
        SCOPED_TRACE(folder);
        fs_stat_t status;
        ASSERT_TRUE(fs_stat(folder, &status, FS_TYPE_TREE));
        EXPECT_EQ(status.kind, 1u);
    }
    // A null list would mean that the folder is not known, while a list with no names means it
    // exists and is empty; the two checks tell these cases apart. The list belongs to the caller,
    // hence the delete.
    list_t<fs_direntry_t>* empty = fs_read_dir("/empty folder", false, FS_TYPE_TREE);
    ASSERT_NE(empty, nullptr) << "an empty folder is in the archive";
    EXPECT_EQ(empty->get_count(), 0u);
    delete empty;
}

// The files are created out of order, so the order in the archive cannot come from the order of
// creation.
TEST_F(qar_pack_test, records_are_sorted_with_a_directory_record_for_every_folder)
{
    write_file(dir.at("src/b.txt"), "b");
    write_file(dir.at("src/a/z.txt"), "z");
    write_file(dir.at("src/a/c/d.txt"), "d");
    write_file(dir.at("src/A.txt"), "a");
    ASSERT_TRUE(pack({dir.at("src")}, dir.at("out.qar"))) << joined(errors);

    const std::string bytes = read_file(dir.at("out.qar"));
    // The order is by byte value: "a.txt" comes before "a/" because "." is 0x2E and "/" is 0x2F.
    // "a/" then precedes what lies below it, as a prefix sorts before any longer name. "A.txt" is
    // expected in lower case and at its lower-case place; sorted under its native name it would
    // still come first, but a record named "A.txt" would not match.
    const std::vector<central_record_t> expected = {
        {"a.txt", 0, 0}, {"a/", 0x10, 0}, {"a/c/", 0x10, 0}, {"a/c/d.txt", 0, 0}, {"a/z.txt", 0, 0}, {"b.txt", 0, 0},
    };
    EXPECT_EQ(central_records(bytes), expected);
    EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), "PK\x05\x06") << "no comment follows the end record";
}

// Three archives are compared: the same folder packed twice, and a second folder with equal
// contents but other file times and another native path. A time or a source path that got into a
// record would make them differ.
TEST_F(qar_pack_test, the_same_sources_give_the_same_bytes)
{
    make_sample_tree(dir.at("one"));
    make_sample_tree(dir.at("two"));
    // Other times and another order of creation must not change the archive.
    std::filesystem::last_write_time(dir.at("two/autoexec.cfg"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1000));
    write_file(dir.at("two/def/world/trucks/truck one.def"), "truck one");

    ASSERT_TRUE(pack({dir.at("one")}, dir.at("first.qar"))) << joined(errors);
    ASSERT_TRUE(pack({dir.at("one")}, dir.at("again.qar"))) << joined(errors);
    ASSERT_TRUE(pack({dir.at("two")}, dir.at("other.qar"))) << joined(errors);
    const std::string first = read_file(dir.at("first.qar"));
    EXPECT_TRUE(first == read_file(dir.at("again.qar")));
    EXPECT_TRUE(first == read_file(dir.at("other.qar")));
}

// An independent reader checks the archive here. unzip -t reads each entry and compares its CRC-32
// with the stored one, so a wrong checksum shows even if the game's device were to accept it. The
// test needs unzip on the path.
TEST_F(qar_pack_test, unzip_accepts_the_archive)
{
    make_sample_tree(dir.at("src"));
    ASSERT_TRUE(pack({dir.at("src")}, dir.at("base.qar"))) << joined(errors);
    int status = -1;
    const std::string report = unzip_test(dir.at("base.qar"), &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
    EXPECT_NE(report.find("big/blob.bin"), std::string::npos) << report;
    EXPECT_NE(report.find("def/world/trucks/truck one.def"), std::string::npos) << report;
}

// Both sources hold "system/notfound" but different files in it. Shared folders are merged,
// whereas a shared file name is refused, as the refusal test below shows.
TEST_F(qar_pack_test, several_folders_make_one_tree)
{
    write_file(dir.at("base/system/notfound/readme.txt"), "source");
    write_file(dir.at("generated/system/notfound/notfound.tga"), "image");
    ASSERT_TRUE(pack({dir.at("base"), dir.at("generated")}, dir.at("out.qar"))) << joined(errors);
    mounted_archive_t archive(dir.at("out.qar"));
    EXPECT_EQ(mounted_archive_t::read("/system/notfound/readme.txt"), "source");
    EXPECT_EQ(mounted_archive_t::read("/system/notfound/notfound.tga"), "image");
    const std::vector<central_record_t> expected = {
        {"system/", 0x10, 0}, {"system/notfound/", 0x10, 0},
        {"system/notfound/notfound.tga", 0, 0}, {"system/notfound/readme.txt", 0, 0},
    };
    EXPECT_EQ(central_records(read_file(dir.at("out.qar"))), expected) << "a folder both hold has one record";
}

// 250 letters and the four bytes of ".txt" make 254, exactly QAR_MAX_NAME. The archive is also
// mounted and read, so the limit is shown to be one the device accepts and not just one the packer
// allows.
TEST_F(qar_pack_test, a_name_of_254_bytes_is_packed)
{
    const std::string name = std::string(250, 'n') + ".txt";
    write_file(dir.at("src/" + name), "longest");
    ASSERT_TRUE(pack({dir.at("src")}, dir.at("out.qar"))) << joined(errors);
    mounted_archive_t archive(dir.at("out.qar"));
    EXPECT_EQ(mounted_archive_t::read("/" + name), "longest");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

// What each refused pack is given, and the message it must give.
struct refusal_t {
    const char* what;
    // Runs on a new temporary folder before the old archive is written into it.
    std::function<void(const temp_folder_t&)> make;  // fills "src" (and "more")
    // Paths below the temporary folder, in the order they are passed to the packer; an empty
    // string means the temporary folder itself.
    std::vector<const char*> folders;
    std::vector<std::string> expected;  // parts of the messages, "@" standing for the temporary folder
};

// The temporary path is known only when the test runs, while the table is built before, so the
// messages carry "@" until this replaces it. An "@" cannot be used in the table for anything else.
std::string expand(const std::string& text, const temp_folder_t& dir)
{
    std::string out;
    for (char c : text) out += c == '@' ? dir.path() : std::string(1, c);
    return out;
}

// Runs each refusal against a folder that already holds an archive, then checks three things: the
// message, the old archive's contents, and that no temporary file remains. In the first case the
// name is 200 + 1 + 54 = 255 bytes, split into two components because native file systems commonly
// limit one component to 255 bytes. In the second a folder of 254 letters reaches 255 through its
// slash.
TEST_F(qar_pack_test, refusals_give_their_message_and_leave_the_archive_untouched)
{
    const refusal_t refusals[] = {
        {"a name of 255 bytes",
         [](const temp_folder_t& d) { write_file(d.at("src/" + std::string(200, 'a') + "/" + std::string(54, 'b')), "x"); },
         {"src"},
         {"qarpack: the name '" + std::string(200, 'a') + "/" + std::string(54, 'b') +
          "' is 255 bytes long; the game reads names of at most 254 bytes"}},
        {"a folder whose name with its slash is 255 bytes",
         [](const temp_folder_t& d) { std::filesystem::create_directories(d.at("src/" + std::string(254, 'f'))); },
         {"src"},
         {"qarpack: the name '" + std::string(254, 'f') + "/' is 255 bytes long"}},
        {"more than 40000 entries",
         [](const temp_folder_t& d) {
             // The numbers 0 to 40000 make 40001 files. Divided by 1000 they fall into the folders
             // 0 to 40, which adds 41 entries and gives the 40042 of the message. Each folder is
             // made when its first file comes up.
             for (int i = 0; i < 40001; ++i) {
                 const std::string folder = d.at("src/" + std::to_string(i / 1000));
                 if (i % 1000 == 0) std::filesystem::create_directories(folder);
                 std::fclose(std::fopen((folder + "/" + std::to_string(i)).c_str(), "wb"));
             }
         },
         {"src"},
         {"qarpack: 40042 files and folders; the game reads at most 40000 in an archive"}},
        {"a file over 4 GiB",
         [](const temp_folder_t& d) { make_sparse_file(d.at("src/huge.bin"), 0x100000000ull); },
         {"src"},
         {"qarpack: '@/src/huge.bin' is 4294967296 bytes; an archive holds files of at most 4294967295 bytes"}},
        {"an archive over 2 GiB",
         [](const temp_folder_t& d) {
             // Two files of 1073741824 bytes make 2147483648. Each seven-byte name adds 30 + 46 +
             // 2 * 7 = 90 bytes of records and the end record adds 22, so the total is 2147483850.
             // Each file alone is well within the limit for files.
             make_sparse_file(d.at("src/one.bin"), 0x40000000ull);
             make_sparse_file(d.at("src/two.bin"), 0x40000000ull);
         },
         {"src"},
         {"qarpack: the archive would be 2147483850 bytes; the game reads archives of at most 2147483647 bytes"}},
        {"names that differ only in case",
         [](const temp_folder_t& d) {
             // This needs a native file system that tells case apart; elsewhere the second write
             // would replace the first file and there would be no clash.
             write_file(d.at("src/ui/Menu.esc"), "upper");
             write_file(d.at("src/ui/menu.esc"), "lower");
         },
         {"src"},
         {"qarpack: '@/src/ui/Menu.esc' and '@/src/ui/menu.esc' differ only in case and would both be "
          "'ui/menu.esc' in the archive"}},
        {"folders that differ only in case",
         [](const temp_folder_t& d) {
             // The files inside have different names, so the clash is between the folders
             // themselves: they are refused and not merged, unlike equal names from two source
             // folders.
             write_file(d.at("src/Def/a.def"), "a");
             write_file(d.at("src/def/b.def"), "b");
         },
         {"src"},
         {"qarpack: '@/src/Def' and '@/src/def' differ only in case"}},
        {"one name in two folders",
         [](const temp_folder_t& d) {
             // The shared folder "system" is no reason to refuse; the file in it is, since neither
             // source takes precedence over the other.
             write_file(d.at("src/system/a.txt"), "first");
             write_file(d.at("more/system/a.txt"), "second");
         },
         {"src", "more"},
         {"qarpack: '@/src/system/a.txt' and '@/more/system/a.txt' would both be 'system/a.txt' in the archive"}},
        {"a file where another folder has a folder",
         [](const temp_folder_t& d) {
             // As archive names these are "thing" and "thing/", which differ as strings. The
             // message shows that they are still treated as one name.
             write_file(d.at("src/thing"), "file");
             write_file(d.at("more/thing/inner.txt"), "inner");
         },
         {"src", "more"},
         {"qarpack: '@/src/thing' and '@/more/thing' would both be 'thing' in the archive"}},
        {"something that is not a file",
         [](const temp_folder_t& d) {
             // mkfifo does not create parent folders, so "src" has to exist first. The pipe is a
             // case that must be refused by its type: opening it to read would wait for a writer.
             std::filesystem::create_directories(d.at("src"));
             ASSERT_EQ(::mkfifo(d.at("src/pipe").c_str(), 0600), 0);
         },
         {"src"},
         {"qarpack: '@/src/pipe' is neither a file nor a folder"}},
        {"a link to a folder",
         [](const temp_folder_t& d) {
             // The target lies outside "src" and holds a file, so following the link would have
             // given something to pack.
             write_file(d.at("elsewhere/x.txt"), "x");
             std::filesystem::create_directories(d.at("src"));
             std::filesystem::create_directory_symlink(d.at("elsewhere"), d.at("src/link"));
         },
         {"src"},
         {"qarpack: '@/src/link' is a link to a folder; links to folders are not followed"}},
        {"folders with nothing in them",
         [](const temp_folder_t& d) { std::filesystem::create_directories(d.at("src")); },
         {"src"},
         {"qarpack: nothing to pack; the game refuses an archive without entries"}},
        {"a missing folder", [](const temp_folder_t&) {}, {"src"}, {"qarpack: '@/src' is not a folder"}},
        {"the archive inside a folder being packed",
         [](const temp_folder_t& d) { write_file(d.at("src/a.txt"), "a"); },
         {""},
         {"qarpack: the archive '@/base.qar' lies inside the folder '@/' being packed"}},
    };
    for (const refusal_t& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // A new folder for each case keeps the files of one refusal from causing another.
        temp_folder_t d;
        refusal.make(d);
        // Written after the sources, so it is in place for the case that packs the temporary
        // folder itself, where the archive lies among its own sources.
        write_file(d.at("base.qar"), "the old archive");
        std::vector<std::string> folders;
        for (const char* folder : refusal.folders) folders.push_back(d.at(folder));
        EXPECT_FALSE(pack(folders, d.at("base.qar")));
        const std::string messages = joined(errors);
        // The parts are searched for in the joined text, so a case may give further messages or a
        // longer one without failing.
        for (const std::string& part : refusal.expected)
            EXPECT_NE(messages.find(expand(part, d)), std::string::npos) << messages;
        EXPECT_EQ(read_file(d.at("base.qar")), "the old archive");
        // The search text ends with a dot, so "base.qar" itself passes while a name that continues
        // after it, as in "base.qar.x", is reported.
        for (const std::string& name : folder_names(d.path()))
            EXPECT_EQ(name.find("base.qar."), std::string::npos) << "a temporary file was left: " << name;
    }
}

// Failures while writing: the entries were accepted, then a source cannot be read whole.
TEST_F(qar_pack_test, a_failure_while_writing_removes_the_temporary_file)
{
    // qar_write is called directly with entries made by hand, because their sizes must disagree
    // with the files. "short" has 5 bytes where its entry says 100, and "grown longer" has 12
    // where its entry says 5.
    write_file(dir.at("src/a.txt"), "first file");
    write_file(dir.at("src/b.txt"), "short");
    write_file(dir.at("src/c.txt"), "grown longer");
    const struct {
        const char* what;
        qar_entry_t entry;
        std::string expected;
    } failures[] = {
        {"a file that went away", {"gone.txt", dir.at("src/gone.txt"), false, 4},
         "qarpack: cannot read '" + dir.at("src/gone.txt") + "': No such file or directory"},
        {"a file that shrank", {"b.txt", dir.at("src/b.txt"), false, 100},
         "qarpack: '" + dir.at("src/b.txt") + "' changed while it was packed"},
        {"a file that grew", {"c.txt", dir.at("src/c.txt"), false, 5},
         "qarpack: '" + dir.at("src/c.txt") + "' changed while it was packed"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        write_file(dir.at("out/base.qar"), "the old archive");
        // The first entry is correct ("first file" is 10 bytes), so the failure comes at the
        // second one, after an entry that can be written.
        const std::vector<qar_entry_t> entries = {{"a.txt", dir.at("src/a.txt"), false, 10}, failure.entry};
        errors.clear();
        EXPECT_FALSE(qar_write(entries, dir.at("out/base.qar"), &errors));
        // The whole text is compared here, so a failure must give exactly one message.
        EXPECT_EQ(joined(errors), failure.expected + "\n");
        EXPECT_EQ(read_file(dir.at("out/base.qar")), "the old archive");
        // The archive has a folder of its own, so the listing must hold that one name; a temporary
        // file under whatever name would show.
        EXPECT_EQ(folder_names(dir.at("out")), std::vector<std::string>{"base.qar"});
    }

    errors.clear();
    // The folder of the archive does not exist, so the failure comes when the temporary file is
    // created, and the message names the archive the caller asked for.
    EXPECT_FALSE(qar_write({}, dir.at("no such folder/base.qar"), &errors));
    EXPECT_NE(joined(errors).find("qarpack: cannot create a temporary file beside '" + dir.at("no such folder/base.qar") +
                                  "': No such file or directory"),
              std::string::npos)
        << joined(errors);
}

TEST_F(qar_pack_test, a_written_archive_replaces_the_old_one_with_the_usual_permissions)
{
    write_file(dir.at("src/a.txt"), "new");
    write_file(dir.at("base.qar"), "the old archive");
    // The umask belongs to the whole process. It is set to a known value because the expected mode
    // depends on it, and put back before the ASSERT, which would leave the test at once and pass
    // the changed value on to later tests.
    const mode_t saved = ::umask(022);
    const bool packed = pack({dir.at("src")}, dir.at("base.qar"));
    ::umask(saved);
    ASSERT_TRUE(packed) << joined(errors);
    mounted_archive_t archive(dir.at("base.qar"));
    EXPECT_EQ(mounted_archive_t::read("/a.txt"), "new");
    struct stat status {};
    ASSERT_EQ(::stat(dir.at("base.qar").c_str(), &status), 0);
    // The usual 0666 without the bits of 022 is 0644. A temporary file made private to its owner
    // and merely renamed would fail here. The mask 0777 drops the file type bits.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(qar_limits_test, the_limits_are_those_of_the_device)
{
    // The entries share one name on purpose: the limit check looks at lengths, counts and sizes,
    // not at duplicates. 40000 entries pass and one more is refused.
    std::vector<qar_entry_t> entries(QAR_MAX_ENTRIES, qar_entry_t{"x", "x", false, 0});
    std::vector<std::string> errors;
    EXPECT_TRUE(qar_check_limits(entries, &errors)) << joined(errors);
    entries.push_back(entries.back());
    EXPECT_FALSE(qar_check_limits(entries, &errors));

    errors.clear();
    // The largest file that still fits with a one-byte name: 2147483647 - 22 for the end record -
    // (30 + 46 + 2 * 1) = 2147483547 bytes. One byte more puts the archive over the limit, though
    // the file itself is far below its own.
    const uint64_t largest = QAR_MAX_ARCHIVE_SIZE - zip_writer_t::END_RECORD_SIZE - zip_writer_t::entry_overhead(1);
    EXPECT_TRUE(qar_check_limits({{"x", "x", false, largest}}, &errors)) << joined(errors);
    EXPECT_FALSE(qar_check_limits({{"x", "x", false, largest + 1}}, &errors));
}

// Builds the same two entries by both routes and compares the whole archives. This also shows that
// add_dir equals add with the directory attribute, and that the CRC patched in afterwards equals
// the one computed beforehand.
TEST(zip_writer_test, a_streamed_entry_gives_the_bytes_of_an_added_one)
{
    const std::string data = pattern_bytes(200000);
    zip_writer_t added;
    zip_writer_t::options_t directory;
    directory.attributes = zip_writer_t::DIRECTORY_ATTRIBUTE;
    added.add("dir/", "", directory);
    added.add("dir/data.bin", data);

    zip_writer_t streamed;
    streamed.add_dir("dir/");
    size_t position = 0;
    // Hands out at most 777 bytes however much is asked for, so the writer must cope with short
    // reads: 257 full pieces and a last one of 311 make 200000. Once the data is used up it
    // returns 0, which the writer's final one-byte read relies on.
    EXPECT_TRUE(streamed.add_stream("dir/data.bin", data.size(), [&](void* buffer, size_t size) {
        const size_t n = std::min<size_t>(size, std::min<size_t>(777, data.size() - position));
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        return n;
    }));
    EXPECT_TRUE(added.finish() == streamed.finish());
}

}  // namespace
}  // namespace zelvo
