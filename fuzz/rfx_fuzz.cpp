// libFuzzer target of the effect description reader (".rfx").
//
// Each input is read as a description. Checked on every input:
//   - the scanner and the reader neither crash nor leak (the sanitizers), and never read
//     past the input's size (it is copied into a block of exactly that size);
//   - a description that was read writes back as text that reads into the same
//     description.
// Run without inputs of its own, the target starts from the texts of the reader's tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "effect_fuzz_seeds.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxshared/effect/rfx.h"
#include "zxshared/effect/tests/effect_text_cases.h"

namespace zelvo {
namespace {

const char* path_name(uint32_t path)
{
    switch (path) {
    case RFX_PATH_ARB:
        return "arb";
    case RFX_PATH_ARB1:
        return "arb1";
    case RFX_PATH_ARB2:
        return "arb2";
    case RFX_PATH_NV1X:
        return "nv1x";
    case RFX_PATH_NV2X:
        return "nv2x";
    case RFX_PATH_NV3X:
        return "nv3x";
    case RFX_PATH_NV4X:
        return "nv4x";
    case RFX_PATH_R2XX:
        return "r2xx";
    default:
        return nullptr;
    }
}

std::string quoted(const mstring_t& text)
{
    return "\"" + std::string(text.c_str()) + "\"";
}

// The description as text. A technique without a path can only come before the first one
// that names a path, where a string condition keeps the path at 0.
std::string write(const rfx_t& d)
{
    std::string text = "effect \"w\" { render { class: " + quoted(d.effect_class) +
                       " flags: " + std::to_string(d.flags) + " technique_count: " + std::to_string(d.techniques.count);
    for (const rfx_technique_t& technique : d.techniques) {
        const char* path = path_name(technique.path);
        text += path ? std::string(" technique { predicate { path: ") + path + " }"
                     : std::string(" technique { predicate { \"none\" }");
        text += " pass_count: " + std::to_string(technique.passes.count);
        for (const rfx_pass_t& p : technique.passes) {
            text += " pass { class: " + quoted(p.class_name) + " state_setup: " + quoted(p.state) +
                    " texture_setup: " + quoted(p.texture) + " vertex_setup: " + quoted(p.vertex) +
                    " fragment_setup: " + quoted(p.fragment) + " }";
        }
        text += " }";
    }
    return text + " } }";
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace zelvo;
    fuzz_start();
    std::vector<std::string> seeds;
    for (const test::rfx_case_t& c : test::rfx_cases()) seeds.push_back(c.text);
    effect_fuzz_add_seeds(argc, argv, seeds, "zx_rfx_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    std::vector<char> input(data, data + size);
    rfx_t d;
    if (!rfx_parse(input.data(), input.size(), &d)) return 0;
    const std::string text = write(d);
    rfx_t back;
    if (!rfx_parse(text.data(), text.size(), &back) || write(back) != text) std::abort();
    return 0;
}
