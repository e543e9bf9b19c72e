// A ground segment for rendering tests: one slot of a grid of vertices that the test
// describes, drawn with a material of the tree, and the world item that offers it (tree 0,
// the geometry tree) to whatever queries the world around it, such as the projected
// shadows and pools of light.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class r_proto_t;

// The ground's item: it answers the render-segment query with its segment and lies in the
// geometry tree.
class ground_item_u : public kdop_item_u {
    ZX_UNIT(ground_item_u, kdop_item_u);

    segment_t* get_segment() const override { return segment; }
    int32_t get_tree_index() const override { return 0; }

    segment_t* segment = nullptr;
};

class render_ground_t {
public:
    render_ground_t() = default;
    render_ground_t(const render_ground_t&) = delete;
    render_ground_t& operator=(const render_ground_t&) = delete;
    ~render_ground_t() { clear(); }

    // A grid of (columns + 1) x (rows + 1) vertices, vertex(c, r) giving each, two triangles
    // a cell, drawn with the material; the item's bounds hold every vertex. False (with a
    // test failure) when the block, the material or the proto cannot be had.
    bool build(unsigned columns, unsigned rows, const std::function<segment_vertex_t(unsigned c, unsigned r)>& vertex,
               const char* material);
    // Lets go of the proto, the item and the block.
    void clear();

    // The ground's proto queued for drawing.
    void queue() const;
    r_proto_t* proto() const { return segment.protos ? segment.protos[0] : nullptr; }

    segment_t segment{false};
    ground_item_u* item = nullptr;
    std::vector<segment_vertex_t> vertices;
    std::vector<uint16_t> indices;

private:
    void* block_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
