// libFuzzer target of the markup language's reader, into the layout state only (no glyph
// layout: a layout that counts what it is handed).
//
// Each input is read as a markup text after a reset; no font can be had, so every font tag
// takes the fall-back path. Checked on every input:
//   - the reader neither crashes nor leaks (the sanitizers), and never reads past the
//     text's terminator (it is copied into a block of exactly its size and a terminator);
//   - it hands on at most one character for each of the text's bytes;
//   - the stacks stay within 0 to 16 entries, and the state's names are terminated within
//     their fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host_memory.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_reader.h"
#include "zxshared/pml/pml_state.h"

namespace zelvo {
namespace {

class counting_layout_t : public pml_layout_t {
public:
    bool draw_char(unsigned char) override
    {
        ++characters;
        return true;
    }
    size_t characters = 0;
};

bool is_within(int depth)
{
    return depth >= 0 && depth <= PML_STACK_DEPTH;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    fuzz_bind_host_memory();
    host_api::_mm_obtain_resource = [](unsigned, const string&, const unit_descriptor_t*, unsigned) -> c_item_t* {
        return nullptr;
    };
    pml_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (size) std::memcpy(text, data, size);
    text[size] = '\0';
    pml_set_bounds(2048, 1536, ui_rect_t{10, 500, 700, 100}, (size & 1) != 0);
    counting_layout_t layout;
    pml_read(text, &layout);
    std::free(text);
    const pml_state_t& state = pml_state();
    if (layout.characters > size) std::abort();
    if (!is_within(state.font_depth) || !is_within(state.align_depth) || !is_within(state.scissor_depth)) std::abort();
    if (!std::memchr(state.font.face, '\0', sizeof state.font.face)) std::abort();
    if (!std::memchr(state.image.material, '\0', sizeof state.image.material)) std::abort();
    return 0;
}
