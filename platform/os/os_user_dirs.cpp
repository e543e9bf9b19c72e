/*
 * Builds the documents and temporary folder paths from the environment and, for the documents
 * folder and the program's own temporary one, makes sure a directory stands there. Given a usable
 * buffer, each public function empties it first and leaves it empty on failure, so a false answer
 * comes with an empty string. os_program_temp_dir builds on os_temp_dir, and on os_program_path
 * when it gets no name.
 */
#include "platform/os/os_user_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/os_system.h"

namespace zelvo {

namespace {

// Writes text into buffer without trailing slashes (a lone "/" stays); false, with buffer
// emptied, when it does not fit.
bool put_path(char* buffer, size_t size, const char* first, const char* second)
{
    const int n = std::snprintf(buffer, size, "%s%s", first, second);
    // The length is tested before slashes are dropped, so a path that would fit only without them
    // is refused.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = '\0';
        return false;
    }
    size_t length = static_cast<size_t>(n);
    while (length > 1 && buffer[length - 1] == '/') buffer[--length] = '\0';
    return true;
}

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    return value && *value ? value : nullptr;
}

// Creates the directory and its missing parents; true when it is a directory afterwards.
bool make_directories(char* path)
{
    struct stat st;
    if (::stat(path, &st) == 0) return S_ISDIR(st.st_mode);
    // Cuts the path at each later slash to make one parent at a time: "/home/a/Documents" makes
    // "/home", "/home/a", then the whole path after the loop. Starting at path + 1 skips the root.
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        const bool made = ::mkdir(path, 0777) == 0 || errno == EEXIST;
        *p = '/';
        if (!made) return false;
    }
    if (::mkdir(path, 0777) != 0 && errno != EEXIST) return false;
    // EEXIST also comes from a plain file of that name, so the final stat decides.
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool os_documents_dir(char* buffer, size_t size)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    bool fits;
    if (const char* documents = variable("XDG_DOCUMENTS_DIR")) {
        fits = put_path(buffer, size, documents, "");
    } else if (const char* home = variable("HOME")) {
        fits = put_path(buffer, size, home, std::strcmp(home, "/") == 0 ? "Documents" : "/Documents");
    } else {
        return false;
    }
    if (!fits) return false;
    if (!make_directories(buffer)) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool os_temp_dir(char* buffer, size_t size)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    const char* temp = variable("TMPDIR");
    return put_path(buffer, size, temp ? temp : "/tmp", "");
}

bool os_program_temp_dir(char* buffer, size_t size, const char* name)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    // Declared outside the block below because name may point into it until the path is built.
    char program[4096];
    if (!name || !*name) {
        if (!os_program_path(program, sizeof program)) return false;
        const char* slash = std::strrchr(program, '/');
        name = slash ? slash + 1 : program;
        if (!*name) return false;
    }
    if (std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    char base[4096];
    if (!os_temp_dir(base, sizeof base)) return false;
    // With base "/tmp", name "game" and user id 1000 this gives "/tmp/game-1000".
    const int n = std::snprintf(buffer, size, "%s%s%s-%u", base, std::strcmp(base, "/") == 0 ? "" : "/",
                                name, static_cast<unsigned>(::getuid()));
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = '\0';
        return false;
    }
    if (::mkdir(buffer, 0700) != 0 && errno != EEXIST) {
        buffer[0] = '\0';
        return false;
    }
    // The name is predictable: whatever stands there must be our own directory.
    struct stat st;
    if (::lstat(buffer, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace zelvo
