/*
 * Finds the points of a fixed, repeating scatter pattern that fall inside a quad and sets them on
 * its surface. The pattern is computed at compile time, and build_scatter_point_tree lays it out
 * over a block of two by two cells and sorts the points into one shared tree. A query scales its
 * quad to cell units, moves it to the block's origin, walks the tree for candidates and carries
 * the hits back to the caller's coordinates. The tree must be built before the first query;
 * without it a query logs an error and returns no points.
 */
#include "game/management/scatter_points.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/render/kdop/kdop_tree_builder.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr unsigned GRID = 25;
// 25 steps of 0.04 span exactly one cell, so this value and GRID must change together.
constexpr double GRID_STEP = 0.04;
constexpr unsigned ITEMS_PER_BLOCK = 512;
constexpr unsigned NODES_PER_BLOCK = 128;
constexpr float MIN_EXTENT = 0.001f;
constexpr uint16_t LEAF_LIMIT = 1;

struct pattern_point_t {
    float x;
    float z;
};

// A fixed 32-bit mix of the point's index and a channel, for the jitter.
constexpr uint32_t jitter_hash(uint32_t k, uint32_t channel)
{
    // Unsigned arithmetic wraps by definition, so the mix gives the same value everywhere and is
    // valid in a constant expression.
    uint32_t h = k * 0x9E3779B1u ^ (channel + 1u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A place in [0.05, 0.95) of a grid cell, so that every point lies well inside its cell.
constexpr double jitter(uint32_t k, uint32_t channel)
{
    return 0.05 + 0.9 * double(jitter_hash(k, channel) % 10000u) / 10000.0;
}

struct pattern_t {
    pattern_point_t points[SCATTER_PATTERN_POINTS];

    constexpr pattern_t() : points{}
    {
        for (unsigned k = 0; k < SCATTER_PATTERN_POINTS; ++k) {
            // The index runs along z first: k 27 is column 1, row 2, so x falls between 0.042 and
            // 0.078 and z between 0.082 and 0.118.
            points[k].x = float(GRID_STEP * (double(k / GRID) + jitter(k, 0)));
            points[k].z = float(GRID_STEP * (double(k % GRID) + jitter(k, 1)));
        }
        // The pattern's first points are laid by hand.
        points[0] = {0.035161f, 0.017327f};
        points[1] = {0.037455f, 0.052194f};
        points[2] = {0.03784f, 0.10839f};
        points[3] = {0.003481f, 0.142256f};
    }
};

constexpr pattern_t pattern;

// Two cells each way let a quad that crosses a cell border find its points in one walk, without
// wrapping.
constexpr pattern_point_t cell_offsets[SCATTER_CELLS] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// Owned here: set by build_scatter_point_tree and released by free_scatter_point_tree.
void* tree_block = nullptr;

vec3_t point_of_key(uint32_t key)
{
    const pattern_point_t& p = pattern.points[scatter_key_index(key)];
    const pattern_point_t& offset = cell_offsets[scatter_key_cell(key)];
    return vec3_t(p.x + offset.x, 0.0f, p.z + offset.z);
}

kdop_t* emit_leaf(const kdop_build_node_t* node, void*, kdop_tree_builder_t* builder)
{
    kdop_t* leaf = builder->take_leaf_node();
    if (!leaf) return nullptr;
    // walk_node reads back as many keys as this count says, so it must match the number of items
    // written below.
    kdop_set_leaf_count(leaf, static_cast<uint16_t>(node->count));
    uint32_t* keys = kdop_leaf_ids(leaf);
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        leaf->extend(point_of_key(item->id));
        *keys++ = item->id;
    }
    return leaf;
}

// The axes of the search: x, z and the two diagonals; heights are left out.
constexpr unsigned SEARCH_AXES[] = {0, 2, 3, 4};

bool is_separated(const kdop_t& a, const kdop_t& b)
{
    // A gap on a single axis proves the hulls apart. Hulls that merely touch count as overlapping,
    // so border points are still tested.
    for (unsigned axis : SEARCH_AXES)
        if (a.min[axis] > b.max[axis] || b.min[axis] > a.max[axis]) return true;
    return false;
}

bool is_point_separated(const vec3_t& p, const kdop_t& hull)
{
    // The order must match the axis numbering of kdop_t, diagonals halved alike. The height fills
    // slot 1 but is not compared.
    const float values[KDOP_AXES] = {p.x, p.y, p.z, (p.x + p.z) * 0.5f, (p.x - p.z) * 0.5f};
    for (unsigned axis : SEARCH_AXES)
        if (values[axis] < hull.min[axis] || values[axis] > hull.max[axis]) return true;
    return false;
}

// The cross product of (b - a) and (p - a) in x and z.
float side_of(const vec3_t& a, const vec3_t& b, const vec3_t& p)
{
    return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
}

// When p lies inside the triangle (a, b, c) in x and z, edges included, sets its height on
// the triangle and answers true.
bool place_on_triangle(vec3_t* p, const vec3_t& a, const vec3_t& b, const vec3_t& c)
{
    const float area = side_of(a, b, c);
    // A triangle without area in x and z would divide by zero below.
    if (area == 0.0f) return false;
    // Dividing by the signed area makes the weights independent of the winding. For a (0, 0), b
    // (1, 0), c (0, 1) and p (0.25, 0.25) they are 0.5, 0.25 and 0.25; they sum to 1, and a
    // negative one means p is outside.
    const float wa = side_of(b, c, *p) / area;
    const float wb = side_of(c, a, *p) / area;
    const float wc = side_of(a, b, *p) / area;
    if (wa < 0.0f || wb < 0.0f || wc < 0.0f) return false;
    p->y = wa * a.y + wb * b.y + wc * c.y;
    return true;
}

struct quad_walk_t {
    scatter_quad_query_t* query;
    kdop_t hull;  // the quad in pattern units, relative to the cell origin
};

void add_if_inside(const quad_walk_t& walk, uint32_t key)
{
    vec3_t p = point_of_key(key);
    // The hull test runs in pattern units, so it must come before p is scaled; it is a coarse
    // filter, and the triangle test below decides.
    if (is_point_separated(p, walk.hull)) return;
    scatter_quad_query_t& q = *walk.query;
    // With origin 3 and cell size 10, a pattern x of 1.2 becomes 42.
    p.x = (p.x + q.origin_x) * q.cell_size;
    p.z = (p.z + q.origin_z) * q.cell_size;
    const vec3_t* c = q.corners;
    const bool is_positive = side_of(c[1], c[2], p) > 0.0f;
    // The quad is split along the edge from corner 1 to corner 2, and the point's side of it picks
    // the triangle. The caller must have set is_first_corner_positive to the side corner 0 lies
    // on. A point exactly on the edge gets the same height from either triangle.
    const vec3_t& apex = is_positive == q.is_first_corner_positive ? c[0] : c[3];
    if (place_on_triangle(&p, apex, c[1], c[2])) q.points.append(p);
}

void walk_node(const quad_walk_t& walk, const kdop_t* node)
{
    if (is_separated(*node, walk.hull)) return;
    if (!node->is_leaf()) {
        // Children are stored as references into the block and are resolved against its start.
        walk_node(walk, kdop_node_at(tree_block, node->child_a));
        walk_node(walk, kdop_node_at(tree_block, node->child_b));
        return;
    }
    const uint32_t* keys = kdop_leaf_ids(node);
    for (uint16_t i = 0, n = kdop_leaf_count(node); i < n; ++i) add_if_inside(walk, keys[i]);
}

}  // namespace

