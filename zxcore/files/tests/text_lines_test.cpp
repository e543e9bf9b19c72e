// Text files as lines: CR LF and LF files read alike, empty lines vanish, lines are
// written back with LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/files/text_lines.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::read_file;
using test::temp_dir_t;
using test::write_file;

// Copies the lines into standard strings, so that a failed comparison prints readable text and the
// source array can be deleted afterwards.
std::vector<std::string> lines_of(const array_dyn_t<string_dyn_t>& lines)
{
    std::vector<std::string> out;
    for (const string_dyn_t& line : lines) out.push_back(line.c_str());
    return out;
}

TEST(text_lines_test, line_ends_of_every_kind_split_the_text)
{
    struct case_t {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // Any run of CR and LF counts as one separator, so "\r\r\n\n" gives no empty lines. The nul
    // case passes its length of 14 explicitly, as the string would otherwise be built only up to
    // the nul.
    const case_t cases[] = {
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"two crlf pairs between", "one\r\n\r\ntwo", {"one", "two"}},
        {"mixed runs", "\n\r\none\r\r\n\ntwo\rthree", {"one", "two", "three"}},
        {"no final line end", "only", {"only"}},
        {"blanks are kept", "  a b \r\n", {"  a b "}},
        {"empty", "", {}},
        {"line ends only", "\r\n\n\r", {}},
        {"a nul ends the text", std::string("one\ntw\0o\nthree", 14), {"one", "tw"}},
    };
    temp_dir_t dir;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.at("lines.txt");
        write_file(path, c.text);
        file_t* file = fs_open(path.c_str(), FS_TYPE_NATIVE);
        ASSERT_NE(file, nullptr);
        array_dyn_t<string_dyn_t>* lines = fs_read_text_file(*file);
        // The lines own their text, so the file can go before they are looked at. The array itself
        // belongs to the caller.
        delete file;
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines_of(*lines), c.lines);
        delete lines;
    }
}

TEST(text_lines_test, a_file_not_at_its_start_gives_null)
{
    temp_dir_t dir;
    const std::string path = dir.at("read.txt");
    write_file(path, "a\nb\n");
    file_t* file = fs_open(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    char first[4];
    // Reads all four bytes of the file, which leaves the position at its end; the reader refuses
    // instead of rewinding or returning an empty array.
    ASSERT_TRUE(file->read(first, 4));
    EXPECT_EQ(fs_read_text_file(*file), nullptr);
    delete file;
}

TEST(text_lines_test, written_lines_end_with_lf_and_read_back)
{
    temp_dir_t dir;
    const std::string path = dir.at("out.txt");
    array_dyn_t<string_dyn_t> lines;
    lines.append(string_dyn_t("first line"));
    // A line is plain data: "%s" must pass through the writer without being taken as a format.
    lines.append(string_dyn_t("%s stays"));
    file_t* file = fs_create(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    fs_write_text_file(*file, lines);
    // Deleting the file closes it, so the contents can be checked on disk and opened again.
    delete file;
    EXPECT_EQ(read_file(path), "first line\n%s stays\n");

    file = fs_open(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    array_dyn_t<string_dyn_t>* back = fs_read_text_file(*file);
    delete file;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(lines_of(*back), (std::vector<std::string>{"first line", "%s stays"}));
    delete back;
}

}  // namespace
}  // namespace zelvo
