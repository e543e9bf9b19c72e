// libFuzzer target of the render-state reader (".rs").
//
// Each input is read as a render-state text of exactly its size. Checked on every input:
//   - the reader neither crashes nor reads outside the text (the sanitizers);
//   - reading the same text again gives the same answer and the same state;
//   - a state that was read holds only the interface's numbers (compare functions 0 to 7,
//     blend factors 0 to 13, faces 0 and 1).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "rendbase/r_state.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {
namespace {

bool operator==(const r_state_t& a, const r_state_t& b)
{
    return a.alpha_test == b.alpha_test && a.alpha_func == b.alpha_func &&
           std::memcmp(&a.alpha_ref, &b.alpha_ref, sizeof a.alpha_ref) == 0 && a.blend == b.blend &&
           a.blend_src == b.blend_src && a.blend_dst == b.blend_dst &&
           std::memcmp(a.color_write, b.color_write, sizeof a.color_write) == 0 && a.cull == b.cull &&
           a.cull_face == b.cull_face && a.depth_test == b.depth_test && a.depth_write == b.depth_write &&
           a.depth_func == b.depth_func && a.depth_offset == b.depth_offset;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    const char* text = reinterpret_cast<const char*>(data);
    r_state_t first;
    r_state_t second;
    const bool is_read = r_state_parse_data(&first, text, size);
    if (r_state_parse_data(&second, text, size) != is_read || !(first == second)) std::abort();
    if (is_read && (first.alpha_func > 7 || first.depth_func > 7 || first.blend_src > 13 || first.blend_dst > 13 ||
                    first.cull_face > 1))
        std::abort();
    return 0;
}
