// libFuzzer target of markup text: the language's reader into the layout state, then the
// whole layout of the text with the markup tests' font (pml_test_font.h) as the default
// font, through the host's memory manager.
//
// Each input is read as a markup text after a reset, at one of two output sizes, in pixel
// mode or not as its length says. Checked on every input:
//   - neither the reader nor the layout crashes, leaks or reads past the text's terminator
//     (it is copied into a block of exactly its size and a terminator), and the layout
//     writes nothing past the shared buffer (the sanitizers);
//   - the reader hands on at most one character for each of the text's bytes; the stacks
//     stay within 0 to 16 entries, and the state's names are terminated within their fields;
//   - the laid-out buffer is a sound run of items: each 60 or 124 bytes with its size in its
//     last byte and its name terminated, as many as the buffer counts, within its capacity;
//   - measuring the text (pml_get_bounds) leaves the buffer's bytes as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/pml/pml_reader.h"
#include "zxshared/pml/pml_state.h"
#include "zxshared/pml/tests/pml_host_world.h"
#include "zxshared/pml/tests/pml_test_font.h"
#include "zxshared/resource/c_item.h"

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

void check_state()
{
    const pml_state_t& state = pml_state();
    if (!is_within(state.font_depth) || !is_within(state.align_depth) || !is_within(state.scissor_depth)) std::abort();
    if (!std::memchr(state.font.face, '\0', sizeof state.font.face)) std::abort();
    if (!std::memchr(state.image.material, '\0', sizeof state.image.material)) std::abort();
}

void check_items(const pml_buffer_t* buffer)
{
    if (buffer->get_used() < 0 || buffer->get_used() > buffer->get_capacity()) std::abort();
    int count = 0;
    for (const char* at = buffer->get_memory(); at < buffer->get_end(); ++count) {
        const auto* item = reinterpret_cast<const pml_item_t*>(at);
        const unsigned size = item->size();
        if (size != pml_item_t::FIXED_SIZE && size != pml_item_t::FIXED_SIZE + PML_ITEM_NAME_SIZE) std::abort();
        if (at + size > buffer->get_end() || static_cast<uint8_t>(at[size - 1]) != size) std::abort();
        if (item->name_length && !std::memchr(item->name(), '\0', PML_ITEM_NAME_SIZE)) std::abort();
        at += size;
    }
    if (count != buffer->get_item_count()) std::abort();
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    static pml_host_world_t world({{"system/font/default.font", PML_TEST_FONT}, {"font/test.mat", "m"}});
    if (!world.is_ready()) std::abort();
    // Kept loaded for the whole run, so that cleaning up between inputs spares it.
    c_item_t* font = host_api::_mm_obtain_resource(3, string(PML_DEFAULT_FONT), nullptr, 0);
    if (!font) std::abort();
    font->add_ref();
    // The font's data lies in the manager's pool, which the leak checker does not scan: the
    // vertex block the data points at is kept reachable from here.
    static const font_data_t* data = font_data_of(font);
    static const void* vertex_block = data ? data->vertex_block : nullptr;
    if (!vertex_block) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (size) std::memcpy(text, data, size);
    text[size] = '\0';
    const bool is_large = (size & 2) != 0;
    pml_set_bounds(is_large ? 1024 : 800, is_large ? 768 : 600, ui_rect_t{10, 500, 700, 100}, (size & 1) != 0);
    counting_layout_t layout;
    pml_read(text, &layout);
    if (layout.characters > size) std::abort();
    check_state();

    pml_buffer_t* buffer = pml_shared_buffer();
    buffer->reset();
    pml_reset();
    pml_render(text);
    check_state();
    check_items(buffer);
    const std::string before(buffer->get_memory(), buffer->get_end());
    ui_rect_t bounds;
    pml_get_bounds(text, &bounds);
    if (std::string(buffer->get_memory(), buffer->get_end()) != before) std::abort();
    std::free(text);
    // Fonts and materials named by the input go again.
    host_api::_mm_mem_free_unreferenced(-1, nullptr);
    host_api::_mm_remove_unreferenced(-1, nullptr);
    return 0;
}
