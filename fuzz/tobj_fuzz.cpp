// libFuzzer target of the texture object reader (".tobj").
//
// Each input is read as a texture object file with a hook that records the map names asked
// for and gives none. Checked on every input:
//   - the reader neither crashes nor leaks (the sanitizers), never reads past the input's
//     size (it is copied into a block of exactly that size) and asks for no name before
//     the whole of it lies in the input (a count larger than what is left is refused);
//   - a file that was read has the version and map type 2 or 5, and named one map or six;
//   - the record and the names written back as a file read into the same record and names.
// Run without inputs of its own, the target starts from its kept seeds (fuzz_seeds.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect_fuzz_seeds.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/fuzz_support.h"
#include "zxshared/render/texobj.h"

namespace zelvo {
namespace {

std::vector<std::string> asked;

c_item_t* record_map(const string& name)
{
    asked.push_back(name.c_str());
    return nullptr;
}

std::string u32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
    return bytes;
}

std::string file_of(const texobj_t& record, const std::vector<std::string>& names)
{
    std::string bytes = u32(record.version);
    bytes.append(reinterpret_cast<const char*>(record.reserved), sizeof record.reserved);
    bytes.push_back(char(record.map_type));
    bytes.append(reinterpret_cast<const char*>(record.settings), sizeof record.settings);
    bytes.append(reinterpret_cast<const char*>(record.reserved2), sizeof record.reserved2);
    for (const std::string& name : names) bytes += u32(uint32_t(name.size())) + u32(0) + name;
    return bytes;
}


}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace zelvo;
    fuzz_start();
    std::vector<std::string> seeds;
    for (const fuzz_seed_t& seed : fuzz_tobj_seeds()) seeds.push_back(seed.bytes);
    effect_fuzz_add_seeds(argc, argv, seeds, "zx_tobj_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    const std::vector<uint8_t> input(data, data + size);
    asked.clear();
    texobj_t record;
    const bool ok = tobj_read(input.data(), input.size(), "in.tobj", &record, record_map);
    size_t name_bytes = 0;
    for (const std::string& name : asked) name_bytes += 8 + name.size();
    if (!asked.empty() && TEXOBJ_HEADER_SIZE + name_bytes > size) std::abort();
    if (!ok) return 0;
    if (record.version != TEXOBJ_VERSION) std::abort();
    if (!(record.map_type == TEXOBJ_MAP_2D && asked.size() == 1) &&
        !(record.map_type == TEXOBJ_MAP_CUBE && asked.size() == 6))
        std::abort();
    if (record.width || record.height || record.depth) std::abort();
    const std::vector<std::string> names = asked;
    const std::string back = file_of(record, names);
    asked.clear();
    texobj_t again;
    if (!tobj_read(reinterpret_cast<const uint8_t*>(back.data()), back.size(), "back.tobj", &again, record_map) ||
        asked != names || std::memcmp(&again, &record, sizeof record) != 0)
        std::abort();
    return 0;
}
