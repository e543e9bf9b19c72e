/*
 * Checks the path functions in their two forms: one writes to string objects, the other to plain
 * character buffers. The tests are split the same way because the forms disagree: the string form
 * accepts both slashes and keeps the dot in an extension, while the buffer form of v_fnsplit knows
 * only '/' and drops the dot. Outputs usually start with leftover text, so a result that should be
 * empty has to be written. Several cases pass one object as both input and output, which callers
 * may do with the string form.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zxcore/strings/mstring.h"
#include "zxcore/text/path.h"

using namespace zelvo;

TEST(path_string, fnsplit_into_dir_base_and_extension)
{
    struct case_t {
        const char* path;
        const char* dir;
        const char* name;
        const char* base;
        const char* ext;
    };
    // The directory loses its trailing separator, so "/file" and "file" both give an empty one.
    // The first-place rule looks at the whole path, not at the name: ".profile" is all base, but
    // "dir/.profile" has an empty base and the extension ".profile".
    const case_t cases[] = {
        {"dir/file.txt", "dir", "file.txt", "file", ".txt"},
        {"file.txt", "", "file.txt", "file", ".txt"},
        {"/file", "", "file", "file", ""},
        {"a\\b\\c.tar.gz", "a\\b", "c.tar.gz", "c.tar", ".gz"},
        {"mixed\\dir/x.y", "mixed\\dir", "x.y", "x", ".y"},
        {"a.b/c", "a.b", "c", "c", ""},
        {".profile", "", ".profile", ".profile", ""},  // a dot in first place is no extension
        {"dir/.profile", "dir", ".profile", "", ".profile"},
        {"dir/", "dir", "", "", ""},
        {"", "", "", "", ""},
        {"name.", "", "name.", "name", "."},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        string_dyn_t dir("old"), name("old"), base("old"), ext("old");
        EXPECT_TRUE(v_fnsplit(c.path, &dir, &name));
        EXPECT_STREQ(dir.c_str(), c.dir);
        EXPECT_STREQ(name.c_str(), c.name);
        // The three-output call has to write the directory itself and cannot pass on what the call
        // before it left.
        dir = "old";
        EXPECT_TRUE(v_fnsplit(c.path, &dir, &base, &ext));
        EXPECT_STREQ(dir.c_str(), c.dir);
        EXPECT_STREQ(base.c_str(), c.base);
        EXPECT_STREQ(ext.c_str(), c.ext);
    }
}

TEST(path_string, fnsplit_takes_null_outputs_and_an_output_that_is_the_path)
{
    string_dyn_t name;
    EXPECT_TRUE(v_fnsplit("dir/sub/file.txt", nullptr, &name));
    EXPECT_STREQ(name.c_str(), "file.txt");
    string_dyn_t ext;
    EXPECT_TRUE(v_fnsplit("dir/file.txt", nullptr, nullptr, &ext));
    EXPECT_STREQ(ext.c_str(), ".txt");

    string_dyn_t path("some/dir/file.txt");
    // The path is also the directory output, so the name must still be taken from the full text
    // although the directory replaces it.
    EXPECT_TRUE(v_fnsplit(path, &path, &name));
    EXPECT_STREQ(path.c_str(), "some/dir");
    EXPECT_STREQ(name.c_str(), "file.txt");

    string_fixed_t<32> fixed("models/truck.pmd");
    string_fixed_t<32> base;
    // Here the path doubles as the base output: "models" goes to the other string, and the path
    // shrinks to "truck" with its extension dropped.
    EXPECT_TRUE(v_fnsplit(fixed, &base, &fixed, nullptr));
    EXPECT_STREQ(base.c_str(), "models");
    EXPECT_STREQ(fixed.c_str(), "truck");
}

TEST(path_string, fnsplit_reports_outputs_that_do_not_fit)
{
    // Four bytes hold three characters and the terminator. Both outputs are still filled with what
    // fits, so a false result does not mean they are unchanged.
    string_fixed_t<4> dir, name;
    EXPECT_FALSE(v_fnsplit("directory/file", &dir, &name));
    EXPECT_STREQ(dir.c_str(), "dir");
    EXPECT_STREQ(name.c_str(), "fil");
}

TEST(path_string, fncompose_joins_with_one_separator)
{
    struct case_t {
        const char* dir;
        const char* name;
        const char* ext;
        const char* joined;      // without ext
        const char* with_ext;
    };
    // A separator at the end of the directory is kept as it is, and '/' is added only when there
    // is none and the directory is not empty. An extension without a dot gets one, so "txt" and
    // ".txt" give the same path, while an empty extension adds nothing.
    const case_t cases[] = {
        {"dir", "file", ".txt", "dir/file", "dir/file.txt"},
        {"dir/", "file", "txt", "dir/file", "dir/file.txt"},
        {"dir\\", "file", "", "dir\\file", "dir\\file"},
        {"", "file", "pmd", "file", "file.pmd"},
        {"/", "file", ".a", "/file", "/file.a"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.joined);
        string_dyn_t out("old text");
        EXPECT_TRUE(v_fncompose(&out, c.dir, c.name));
        EXPECT_STREQ(out.c_str(), c.joined);
        EXPECT_TRUE(v_fncompose(&out, c.dir, c.name, c.ext));
        EXPECT_STREQ(out.c_str(), c.with_ext);
    }
    string_dyn_t dir("base/dir");
    // The directory is also the output, and the joined text is much longer than "base/dir". The
    // directory's characters must survive the growth of the buffer they are stored in.
    EXPECT_TRUE(v_fncompose(&dir, dir, "a_rather_long_file_name_that_grows_the_buffer", ".ext"));
    EXPECT_STREQ(dir.c_str(), "base/dir/a_rather_long_file_name_that_grows_the_buffer.ext");
    // "dir/file" needs nine bytes with its terminator, one more than the capacity, so the last
    // letter is lost.
    string_fixed_t<8> small;
    EXPECT_FALSE(v_fncompose(&small, "dir", "file"));
    EXPECT_STREQ(small.c_str(), "dir/fil");
}

TEST(path_string, extensions_are_read_checked_and_changed)
{
    struct case_t {
        const char* path;
        const char* ext;
    };
    // A dot counts only after the last separator, so "a.b/c" has no extension. A name that is
    // nothing but an extension, such as ".kvi", is returned whole, unlike ".profile" in v_fnsplit.
    const case_t get_cases[] = {
        {"model.pmg", ".pmg"}, {"a.b/c", ""}, {"dir\\x.tar.gz", ".gz"}, {"none", ""}, {".kvi", ".kvi"},
    };
    for (const case_t& c : get_cases) {
        SCOPED_TRACE(c.path);
        string_dyn_t out("old");
        EXPECT_TRUE(v_get_extension(c.path, &out));
        EXPECT_STREQ(out.c_str(), c.ext);
    }

    EXPECT_TRUE(v_check_extension("model.pmd", ".pmd"));
    // The comparison respects case.
    EXPECT_FALSE(v_check_extension("model.PMD", ".pmd"));
    // The path is shorter than the extension, so the check must not start comparing before the
    // beginning of the path.
    EXPECT_FALSE(v_check_extension("md", ".pmd"));
    // An empty extension matches even a path that has one, so this check cannot be used to ask
    // whether an extension is absent.
    EXPECT_TRUE(v_check_extension("model.pmd", ""));

    struct change_t {
        const char* path;
        const char* ext;
        const char* changed;
    };
    // Only the last extension is replaced, and one is appended when the name has none. The dot in
    // "dir.d" belongs to the directory and must not be taken for the start of an extension. An
    // empty new extension removes the old one, dot included.
    const change_t change_cases[] = {
        {"model.pmg", ".pmd", "model.pmd"},
        {"model", ".pmd", "model.pmd"},
        {"dir.d/model", ".pmd", "dir.d/model.pmd"},
        {"a.b.c", "", "a.b"},
    };
    for (const change_t& c : change_cases) {
        SCOPED_TRACE(c.path);
        string_dyn_t path(c.path);
        EXPECT_TRUE(v_change_extension(&path, c.ext));
        EXPECT_STREQ(path.c_str(), c.changed);
    }
}

TEST(path_string, filenames_are_changed_and_absolutized)
{
    struct case_t {
        const char* path;
        const char* name;
        const char* changed;
    };
    // Everything up to and including the last separator stays, whichever slash it is; without a
    // separator the whole path is replaced.
    const case_t cases[] = {
        {"/def/mat/a.mat", "b.mat", "/def/mat/b.mat"},
        {"a.mat", "b.mat", "b.mat"},
        {"dir\\a", "c", "dir\\c"},
        {"dir/", "x", "dir/x"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        string_dyn_t path(c.path);
        EXPECT_TRUE(v_change_filename(&path, c.name));
        EXPECT_STREQ(path.c_str(), c.changed);
    }

    struct absolute_t {
        const char* name;
        const char* base;
        const char* out;
    };
    // A name that starts with either slash is absolute and is copied without the base. Otherwise
    // it follows the base's directory, and no slash is converted, which is why the last result
    // mixes both kinds.
    const absolute_t absolute_cases[] = {
        {"tex.tobj", "/def/mat/a.mat", "/def/mat/tex.tobj"},
        {"/abs/tex.tobj", "/def/mat/a.mat", "/abs/tex.tobj"},
        {"\\abs\\tex.tobj", "/def/a.mat", "\\abs\\tex.tobj"},
        {"tex.tobj", "a.mat", "tex.tobj"},
        {"sub/tex.tobj", "def\\mat\\a.mat", "def\\mat\\sub/tex.tobj"},
    };
    for (const absolute_t& c : absolute_cases) {
        SCOPED_TRACE(c.name);
        string_dyn_t out("old");
        EXPECT_TRUE(v_absolutize_filename(&out, c.name, c.base));
        EXPECT_STREQ(out.c_str(), c.out);
    }
    string_dyn_t base("/def/mat/a.mat");
    // The base is also the output, so its directory must be kept while its file name is
    // overwritten.
    EXPECT_TRUE(v_absolutize_filename(&base, "tex.tobj", base));
    EXPECT_STREQ(base.c_str(), "/def/mat/tex.tobj");
}

TEST(path_string, remove_slash_and_separator_conversion)
{
    struct case_t {
        const char* path;
        const char* cut;
    };
    // In the string form the last separator goes together with all that follows it, so
    // "dir/sub/file" becomes "dir/sub". A path without a separator stays whole, and "/x" becomes
    // empty.
    const case_t cases[] = {{"dir/sub/file", "dir/sub"}, {"dir\\file", "dir"}, {"file", "file"}, {"dir/", "dir"}, {"/x", ""}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        string_dyn_t path(c.path);
        v_remove_slash(&path);
        EXPECT_STREQ(path.c_str(), c.cut);
    }

    string_dyn_t out("kept");
    // An empty source leaves the output's old text in place; a caller that wants an empty result
    // must clear the output first.
    EXPECT_EQ(v_dos2unix(&out, ""), &out);
    EXPECT_STREQ(out.c_str(), "kept");
    v_dos2unix(&out, "a\\b\\c/d");
    EXPECT_STREQ(out.c_str(), "a/b/c/d");
    string_dyn_t self("x\\y");
    // Source and output may be the same string, since one character replaces one character and the
    // length stays the same.
    v_dos2unix(&self, self);
    EXPECT_STREQ(self.c_str(), "x/y");
    v_unix2dos_path(&self);
    EXPECT_STREQ(self.c_str(), "x\\y");
    v_dos2unix_path(&self);
    EXPECT_STREQ(self.c_str(), "x/y");
}

TEST(path_buffer, fnsplit_knows_only_the_forward_slash)
{
    struct case_t {
        const char* path;
        const char* dir;
        const char* name;
        const char* base;
        const char* ext;
    };
    // A backslash is an ordinary character here, so "dir\file.txt" has no directory and its base
    // is "dir\file". The extension comes without its dot, which makes "name." and "name"
    // impossible to tell apart from it.
    const case_t cases[] = {
        {"dir/file.txt", "dir", "file.txt", "file", "txt"},
        {"a.b/c", "a.b", "c", "c", ""},
        {"file", "", "file", "file", ""},
        {"/root.cfg", "", "root.cfg", "root", "cfg"},
        {"dir\\file.txt", "", "dir\\file.txt", "dir\\file", "txt"},
        {"x/y/z.tar.gz", "x/y", "z.tar.gz", "z.tar", "gz"},
        {"", "", "", "", ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        char dir[32] = "old", name[32] = "old", base[32] = "old", ext[32] = "old";
        v_fnsplit(c.path, dir, name);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(name, c.name);
        std::strcpy(dir, "old");
        v_fnsplit(c.path, dir, base, ext);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(base, c.base);
        EXPECT_STREQ(ext, c.ext);
    }
    char ext[8];
    // Null outputs are skipped, so a caller can ask for the extension alone.
    v_fnsplit("a/b.c", nullptr, nullptr, ext);
    EXPECT_STREQ(ext, "c");
}

TEST(path_buffer, remove_slash_and_conversion)
{
    struct case_t {
        const char* path;
        const char* result;
    };
    // Unlike the string form, the buffer form removes one separator from the very end and never a
    // file name: "dir//" becomes "dir/", and "dir" is unchanged.
    const case_t cases[] = {{"dir/", "dir"}, {"dir\\", "dir"}, {"dir//", "dir/"}, {"dir", "dir"}, {"", ""}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        char path[16];
        std::strcpy(path, c.path);
        v_remove_slash(path);
        EXPECT_STREQ(path, c.result);
    }

    char dst[16] = "kept";
    EXPECT_EQ(v_dos2unix(dst, ""), dst);
    EXPECT_STREQ(dst, "kept");
    // A null destination is returned as null, with nothing converted.
    EXPECT_EQ(v_dos2unix(nullptr, "a\\b"), nullptr);
    EXPECT_EQ(v_dos2unix(dst, "a\\b\\c"), dst);
    EXPECT_STREQ(dst, "a/b/c");
    v_unix2dos_path(dst);
    EXPECT_STREQ(dst, "a\\b\\c");
    v_dos2unix_path(dst);
    EXPECT_STREQ(dst, "a/b/c");
}
