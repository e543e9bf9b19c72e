// The UI in the zelvox program: the test plug-in mounts the sample archive, starts the UI
// and runs "ui" lines on the archive's sample window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "program_runner.h"

namespace zelvo {
namespace {

TEST(ui_program, the_sample_window_is_inserted_shown_and_listed_and_the_ui_lets_go_of_it_at_quit)
{
    temp_folder_t work;
    ASSERT_TRUE(file_exists(bin_dir() + "/base.qar"));
    work.write("script.cfg",
               "tp_mount_base\n"
               "tp_ui_init\n"
               "ui i box /ui/box.esc\n"
               "ui s box\n"
               "ui !ls\n");
    const std::string log_path = work.path() + "/run.log";
    const int status =
        run_zelvox({"-log", log_path, "-exec", "testplug", "-lenv", "tp_file=" + work.path() + "/script.cfg"},
                   work.path(), {{"HOME", work.path()}, {"XDG_DOCUMENTS_DIR", work.path()}});
    EXPECT_EQ(status, 0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[__ui_proc] - name ---------- class -------- state - flags - handler name "), 1u)
        << log;
    EXPECT_EQ(
        std::count(texts.begin(), texts.end(), "[__ui_proc]  box                              AV     ......  sample"),
        1)
        << log;
    EXPECT_EQ(count_texts(texts, "[__ui_proc] window list: 1 visible 0 hidden 0 self managed"), 1u);
    EXPECT_EQ(count_texts(texts, "[__ui_proc] pml buffers: "), 1u);
    EXPECT_EQ(count_texts(texts, "[__ui_proc] bin buffers: "), 1u);
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u);
    EXPECT_EQ(count_texts(texts, "could not be created"), 0u);
    // At quit the UI lets go of the window, its entities go, and the memory manager is left
    // with no item.
    EXPECT_EQ(count_texts(texts, "items are still held"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "safe iterations exceeded"), 0u);
    EXPECT_EQ(count_texts(texts, "[testplug] unregistered"), 1u);
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
}

}  // namespace
}  // namespace zelvo
