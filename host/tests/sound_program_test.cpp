// The sound front end in the zelvox program: the test plug-in inserts the sound device
// "testsnd" and plays a one-shot of the sample archive's click.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "program_runner.h"

namespace zelvo {
namespace {

// The index of the first text from `from` on that contains the part, or the count.
size_t find_text(const std::vector<std::string>& texts, const std::string& part, size_t from = 0)
{
    for (size_t i = from; i < texts.size(); ++i)
        if (texts[i].find(part) != std::string::npos) return i;
    return texts.size();
}

TEST(sound_program, a_one_shot_of_the_archive_plays_ends_and_is_destroyed)
{
    temp_folder_t work;
    ASSERT_TRUE(file_exists(bin_dir() + "/base.qar"));
    work.write("script.cfg",
               "tp_mount_base\n"
               "tp_play /sound/ui/click.ogg\n"
               "tp_then s_info\n");
    const std::string log_path = work.path() + "/run.log";
    const int status = run_zelvox({"-log", log_path, "-exec", "testplug", "-lenv",
                                   "tp_file=" + work.path() + "/script.cfg", "s_device=testsnd"},
                                  work.path(), {{"HOME", work.path()}});
    EXPECT_EQ(status, 0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    // In this order: the device is chosen and started, the sound gets its voice and plays,
    // the voice ends and goes, the sound lets go of its resource, and the device is shown.
    const char* const expected[] = {
        "[snd] select device (testsnd)",
        "[testsnd] init",
        "[testplug] playing /sound/ui/click.ogg",
        "[testsnd] create context for /sound/ui/click.ogg",
        "[testsnd] play /sound/ui/click.ogg",
        "[testsnd] stop /sound/ui/click.ogg",
        "[testsnd] release context of /sound/ui/click.ogg",
        "[testplug] sound of /sound/ui/click.ogg destroyed",
        "[snd] device testsnd",
        "[snd] contexts 0, playing 0, streams 0",
        "[testsnd] shutdown",
    };
    size_t at = 0;
    for (const char* text : expected) {
        at = find_text(texts, text, at);
        ASSERT_LT(at, texts.size()) << text << "\n" << log;
    }
    EXPECT_EQ(log.find("contexts left"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
    EXPECT_EQ(log.find("BUG"), std::string::npos) << log;
    // The sound resource left the memory manager at shutdown.
    EXPECT_EQ(log.find("safe iterations exceeded"), std::string::npos) << log;
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
}

}  // namespace
}  // namespace zelvo
