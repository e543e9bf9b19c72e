// Laid-out markup drawn into a render queue through the host's graphics front end: the
// scissor stack, clipping, and images as immediate-geometry protos.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/gfx_front.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "rendbase/rend_proc.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/pml/pml.h"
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

}  // namespace
}  // namespace zelvo
