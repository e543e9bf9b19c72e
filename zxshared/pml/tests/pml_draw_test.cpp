// Laid-out markup drawn into a render queue through the host's graphics front end: the
// scissor stack, clipping, and images as immediate-geometry protos.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/gfx_front.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "rendbase/rend_proc.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_draw.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/pml/pml_state.h"
#include "zxshared/pml/tests/pml_world.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {
namespace {

const void* fibre_address(const r_packet_t* packet, unsigned fibre)
{
    uintptr_t scratch = 0;
    return reinterpret_cast<const void*>(*packet->vertex_fibres->fibres[fibre].fetch(&scratch, packet));
}

// The quad of an image proto: left, right, top, bottom of its positions and texture
// coordinates (corners bottom left, top left, top right, bottom right).
struct quad_t {
    float rect[4];
    float tex[4];
};

quad_t quad_of(const r_proto_t* proto)
{
    const r_packet_t* v = proto->vpacket[0];
    const float* p = static_cast<const float*>(fibre_address(v, 0));
    const float* t = static_cast<const float*>(fibre_address(v, 8));
    return {{p[0], p[6], p[4], p[1]}, {t[0], t[4], t[3], t[1]}};
}

void expect_quad(const r_proto_t* proto, quad_t expected)
{
    const quad_t quad = quad_of(proto);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.rect[i], expected.rect[i], 1e-4) << "rect " << i;
        EXPECT_NEAR(quad.tex[i], expected.tex[i], 1e-4) << "tex " << i;
    }
}

// The world with the renderer driver base bound to this program, the host's graphics front
// end registered and its devices started (the driver base's process and the immediate
// cache).
class pml_draw_test : public pml_world_test {
protected:
    void SetUp() override
    {
        start_pml();
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // the front end reads the desktop mode
        gfx_shared_init(os_library_open_program());
        gfx_register();
        gfx_init_devices();
        ASSERT_NE(rend_proc_get(), nullptr);
        queue = gfx_queue_alloc();
        pml_set_bounds(1024, 768, ui_rect_t{0, 100, 640, 540}, false);
    }
    void TearDown() override
    {
        while (pml_state().scissor_depth > 0) pml_scissor_pop();
        gfx_queue_flush(queue);
        gfx_queue_free(queue);
        gfx_shutdown_devices();
        gfx_unregister();
        pml_world_test::TearDown();
    }
    // Lays the text out and keeps its items in the test's own buffer.
    void lay_out(const char* text)
    {
        pml_render(text);
        pml_buffer_get(&buffer, false);
    }
    unsigned queued() { return gfx_queue_proto_array(queue)->get_count(); }
    r_proto_t* proto(unsigned i) { return (*gfx_queue_proto_array(queue))[i]; }

    r_queue_t* queue = nullptr;
    pml_buffer_t buffer;
    capture_log_t log;
};

const char* const IMAGE = "<img src=/ui/box.mat width=20 height=10 color=ff336699>";

TEST_F(pml_draw_test, images_become_protos_of_their_material_in_the_queue)
{
    lay_out(IMAGE);
    c_item_t* material = obtain("/ui/box.mat");
    ASSERT_NE(material, nullptr);
    const unsigned refs = material->ref_count;
    pml_colormod(0xFF808080u);
    pml_flush_buff(&buffer, queue, 5, -20);
    pml_colormod(0xFFFFFFFFu);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(proto(0)->material, material);
    EXPECT_EQ(material->ref_count, refs + 1);  // the proto's
    expect_quad(proto(0), {{5, 25, 620, 610}, {0, 1, 0, 1}});
    const uint32_t* colours = static_cast<const uint32_t*>(fibre_address(proto(0)->vpacket[0], 3));
    EXPECT_EQ(colours[0], 0xFF19334Cu);     // each byte of ff336699 times 0x80 / 255
    EXPECT_EQ(buffer.get_item_count(), 1);  // the buffer keeps its items
    gfx_queue_flush(queue);
    EXPECT_EQ(material->ref_count, refs);
}

