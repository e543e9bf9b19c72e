/*
 * Keeps one language's definition pack loaded and answers text lookups from it, giving back the
 * key itself when there is no translation. A single file-wide holder carries the state:
 * lang_pack_load fills it, lang_pack_release empties it, and the lookups only read it. A change of
 * g_lang enters through lang_pack_on_change, which swaps the pack and then asks for a UI recache.
 * Pool and text pointers taken from a pack must not be used after it is released.
 */
#include "game/lang_pack.h"

#include <cstdio>

#include "game/engine_api.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/console/cvar.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

constexpr unsigned PATH_SIZE = 256;  // characters of a pack path, terminator included
constexpr unsigned GAME_QUEUE = 1;   // the game process's command queue

// The held pack: its item, referenced while set, and its data, accessed while set.
struct lang_pack_holder_t {
    c_item_t* item = nullptr;
    void* data = nullptr;
    def_pool_t* pool = nullptr;
};

lang_pack_holder_t holder;

// The pack path of a valid name into path; false when it does not fit.
bool pack_path(const char* name, char (&path)[PATH_SIZE])
{
    const int length = std::snprintf(path, sizeof path, "/script/%s/local.def", name);
    // The fixed parts take 8 and 10 characters, so a name of 237 gives 255 and fits with its
    // terminator; 238 gives 256 and is refused.
    return length > 0 && static_cast<unsigned>(length) < sizeof path;
}

// The pack path of the name, or false with the refusal logged.
bool checked_pack_path(const char* name, char (&path)[PATH_SIZE])
{
    if (lang_pack_name_is_valid(name) && pack_path(name, path)) return true;
    error("[game] Invalid language name '%s'.", name ? name : "");
    return false;
}

}  // namespace

// With no slash or dot allowed, the name stays a single directory in the path: "en" passes, "EN"
// and "a/b" do not.
bool lang_pack_name_is_valid(const char* name)
{
    if (!name || !*name) return false;
    for (const char* c = name; *c; ++c) {
        const bool is_allowed = (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_';
        if (!is_allowed) return false;
    }
    return true;
}

// The old pack goes first, so a failed load leaves no pool and lookups return their keys.
bool lang_pack_load(const char* name)
{
    lang_pack_release();
    char path[PATH_SIZE];
    if (!checked_pack_path(name, path)) return false;
    c_item_t* item = engine_api_table._mm_obtain_resource(3, string(path), nullptr, 0);
    if (!item) return false;
    item->flags |= C_ITEM_DESTROY_UNREFERENCED;
    // Balanced by the release() in lang_pack_release, which also cleans up when the data or the
    // pool could not be had.
    item->add_ref();
    holder.item = item;
    holder.data = c_item_lock(item);
    if (holder.data) holder.pool = def_u::pool_of(item);
    return holder.pool != nullptr;
}

void lang_pack_release()
{
    c_item_t* item = holder.item;
    if (!item) return;
    if (holder.data) c_item_unlock(item);
    // Cleared before the last step, so the holder never points at an item whose reference has been
    // given up.
    holder = lang_pack_holder_t{};
    item->release();
}

const def_pool_t* lang_pack_pool()
{
    return holder.pool;
}

const char* lang_pack_translate(const char* key)
{
    if (!holder.pool || !key) return key;
    const def_obj_t* translate = holder.pool->find("translate");
    if (!translate) return key;
    const char* value = translate->get_value(key);
    // An empty translation counts as missing, so the key is shown instead of a blank.
    return value && *value ? value : key;
}

bool lang_pack_on_change(cvar_t*, const char* text)
{
    char path[PATH_SIZE];
    // Checked before anything is released, so a refused name keeps the current pack.
    if (!checked_pack_path(text, path)) return false;
    lang_pack_release();
    lang_pack_load(text);
    engine_api_table._cmd_execute(string("g_ui_recache"), GAME_QUEUE);
    return true;
}

// A size equal to the bound passes. An invalid name or a file that cannot be examined also gives
// true, as there is nothing to measure.
bool lang_pack_size_test(uint32_t bound)
{
    const cvar_t* variable = engine_api_table.cvar_get("g_lang");
    const char* name = variable ? variable->get_string() : "en";
    char path[PATH_SIZE];
    if (!checked_pack_path(name, path)) return true;
    fs_stat_t status;
    if (!fs_stat(string(path), &status, FS_TYPE_TREE) || status.size <= bound) return true;
    error("Game data corrupted !");
    v_abort_fail("Game data corrupted !", __FILE__, __LINE__, "game_proc");
    return false;
}

}  // namespace zelvo
