// The memory manager in the running program, driven through the test plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "program_runner.h"

namespace zelvo {
namespace {

// Each test owns one temporary folder that holds the script, the log and, through both environment
// variables, whatever the program derives from the home and documents paths.
class mm_program : public testing::Test {
protected:
    // Runs zelvox with the test plug-in executing the script; the log's texts.
    std::vector<std::string> run(const std::string& script)
    {
        work_.write("script.cfg", script);
        const std::string log = work_.path() + "/run.log";
        const int status =
            run_zelvox({"-log", log, "-exec", "testplug", "-lenv", "tp_file=" + work_.path() + "/script.cfg"},
                       work_.path(), {{"XDG_DOCUMENTS_DIR", work_.path()}, {"HOME", work_.path()}});
        EXPECT_EQ(status, 0);
        // The raw text stays in log_ next to the split texts, so a failed expectation can print
        // the whole log.
        log_ = read_file(log);
        return log_texts(log_);
    }
    temp_folder_t work_;
    std::string log_;
};

TEST_F(mm_program, the_mm_process_reserves_its_pool_and_answers_its_commands)
{
    const std::vector<std::string> texts = run("mm_check\nmm_sys\nmm_dump\n");
    EXPECT_EQ(count_texts(texts, "[mm] physical memory detected ("), 1u) << log_;
    EXPECT_EQ(count_texts(texts, "[mm] virtual memory detected ("), 1u);
    EXPECT_EQ(count_texts(texts, "[mm] Trying to allocate memory pool ("), 1u);
    EXPECT_EQ(count_texts(texts, "[mem] integrity check passed!"), 1u);
    EXPECT_EQ(count_texts(texts, "system memory usage : "), 1u);
    // The script's mm_dump accounts for the single dump, so a shutdown with nothing held must not
    // add a second one.
    EXPECT_EQ(count_texts(texts, "Items in memory manager "), 1u);
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
}

TEST_F(mm_program, a_resource_held_for_ever_stops_the_shutdown_after_a_hundred_passes_and_the_program_ends)
{
    const std::vector<std::string> texts = run("tp_hold /def/held.def\n");
    EXPECT_EQ(count_texts(texts, "[testplug] holding /def/held.def"), 1u) << log_;
    // This script has no mm_dump, so the one dump comes from the shutdown that could not free the
    // held item.
    EXPECT_EQ(count_texts(texts, "Items in memory manager "), 1u);
    EXPECT_EQ(count_texts(texts, "/def/held.def      "), 1u);  // the dump's line
    // std::count compares whole texts, so the wording and the number of held items must match
    // exactly.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[mem] Number of safe iterations exceeded, aborting..."), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "[mem] 1 items are still held; they are destroyed with the memory manager"),
              1);
    // Giving up on the item must not cut the shutdown short: the plug-in still unregisters and the
    // closing line is still last.
    EXPECT_EQ(count_texts(texts, "[testplug] unregistered"), 1u);
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
}

}  // namespace
}  // namespace zelvo
