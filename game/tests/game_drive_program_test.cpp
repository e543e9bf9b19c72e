// A drive in the real program on the "gl" driver under a private X display: "map flat"
// starts a new game on the sample data, the test plug-in holds the key bound to "forward"
// for 1200 frames (20 s at 60 frames a second; more game time when frames are slower, each
// frame's step being its real time up to 0.1 s), then the screenshot's lower half is drawn over
// with the road and its ground, darker than the sky above.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// The mean of the red, green and blue values over rows y0..y1 of the image, and the share
// of those rows' pixels that are black (the clear colour).
struct rows_t {
    double mean = 0.0;
    double black = 0.0;
};

rows_t rows(const test_png_t& image, uint32_t y0, uint32_t y1)
{
    rows_t out;
    size_t pixels = 0, black = 0;
    double sum = 0.0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 0; x < image.width; ++x, ++pixels) {
            const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
            sum += double(p[0]) + p[1] + p[2];
            black += p[0] == 0 && p[1] == 0 && p[2] == 0 ? 1u : 0u;
        }
    if (pixels) {
        out.mean = sum / double(pixels * 3);
        out.black = double(black) / double(pixels);
    }
    return out;
}

TEST(game_drive_program, the_truck_drives_the_flat_map_without_an_error_and_the_frame_is_drawn_over)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    // 200 is the code of "uarrow", the first key of "forward".
    work.write("script.cfg",
               "map flat\ntp_wait 30\ntp_key_down 200\ntp_wait 1200\ntp_key_up 200\ntp_then screenshot\ntp_wait 5\n"
               "tp_errors\ntp_then quit\ntp_wait 30\n");
    const std::string log_path = work.path() + "/run.log";
    run_environment_t environment = windowed_game_environment(display.display(), work.path(), documents.path());
    // Hundreds of frames are drawn: with Mesa's JIT rasteriser, which the full unwinding of
    // the leak check cannot run beside (see windowed_game_environment), so with neither.
    for (auto& [name, value] : environment) {
        if (name == "GALLIUM_DRIVER") value = "llvmpipe";
        if (name == "LSAN_OPTIONS") value = "fast_unwind_on_malloc=1";
    }
    environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), environment),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Map successfully loaded"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] key 200 down"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] key 200 up"), 1u) << log;
    // A first run has no patch archive and no bindings of the user's yet; nothing else is
    // an error (the physics, the models, the render queues, the HUD's windows).
    const std::vector<std::string> expected = {
        "[testplug] error logged: [zipfs] Unable to find the zipfs file 'patch.qar'.",
        "[testplug] error logged: Can not open file '/home/controls.def'.",
        "[testplug] error logged: [inp] Can not read game bindings '/home/controls.def'",
    };
    std::vector<std::string> errors;
    for (const std::string& text : texts)
        if (text.starts_with("[testplug] error logged: ")) errors.push_back(text);
    EXPECT_EQ(errors, expected) << log;

    const std::string name = "Sample Hauler/screenshot/trekla_00000.png";
    ASSERT_TRUE(documents.exists(name)) << log;
    const test_png_t image = test_png_load(documents.path() + "/" + name);
    ASSERT_TRUE(image.ok) << image.failure;
    ASSERT_GE(image.channels, 3u);
    const rows_t upper = rows(image, 0, image.height / 2);
    const rows_t lower = rows(image, image.height / 2, image.height);
    EXPECT_LT(lower.black, 0.01) << "the lower half is drawn, none of it left at the clear colour";
    // The sky above, the road, its ground and the truck below: a frame of sky alone (the
    // road not drawn, or left behind) has two halves of nearly one mean (7 apart), a frame of
    // the road some 25 to 60.
    EXPECT_GT(upper.mean - lower.mean, 15.0) << "upper " << upper.mean << ", lower " << lower.mean;
}

}  // namespace
}  // namespace zelvo
