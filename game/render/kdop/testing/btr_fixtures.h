// Hull files (".btr") assembled field by field, for the hull tests and the fuzz seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

struct btr_corner_t {
    float x, y, z;
};

// The record of a leaf with corners p and q and the ids (count written as ids' size unless
// count is given).
std::string btr_leaf(btr_corner_t p, btr_corner_t q, const std::vector<uint32_t>& ids, int count = -1);
// The record of an inner node (kind byte kind) over the two records.
std::string btr_inner(const std::string& first, const std::string& second, uint8_t kind = 1);
// depth inner nodes nested through their first child, each with a leaf as its second.
std::string btr_chain(unsigned depth);

// One file of the table: its name, its bytes, whether it loads and its block's size.
struct btr_case_t {
    std::string name;
    std::string bytes;
    bool loads;
    size_t block_size;
};

// Good and malformed files: one leaf, its corners swapped, two leaves under an inner node,
// an empty leaf, nesting at and over the limit, a short leaf, a count beyond the data,
// bytes after the last node, an inner node without its second child, an empty file.
std::vector<btr_case_t> btr_fixture_cases();

}  // namespace zelvo
