// The zelvox program's windows, driven through the test plug-in: a rendering window on a
// private X display that SIGTERM closes through "quit", and the same run on SDL's dummy
// driver, where a message box goes to the log.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console_test_util.h"
#include "platform/os/testing/xvfb_display.h"
#include "program_runner.h"

namespace zelvo {
namespace {

// Runs the built program as a child process with the test plug-in loaded and judges it by its exit
// status and the lines of its log. Each test passes a script to arguments(), which writes it into
// the work folder and returns the command line, so the script exists before the program starts.
// has() and wait_for_line() read the log file afresh on each look. One test ends a long run from
// outside with a signal, the other lets a short script run out.
class oswindow_program : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(work_.path().empty());
        ASSERT_TRUE(file_exists(bin_dir() + "/zelvox"));
        ASSERT_TRUE(file_exists(bin_dir() + "/testplug.so"));
        log_path_ = work_.path() + "/run.log";
    }
    std::vector<std::string> arguments(const std::string& script)
    {
        work_.write("script.cfg", script);
        return {"-log", log_path_, "-exec", "testplug", "-lenv", "tp_file=" + work_.path() + "/script.cfg"};
    }
    std::vector<std::string> texts() { return log_texts(read_file(log_path_)); }
    bool has(const std::string& text)
    {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Whether a line of the log begins with the text, waiting up to 60 s for it.
    bool wait_for_line(const std::string& start)
    {
        for (int i = 0; i < 600; ++i) {
            for (const std::string& text : texts()) {
                // A match counts only at position 0, so the caller can wait for the start of a
                // line whose rest, such as a window size, is checked later.
                if (text.rfind(start, 0) == 0) return true;
            }
            // The child is still writing the log, so each pass reads the whole file again; 600
            // passes of 100 ms make the limit.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    temp_folder_t work_;
    std::string log_path_;
};

TEST_F(oswindow_program, sigterm_closes_the_rendering_window_through_quit)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    const char* source_dir = std::getenv("ZX_SOURCE_DIR");
    const std::string suppressions =
        std::string(source_dir ? source_dir : ".") + "/platform/os/testing/lsan_system_libraries.supp";
    // The wait of 1000000 steps keeps the program running, so that the signal ends it and not the
    // end of the script.
    const int pid = start_zelvox(arguments("tp_window 320 240\ntp_wait 1000000\n"), work_.path(),
                                 {{"DISPLAY", display.display()},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"LSAN_OPTIONS", "suppressions=" + suppressions + ":fast_unwind_on_malloc=0"}});
    ASSERT_GT(pid, 0);
    // The answer is kept and asserted only after the signal and the wait, so a window that does
    // not appear cannot leave the child running.
    const bool is_open = wait_for_line("[testplug] window");
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_zelvox(pid), 0);
    ASSERT_TRUE(is_open) << read_file(log_path_);
    EXPECT_TRUE(has("[testplug] window 320 x 240")) << read_file(log_path_);
    EXPECT_TRUE(has("quit"));  // the console line the window procedure ran
    EXPECT_TRUE(has("[testplug] quit"));
    EXPECT_TRUE(has("[testplug] windows closed"));
    EXPECT_FALSE(has("[testplug] tp_wait step 1000000"));
    EXPECT_EQ(texts().back(), "[sys] process shutdown");
}

TEST_F(oswindow_program, a_headless_run_opens_and_closes_its_windows_and_logs_a_message_box)
{
    // The run is waited for, and three steps are few enough that the script finishes without a
    // signal.
    const int status = run_zelvox(arguments("tp_window 320 240\n"
                                            "tp_message_box \"The disk is full.\" \"Zelvox test\"\n"
                                            "tp_wait 3\n"),
                                  work_.path(), {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(has("[testplug] window 320 x 240 headless")) << read_file(log_path_);
    EXPECT_TRUE(has("[sys] message box 'Zelvox test': The disk is full."));
    EXPECT_TRUE(has("[testplug] message box answered 1"));
    EXPECT_TRUE(has("[testplug] tp_wait step 3"));
    EXPECT_TRUE(has("[testplug] windows closed"));
    EXPECT_FALSE(has("[testplug] quit"));  // it ended by itself
}

}  // namespace
}  // namespace zelvo
