// libFuzzer target of the "#var" declaration reader.
//
// Each input is read as a program text of exactly its size into an empty table. Checked on
// every input, read or refused:
//   - the reader neither crashes nor reads outside the text nor leaks (the sanitizers);
//   - every entry has a known type and kind, a name of at most 63 characters that
//     get_address finds at the entry's own position (names are unique), and at least one
//     binding, whose element name has at most 31 characters and its recorded length.
// Characters the reader writes to the standard output go to /dev/null.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "rendbase/r_param.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {
namespace {

bool is_type(unsigned type) { return type <= R_PARAM_SAMPLERRECT && type != 4 && type != 5; }

void check(const r_param_info_t& info)
{
    for (unsigned i = 0; i < info.count; ++i) {
        const r_param_entry_t& entry = info[i];
        if (!is_type(entry.type) || entry.kind > R_PARAM_ATTRIBUTE) std::abort();
        if (entry.name.length() > R_PARAM_NAME_MAX || info.get_address(entry.name) != i) std::abort();
        if (entry.bindings.count == 0) std::abort();
        for (const r_param_binding_t& binding : entry.bindings)
            if (binding.element.length() > R_PARAM_ELEMENT_MAX || binding.element_length != binding.element.length())
                std::abort();
    }
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    r_param_info_t info;
    r_param_parse_text("fuzz.vp", reinterpret_cast<const char*>(data), size, &info);
    check(info);
    return 0;
}
