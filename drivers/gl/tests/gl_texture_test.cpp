// Textures of the "gl" driver on the private X display: texture objects made from bitmap
// maps and drawn on quads through a "#var" GLSL pair, their formats, re-uploads, freeing,
// white for no texture, aliases, refused formats, sampling settings and made mip levels.
#include <gtest/gtest.h>

#include <cstring>

#include "gl_texture_support.h"
#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "drivers/gl/gl_context.h"
#include "zxcore/image/hbmp_s3tc.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

const uint8_t NEAREST_REPEAT[8] = {1, 1, 1, 0, 0, 0, 0, 0};

// Texel colours of the 2 x 2 map: top-left, top-right, bottom-left, bottom-right.
const rgba_t TOP_LEFT = {255, 0, 0, 255};
const rgba_t TOP_RIGHT = {0, 255, 0, 255};
const rgba_t BOTTOM_LEFT = {0, 0, 255, 255};
const rgba_t BOTTOM_RIGHT = {255, 255, 0, 255};
const rgba_t WHITE = {255, 255, 255, 255};

std::vector<uint8_t> rgba_bytes(std::initializer_list<rgba_t> texels)
{
    std::vector<uint8_t> bytes;
    for (const rgba_t& t : texels) bytes.insert(bytes.end(), {t.r, t.g, t.b, t.a});
    return bytes;
}

// The context's texture table. The context's type lives in the plug-in, so the cast is
// not checked against its type information.
__attribute__((no_sanitize("vptr"))) gl_texture_table_t& textures_of(r_context_t* context)
{
    return static_cast<gl_context_t*>(context)->textures();
}

const std::vector<uint8_t> CORNERS = rgba_bytes({TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT});

TEST_F(gl_texture_test, a_2x2_map_shows_each_texel_at_its_corner_with_the_top_row_on_top)
{
    c_item_t* texture = make_texture(make_map(HBMP_RGBA, 2, 2, 1, CORNERS), NEAREST_REPEAT);
    draw_textured(texture, 0, 0, 100, 100);
    const frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(25, 75), TOP_LEFT));
    EXPECT_TRUE(same(frame.at(75, 75), TOP_RIGHT));
    EXPECT_TRUE(same(frame.at(25, 25), BOTTOM_LEFT));
    EXPECT_TRUE(same(frame.at(75, 25), BOTTOM_RIGHT));
    EXPECT_TRUE(same(frame.at(150, 150), rgba_t{0, 0, 0, 255}));  // the quad only
    EXPECT_TRUE(texture->flags & C_ITEM_HW_VALID);
    EXPECT_GT(texture->hw_handle, 0);
}

TEST_F(gl_texture_test, bgr_grey_and_palette_maps_upload_as_their_colours)
{
    std::vector<uint8_t> palette(768 + 1, 0);
    palette[3 * 7 + 0] = 10;  // entry 7: 10, 20, 30
    palette[3 * 7 + 1] = 20;
    palette[3 * 7 + 2] = 30;
    palette[768] = 7;
    struct format_case_t {
        const char* name;
        hbmp_type_t type;
        std::vector<uint8_t> bytes;
        rgba_t shown;
    };
    const format_case_t cases[] = {
        {"RGB", HBMP_RGB, {200, 100, 50}, {200, 100, 50, 255}},
        {"BGR", HBMP_BGR, {200, 100, 50}, {50, 100, 200, 255}},
        {"BGRA", HBMP_BGRA, {200, 100, 50, 255}, {50, 100, 200, 255}},
        {"grey", HBMP_GREY, {90}, {90, 90, 90, 255}},
        {"palette", HBMP_PAL_RGB, palette, {10, 20, 30, 255}},
    };
    for (const format_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        capture_log_t log;
        draw_textured(make_texture(make_map(c.type, 1, 1, 1, c.bytes), NEAREST_REPEAT), 0, 0, 50, 50);
        EXPECT_TRUE(same(read_frame().at(25, 25), c.shown)) << int(read_frame().at(25, 25).r);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    }
}

