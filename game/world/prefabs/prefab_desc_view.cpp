/*
 * Turns the bytes of a prefab descriptor into plain records. Both constructors end in check, which
 * tests the header and the tables' extents and sets the counts that the readers compare their
 * index with. A view that failed keeps counts of zero, so its readers return default values
 * without touching the data. Because the low-level reads have no bounds test of their own, they
 * depend on check having run first.
 */
#include "game/world/prefabs/prefab_desc_view.h"

#include <cstdio>
#include <cstring>

#include "game/vehicle/prefab_desc.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// Positions in 32-bit words, so a byte offset is four times the value. The highest, 15, ends at
// byte 64, the header's full size.
enum : size_t {
    WORD_VERSION = 0,
    WORD_EXITS = 1,
    WORD_CURVES = 2,
    WORD_LOCATORS = 4,
    WORD_EXIT_TABLE = 8,
    WORD_CURVE_TABLE = 9,
    WORD_LOCATOR_TABLE = 11,
    WORD_POINT_TABLE = 14,
    WORD_NORMAL_TABLE = 15,
};

}  // namespace

// Counts used entries wherever they stand. A default record, as returned for an index past the
// end, has zeros here and counts as 8 lanes, because 0 is a valid curve id.
uint32_t prefab_exit_t::lane_count() const
{
    uint32_t count = 0;
    for (uint32_t lane : lanes) count += lane != PREFAB_NO_CURVE;
    return count;
}

// The bytes are not copied, so they have to outlive the view.
prefab_desc_view_t::prefab_desc_view_t(const uint8_t* data, size_t size) : lock_(nullptr), data_(data), size_(size)
{
    check();
}

prefab_desc_view_t::prefab_desc_view_t(c_item_t* item) : lock_(item)
{
    data_ = static_cast<const uint8_t*>(lock_.get_data());
    // Without data the size stays 0 and item is not read; check then reports the null data as the
    // problem.
    size_ = data_ ? item->size : 0;
    check();
}

