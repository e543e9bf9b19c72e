// Device buffers, cube render targets, the mirrored view and screenshots of the "gl"
// driver on the private X display.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "gl_texture_support.h"
#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "rendbase/r_device.h"
#include "rendbase/r_driver_enums.h"
#include "rendbase/r_drawable.h"
#include "zxcore/math/quat.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/texobj.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

const rgba_t BLACK = {0, 0, 0, 255};
const rgba_t RED = {255, 0, 0, 255};
const rgba_t GREEN = {0, 255, 0, 255};
const rgba_t BLUE = {0, 0, 255, 255};
const rgba_t GREY = {128, 128, 128, 255};

// An interleaved vertex of 36 bytes: position, normal, texture coordinates, colour.
struct vertex36_t {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t colour[4];
};
// The byte offsets and the stride given to the vertex streams count on a layout without padding:
// 12 + 12 + 8 + 4 = 36, which puts the colour at byte 32.
static_assert(sizeof(vertex36_t) == 36);

// The stride travels in the upper 16 bits of a stream's format and is or-ed with the packet type
// in the lower ones.
constexpr uint32_t STRIDE36 = 36u << 16;

// What the refill callbacks did.
std::map<r_buffer_t*, int> refills;

// Fills a vertex buffer with a green quad from 10, 10 to 60, 60 at byte 36 (after one
// unused vertex), as the system's fill callbacks do: lock, write, unlock.
void fill_vertices(r_buffer_t* buffer)
{
    ++refills[buffer];
    // The lock spans all five vertices, 180 bytes, which is the whole buffer as the tests allocate
    // it.
    vertex36_t* v = static_cast<vertex36_t*>(buffer->driver->lock(0, 5 * sizeof(vertex36_t)));
    ASSERT_NE(v, nullptr);
    // Clearing first leaves z, the normals and the texture coordinates at zero, and vertex 0
    // wholly zero, so only what differs from zero is written below.
    std::memset(v, 0, 5 * sizeof(vertex36_t));
    const float corners[4][2] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    for (int i = 0; i < 4; ++i) {
        // Corner 0 goes to vertex 1, at byte 36. The stream starts at that byte too, so index 0
        // means corner 0, not the unused vertex.
        v[i + 1].position[0] = corners[i][0];
        v[i + 1].position[1] = corners[i][1];
        // Red and blue stay zero from the memset, which makes the colour equal to GREEN.
        v[i + 1].colour[1] = 255;
        v[i + 1].colour[3] = 255;
    }
    buffer->driver->unlock();
}

// Two triangles of the quad at byte 4 of an index buffer.
void fill_indices(r_buffer_t* buffer)
{
    ++refills[buffer];
    uint16_t* indices = static_cast<uint16_t*>(buffer->driver->lock(0, 16));
    ASSERT_NE(indices, nullptr);
    // The two nines fill bytes 0 to 3 and name no vertex of the quad, so a draw that ignored the
    // offset of 4 would not give the expected picture. The rest are the triangles 0 1 2 and 0 2 3.
    const uint16_t values[8] = {9, 9, 0, 1, 2, 0, 2, 3};
    std::memcpy(indices, values, sizeof values);
    buffer->driver->unlock();
}

class gl_buffer_test : public gl_texture_test {
protected:
    // The buffers go while the device still exists, since the base class shuts it down. The counts
    // are keyed by address and must be cleared, or a later test's buffer at the same address would
    // start with an old count.
    void TearDown() override
    {
        for (r_buffer_t* buffer : buffers_) gfx_free_buffer(buffer);
        buffers_.clear();
        refills.clear();
        gl_texture_test::TearDown();
    }

    // The fixture owns the buffer and frees it in TearDown. A null refill is allowed and stands
    // for a buffer that nobody fills.
    r_buffer_t* alloc(int kind, int size, r_buffer_t::refill_fn refill)
    {
        r_buffer_t* buffer = gfx_alloc_buffer(kind, size);
        buffer->refill = refill;
        buffers_.push_back(buffer);
        return buffer;
    }