TEST_F(pml_draw_test, the_scissor_clips_culls_or_stays_off)
{
    lay_out(IMAGE);  // at 0..20 by 640..630
    // Covering the whole reference screen: no clipping.
    pml_scissor(ui_rect_t{0, 1024, 768, 0}, false);
    EXPECT_FALSE(pml_state().scissor.is_active);
    pml_scissor_pop();
    pml_scissor(ui_rect_t{0, 1024, 768, 0}, true);
    EXPECT_TRUE(pml_state().scissor.is_active);
    pml_scissor_pop();

    // Away from the buffer: nothing is drawn.
    pml_scissor(ui_rect_t{500, 600, 300, 200}, false);
    EXPECT_TRUE(pml_state().scissor.is_active);
    EXPECT_TRUE(pml_state().scissor.is_visible);
    pml_flush_buff(&buffer, queue, 0, 0);
    EXPECT_EQ(queued(), 0u);

    // Inside it, a scissor that misses its parent is not visible and draws nothing either,
    // also where it meets the buffer.
    pml_scissor(ui_rect_t{0, 50, 700, 600}, false);
    EXPECT_FALSE(pml_state().scissor.is_visible);
    pml_flush_buff(&buffer, queue, 0, 0);
    EXPECT_EQ(queued(), 0u);
    pml_scissor_pop();
    pml_scissor_pop();
    EXPECT_FALSE(pml_state().scissor.is_active);

    // A partial overlap cuts the quad and its texture range in proportion.
    pml_scissor(ui_rect_t{15, 100, 638, 0}, false);
    pml_flush_buff(&buffer, queue, 0, 0);
    ASSERT_EQ(queued(), 1u);
    expect_quad(proto(0), {{15, 20, 638, 630}, {0.75f, 1, 0.2f, 1}});
    // A nested scissor is cut to its parent.
    pml_scissor(ui_rect_t{0, 18, 700, 0}, false);
    EXPECT_FLOAT_EQ(pml_state().scissor.rect.left, 15);
    EXPECT_FLOAT_EQ(pml_state().scissor.rect.right, 18);
    EXPECT_FLOAT_EQ(pml_state().scissor.rect.top, 638);
    pml_flush_buff(&buffer, queue, 0, 0);
    ASSERT_EQ(queued(), 2u);
    expect_quad(proto(1), {{15, 18, 638, 630}, {0.75f, 0.9f, 0.2f, 1}});
    pml_scissor_pop();
    pml_scissor_pop();
}

// The corners of glyph i of a batch proto (bottom left, top left, top right, bottom left,
// top right, bottom right): left, right, top, bottom of positions and texture coordinates.
quad_t glyph_of(const r_proto_t* proto, unsigned i)
{
    const r_packet_t* v = proto->vpacket[0];
    const float* p = static_cast<const float*>(fibre_address(v, 0)) + 18 * i;
    const float* t = static_cast<const float*>(fibre_address(v, 8)) + 12 * i;
    return {{p[0], p[6], p[4], p[1]}, {t[0], t[4], t[3], t[1]}};
}

void expect_glyph(const r_proto_t* proto, unsigned i, quad_t expected)
{
    const quad_t quad = glyph_of(proto, i);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(quad.rect[k], expected.rect[k], 1e-4) << "glyph " << i << " rect " << k;
        EXPECT_NEAR(quad.tex[k], expected.tex[k], 1e-5) << "glyph " << i << " tex " << k;
    }
}

TEST_F(pml_draw_test, glyphs_reach_their_fonts_batch_and_leave_it_at_the_end)
{
    lay_out("AB");  // A at 1..9, B kerned to 7..15, both 638..628
    c_item_t* font = obtain(PML_DEFAULT_FONT);
    c_item_t* material = obtain("/font/test.mat");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    const unsigned font_refs = font->ref_count;
    pml_flush_buff(&buffer, queue, 0, 0);
    EXPECT_EQ(pml_used_font_count(), 0u);
    EXPECT_EQ(font->ref_count, font_refs);  // the flush's reference is given back
    ASSERT_EQ(queued(), 1u);                // one run of one material
    EXPECT_EQ(proto(0)->material, material);
    const r_packet_t* v = proto(0)->vpacket[0];
    EXPECT_EQ(v->vertex_fibres->count(v), 12u);
    // The atlas is 128 by 16: A's 8 by 10 texels at 0, 0; B's at 10, 0.
    expect_glyph(proto(0), 0, {{1, 9, 638, 628}, {0, 0.0625f, 0, 0.625f}});
    expect_glyph(proto(0), 1, {{7, 15, 638, 628}, {0.078125f, 0.140625f, 0, 0.625f}});
    gfx_queue_flush(queue);

    // Across the scissor's left edge A is cut with its texture range, B drawn whole.
    pml_scissor(ui_rect_t{5, 100, 700, 0}, false);
    pml_flush_buff(&buffer, queue, 0, 0);
    ASSERT_EQ(queued(), 1u);
    expect_glyph(proto(0), 0, {{5, 9, 638, 628}, {0.03125f, 0.0625f, 0, 0.625f}});
    expect_glyph(proto(0), 1, {{7, 15, 638, 628}, {0.078125f, 0.140625f, 0, 0.625f}});
    pml_scissor_pop();
}

