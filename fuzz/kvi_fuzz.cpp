// libFuzzer target of the unit text reader.
//
// Each input is read as a ".kvi" file into one unit system holding the unit tests' classes
// (every attribute type). Checked on every input:
//   - the reader neither crashes nor leaks (the sanitizers);
//   - a failed load leaves no unit behind: after the garbage is emptied nothing waits and
//     no name stays bound;
//   - a successful load writes back (every root, following owned and linked units) and the
//     written text loads again.
// Includes resolve beside "/zx-kvi-fuzz-none/input.kvi" (native), which does not exist, so
// inputs never read other files.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/tests/test_units.h"
#include "zxcore/units/unit_name.h"
#include "zxcore/units/unit_resource_tie.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {
namespace {

// The input as an in-memory file, named beside a folder that does not exist.
class input_file_t : public memory_file_t {
public:
    input_file_t() { path.assign(string("/zx-kvi-fuzz-none/input.kvi")); }
};

// Resource ties without resources: only "null" can be stored, and it is kept in the
// members of tied_u.
class null_tie_t : public unit_resource_tie_t {
public:
    static unit_base_t*& single(const unit_base_t* u, const unit_attribute_t* a)
    {
        return const_cast<unit_base_t*>(u)->attribute_member<unit_base_t*>(a);
    }
    static array_dyn_t<unit_base_t*>& many(const unit_base_t* u, const unit_attribute_t* a)
    {
        return const_cast<unit_base_t*>(u)->attribute_member<array_dyn_t<unit_base_t*>>(a);
    }
    bool check_resource_type(unit_base_t* value) override { return value == nullptr; }
    void destroy_value(unit_base_t* u, const unit_attribute_t* a) override { single(u, a) = nullptr; }
    void destroy_array(unit_base_t* u, const unit_attribute_t* a) override { many(u, a).clear(); }
    unit_base_t* load(const string&, unit_base_t*, const unit_attribute_t*) override { return nullptr; }
    void unload(unit_base_t*, unit_base_t*, const unit_attribute_t*) override {}
    bool get_array_size(const unit_base_t* u, const unit_attribute_t* a, unsigned* out) override
    {
        *out = many(u, a).count;
        return true;
    }
    bool set_array_capacity(unit_base_t*, const unit_attribute_t*, unsigned) override { return true; }
    bool get_value(const unit_base_t* u, const unit_attribute_t* a, unit_base_t** out) override
    {
        *out = single(u, a);
        return true;
    }
    bool get_element(const unit_base_t* u, const unit_attribute_t* a, unsigned i, unit_base_t** out) override
    {
        if (i >= many(u, a).count) return false;
        *out = many(u, a).data[i];
        return true;
    }
    bool set_value(unit_base_t* u, const unit_attribute_t* a, unit_base_t* value) override
    {
        single(u, a) = value;
        return true;
    }
    bool append_value(unit_base_t* u, const unit_attribute_t* a, unsigned position, unit_base_t* value) override
    {
        return position == ~0u && many(u, a).append(value) != nullptr;
    }
};

struct world_t {
    silent_log_t log;
    unit_bank_t bank;
    unit_system_t* system = nullptr;
    null_tie_t* ties = nullptr;
};

world_t* world = nullptr;

// Loads bytes; on success writes every root back into out.
bool load_and_save(const uint8_t* data, size_t size, std::vector<uint8_t>* out)
{
    input_file_t file;
    file.bytes.assign(data, data + size);
    unit_load_t reader(file, *world->system);
    if (!reader.load()) return false;
    input_file_t written;
    unit_save_t writer(written, UNIT_TRAVERSE_OWNED_LINKED_ANY);
    for (unsigned i = 0; i < reader.get_root_count(); ++i) writer.add(reader.get_root(i));
    if (!writer.save(UNIT_PAYLOAD_TEXT)) std::abort();  // what was read can be written
    if (out) out->swap(written.bytes);
    return true;
}

void expect_nothing_left()
{
    unit_system_t::clean_garbage();
    if (unit_system_t::get_garbage_count() != 0 || !unit_name_tree_is_empty()) std::abort();
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    zxcore_init(fuzz_new, fuzz_new, fuzz_delete, fuzz_delete, CPU_MODE_DETECT);
    world = new world_t;
    register_test_units(world->bank);
    world->system = new unit_system_t(world->bank);
    world->ties = new null_tie_t;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    std::vector<uint8_t> written;
    const bool loaded = load_and_save(data, size, &written);
    expect_nothing_left();
    if (loaded) {
        // The units of the first load are gone; their text must read again.
        if (!load_and_save(written.data(), written.size(), nullptr)) std::abort();
        expect_nothing_left();
    }
    return 0;
}
