// The qarpack program: its exit status, its messages on standard error, and the archive it
// leaves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/qar/tests/qar_test_util.h"

extern char** environ;

namespace zelvo {
namespace {

using qar_test::mounted_archive_t;
using qar_test::read_file;
using qar_test::temp_folder_t;
using qar_test::write_file;

// The built qarpack: $ZX_BIN_DIR/qarpack, else the one beside this program (every program
// lands in the one output folder).
std::string qarpack_path()
{
    const char* bin = std::getenv("ZX_BIN_DIR");
    if (bin && *bin) return std::string(bin) + "/qarpack";
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/qarpack";
}

// Runs qarpack with the arguments; its exit status (-1 when it did not exit) and what it
// wrote to standard error.
int run_qarpack(const std::vector<std::string>& arguments, const std::string& error_file, std::string* errors)
{
    std::vector<std::string> words = {qarpack_path()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    *errors = read_file(error_file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(qarpack_program_test, packs_refuses_and_explains)
{
    temp_folder_t dir;
    write_file(dir.at("src/autoexec.cfg"), "uset r_fullscreen \"0\"\n");
    std::string errors;

    EXPECT_EQ(run_qarpack({dir.at("base.qar"), dir.at("src")}, dir.at("stderr.txt"), &errors), 0);
    EXPECT_EQ(errors, "");
    {
        mounted_archive_t archive(dir.at("base.qar"));
        EXPECT_EQ(mounted_archive_t::read("/autoexec.cfg"), "uset r_fullscreen \"0\"\n");
    }
    const std::string packed = read_file(dir.at("base.qar"));

    write_file(dir.at("src/AutoExec.cfg"), "shadow");
    EXPECT_EQ(run_qarpack({dir.at("base.qar"), dir.at("src")}, dir.at("stderr.txt"), &errors), 1);
    EXPECT_EQ(errors, "qarpack: '" + dir.at("src/AutoExec.cfg") + "' and '" + dir.at("src/autoexec.cfg") +
                          "' differ only in case and would both be 'autoexec.cfg' in the archive\n"
                          "qarpack: '" + dir.at("base.qar") + "' was not written\n");
    EXPECT_TRUE(read_file(dir.at("base.qar")) == packed) << "the refused pack left the archive as it was";

    EXPECT_EQ(run_qarpack({dir.at("base.qar")}, dir.at("stderr.txt"), &errors), 2);
    EXPECT_EQ(errors, "usage: qarpack ARCHIVE FOLDER [FOLDER...]\n");
}

}  // namespace
}  // namespace zelvo
