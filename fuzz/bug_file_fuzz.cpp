// libFuzzer target of the bug file that the map editor walks ("/home/bugs.txt").
//
// Each input is the file's text (no terminator); the report index is the input's size.
// Checked on every input:
//   - the parse neither crashes nor reads outside its input (the sanitizers);
//   - without reports the output is left as it was; with reports the text is terminated
//     within its buffer and the position is finite;
//   - the index wraps: index n and n + count give the same report.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/editor/edit_bug_file.h"

namespace {

bool same(const zelvo::edit_bug_report_t& a, const zelvo::edit_bug_report_t& b)
{
    return std::strcmp(a.text, b.text) == 0 && a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const uint32_t index = uint32_t(size);
    zelvo::edit_bug_report_t first;
    std::memset(&first, 0x5A, sizeof first);
    const zelvo::edit_bug_report_t untouched = first;
    const uint32_t count = zelvo::edit_bug_file_find(text, size, index, &first);
    if (count == 0) {
        if (std::memcmp(&first, &untouched, sizeof first) != 0) std::abort();
        return 0;
    }
    if (!std::memchr(first.text, '\0', sizeof first.text)) std::abort();
    if (!std::isfinite(first.position.x) || !std::isfinite(first.position.y) || !std::isfinite(first.position.z))
        std::abort();
    zelvo::edit_bug_report_t wrapped;
    if (zelvo::edit_bug_file_find(text, size, index + count, &wrapped) != count || !same(first, wrapped)) std::abort();
    if (zelvo::edit_bug_file_find(text, size, 0, nullptr) != count) std::abort();
    return 0;
}
