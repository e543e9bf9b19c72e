/*
 * Turns the bytes of a hull file into a node block in two passes over the same records.
 * kdop_file_measure checks every read against the end of the data and sums the block's size; the
 * caller then provides that many bytes, and kdop_file_write fills them without checking again. The
 * second pass therefore depends on the first having accepted exactly the same bytes.
 */
#include "game/render/kdop/kdop_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "game/render/kdop/kdop.h"

namespace zelvo {

namespace {

// The bytes of a leaf's record before its ids: kind, two corners, count.
constexpr size_t LEAF_HEAD_BYTES = 1 + 6 * 4 + 2;

// Reads little-endian fields, never past the end.
class btr_cursor_t {
public:
    btr_cursor_t(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Compares with what remains rather than adding to position_, which could overflow; the
    // subtraction cannot wrap while position_ stays within size_.
    bool has(size_t bytes) const { return size_ - position_ >= bytes; }
    bool at_end() const { return position_ == size_; }
    void skip(size_t bytes) { position_ += bytes; }
    uint8_t u8() { return data_[position_++]; }
    uint16_t u16()
    {
        const uint16_t value = uint16_t(data_[position_] | data_[position_ + 1] << 8);
        position_ += 2;
        return value;
    }
    uint32_t u32()
    {
        const uint32_t value = uint32_t(data_[position_]) | uint32_t(data_[position_ + 1]) << 8 |
                               uint32_t(data_[position_ + 2]) << 16 | uint32_t(data_[position_ + 3]) << 24;
        position_ += 4;
        return value;
    }
    float f32()
    {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Adds to *total exactly what write_node advances by for the same record, so the two must change
// together. An inner node over two leaves of one id each gives 48 + 56 + 56 = 160 bytes.
bool measure_node(btr_cursor_t& in, unsigned depth, size_t* total)
{
    if (!in.has(1)) return false;
    if (in.u8() != 0) {
        // Also bounds the recursion of write_node, which has no depth test. The root has depth 0,
        // so 1024 nested inner nodes pass and the next is refused.
        if (depth >= KDOP_FILE_MAX_DEPTH) return false;
        *total += sizeof(kdop_t);
        return measure_node(in, depth + 1, total) && measure_node(in, depth + 1, total);
    }
    // The kind byte is already consumed, so 26 of the 27 head bytes must still be there.
    if (!in.has(LEAF_HEAD_BYTES - 1)) return false;
    in.skip(6 * 4);
    const uint16_t count = in.u16();
    if (!in.has(size_t(count) * 4)) return false;
    in.skip(size_t(count) * 4);
    *total += kdop_leaf_size(count);
    return true;
}

vec3_t read_corner(btr_cursor_t& in)
{
    const float x = in.f32();
    const float y = in.f32();
    const float z = in.f32();
    return vec3_t(x, y, -z);
}

// Writes the node of the record at the cursor at *position; its offset in the block.
uint32_t write_node(btr_cursor_t& in, uint8_t* block, size_t* position)
{
    const uint32_t offset = uint32_t(*position);
    // Constructs the node empty and with child offsets 0, which already makes it a leaf and lets
    // the extend calls below start from nothing.
    kdop_t* node = new (block + offset) kdop_t();
    if (in.u8() != 0) {
        *position += sizeof(kdop_t);
        // Both calls advance the same cursor and position, so their order must follow the file.
        // The first child lands 48 bytes after this node; the second's place depends on the size
        // of the first subtree.
        const uint32_t first = write_node(in, block, position);
        const uint32_t second = write_node(in, block, position);
        node->child_a = second;
        node->child_b = first;
        node->extend(*kdop_node_at(block, first));
        node->extend(*kdop_node_at(block, second));
        return offset;
    }
    const vec3_t p = read_corner(in);
    const vec3_t q = read_corner(in);
    // The corners come in any order and negating z reverses them on that axis (1 and 3 become -1
    // and -3), so each bound is picked per axis.
    node->set_box(vec3_t(std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)),
                  vec3_t(std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)));
    const uint16_t count = in.u16();
    kdop_set_leaf_count(node, count);
    uint32_t* ids = kdop_leaf_ids(node);
    for (unsigned i = 0; i < count; ++i) ids[i] = in.u32();
    *position += kdop_leaf_size(count);
    return offset;
}

}  // namespace

bool kdop_file_measure(const uint8_t* data, size_t size, size_t* block_size)
{
    *block_size = 0;
    if (!data) return false;
    btr_cursor_t in(data, size);
    size_t total = 0;
    // The total is compared before anything is narrowed, because write_node casts positions to 32
    // bits.
    if (!measure_node(in, 0, &total) || !in.at_end() || total > UINT32_MAX) return false;
    *block_size = total;
    return true;
}

void kdop_file_write(const uint8_t* data, size_t size, void* block)
{
    btr_cursor_t in(data, size);
    size_t position = 0;
    write_node(in, static_cast<uint8_t*>(block), &position);
}

}  // namespace zelvo
