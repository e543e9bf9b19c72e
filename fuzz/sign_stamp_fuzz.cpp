// libFuzzer target of the sign and stamp records that road records hold.
//
// The lowest bit of an input's first byte chooses the record (0 a stamp, 1 a sign); the
// rest is the record's bytes, read from a memory file into a new unit in a unit system
// that holds the units "road.r1", "city.alpha" and "city.beta". Checked on every input:
//   - no read crashes, reads outside its input (the sanitizers) or leaks;
//   - a load succeeds exactly when the input holds the whole record;
//   - a record that loaded saves again as its bytes, except for the board tokens: one whose
//     text names a unit of its slot's family ("road" for the road slots, "city" for the
//     others) saves as that unit's token, any other as 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

unit_bank_t* bank = nullptr;
unit_system_t* units = nullptr;
std::vector<unit_t*> boards;

void world_stop()
{
    for (unit_t* unit : boards) {
        unit->destroy();
        unit_base_t::release_link(unit);
    }
    boards.clear();
    unit_system_t::clean_garbage();
    delete units;
    delete bank;
}

bool world_start()
{
    fuzz_start();
    bank = new unit_bank_t();
    units = new unit_system_t(*bank);
    if (!units->is_usable()) return false;
    units->set_default();
    for (const char* name : {"road.r1", "city.alpha", "city.beta"}) {
        auto* unit = static_cast<unit_t*>(unit_t::create_instance(units));
        if (!unit->set_name(string(name))) return false;
        unit->add_ref();  // the target's own, so that no sign's last link lets the unit go
        boards.push_back(unit);
    }
    std::atexit(world_stop);
    return true;
}

uint64_t token_at(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// The token a slot of the family saves for a token it read: a token is read by its text,
// so any token whose text names a unit of the family saves as that unit's own token; 0 for
// every other.
uint64_t kept_token(uint64_t token, const char* family)
{
    static const struct {
        const char* family;
        const char* name;
    } known[] = {{"road", "r1"}, {"city", "alpha"}, {"city", "beta"}};
    string_dyn_t text;
    uint64_t read = 0;
    if (token == 0 || !token_to_string(&text, token) || !string_to_token(&read, text)) return 0;
    for (const auto& unit : known) {
        uint64_t named = 0;
        string_to_token(&named, string(unit.name));
        if (read == named && std::strcmp(family, unit.family) == 0) return named;
    }
    return 0;
}

void check_stamp(const uint8_t* data, size_t size)
{
    memory_file_t file;
    file.bytes.assign(data, data + size);
    auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(units));
    const bool loaded = stamp->load(&file);
    if (loaded != (size >= STAMP_RECORD_BYTES)) std::abort();
    if (loaded) {
        memory_file_t saved;
        if (!stamp->save(&saved) || saved.bytes != std::vector<uint8_t>(data, data + STAMP_RECORD_BYTES)) std::abort();
    }
    unit_base_t::discard(stamp);
}

void check_sign(const uint8_t* data, size_t size)
{
    memory_file_t file;
    file.bytes.assign(data, data + size);
    auto* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(units));
    const bool loaded = sign->load(&file);
    if (loaded != (size >= SIGN_RECORD_BYTES)) std::abort();
    if (loaded) {
        memory_file_t saved;
        if (!sign->save(&saved) || saved.bytes.size() != SIGN_RECORD_BYTES) std::abort();
        if (std::memcmp(saved.bytes.data(), data, 20) != 0) std::abort();
        for (unsigned slot = 0; slot < 3 * SIGN_BOARDS; ++slot) {
            const unsigned at = 20 + 8 * slot;
            const uint64_t expected = kept_token(token_at(data + at), slot % 3 == 0 ? "road" : "city");
            if (token_at(saved.bytes.data() + at) != expected) std::abort();
        }
    }
    unit_base_t::discard(sign);
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = zelvo::world_start();
    if (!ready) std::abort();
    if (size == 0) return 0;
    if (data[0] & 1)
        zelvo::check_sign(data + 1, size - 1);
    else
        zelvo::check_stamp(data + 1, size - 1);
    zelvo::unit_system_t::clean_garbage();
    return 0;
}
