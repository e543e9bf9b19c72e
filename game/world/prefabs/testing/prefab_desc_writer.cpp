/*
 * Turns descriptor records into bytes and makes small sample records to feed it. prefab_desc_write
 * works out where the tables start, sizes one string for them, and fills it through the put
 * helpers, which write at absolute byte offsets. prefab_test_junction assembles a complete spec
 * from prefab_test_exit, and prefab_desc_set_word alters a word of the finished bytes. The put
 * helpers do not check bounds, so the string must have its full length before the first write.
 */
#include "game/world/prefabs/testing/prefab_desc_writer.h"

#include <cmath>
#include <cstring>

namespace zelvo {

namespace {

// The lowest byte goes first whatever the host's own order: 0x01020304 is stored as 04 03 02 01.
void put_word(std::string* bytes, size_t at, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i) (*bytes)[at + i] = char((value >> (8 * i)) & 0xFF);
}

void put_real(std::string* bytes, size_t at, float value)
{
    uint32_t bits;
    // Copying the bits keeps the exact value, NaN included, where a cast would convert the number.
    std::memcpy(&bits, &value, sizeof bits);
    put_word(bytes, at, bits);
}

void put_vector(std::string* bytes, size_t at, const vec3_t& v)
{
    put_real(bytes, at, v.x);
    put_real(bytes, at + 4, v.y);
    put_real(bytes, at + 8, v.z);
}

}  // namespace

// index counts words, not bytes: index 8 changes byte 32, the offset of the exit table. A word
// that would not fit completely in the string is ignored.
void prefab_desc_set_word(std::string* bytes, unsigned index, uint32_t value)
{
    if (bytes->size() >= 4 * size_t(index) + 4) put_word(bytes, 4 * size_t(index), value);
}

std::string prefab_desc_write(const prefab_desc_spec_t& spec)
{
    // A table starts where the one before it ends, so an empty table shares its offset with the
    // next one.
    const size_t exits = PREFAB_HEADER_BYTES;
    const size_t curves = exits + spec.exits.size() * PREFAB_EXIT_BYTES;
    const size_t locators = curves + spec.curves.size() * PREFAB_CURVE_BYTES;
    const size_t points = locators + spec.locators.size() * PREFAB_LOCATOR_BYTES;
    const size_t normals = points + spec.edge_points.size() * PREFAB_POINT_BYTES;
    std::string bytes(normals + spec.edge_normals.size() * PREFAB_POINT_BYTES, '\0');
    // Words 3, 5 to 7, 10, 12 and 13 of the header stay zero. The edge points get an offset but no
    // count.
    put_word(&bytes, 0, spec.version);
    put_word(&bytes, 4, uint32_t(spec.exits.size()));
    put_word(&bytes, 8, uint32_t(spec.curves.size()));
    put_word(&bytes, 16, uint32_t(spec.locators.size()));
    put_word(&bytes, 32, uint32_t(exits));
    put_word(&bytes, 36, uint32_t(curves));
    put_word(&bytes, 44, uint32_t(locators));
    put_word(&bytes, 56, uint32_t(points));
    put_word(&bytes, 60, uint32_t(normals));
    for (size_t e = 0; e < spec.exits.size(); ++e) {
        const prefab_exit_t& exit = spec.exits[e];
        const size_t at = exits + e * PREFAB_EXIT_BYTES;
        put_word(&bytes, at, exit.first_edge_point);
        put_word(&bytes, at + 4, exit.edge_point_count);
        put_vector(&bytes, at + 8, exit.position);
        put_vector(&bytes, at + 20, exit.direction);
        // The lanes start at 1312 and the endings at 1344, which leaves room for eight words
        // before the second array would overlap the first.
        for (unsigned k = 0; k < PREFAB_EXIT_LANES; ++k) {
            put_word(&bytes, at + 1312 + 4 * k, exit.lanes[k]);
            put_word(&bytes, at + 1344 + 4 * k, exit.ending[k]);
        }
    }
    for (size_t c = 0; c < spec.curves.size(); ++c) {
        const prefab_curve_t& curve = spec.curves[c];
        const size_t at = curves + c * PREFAB_CURVE_BYTES;
        put_word(&bytes, at + 8, curve.flags);
        put_word(&bytes, at + 12, curve.exit_mask);
        put_vector(&bytes, at + 16, curve.start);
        put_vector(&bytes, at + 28, curve.end);
        put_vector(&bytes, at + 40, curve.start_tangent);
        put_vector(&bytes, at + 52, curve.end_tangent);
        put_real(&bytes, at + 64, curve.length);
        // Eight successors fill bytes 68 to 99 and four siblings 100 to 115, so the counts follow
        // at 116.
        for (unsigned k = 0; k < 8; ++k) put_word(&bytes, at + 68 + 4 * k, curve.next[k]);
        for (unsigned k = 0; k < 4; ++k) put_word(&bytes, at + 100 + 4 * k, curve.siblings[k]);
        put_word(&bytes, at + 116, curve.next_count);
        put_word(&bytes, at + 120, curve.sibling_count);
        put_word(&bytes, at + 124, curve.light_index);
    }
    for (size_t i = 0; i < spec.locators.size(); ++i) {
        const prefab_locator_t& locator = spec.locators[i];
        const size_t at = locators + i * PREFAB_LOCATOR_BYTES;
        put_vector(&bytes, at, locator.position);
        // The rotation is stored with w first, ahead of x, y and z.
        put_real(&bytes, at + 12, locator.rotation.w);
        put_real(&bytes, at + 16, locator.rotation.x);
        put_real(&bytes, at + 20, locator.rotation.y);
        put_real(&bytes, at + 24, locator.rotation.z);
        put_word(&bytes, at + 28, locator.exit);
    }
    for (size_t i = 0; i < spec.edge_points.size(); ++i)
        put_vector(&bytes, points + i * PREFAB_POINT_BYTES, spec.edge_points[i]);
    for (size_t i = 0; i < spec.edge_normals.size(); ++i)
        put_vector(&bytes, normals + i * PREFAB_POINT_BYTES, spec.edge_normals[i]);
    return bytes;
}