    // The quad from the buffers, indexed, the fixed pipeline reading position and colour.
    void draw_indexed(r_buffer_t* vertices, r_buffer_t* indices)
    {
        gfx_clear(context_, true, true, true);
        r_vertex_stream_t streams;
        // With a device buffer the first member is a byte offset into it: 36 skips the unused
        // vertex, and the colour follows at 36 + 32 = 68.
        streams.slots[0] = {36, packet_float3 | STRIDE36, vertices, 0};
        streams.slots[1] = {36 + 32, packet_ubyte4 | STRIDE36, vertices, 0};
        streams.vertex_count = 4;
        streams.slot_count = 2;
        r_index_stream_t index;
        // Also a byte offset, past the two 16-bit nines.
        index.value = 4;
        index.format = packet_ushort1;
        index.buffer = indices;
        index.index_count = 6;
        gfx_vertex_stream(context_, &streams);
        gfx_index_stream(context_, &index);
        // Code 0 takes the six indices as two separate triangles, unlike the fans that draw_quad
        // makes with code 2.
        gfx_draw(context_, 0);
        // Both stream descriptions are locals of this method, so they are detached before it
        // returns.
        gfx_vertex_stream(context_, nullptr);
        gfx_index_stream(context_, nullptr);
    }

    std::vector<r_buffer_t*> buffers_;
};

TEST_F(gl_buffer_test, kinds_4_and_8_draw_from_offsets_after_one_refill)
{
    r_buffer_t* vertices = alloc(4, 5 * 36, fill_vertices);
    r_buffer_t* indices = alloc(8, 16, fill_indices);
    r_buffer_t* plain = alloc(0, 64, nullptr);
    ASSERT_NE(vertices->driver, nullptr);
    ASSERT_NE(indices->driver, nullptr);
    EXPECT_EQ(plain->driver, nullptr);  // drawn from its memory
    EXPECT_EQ(refills[vertices], 0);    // filled when first drawn

    // The triangle query below must count the next draw alone.
    gfx_reset_stats(context_);
    draw_indexed(vertices, indices);
    frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(30, 30), GREEN));
    // The point 70, 70 lies outside the quad, which ends at 60, so it keeps the clear colour.
    EXPECT_TRUE(same(frame.at(70, 70), BLACK));
    EXPECT_EQ(refills[vertices], 1);
    EXPECT_EQ(refills[indices], 1);
    unsigned triangles = 0;
    gfx_query(context_, R_QUERY_TRIANGLES, &triangles);
    EXPECT_EQ(triangles, 2u);

    draw_indexed(vertices, indices);
    EXPECT_EQ(refills[vertices], 1);  // still valid

    vertices->driver->invalidate();  // the device copy dropped
    draw_indexed(vertices, indices);
    // A second draw after one invalidation shows that the refill makes the copy valid again: the
    // count stops at 2 and does not reach 3.
    draw_indexed(vertices, indices);
    EXPECT_TRUE(same(read_frame().at(30, 30), GREEN));
    EXPECT_EQ(refills[vertices], 2);  // refilled once
    EXPECT_EQ(refills[indices], 1);

    capture_log_t log;
    // The range would end at byte 190.
    EXPECT_EQ(vertices->driver->lock(170, 20), nullptr);  // past the 180 bytes
    EXPECT_TRUE(log.contains("[gl] buffer lock", message_t::TYPE_ERROR));
}

