// Include directives of unit text files: nesting, resolution beside the including file,
// line numbers in messages, and the refusals (missing, leaving the tree, recursion, depth).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/units/tests/kvi_test_util.h"
#include "zxcore/units/unit_text_scanner.h"

namespace zelvo {
namespace {

using kvi_test::errors;
using kvi_test::kvi_world_t;
using kvi_test::mounted_dir_t;

// Fixture for include tests. They write files into a mounted directory, which the file tree shows
// under /kvi, and load main.kvi from there, so an included name is resolved the way the tree sees
// it.
class kvi_include_t : public kvi_world_t {
protected:
    void SetUp() override
    {
        kvi_world_t::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(dir.ok());
    }

    // Loads /kvi/main.kvi through the tree.
    bool load_main()
    {
        file_t* file = fs_open("/kvi/main.kvi", FS_TYPE_TREE);
        // ASSERT_NE cannot be used in a function that returns a value, hence the check followed by
        // an explicit return.
        EXPECT_NE(file, nullptr);
        if (!file) return false;
        bool ok;
        {
            // The reader works on the open file, so its scope must end before the file is deleted.
            unit_load_t reader(*file, *system);
            ok = reader.load();
        }
        delete file;
        return ok;
    }

    part_u* part(const char* name)
    {
        // Gives null for an unknown name. The cast is unchecked, so ask only for names that belong
        // to parts.
        unit_t* u = unit_system_t::find_unit(name);
        return u ? static_cast<part_u*>(static_cast<unit_base_t*>(u)) : nullptr;
    }

    // The expected messages with the main file named as the reader names it: by the path of
    // its file_t, which for a mounted directory is the native path.
    std::vector<std::string> main_named(std::vector<std::string> lines) const
    {
        const std::string tree = "'/kvi/main.kvi'";
        for (std::string& line : lines) {
            const size_t at = line.find(tree);
            // Only the lines that give a position are changed. A message such as "Refused to
            // include the file '/kvi/main.kvi'" keeps the tree path, because that name comes from
            // the directive and not from the opened file.
            if (at != std::string::npos && (line.rfind("[unit] File", 0) == 0 || line.rfind("Included at", 0) == 0))
                line.replace(at, tree.size(), "'" + dir.root() + "/main.kvi'");
        }
        return lines;
    }

