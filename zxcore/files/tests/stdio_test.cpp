// The stdio helpers, the wildcard search and the memory cursor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zxcore/files/mbio.h"
#include "zxcore/files/v_stdio.h"
#include "zxcore/files/v_wildcard.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::exists;
using test::file_size_limit_t;
using test::read_file;
using test::temp_dir_t;
using test::write_file;

// Checks the returned pointer and the copied token separately. For text with nothing in it the
// result is null, and the loop moves on without looking at the output buffer, so this test
// promises nothing about its contents.
TEST(v_get_token, splits_at_the_delimiter)
{
    struct case_t {
        const char* text;
        char delimiter;
        const char* token;
        const char* rest;  // null: the result is null
    } cases[] = {
        {"first second", ' ', "first", "second"},   // a blank delimiter is stepped over
        {"name=value", '=', "name", "=value"},       // any other delimiter is not
        {"name =value", '=', "name ", "=value"},
        {"alone", ' ', "alone", ""},
        {"=value", '=', "", "=value"},               // a leading delimiter: empty token
        {"a\tb", ',', "a\tb", ""},
        {"tab\tnext", '\t', "tab", "next"},
        {"", ' ', "", nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        char output[32] = "untouched";
        const char* rest = v_get_token(c.text, output, c.delimiter);
        if (!c.rest) {
            EXPECT_EQ(rest, nullptr);
            continue;
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(output, c.token);
        EXPECT_STREQ(rest, c.rest);
        // The rest is a position within the input text, not a copy, so it stays valid only as long
        // as the input does.
        EXPECT_GE(rest, c.text);
    }
    // Four bytes hold three characters and the terminator, so "longword" becomes "lon". The scan
    // still runs to the real delimiter: the rest is "rest", not "gword rest".
    char small[4];
    const char* rest = v_get_token("longword rest", small, sizeof(small), ' ');
    EXPECT_STREQ(small, "lon") << "the bounded form cuts the token";
    EXPECT_STREQ(rest, "rest");
}

// Gives each test its own directory, so the file names used below cannot clash between tests.
class v_stdio_test : public ::testing::Test {
protected:
    temp_dir_t dir;
};

TEST_F(v_stdio_test, copies_appends_and_whole_file_reads)
{
    std::string big(10000, '\0');
    // The pattern repeats every 251 bytes, which does not divide any power of two. A block of 4096
    // bytes written twice or out of order would therefore show up as a mismatch. The zero bytes in
    // it also catch a copy that treats the data as text.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    write_file(dir.at("src.bin"), big);
    EXPECT_TRUE(v_file_copy(dir.at("copy.bin").c_str(), dir.at("src.bin").c_str()));
    EXPECT_EQ(read_file(dir.at("copy.bin")), big);
    EXPECT_TRUE(v_file_append(dir.at("copy.bin").c_str(), dir.at("src.bin").c_str()));
    EXPECT_EQ(read_file(dir.at("copy.bin")), big + big);
    // A missing source must fail without leaving an empty destination behind.
    EXPECT_FALSE(v_file_copy(dir.at("x").c_str(), dir.at("missing").c_str()));
    EXPECT_FALSE(exists(dir.at("x")));
    // The copy does not make parent directories; "no/dir" does not exist, so the destination
    // cannot be opened.
    EXPECT_FALSE(v_file_copy(dir.at("no/dir/x").c_str(), dir.at("src.bin").c_str()));

    // The stream form copies from the source's position.
    FILE* in = v_fopen(dir.at("src.bin").c_str(), "rb");
    FILE* out = v_fopen(dir.at("tail.bin").c_str(), "wb");
    ASSERT_TRUE(in && out);
    // Measuring must leave the read position alone: the read that follows has to start at byte 0
    // for the tail comparison below to hold.
    EXPECT_EQ(v_filesize(in), 10000);
    char skip[100];
    EXPECT_EQ(v_fread(skip, 1, 100, in), 100u);
    EXPECT_TRUE(v_file_copy(out, in));
    // A null stream on either side is a plain failure, and the valid stream beside it stays open
    // and usable.
    EXPECT_FALSE(v_file_copy(out, nullptr));
    EXPECT_FALSE(v_file_copy(nullptr, in));
    EXPECT_EQ(v_fputs("!", out), 1);
    // 10000 bytes less the 100 skipped, plus the "!", is 9901. The stream is still open here, so a
    // size taken from the disk alone could fall short.
    EXPECT_EQ(v_filesize(out), 9901) << "buffered bytes count";
    EXPECT_EQ(v_fclose(in), 0);
    EXPECT_EQ(v_fclose(out), 0);
    EXPECT_EQ(read_file(dir.at("tail.bin")), big.substr(100) + "!");

    // Starts at a value no file here has, so a size that was never stored would be noticed.
    unsigned size = 12345;
    void* whole = v_readfile(dir.at("src.bin").c_str(), &size);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(std::memcmp(whole, big.data(), big.size()), 0);
    v_freefile(whole);
    write_file(dir.at("empty"), "");
    whole = v_readfile(dir.at("empty").c_str(), &size);
    ASSERT_NE(whole, nullptr) << "an empty file still gives a buffer";
    EXPECT_EQ(size, 0u);
    v_freefile(whole);
    // The size pointer may be null, at least when the file cannot be opened.
    EXPECT_EQ(v_readfile(dir.at("missing").c_str(), nullptr), nullptr);
}

// A full disk: the copies say so, leave no partial copy and keep what an append target
// held. "/dev/full" accepts every open and refuses every write; it stays what it is.
TEST_F(v_stdio_test, copies_report_a_full_disk)
{
    // Must be larger than the limit set below, so that the copy fails partway and not at its first
    // byte.
    const std::string big(100000, 'b');
    write_file(dir.at("src.bin"), big);
    write_file(dir.at("old.txt"), "old content\n");
    struct stat device;
    ASSERT_EQ(stat("/dev/full", &device), 0);

    EXPECT_FALSE(v_file_copy("/dev/full", dir.at("src.bin").c_str()));
    EXPECT_FALSE(v_file_append("/dev/full", dir.at("src.bin").c_str()));
    struct stat after;
    ASSERT_EQ(stat("/dev/full", &after), 0) << "a device is never removed";
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, device.st_rdev);

    {
        // The limit is 12293 bytes, five past a multiple of 4096, so a failing copy has already
        // put data on the disk that it must clean up. The braces end the limit before the results
        // are checked.
        file_size_limit_t full(4096 * 3 + 5);
        ASSERT_TRUE(full.is_set());
        EXPECT_FALSE(v_file_copy(dir.at("copy.bin").c_str(), dir.at("src.bin").c_str()));
        // The target holds 12 bytes, which leaves room for 12281 of the 100000. The append has to
        // cut the file back to its old length after the failure.
        EXPECT_FALSE(v_file_append(dir.at("old.txt").c_str(), dir.at("src.bin").c_str()));
    }
    EXPECT_FALSE(exists(dir.at("copy.bin"))) << "no partial copy is left";
    EXPECT_EQ(read_file(dir.at("old.txt")), "old content\n");

    // The stream form reports the refused write; its owner closes the stream.
    FILE* in = v_fopen(dir.at("src.bin").c_str(), "rb");
    FILE* out = v_fopen("/dev/full", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_FALSE(v_file_copy(out, in));
    v_fclose(in);
    v_fclose(out);
}

TEST_F(v_stdio_test, directory_helpers)
{
    // Makes the whole chain of missing directories up to the last slash; what follows the slash is
    // taken as a file name.
    EXPECT_TRUE(v_filedir(dir.at("a/b/c/file.txt").c_str()));
    EXPECT_TRUE(exists(dir.at("a/b/c")));
    EXPECT_FALSE(exists(dir.at("a/b/c/file.txt"))) << "the last component is not made";
    EXPECT_TRUE(v_filedir(""));
    EXPECT_TRUE(v_mkdir(dir.at("a").c_str())) << "an existing directory is success";
    // A true result therefore does not prove that the directory exists; a caller that needs to
    // know must check for it.
    EXPECT_TRUE(v_mkdir(dir.at("no/such/parent").c_str())) << "so is one that cannot be made";
    EXPECT_FALSE(exists(dir.at("no")));

    write_file(dir.at("a/b/c/file.txt"), "x");
    write_file(dir.at("a/keep.txt"), "x");
    EXPECT_FALSE(v_rmdir(dir.at("a/b/c").c_str())) << "a directory that holds a file";
    // Removes the file, then climbs through its parents while they are empty: "c" and "b" go, and
    // "a" stays because of keep.txt.
    EXPECT_TRUE(v_removedir(dir.at("a/b/c/file.txt").c_str()));
    EXPECT_FALSE(exists(dir.at("a/b")));
    EXPECT_TRUE(exists(dir.at("a/keep.txt"))) << "a directory that is not empty stays";
    EXPECT_TRUE(v_remove(dir.at("a/keep.txt").c_str()));
    EXPECT_FALSE(v_remove(dir.at("a/keep.txt").c_str()));
    EXPECT_TRUE(v_rmdir(dir.at("a").c_str()));
    EXPECT_FALSE(v_rmdir(dir.at("a").c_str()));
}

// The names a search returns, sorted.
std::vector<std::string> search(const std::string& pattern, unsigned size = 64)
{
    std::vector<std::string> names;
    v_wildcard_t* s = nullptr;
    v_wildcard_start(pattern.c_str(), &s);
    EXPECT_NE(s, nullptr);
    // The size includes the terminator, so names longer than size - 1 characters come back
    // shortened.
    std::vector<char> name(size);
    while (v_wildcard_file(name.data(), size, &s)) names.push_back(name.data());
    // After the last name the search is still a live object that may be asked again; only
    // v_wildcard_end releases it and sets the pointer to null.
    EXPECT_FALSE(v_wildcard_file(name.data(), size, &s)) << "stays at the end";
    v_wildcard_end(&s);
    EXPECT_EQ(s, nullptr);
    // Directory order depends on the file system, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(v_stdio_test, wildcard_search)
{
    write_file(dir.at("w/a.txt"), "");
    write_file(dir.at("w/b.txt"), "");
    write_file(dir.at("w/c.dat"), "");
    write_file(dir.at("w/noext"), "");
    write_file(dir.at("w/sub/d.txt"), "");
    const std::string w = dir.at("w");
    struct case_t {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"/*.txt", {"a.txt", "b.txt"}},
        {"/*", {".", "..", "a.txt", "b.txt", "c.dat", "noext", "sub"}},
        {"/*.*", {".", "..", "a.txt", "b.txt", "c.dat", "noext", "sub"}},
        {"/?.dat", {"c.dat"}},
        {"/noext", {"noext"}},
        {"/*.png", {}},
        {"/", {}},
        {"/missing/*", {}},
    };
    // Two results are easy to miss: "*.*" also matches names without a dot, such as "noext", and a
    // pattern that ends in the slash matches nothing.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(search(w + c.pattern), c.names);
    }
    // Three bytes hold two characters and the terminator, so "a.txt" arrives as "a.".
    EXPECT_EQ(search(w + "/*.txt", 3), (std::vector<std::string>{"a.", "b."})) << "names are cut";
    v_wildcard_end(nullptr);
}

TEST(mbio, reads_writes_and_moves)
{
    // The alignment makes the align checks below predictable, and the zero fill lets a refused
    // write be detected.
    alignas(16) uint8_t block[32] = {};
    mbio_t io;
    EXPECT_EQ(io.open(block, 32), 0);
    EXPECT_EQ(io.tell(), block);
    const uint32_t value = 0x11223344;
    // Reads and writes return the address where the transfer began, not the new position.
    EXPECT_EQ(io.write(&value, 4), block);
    EXPECT_EQ(io.tell(), block + 4);
    // Without a source, write only steps over the bytes and hands back their address for the
    // caller to fill: 4 + 8 leaves the position at 12.
    void* reserved = io.write(8);
    EXPECT_EQ(reserved, block + 4);
    EXPECT_EQ(io.tell(), block + 12);

    io.seek(0, FS_SEEK_SET);
    uint32_t back = 0;
    EXPECT_EQ(io.read(&back, 4), block);
    EXPECT_EQ(back, value);
    io.seek(-4, FS_SEEK_CUR);
    EXPECT_EQ(io.tell(), block);
    io.seek(100, static_cast<fs_seek_t>(7));
    EXPECT_EQ(io.tell(), block) << "unknown mode";

    // Alignment: 3 past a 16-byte boundary moves 13 on; on a boundary it stays.
    io.set(block + 3);
    io.align(16);
    EXPECT_EQ(io.tell(), block + 16);
    io.align(16);
    EXPECT_EQ(io.tell(), block + 16);

    // The end of the block.
    io.set(block + 32);
    EXPECT_EQ(io.read(4), nullptr);
    EXPECT_EQ(io.tell(), block + 32) << "does not move";
    EXPECT_EQ(io.read(&back, 4), nullptr);
    io.set(block + 30);
    EXPECT_EQ(io.read(&back, 4), nullptr) << "only 2 bytes are left: nothing read";
    EXPECT_EQ(io.tell(), block + 30);
    // A transfer that does not fit is refused whole: 30 + 4 passes 32, so neither the bytes nor
    // the position change, while the two-byte write below just fits.
    EXPECT_EQ(io.write(&value, 4), nullptr) << "nor written";
    EXPECT_EQ(block[30], 0);
    EXPECT_EQ(io.write(&value, 2), block + 30);
    EXPECT_EQ(io.tell(), block + 32);
    // Seeking does not clamp: 32 - 40 puts the position 8 bytes before the block, and it is the
    // read that refuses.
    io.seek(-40, FS_SEEK_CUR);
    EXPECT_EQ(io.read(1), nullptr) << "before the block";
}

}  // namespace
}  // namespace zelvo
