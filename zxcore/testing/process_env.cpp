/*
 * Helpers for tests that change process state or start other programs. The two override classes
 * save the old value in the constructor and put it back in the destructor, so overrides of the
 * same thing must end in reverse order of creation, as nested scopes do. run_built_program finds
 * the program through built_program_path, waits for it to end and only then reads its error file.
 */
#include "zxcore/testing/process_env.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "zxcore/testing/temp_dir.h"

namespace zelvo::test {

env_override_t::env_override_t(const char* name, const char* value) : name_(name)
{
    // Copied at once, because the pointer from getenv may not survive the setenv below. An unset
    // variable leaves saved_ without a value, which differs from one set to an empty string.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

env_override_t::~env_override_t()
{
    if (saved_)
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

cwd_override_t::cwd_override_t(const std::string& path)
{
    char buffer[PATH_MAX];
    // If the current directory cannot be read, saved_ stays empty and the destructor does not try
    // to go back.
    if (::getcwd(buffer, sizeof buffer)) saved_ = buffer;
    EXPECT_EQ(::chdir(path.c_str()), 0) << path;
}

cwd_override_t::~cwd_override_t()
{
    if (!saved_.empty()) {
        EXPECT_EQ(::chdir(saved_.c_str()), 0);
    }
}

void write_script(const std::string& path, const std::string& body)
{
    write_file(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
}

void set_file_time(const std::string& path, long seconds)
{
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = seconds;
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

std::string built_program_path(const char* name)
{
    const char* bin = std::getenv("ZX_BIN_DIR");
    // An empty variable counts as unset.
    if (bin && *bin) return std::string(bin) + "/" + name;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

int run_built_program(const char* name, const std::vector<std::string>& arguments, const std::string& error_file,
                      std::string* errors)
{
    std::vector<std::string> words = {built_program_path(name)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into words, which must not grow or change from here until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 2 in the child only; the test program's own standard error is
    // unaffected.
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    *errors = read_file(error_file);
    // A child ended by a signal has no exit status and gives -1, though its error text has been
    // read by then.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zelvo::test
