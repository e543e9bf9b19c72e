/*
 * Assembles hull files as byte strings, one field at a time. The put_ helpers append little-endian
 * values, btr_leaf and btr_inner make records from them, and btr_chain nests records.
 * btr_fixture_cases then pairs whole files with the result a load should give.
 */
#include "game/render/kdop/testing/btr_fixtures.h"

#include <cstring>

namespace zelvo {

namespace {

void put_u16(std::string* out, uint16_t v)
{
    out->push_back(char(v & 0xFF));
    out->push_back(char(v >> 8));
}

void put_u32(std::string* out, uint32_t v)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

void put_float(std::string* out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_u32(out, bits);
}

void put_corner(std::string* out, btr_corner_t c)
{
    put_float(out, c.x);
    put_float(out, c.y);
    put_float(out, c.z);
}

// The depth of nesting the reader accepts.
constexpr unsigned MAX_DEPTH = 1024;

}  // namespace

std::string btr_leaf(btr_corner_t p, btr_corner_t q, const std::vector<uint32_t>& ids, int count)
{
    // A leading 0 byte marks a leaf.
    std::string out(1, '\0');
    put_corner(&out, p);
    put_corner(&out, q);
    // An explicit count may disagree with ids, which is how a file claims more ids than it holds.
    put_u16(&out, uint16_t(count < 0 ? ids.size() : size_t(count)));
    for (uint32_t id : ids) put_u32(&out, id);
    return out;
}

std::string btr_inner(const std::string& first, const std::string& second, uint8_t kind)
{
    return std::string(1, char(kind)) + first + second;
}

std::string btr_chain(unsigned depth)
{
    const std::string leaf = btr_leaf({0, 0, 0}, {1, 1, 1}, {1});
    // Each level's kind byte comes first, then the innermost first child, then one second child
    // per level: depth 2 gives 1, 1 and three leaves.
    std::string out(depth, '\1');
    out += leaf;
    for (unsigned i = 0; i < depth; ++i) out += leaf;
    return out;
}

std::vector<btr_case_t> btr_fixture_cases()
{
    // This record is 1 + 24 + 2 + 8 = 35 bytes, so cutting it to 14 ends inside the second corner.
    // Its loaded block takes 52 + 2 * 4 = 60.
    const std::string one = btr_leaf({0, 0, 0}, {2, 4, 6}, {7, 9});
    const std::string a = btr_leaf({0, 0, 0}, {1, 1, 1}, {1});
    const std::string b = btr_leaf({5, 0, 0}, {6, 1, 1}, {2});
    return {
        {"one_leaf", one, true, 60},
        {"swapped_corners", btr_leaf({2, 4, 6}, {0, 0, 0}, {7, 9}), true, 60},
        {"inner", btr_inner(a, b, 0x80), true, 48 + 56 + 56},
        {"empty_leaf", btr_leaf({0, 0, 0}, {1, 1, 1}, {}), true, 52},
        {"depth_at_limit", btr_chain(MAX_DEPTH), true, MAX_DEPTH * (48 + 56) + 56},
        {"depth_over_limit", btr_chain(MAX_DEPTH + 1), false, 0},
        {"short_leaf", one.substr(0, 14), false, 0},
        {"count_beyond_data", btr_leaf({0, 0, 0}, {1, 1, 1}, {1, 2}, 3), false, 0},
        {"bytes_after_last_node", one + std::string(1, '\0'), false, 0},
        {"missing_second_child", btr_inner(a, ""), false, 0},
        {"empty_file", "", false, 0},
    };
}

}  // namespace zelvo
