// libFuzzer target of the material reader (".mat").
//
// Each input is read as the material file "/material/f/in.mat", with hooks that record the
// effect and texture names asked for and give none. Checked on every input:
//   - the scanner and the parser neither crash nor leak (the sanitizers), and never read
//     past the input's size (it is copied into a block of exactly that size);
//   - at most one effect is asked for, and every texture name is at most 255 characters,
//     "/"-rooted or in the material's folder;
//   - a second read of the same input gives the same answer, the same names and the same
//     material.
// Run without inputs of its own, the target starts from its kept seeds (fuzz_seeds.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect_fuzz_seeds.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/fuzz_support.h"
#include "zxshared/render/mat_parse.h"
#include "zxshared/render/material.h"

namespace zelvo {
namespace {

std::vector<std::string> asked;

c_item_t* record_texture(const string& name)
{
    asked.push_back(std::string("t:") + name.c_str());
    return nullptr;
}

effect_u* record_effect(const string& name)
{
    asked.push_back(std::string("e:") + name.c_str());
    return nullptr;
}

struct read_t {
    bool ok = false;
    std::vector<std::string> asked;
    material_t material;
};

read_t read(const std::vector<char>& input)
{
    asked.clear();
    read_t result;
    mat_parse_hooks_t hooks;
    hooks.get_effect = record_effect;
    hooks.get_texture = record_texture;
    result.ok = mat_parse(input.data(), input.size(), "/material/f/in.mat", &result.material, hooks);
    result.asked = asked;
    return result;
}

// The values of two materials agree, bit for bit.
bool same(const material_t& a, const material_t& b)
{
    auto same_vec = [](const vec4_t& x, const vec4_t& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    if (!same_vec(a.ambient, b.ambient) || !same_vec(a.diffuse, b.diffuse) || !same_vec(a.specular, b.specular) ||
        !same_vec(a.emission, b.emission))
        return false;
    for (unsigned i = 0; i < MATERIAL_COLOR_COUNT; ++i)
        if (!same_vec(a.colors[i], b.colors[i])) return false;
    for (unsigned i = 0; i < MATERIAL_AUX_COUNT; ++i)
        if (!same_vec(a.aux[i], b.aux[i])) return false;
    return std::memcmp(&a.shininess, &b.shininess, sizeof a.shininess) == 0 && a.queue_bias == b.queue_bias &&
           a.is_not_found == b.is_not_found && a.substance == b.substance;
}


}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace zelvo;
    fuzz_start();
    std::vector<std::string> seeds;
    for (const fuzz_seed_t& seed : fuzz_mat_seeds()) seeds.push_back(seed.bytes);
    effect_fuzz_add_seeds(argc, argv, seeds, "zx_mat_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    const std::vector<char> input(data, data + size);
    const read_t first = read(input);
    unsigned effects = 0;
    for (const std::string& name : first.asked) {
        if (name.compare(0, 2, "e:") == 0) {
            ++effects;
            continue;
        }
        const std::string texture = name.substr(2);
        if (texture.size() > 255) std::abort();
        if (texture.compare(0, 1, "/") != 0) std::abort();  // the folder is "/material/f/"
    }
    if (effects > 1) std::abort();
    const read_t second = read(input);
    if (second.ok != first.ok || second.asked != first.asked || !same(first.material, second.material)) std::abort();
    return 0;
}