    mounted_dir_t dir;
};

TEST_F(kvi_include_t, nested_includes_resolve_beside_their_including_file)
{
    // The second directive also tries capitals, a tab as separator, and trailing blanks with a
    // carriage return.
    dir.write("main.kvi", "KviNunit{\n@include \"units.kvi\"\n@INCLUDE\t\"sub/b.kvi\"  \r\n}\n");
    dir.write("units.kvi", "part : a { weight: 1 }\n");
    // "c.kvi" must be found as sub/c.kvi, beside this file. There is none beside main.kvi, so
    // resolving it from there would fail the load.
    dir.write("sub/b.kvi", "part : b {}\n@include \"c.kvi\"\n");
    dir.write("sub/c.kvi", "part : c { buddy: a }");
    file_t* file = fs_open("/kvi/main.kvi", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    {
        // The units are checked while the reader still exists, which is why this test does not use
        // load_main.
        unit_load_t reader(*file, *system);
        capture_log_t log;
        ASSERT_TRUE(reader.load());
        EXPECT_EQ(log.count(), 0u);
        ASSERT_TRUE(part("a") && part("b") && part("c"));
        EXPECT_EQ(part("c")->buddy, part("a"));
    }
    delete file;
}

TEST_F(kvi_include_t, an_included_file_may_end_inside_a_unit)
{
    dir.write("main.kvi", "KviNunit{\n@include \"head.kvi\"\n(2, 3) }\n}\n");
    // Ends right after "size:", so the value (2, 3) and the closing brace come from main.kvi. The
    // end of an included file is not the end of the text for the parser.
    dir.write("head.kvi", "vehicle : v { size:");
    file_t* file = fs_open("/kvi/main.kvi", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    {
        unit_load_t reader(*file, *system);
        ASSERT_TRUE(reader.load());
        unit_t* v = unit_system_t::find_unit("v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(static_cast<vehicle_u*>(static_cast<unit_base_t*>(v))->size.y, 3.0f);
    }
    delete file;
}

TEST_F(kvi_include_t, messages_name_the_included_file_and_every_including_line)
{
    dir.write("main.kvi", "KviNunit\n{\n\n\n@include \"one.kvi\"\n}\n");
    dir.write("one.kvi", "\n@include \"two.kvi\"\n");
    dir.write("two.kvi", "part : p {\n\n weight: heavy\n}\n");
    capture_log_t log;
    EXPECT_FALSE(load_main());
    EXPECT_EQ(errors(log), main_named({"[unit] File '/kvi/two.kvi', line 3:",
                                                     "Included at '/kvi/one.kvi', line 2:",
                                                     "Included at '/kvi/main.kvi', line 5:",
                                                     "Expecting real number, found 'heavy'"}));
    EXPECT_EQ(unit_system_t::find_unit("p"), nullptr);
}

TEST_F(kvi_include_t, refused_and_missing_includes_fail_the_load)
{
    struct case_t {
        const char* directive;
        std::vector<std::string> errors;
    };
    // The name is joined to the directory of the including file, so "/etc/passwd" becomes
    // '/kvi//etc/passwd'. The ping case shows that the recursion check covers every file being
    // read, not just the main one: ping.kvi is refused while main, ping and pong are open. With no
    // name at all two errors follow, the second from trying to open the directory itself.
    const case_t cases[] = {
        {"@include \"none.kvi\"", {"[unit] File '/kvi/main.kvi', line 2:", "Failed to open the file '/kvi/none.kvi'."}},
        {"@include \"../main.kvi\"",
         {"[unit] File '/kvi/main.kvi', line 2:",
          "Refused to include the file '/kvi/../main.kvi' - the name leads out of the file tree."}},
        {"@include \"sub/../../x.kvi\"",
         {"[unit] File '/kvi/main.kvi', line 2:",
          "Refused to include the file '/kvi/sub/../../x.kvi' - the name leads out of the file tree."}},
        {"@include \"/etc/passwd\"",
         {"[unit] File '/kvi/main.kvi', line 2:",
          "Refused to include the file '/kvi//etc/passwd' - the name leads out of the file tree."}},
        {"@include \"main.kvi\"",
         {"[unit] File '/kvi/main.kvi', line 2:",
          "Refused to include the file '/kvi/main.kvi' - it is already being read."}},
        {"@include \"ping.kvi\"",
         {"[unit] File '/kvi/pong.kvi', line 1:", "Included at '/kvi/ping.kvi', line 1:",
          "Included at '/kvi/main.kvi', line 2:",
          "Refused to include the file '/kvi/ping.kvi' - it is already being read."}},
        {"@include   ",
         {"[unit] File '/kvi/main.kvi', line 2:", "Expecting include file name, found ''",
          "[unit] File '/kvi/main.kvi', line 2:", "Failed to open the file '/kvi/'."}},
    };
    dir.write("ping.kvi", "@include \"pong.kvi\"\n");
    dir.write("pong.kvi", "@include \"ping.kvi\"\n");
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.directive);
        dir.write("main.kvi", std::string("KviNunit{\n") + c.directive + "\npart : after {}\n}\n");
        // A fresh log for each case, so the messages of one directive are not compared with those
        // of the next.
        capture_log_t log;
        EXPECT_FALSE(load_main());
        EXPECT_EQ(errors(log), main_named(c.errors));
        EXPECT_EQ(unit_system_t::find_unit("after"), nullptr);
    }
}

TEST_F(kvi_include_t, a_malformed_directive_line_is_reported_and_skipped)
{
    dir.write("main.kvi", "KviNunit{\n@include \"a.kvi\" \"b.kvi\"\n@include junk\npart : p {}\n}\n");
    dir.write("a.kvi", "part : never {}\n");
    capture_log_t log;
    // Unlike a refused or missing file, extra or unquoted text after the directive does not fail
    // the load. It is only reported, and reading goes on with the next line.
    EXPECT_TRUE(load_main());
    EXPECT_EQ(errors(log), main_named({"[unit] File '/kvi/main.kvi', line 2:",
                                                     "Expecting include file name, found '\"'",
                                                     "[unit] File '/kvi/main.kvi', line 3:",
                                                     "Expecting include file name, found 'junk'"}));
}

TEST_F(kvi_include_t, nesting_deeper_than_the_limit_is_refused)
{
    // Each file includes the next, and the chain runs past the limit, so the include that is
    // refused names a file that exists and fails for its depth alone.
    for (unsigned i = 0; i <= UNIT_SCAN_MAX_INCLUDE_DEPTH + 1; ++i)
        dir.write("n" + std::to_string(i) + ".kvi", "@include \"n" + std::to_string(i + 1) + ".kvi\"\n");
    dir.write("main.kvi", "KviNunit{\n@include \"n0.kvi\"\n}\n");
    capture_log_t log;
    EXPECT_FALSE(load_main());
    ASSERT_FALSE(errors(log).empty());
    // Only the last message is compared, since the position lines for all the open files come
    // before it. Files n0 to n31 make 32 nested includes, and the next one, n32, is refused.
    EXPECT_EQ(errors(log).back(), "Refused to include the file '/kvi/n32.kvi' - includes are nested too deeply.");
}

}  // namespace
}  // namespace zelvo
