// Running a child process and collecting its output.
//
// `run_process_t` starts a program with a list of parameters, collects everything the
// child writes to its standard output and standard error, and waits for its end and exit
// code. The parameters reach the child as separate arguments, never through a shell, so
// blanks and quotes in them need no escaping. The child's standard input is empty.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// The platform's pipe (platform/os/os_process.h), known here by name only.
typedef struct os_pipe os_pipe_t;

// One run of a child process at a time, with the texts of the last run. Owned by whoever
// runs it; the destructor closes what is still open.
class run_process_t {
public:
    run_process_t() = default;
    ~run_process_t();
    run_process_t(const run_process_t&) = delete;
    run_process_t& operator=(const run_process_t&) = delete;

    // The program: a path, or a name looked up in PATH. False when it could not be stored.
    bool set_command(const string& command);
    // Appends one parameter; false when it could not be stored.
    bool add_parameter(const string& parameter);
    // Starts the program, collects both streams until the child has ended and both are
    // drained, and records the exit code. False only when the child could not be started
    // (a pipe that cannot be made, a program that cannot be run), with a "[process]"
    // error; the texts are then empty and the exit code -1.
    bool run();
    // The exit code of the last run (128 plus the signal number when a signal ended it);
    // -1 before a run has ended.
    int32_t get_result() const { return exit_code; }
    const string& get_stdout() const { return out.text; }
    const string& get_stderr() const { return err.text; }

private:
    // One pipe from the child and what came through it.
    struct reader_t {
        os_pipe_t* pipe = nullptr;  // null while closed
        bool open = false;  // the read end may still give bytes
        string_dyn_t text;
    };

    // Appends everything the pipe holds now; marks the reader closed at the pipe's end or
    // on a failed read.
    static void drain(reader_t* reader);
    static void close(reader_t* reader);

    string_dyn_t command;
    array_dyn_t<string_dyn_t> parameters;
    reader_t out;
    reader_t err;
    int32_t exit_code = -1;
};

}  // namespace zelvo
