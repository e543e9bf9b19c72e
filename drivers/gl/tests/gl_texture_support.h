// The fixture of the texture, buffer, cube and mirror tests of the "gl" driver: the
// driver's fixture (gl_test_support.h) with a window open, an orthographic view in pixels,
// a second archive of GLSL pairs that sample a 2-D texture and a cube, and helpers that
// make bitmap maps and texture objects in memory and draw textured quads.
#pragma once

#include <initializer_list>
#include <vector>

#include "gl_test_support.h"
#include "zxcore/image/hbmp.h"
#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {

// Whether two colours have the same red, green and blue.
bool same(rgba_t a, rgba_t b);
// The projection of a window in pixels, followed by a move of dx, dy pixels.
mat4_t pixel_projection(float width, float height, float dx, float dy);

class gl_texture_test : public gl_driver_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An anonymous bitmap item holding a header and bytes (levels largest first), held by
    // the test.
    c_item_t* make_map(hbmp_type_t type, unsigned width, unsigned height, unsigned levels,
                       const std::vector<uint8_t>& bytes);
    // Rewrites the first texel of a 1 x 1 RGBA map.
    void set_map_texel(c_item_t* map, rgba_t texel);
    // An anonymous texture object of map type (2 by default) with the maps (cube faces in
    // order), held by the test.
    c_item_t* make_texture(c_item_t* map, const uint8_t settings[8], uint8_t map_type = 2);
    c_item_t* make_texture(std::initializer_list<c_item_t*> maps, const uint8_t settings[8], uint8_t map_type);
    // Clears the window and draws a quad over left..right, bottom..top sampling texture
    // (null: none) with u from 0 to u_end left to right and v from 0 at the top to 1.
    void draw_textured(c_item_t* texture, float left, float bottom, float right, float top, float u_end = 1.0f);
    // Draws a quad sampling the cube program along one direction (a constant coordinate).
    void draw_cube_sample(c_item_t* cube, float left, float bottom, float right, float top, const float direction[3]);

    ufs_device_t* programs_ = nullptr;
    c_item_t* vertex_ = nullptr;
    c_item_t* fragment_ = nullptr;
    c_item_t* cube_vertex_ = nullptr;
    c_item_t* cube_fragment_ = nullptr;
    std::vector<c_item_ptr_t> held_;
};

}  // namespace zelvo