TEST_F(pml_draw_test, the_scissor_stack_keeps_sixteen_states)
{
    for (int i = 0; i < 17; ++i) pml_scissor(ui_rect_t{float(i), 1000, 700, 0}, false);
    EXPECT_EQ(pml_state().scissor_depth, PML_STACK_DEPTH);
    EXPECT_FLOAT_EQ(pml_state().scissor.rect.left, 16);
    pml_scissor_pop();  // the 17th push was ignored: back to the 15th scissor
    EXPECT_FLOAT_EQ(pml_state().scissor.rect.left, 14);
}

TEST_F(pml_draw_test, flushes_reset_the_layout_and_empty_the_shared_buffer)
{
    pml_render(IMAGE);
    pml_render("<align hstyle=right>");
    pml_flush(queue);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(pml_shared_buffer()->get_used(), 0);
    EXPECT_EQ(pml_state().align_depth, 0);
    EXPECT_FLOAT_EQ(pml_state().pen_x, 0);

    lay_out(IMAGE);
    pml_render("<align hstyle=right>");
    pml_buffer_flush(&buffer, queue, 0, 0);
    EXPECT_EQ(queued(), 2u);
    EXPECT_EQ(buffer.get_item_count(), 1);
    EXPECT_EQ(pml_state().align_depth, 0);

    pml_flush_buff(&buffer, nullptr, 0, 0);
    EXPECT_TRUE(log.contains("[pml] no render queue to draw into"));
}

// The host's pools with a count of the packets and protos that are out.
struct pool_count_t {
    static inline int packets = 0;
    static inline int protos = 0;
    static inline r_packet_t* (*alloc_packet)() = nullptr;
    static inline void (*free_packet)(r_packet_t*) = nullptr;
    static inline r_proto_t* (*alloc_proto)() = nullptr;
    static inline void (*free_proto)(r_proto_t*) = nullptr;

    pool_count_t()
    {
        packets = protos = 0;
        alloc_packet = std::exchange(host_api::gfx_alloc_packet, [] { return ++packets, alloc_packet(); });
        free_packet = std::exchange(host_api::gfx_free_packet, [](r_packet_t* p) { --packets, free_packet(p); });
        alloc_proto = std::exchange(host_api::gfx_alloc_proto, [] { return ++protos, alloc_proto(); });
        free_proto = std::exchange(host_api::gfx_free_proto, [](r_proto_t* p) { --protos, free_proto(p); });
    }
    ~pool_count_t()
    {
        host_api::gfx_alloc_packet = alloc_packet;
        host_api::gfx_free_packet = free_packet;
        host_api::gfx_alloc_proto = alloc_proto;
        host_api::gfx_free_proto = free_proto;
    }
};

// The bin buffer's positions of a packet's batch.
const float* positions_of(const r_proto_t* proto)
{
    return static_cast<const float*>(fibre_address(proto->vpacket[0], 0));
}

unsigned vertices_of(const r_proto_t* proto)
{
    return proto->vpacket[0]->vertex_fibres->count(proto->vpacket[0]);
}

TEST_F(pml_draw_test, the_bin_buffers_count_the_bytes_of_their_work_memories)
{
    pml_set_bounds(1024, 768, ui_rect_t{0, 10000, 640, 540}, false);
    lay_out("DDD");
    const long before = pml_bin_buffer_t::get_total_bytes();
    {
        pml_bin_buffer_t first;
        const long one = pml_bin_buffer_t::get_total_bytes() - before;
        EXPECT_GT(one, 0) << "the work memory holds its entry count from the start";
        pml_bin_buffer_t second;
        EXPECT_EQ(pml_bin_buffer_t::get_total_bytes(), before + 2 * one);
        second.precache(&buffer, 0, 0);
        second.build(ui_rect_t{0, 10000, 768, 0});
        EXPECT_GT(pml_bin_buffer_t::get_total_bytes(), before + 2 * one) << "a build grows it";
    }
    EXPECT_EQ(pml_bin_buffer_t::get_total_bytes(), before);
}

