// Reading ".btr" hull files into the node block of a hull tree (kdop.h).
//
// A ".btr" file (little-endian, no header) holds one node record, written depth first: a u8
// kind (0 a leaf, any other value an inner node); a leaf then has two opposite corners of
// its box (three floats each, in any order), a u16 id count and the u32 ids; an inner node
// has its first child's record and then its second's. The file's z axis points the other
// way from the game's, so z is negated on reading.
//
// The file carries no size of its own: reading is bounded by the file's bytes, and a file
// that ends inside a record, holds bytes after its last node, or nests deeper than
// KDOP_FILE_MAX_DEPTH inner nodes is malformed.
//
// In the block, nodes follow each other depth first from the root at offset 0: an inner
// node, then the subtree of the first record, then the second's. The node of the second
// record is the inner node's child_a, the first record's its child_b, and its planes are the
// union of theirs. A leaf's planes are the hull of its box without margin; it keeps its
// count field (an empty leaf's holds 0) and takes 52 + 4n bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The deepest nesting of inner nodes a file may have; far above what a tree of the game's
// builder reaches.
inline constexpr unsigned KDOP_FILE_MAX_DEPTH = 1024;

// Checks the file's records and gives the bytes of its node block. False for a malformed
// file (above) or a block too large for 32-bit offsets; *block_size is 0 then.
bool kdop_file_measure(const uint8_t* data, size_t size, size_t* block_size);
// Writes the node block of a file that kdop_file_measure accepted into block, which holds
// the size it gave and starts on a 4-byte boundary.
void kdop_file_write(const uint8_t* data, size_t size, void* block);

}  // namespace zelvo

#pragma GCC visibility pop
