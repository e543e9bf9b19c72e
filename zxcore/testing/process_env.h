// Process state changed for one test and restored after it (environment variables, the
// working directory), small executable scripts and file times.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvo::test {

// Sets (or, with a null value, removes) an environment variable and restores it.
class env_override_t {
public:
    env_override_t(const char* name, const char* value);
    ~env_override_t();
    env_override_t(const env_override_t&) = delete;
    env_override_t& operator=(const env_override_t&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Makes the directory the working directory and goes back at destruction.
class cwd_override_t {
public:
    explicit cwd_override_t(const std::string& path);
    ~cwd_override_t();
    cwd_override_t(const cwd_override_t&) = delete;
    cwd_override_t& operator=(const cwd_override_t&) = delete;

private:
    std::string saved_;
};

// Writes a shell script (the text after "#!/bin/sh\n") and makes it executable.
void write_script(const std::string& path, const std::string& body);

// Sets the modification time of a native file, seconds since 1970.
void set_file_time(const std::string& path, long seconds);

// The path of a program of the build: $ZX_BIN_DIR/name, else the one beside the running
// test program (every program lands in the one output folder).
std::string built_program_path(const char* name);

// Runs that program with the arguments, its standard error written to error_file and read
// into *errors; its exit status, or -1 when it could not start or did not exit.
int run_built_program(const char* name, const std::vector<std::string>& arguments, const std::string& error_file,
                      std::string* errors);

}  // namespace zelvo::test
