// The texture settings and map formats in GL's terms, without a display.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "drivers/gl/gl_texture_convert.h"

namespace zelvo {
namespace {

// The first four bytes decide the result: filter, wrap across, wrap down and mip levels. Filter 2
// is linear, 0 and 1 nearest; wrap 2 mirrors, 3 clamps, 0 and 1 repeat; levels 1 picks the
// nearest, 2 blends, 0 has none. So 2, 3, 2, 1 gives linear, clamped, mirrored and the nearest
// level. The last four bytes vary between the cases without any effect.
TEST(gl_texture_convert, setting_bytes_give_filter_wrap_and_mip_levels)
{
    struct sampling_case_t {
        uint8_t settings[8];
        unsigned min_filter, mag_filter, wrap_u, wrap_v;
        bool has_mips;
    };
    const sampling_case_t cases[] = {
        // The cube maps' settings: linear, repeated, blended levels.
        {{2, 1, 1, 2, 1, 2, 2, 2}, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, true},
        // The procedural map's: linear, repeated, no levels.
        {{2, 1, 1, 0, 0, 0, 0, 0}, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, false},
        {{0, 0, 3, 1, 0, 0, 0, 0}, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE, true},
        {{1, 2, 3, 2, 0, 0, 0, 0}, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, true},
        {{2, 3, 2, 1, 9, 9, 9, 9}, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, true},
        // Unknown values: nearest, repeated, no levels.
        {{7, 9, 200, 5, 0, 0, 0, 0}, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false},
    };
    for (const sampling_case_t& c : cases) {
        // Puts the four deciding bytes into a failure message as one run of digits, such as 2112
        // for the first case.
        SCOPED_TRACE(testing::Message() << int(c.settings[0]) << int(c.settings[1]) << int(c.settings[2])
                                        << int(c.settings[3]));
        const gl_sampling_t sampling = gl_sampling_of(c.settings);
        EXPECT_EQ(sampling.min_filter, c.min_filter);
        EXPECT_EQ(sampling.mag_filter, c.mag_filter);
        EXPECT_EQ(sampling.wrap_u, c.wrap_u);
        EXPECT_EQ(sampling.wrap_v, c.wrap_v);
        EXPECT_EQ(sampling.has_mips, c.has_mips);
    }
    // A render target takes no setting bytes. It is sampled without mip levels, so its minifying
    // filter must be one that reads only the base level.
    const gl_sampling_t target = gl_sampling_render_target();
    EXPECT_EQ(target.min_filter, unsigned(GL_LINEAR));
    EXPECT_EQ(target.wrap_u, unsigned(GL_CLAMP_TO_EDGE));
    EXPECT_FALSE(target.has_mips);
}

// Each case fixes one of four outcomes. Plain formats go up as stored, with convert_to left at
// HBMP_NONE; palette formats name the format to expand to, and the GL values are those of the
// expanded pixels. Compressed formats have a GL format of 0, since GL takes compressed data by its
// internal format alone. Refused formats have zeros throughout.
TEST(gl_texture_convert, map_formats_upload_as_stored_converted_or_compressed_and_others_are_refused)
{
    struct format_case_t {
        hbmp_type_t type;
        bool is_supported, is_compressed;
        hbmp_type_t convert_to;
        unsigned gl_internal, gl_format;
    };
    const format_case_t cases[] = {
        {HBMP_RGB, true, false, HBMP_NONE, GL_RGB8, GL_RGB},
        {HBMP_RGBA, true, false, HBMP_NONE, GL_RGBA8, GL_RGBA},
        {HBMP_BGR, true, false, HBMP_NONE, GL_RGB8, GL_BGR},
        {HBMP_BGRA, true, false, HBMP_NONE, GL_RGBA8, GL_BGRA},
        {HBMP_GREY, true, false, HBMP_NONE, GL_LUMINANCE8, GL_LUMINANCE},
        {HBMP_PAL_RGB, true, false, HBMP_RGB, GL_RGB8, GL_RGB},
        {HBMP_PAL_RGBA, true, false, HBMP_RGBA, GL_RGBA8, GL_RGBA},
        {HBMP_DXT1, true, true, HBMP_NONE, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0},
        {HBMP_DXT3, true, true, HBMP_NONE, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0},
        {HBMP_DXT5, true, true, HBMP_NONE, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0},
        {HBMP_NONE, false, false, HBMP_NONE, 0, 0},
        {HBMP_RGB565, false, false, HBMP_NONE, 0, 0},
        {HBMP_RESERVED, false, false, HBMP_NONE, 0, 0},
        {HBMP_ARGB1555, false, false, HBMP_NONE, 0, 0},
        {HBMP_ARGB8888, false, false, HBMP_NONE, 0, 0},
        {HBMP_XRGB1555, false, false, HBMP_NONE, 0, 0},
        {hbmp_type_t(99), false, false, HBMP_NONE, 0, 0},
    };
    for (const format_case_t& c : cases) {
        // The cases share one loop, so the type's number is added to tell which one failed.
        SCOPED_TRACE(int(c.type));
        const gl_pixel_format_t format = gl_pixel_format(c.type);
        EXPECT_EQ(format.is_supported, c.is_supported);
        EXPECT_EQ(format.is_compressed, c.is_compressed);
        EXPECT_EQ(format.convert_to, c.convert_to);
        EXPECT_EQ(format.gl_internal, c.gl_internal);
        EXPECT_EQ(format.gl_format, c.gl_format);
    }
}

}  // namespace
}  // namespace zelvo
