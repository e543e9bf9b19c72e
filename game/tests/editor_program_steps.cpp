/*
 * Runs the editor as a separate program on scripted input and reads back what it logged. Both run
 * functions write the events and dialog answers into the work folder, pass their paths by argument
 * and environment, expect exit code 0 and return the text of run.log. The remaining helpers work
 * on that outcome: one checks a saved window picture against the size in the log, the others pick
 * dialog contents and save questions out of log lines. A separate guard object holds a lock for
 * its lifetime and removes its map files at the end.
 */
#include "game/tests/editor_program_steps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"

namespace zelvo {

// The process id in the name keeps runs with the same stem apart. The lock file lies beside the
// "base" folder, not in it, so the destructor can remove that folder while the lock is still held.
native_maps_t::native_maps_t(const std::string& stem)
    : folder_(std::filesystem::path(bin_dir()) / "base" / "map"), name_(stem + "_" + std::to_string(::getpid()))
{
    // Runs side by side share the folder: one that removes it when it finds it empty would
    // take it from under another that has just made it. The lock keeps them one at a time.
    lock_ = ::open((std::filesystem::path(bin_dir()) / "native_maps.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_ >= 0) {
        // A signal can interrupt the wait, so only EINTR is tried again; any other error ends the
        // loop.
        while (::flock(lock_, LOCK_EX) != 0 && errno == EINTR) {}
    }
}

native_maps_t::~native_maps_t()
{
    // Errors are ignored because a run may not have made all of these files. Files go before their
    // folders, inner before outer: remove takes a folder only when it is empty, so one holding
    // anything else stays.
    std::error_code ignored;
    std::filesystem::remove(path(), ignored);
    std::filesystem::remove(path() + ".bak", ignored);
    std::filesystem::remove(folder_ / (name_ + ".bak"), ignored);
    std::filesystem::remove(folder_, ignored);
    std::filesystem::remove(folder_.parent_path(), ignored);
    // Closing the descriptor gives up the lock, so it comes after the last removal.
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
    // The map arguments must directly follow "-edit", ahead of "-lenv" and its settings.
    arguments.insert(arguments.end(), map_arguments.begin(), map_arguments.end());
    for (const char* value : {"-lenv", "r_driver=testgfx", "r_device=testdev"}) arguments.push_back(value);
    arguments.push_back("tp_file=" + work.path() + "/script.cfg");
    run_environment_t environment = headless_game_environment(work.path(), documents.path());
    environment.emplace_back("ZELVOX_DIALOG_SCRIPT", work.path() + "/dialogs.txt");
    EXPECT_EQ(run_zelvox(arguments, work.path(), environment), 0);
    return read_file(log_path);
}

// Returns an empty string, with nothing written or run, when the virtual display does not start. A
// caller that passes documents chooses the folder the run uses; null gives it a temporary one.
std::string run_captured_editor(temp_folder_t& work, const std::string& events, const std::string& dialogs,
                                const temp_folder_t* documents)
{
    xvfb_display_t display;
    if (!display.is_running()) return "";
    temp_folder_t own_documents;
    const std::string& documents_path = documents ? documents->path() : own_documents.path();
    work.write("script.cfg", events);
    work.write("dialogs.txt", dialogs);
    const std::string log_path = work.path() + "/run.log";
    run_environment_t environment = windowed_game_environment(display.display(), work.path(), documents_path);
    environment.emplace_back("ZELVOX_DIALOG_SCRIPT", work.path() + "/dialogs.txt");
    environment.emplace_back("ZELVOX_DIALOG_CAPTURE", work.path() + "/pictures");
    // GTK and its font libraries keep what they made for the process's life: the leak
    // check takes their suppressions beside those of the windowed runs.
    work.write("lsan.supp", read_file(source_path("platform/os/testing/lsan_system_libraries.supp")) +
                                read_file(source_path("platform/dialog/tests/dlg_gtk_lsan.supp")));
    // Only an LSAN_OPTIONS entry already in the environment is redirected to the joined
    // suppressions; none is added.
    for (auto& [name, value] : environment)
        if (name == "LSAN_OPTIONS") value = "suppressions=" + work.path() + "/lsan.supp:fast_unwind_on_malloc=0";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "dinputin", "dsoundout", "testplug", "-exec", "game",
                          "-edit", "-lenv", "r_fullscreen=0", "r_mode=512x384x32x0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), environment),
              0);
    return read_file(log_path);
}

void expect_window_picture(const temp_folder_t& work, const std::string& log, const std::string& name)
{
    SCOPED_TRACE(name);
    const std::string path = work.path() + "/pictures/" + name + "-1.png";
    int width = 0, height = 0;
    for (const std::string& text : log_texts(log)) {
        // The 8 skips "(window " itself, so "(window 640 x 480" yields 640 and 480. If several
        // lines match, the last one counts.
        const size_t at = text.find("[dlg] picture saved as " + path + " (window ");
        if (at != std::string::npos) std::sscanf(text.c_str() + text.find("(window ") + 8, "%d x %d", &width, &height);
    }
    ASSERT_GT(width, 0) << "no picture logged: " << log;
    const test_png_t shot = test_png_load(path);
    ASSERT_TRUE(shot.ok) << shot.failure;
    EXPECT_EQ(int(shot.width), width);
    EXPECT_EQ(int(shot.height), height);
    EXPECT_GT(shot.width, 100u);
    EXPECT_GT(shot.height, 50u);
    bool is_varied = false;
    // Compares each byte with the same channel of the first pixel: with 4 channels, byte 9 is held
    // against byte 1. One difference is enough.
    for (size_t i = shot.channels; i < shot.pixels.size() && !is_varied; ++i)
        is_varied = shot.pixels[i] != shot.pixels[i % shot.channels];
    EXPECT_TRUE(is_varied) << "not of one colour";
}

// Openings count from 1. The result is empty when the dialog opened fewer than n times.
std::vector<std::string> shown_at_opening(const std::vector<std::string>& texts, int id, int n)
{
    const std::string opened = "[dlg] dialog " + std::to_string(id) + " \"";
    std::vector<std::string> shown;
    int openings = 0;
    bool is_inside = false;
    for (const std::string& text : texts) {
        if (is_inside && text.find("[dlg]   ") == std::string::npos) break;
        if (is_inside) shown.push_back(text);
        // The count rises only on lines that pass both searches. The flag is set after the push
        // above, so the opening line itself is not collected.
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
