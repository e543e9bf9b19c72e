// The game in the real program on the "gl" driver under a private X display: its frames,
// its video and its key bindings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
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
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv",
                          "r_fullscreen=0", "tp_lines=tp_wait 5"},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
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

// What scripts/run starts, for a few hundred frames: the log holds no error but those of a
// first run, and no line of it repeats more than a handful of times (a message in every
// frame would).
TEST(game_frame_program, a_run_of_the_game_logs_no_error_and_no_line_over_and_over)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    const std::string log_path = work.path() + "/run.log";
    work.write("script.cfg", "tp_wait 300\ntp_errors\n");
    const std::string script = work.path() + "/script.cfg";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "gl", "dinputin", "dsoundout", "-exec", "game",
                          "-lenv", "r_fullscreen=0", "tp_file=" + script},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    ASSERT_EQ(count_texts(texts, "[testplug] tp_wait step 300"), 1u) << log;
    // A first run has no patch archive and no bindings of the user's yet.
    const std::vector<std::string> expected = {
        "[testplug] error logged: [zipfs] Unable to find the zipfs file 'patch.qar'.",
        "[testplug] error logged: Can not open file '/home/controls.def'.",
        "[testplug] error logged: [inp] Can not read game bindings '/home/controls.def'",
    };
    std::vector<std::string> errors;
    for (const std::string& text : texts)
        if (text.starts_with("[testplug] error logged: ")) errors.push_back(text);
    EXPECT_EQ(errors, expected) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] errors logged: 3"), 1u) << log;
    std::map<std::string, unsigned> seen;
    for (const std::string& text : texts) ++seen[text];
    for (const auto& [text, count] : seen) EXPECT_LE(count, 5u) << text;
}

}  // namespace
}  // namespace zelvo
