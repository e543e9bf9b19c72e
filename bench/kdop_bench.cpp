// Speed of the hull trees: a mesh tree over 100,000 triangles of a road-like grid (36-byte
// vertices, as segment geometry passes them), a builder tree over 10,000 item boxes, and a
// walk collecting the triangles of the leaves that meet a 10 m box beside a scan of every
// triangle's box.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "game/engine_api.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/kdop/kdop_tree_builder.h"
#include "platform/os/os_library.h"

namespace zelvo {
namespace {

// A road 10 m wide and 5 km long: 10 x 5,000 cells of 1 m, two triangles a cell, with a
// gentle camber and rise. Nine floats a vertex, the position first.
struct road_t {
    // The indices are 16-bit: 11 x 5,001 = 55,011 vertices give a highest index of 55,010. At this
    // width ALONG could grow to 5,956 before an index would wrap.
    static constexpr unsigned ACROSS = 10;
    static constexpr unsigned ALONG = 5000;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    uint32_t vertex_count = 0;

    road_t()
    {
        // Binding in the constructor ties the host's API to the first road() call, so a benchmark
        // that needs the API must call road() first, even if it uses no triangles.
        engine_api_bind(os_library_open_program());
        const unsigned side = ACROSS + 1;
        for (unsigned j = 0; j <= ALONG; ++j) {
            for (unsigned i = 0; i < side; ++i) {
                const float x = float(i) - 5.0f;
                // The road rises 1 cm a metre, 50 m over its length, and drops 0.004 x 25 = 0.1 m
                // from the crown to each edge. query_boxes repeats the slope to find its heights.
                const float y = float(j) * 0.01f - x * x * 0.004f;
                // The layout is repeated elsewhere as bare numbers: add_road passes a stride of 36
                // bytes and scan_10m_box steps 9 floats, so a change here must be carried to both.
                vertices.insert(vertices.end(), {x, y, -float(j), 0, 1, 0, float(i) * 0.1f, float(j) * 0.1f, 0});
            }
        }
        for (unsigned j = 0; j < ALONG; ++j) {
            for (unsigned i = 0; i < ACROSS; ++i) {
                // v + side is the same column one row further on. With side = 11 the first cell
                // gives (0, 1, 11) and (1, 12, 11); both triangles wind the same way, facing up.
                const uint16_t v = uint16_t(j * side + i);
                indices.insert(indices.end(), {v, uint16_t(v + 1), uint16_t(v + side)});
                indices.insert(indices.end(), {uint16_t(v + 1), uint16_t(v + side + 1), uint16_t(v + side)});
            }
        }
        vertex_count = side * (ALONG + 1);
    }

