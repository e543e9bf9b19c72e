/*
 * Gathers glyphs into the font's vertex arrays and hands them to a render queue in batches that
 * share one material. font_add_glyph selects the material, which first flushes glyphs of a
 * different one, then appends six vertices and flushes when the batch is full. A partly filled
 * batch waits in the font, so font_flush_batch must be called after the last glyph.
 */
#include "zxshared/font/font_batch.h"

#include "zxcore/log/message.h"
#include "zxshared/font/font_data.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

c_item_t* font_get_material(font_data_t* font, int index)
{
    if (!font) return nullptr;
    if (font->material_count == 0) {
        error("font: no materials defined!");
        return nullptr;
    }
    if (index >= 0 && static_cast<unsigned>(index) < font->material_count) return font->materials[index];
    error("font: material index too high!");
    return nullptr;
}

void font_select_material(font_data_t* font, r_queue_t* queue, int index)
{
    if (!font) return;
    if (font->material_count == 0) {
        error("font: no materials defined!");
        return;
    }
    if (index < 0 || static_cast<unsigned>(index) >= font->material_count) {
        error("font: material index too high!");
        // Index 0 exists because a count of zero has returned above. font_get_material answers
        // null for the same bad index.
        index = 0;
    }
    c_item_t* material = font->materials[index];
    // The flush reads current_material, so it must come before the assignment, or the waiting
    // glyphs would be sent with the new material.
    if (font->current_material != material) font_flush_batch(font, queue);
    font->current_material = material;
}

void font_add_glyph(font_data_t* font, r_queue_t* queue, int material, const float screen[4], const float uv[4],
                    uint32_t colour)
{
    if (!font || !font->is_valid() || !screen || !uv) return;
    font_select_material(font, queue, material);
    // With a null queue the flush leaves the count at its limit; this test then keeps the writes
    // inside the arrays.
    if (font->batch_count >= FONT_BATCH_GLYPHS) {
        error("font: the glyph batch is full and has no queue, glyph dropped");
        return;
    }
    // Corner order: bottom-left, top-left, top-right, bottom-left, top-right, bottom-right,
    // each as (x index, y index) into the rectangles.
    static const int corners[FONT_GLYPH_VERTICES][2] = {{0, 3}, {0, 2}, {1, 2}, {0, 3}, {1, 2}, {1, 3}};
    const unsigned first = font->batch_count * FONT_GLYPH_VERTICES;
    for (unsigned i = 0; i < FONT_GLYPH_VERTICES; ++i) {
        const unsigned vertex = first + i;
        // Each rectangle holds two x values, then two y values, so corner {1, 2} takes x from [1]
        // and y from [2].
        font->positions[vertex * 3 + 0] = screen[corners[i][0]];
        font->positions[vertex * 3 + 1] = screen[corners[i][1]];
        font->positions[vertex * 3 + 2] = 0.0f;
        font->texcoords[vertex * 2 + 0] = uv[corners[i][0]];
        font->texcoords[vertex * 2 + 1] = uv[corners[i][1]];
        font->colours[vertex] = colour;
    }
    if (++font->batch_count >= FONT_BATCH_GLYPHS) font_flush_batch(font, queue);
}

void font_flush_batch(font_data_t* font, r_queue_t* queue)
{
    if (!font || !queue) return;
    if (font->batch_count && font->current_material && host_api::gfx_cache_data) {
        gfx_cache_desc_t description;
        description.flags = GFX_CACHE_POSITIONS | GFX_CACHE_COLOURS | GFX_CACHE_TEXCOORDS;
        description.material = font->current_material;
        description.vertex_count = font->batch_count * FONT_GLYPH_VERTICES;
        description.positions = font->positions;
        description.colours = reinterpret_cast<const uint8_t*>(font->colours);
        description.texcoords = font->texcoords;
        if (r_proto_t* proto = host_api::gfx_cache_data(&description)) {
            gfx_queue_insert(queue, proto);
            // Released only after the insertion, so the proto is still held while the queue takes
            // it.
            proto->release();
        }
    }
    // Reset even when nothing was queued, for lack of a material, a host function or a proto;
    // those glyphs are dropped.
    font->batch_count = 0;
}

}  // namespace zelvo
