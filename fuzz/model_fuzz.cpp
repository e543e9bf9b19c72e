// libFuzzer target of the four model file checks (".pmg", ".pmd", ".pma", ".pmc").
//
// The first byte of an input chooses the format (its value modulo 4: geometry,
// descriptor, animation, collision); the rest is the file, copied into a block of exactly
// its size on the heap's alignment, as the memory manager holds a loaded file. The file
// goes through the load's order (length, first word, the whole check); a file that passes
// is then read through every accessor of its view over every index it counts, touching
// every element that the accessors point at. Checked on every input:
//   - neither the check nor the reading crashes, reads outside the block (the sanitizers)
//     or leaks;
//   - every piece's and mesh's indices lie below their vertex counts, every bone's parent
//     is a root or an earlier bone, and every duration is finite and not negative;
//   - a descriptor that passes is also held against the fixture's geometry, and a
//     geometry against the fixture's descriptor, without harm.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/model/model_check.h"
#include "game/model/model_format.h"
#include "game/model/model_view.h"
#include "game/model/testing/model_fixtures.h"

namespace zelvo {
namespace {

volatile uint32_t sink_value;  // keeps the reads

void touch(const void* p, size_t bytes)
{
    if (!p) return;
    uint32_t sum = 0;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < bytes; ++i) sum += b[i];
    sink_value = sink_value + sum;
}

void read_geometry(const uint8_t* data)
{
    const pmg_view_t v(data);
    const uint32_t bones = v.get_bone_count();
    for (uint32_t i = 0; i < bones; ++i) {
        const pmg_bone_t& bone = v.get_bones()[i];
        if (bone.parent != PMG_ROOT_BONE && bone.parent >= i) std::abort();
        touch(&bone, sizeof bone);
    }
    sphere_t sphere;
    aabox_t box;
    v.get_bounding_sphere(PMG_WHOLE_MODEL, &sphere);
    for (uint32_t i = 0; i < v.get_piece_count(); ++i) {
        const uint32_t n = v.get_piece_vertex_count(i);
        v.get_bounding_sphere(i, &sphere);
        v.get_piece_aabox(i, &box);
        touch(v.get_piece_positions(i), n * 12);
        touch(v.get_piece_normals(i), n * 12);
        touch(v.get_piece_texcoords(i), n * 8);
        touch(v.get_piece_colors(i), n * 4);
        touch(v.get_piece_stream_d(i), n * 4);
        touch(v.get_piece_tangents(i), n * 16);
        const uint16_t* indices = v.get_piece_indices(i);
        for (uint32_t k = 0; k < v.get_piece_index_count(i); ++k)
            if (indices[k] >= n) std::abort();
        const uint32_t influences = v.get_piece_influences(i);
        if (influences == 0) continue;
        const uint16_t* sets = v.get_piece_weight_sets(i);
        uint32_t set_count = 0;
        for (uint32_t k = 0; k < n; ++k) set_count = sets[k] + 1u > set_count ? sets[k] + 1u : set_count;
        const uint8_t* bone_indices = v.get_piece_bone_indices(i);
        for (uint64_t k = 0; k < uint64_t(set_count) * influences; ++k)
            if (bone_indices[k] >= bones) std::abort();
        touch(v.get_piece_weights(i), size_t(set_count) * influences);
    }
    for (uint32_t i = 0; i < v.get_part_count(); ++i) {
        uint32_t count = 0, first = 0;
        v.get_part(i, &count, &first);
        if (uint64_t(first) + count > v.get_piece_count()) std::abort();
        v.get_part_locators(i, &count, &first);
        if (uint64_t(first) + count > v.get_locator_count()) std::abort();
        v.find_part(v.get_part_name(i));
    }
    for (uint32_t i = 0; i < v.get_locator_count(); ++i) {
        pmg_locator_placement_t placement;
        v.get_locator(i, &placement);
        sink_value = sink_value + uint32_t(std::strlen(v.get_locator_name(i)));
        v.find_locator(v.get_locator_token(i));
    }
}

void read_descriptor(const uint8_t* data)
{
    const pmd_view_t v(data);
    for (uint32_t look = 0; look < v.get_look_count(); ++look) {
        v.find_look(v.get_look_name(look));
        for (uint32_t material = 0; material < v.get_material_count(); ++material)
            sink_value = sink_value + uint32_t(std::strlen(v.get_material_path(look, material)));
    }
    for (uint32_t variant = 0; variant < v.get_variant_count(); ++variant) v.find_variant(v.get_variant_name(variant));
    // Every record a part's range holds, by its own token.
    const uint32_t ranges = model_read_u32(data, PMD_H_PART_RANGES);
    const uint32_t records = model_read_u32(data, PMD_H_PROPERTIES);
    for (uint32_t part = 0; part < v.get_part_count(); ++part) {
        const uint32_t first = model_read_u32(data, ranges + size_t(part) * 8);
        const uint32_t end = model_read_u32(data, ranges + size_t(part) * 8 + 4);
        for (uint32_t r = first; r < end; ++r) {
            const uint64_t token = model_read_u64(data, records + size_t(r) * PMD_PROPERTY_SIZE);
            for (uint32_t variant = 0; variant < v.get_variant_count(); ++variant) {
                uint32_t value = 0;
                v.get_part_value(&value, token, variant, part);
                sink_value = sink_value + value;
            }
            if (const char* text = v.get_part_string(token, part)) sink_value = sink_value + uint32_t(std::strlen(text));
        }
    }
}

void read_animation(const uint8_t* data)
{
    const pma_view_t v(data);
    const uint32_t frames = v.get_frame_count();
    const float* durations = v.get_frame_durations();
    for (uint32_t i = 0; i < frames; ++i)
        if (!std::isfinite(durations[i]) || durations[i] < 0.0f) std::abort();
    touch(v.get_channel_bones(), v.get_channel_count());
    touch(v.get_keys(), size_t(frames) * v.get_channel_count() * sizeof(pma_key_t));
    touch(v.get_root_translations(), size_t(frames) * 12);
}

// Reads every field it is handed.
class reading_sink_t : public model_coll_sink_t {
public:
    bool box(const uint8_t* unread, uint32_t, uint32_t, const float* p, const float* q, const float* e) override
    {
        touch(unread, 8), touch(p, 12), touch(q, 16), touch(e, 12);
        return true;
    }
    bool capped_cylinder(const uint8_t* unread, uint32_t, uint32_t, const float* p, const float* q, float,
                         float) override
    {
        touch(unread, 8), touch(p, 12), touch(q, 16);
        return true;
    }
    bool sphere(const uint8_t* unread, uint32_t, uint32_t, const float* p, float) override
    {
        touch(unread, 8), touch(p, 12);
        return true;
    }
    bool plane(const uint8_t* unread, uint32_t, uint32_t, const float* plane) override
    {
        touch(unread, 8), touch(plane, 16);
        return false;  // the walk goes on all the same
    }
    bool mesh(uint32_t, uint32_t, uint32_t vertex_count, uint32_t index_count, const float* vertices,
              const uint16_t* indices) override
    {
        touch(vertices, size_t(vertex_count) * 12);
        for (uint32_t i = 0; i < index_count; ++i)
            if (indices[i] >= vertex_count) std::abort();
        return true;
    }
};

void read_collision(const uint8_t* data, size_t size)
{
    const pmc_view_t v(data, size);
    reading_sink_t sink;
    v.enumerate(&sink, 0, 0);
    v.enumerate(&sink, 0, 1);  // checked before its walk
    for (uint32_t i = 0; i < 4; ++i) sink_value = sink_value + v.get_material(0, i) + v.get_material(1, i);
}

struct format_t {
    uint32_t first_word;
    size_t minimum_size;
    bool (*check)(const uint8_t*, size_t);
};

const format_t formats[4] = {
    {PMG_MAGIC, PMG_HEADER_SIZE, pmg_check},
    {PMD_VERSION, 4, pmd_check},
    {PMA_VERSION, 4, pma_check},
    {PMC_VERSION, 4, pmc_check},
};

std::string fixture_geometry;
std::string fixture_descriptor;

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    fixture_geometry = model_fixture_pmg();
    fixture_descriptor = model_fixture_pmd();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size)
{
    using namespace zelvo;
    if (input_size == 0) return 0;
    const unsigned kind = input[0] % 4;
    const size_t size = input_size - 1;
    // A block of exactly the file's size, as aligned as the memory manager's.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(data, input + 1, size);
    const format_t& format = formats[kind];
    if (size >= format.minimum_size && model_read_u32(data, 0) == format.first_word && format.check(data, size)) {
        switch (kind) {
        case 0:
            read_geometry(data);
            if (pmd_check_geometry(reinterpret_cast<const uint8_t*>(fixture_descriptor.data()), data))
                sink_value = sink_value + 1;
            break;
        case 1:
            read_descriptor(data);
            if (pmd_check_geometry(data, reinterpret_cast<const uint8_t*>(fixture_geometry.data())))
                sink_value = sink_value + 1;
            break;
        case 2: read_animation(data); break;
        default: read_collision(data, size); break;
        }
    }
    std::free(data);
    return 0;
}
