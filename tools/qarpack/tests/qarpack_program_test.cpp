// The qarpack program: its exit status, its messages on standard error, and the archive it
// leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/qar/tests/qar_test_util.h"
#include "zxcore/testing/process_env.h"

namespace zelvo {
namespace {

using qar_test::mounted_archive_t;
using qar_test::read_file;
using qar_test::temp_folder_t;
using qar_test::write_file;

// The three runs share one folder and bring out the program's three exit statuses in turn; the
// second run needs the archive that the first one left.
TEST(qarpack_program_test, packs_refuses_and_explains)
{
    temp_folder_t dir;
    write_file(dir.at("src/autoexec.cfg"), "uset r_fullscreen \"0\"\n");
    std::string errors;

    EXPECT_EQ(test::run_built_program("qarpack", {dir.at("base.qar"), dir.at("src")}, dir.at("stderr.txt"), &errors), 0);
    EXPECT_EQ(errors, "");
    {
        // The block ends this object's life before base.qar is read back and packed again.
        mounted_archive_t archive(dir.at("base.qar"));
        EXPECT_EQ(mounted_archive_t::read("/autoexec.cfg"), "uset r_fullscreen \"0\"\n");
    }
    const std::string packed = read_file(dir.at("base.qar"));

    // This needs a file system that tells case apart; elsewhere the write would land in
    // autoexec.cfg and leave no clash to refuse.
    write_file(dir.at("src/AutoExec.cfg"), "shadow");
    EXPECT_EQ(test::run_built_program("qarpack", {dir.at("base.qar"), dir.at("src")}, dir.at("stderr.txt"), &errors), 1);
    EXPECT_EQ(errors, "qarpack: '" + dir.at("src/AutoExec.cfg") + "' and '" + dir.at("src/autoexec.cfg") +
                          "' differ only in case and would both be 'autoexec.cfg' in the archive\n"
                          "qarpack: '" + dir.at("base.qar") + "' was not written\n");
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two binary archives.
    EXPECT_TRUE(read_file(dir.at("base.qar")) == packed) << "the refused pack left the archive as it was";

    // A single argument gives argc 2, below the 3 that main requires.
    EXPECT_EQ(test::run_built_program("qarpack", {dir.at("base.qar")}, dir.at("stderr.txt"), &errors), 2);
    EXPECT_EQ(errors, "usage: qarpack ARCHIVE FOLDER [FOLDER...]\n");
}

}  // namespace
}  // namespace zelvo
