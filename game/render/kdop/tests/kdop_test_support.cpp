/*
 * Walks hull trees independently of the code under test and checks each fixture test for host
 * memory not given back. walk_tree gathers shape, sizes and layout facts in one descent, while
 * walk_mesh_set goes down the top tree to mesh numbers and from there down each mesh's own tree to
 * triangle ids. Child links are offsets into the block that holds the node, so a node can be
 * followed only together with its block.
 */
#include "kdop_test_support.h"

#include "game/engine_api.h"
#include "host/mem_sys.h"
#include "platform/os/os_library.h"

namespace zelvo {

namespace {

void walk_node(const void* block, const kdop_t* node, unsigned depth, size_t (*leaf_bytes)(unsigned),
               tree_walk_t& walk)
{
    if (node->is_leaf()) {
        const unsigned count = kdop_leaf_count(node);
        walk.shape += std::to_string(count);
        walk.leaf_counts.push_back(count);
        for (unsigned i = 0; i < count; ++i) walk.ids.push_back(kdop_leaf_ids(node)[i]);
        walk.depth = std::max(walk.depth, depth);
        walk.node_bytes += leaf_bytes ? leaf_bytes(count) : kdop_leaf_size(count);
        return;
    }
    const kdop_t* a = kdop_node_at(block, node->child_a);
    const kdop_t* b = kdop_node_at(block, node->child_b);
    walk.node_bytes += sizeof(kdop_t);
    // The second child has to start where this 48-byte node ends; one miss anywhere clears the
    // flag for the whole walk.
    if (reinterpret_cast<const char*>(b) != reinterpret_cast<const char*>(node) + sizeof(kdop_t)) {
        walk.is_second_next = false;
    }
    kdop_t both;
    both.extend(*a);
    both.extend(*b);
    // Exact comparison works because a union picks among the children's planes and computes no new
    // values.
    if (planes_of(both) != planes_of(*node)) walk.is_union = false;
    walk.shape += "[";
    walk_node(block, a, depth + 1, leaf_bytes, walk);
    walk.shape += " ";
    walk_node(block, b, depth + 1, leaf_bytes, walk);
    walk.shape += "]";
}

void walk_mesh(const void* block, const kdop_t* node, const kdop_t* box, std::vector<uint32_t>& ids)
{
    if (box && !kdop_overlap(*node, *box)) return;
    if (node->is_leaf()) {
        for (unsigned i = 0; i < kdop_leaf_count(node); ++i) ids.push_back(kdop_leaf_ids(node)[i]);
        return;
    }
    walk_mesh(block, kdop_node_at(block, node->child_a), box, ids);
    walk_mesh(block, kdop_node_at(block, node->child_b), box, ids);
}

void walk_top(const kdop_tree_t& set, const kdop_t* node, const kdop_t* box, std::vector<uint32_t>& ids,
              std::vector<unsigned>* meshes)
{
    if (box && !kdop_overlap(*node, *box)) return;
    const void* block = set.get_top_block();
    if (!node->is_leaf()) {
        walk_top(set, kdop_node_at(block, node->child_a), box, ids, meshes);
        walk_top(set, kdop_node_at(block, node->child_b), box, ids, meshes);
        return;
    }
    for (unsigned i = 0; i < kdop_leaf_count(node); ++i) {
        const kdop_mesh_t& mesh = set.get_mesh(kdop_leaf_ids(node)[i]);
        // A top leaf's hull spans all its meshes, so one of them can still miss the box. Top
        // leaves must name meshes that have a root, as it is read here without a null test.
        if (box && !kdop_overlap(*mesh.root, *box)) continue;
        if (meshes) meshes->push_back(kdop_leaf_ids(node)[i]);
        walk_mesh(mesh.block, mesh.root, box, ids);
    }
}

}  // namespace

void kdop_world::SetUp()
{
    // The static local binds once for the whole test program, however many tests run.
    static const bool is_bound = engine_api_bind(os_library_open_program()) == 0;
    ASSERT_TRUE(is_bound);
    usage_at_start_ = mem_sys_usage();
}

void kdop_world::TearDown()
{
    // The test body's locals are gone by now, so blocks owned by a built tree or a mesh set should
    // be back.
    EXPECT_EQ(mem_sys_usage(), usage_at_start_) << "a block of the host's heap was not given back";
}

std::vector<float> planes_of(const kdop_t& hull)
{
    std::vector<float> planes(hull.min, hull.min + KDOP_AXES);
    planes.insert(planes.end(), hull.max, hull.max + KDOP_AXES);
    return planes;
}

bool kdop_overlap(const kdop_t& a, const kdop_t& b)
{
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        // Strict comparisons let touching hulls meet: a maximum of 1 against a minimum of 1 is no
        // gap. One separating axis is enough to answer false.
        if (a.min[i] > b.max[i] || b.min[i] > a.max[i]) return false;
    }
    return true;
}

tree_walk_t walk_tree(const void* block, size_t (*leaf_bytes)(unsigned))
{
    tree_walk_t walk;
    walk_node(block, static_cast<const kdop_t*>(block), 0, leaf_bytes, walk);
    return walk;
}

std::vector<uint32_t> walk_mesh_set(const kdop_tree_t& set, const kdop_t* box, std::vector<unsigned>* meshes)
{
    std::vector<uint32_t> ids;
    if (set.get_top_root()) walk_top(set, set.get_top_root(), box, ids, meshes);
    return ids;
}

}  // namespace zelvo