    uint32_t triangle_count() const { return uint32_t(indices.size() / 3); }
};

// Built on the first call and shared from then on. The benchmarks call it before their timed
// loops, which keeps the construction of the grid out of the figures.
const road_t& road()
{
    static const road_t r;
    return r;
}

bool add_road(kdop_tree_t& set)
{
    const road_t& r = road();
    // The third argument counts indices, not triangles: 300,000 for the 100,000 triangles.
    return set.add_mesh(r.vertex_count, r.vertices.data(), uint32_t(r.indices.size()), r.indices.data(), -1, 36, 0);
}

void mesh_tree_build(benchmark::State& state)
{
    const road_t& r = road();
    for (auto _ : state) {
        // A new set each time round makes its mesh number 0 and puts its destruction inside the
        // timing as well.
        kdop_tree_t set;
        if (!add_road(set)) state.SkipWithError("the mesh was refused");
        benchmark::DoNotOptimize(set.get_mesh(0).root);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * r.triangle_count());
}
BENCHMARK(mesh_tree_build)->Unit(benchmark::kMillisecond);

// The builder calls this for a group of items that becomes one leaf. It takes the node from the
// builder, copies the item ids into it and widens its hull round their boxes; null is passed on
// when no node can be had.
kdop_t* emit_item_leaf(const kdop_build_node_t* node, void*, kdop_tree_builder_t* builder)
{
    kdop_t* leaf = builder->take_leaf_node();
    if (!leaf) return nullptr;
    kdop_set_leaf_count(leaf, uint16_t(node->count));
    uint32_t* ids = kdop_leaf_ids(leaf);
    // One id is written for each item in the builder's list, so that list must hold exactly
    // node->count items to match the count stored above.
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        kdop_t box;
        box.set_box(item->min, item->max);
        leaf->extend(box);
        *ids++ = item->id;
    }
    return leaf;
}

// 10,000 boxes of 2 to 9 m scattered over 2 km x 2 km, as world items lie on a map.
void item_tree_build(benchmark::State& state)
{
    road();  // binds the host's API
    constexpr unsigned ITEMS = 10000;
    std::vector<vec3_t> centres;
    uint32_t seed = 12345;
    // The shift leaves 24 bits, which a float holds exactly, so the result lies from 0 up to but
    // not including 1.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    // Drawn once, outside the timed loop, so each iteration builds over the same boxes.
    for (unsigned i = 0; i < ITEMS; ++i) centres.emplace_back(next() * 2000.0f, next() * 20.0f, next() * 2000.0f);
    for (auto _ : state) {
        kdop_tree_builder_t builder(512, 128);
        builder.set_params(nullptr, 0.0f, 1, emit_item_leaf, nullptr, nullptr);
        for (unsigned i = 0; i < ITEMS; ++i) {
            kdop_item_t* item = builder.add_item();
            // The half size runs from 1.0 to 4.5: item 7 gets 1 + 7 x 0.5 = 4.5, a cube 9 m wide.
            const float half = 1.0f + float(i % 8) * 0.5f;
            item->id = i;
            item->centre = centres[i];
            item->min = vec3_t(centres[i].x - half, centres[i].y - half, centres[i].z - half);
            item->max = vec3_t(centres[i].x + half, centres[i].y + half, centres[i].z + half);
        }
        size_t size = 0;
        void* block = nullptr;
        benchmark::DoNotOptimize(builder.build(&size, &block));
        // The block comes back to the caller, who must free it through the host's table; otherwise
        // each iteration would leave one behind.
        engine_api_table.mem_sys_free(block);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ITEMS);
}
BENCHMARK(item_tree_build)->Unit(benchmark::kMillisecond);

// One axis on which the intervals are apart is enough to reject the pair. The comparisons are
// strict, so hulls that merely touch count as overlapping.
bool overlap(const kdop_t& a, const kdop_t& b)
{
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        if (a.min[i] > b.max[i] || b.min[i] > a.max[i]) return false;
    }
    return true;
}

// Appends the ids of every leaf whose hull meets the box, without testing the single triangles, so
// the result may hold some that miss it. Child links are resolved against block, which must
// therefore be the one that node belongs to.
void collect(const void* block, const kdop_t* node, const kdop_t& box, std::vector<uint32_t>& ids)
{
    if (!overlap(*node, box)) return;
    if (node->is_leaf()) {
        ids.insert(ids.end(), kdop_leaf_ids(node), kdop_leaf_ids(node) + kdop_leaf_count(node));
        return;
    }
    collect(block, kdop_node_at(block, node->child_a), box, ids);
    collect(block, kdop_node_at(block, node->child_b), box, ids);
}

// Walks the top tree, whose leaves hold mesh numbers instead of triangle ids, and continues in
// each mesh with that mesh's own block.
void collect_top(const kdop_tree_t& set, const kdop_t* node, const kdop_t& box, std::vector<uint32_t>& ids)
{
    if (!overlap(*node, box)) return;
    if (!node->is_leaf()) {
        collect_top(set, kdop_node_at(set.get_top_block(), node->child_a), box, ids);
        collect_top(set, kdop_node_at(set.get_top_block(), node->child_b), box, ids);
        return;
    }
    for (unsigned i = 0; i < kdop_leaf_count(node); ++i) {
        const kdop_mesh_t& mesh = set.get_mesh(kdop_leaf_ids(node)[i]);
        collect(mesh.block, mesh.root, box, ids);
    }
}