prefab_exit_t prefab_test_exit(const vec3_t& position, const vec3_t& direction, uint32_t lanes)
{
    prefab_exit_t exit;
    exit.position = position;
    exit.direction = direction;
    for (uint32_t k = 0; k < PREFAB_EXIT_LANES; ++k) {
        // A lane count above PREFAB_EXIT_LANES simply fills the array. The numbering begins at
        // curve 0 for each exit, so the exits of a junction share their curves.
        exit.lanes[k] = k < lanes ? k : PREFAB_NO_CURVE;
        exit.ending[k] = PREFAB_NO_CURVE;
    }
    return exit;
}

prefab_desc_spec_t prefab_test_junction(uint32_t n, uint32_t lanes, bool with_lights)
{
    prefab_desc_spec_t spec;
    const float two_pi = 6.2831853f;
    for (uint32_t e = 0; e < n; ++e) {
        const float a = two_pi * float(e) / float(n);
        const vec3_t at(10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a));
        // The exit is 10 from the origin, so a tenth of the negated position is a unit vector
        // pointing inwards.
        spec.exits.push_back(prefab_test_exit(at, -at * 0.1f, lanes));
    }
    // A single exit would be its own successor, and the curve of length 0 would divide by zero
    // below.
    for (uint32_t e = 0; e < n && n > 1; ++e) {
        prefab_curve_t curve;
        curve.start = spec.exits[e].position;
        curve.end = spec.exits[(e + 1) % n].position;
        const vec3_t d = curve.end - curve.start;
        curve.length = length(d);
        curve.start_tangent = d * (1.0f / curve.length);
        curve.end_tangent = curve.start_tangent;
        // Exit i has bit i + 1: with n = 2, curve 0 leads to exit 1 and gets 1 << 2 = 4, and curve
        // 1 leads back to exit 0 and gets 2. The shift needs n to be at most 31.
        curve.exit_mask = 1u << ((e + 1) % n + 1);
        // 0 is a valid curve index, so unused links need the explicit marker.
        for (uint32_t& id : curve.next) id = PREFAB_NO_CURVE;
        for (uint32_t& id : curve.siblings) id = PREFAB_NO_CURVE;
        spec.curves.push_back(curve);
    }
    if (with_lights) {
        for (uint32_t e = 0; e < n; ++e) {
            prefab_locator_t locator;
            locator.position = spec.exits[e].position * 0.8f;
            locator.exit = e;
            spec.locators.push_back(locator);
        }
    }
    return spec;
}

}  // namespace zelvo
