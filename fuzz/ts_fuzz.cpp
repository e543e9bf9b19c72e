// libFuzzer target of the texture state reader (".ts").
//
// Each input is read as a texture state file. Checked on every input:
//   - the scanner and the reader neither crash nor leak (the sanitizers), and never read
//     past the input's size (it is copied into a block of exactly that size);
//   - every line handed over has a sampler name of 2 to 63 characters and a texture name
//     of at most 63;
//   - the lines of a text that was read write back as text that reads into the same lines,
//     unless a sampler name cut to 63 characters became a keyword with its bracket part.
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
#include "zxshared/effect/t_state_parse.h"
#include "zxshared/effect/tests/effect_text_cases.h"

namespace zelvo {
namespace {

// Whether a name reads as "material.texture[n]" or "material.normalmap[n]".
bool is_keyword_shaped(const std::string& name)
{
    for (const char* keyword : {"material.texture[", "material.normalmap["}) {
        const size_t length = std::strlen(keyword);
        if (name.size() < length + 2 || name.compare(0, length, keyword) != 0 || name.back() != ']') continue;
        if (name.find_first_not_of("0123456789", length) == name.size() - 1) return true;
    }
    return false;
}

// The lines as text, one a line.
class line_writer_t : public t_state_parse_sink_t {
public:
    void add_material_line(const string& sampler, t_state_kind_t kind, uint32_t slot) override
    {
        check(sampler, string::EMPTY);
        text += std::string(sampler.c_str()) +
                (kind == T_STATE_MATERIAL_TEXTURE ? ": material.texture[" : ": material.normalmap[") +
                std::to_string(slot) + "]\n";
    }
    void add_texture_line(const string& sampler, const string& texture) override
    {
        check(sampler, texture);
        text += std::string(sampler.c_str()) + ": \"" + texture.c_str() + "\"\n";
    }

    std::string text;
    bool can_write_back = true;

private:
    void check(const string& sampler, const string& texture)
    {
        const size_t length = sampler.length();
        if (length < 2 || length > 63 || texture.length() > 63) std::abort();
        if (is_keyword_shaped(sampler.c_str())) can_write_back = false;
    }
};

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace zelvo;
    fuzz_start();
    std::vector<std::string> seeds;
    for (const test::ts_case_t& c : test::ts_cases()) seeds.push_back(c.text);
    effect_fuzz_add_seeds(argc, argv, seeds, "zx_ts_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    std::vector<char> input(data, data + size);
    line_writer_t lines;
    if (!t_state_parse(input.data(), input.size(), lines) || !lines.can_write_back) return 0;
    line_writer_t back;
    if (!t_state_parse(lines.text.data(), lines.text.size(), back) || back.text != lines.text) std::abort();
    return 0;
}