TEST_F(pml_draw_test, a_bin_buffer_builds_batches_of_3000_vertices_and_keeps_its_packets)
{
    pool_count_t pool;
    pml_set_bounds(1024, 768, ui_rect_t{0, 10000, 640, 540}, false);
    lay_out(std::string(501, 'D').c_str());
    c_item_t* material = obtain("/font/test.mat");
    {
        pml_bin_buffer_t bin;
        bin.precache(&buffer, 0, 0);
        bin.build(ui_rect_t{0, 10000, 768, 0});
        array_dyn_t<r_proto_t*>& own = *gfx_queue_proto_array(bin.get_queue());
        ASSERT_EQ(own.get_count(), 2u);
        EXPECT_EQ(bin.get_entry_count(), 1u);
        EXPECT_EQ(vertices_of(own[0]), 3000u);
        EXPECT_EQ(vertices_of(own[1]), 6u);
        EXPECT_EQ(own[0]->material, material);
        EXPECT_EQ(own[0]->draw_value, 0u);
        EXPECT_EQ(own[0]->parameter_packets, host_api::ui_get_parameter_packet_array());
        const float first[12] = {0, 628, 0, 638, 10, 638, 0, 628, 10, 638, 10, 628};
        for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(positions_of(own[0])[i], first[i]) << i;
        EXPECT_FLOAT_EQ(positions_of(own[1])[0], 5000);  // the 501st D, after 500 of them
        const uint32_t* colours = static_cast<const uint32_t*>(fibre_address(own[1]->vpacket[0], 3));
        EXPECT_EQ(colours[5], 0xFFFFFFFFu);
        const float* tex = static_cast<const float*>(fibre_address(own[0]->vpacket[0], 8));
        EXPECT_FLOAT_EQ(tex[0], 30.0f / 128);  // D's left at 30 of the atlas' 128, at its bottom
        EXPECT_FLOAT_EQ(tex[1], 0.625f);
        EXPECT_EQ(pool.packets, 2);

        // A second build without precache starts from an empty queue: no proto is left to
        // describe batches that no longer exist.
        bin.build(ui_rect_t{0, 10000, 768, 0});
        EXPECT_EQ(own.get_count(), 0u);
        // Built again from the records, the protos are the new build's only, on the same
        // packets, and their vertices are the buffer's.
        bin.precache(&buffer, 0, 0);
        bin.build(ui_rect_t{0, 10000, 768, 0});
        ASSERT_EQ(own.get_count(), 2u);
        EXPECT_EQ(vertices_of(own[0]), 3000u);
        EXPECT_EQ(vertices_of(own[1]), 6u);
        for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(positions_of(own[0])[i], first[i]) << i;
        EXPECT_FLOAT_EQ(positions_of(own[1])[0], 5000);
        EXPECT_EQ(pool.packets, 2);

        // The copies are the target queue's only; clearing releases the own protos.
        bin.copy(queue);
        ASSERT_EQ(queued(), 2u);
        EXPECT_EQ(proto(0)->vpacket[0], own[0]->vpacket[0]);
        EXPECT_EQ(proto(1)->material, material);
        bin.clear();
        EXPECT_EQ(own.get_count(), 0u);
        EXPECT_EQ(proto(0)->ref_count, 1u);
        EXPECT_EQ(proto(1)->ref_count, 1u);
        gfx_queue_flush(queue);
        EXPECT_EQ(pool.protos, 0);

        // Built again, the packets are used again.
        bin.precache(&buffer, 0, 0);
        bin.build(ui_rect_t{0, 10000, 768, 0});
        EXPECT_EQ(own.get_count(), 2u);
        EXPECT_EQ(pool.packets, 2);
    }
    EXPECT_EQ(pool.packets, 0);  // every packet given back
    EXPECT_EQ(pool.protos, 0);
}

TEST_F(pml_draw_test, a_bin_buffer_clips_what_crosses_its_rectangle_and_skips_what_lies_outside)
{
    pool_count_t pool;
    lay_out("AB<img src=/ui/box.mat width=20 height=10>");  // A 1..9, B 7..15, the image 16..36
    pml_buffer_t away;
    pml_render("D");
    pml_buffer_get(&away, false);
    pml_bin_buffer_t bin;
    bin.precache(&buffer, 0, 0);
    bin.precache(&away, 500, 0);  // from 500 on, beyond the clip
    bin.build(ui_rect_t{5, 30, 700, 0});
    array_dyn_t<r_proto_t*>& own = *gfx_queue_proto_array(bin.get_queue());
    ASSERT_EQ(own.get_count(), 2u);  // the glyphs' run and the image
    EXPECT_EQ(bin.get_entry_count(), 2u);
    EXPECT_EQ(vertices_of(own[0]), 12u);
    EXPECT_EQ(own[1]->material, obtain("/ui/box.mat"));
    // A's lower left corner cut to 5, its u range with it.
    EXPECT_FLOAT_EQ(positions_of(own[0])[0], 5);
    const float* tex = static_cast<const float*>(fibre_address(own[0]->vpacket[0], 8));
    EXPECT_FLOAT_EQ(tex[0], 0.03125f);
    // The image cut to 16..30, its u range to 0..0.7.
    EXPECT_FLOAT_EQ(positions_of(own[1])[4], 30);
    EXPECT_FLOAT_EQ(static_cast<const float*>(fibre_address(own[1]->vpacket[0], 8))[4], 0.7f);
}

}  // namespace
}  // namespace zelvo