uint32_t prefab_desc_view_t::word(size_t offset) const
{
    // Put together byte by byte, so the offset needs no alignment and the result does not depend
    // on the machine's byte order.
    const uint8_t* p = data_ + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float prefab_desc_view_t::real(size_t offset) const
{
    const uint32_t bits = word(offset);
    float value;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

vec3_t prefab_desc_view_t::vector(size_t offset) const
{
    return vec3_t(real(offset), real(offset + 4), real(offset + 8));
}

bool prefab_desc_view_t::table_fits(size_t offset, uint64_t count, size_t record, const char* what)
{
    // The sum is made in 64 bits: 0xFFFFFFFF curves of 128 bytes would wrap in 32 bits and seem to
    // fit. The separate limit on count matters for the edge points, whose count is a sum of two
    // words.
    const uint64_t end = uint64_t(offset) + count * uint64_t(record);
    if (count <= UINT32_MAX && end <= size_) return true;
    char text[128];
    std::snprintf(text, sizeof text, "its %s (%llu at offset %zu) reach past its %zu bytes", what,
                  static_cast<unsigned long long>(count), offset, size_);
    problem_ = text;
    return false;
}

void prefab_desc_view_t::check()
{
    if (!data_) {
        problem_ = "its data cannot be read";
        return;
    }
    // Has to come before the first word is read, since word does not test its offset.
    if (size_ < PREFAB_HEADER_BYTES) {
        problem_ = "it is shorter than its header";
        return;
    }
    const uint32_t version = word(4 * WORD_VERSION);
    if (version != PREFAB_DESC_VERSION) {
        problem_ = "its version is " + std::to_string(version) + ", not " + std::to_string(PREFAB_DESC_VERSION);
        return;
    }
    const uint32_t exits = word(4 * WORD_EXITS);
    // Zero is refused also because the item's slot arithmetic takes remainders by the exit count.
    if (exits < 1 || exits > PREFAB_MAX_EXITS) {
        problem_ = "it has " + std::to_string(exits) + " exits (1 to 6 are read)";
        return;
    }
    exits_ = word(4 * WORD_EXIT_TABLE);
    curves_ = word(4 * WORD_CURVE_TABLE);
    locators_ = word(4 * WORD_LOCATOR_TABLE);
    points_ = word(4 * WORD_POINT_TABLE);
    normals_ = word(4 * WORD_NORMAL_TABLE);
    const uint32_t curves = word(4 * WORD_CURVES);
    const uint32_t locators = word(4 * WORD_LOCATORS);
    // The exit table has to fit before the loop below reads each exit's edge point range from it.
    if (!table_fits(exits_, exits, PREFAB_EXIT_BYTES, "exits") ||
        !table_fits(curves_, curves, PREFAB_CURVE_BYTES, "curves") ||
        !table_fits(locators_, locators, PREFAB_LOCATOR_BYTES, "light locators"))
        return;
    exit_count_ = exits;
    uint64_t reach = 0;
    // Finds the furthest point that an exit uses: ranges 0 + 10 and 10 + 6 give 16, so points and
    // normals each need 16 * 12 = 192 bytes.
    for (uint32_t e = 0; e < exits; ++e) {
        const size_t at = exits_ + e * PREFAB_EXIT_BYTES;
        const uint64_t end = uint64_t(word(at)) + word(at + 4);
        if (end > reach) reach = end;
    }
    if (!table_fits(points_, reach, PREFAB_POINT_BYTES, "edge points") ||
        !table_fits(normals_, reach, PREFAB_POINT_BYTES, "edge normals")) {
        // The exit count was already set above and is taken back, so a failed view hands out no
        // exits.
        exit_count_ = 0;
        return;
    }
    curve_count_ = curves;
    locator_count_ = locators;
    point_count_ = reach;
}

prefab_exit_t prefab_desc_view_t::exit(uint32_t index) const
{
    prefab_exit_t out;
    if (index >= exit_count_) return out;
    const size_t at = exits_ + index * PREFAB_EXIT_BYTES;
    out.first_edge_point = word(at);
    out.edge_point_count = word(at + 4);
    out.position = vector(at + 8);
    out.direction = vector(at + 20);
    for (uint32_t k = 0; k < PREFAB_EXIT_LANES; ++k) {
        // Two arrays of eight words close the record: 1344 + 32 = 1376, the record size.
        out.lanes[k] = word(at + 1312 + 4 * k);
        out.ending[k] = word(at + 1344 + 4 * k);
    }
    return out;
}

prefab_curve_t prefab_desc_view_t::curve(uint32_t index) const
{
    prefab_curve_t out;
    if (index >= curve_count_) return out;
    const size_t at = curves_ + index * PREFAB_CURVE_BYTES;
    // The first eight bytes are skipped; the last word, at 124, ends the 128-byte record.
    out.flags = word(at + 8);
    out.exit_mask = word(at + 12);
    out.start = vector(at + 16);
    out.end = vector(at + 28);
    out.start_tangent = vector(at + 40);
    out.end_tangent = vector(at + 52);
    out.length = real(at + 64);
    for (uint32_t k = 0; k < 8; ++k) out.next[k] = word(at + 68 + 4 * k);
    for (uint32_t k = 0; k < 4; ++k) out.siblings[k] = word(at + 100 + 4 * k);
    out.next_count = word(at + 116);
    out.sibling_count = word(at + 120);
    out.light_index = word(at + 124);
    return out;
}

prefab_locator_t prefab_desc_view_t::locator(uint32_t index) const
{
    prefab_locator_t out;
    if (index >= locator_count_) return out;
    const size_t at = locators_ + index * PREFAB_LOCATOR_BYTES;
    out.position = vector(at);
    out.rotation = quat_t(real(at + 12), real(at + 16), real(at + 20), real(at + 24));
    out.exit = word(at + 28);
    return out;
}

vec3_t prefab_desc_view_t::edge_point(uint32_t index) const
{
    // The one count serves points and normals, as check tested both tables for the same reach.
    return index < point_count_ ? vector(points_ + size_t(index) * PREFAB_POINT_BYTES) : vec3_t(0, 0, 0);
}

vec3_t prefab_desc_view_t::edge_normal(uint32_t index) const
{
    return index < point_count_ ? vector(normals_ + size_t(index) * PREFAB_POINT_BYTES) : vec3_t(0, 0, 0);
}

}  // namespace zelvo
