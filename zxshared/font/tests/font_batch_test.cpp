// Glyph batches into a render queue, with a recording gfx_cache_data.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/font/font_batch.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/tests/font_test_items.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {
namespace {

// One description as gfx_cache_data was given it, its arrays copied.
struct cached_t {
    gfx_cache_desc_t description;
    std::vector<float> positions;
    std::vector<uint32_t> colours;
    std::vector<float> texcoords;
};

// One entry for each call of gfx_cache_data, in call order, so its size tells a test how many
// batches were flushed.
std::vector<cached_t> cached;
// When false, record_cache_data still records the call but answers null, as if no proto could be
// made.
bool gives_protos = true;
// Raised by record_cache_data and lowered by free_proto; TearDown expects it back at 0.
int live_protos = 0;

// Copying the description copies just its pointers, and the font refills its batch after a flush,
// so the arrays are copied by their lengths: three floats, one 32-bit colour and two floats a
// vertex. One glyph of 6 vertices gives 18 positions, 6 colours and 12 texture coordinates.
r_proto_t* record_cache_data(const gfx_cache_desc_t* description)
{
    cached_t entry;
    entry.description = *description;
    const unsigned n = description->vertex_count;
    entry.positions.assign(description->positions, description->positions + n * 3);
    const auto* colours = reinterpret_cast<const uint32_t*>(description->colours);
    entry.colours.assign(colours, colours + n);
    entry.texcoords.assign(description->texcoords, description->texcoords + n * 2);
    cached.push_back(entry);
    // The entry is pushed before this refusal, so a test can tell a null proto from a call that
    // was not made.
    if (!gives_protos) return nullptr;
    ++live_protos;
    return new r_proto_t;
}

void free_proto(r_proto_t* proto)
{
    proto->free();
    --live_protos;
    delete proto;
}

class font_batch_test : public testing::Test {
protected:
    // The member host is constructed before this runs and destroyed after font, so the heap
    // functions are bound for the font's whole life.
    void SetUp() override
    {
        cached.clear();
        gives_protos = true;
        live_protos = 0;
        host_api::gfx_cache_data = &record_cache_data;
        host_api::gfx_free_proto = &free_proto;
        font = std::make_unique<font_data_t>();
        first = host.add("/m/first.mat");
        second = host.add("/m/second.mat");
        for (test::counted_item_t* material : {first, second}) {
            // The font's release() gives back one reference for each entry of materials, so each
            // entry must come with one.
            material->add_ref();
            font->materials[font->material_count++] = material;
        }
        queue = gfx_queue_alloc();
        ASSERT_NE(queue, nullptr);
    }
    void TearDown() override
    {
        // The queue holds the last reference to its protos, so it must go before live_protos is
        // checked and while gfx_free_proto is still bound.
        gfx_queue_flush(queue);
        gfx_queue_free(queue);
        EXPECT_EQ(live_protos, 0);
        font->release();
        host_api::gfx_cache_data = nullptr;
        host_api::gfx_free_proto = nullptr;
    }
    // The glyph is 8 wide, with its left edge at x. Both arrays are ordered left, right, then two
    // vertical values, and entries at the same index belong together: y 20 goes with v 0.125, y 10
    // with v 0.75.
    void add(int material, float x, uint32_t colour = 0xFF00FF00u)
    {
        const float screen[4] = {x, x + 8, 20, 10};
        const float uv[4] = {0.25f, 0.5f, 0.125f, 0.75f};
        font_add_glyph(font.get(), queue, material, screen, uv, colour);
    }
    size_t queued() { return gfx_queue_proto_array(queue)->get_count(); }

    test::font_host_t host;
    capture_log_t log;
    std::unique_ptr<font_data_t> font;
    test::counted_item_t* first = nullptr;
    test::counted_item_t* second = nullptr;
    r_queue_t* queue = nullptr;
};

TEST_F(font_batch_test, a_glyph_is_six_vertices_at_its_corners)
{
    add(0, 100, 0x11223344u);
    // Adding a glyph just stores its vertices; nothing is handed over until the batch is flushed.
    EXPECT_TRUE(cached.empty());
    font_flush_batch(font.get(), queue);
    ASSERT_EQ(cached.size(), 1u);
    const cached_t& c = cached[0];
    EXPECT_EQ(c.description.flags, 13u);
    EXPECT_EQ(c.description.material, first);
    EXPECT_EQ(c.description.vertex_count, 6u);
    EXPECT_EQ(c.description.index_count, 0u);
    EXPECT_EQ(c.description.normals, nullptr);
    // Two triangles without an index list, so the corners of the shared diagonal, (100, 10) and
    // (108, 20), appear twice. The order is (100, 10), (100, 20), (108, 20), then (100, 10), (108,
    // 20), (108, 10).
    const std::vector<float> positions = {100, 10, 0, 100, 20, 0, 108, 20, 0, 100, 10, 0, 108, 20, 0, 108, 10, 0};
    EXPECT_EQ(c.positions, positions);
    const std::vector<float> texcoords = {0.25f, 0.75f, 0.25f, 0.125f, 0.5f, 0.125f,
                                          0.25f, 0.75f, 0.5f,  0.125f, 0.5f, 0.75f};
    EXPECT_EQ(c.texcoords, texcoords);
    EXPECT_EQ(c.colours, std::vector<uint32_t>(6, 0x11223344u));
    EXPECT_EQ(font->batch_count, 0u);
    ASSERT_EQ(queued(), 1u);
    r_proto_t* proto = (*gfx_queue_proto_array(queue))[0];
    // The flush must drop any reference of its own, or the proto would outlive the queue and
    // TearDown's count would not reach 0.
    EXPECT_EQ(proto->ref_count, 1u) << "the queue's reference only";
    EXPECT_NE(proto->flags & R_PROTO_QUEUED, 0u);
}

TEST_F(font_batch_test, the_650th_glyph_flushes_and_the_651st_starts_anew)
{
    for (unsigned i = 0; i < FONT_BATCH_GLYPHS - 1; ++i) add(0, float(i));
    EXPECT_TRUE(cached.empty());
    // The batch is flushed inside the call that fills its last place, not by the next glyph, so
    // the count is already 0 when this returns.
    add(0, 649);
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].description.vertex_count, 650u * 6);
    // Each glyph takes 6 vertices of 3 floats, so float 649 * 18 = 11682 is the first x of the
    // last glyph.
    EXPECT_EQ(cached[0].positions[649 * 18], 649.0f);
    EXPECT_EQ(font->batch_count, 0u);
    add(0, 650);
    EXPECT_EQ(font->batch_count, 1u);
    font_flush_batch(font.get(), queue);
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_EQ(cached[1].positions[0], 650.0f);
    EXPECT_EQ(queued(), 2u);
}

