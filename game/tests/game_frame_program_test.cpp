// The game in the real program on the "gl" driver under a private X display: its frames,
// its video and its key bindings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"

namespace zelvo {
namespace {

TEST(game_frame_program, runs_frames_on_gl_in_a_window_and_leaves_the_bindings_file)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    const char* source_dir = std::getenv("ZX_SOURCE_DIR");
    const std::string suppressions =
        std::string(source_dir ? source_dir : ".") + "/platform/os/testing/lsan_system_libraries.supp";
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv",
                          "r_fullscreen=0", "tp_lines=tp_wait 5"},
                         work.path(),
                         {{"DISPLAY", display.display()},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"ZELVOX_OS_FOCUS", "synthetic"},  // no window manager gives the focus
                          {"XDG_DOCUMENTS_DIR", documents.path()},
                          {"HOME", work.path()},
                          {"LSAN_OPTIONS", "suppressions=" + suppressions + ":fast_unwind_on_malloc=0"}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[game] Sample Hauler init ver.1.02"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[vid]"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[game_proc]"), 0u) << "the reflection cube maps are made" << log;
    EXPECT_EQ(count_texts(texts, "Malformed"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[inp] Can not read game bindings '/home/controls.def'"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
    EXPECT_TRUE(documents.exists("Sample Hauler/controls.def")) << log;
}

}  // namespace
}  // namespace zelvo
