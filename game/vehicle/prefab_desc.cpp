/*
 * Loads a prefab descriptor as plain bytes and accepts it only if its leading version word
 * matches. Binding an item takes the module guard's lock and unbinding gives it back, so the two
 * overrides must stay paired. Once the file has been read, each refusal unloads it before
 * answering false.
 */
#include "game/vehicle/prefab_desc.h"

#include "game/engine_api.h"
#include "game/game_guard.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/ufs_plain_load.h"

namespace zelvo {

ZX_UNIT_DEFINE(prefab_desc_u);

namespace {

constexpr unsigned REQUEST_LOADED = 3;

uint32_t read_u32_le(const uint8_t* data)
{
    // Built byte by byte, so neither the host's byte order nor the data's alignment matters: 0E 00
    // 00 00 gives 14.
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

}  // namespace

void prefab_desc_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    game_guard_lock();
}

void prefab_desc_u::unbind_item(c_item_t* bound)
{
    game_guard_unlock();
    resource_unit_u::unbind_item(bound);
}

bool prefab_desc_u::load_memory()
{
    if (!item || !ufs_plain_load(item)) return false;
    // Keeps the four-byte read below inside the data.
    if (item->size < sizeof(uint32_t)) {
        error("[model] Prefab descriptor '%s' is too short", item->get_name());
        unload_memory();
        return false;
    }
    const uint8_t* data = static_cast<const uint8_t*>(c_item_lock(item));
    if (!data) {
        unload_memory();
        return false;
    }
    const uint32_t version = read_u32_le(data);
    // The version is already copied out, so the lock can end before either outcome.
    c_item_unlock(item);
    if (version == PREFAB_DESC_VERSION) return true;
    error("[model] Prefab descriptor '%s' has incorrect file version %u - expected version %u", item->get_name(),
          version, PREFAB_DESC_VERSION);
    unload_memory();
    return false;
}

prefab_desc_u* prefab_desc_obtain(const string& path)
{
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_LOADED, path, &prefab_desc_u::unit_descriptor, 0);
    return item ? static_cast<prefab_desc_u*>(item->unit) : nullptr;
}

}  // namespace zelvo
