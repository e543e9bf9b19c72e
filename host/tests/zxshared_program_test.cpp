// The shared library in the running program: its processor report, the binding of the
// host's API, and its system process, which lets the memory manager go at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "program_runner.h"

namespace zelvo {
namespace {

class zxshared_program : public testing::Test {
protected:
    // Runs "zelvox -exec testplug" with the extra arguments; the log's texts.
    std::vector<std::string> run(const std::vector<std::string>& extra)
    {
        const std::string log = work_.path() + "/run.log";
        std::vector<std::string> arguments = {"-log", log, "-exec", "testplug"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        EXPECT_EQ(run_zelvox(arguments, work_.path(), {{"XDG_DOCUMENTS_DIR", work_.path()}, {"HOME", work_.path()}}),
                  0);
        log_ = read_file(log);
        return log_texts(log_);
    }
    temp_folder_t work_;
    std::string log_;
};

TEST_F(zxshared_program, the_library_starts_and_stops_in_order_and_the_memory_manager_ends_empty)
{
    const std::vector<std::string> texts = run({});
    EXPECT_EQ(count_texts(texts, "[cpu] detecting cpu..."), 1u) << log_;
    EXPECT_EQ(count_texts(texts, "MHz."), 1u);
    EXPECT_EQ(count_texts(texts, "[cpu] cpu features utilized: "), 1u);
    // Every host function is exported.
    EXPECT_EQ(count_texts(texts, "is missing"), 0u);
    EXPECT_EQ(count_texts(texts, "not exported by the host yet"), 0u);
    // The system process let the "mm" process go (it died before the loop ended) and the
    // manager had nothing left to destroy.
    EXPECT_EQ(count_texts(texts, "Number of safe iterations exceeded"), 0u);
    EXPECT_EQ(count_texts(texts, "items are still held"), 0u);
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
}

TEST_F(zxshared_program, nocpu_gives_only_the_two_trampoline_lines)
{
    const std::vector<std::string> texts = run({"-nocpu"});
    EXPECT_EQ(count_texts(texts, "[cpu] "), 2u) << log_;
    EXPECT_EQ(count_texts(texts, "[cpu] the code base is forced to its default routines"), 1u);
    EXPECT_EQ(count_texts(texts, "[cpu] detecting cpu..."), 0u);
}

}  // namespace
}  // namespace zelvo
