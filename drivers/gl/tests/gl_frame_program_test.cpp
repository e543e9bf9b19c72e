// A frame the whole way through the running program on the "gl" driver under a private X
// display: the test plug-in's process (a common application process) sets a 640 x 480 x 32
// window up, mounts the sample archive and draws three frames with its test effect (render
// queue, effect pass, material, texture object over a TGA map, a UI quad and a triangle);
// the third frame's screenshot is written as PNG and read back here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

bool has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(gl_frame_program, a_frame_goes_from_the_render_queue_to_a_png_screenshot)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    ASSERT_TRUE(file_exists(bin_dir() + "/zelvox"));
    ASSERT_TRUE(file_exists(bin_dir() + "/base.qar"));
    ASSERT_TRUE(file_exists(bin_dir() + "/gl.so"));
    temp_folder_t work;
    const std::string png = work.path() + "/frame.png";
    work.write("script.cfg", "tp_mount_base\ntp_video gl gl 640x480x32 0\ntp_frame " + png + "\n");
    const char* source_dir = std::getenv("ZX_SOURCE_DIR");
    const std::string suppressions =
        std::string(source_dir ? source_dir : ".") + "/drivers/gl/tests/lsan_frame.supp";
    const std::string log_path = work.path() + "/run.log";
    ASSERT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "-exec", "testplug", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         {{"DISPLAY", display.display()},
                          {"SDL_VIDEODRIVER", "x11"},
                          // Mesa's rasteriser without LLVM: compiling shaders allocates far
                          // less, which the full unwinding of the leak check needs.
                          {"GALLIUM_DRIVER", "softpipe"},
                          {"LSAN_OPTIONS", "suppressions=" + suppressions + ":fast_unwind_on_malloc=0"}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_TRUE(has(texts, "[testplug] video 640x480x32x60")) << log;
    for (const std::string& text : texts) EXPECT_EQ(text.find("[gfx]"), std::string::npos) << text;
    // Each frame drew the quad (two triangles of a fan) and the triangle.
    for (int frame = 1; frame <= 3; ++frame)
        EXPECT_TRUE(has(texts, "[testplug] frame " + std::to_string(frame) + ": 3 triangles, 7 vertices, 2 draws"))
            << log;
    // The quad's four cells, red at the top left as the map's rows run from the top, and
    // the clear colour outside.
    EXPECT_TRUE(has(texts, "[testplug] capture 640 x 480")) << log;
    EXPECT_TRUE(has(texts, "[testplug] capture top-left 255 0 0")) << log;
    EXPECT_TRUE(has(texts, "[testplug] capture top-right 0 0 255")) << log;
    EXPECT_TRUE(has(texts, "[testplug] capture bottom-left 0 0 255")) << log;
    EXPECT_TRUE(has(texts, "[testplug] capture bottom-right 255 0 0")) << log;
    EXPECT_TRUE(has(texts, "[testplug] capture outside 0 64 0")) << log;
    EXPECT_TRUE(has(texts, "[testplug] capture saved")) << log;

    const test_png_t image = test_png_load(png);
    ASSERT_TRUE(image.ok) << image.failure;
    ASSERT_EQ(image.channels, 3u);
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    ASSERT_EQ(image.pixels.size(), 640u * 480u * 3u);
    // The file holds the captured frame: the same digest as the plug-in's.
    uint32_t digest = 2166136261u;
    for (uint8_t byte : image.pixels) digest = (digest ^ byte) * 16777619u;
    char digest_text[64];
    std::snprintf(digest_text, sizeof digest_text, "[testplug] capture digest %08x", digest);
    EXPECT_TRUE(has(texts, digest_text)) << log;
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * 640 + x) * 3;
        return std::vector<int>{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    };
    EXPECT_EQ(at(150, 150), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(250, 150), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(500, 400), (std::vector<int>{0, 64, 0}));
    EXPECT_EQ(at(500, 80), (std::vector<int>{255, 0, 0}));  // the triangle: white times the corner texel
}

}  // namespace
}  // namespace zelvo