vec3_t scatter_pattern_point(unsigned index)
{
    const pattern_point_t& p = pattern.points[index % SCATTER_PATTERN_POINTS];
    return vec3_t(p.x, 0.0f, p.z);
}

vec3_t scatter_cell_offset(unsigned cell)
{
    const pattern_point_t& offset = cell_offsets[cell % SCATTER_CELLS];
    return vec3_t(offset.x, 0.0f, offset.z);
}

bool build_scatter_point_tree()
{
    // The old tree goes first, so a failed rebuild leaves no tree rather than a stale one.
    free_scatter_point_tree();
    kdop_tree_builder_t builder(ITEMS_PER_BLOCK, NODES_PER_BLOCK);
    builder.set_params(nullptr, MIN_EXTENT, LEAF_LIMIT, emit_leaf, nullptr, nullptr);
    for (unsigned cell = 0; cell < SCATTER_CELLS; ++cell) {
        for (unsigned index = 0; index < SCATTER_PATTERN_POINTS; ++index) {
            kdop_item_t* item = builder.add_item();
            if (!item) break;  // reported by the builder; the build below fails on its own
            item->id = scatter_point_key(cell, index);
            // A point has no extent, so its bounds collapse onto its centre.
            item->centre = item->min = item->max = point_of_key(item->id);
        }
    }
    size_t size = 0;
    builder.build(&size, &tree_block);
    if (!tree_block) {
        error("[world] the scatter point tree could not be built");
        return false;
    }
    return true;
}

void free_scatter_point_tree()
{
    engine_api_table.mem_sys_free(tree_block);
    // Clearing the pointer makes later queries report a missing tree instead of walking freed
    // memory.
    tree_block = nullptr;
}

const kdop_t* get_scatter_point_tree()
{
    return static_cast<const kdop_t*>(tree_block);
}

void bbox_grid_query_quad(scatter_quad_query_t* query)
{
    // Cleared before the checks, so an early return leaves no points of a previous query behind.
    query->points.clear();
    const float size = query->cell_size;
    if (!std::isfinite(size) || size == 0.0f) {
        error("[world] a scatter query with the cell size %g finds no points", double(size));
        return;
    }
    vec3_t divided[4];
    float origin_x = 1e10f, origin_z = 1e10f;
    for (unsigned i = 0; i < 4; ++i) {
        divided[i] = vec3_t(query->corners[i].x / size, query->corners[i].y, query->corners[i].z / size);
        // A finite corner can still overflow when divided by a tiny cell size, so the quotients
        // are tested.
        if (!std::isfinite(divided[i].x) || !std::isfinite(divided[i].z)) {
            error("[world] a scatter query with corners that are not finite finds no points");
            return;
        }
        // Floor, not truncation, keeps the relative corners at 0 or above: x from -0.3 to 0.4
        // gives origin -1 and a range of 0.7 to 1.4. The pattern block ends at 2, so a quad should
        // not reach further than that from its origin.
        origin_x = std::fmin(origin_x, std::floor(divided[i].x));
        origin_z = std::fmin(origin_z, std::floor(divided[i].z));
    }
    query->origin_x = origin_x;
    query->origin_z = origin_z;
    if (!tree_block) {
        error("[world] no scatter point tree is built: the quad query finds no points");
        return;
    }
    quad_walk_t walk{query, kdop_t()};
    for (const vec3_t& corner : divided) walk.hull.extend(vec3_t(corner.x - origin_x, corner.y, corner.z - origin_z));
    walk_node(walk, get_scatter_point_tree());
}

}  // namespace zelvo
