/*
 * Runs a program with each output stream on its own pipe and gathers the texts while it runs. run
 * makes the pipes, builds the argument vector and starts the child, then repeats three steps: ask
 * whether the child has ended, wait briefly for output, drain both pipes. A last drain after the
 * loop fetches what was written just before the end. The open flag of each reader decides whether
 * its pipe is still waited on, and every way out of run closes both readers while the texts stay
 * readable.
 */
#include "zxcore/convert/child_process.h"

#include "platform/os/os_process.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

constexpr size_t READ_PIECE = 4096;
// How long one wait for output lasts before the child's end is asked again (a child that
// hands its pipes to a process of its own ends before the pipes do).
constexpr int WAIT_MS = 50;

}  // namespace

run_process_t::~run_process_t()
{
    close(&out);
    close(&err);
}

bool run_process_t::set_command(const string& value)
{
    return command.assign(value);
}

bool run_process_t::add_parameter(const string& parameter)
{
    string_dyn_t* entry = parameters.append();
    if (!entry) return false;
    if (entry->assign(parameter)) return true;
    // The entry is already in the list when its text fails to be stored, so it is taken off again
    // and a later run does not pass a half-made argument.
    parameters.remove(parameters.count - 1);
    return false;
}

void run_process_t::close(reader_t* reader)
{
    os_pipe_close(reader->pipe);
    reader->pipe = nullptr;
    reader->open = false;
}

void run_process_t::drain(reader_t* reader)
{
    if (!reader->open) return;
    char piece[READ_PIECE + 1];
    for (;;) {
        const int64_t n = os_pipe_read(reader->pipe, piece, READ_PIECE);
        // Empty is only a pause: the reader stays open and a later call goes on from here.
        if (n == OS_PIPE_EMPTY) return;
        if (n <= 0) {
            // At its end or broken: nothing more will come through.
            os_pipe_close_read(reader->pipe);
            reader->open = false;
            return;
        }
        // The buffer has one byte more than a read may fill, so the terminator fits even when n is
        // 4096.
        piece[n] = '\0';
        reader->text.append(string(piece));
    }
}

bool run_process_t::run()
{
    close(&out);
    close(&err);
    out.text.assign(string::EMPTY);
    err.text.assign(string::EMPTY);
    exit_code = -1;

    out.pipe = os_pipe_open();
    err.pipe = os_pipe_open();
    if (!out.pipe || !err.pipe) {
        error("[process] cannot create the pipes for '%s'", command.c_str());
        close(&out);
        close(&err);
        return false;
    }
    out.open = err.open = true;

    // Two slots more than parameters, for the program in front and the null at the end: 3
    // parameters take 5 pointers.
    const char** argv = static_cast<const char**>(zx_alloc_vector((parameters.count + 2) * sizeof(char*)));
    if (!argv) {
        error("[process] no memory to start '%s'", command.c_str());
        close(&out);
        close(&err);
        return false;
    }
    argv[0] = command.c_str();
    for (unsigned i = 0; i < parameters.count; ++i) argv[i + 1] = parameters[i].c_str();
    argv[parameters.count + 1] = nullptr;

    os_process_io_t io;
    io.null_stdin = true;
    io.stdout_pipe = out.pipe;
    io.stderr_pipe = err.pipe;
    int error_number = 0;
    os_process_t* child = os_process_start(command.c_str(), argv, true, &io, &error_number);
    zx_free_vector(argv);
    if (!child) {
        error("[process] cannot start '%s': %s", command.c_str(), v_strerror(error_number));
        close(&out);
        close(&err);
        return false;
    }
    // Only the child writes now, so the pipes end when it does.
    os_pipe_close_write(out.pipe);
    os_pipe_close_write(err.pipe);

    int32_t code = -1;
    bool asked = false;
    for (;;) {
        bool ended = false;
        if (!os_process_poll(child, &ended, &code)) break;  // cannot be asked: code stays -1
        if (ended) {
            asked = true;
            break;
        }
        const os_pipe_t* waiting[2];
        unsigned n = 0;
        if (out.open) waiting[n++] = out.pipe;
        if (err.open) waiting[n++] = err.pipe;
        // Both streams have ended but the child still runs, so no output is left to wait for and a
        // blocking wait fetches the code.
        if (n == 0) {
            asked = os_process_wait(child, &code);
            break;
        }
        os_pipe_wait_readable(waiting, n, WAIT_MS);
        drain(&out);
        drain(&err);
    }
    os_process_close(child);
    exit_code = asked ? code : -1;
    // The child may have written between the last drain and its end. drain returns on an empty
    // pipe, so a process that inherited the pipes and keeps them open does not hold up the run.
    drain(&out);
    drain(&err);
    close(&out);
    close(&err);
    return true;
}

}  // namespace zelvo