TEST_F(gl_texture_test, a_dxt1_block_gives_the_same_pixels_compressed_and_decoded)
{
    // Colours 0xf800 (red) and 0x001f (blue), the first larger: four opaque colours; each
    // row of indices 0, 1, 2, 3.
    const std::vector<uint8_t> block = {0x00, 0xf8, 0x1f, 0x00, 0xe4, 0xe4, 0xe4, 0xe4};
    std::vector<uint8_t> decoded(4 * 4 * 4);
    hbmp_decompress_s3tc(decoded.data(), block.data(), HBMP_RGBA, HBMP_DXT1, 4, 4, 1, 1, block.size());
    gl_texture_table_t& textures = textures_of(context_);
    const bool has_s3tc = textures.has_s3tc();

    draw_textured(make_texture(make_map(HBMP_RGBA, 4, 4, 1, decoded), NEAREST_REPEAT), 0, 0, 80, 80);
    const frame_t reference = read_frame();
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "decoded");
        if (compressed && !has_s3tc) continue;
        textures.set_s3tc(compressed);
        capture_log_t log;
        draw_textured(make_texture(make_map(HBMP_DXT1, 4, 4, 1, block), NEAREST_REPEAT), 0, 0, 80, 80);
        const frame_t frame = read_frame();
        // The two end colours exactly; the blends between them may round apart by one.
        for (int x = 10; x < 80; x += 20) {
            const rgba_t got = frame.at(x, 40), want = reference.at(x, 40);
            const int tolerance = x < 40 ? 0 : 1;
            EXPECT_NEAR(got.r, want.r, tolerance) << x;
            EXPECT_NEAR(got.g, want.g, tolerance) << x;
            EXPECT_NEAR(got.b, want.b, tolerance) << x;
        }
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    }
    textures.set_s3tc(has_s3tc);
    EXPECT_TRUE(same(reference.at(10, 40), {255, 0, 0, 255}));
    EXPECT_TRUE(same(reference.at(30, 40), {0, 0, 255, 255}));
}

TEST_F(gl_texture_test, the_refresh_flag_uploads_again_and_is_cleared)
{
    std::vector<uint8_t> red = rgba_bytes({TOP_LEFT});
    c_item_t* map = make_map(HBMP_RGBA, 1, 1, 1, red);
    c_item_t* texture = make_texture(map, NEAREST_REPEAT);
    draw_textured(texture, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), TOP_LEFT));
    const int name = texture->hw_handle;

    set_map_texel(map, TOP_RIGHT);
    draw_textured(texture, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), TOP_LEFT));  // the copy stays until asked

    map->flags |= C_ITEM_HW_REFRESH;
    draw_textured(texture, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), TOP_RIGHT));
    EXPECT_FALSE(map->flags & C_ITEM_HW_REFRESH);
    EXPECT_EQ(texture->hw_handle, name);  // the same texture, filled again

    set_map_texel(map, BOTTOM_LEFT);
    texture->flags |= C_ITEM_HW_REFRESH;
    draw_textured(texture, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), BOTTOM_LEFT));
    EXPECT_FALSE(texture->flags & C_ITEM_HW_REFRESH);
}

TEST_F(gl_texture_test, hw_free_clears_the_copy_and_the_next_use_uploads_again)
{
    c_item_t* map = make_map(HBMP_RGBA, 1, 1, 1, rgba_bytes({TOP_LEFT}));
    c_item_t* texture = make_texture(map, NEAREST_REPEAT);
    EXPECT_TRUE(gfx_hw_load(texture));
    EXPECT_TRUE(texture->flags & C_ITEM_HW_VALID);
    gfx_hw_free(texture);
    EXPECT_FALSE(texture->flags & C_ITEM_HW_VALID);
    EXPECT_EQ(texture->hw_handle, -1);

    set_map_texel(map, TOP_RIGHT);
    draw_textured(texture, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), TOP_RIGHT));
    EXPECT_TRUE(texture->flags & C_ITEM_HW_VALID);

    // The memory manager's purge of texture copies goes through the object's unit.
    _mm_hw_free_all(TEXOBJ_HW_TYPE, nullptr);
    EXPECT_FALSE(texture->flags & C_ITEM_HW_VALID);
}

