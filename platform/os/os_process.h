// Child processes and the pipes that carry their output.
//
// A child is started from a program path and an argument vector, never through a shell:
// every argument reaches the child as it was given, blanks and quotes included. The
// parent may connect the child's standard output and error to pipes, then read them
// without blocking and wait for the child's end and exit code. Every descriptor the
// parent opens here is closed on exec, so children inherit only what they are handed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// A started child. Made by os_process_start and released by os_process_close; waiting for
// the child's end (os_process_wait, or os_process_poll reporting the end) leaves the
// handle without a child.
typedef struct os_process os_process_t;

// An anonymous pipe: the read end stays with the parent and does not block, the write end
// is handed to a child. Both ends are closed on exec. Made by os_pipe_open and released by
// os_pipe_close.
typedef struct os_pipe os_pipe_t;

// How the child's standard streams are connected.
struct os_process_io_t {
    bool null_stdin = false;          // standard input from /dev/null instead of the parent's
    os_pipe_t* stdout_pipe = nullptr;  // pipe whose write end becomes standard output; null: the parent's
    os_pipe_t* stderr_pipe = nullptr;  // pipe whose write end becomes standard error; null: the parent's
};

// Starts the program with argv (argv[0] the program's name, the list ended by null). With
// search_path a program name without "/" is looked up in PATH; otherwise the path is used
// as it is, relative to the current directory. io may be null (the parent's streams).
// Null when the child could not be started (program missing or not executable, a pipe
// end already closed, no resources), with *error_number (may be null) set to the
// system's error number; 0 there on success.
os_process_t* os_process_start(const char* program, const char* const* argv, bool search_path,
                               const os_process_io_t* io, int* error_number);

// Waits without time-out for the child's end. exit_code receives the child's exit status,
// or 128 plus the signal number when a signal ended it. False when there is no child (null,
// or already waited for) or it cannot be waited for. The child is released either way.
bool os_process_wait(os_process_t* process, int32_t* exit_code);

// Asks without waiting whether the child has ended; when it has, *ended is true, the exit
// code is set as by os_process_wait and the child is released. False when there is no
// child or it cannot be asked (the child is then released).
bool os_process_poll(os_process_t* process, bool* ended, int32_t* exit_code);

// Releases the handle; null is ignored. A child not waited for runs on unwaited.
void os_process_close(os_process_t* process);

// Opens a pipe; null when the system refuses.
os_pipe_t* os_pipe_open();
// Closes one end; a closed end (or a null pipe) is ignored.
void os_pipe_close_read(os_pipe_t* pipe);
void os_pipe_close_write(os_pipe_t* pipe);
// Closes what is still open and releases the pipe; null is ignored.
void os_pipe_close(os_pipe_t* pipe);

// The result of os_pipe_read other than a byte count.
inline constexpr int64_t OS_PIPE_END = 0;            // every writer has closed the pipe
inline constexpr int64_t OS_PIPE_EMPTY = -1;         // nothing to read now; more may come
inline constexpr int64_t OS_PIPE_FAILED = -2;        // the read failed (also: null pipe, closed read end)

// Reads at most size bytes that are available now, without blocking: the number of bytes
// read, or one of the three results above.
int64_t os_pipe_read(os_pipe_t* pipe, void* buffer, size_t size);

// Waits until one of the count read ends has bytes or has reached its end, or until
// timeout_ms milliseconds passed (-1: no time-out). The number of ready ends, 0 on
// time-out, -1 on failure (also a null pipe or a closed read end among them).
int os_pipe_wait_readable(const os_pipe_t* const* pipes, unsigned count, int timeout_ms);

}  // namespace zelvo
