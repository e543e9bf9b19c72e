// What the hull tests share: the host's API bound from this program, a check that every
// block taken from the host's heap went back, and small walkers of their own over a tree's
// block and over a mesh set.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/render/kdop/kdop.h"
#include "game/render/kdop/kdop_tree.h"

namespace zelvo {

// Binds the game's table of host functions; TearDown fails when the host's heap holds
// more or fewer bytes than at SetUp.
class kdop_world : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    size_t usage_at_start_ = 0;
};

// The planes of a hull as one vector: the five minima, then the five maxima.
std::vector<float> planes_of(const kdop_t& hull);
// Whether two hulls meet on every axis.
bool kdop_overlap(const kdop_t& a, const kdop_t& b);

// What a walk over one tree's block found. shape writes a leaf as its item count and an
// inner node as "[first second]" (child_a, then child_b).
struct tree_walk_t {
    std::string shape;
    std::vector<unsigned> leaf_counts;  // in walk order
    std::vector<uint32_t> ids;          // in walk order
    unsigned depth = 0;                 // of the deepest leaf; 0 for a root leaf
    size_t node_bytes = 0;              // 48 for each inner node, 52 + 4n for each leaf
    bool is_union = true;               // every inner node the union of its children
    bool is_second_next = true;         // every child_b right after its parent
};

// Walks the tree whose root lies at offset 0 of block; leaf_bytes gives a leaf's size
// (null: 52 + 4n).
tree_walk_t walk_tree(const void* block, size_t (*leaf_bytes)(unsigned count) = nullptr);

// Walks a mesh set from its top root into the mesh trees, entering only nodes that meet
// box (every node when box is null). Returns the triangle ids reached, in walk order; the
// meshes entered go to meshes when it is not null.
std::vector<uint32_t> walk_mesh_set(const kdop_tree_t& set, const kdop_t* box, std::vector<unsigned>* meshes = nullptr);

}  // namespace zelvo
