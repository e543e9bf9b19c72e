// libFuzzer target of the font file reader (".font").
//
// Each input is read as a font file into fresh font data; image lines obtain stand-in
// items (a name holding "none" obtains nothing). Checked on every input:
//   - the scanner and the reader neither crash nor leak (the sanitizers), and never read
//     past the input's size (it is copied into a block of exactly that size);
//   - at most 16 materials and 1024 kerning pairs are stored, each material holding one
//     reference, and releasing the font gives every reference back;
//   - every glyph's kerning pointers lie within the pairs in use, its first not after its
//     last, and the pairs of the glyphs together are exactly the pairs in use.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "fuzz/fuzz_host_memory.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_parse.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

class fuzz_item_t : public c_item_t {
public:
    fuzz_item_t() : c_item_t(nullptr) { kind = C_ITEM_KIND_MATERIAL; }  // a font's images are materials
    void lru_enter() override {}
    void lru_leave() override {}
    void lru_touch() override {}
    void on_unreferenced() override {}
    void destroy() override {}
};

std::map<std::string, std::unique_ptr<fuzz_item_t>> items;

c_item_t* obtain_item(unsigned, const string& name, const unit_descriptor_t*, unsigned)
{
    if (std::strstr(name.c_str(), "none")) return nullptr;
    auto& item = items[name.c_str()];
    if (!item) item = std::make_unique<fuzz_item_t>();
    return item.get();
}

void check(const font_data_t& font)
{
    if (font.material_count > FONT_MATERIALS || font.kern_count > FONT_KERN_PAIRS) std::abort();
    for (unsigned i = 0; i < font.material_count; ++i)
        if (!font.materials[i] || font.materials[i]->ref_count == 0) std::abort();
    unsigned pairs = 0;
    for (const font_glyph_t& glyph : font.glyphs) {
        if (!glyph.kern_first != !glyph.kern_last) std::abort();
        if (!glyph.kern_first) continue;
        const ptrdiff_t first = glyph.kern_first - font.kerning;
        const ptrdiff_t last = glyph.kern_last - font.kerning;
        if (first < 0 || last < first || last >= static_cast<ptrdiff_t>(font.kern_count)) std::abort();
        pairs += static_cast<unsigned>(last - first + 1);
    }
    if (pairs != font.kern_count) std::abort();
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    fuzz_bind_host_memory();
    host_api::_mm_obtain_resource = &obtain_item;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    char* text = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    auto font = std::make_unique<font_data_t>();
    font_parse(font.get(), text, size, "fuzz.font");
    std::free(text);
    check(*font);
    font->release();
    for (const auto& [name, item] : items)
        if (item->ref_count != 0) std::abort();
    items.clear();
    return 0;
}