TEST_F(gl_buffer_test, a_rendering_device_switch_away_and_back_attaches_them_again)
{
    r_buffer_t* vertices = alloc(4, 5 * 36, fill_vertices);
    r_buffer_t* indices = alloc(8, 16, fill_indices);
    draw_indexed(vertices, indices);
    EXPECT_EQ(refills[vertices], 1);

    // Leaving the device takes the driver part from buffers that already exist. Coming back gives
    // them new ones without contents, so each refill count rises from 1 to 2 at the next draw.
    gfx_set_rendering_device(nullptr);
    EXPECT_EQ(vertices->driver, nullptr);
    EXPECT_EQ(indices->driver, nullptr);
    gfx_set_rendering_device(device_);
    ASSERT_NE(vertices->driver, nullptr);
    ASSERT_NE(indices->driver, nullptr);
    draw_indexed(vertices, indices);
    EXPECT_TRUE(same(read_frame().at(30, 30), GREEN));
    EXPECT_EQ(refills[vertices], 2);
    EXPECT_EQ(refills[indices], 2);

    // A buffer that nothing fills is not drawn.
    r_buffer_t* empty = alloc(4, 5 * 36, nullptr);
    capture_log_t log;
    // The draw clears the window first, so black at 30, 30, where the last frame was green, means
    // that no triangle came out.
    draw_indexed(empty, indices);
    EXPECT_TRUE(same(read_frame().at(30, 30), BLACK));
    EXPECT_TRUE(log.contains("has no device copy", message_t::TYPE_ERROR));
}

class gl_cube_test : public gl_texture_test {
protected:
    // The drawable renders into the cube, so it goes first. The cube's reference must be dropped
    // before the base class ends the memory manager.
    void TearDown() override
    {
        if (drawable_) gfx_drawable_destroy(drawable_);
        drawable_ = nullptr;
        cube_ = c_item_ptr_t();
        gl_texture_test::TearDown();
    }

    // A 16-texel cube with its render target, kept through purges as the game keeps its own.
    void make_cube()
    {
        cube_ = r_texobj_create_simple_cubemap("", 16);
        ASSERT_TRUE(cube_);
        // The flag is what lets the cube's hardware copy survive the purge of all texture objects
        // in the first test.
        cube_->flags |= C_ITEM_KEEP_HW;
        drawable_ = gfx_drawable_create(device_, 1, cube_.get());
        ASSERT_NE(drawable_, nullptr);
    }

    // Gives the drawable's context one unit per texel of the target. That context is the window's
    // own, so a test must call ortho_viewport() again before it draws to the window.
    void cube_view()
    {
        unsigned width = 0, height = 0;
        gfx_drawable_get_size(drawable_, &width, &height);
        viewport_t view;
        view.rect = {0, float(width), float(height), 0};
        view.orthographic = true;
        view.ortho_rect = view.rect;
        view.near_distance = -1;
        view.far_distance = 1;
        gfx_viewport(gfx_drawable_context(drawable_), &view);
    }

    c_item_ptr_t cube_;
    r_drawable_t* drawable_ = nullptr;
};

