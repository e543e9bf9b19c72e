/*
 * Starts the built zelvox in a child process with a chosen folder, environment and error output,
 * and turns the way it ended into a number for the tests. The public run and start calls go
 * through one spawning function; they differ in whether they wait and in whether they return the
 * exit status or the raw wait status. Alongside are the environments for runs with and without a
 * window, and helpers that read files and take log lines apart.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelvo {

// An empty ZX_BIN_DIR counts as unset. Otherwise the folder comes from the running test program's
// own path: "/out/bin/tests" gives "/out/bin".
std::string bin_dir()
{
    const char* dir = std::getenv("ZX_BIN_DIR");
    if (dir && *dir) return dir;
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    // readlink writes no terminating zero, so the string is built from the returned length.
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives "", just as an empty
// one does; file_exists tells the two apart.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

namespace {

// Starts zelvox with its standard error in error_path when one is given: its process id, or -1.
int spawn_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
                 const std::vector<std::pair<std::string, std::string>>& environment, const std::string& error_path)
{
    const std::string program = bin_dir() + "/zelvox";
    // The entries point into `program` and `arguments`, which both outlive the execv. The list
    // must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    bool is_documents_given = false;
    for (const auto& entry : environment) is_documents_given |= entry.first == "XDG_DOCUMENTS_DIR";
    const std::string documents = working_dir + "/documents";
    const pid_t child = fork();
    if (child == 0) {
        // A run never writes into the user's own documents folder.
        if (!is_documents_given) setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        // Applied after the default above, each replacing an inherited value; if a name comes
        // twice, the later entry wins.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // From here on the child leaves through _exit, which skips the exit handlers and buffered
        // output copied from the test program. The statuses tell the failed step: 126 the folder,
        // 125 the error file, 127 the start itself.
        if (chdir(working_dir.c_str()) != 0) _exit(126);
        if (!error_path.empty()) {
            // Opened after the chdir, so a relative `error_path` is taken from the working
            // directory.
            const int errors = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errors < 0 || dup2(errors, STDERR_FILENO) < 0) _exit(125);
            close(errors);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv failed, as it does not return otherwise.
        _exit(127);
    }
    return child < 0 ? -1 : child;
}

// Waits for a started zelvox: its raw wait status, or -1.
int wait_status(int pid)
{
    int status = 0;
    // A failed start must not get to waitpid, where -1 means any child and could take the status
    // of another run.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

}  // namespace

int start_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
                 const std::vector<std::pair<std::string, std::string>>& environment)
{
    return spawn_zelvox(arguments, working_dir, environment, "");
}

int wait_zelvox(int pid)
{
    const int status = wait_status(pid);
    // Ending by a signal gives -1, the same as a failed start; run_zelvox_status keeps the two
    // apart.
    if (status < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int run_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
               const std::vector<std::pair<std::string, std::string>>& environment)
{
    return wait_zelvox(start_zelvox(arguments, working_dir, environment));
}

// Passes no environment, so the documents folder is the one below `working_dir`.
int run_zelvox_status(const std::vector<std::string>& arguments, const std::string& working_dir,
                      const std::string& error_path)
{
    return wait_status(spawn_zelvox(arguments, working_dir, {}, error_path));
}

std::string source_path(const std::string& relative)
{
    const char* source_dir = std::getenv("ZX_SOURCE_DIR");
    return std::string(source_dir ? source_dir : ".") + "/" + relative;
}

run_environment_t headless_game_environment(const std::string& home, const std::string& documents)
{
    // The run's own temporary folder beside its home: runs side by side (the editor's undo
    // steps among them) never share their temporary files.
    return {{"XDG_DOCUMENTS_DIR", documents},
            {"HOME", home},
            {"TMPDIR", home},
            {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"MESA_SHADER_CACHE_DISABLE", "true"}};
}

run_environment_t windowed_game_environment(const std::string& display, const std::string& home,
                                            const std::string& documents)
{
    const std::string suppressions = source_path("platform/os/testing/lsan_system_libraries.supp");
    return {{"DISPLAY", display},
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ZELVOX_OS_FOCUS", "synthetic"},
            {"XDG_DOCUMENTS_DIR", documents},
            {"HOME", home},
            {"TMPDIR", home},
            {"MESA_SHADER_CACHE_DISABLE", "true"},
            // Mesa's rasteriser without its JIT: registering a compiled shader's unwind
            // tables allocates inside the unwinder's lock, where the full unwinding of the
            // leak check then waits for ever.
            {"GALLIUM_DRIVER", "softpipe"},
            {"LSAN_OPTIONS", "suppressions=" + suppressions + ":fast_unwind_on_malloc=0"}};
}

// "10:15 : [mem] a : b" gives "[mem] a : b", as only the first " : " is cut at. A line without one
// is kept whole and an empty line stays as an empty text, so the texts match the log line by line.
std::vector<std::string> log_texts(const std::string& log)
{
    std::vector<std::string> texts;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t at = line.find(" : ");
        texts.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    return texts;
}

// Counts texts, not occurrences: a text that holds `part` twice counts once.
size_t count_texts(const std::vector<std::string>& texts, const std::string& part)
{
    return size_t(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& text) { return text.find(part) != std::string::npos; }));
}

}  // namespace zelvo