// The 10 m boxes of the queries: along the road, a metre above it.
std::vector<kdop_t> query_boxes()
{
    std::vector<kdop_t> boxes;
    for (unsigned q = 0; q < 64; ++q) {
        // The centres run from z = -40 to -4,891, so each box lies wholly within the road's
        // length. For q = 1, z is -117, the road is 1.17 m high and the box spans y from -2.83 to
        // 7.17.
        const float z = -float(q) * 77.0f - 40.0f;
        const float y = -z * 0.01f;
        kdop_t box;
        box.set_box(vec3_t(-5, y - 4, z - 5), vec3_t(5, y + 6, z + 5));
        boxes.push_back(box);
    }
    return boxes;
}

void walk_10m_box(benchmark::State& state)
{
    kdop_tree_t set;
    add_road(set);
    // Has to follow add_road and precede get_top_root, since the walk starts from the top tree.
    set.rebuild_top();
    const std::vector<kdop_t> boxes = query_boxes();
    std::vector<uint32_t> ids;
    size_t found = 0;
    for (auto _ : state) {
        for (const kdop_t& box : boxes) {
            // Clearing keeps the capacity, so later queries seldom or never allocate.
            ids.clear();
            collect_top(set, set.get_top_root(), box, ids);
            found += ids.size();
        }
    }
    state.counters["triangles_a_query"] = double(found) / double(state.iterations() * boxes.size());
    state.SetItemsProcessed(int64_t(state.iterations() * boxes.size()));
}
BENCHMARK(walk_10m_box)->Unit(benchmark::kMicrosecond);

void scan_10m_box(benchmark::State& state)
{
    const road_t& r = road();
    struct tri_box_t {
        vec3_t lo, hi;
    };
    std::vector<tri_box_t> tri_boxes;
    for (size_t t = 0; t < r.indices.size(); t += 3) {
        // The bounds start inverted near the limits of float, so the first vertex replaces both.
        tri_box_t b{{3e38f, 3e38f, 3e38f}, {-3e38f, -3e38f, -3e38f}};
        for (size_t k = 0; k < 3; ++k) {
            const float* v = &r.vertices[size_t(r.indices[t + k]) * 9];
            for (unsigned a = 0; a < 3; ++a) {
                b.lo[a] = std::min(b.lo[a], v[a]);
                b.hi[a] = std::max(b.hi[a], v[a]);
            }
        }
        tri_boxes.push_back(b);
    }
    const std::vector<kdop_t> boxes = query_boxes();
    std::vector<uint32_t> ids;
    size_t found = 0;
    for (auto _ : state) {
        for (const kdop_t& box : boxes) {
            ids.clear();
            for (size_t t = 0; t < tri_boxes.size(); ++t) {
                const tri_box_t& b = tri_boxes[t];
                // Axes 0, 1 and 2 of the hull are compared with x, y and z; touching counts, as in
                // overlap. A box from z = -122 to -112 touches rows 111 to 122, which makes 12 x
                // 10 x 2 = 240 triangles.
                if (b.lo.x <= box.max[0] && b.hi.x >= box.min[0] && b.lo.y <= box.max[1] && b.hi.y >= box.min[1] &&
                    b.lo.z <= box.max[2] && b.hi.z >= box.min[2]) {
                    // tri_boxes follows the order of the indices, so triangle t starts at index t
                    // * 3.
                    ids.push_back(uint32_t(t * 3));
                }
            }
            found += ids.size();
        }
    }
    state.counters["triangles_a_query"] = double(found) / double(state.iterations() * boxes.size());
    state.SetItemsProcessed(int64_t(state.iterations() * boxes.size()));
}
BENCHMARK(scan_10m_box)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