// Six different colours, so two swapped faces cannot pass. Their channels are only 0 or 255, which
// survive the division by 255 and the trip through the target exactly.
const rgba_t FACE_COLOURS[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

// The camera rotations of the game's cube passes, face by face.
quat_t face_rotation(int face)
{
    auto q = [](float x, float y, float z, float degrees) { return quat_t().set(vec3_t(x, y, z), degrees); };
    switch (face) {
    case 0:
        return q(0, 0, 1, 180) * q(0, 1, 0, 90);
    case 1:
        return q(0, 0, 1, 180) * q(0, 1, 0, -90);
    case 2:
        // Quarter turns about x, one each way, aim faces 2 and 3 in opposite directions.
        return q(1, 0, 0, 90);
    case 3:
        return q(1, 0, 0, -90);
    case 4:
        // A half turn about x reverses the z axis, while the one about z for face 5 leaves it, so
        // the last two faces look opposite ways along it.
        return q(1, 0, 0, 180);
    default:
        return q(0, 0, 1, 180);
    }
}

// Ties the numbering of targets to the directions of sampling: each face is cleared to its own
// colour through its target, then read back along the forward axis of the rotation for that face.
// It also follows the cube's hardware copy from creation through a purge to its end.
TEST_F(gl_cube_test, faces_cleared_through_targets_2_to_7_are_sampled_where_the_game_looks)
{
    bool has_cubes = false;
    gfx_query(context_, R_QUERY_CUBE_MAPS, &has_cubes);
    EXPECT_TRUE(has_cubes);
    make_cube();
    EXPECT_EQ(gfx_drawable_context(drawable_), context_);
    // Creating the drawable is what gives the cube its hardware copy, since nothing has drawn with
    // the cube yet.
    EXPECT_TRUE(cube_->flags & C_ITEM_HW_VALID);
    EXPECT_GT(cube_->hw_handle, 0);
    unsigned width = 0, height = 0;
    gfx_drawable_get_size(drawable_, &width, &height);
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(height, 16u);

    cube_view();
    for (int face = 0; face < 6; ++face) {
        // Faces are targets 2 to 7: face 0 is target 2 and face 5 is target 7.
        gfx_drawable_begin_update(drawable_, face + 2);
        const rgba_t c = FACE_COLOURS[face];
        gfx_clear_color(context_, vec4_t(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1));
        gfx_clear(context_, true, false, false);
        gfx_drawable_end_update(drawable_, face + 2);
    }
    // The memory manager's purge leaves the kept cube.
    _mm_hw_free_all(TEXOBJ_HW_TYPE, nullptr);
    EXPECT_TRUE(cube_->flags & C_ITEM_HW_VALID);

    ortho_viewport();
    // The clear colour is context state and still holds the last face's colour, so it is set back
    // to black before the window is cleared.
    gfx_clear_color(context_, vec4_t(0, 0, 0, 1));
    gfx_clear(context_, true, true, true);
    for (int face = 0; face < 6; ++face) {
        vec3_t forward;
        face_rotation(face).get_cartes(&forward);
        const float direction[3] = {forward.x, forward.y, forward.z};
        // The squares are 30 pixels wide and 40 apart. Face 5 covers 220 to 250, within the 320 of
        // the window, and is read at its middle, 35 + 200 = 235.
        draw_cube_sample(cube_.get(), 20.0f + 40 * face, 20, 50.0f + 40 * face, 50, direction);
    }
    const frame_t frame = read_frame();
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_TRUE(same(frame.at(35 + 40 * face, 35), FACE_COLOURS[face]));
    }

    capture_log_t log;
    // The numbers just outside 2 to 7, one on each side, are refused with an error that names the
    // call.
    gfx_drawable_begin_update(drawable_, 8);
    gfx_drawable_end_update(drawable_, 1);
    EXPECT_TRUE(log.contains("[gl] drawable begin_update: a cube has no target 8", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[gl] drawable end_update: a cube has no target 1", message_t::TYPE_ERROR));

    c_item_t* item = cube_.get();
    gfx_drawable_destroy(drawable_);
    drawable_ = nullptr;
    // Destroying the drawable ends the hardware copy in spite of the keep flag. The item itself
    // lives on, because cube_ still refers to it.
    EXPECT_FALSE(item->flags & C_ITEM_HW_VALID);
    EXPECT_EQ(item->hw_handle, -1);
}

TEST_F(gl_cube_test, each_face_starts_from_its_own_cleared_depth)
{
    make_cube();
    cube_view();
    // With this comparison a fragment passes only when it is nearer than the stored depth.
    gfx_depth_func(context_, R_COMPARE_LESS);
    gfx_clear_depth(context_, 1.0f);
    const float quad[] = {0, 0, 16, 16};
    // Face +X gets a near quad; face -X then a far one, which the depth left by +X would hide.
    gfx_drawable_begin_update(drawable_, 2);
    // Only colour is cleared here and for the next face, so the fresh depth has to come from
    // switching targets.
    gfx_clear(context_, true, false, false);
    draw_quad(quad[0], quad[1], quad[2], quad[3], 0.5f, RED);
    gfx_drawable_end_update(drawable_, 2);
    gfx_drawable_begin_update(drawable_, 3);
    gfx_clear(context_, true, false, false);
    // At -0.5 the quad lies behind the one at 0.5. It passes against a depth of 1 but would fail
    // against what +X stored.
    draw_quad(quad[0], quad[1], quad[2], quad[3], -0.5f, GREEN);
    gfx_drawable_end_update(drawable_, 3);
    gfx_disable(context_, R_CAP_DEPTH_TEST);

    ortho_viewport();
    gfx_clear(context_, true, true, true);
    const float minus_x[3] = {-1, 0, 0};
    // Looks along -X at the face drawn last: green shows that the far quad was not hidden.
    draw_cube_sample(cube_.get(), 0, 0, 40, 40, minus_x);
    EXPECT_TRUE(same(read_frame().at(20, 20), GREEN));
}

TEST_F(gl_cube_test, only_cube_texture_objects_become_drawables)
{
    const uint8_t settings[8] = {};
    c_item_t* flat = make_texture(make_map(HBMP_RGBA, 1, 1, 1, {1, 2, 3, 4}), settings);
    c_item_ptr_t cube = r_texobj_create_simple_cubemap("", 16);
    capture_log_t log;
    EXPECT_EQ(gfx_drawable_create(device_, 2, cube.get()), nullptr);
    EXPECT_TRUE(log.contains("[gl] drawable_create: no drawables of kind 2", message_t::TYPE_ERROR));
    EXPECT_EQ(gfx_drawable_create(device_, 1, flat), nullptr);
    EXPECT_TRUE(log.contains("is no cube map", message_t::TYPE_ERROR));
    EXPECT_EQ(gfx_drawable_create(device_, 1, vertex_), nullptr);  // no texture object at all
    // None of the refusals may have made a hardware copy of the cube on the way.
    EXPECT_FALSE(cube->flags & C_ITEM_HW_VALID);
}

using gl_mirror_test = gl_texture_test;

TEST_F(gl_mirror_test, a_mirrored_view_draws_counter_clockwise_triangles_and_culls_the_others)
{
    gfx_cull_mode(context_, R_FACE_BACK);
    gfx_clear(context_, true, true, true);
    draw_quad(0, 0, 50, 50, 0, GREEN, true);  // counter-clockwise: its back
    EXPECT_TRUE(same(read_frame().at(25, 25), BLACK));

    viewport_t view;
    // The view is taken from the context, so the flag is the only thing that changes between the
    // two drawings.
    gfx_query(context_, R_QUERY_VIEWPORT, &view);
    view.driver_flag = true;
    gfx_viewport(context_, &view);
    draw_quad(0, 0, 50, 50, 0, GREEN, true);
    draw_quad(100, 0, 150, 50, 0, RED);  // clockwise: now its back
    frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(25, 25), GREEN));
    EXPECT_TRUE(same(frame.at(125, 25), BLACK));

    // A front face set while mirrored is reversed too; leaving the mirrored view restores it.
    gfx_front_face(context_, 0);
    gfx_clear(context_, true, true, true);
    draw_quad(100, 0, 150, 50, 0, RED);
    EXPECT_TRUE(same(read_frame().at(125, 25), RED));
    view.driver_flag = false;
    // The front face set to 0 stays in force without the mirroring, so counter-clockwise is now
    // the front, the opposite of the start of the test.
    gfx_viewport(context_, &view);
    gfx_clear(context_, true, true, true);
    draw_quad(0, 0, 50, 50, 0, GREEN, true);
    EXPECT_TRUE(same(read_frame().at(25, 25), GREEN));
}

