/*
 * Turns a grid of vertices into a one-slot segment with a proto to draw and an item tied to it.
 * build() starts from clear(), fills the vectors, points the segment at them, then makes the proto
 * and the item; queue() hands the proto to the render queue. The segment keeps raw pointers into
 * the vectors, so they must not change until clear().
 */
#include "game/render/testing/render_ground.h"

#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/world/segments/segment_proto.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

ZX_UNIT_DEFINE(ground_item_u);

bool render_ground_t::build(unsigned columns, unsigned rows,
                            const std::function<segment_vertex_t(unsigned c, unsigned r)>& vertex, const char* material)
{
    clear();
    EXPECT_LT((columns + 1) * (rows + 1), 65536u) << "the indices are 16 bits";
    kdop_t hull;
    hull.clear();
    for (unsigned r = 0; r <= rows; ++r) {
        for (unsigned c = 0; c <= columns; ++c) {
            vertices.push_back(vertex(c, r));
            hull.extend(vertices.back().position);
        }
    }
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < columns; ++c) {
            // With 2 columns, the cell at c = 0, r = 1 has v = 3 and below = 6, which gives the
            // triangles 3, 4, 6 and 4, 7, 6.
            const uint16_t v = uint16_t(r * (columns + 1) + c), below = uint16_t(v + columns + 1);
            // Clockwise seen from above, the engine's front faces.
            for (uint16_t k : {v, uint16_t(v + 1), below, uint16_t(v + 1), uint16_t(below + 1), below})
                indices.push_back(k);
        }
    }
    // The call without a block yields the size to allocate; the second call lays out the slot
    // arrays in it.
    block_ = engine_api_table.mem_sys_alloc(segment_layout_block(&segment, nullptr, 1, 0));
    EXPECT_NE(block_, nullptr);
    if (!block_) return false;
    segment_layout_block(&segment, block_, 1, 0);
    segment.kind = SEGMENT_ROAD;
    segment.vertex_counts[0] = uint32_t(vertices.size());
    segment.vertex_data[0] = vertices.data();
    segment.index_counts[0] = uint32_t(indices.size());
    segment.index_data[0] = indices.data();
    const vec3_t lo(hull.min[0], hull.min[1], hull.min[2]), hi(hull.max[0], hull.max[1], hull.max[2]);
    segment.sphere_centres[0] = (lo + hi) * 0.5f;
    segment.sphere_radii[0] = length(hi - lo) * 0.5f;
    const resource_tie_t<material_u> look = get_material(string(material));
    EXPECT_TRUE(look) << material;
    if (!look) return false;
    segment.protos[0] = make_segment_proto(&segment, 0, look.get(), 0);
    EXPECT_NE(segment.protos[0], nullptr);
    if (!segment.protos[0]) return false;
    item = static_cast<ground_item_u*>(ground_item_u::create_instance(unit_system_t::get_default()));
    item->add_ref();
    item->set_owned(true);
    item->segment = &segment;
    item->bounds = hull;
    segment.item.set(item);
    return true;
}

void render_ground_t::clear()
{
    // The proto is reached through the slot arrays, so it is released before they are nulled and
    // the block is freed.
    if (r_proto_t* made = proto()) made->release();
    // The slot arrays live in the block.
    segment.protos = nullptr;
    // The segment lets go of the item before the ground gives up its own hold.
    segment.item.reset();
    if (item) unit_base_t::release_owned(item);
    item = nullptr;
    if (block_) engine_api_table.mem_sys_free(block_);
    block_ = nullptr;
    vertices.clear();
    indices.clear();
}

void render_ground_t::queue() const
{
    if (r_proto_t* made = proto()) gfx_queue_proto(made);
}

}  // namespace zelvo
