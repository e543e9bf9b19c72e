#include "game/tests/editor_program_steps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"

namespace zelvo {

native_maps_t::native_maps_t(const std::string& stem)
    : folder_(std::filesystem::path(bin_dir()) / "base" / "map"), name_(stem + "_" + std::to_string(::getpid()))
{
    // Runs side by side share the folder: one that removes it when it finds it empty would
    // take it from under another that has just made it. The lock keeps them one at a time.
    lock_ = ::open((std::filesystem::path(bin_dir()) / "native_maps.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_ >= 0) {
        while (::flock(lock_, LOCK_EX) != 0 && errno == EINTR) {}
    }
}

native_maps_t::~native_maps_t()
{
    std::error_code ignored;
    std::filesystem::remove(path(), ignored);
    std::filesystem::remove(path() + ".bak", ignored);
    std::filesystem::remove(folder_ / (name_ + ".bak"), ignored);
    std::filesystem::remove(folder_, ignored);
    std::filesystem::remove(folder_.parent_path(), ignored);
    if (lock_ >= 0) ::close(lock_);
}

std::string run_scripted_editor(temp_folder_t& work, const std::string& events, const std::string& dialogs,
                                const std::vector<std::string>& map_arguments)
{
    temp_folder_t documents;
    work.write("script.cfg", events);
    work.write("dialogs.txt", dialogs);
    const std::string log_path = work.path() + "/run.log";
    std::vector<std::string> arguments = {"-log", log_path, "-load", "testgfx", "testplug", "-exec", "game", "-edit"};
    arguments.insert(arguments.end(), map_arguments.begin(), map_arguments.end());
    for (const char* value : {"-lenv", "r_driver=testgfx", "r_device=testdev"}) arguments.push_back(value);
    arguments.push_back("tp_file=" + work.path() + "/script.cfg");
    run_environment_t environment = headless_game_environment(work.path(), documents.path());
    environment.emplace_back("ZELVOX_DIALOG_SCRIPT", work.path() + "/dialogs.txt");
    EXPECT_EQ(run_zelvox(arguments, work.path(), environment), 0);
    return read_file(log_path);
}

std::vector<std::string> shown_at_opening(const std::vector<std::string>& texts, int id, int n)
{
    const std::string opened = "[dlg] dialog " + std::to_string(id) + " \"";
    std::vector<std::string> shown;
    int openings = 0;
    bool is_inside = false;
    for (const std::string& text : texts) {
        if (is_inside && text.find("[dlg]   ") == std::string::npos) break;
        if (is_inside) shown.push_back(text);
        if (text.find(opened) != std::string::npos && text.find("\" opened") != std::string::npos && ++openings == n)
            is_inside = true;
    }
    return shown;
}

size_t count_save_questions(const std::vector<std::string>& texts)
{
    size_t asked = 0;
    for (const std::string& text : texts)
        asked +=
            text.starts_with("[dlg] message box") && text.ends_with("(question): Do you want to save current map ?");
    return asked;
}

}  // namespace zelvo