// The mask is made of depth alone: the rectangle is set to the nearest depth, the mirror's model
// punches a far hole into it, and the mirrored scene then passes the depth test only in that hole.
TEST_F(gl_mirror_test, the_mirror_sequence_shows_the_mirrored_scene_only_inside_its_mask)
{
    viewport_t screen;
    gfx_query(context_, R_QUERY_VIEWPORT, &screen);
    gfx_cull_mode(context_, R_FACE_BACK);
    gfx_depth_func(context_, R_COMPARE_LEQUAL);
    gfx_clear(context_, true, true, true);
    draw_quad(0, 0, 320, 240, 0, BLUE);  // the scene

    // The mirror's rectangle 100..200 as scissor: its depth cleared to the nearest.
    viewport_t masked = screen;
    // Only the scissor changes. The rectangle stays that of the window, so quads are still placed
    // in window pixels.
    masked.set_scissor({100, 200, 200, 100});
    gfx_viewport(context_, &masked);
    gfx_clear_depth(context_, 0.0f);
    // Colour is left alone, so the blue scene stays visible at 110, 110, inside the rectangle but
    // beside the mask.
    gfx_clear(context_, false, true, true);
    gfx_clear_depth(context_, 1.0f);
    // The mirror's model (here a quad 120..180) at the far end of the depth range.
    masked.set_depth_range(0.9999f, 1.0f);
    gfx_viewport(context_, &masked);
    // The depth was just cleared to 0, which would reject the model under the usual comparison. It
    // must draw regardless, to store a depth of at least 0.9999.
    gfx_depth_func(context_, R_COMPARE_ALWAYS);
    draw_quad(120, 120, 180, 180, 0, GREY);
    gfx_depth_func(context_, R_COMPARE_LEQUAL);

    // The mirrored view on the mirror's rectangle: the scene's triangles come reversed.
    viewport_t mirror = screen;
    // Setting both rectangles alike keeps one unit per pixel, so 150, 150 is the same spot in both
    // views.
    mirror.rect = mirror.ortho_rect = {100, 200, 200, 100};
    mirror.driver_flag = true;
    gfx_viewport(context_, &mirror);
    draw_quad(0, 0, 320, 240, 0.5f, GREEN, true);
    gfx_viewport(context_, &screen);

    const frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(150, 150), GREEN));  // inside the mask
    EXPECT_TRUE(same(frame.at(110, 110), BLUE));   // the rectangle outside the mask
    EXPECT_TRUE(same(frame.at(50, 50), BLUE));     // outside the rectangle
    EXPECT_TRUE(same(frame.at(250, 220), BLUE));
}

