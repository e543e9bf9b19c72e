#include "zxcore/testing/process_env.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "zxcore/testing/temp_dir.h"

namespace zelvo::test {

env_override_t::env_override_t(const char* name, const char* value) : name_(name)
{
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

}  // namespace zelvo::test
