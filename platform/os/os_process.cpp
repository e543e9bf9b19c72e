/*
 * Starts children with posix_spawn, collects their exit codes and reads their output through
 * pipes. After os_process_start the parent has to close its own copy of a pipe's write end,
 * because os_pipe_read reports the end only once no writer is left. A pid or descriptor of -1
 * marks what is already waited for or closed, so that later calls do not act on a number the
 * system may have given out again.
 */
#include "platform/os/os_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

extern char** environ;

namespace zelvo {

struct os_process {
    int32_t pid = -1;  // -1: no child (already waited for)
};

struct os_pipe {
    int read_fd = -1;   // -1: closed
    int write_fd = -1;  // -1: closed
};

namespace {

int32_t exit_code_of(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void close_fd(int* fd)
{
    if (*fd < 0) return;
    ::close(*fd);
    *fd = -1;
}

// The write end of a pipe handed to the child, -1 for none; *result becomes EBADF when
// the end is closed.
int write_end(const os_pipe_t* pipe, int* result)
{
    if (!pipe) return -1;
    // Keeps an earlier error, so the first closed pipe decides.
    if (pipe->write_fd < 0 && *result == 0) *result = EBADF;
    return pipe->write_fd;
}

}  // namespace

os_process_t* os_process_start(const char* program, const char* const* argv, bool search_path,
                               const os_process_io_t* io, int* error_number)
{
    if (error_number) *error_number = 0;
    if (!program || !*program || !argv || !argv[0]) {
        if (error_number) *error_number = EINVAL;
        return nullptr;
    }
    int result = 0;
    const int stdout_fd = io ? write_end(io->stdout_pipe, &result) : -1;
    const int stderr_fd = io ? write_end(io->stderr_pipe, &result) : -1;
    // Allocated before the spawn, so running out of memory cannot leave a started child without a
    // handle.
    os_process_t* process = result == 0 ? new (std::nothrow) os_process : nullptr;
    if (!process) {
        if (error_number) *error_number = result != 0 ? result : ENOMEM;
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    result = posix_spawn_file_actions_init(&actions);
    if (result != 0) {
        delete process;
        if (error_number) *error_number = result;
        return nullptr;
    }
    if (io && io->null_stdin)
        result = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the target, so the child keeps exactly these.
    if (result == 0 && stdout_fd >= 0) result = posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    // Both streams may name the same pipe; their output then arrives mixed in one.
    if (result == 0 && stderr_fd >= 0) result = posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
    pid_t pid = -1;
    if (result == 0) {
        char* const* args = const_cast<char* const*>(argv);
        // The spawn calls return their error number instead of setting errno, as do the file
        // action calls, so one result carries the first failure to the check below.
        result = search_path ? posix_spawnp(&pid, program, &actions, nullptr, args, environ)
                             : posix_spawn(&pid, program, &actions, nullptr, args, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        delete process;
        if (error_number) *error_number = result;
        return nullptr;
    }
    process->pid = static_cast<int32_t>(pid);
    return process;
}

bool os_process_wait(os_process_t* process, int32_t* exit_code)
{
    if (!process || process->pid <= 0) return false;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(static_cast<pid_t>(process->pid), &status, 0);
    } while (result < 0 && errno == EINTR);
    // Cleared on failure too, so a second wait returns false at once.
    process->pid = -1;
    if (result < 0) return false;
    if (exit_code) *exit_code = exit_code_of(status);
    return true;
}

bool os_process_poll(os_process_t* process, bool* ended, int32_t* exit_code)
{
    if (ended) *ended = false;
    if (!process || process->pid <= 0) return false;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(static_cast<pid_t>(process->pid), &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        process->pid = -1;
        return false;
    }
    // With WNOHANG, 0 means the child still runs: the call succeeds, *ended stays false and the
    // pid is kept.
    if (result == 0) return true;
    process->pid = -1;
    if (ended) *ended = true;
    if (exit_code) *exit_code = exit_code_of(status);
    return true;
}

void os_process_close(os_process_t* process)
{
    delete process;
}

os_pipe_t* os_pipe_open()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    // Only the read end becomes non-blocking. Passing O_NONBLOCK to pipe2 would set it on both
    // ends, and the child would get an output stream that can refuse writes.
    const int flags = ::fcntl(fds[0], F_GETFL);
    os_pipe_t* pipe = nullptr;
    if (flags >= 0 && ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) == 0) pipe = new (std::nothrow) os_pipe;
    // Reached by a failed fcntl and a failed allocation alike; no handle owns the descriptors yet,
    // so they are closed here.
    if (!pipe) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    pipe->read_fd = fds[0];
    pipe->write_fd = fds[1];
    return pipe;
}

void os_pipe_close_read(os_pipe_t* pipe)
{
    if (pipe) close_fd(&pipe->read_fd);
}

void os_pipe_close_write(os_pipe_t* pipe)
{
    if (pipe) close_fd(&pipe->write_fd);
}

void os_pipe_close(os_pipe_t* pipe)
{
    if (!pipe) return;
    close_fd(&pipe->read_fd);
    close_fd(&pipe->write_fd);
    delete pipe;
}

int64_t os_pipe_read(os_pipe_t* pipe, void* buffer, size_t size)
{
    if (!pipe || pipe->read_fd < 0 || !buffer) return OS_PIPE_FAILED;
    // A read of 0 bytes would return 0, which below means the end of the pipe.
    if (size == 0) return OS_PIPE_EMPTY;
    for (;;) {
        const ssize_t n = ::read(pipe->read_fd, buffer, size);
        if (n > 0) return static_cast<int64_t>(n);
        if (n == 0) return OS_PIPE_END;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return OS_PIPE_EMPTY;
        return OS_PIPE_FAILED;
    }
}

int os_pipe_wait_readable(const os_pipe_t* const* pipes, unsigned count, int timeout_ms)
{
    constexpr unsigned MAX_WAIT = 16;
    if (!pipes || count == 0 || count > MAX_WAIT) return -1;
    struct pollfd fds[MAX_WAIT];
    for (unsigned i = 0; i < count; ++i) {
        // poll skips negative descriptors, so a closed end would never become ready and is refused
        // here.
        if (!pipes[i] || pipes[i]->read_fd < 0) return -1;
        fds[i].fd = pipes[i]->read_fd;
        fds[i].events = POLLIN;
        fds[i].revents = 0;
    }
    for (;;) {
        const int ready = ::poll(fds, count, timeout_ms);
        // poll also counts an end whose writers have all closed, though only POLLIN was asked for;
        // the next read then gives OS_PIPE_END.
        if (ready >= 0) return ready;
        if (errno != EINTR) return -1;
    }
}

}  // namespace zelvo
