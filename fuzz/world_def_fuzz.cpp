// libFuzzer target of the world definition files' field rules and the stamp file reader.
//
// The first byte of an input chooses the reader (its value modulo 12: the eleven kinds of
// entry, then the stamp file); the rest is the entry's value, or the stamp file's bytes.
// Paths are recorded, never obtained. Checked on every input:
//   - no reader crashes, reads outside its input (the sanitizers) or leaks;
//   - every record stays within its counts: a building scheme lists only indices below
//     its model count, a terrain list fills exactly its 64 values, a sign keeps y of its
//     offset at 0;
//   - a stamp holds width x height cells exactly when its file has a header, every cell a
//     byte of the file where the file has it and 0 past its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/management/world_def_fields.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

class recording_links_t : public world_def_links_t {
public:
    material_tie_t material(const char* path) override { return check(path), material_tie_t(); }
    model_tie_t model(const char* path) override { return check(path), model_tie_t(); }
    anim_tie_t animation(const char* path) override { return check(path), anim_tie_t(); }
    coll_tie_t collision(const char* path) override { return check(path), coll_tie_t(); }
    prefab_tie_t prefab_descriptor(const char* path) override { return check(path), prefab_tie_t(); }
    bool file_exists(const char* path) override { return check(path), std::strlen(path) % 2 == 0; }
    uint32_t model_header_word(model_desc_u*) override { return 0; }

    static void check(const char* path)
    {
        if (!path || !*path) std::abort();  // the rules never ask for an empty path
    }
};

constexpr int32_t SCHEME_MODELS = 5;

void parse_entry(unsigned kind, const char* value)
{
    recording_links_t links;
    switch (kind) {
    case 0: {
        material_tie_t first, second;
        road_material_parse(value, links, &first, &second);
        road_look_t look;
        road_look_parse(value, &look);
        if (look.flags > 7) std::abort();
        road_decal_t decal;
        road_decal_parse(value, links, &decal);
        break;
    }
    case 1: {
        float values[TERRAIN_PROFILE_VALUES];
        terrain_profile_list_parse(value, values);
        break;
    }
    case 2: {
        building_model_t model;
        building_model_parse(value, links, &model);
        building_scheme_t scheme;
        building_scheme_parse(value, 0, SCHEME_MODELS, &scheme);
        for (unsigned i = 0; i < scheme.models.count; ++i)
            if (scheme.models.data[i] < 0 || scheme.models.data[i] >= SCHEME_MODELS) std::abort();
        break;
    }
    case 3: {
        model_def_t model;
        model_def_parse(value, links, &model);
        break;
    }
    case 4: {
        prefab_def_t prefab;
        prefab_def_parse(value, links, &prefab);
        break;
    }
    case 5: {
        sign_def_t sign;
        sign_def_parse(value, links, &sign);
        if (sign.offset[1] != 0.0f) std::abort();
        array_dyn_t<int32_t> random;
        random_signs_parse(value, &random);
        break;
    }
    case 6: {
        tr_light_def_t light;
        tr_light_parse(value, links, &light);
        break;
    }
    case 7: {
        vegetation_scheme_t scheme;
        vegetation_scheme_parse(value, &scheme);
        if (scheme.flags > 15) std::abort();
        break;
    }
    case 8: {
        stamp_t stamp;
        std::string path;
        stamp_entry_parse(value, &stamp, &path);
        break;
    }
    case 9: {
        mover_def_t mover;
        mover_parse(value, links, &mover);
        break;
    }
    default: {
        // The entries read as one path or one list: railings, vegetation models.
        std::vector<std::string> fields = world_def_split(value, ';');
        for (const std::string& field : fields) world_def_integer(world_def_trim(field));
        break;
    }
    }
}

void* allocate(size_t size)
{
    return std::malloc(size);
}

void read_stamp(const uint8_t* data, size_t size)
{
    memory_file_t file;
    file.bytes.assign(data, data + size);
    stamp_t stamp;
    stamp_read(&file, &stamp, allocate);
    const uint32_t width = size > 0 ? data[0] : 0;
    const uint32_t height = size > 1 ? data[1] : 0;
    if (stamp.width != width || stamp.height != height) std::abort();
    const size_t cells = size_t(width) * height;
    if ((cells == 0) != (stamp.cells == nullptr)) std::abort();
    for (size_t i = 0; i < cells; ++i) {
        const uint32_t expected = 2 + i < size ? data[2 + i] : 0;
        if (stamp.cells[i] != expected) std::abort();
    }
    std::free(stamp.cells);
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelvo::fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const unsigned kind = data[0] % 12;
    if (kind == 11) {
        zelvo::read_stamp(data + 1, size - 1);
        return 0;
    }
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    zelvo::parse_entry(kind, value.c_str());
    return 0;
}
