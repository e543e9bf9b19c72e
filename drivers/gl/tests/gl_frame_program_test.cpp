// A frame the whole way through the running program on the "gl" driver under a private X
// display: the test plug-in's process (a common application process) sets a 640 x 480 x 32
// window up, mounts the sample archive and draws three frames with its test effect (render
// queue, effect pass, material, texture object over a TGA map, a UI quad and a triangle);
// the third frame's screenshot is written as PNG and read back here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"

namespace zelvo {
namespace {

using bytes_t = std::vector<uint8_t>;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// An RGB PNG read independently of the writer: its chunks, the inflated rows unfiltered
// (filter 0 only). Empty pixels when it is not such a file.
struct png_image_t {
    uint32_t width = 0, height = 0;
    bytes_t rgb;
};

png_image_t read_png(const bytes_t& file)
{
    png_image_t png;
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return png;
    bytes_t stream;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(&file[at]);
        if (file.size() - at - 12 < length) return png;
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const uint8_t* data = &file[at + 8];
        if (type == "IHDR" && length == 13) {
            if (data[8] != 8 || data[9] != 2) return png;  // 8-bit RGB only
            png.width = be32(data);
            png.height = be32(data + 4);
        }
        if (type == "IDAT") stream.insert(stream.end(), data, data + length);
        at += 12 + length;
    }
    const size_t row = size_t(png.width) * 3;
    bytes_t raw((row + 1) * png.height);
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, stream.data(), stream.size()) != Z_OK || raw_size != raw.size()) return png;
    for (uint32_t y = 0; y < png.height; ++y) {
        if (raw[y * (row + 1)] != 0) return png_image_t();
        png.rgb.insert(png.rgb.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
    }
    return png;
}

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

    const std::string bytes = read_file(png);
    const png_image_t image = read_png(bytes_t(bytes.begin(), bytes.end()));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    ASSERT_EQ(image.rgb.size(), 640u * 480u * 3u);
    // The file holds the captured frame: the same digest as the plug-in's.
    uint32_t digest = 2166136261u;
    for (uint8_t byte : image.rgb) digest = (digest ^ byte) * 16777619u;
    char digest_text[64];
    std::snprintf(digest_text, sizeof digest_text, "[testplug] capture digest %08x", digest);
    EXPECT_TRUE(has(texts, digest_text)) << log;
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * 640 + x) * 3;
        return std::vector<int>{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
    };
    EXPECT_EQ(at(150, 150), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(250, 150), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(500, 400), (std::vector<int>{0, 64, 0}));
    EXPECT_EQ(at(500, 80), (std::vector<int>{255, 0, 0}));  // the triangle: white times the corner texel
}

}  // namespace
}  // namespace zelvo
