// Translates the engine's texture settings and bitmap types into GL terms, without making any GL
// calls. The sampling functions give filters and wrap modes, and gl_pixel_format gives the formats
// for an upload and says whether pixels must be converted first. The results are plain values that
// the texture code applies.
#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_texture_convert.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace zelvo {

namespace {

// Positions in the settings bytes; bytes 4 to 7 are not read here.
enum setting_t : unsigned {
    SETTING_FILTER = 0,
    SETTING_WRAP_U = 1,
    SETTING_WRAP_V = 2,
    SETTING_MIPS = 3,
};

unsigned wrap_of(uint8_t value)
{
    switch (value) {
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GL_CLAMP_TO_EDGE;
    // Values other than 2 and 3, 0 included, repeat.
    default:
        return GL_REPEAT;
    }
}

}  // namespace

gl_sampling_t gl_sampling_of(const uint8_t settings[8])
{
    gl_sampling_t sampling;
    const bool is_linear = settings[SETTING_FILTER] == 2;
    sampling.mag_filter = is_linear ? GL_LINEAR : GL_NEAREST;
    sampling.wrap_u = wrap_of(settings[SETTING_WRAP_U]);
    sampling.wrap_v = wrap_of(settings[SETTING_WRAP_V]);
    // Mode 1 samples the nearest level and mode 2 blends two levels, each with the filter chosen
    // above. With filter 2 and mode 1 the result is GL_LINEAR_MIPMAP_NEAREST.
    switch (settings[SETTING_MIPS]) {
    case 1:
        sampling.has_mips = true;
        sampling.min_filter = is_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    case 2:
        sampling.has_mips = true;
        sampling.min_filter = is_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    default:
        // The magnification filters never look at smaller levels, so level 0 alone is enough.
        sampling.min_filter = sampling.mag_filter;
        break;
    }
    return sampling;
}

gl_sampling_t gl_sampling_render_target()
{
    gl_sampling_t sampling;
    // Neither filter uses mip levels, so a target with just level 0 can be sampled.
    sampling.min_filter = sampling.mag_filter = GL_LINEAR;
    sampling.wrap_u = sampling.wrap_v = GL_CLAMP_TO_EDGE;
    return sampling;
}

gl_pixel_format_t gl_pixel_format(hbmp_type_t type)
{
    gl_pixel_format_t format;
    format.is_supported = true;
    format.gl_type = GL_UNSIGNED_BYTE;
    switch (type) {
    case HBMP_RGB:
    // Palette types get the format of their pixels after conversion; convert_to below tells the
    // caller that the indices cannot be uploaded directly.
    case HBMP_PAL_RGB:
        format.gl_internal = GL_RGB8;
        format.gl_format = GL_RGB;
        break;
    case HBMP_RGBA:
    case HBMP_PAL_RGBA:
        format.gl_internal = GL_RGBA8;
        format.gl_format = GL_RGBA;
        break;
    case HBMP_BGR:
        format.gl_internal = GL_RGB8;
        format.gl_format = GL_BGR;
        break;
    case HBMP_BGRA:
        format.gl_internal = GL_RGBA8;
        format.gl_format = GL_BGRA;
        break;
    case HBMP_GREY:
        format.gl_internal = GL_LUMINANCE8;
        format.gl_format = GL_LUMINANCE;
        break;
    case HBMP_DXT1:
        format.is_compressed = true;
        format.gl_internal = GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        break;
    case HBMP_DXT3:
        format.is_compressed = true;
        format.gl_internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        break;
    case HBMP_DXT5:
        format.is_compressed = true;
        format.gl_internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        break;
    default:
        // A fresh value drops the is_supported set at the top, which is how callers recognise a
        // refused type.
        return gl_pixel_format_t();
    }
    if (type == HBMP_PAL_RGB) format.convert_to = HBMP_RGB;
    if (type == HBMP_PAL_RGBA) format.convert_to = HBMP_RGBA;
    // Compressed uploads take only the internal format, so the other two are zeroed.
    if (format.is_compressed) format.gl_format = format.gl_type = 0;
    return format;
}

}  // namespace zelvo
