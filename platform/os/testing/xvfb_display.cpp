/*
 * Starts an Xvfb server as a child process and learns its display number through a pipe: the child
 * inherits the write end, and the constructor reads up to the newline. The destructor stops the
 * child and reaps it, also when no number came.
 */
#include "platform/os/testing/xvfb_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zelvo {

namespace {

constexpr int START_TIMEOUT_MS = 20000;

// Reads the display number that the server writes once it is ready.
std::string read_display_number(int fd)
{
    std::string number;
    pollfd ready = {fd, POLLIN, 0};
    // The timeout starts anew for each byte.
    while (poll(&ready, 1, START_TIMEOUT_MS) > 0) {
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    return number;
}

}  // namespace

xvfb_display_t::xvfb_display_t(const char* screen)
{
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "no pipe";
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, a child that cannot run Xvfb leaves no writer when it exits,
    // so the read ends at once instead of waiting out the timeout.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        failure_ = "no process";
        return;
    }
    pid_ = child;
    const std::string number = read_display_number(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
}

xvfb_display_t::~xvfb_display_t()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace zelvo
