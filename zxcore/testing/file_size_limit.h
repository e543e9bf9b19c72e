// A full disk for tests.
//
// While a file_size_limit_t lives, the process may not make any file longer than the
// given number of bytes (RLIMIT_FSIZE): a write past the limit fails as it would on a full
// disk, with the signal the system sends for it ignored. Files that are already longer
// stay as they are. The old limit and signal action come back at destruction.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace zelvo::test {

class file_size_limit_t {
public:
    explicit file_size_limit_t(uint64_t bytes)
    {
        saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        is_set_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        rlimit small = saved_;
        small.rlim_cur = bytes;
        is_set_ = is_set_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~file_size_limit_t()
    {
        if (is_set_) setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_handler_);
    }
    file_size_limit_t(const file_size_limit_t&) = delete;
    file_size_limit_t& operator=(const file_size_limit_t&) = delete;

    // Whether the limit is in force.
    bool is_set() const { return is_set_; }

private:
    rlimit saved_{};
    sighandler_t saved_handler_ = SIG_DFL;
    bool is_set_ = false;
};

}  // namespace zelvo::test