// The capture callback is a plain function that gets only the image, so its result is kept at file
// scope.
hbmp_t captured;
std::vector<uint8_t> captured_pixels;

void keep_capture(const hbmp_t* image)
{
    captured = *image;
    const uint8_t* pixels = static_cast<const uint8_t*>(image->data);
    // The pixels are copied at three bytes each, 230400 for 320 by 240. The data pointer in the
    // copied header still names the caller's memory, so the test reads this copy instead.
    captured_pixels.assign(pixels, pixels + size_t(image->width) * image->height * 3);
}

TEST_F(gl_mirror_test, a_screenshot_reads_the_frame_at_its_end_even_with_a_render_target_bound)
{
    c_item_ptr_t cube = r_texobj_create_simple_cubemap("", 16);
    r_drawable_t* drawable = gfx_drawable_create(device_, 1, cube.get());
    ASSERT_NE(drawable, nullptr);
    gfx_begin_frame(device_);
    gfx_clear(context_, true, true, true);
    draw_quad(0, 200, 40, 240, 0, RED);  // the top-left corner
    // A face of 16 by 16 stays bound across the end of the frame and the capture. The size checks
    // below tell the window's picture from the face's.
    gfx_drawable_begin_update(drawable, 2);
    gfx_end_frame(device_);
    ASSERT_TRUE(gfx_screen_capture(keep_capture));
    gfx_try_capture(context_);
    gfx_drawable_end_update(drawable, 2);
    gfx_swapbuffers(context_);
    gfx_drawable_destroy(drawable);
    ASSERT_EQ(captured.width, 320);
    ASSERT_EQ(captured.height, 240);
    EXPECT_EQ(captured.type, HBMP_RGB);
    // Rows from the top: the first pixel is the red corner, the last one black.
    EXPECT_EQ(captured_pixels[0], 255);
    EXPECT_EQ(captured_pixels[1], 0);
    // This is the red byte of the last pixel, at the bottom right, where nothing was drawn.
    EXPECT_EQ(captured_pixels[captured_pixels.size() - 3], 0);
}

}  // namespace
}  // namespace zelvo