TEST_F(gl_texture_test, no_texture_samples_white_and_an_alias_draws_what_it_stands_for)
{
    draw_textured(nullptr, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), WHITE));

    c_item_t* target = make_texture(make_map(HBMP_RGBA, 1, 1, 1, rgba_bytes({BOTTOM_RIGHT})), NEAREST_REPEAT);
    c_item_t* alias = make_texture(make_map(HBMP_RGBA, 1, 1, 1, rgba_bytes({BOTTOM_LEFT})), NEAREST_REPEAT);
    alias->set_alias(target);
    draw_textured(alias, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), BOTTOM_RIGHT));
    EXPECT_FALSE(alias->flags & C_ITEM_HW_VALID);  // the alias itself was never uploaded
    alias->set_alias(nullptr);
    draw_textured(alias, 0, 0, 50, 50);
    EXPECT_TRUE(same(read_frame().at(25, 25), BOTTOM_LEFT));
}

TEST_F(gl_texture_test, formats_without_a_layout_and_other_map_types_are_refused)
{
    struct refusal_case_t {
        hbmp_type_t type;
        uint8_t map_type;
        const char* message;
    };
    const refusal_case_t cases[] = {
        {HBMP_RGB565, TEXOBJ_MAP_2D, "the pixel format 6 can not be uploaded"},
        {HBMP_ARGB1555, TEXOBJ_MAP_2D, "the pixel format 10 can not be uploaded"},
        {HBMP_XRGB1555, TEXOBJ_MAP_2D, "the pixel format 14 can not be uploaded"},
        {HBMP_RGBA, TEXOBJ_MAP_1D, "map type 1 can not be drawn"},
    };
    for (const refusal_case_t& c : cases) {
        SCOPED_TRACE(c.message);
        c_item_t* texture =
            make_texture(make_map(c.type, 1, 1, 1, std::vector<uint8_t>(4, 0)), NEAREST_REPEAT, c.map_type);
        capture_log_t log;
        draw_textured(texture, 0, 0, 50, 50);
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        EXPECT_TRUE(same(read_frame().at(25, 25), WHITE));  // drawn with no texture
        EXPECT_FALSE(texture->flags & C_ITEM_HW_VALID);
        EXPECT_FALSE(gfx_hw_load(texture));
    }
}

TEST_F(gl_texture_test, settings_choose_repeat_mirror_or_clamp_and_made_mip_levels)
{
    // A 2 x 1 map, red then green, drawn with u from 0 to 2 over 0 to 80.
    const std::vector<uint8_t> pair = rgba_bytes({TOP_LEFT, TOP_RIGHT});
    struct wrap_case_t {
        uint8_t wrap;
        rgba_t fourth;  // the texel drawn at u 1.75
    };
    const wrap_case_t cases[] = {{0, TOP_RIGHT}, {1, TOP_RIGHT}, {2, TOP_LEFT}, {3, TOP_RIGHT}};
    for (const wrap_case_t& c : cases) {
        SCOPED_TRACE(int(c.wrap));
        const uint8_t settings[8] = {1, c.wrap, c.wrap, 0, 0, 0, 0, 0};
        draw_textured(make_texture(make_map(HBMP_RGBA, 2, 1, 1, pair), settings), 0, 0, 80, 20, 2.0f);
        const frame_t frame = read_frame();
        EXPECT_TRUE(same(frame.at(10, 10), TOP_LEFT));
        EXPECT_TRUE(same(frame.at(70, 10), c.fourth));
        if (c.wrap == 3) {
            EXPECT_TRUE(same(frame.at(50, 10), TOP_RIGHT));  // the edge texel again
        }
        if (c.wrap < 2) {
            EXPECT_TRUE(same(frame.at(50, 10), TOP_LEFT));
        }
    }

    // One stored level with linear mips: the walker's levels make the texture complete,
    // and a quad of one pixel shows the average.
    const uint8_t mipped[8] = {2, 1, 1, 2, 0, 0, 0, 0};
    const std::vector<uint8_t> grey_corners = rgba_bytes({{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 200, 255}});
    draw_textured(make_texture(make_map(HBMP_RGBA, 2, 2, 1, grey_corners), mipped), 0, 0, 1, 1);
    const rgba_t average = read_frame().at(0, 0);
    EXPECT_NEAR(average.r, 100, 3);
    EXPECT_NEAR(average.g, 100, 3);
    EXPECT_NEAR(average.b, 100, 3);
}

}  // namespace
}  // namespace zelvo
