// The consoles and plug-ins of the zelvox program, driven through the test plug-in: each
// test runs zelvox in a temporary folder whose "docs" folder is the user's documents
// folder, so the home tree lies at docs/zelvox_test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "program_runner.h"

namespace zelvo {
namespace {

const std::string HEADER = "# zelvox variable config data\r\n\r\n";

class consoles_program : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(work_.path().empty());
        ASSERT_TRUE(file_exists(bin_dir() + "/zelvox"));
        ASSERT_TRUE(file_exists(bin_dir() + "/testplug.so"));
        docs_ = work_.path() + "/docs";
        home_ = docs_ + "/zelvox_test";
    }
    void TearDown() override
    {
        std::remove((home_ + "/config.cfg").c_str());
        rmdir(home_.c_str());
        rmdir(docs_.c_str());
    }

    // Runs zelvox with the test plug-in executing the script; the log's texts.
    std::vector<std::string> run(const std::string& script, std::vector<std::string> arguments = {},
                                 int* status = nullptr)
    {
        work_.write("script.cfg", script);
        const std::string log = work_.path() + "/run.log";
        std::vector<std::string> all = {"-log", log, "-exec", "testplug", "-lenv",
                                        "tp_file=" + work_.path() + "/script.cfg"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const int result = run_zelvox(all, work_.path(), {{"XDG_DOCUMENTS_DIR", docs_}, {"HOME", work_.path()}});
        if (status) *status = result;
        EXPECT_EQ(result, 0);
        log_ = read_file(log);
        return log_texts(log_);
    }
    static bool has(const std::vector<std::string>& texts, const std::string& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    temp_folder_t work_;
    std::string docs_;
    std::string home_;
    std::string log_;
};

TEST_F(consoles_program, script_stores_a_variable_and_quits)
{
    const std::vector<std::string> texts = run(
        "tp_mount_home\n"
        "uset tp_stored \"first value\" # set by the script\n"
        "tp_store /home/config.cfg\n");
    EXPECT_TRUE(has(texts, "[testplug] done")) << log_;
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
    EXPECT_EQ(log_.find("is missing"), std::string::npos) << log_;  // the host exports all it binds
    const std::string config = read_file(home_ + "/config.cfg");
    EXPECT_EQ(config.rfind(HEADER, 0), 0u) << config;
    EXPECT_NE(config.find("uset tp_stored \"first value\"\r\n"), std::string::npos) << config;
    EXPECT_EQ(config.find("tp_file"), std::string::npos);   // not stored
    EXPECT_EQ(config.find("sys_info"), std::string::npos);  // read-only, not stored
}

TEST_F(consoles_program, quotes_and_backslashes_survive_a_second_run)
{
    const std::string value = "say \"hi\" C:\\dir\\ $HOME 'x' #1";
    run("tp_mount_home\ntp_store /home/config.cfg\n", {"-lenv", "tp_stored=" + value});
    const std::vector<std::string> texts = run("tp_mount_home\nexec /home/config.cfg\ntp_stored\n");
    EXPECT_TRUE(has(texts, "\"tp_stored\" is:\"" + value + "\" default:\"none\"")) << log_;
}

TEST_F(consoles_program, queued_command_resumes_in_later_frames)
{
    const std::vector<std::string> texts = run("tp_wait 2\necho after\n");
    // The script's lines run first; the queued one then runs a step a frame, logged once.
    const std::vector<std::string> expected = {"echo after", "after", "tp_wait 2", "[testplug] tp_wait step 0",
                                               "[testplug] tp_wait step 1", "[testplug] tp_wait step 2",
                                               "[testplug] done"};
    std::vector<std::string> seen;
    for (const std::string& t : texts) {
        if (std::find(expected.begin(), expected.end(), t) != expected.end()) seen.push_back(t);
    }
    EXPECT_EQ(seen, expected) << log_;
}

TEST_F(consoles_program, library_without_the_entry_is_refused_and_the_program_goes_on)
{
    const std::vector<std::string> texts = run("echo \"still running\"\n", {"-load", "testplug_noentry"});
    EXPECT_TRUE(has(texts, "[sys] 'testplug_noentry.so' is not a Zelvox dynamic library - misses entrypoint "
                           "'testplug_noentry_get_dl_ops'"))
        << log_;
    EXPECT_TRUE(has(texts, "still running"));
    EXPECT_TRUE(has(texts, "[testplug] unregistered"));  // unloaded once its guard died
}

TEST_F(consoles_program, exec_of_two_libraries_is_refused)
{
    const std::string log = work_.path() + "/two.log";
    ASSERT_EQ(run_zelvox({"-log", log, "-exec", "testplug", "testplug_noentry"}, work_.path()), 0);
    const std::vector<std::string> texts = log_texts(read_file(log));
    EXPECT_TRUE(has(texts, "can exec only one DLL!"));
    EXPECT_FALSE(has(texts, "[testplug] done"));  // nothing was executed
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
    std::remove(log.c_str());
}

// The frame named by the log line that starts with the prefix ("... in frame %d"); -1 when
// no line does.
int frame_of(const std::vector<std::string>& texts, const std::string& prefix)
{
    for (const std::string& t : texts) {
        if (t.rfind(prefix, 0) == 0) return std::atoi(t.c_str() + prefix.size());
    }
    return -1;
}

TEST_F(consoles_program, device_handlers_run_in_exactly_the_frames_the_device_is_active)
{
    const std::vector<std::string> texts =
        run("tp_wait 2\ntp_hw_suspend\ntp_wait 3\ntp_hw_revive\ntp_wait 1\n");
    EXPECT_EQ(log_.find("is missing"), std::string::npos) << log_;  // the hw_ family is bound
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[hw] device tp_absent not detected..."), 1) << log_;

    // Active from start-up to the frame it is suspended in (its handler ran before the
    // command), then again from the frame after it is revived until the process ends.
    const int suspended = frame_of(texts, "[testplug] tp_device suspended in frame ");
    const int revived = frame_of(texts, "[testplug] tp_device revived in frame ");
    ASSERT_GT(suspended, 0) << log_;
    ASSERT_GT(revived, suspended + 1) << log_;
    int handled = -1;
    int frames = -1;
    ASSERT_EQ(std::sscanf(log_.substr(log_.find("device tp_device: handler")).c_str(),
                          "device tp_device: handler ran %d times in %d frames", &handled, &frames),
              2)
        << log_;
    EXPECT_GT(frames, revived);
    EXPECT_EQ(handled, suspended + (frames - revived)) << log_;
    EXPECT_TRUE(has(texts, "[testplug] device tp_absent: handler ran 0 times in " + std::to_string(frames) +
                               " frames"))
        << log_;
}

}  // namespace
}  // namespace zelvo
