// libFuzzer target of the hull file reader (".btr").
//
// The input is the file; the reader measures it and, when it accepts it, writes its node
// block into a heap block of exactly the size it gave, as the memory manager holds a
// loaded hull. Checked on every input:
//   - neither the measuring nor the writing crashes, reads outside the input, writes
//     outside the block (the sanitizers) or leaks;
//   - a walk from the root reaches every byte of the block exactly once: children lie
//     inside the block after their parent, leaves hold their count's ids, and the sizes
//     add up to the block's;
//   - every inner node's planes are the union of its children's.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "game/render/kdop/kdop.h"
#include "game/render/kdop/kdop_file.h"

namespace zelvo {
namespace {

volatile uint32_t sink_value;  // keeps the reads

// The bytes of the subtree at offset; aborts on a node outside the block.
size_t walk(const uint8_t* block, size_t size, uint32_t offset, unsigned depth)
{
    if (offset % 4 || size - offset < sizeof(kdop_t) || depth > KDOP_FILE_MAX_DEPTH + 1) std::abort();
    const kdop_t* node = reinterpret_cast<const kdop_t*>(block + offset);
    if (node->is_leaf()) {
        if (size - offset < KDOP_LEAF_IDS_OFFSET) std::abort();
        const size_t bytes = kdop_leaf_size(kdop_leaf_count(node));
        if (size - offset < bytes) std::abort();
        for (unsigned i = 0; i < kdop_leaf_count(node); ++i) sink_value = sink_value + kdop_leaf_ids(node)[i];
        return bytes;
    }
    if (node->child_a <= offset || node->child_b <= offset || node->child_a == node->child_b) std::abort();
    const size_t bytes = sizeof(kdop_t) + walk(block, size, node->child_a, depth + 1) +
                         walk(block, size, node->child_b, depth + 1);
    kdop_t both;
    both.extend(*kdop_node_at(block, node->child_a));
    both.extend(*kdop_node_at(block, node->child_b));
    if (std::memcmp(both.min, node->min, sizeof both.min) != 0 || std::memcmp(both.max, node->max, sizeof both.max) != 0) {
        // NaN corners compare unequal to themselves; only a real difference counts.
        for (unsigned i = 0; i < KDOP_AXES; ++i)
            if ((both.min[i] == both.min[i] && both.min[i] != node->min[i]) ||
                (both.max[i] == both.max[i] && both.max[i] != node->max[i]))
                std::abort();
    }
    return bytes;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zelvo::silent_log_t* quiet = zelvo::fuzz_start();
    (void)quiet;
    // The input in a block of its own size, so that a read past it is caught.
    uint8_t* file = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(file, data, size);
    size_t block_size = 0;
    if (zelvo::kdop_file_measure(file, size, &block_size)) {
        uint8_t* block = static_cast<uint8_t*>(std::malloc(block_size));
        zelvo::kdop_file_write(file, size, block);
        if (zelvo::walk(block, block_size, 0, 0) != block_size) std::abort();
        std::free(block);
    } else if (block_size != 0) {
        std::abort();
    }
    std::free(file);
    return 0;
}
