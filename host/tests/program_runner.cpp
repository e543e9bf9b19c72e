#include "program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelvo {

std::string bin_dir()
{
    const char* dir = std::getenv("ZX_BIN_DIR");
    if (dir && *dir) return dir;
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int start_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
                 const std::vector<std::pair<std::string, std::string>>& environment)
{
    const std::string program = bin_dir() + "/zelvox";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(working_dir.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child < 0 ? -1 : child;
}

int wait_zelvox(int pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int run_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
               const std::vector<std::pair<std::string, std::string>>& environment)
{
    return wait_zelvox(start_zelvox(arguments, working_dir, environment));
}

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

}  // namespace zelvo
