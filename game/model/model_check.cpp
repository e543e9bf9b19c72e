/*
 * Each check works from the outside in: the fixed header gives counts and offsets, the tables they
 * describe are held against the file size, and only then are the entries inside those tables read,
 * so a read rests on a test made before it. Range tests go through file_span_t, or through
 * in_block for streams confined to a part of the file. The checks share no state and stop at the
 * first failure. pmd_check_geometry takes no sizes and so has to run after both files have passed
 * their own checks.
 */
#include "game/model/model_check.h"

#include <cmath>
#include <cstring>

#include "game/model/model_format.h"

namespace zelvo {

namespace {

// The file as the checks see it. Sizes are computed in 64 bits: a count and an element
// size from the file cannot overflow them.
struct file_span_t {
    const uint8_t* data;
    size_t size;

    // Testing offset first and then comparing bytes with what remains avoids the sum offset +
    // bytes, which could wrap. With size 100, offset 96 admits 4 bytes but not 5, and offset 100
    // passes with 0 bytes, so an empty table may sit at the very end.
    bool has(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
    // Makes no range test of its own; the caller must already have shown that the 4 bytes are
    // there.
    uint32_t u32(size_t offset) const { return model_read_u32(data, offset); }

    // count elements of element bytes at offset, on an alignment boundary.
    bool table(uint64_t offset, uint64_t count, uint64_t element, uint64_t alignment) const
    {
        return offset % alignment == 0 && has(offset, count * element);
    }
    // A zero-terminated text that starts at offset.
    bool text(uint64_t offset) const
    {
        // The search is limited to the rest of the file, so a text without a terminator is refused
        // instead of overrun. An offset equal to size fails, since even an empty text needs its
        // zero byte.
        return offset < size && std::memchr(data + offset, 0, size - offset) != nullptr;
    }
};

// count elements of element bytes at offset, on the alignment, inside [block, block + bytes).
bool in_block(uint64_t offset, uint64_t count, uint64_t element, uint64_t alignment, uint64_t block,
              uint64_t bytes)
{
    // Both subtractions come after the comparison that keeps them from wrapping, so the order of
    // the tests matters. In a block at 100 with 48 bytes, 3 elements of 12 bytes take 36, which
    // leaves offsets 100 to 112.
    return offset % alignment == 0 && offset >= block && count * element <= bytes &&
           offset - block <= bytes - count * element;
}

// Both ranges are held against the file before a piece is tested, so a stream inside its block is
// also inside the file.
struct pmg_blocks_t {
    uint64_t vertices, vertex_bytes, indices, index_bytes;
};

// Expects the piece record itself to lie inside the file. A piece without vertices passes only
// without indices, because no index is below 0.
bool pmg_check_piece(const file_span_t& f, size_t piece, const pmg_blocks_t& b, uint32_t bone_count)
{
    const uint32_t index_count = f.u32(piece + PMG_P_INDEX_COUNT);
    const uint32_t vertex_count = f.u32(piece + PMG_P_VERTEX_COUNT);
    const uint32_t influences = f.u32(piece + PMG_P_INFLUENCES);
    const auto in_vertices = [&](size_t field, size_t element) {
        return in_block(f.u32(piece + field), vertex_count, element, 4, b.vertices, b.vertex_bytes);
    };
    // The absent mark is compared first, so that a stream left out is not range tested as if the
    // mark were an offset.
    const auto optional_in_vertices = [&](size_t field, size_t element) {
        return f.u32(piece + field) == PMG_ABSENT || in_vertices(field, element);
    };
    if (!in_vertices(PMG_P_POSITIONS, PMG_POSITION_SIZE) || !in_vertices(PMG_P_NORMALS, PMG_NORMAL_SIZE) ||
        !in_vertices(PMG_P_STREAM_B, PMG_STREAM_B_SIZE) || !in_vertices(PMG_P_STREAM_C, PMG_STREAM_C_SIZE) ||
        !optional_in_vertices(PMG_P_STREAM_D, PMG_STREAM_D_SIZE) ||
        !optional_in_vertices(PMG_P_TANGENTS, PMG_TANGENT_SIZE))
        return false;
    const uint32_t indices = f.u32(piece + PMG_P_INDICES);
    if (!in_block(indices, index_count, PMG_INDEX_SIZE, 2, b.indices, b.index_bytes)) return false;
    // Indices count within the piece's own streams, not the whole vertex block: with 24 vertices,
    // 23 passes and 24 fails.
    for (uint32_t i = 0; i < index_count; ++i)
        if (model_read_u16(f.data, indices + size_t(i) * 2) >= vertex_count) return false;
    // Without influences the piece is not skinned, and its weight-set, bone and weight offsets are
    // ignored whatever they hold.
    if (influences == 0) return true;
    const uint32_t sets = f.u32(piece + PMG_P_WEIGHT_SETS);
    if (!f.table(sets, vertex_count, 2, 2)) return false;
    // The number of weight sets is derived as the highest set index in use plus one. Sets 0, 2, 2
    // with 4 influences give 3 sets and 12 entries in each table; set 1 must be well formed too,
    // though no vertex names it.
    uint64_t set_count = 0;
    for (uint32_t v = 0; v < vertex_count; ++v) {
        const uint64_t set = model_read_u16(f.data, sets + size_t(v) * 2);
        if (set + 1 > set_count) set_count = set + 1;
    }
    const uint32_t bones = f.u32(piece + PMG_P_BONE_INDICES);
    const uint32_t weights = f.u32(piece + PMG_P_WEIGHTS);
    const uint64_t entries = set_count * influences;
    if (!f.table(bones, entries, 1, 1) || !f.table(weights, entries, 1, 1)) return false;
    for (uint64_t i = 0; i < entries; ++i)
        if (f.data[bones + i] >= bone_count) return false;
    return true;
}

}  // namespace

bool pmg_check(const uint8_t* data, size_t size)
{
    const file_span_t f{data, size};
    if (size < PMG_HEADER_SIZE) return false;
    const uint32_t piece_count = f.u32(PMG_H_PIECE_COUNT);
    const uint32_t part_count = f.u32(PMG_H_PART_COUNT);
    const uint32_t bone_count = f.u32(PMG_H_BONE_COUNT);
    const uint32_t locator_count = f.u32(PMG_H_LOCATOR_COUNT);
    const uint32_t bones = f.u32(PMG_H_BONES);
    const uint32_t parts = f.u32(PMG_H_PARTS);
    const uint32_t locators = f.u32(PMG_H_LOCATORS);
    const uint32_t pieces = f.u32(PMG_H_PIECES);
    const uint32_t strings = f.u32(PMG_H_STRINGS);
    // Only the start of the string table is held here; the locator loop tests each text for its
    // end.
    if (!f.table(bones, bone_count, PMG_BONE_SIZE, 4) || !f.table(parts, part_count, PMG_PART_SIZE, 4) ||
        !f.table(locators, locator_count, PMG_LOCATOR_SIZE, 4) || !f.table(pieces, piece_count, PMG_PIECE_SIZE, 4) ||
        !f.has(strings, 0))
        return false;
    // The vertex block's length is the sum of two 32-bit fields, widened before the addition so
    // that it cannot wrap.
    const pmg_blocks_t blocks{f.u32(PMG_H_VERTICES),
                              uint64_t(f.u32(PMG_H_VERTEX_BYTES_FIRST)) + f.u32(PMG_H_VERTEX_BYTES_SECOND),
                              f.u32(PMG_H_INDICES), f.u32(PMG_H_INDEX_BYTES)};
    if (!f.table(blocks.vertices, blocks.vertex_bytes, 1, 4) || !f.table(blocks.indices, blocks.index_bytes, 1, 2))
        return false;
    for (uint32_t i = 0; i < piece_count; ++i)
        if (!pmg_check_piece(f, pieces + size_t(i) * PMG_PIECE_SIZE, blocks, bone_count)) return false;
    // A parent has to come before its child, which rules out cycles and lets a single forward pass
    // meet parents first. Bone 0 can therefore only be a root, while bone 3 may name 0 to 2.
    for (uint32_t i = 0; i < bone_count; ++i) {
        const uint8_t parent = data[bones + size_t(i) * PMG_BONE_SIZE + PMG_B_PARENT];
        if (parent != PMG_ROOT_BONE && parent >= i) return false;
    }
    for (uint32_t i = 0; i < part_count; ++i) {
        const size_t part = parts + size_t(i) * PMG_PART_SIZE;
        // The sums are made in 64 bits so that a huge first index cannot wrap to a small end. With
        // 10 pieces, first 8 and count 2 pass, and count 3 fails.
        if (uint64_t(f.u32(part + PMG_PT_FIRST_PIECE)) + f.u32(part + PMG_PT_PIECE_COUNT) > piece_count ||
            uint64_t(f.u32(part + PMG_PT_FIRST_LOCATOR)) + f.u32(part + PMG_PT_LOCATOR_COUNT) > locator_count)
            return false;
    }
    for (uint32_t i = 0; i < locator_count; ++i) {
        const uint32_t text = f.u32(locators + size_t(i) * PMG_LOCATOR_SIZE + PMG_L_TEXT);
        if (text != PMG_ABSENT && !f.text(uint64_t(strings) + text)) return false;
    }
    return true;
}

bool pmd_check(const uint8_t* data, size_t size)
{
    const file_span_t f{data, size};
    if (size < PMD_HEADER_SIZE) return false;
    const uint32_t material_count = f.u32(PMD_H_MATERIAL_COUNT);
    const uint32_t look_count = f.u32(PMD_H_LOOK_COUNT);
    const uint32_t variant_count = f.u32(PMD_H_VARIANT_COUNT);
    const uint32_t part_count = f.u32(PMD_H_PART_COUNT);
    const uint32_t row_bytes = f.u32(PMD_H_ROW_BYTES);
    const uint32_t ranges = f.u32(PMD_H_PART_RANGES);
    const uint32_t properties = f.u32(PMD_H_PROPERTIES);
    const uint32_t materials = f.u32(PMD_H_MATERIALS);
    // The look table is tested first, which bounds look_count by size / 8 before it is multiplied
    // by material_count.
    if (!f.table(f.u32(PMD_H_LOOKS), look_count, 8, 4) || !f.table(f.u32(PMD_H_VARIANTS), variant_count, 8, 4) ||
        !f.table(ranges, part_count, 8, 4) || !f.table(f.u32(PMD_H_VALUES), variant_count, row_bytes, 4) ||
        !f.table(materials, uint64_t(look_count) * material_count, 4, 4))
        return false;
    // The property table's length follows from the part ranges: ends of 4 and 9 give 9 records.
    // Records in a gap between ranges are checked as well, and no parts means no records.
    uint64_t record_count = 0;
    for (uint32_t i = 0; i < part_count; ++i) {
        const uint32_t first = f.u32(ranges + size_t(i) * 8);
        const uint32_t end = f.u32(ranges + size_t(i) * 8 + 4);
        if (first > end) return false;
        if (end > record_count) record_count = end;
    }
    if (!f.table(properties, record_count, PMD_PROPERTY_SIZE, 4)) return false;
    for (uint64_t i = 0; i < record_count; ++i) {
        const size_t record = properties + size_t(i) * PMD_PROPERTY_SIZE;
        const uint32_t type = f.u32(record + 8);
        const uint32_t value = f.u32(record + 12);
        // For the two value types this word is an offset into a row, so with 16-byte rows the
        // largest that passes is 12. For a string it is an offset from the start of the file.
        if ((type == PMD_TYPE_VALUE_0 || type == PMD_TYPE_VALUE_1) && uint64_t(value) + 4 > row_bytes) return false;
        if (type == PMD_TYPE_STRING && !f.text(value)) return false;
    }
    for (uint64_t i = 0; i < uint64_t(look_count) * material_count; ++i) {
        const uint32_t path = f.u32(materials + size_t(i) * 4);
        // An offset of 0 stands for an entry without a path.
        if (path != 0 && !f.text(path)) return false;
    }
    return true;
}

bool pma_check(const uint8_t* data, size_t size)
{
    const file_span_t f{data, size};
    if (size < PMA_HEADER_SIZE) return false;
    const uint16_t frame_count = model_read_u16(data, PMA_H_FRAME_COUNT);
    const uint16_t flags = model_read_u16(data, PMA_H_FLAGS);
    const uint32_t channel_count = f.u32(PMA_H_CHANNEL_COUNT);
    const uint32_t durations = f.u32(PMA_H_DURATIONS);
    if (!f.table(durations, frame_count, 4, 4) || !f.table(f.u32(PMA_H_CHANNEL_BONES), channel_count, 1, 1) ||
        !f.table(f.u32(PMA_H_KEYS), uint64_t(frame_count) * channel_count, PMA_KEY_SIZE, 4))
        return false;
    if ((flags & PMA_ROOT_TRANSLATION) && !f.table(f.u32(PMA_H_ROOT_TRANSLATIONS), frame_count, 12, 4)) return false;
    for (uint32_t i = 0; i < frame_count; ++i) {
        const float duration = model_read_f32(data, durations + size_t(i) * 4);
        // A NaN would slip past the comparison with zero, so finiteness is tested first. A
        // duration of 0 is accepted.
        if (!std::isfinite(duration) || duration < 0.0f) return false;
    }
    return true;
}

bool pmc_check(const uint8_t* data, size_t size)
{
    // Other rows and sets are left to model_coll_u::enumerate, which checks them when they are
    // asked for.
    return pmc_check_set(data, size, 0, 0);
}

bool pmc_check_set(const uint8_t* data, size_t size, uint32_t row, uint32_t set)
{
    const file_span_t f{data, size};
    if (size < PMC_HEADER_SIZE) return false;
    const uint32_t row_length = f.u32(PMC_H_ROW_LENGTH);
    const uint32_t meshes = f.u32(PMC_H_MESHES);
    const uint64_t set_entry = f.u32(PMC_H_SETS) + uint64_t(set) * 4;
    // row_length is bounded by the file size before it is multiplied by row and 4, which could
    // otherwise exceed 64 bits. Row 2 of length 5 starts 40 bytes into the table.
    if (row_length > size ||
        !f.table(f.u32(PMC_H_MATERIALS) + uint64_t(row) * row_length * 4, row_length, 4, 4) ||
        !f.table(set_entry, 1, 4, 4))
        return false;
    uint64_t record = f.u32(size_t(set_entry));
    for (;;) {
        // Only the type word is required at first, because an end record is accepted on that alone
        // and may be the file's last 4 bytes.
        if (!f.table(record, 1, 4, 4)) return false;
        const uint32_t type = f.u32(size_t(record));
        if (type == PMC_END) return true;
        // The size has to cover the word at record + 4, which is read on the strength of it, and
        // since next is at least this size it is also what moves the walk forward.
        const size_t needed = pmc_record_size(type);
        if (!f.has(record, needed)) return false;
        const uint32_t next = f.u32(size_t(record) + 4);
        if (next < needed) return false;
        if (type >= PMC_BOX && type <= PMC_MESH && f.u32(size_t(record) + 8) >= row_length) return false;
        if (type == PMC_MESH) {
            const uint64_t mesh = meshes + uint64_t(f.u32(size_t(record) + PMC_R_MESH_INDEX)) * PMC_MESH_SIZE;
            if (!f.table(mesh, 1, PMC_MESH_SIZE, 4)) return false;
            const uint32_t index_count = f.u32(size_t(mesh));
            const uint32_t vertex_count = f.u32(size_t(mesh) + 4);
            const uint32_t indices = f.u32(size_t(mesh) + 12);
            if (!f.table(f.u32(size_t(mesh) + 8), vertex_count, 12, 4) || !f.table(indices, index_count, 2, 2))
                return false;
            for (uint32_t i = 0; i < index_count; ++i)
                if (model_read_u16(data, indices + size_t(i) * 2) >= vertex_count) return false;
        }
        // next is a distance from the start of this record, not an offset in the file.
        record += next;
    }
}

bool pmd_check_geometry(const uint8_t* descriptor, const uint8_t* geometry)
{
    const uint32_t part_count = model_read_u32(geometry, PMG_H_PART_COUNT);
    if (model_read_u32(descriptor, PMD_H_PART_COUNT) != part_count) return false;
    const uint32_t material_count = model_read_u32(descriptor, PMD_H_MATERIAL_COUNT);
    const uint32_t piece_count = model_read_u32(geometry, PMG_H_PIECE_COUNT);
    const uint32_t pieces = model_read_u32(geometry, PMG_H_PIECES);
    for (uint32_t i = 0; i < piece_count; ++i)
        if (model_read_u32(geometry, pieces + size_t(i) * PMG_PIECE_SIZE + PMG_P_MATERIAL) >= material_count)
            return false;
    return true;
}

}  // namespace zelvo