TEST_F(font_batch_test, a_material_change_flushes_first)
{
    add(0, 1);
    add(0, 2);
    // The two waiting glyphs, 2 * 6 = 12 vertices, must go out under the first material before the
    // second one replaces it. The new glyph then starts a batch of its own.
    add(1, 3);
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].description.material, first);
    EXPECT_EQ(cached[0].description.vertex_count, 12u);
    EXPECT_EQ(font->current_material, second);
    EXPECT_EQ(font->batch_count, 1u);
    // The same material again causes no flush.
    add(1, 4);
    EXPECT_EQ(cached.size(), 1u);
}

// Two materials make 0 and 1 the valid indices. For index 3 font_get_material answers null, while
// font_select_material reports the same error and falls back to material 0.
TEST_F(font_batch_test, an_index_too_high_reports_and_uses_material_0)
{
    EXPECT_EQ(font_get_material(font.get(), 1), second);
    EXPECT_EQ(font_get_material(font.get(), 3), nullptr);
    EXPECT_TRUE(log.contains("font: material index too high!", message_t::TYPE_ERROR));
    log.clear();
    // Material 1 is selected first so that the fall back to material 0 shows as a change.
    font_select_material(font.get(), queue, 1);
    font_select_material(font.get(), queue, 3);
    EXPECT_TRUE(log.contains("font: material index too high!", message_t::TYPE_ERROR));
    EXPECT_EQ(font->current_material, first);

    // Without materials there is nothing to fall back to, so even index 0 is an error. Each of the
    // two calls reports once, and current_material stays null.
    font_data_t bare;
    log.clear();
    EXPECT_EQ(font_get_material(&bare, 0), nullptr);
    font_select_material(&bare, queue, 0);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_TRUE(log.contains("font: no materials defined!"));
    EXPECT_EQ(bare.current_material, nullptr);
    bare.release();
}

TEST_F(font_batch_test, a_null_queue_keeps_the_batch_and_a_full_one_drops_glyphs)
{
    const float screen[4] = {0, 8, 20, 10};
    const float uv[4] = {0, 1, 0, 1};
    for (unsigned i = 0; i < FONT_BATCH_GLYPHS; ++i) font_add_glyph(font.get(), nullptr, 0, screen, uv, 0);
    EXPECT_TRUE(cached.empty());
    EXPECT_EQ(font->batch_count, FONT_BATCH_GLYPHS);
    // The batch stays full at 650 glyphs; the 651st is reported and lost rather than written past
    // the end.
    font_add_glyph(font.get(), nullptr, 0, screen, uv, 0);  // no room, and no queue to empty it
    EXPECT_EQ(font->batch_count, FONT_BATCH_GLYPHS);
    EXPECT_TRUE(log.contains("glyph dropped", message_t::TYPE_ERROR));
    // A flush without a queue must leave the glyphs alone, so that the next flush with a queue
    // still sends them in one batch.
    font_flush_batch(font.get(), nullptr);
    EXPECT_EQ(font->batch_count, FONT_BATCH_GLYPHS);
    font_flush_batch(font.get(), queue);
    EXPECT_EQ(cached.size(), 1u);
    EXPECT_EQ(font->batch_count, 0u);
}

TEST_F(font_batch_test, without_a_proto_or_a_material_the_batch_is_only_emptied)
{
    // The batch is emptied even though its proto was refused, so the glyphs are lost rather than
    // tried again, and no null proto enters the queue.
    gives_protos = false;
    add(0, 1);
    font_flush_batch(font.get(), queue);
    EXPECT_EQ(cached.size(), 1u);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(font->batch_count, 0u);
    font_data_t bare;
    const float screen[4] = {0, 8, 20, 10};
    // With no material the flush does not reach gfx_cache_data, so cached keeps its one entry from
    // above and the coordinates passed here do not matter.
    font_add_glyph(&bare, queue, 0, screen, screen, 0);
    font_flush_batch(&bare, queue);
    EXPECT_EQ(cached.size(), 1u);
    EXPECT_EQ(bare.batch_count, 0u);
    bare.release();
}

}  // namespace
}  // namespace zelvo
