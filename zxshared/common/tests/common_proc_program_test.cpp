// The common application process in the running program: the test plug-in's process is
// one, and sets its video up through the host on a graphics driver plug-in (the test
// driver headless, the "gl" driver on a private X display), runs "/autoexec.cfg" of the
// sample archive and takes the video down as it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"

namespace zelvo {
namespace {

// Each test runs the built program in a folder of its own and judges it by its log alone, since
// the process under test lives in another program.
class common_proc_program : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the program or its archive every later check would fail for a reason that has
        // nothing to do with the video.
        ASSERT_FALSE(work_.path().empty());
        ASSERT_TRUE(file_exists(bin_dir() + "/zelvox"));
        ASSERT_TRUE(file_exists(bin_dir() + "/base.qar"));
    }
    // Runs "zelvox -load <driver> -exec testplug" on the script; the log's texts.
    std::vector<std::string> run(const std::string& driver, const std::string& script,
                                 const std::vector<std::pair<std::string, std::string>>& environment)
    {
        work_.write("script.cfg", script);
        const std::string log = work_.path() + "/run.log";
        // An exit code of 0 is expected even when the video set-up fails. EXPECT rather than
        // ASSERT lets the log be read and returned after a bad exit.
        EXPECT_EQ(run_zelvox({"-log", log, "-load", driver, "-exec", "testplug", "-lenv",
                              "tp_file=" + work_.path() + "/script.cfg"},
                             work_.path(), environment),
                  0);
        // The raw log is kept beside the split texts so that a failing check can print all of it.
        log_ = read_file(log);
        return log_texts(log_);
    }
    // The lines that begin with prefix, in order.
    static std::vector<std::string> starting(const std::vector<std::string>& texts, const std::string& prefix)
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start of the text.
        for (const std::string& text : texts)
            if (text.rfind(prefix, 0) == 0) out.push_back(text);
        return out;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    temp_folder_t work_;
    std::string log_;
};

// SDL's dummy video driver opens no real display, so these runs need no X server.
const std::vector<std::pair<std::string, std::string>> headless = {{"SDL_VIDEODRIVER", "dummy"}};

TEST_F(common_proc_program, sets_a_window_up_runs_autoexec_and_takes_the_video_down_at_the_end)
{
    // The driver name differs from the registered one in case, the device name is unknown and the
    // refresh part is left out, so the run also passes through the name search, the first-device
    // fall-back and the 60 Hz default.
    const std::vector<std::string> texts = run(
        "testgfx", "tp_mount_base\ntp_autoexec\ntp_video TestGfx nodevice 640x480x32 0\ntp_window_size\n", headless);
    EXPECT_TRUE(has(texts, "Sample data: /autoexec.cfg")) << log_;
    EXPECT_EQ(starting(texts, "[vid]"), std::vector<std::string>()) << log_;
    // The last three lines come without any script command for them: the process takes its video
    // down as the program ends.
    const std::vector<std::string> expected = {
        "[testgfx] driver init",
        "[testgfx] init()",
        "[testgfx] mode_init(-1, 60, 0)",
        "[testgfx] pixelformat_choose(32, 24)",
        "[testgfx] fbuffer_create(8216)",
        "[testgfx] fbuffer_destroy()",
        "[testgfx] mode_shutdown()",
        "[testgfx] shutdown()",
    };
    EXPECT_EQ(starting(texts, "[testgfx]"), expected) << log_;
    EXPECT_TRUE(has(texts, "[testplug] video 640x480x32x60")) << log_;
    EXPECT_TRUE(has(texts, "[testplug] window size 640 x 480")) << log_;
}

TEST_F(common_proc_program, a_set_up_without_a_context_fails_and_takes_the_device_down)
{
    // The refusal is set before tp_video runs. The written refresh of 0 reaches mode_init as it
    // stands, unlike a missing part, which reads as 60.
    const std::vector<std::string> texts =
        run("testgfx", "uset tg_refuse fbuffer_create\ntp_video testgfx testdev 800x600x32x0 0\n", headless);
    EXPECT_EQ(starting(texts, "[vid]"), std::vector<std::string>{"[vid] Can not create the rendering context."})
        << log_;
    // There is no fbuffer_destroy, because no context was made. The mode and the device are each
    // shut down once, so the end of the program does not repeat the clean-up of the failed set-up.
    const std::vector<std::string> expected = {
        "[testgfx] driver init",
        "[testgfx] init()",
        "[testgfx] mode_init(-1, 0, 0)",
        "[testgfx] pixelformat_choose(32, 24)",
        "[testgfx] fbuffer_create refused",
        "[testgfx] mode_shutdown()",
        "[testgfx] shutdown()",
    };
    EXPECT_EQ(starting(texts, "[testgfx]"), expected) << log_;
    EXPECT_TRUE(has(texts, "[testplug] video set-up failed")) << log_;
}

TEST_F(common_proc_program, the_gl_driver_sets_a_window_up_on_an_x_display)
{
    xvfb_display_t display;
    // A machine without an X server skips the test instead of failing it.
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    ASSERT_TRUE(file_exists(bin_dir() + "/gl.so"));
    const char* source_dir = std::getenv("ZX_SOURCE_DIR");
    // The path falls back to the working directory when ZX_SOURCE_DIR is not set. LSAN_OPTIONS
    // matters only to a build with the leak sanitizer.
    const std::string suppressions =
        std::string(source_dir ? source_dir : ".") + "/platform/os/testing/lsan_system_libraries.supp";
    const std::vector<std::string> texts =
        run("gl", "tp_mount_base\ntp_autoexec\ntp_video gl gl 640x480x32 0\ntp_window_size\n",
            {{"DISPLAY", display.display()},
             {"SDL_VIDEODRIVER", "x11"},
             {"LSAN_OPTIONS", "suppressions=" + suppressions + ":fast_unwind_on_malloc=0"}});
    EXPECT_TRUE(has(texts, "Sample data: /autoexec.cfg")) << log_;
    EXPECT_EQ(starting(texts, "[vid]"), std::vector<std::string>()) << log_;
    EXPECT_TRUE(has(texts, "[testplug] video 640x480x32x60")) << log_;
    EXPECT_TRUE(has(texts, "[testplug] window size 640 x 480")) << log_;
    // The final text shows that the program ran through to its ordinary end after the video was
    // gone.
    EXPECT_EQ(texts.back(), "[sys] process shutdown") << log_;
}

}  // namespace
}  // namespace zelvo
