/*
 * Checks a web address and starts xdg-open on it without waiting for it to end. os_web_link_open
 * tests the link, then the headless state, then spawns; a started process id goes into the list
 * held by children. os_web_link_reap_children has to be called from time to time to collect ended
 * openers and shorten that list.
 */
#include "platform/os/os_web_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os_log.h"
#include "platform/os/os_window.h"

extern char** environ;

namespace zelvo {

namespace {

std::vector<pid_t>& children()
{
    static std::vector<pid_t> pids;
    return pids;
}

bool has_web_scheme(const char* url, size_t* scheme_length)
{
    for (const char* scheme : {"http://", "https://"}) {
        const size_t length = std::strlen(scheme);
        if (strncasecmp(url, scheme, length) == 0) {
            *scheme_length = length;
            return true;
        }
    }
    return false;
}

// The link for the log: control bytes shown as '?', so a refused link cannot forge lines.
std::string printable(const char* url)
{
    std::string text(url);
    for (char& c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

// argument is a writable copy because argv takes char*, and it outlives the spawn call.
// posix_spawnp returns its error number directly instead of through errno, hence the output
// parameter.
bool spawn_opener(const char* url, pid_t* pid, int* error_number)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    char program[] = "xdg-open";
    std::string argument(url);
    char* const argv[] = {program, argument.data(), nullptr};
    *error_number = posix_spawnp(pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return *error_number == 0;
}

}  // namespace

bool os_web_link_is_acceptable(const char* url)
{
    size_t scheme_length = 0;
    if (!url || !has_web_scheme(url, &scheme_length) || url[scheme_length] == '\0') return false;
    for (const char* c = url; *c; ++c) {
        // Unsigned, so that bytes from 0x80 up are not taken as negative and refused as blanks
        // where char is signed.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool os_web_link_open(const char* url)
{
    if (!os_web_link_is_acceptable(url)) {
        os_log(OS_LOG_ERROR, "[sys] web link refused (only http:// and https:// without blanks): '%s'",
               printable(url ? url : "").c_str());
        return false;
    }
    if (os_video_is_headless()) {
        os_log(OS_LOG_WARNING, "[sys] web link not opened, nothing is shown here: '%s'", url);
        return false;
    }
    pid_t pid = -1;
    int error_number = 0;
    if (!spawn_opener(url, &pid, &error_number)) {
        os_log(OS_LOG_ERROR, "[sys] can not start xdg-open for the web link '%s': %s", url,
               std::strerror(error_number));
        return false;
    }
    // Kept so that waitpid can collect the child later; until then an ended one stays as a zombie.
    children().push_back(pid);
    return true;
}

void os_web_link_reap_children()
{
    std::vector<pid_t>& pids = children();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  // waitpid answers 0 while the opener runs, which keeps its
                                  // entry. ECHILD means there is no such child left to wait for,
                                  // so the entry goes too.
                                  const pid_t result = waitpid(pid, nullptr, WNOHANG);
                                  return result == pid || (result < 0 && errno == ECHILD);
                              }),
               pids.end());
}

}  // namespace zelvo
