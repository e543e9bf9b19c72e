/*
 * Finds effects by name, loads them on demand and gives them passes for the current context.
 * Registering a folder only marks the listing stale; the next r_effect_get rebuilds the entries
 * and names through scan, looks the name up and, on first use, has load_effect build the unit from
 * its description. The entry list owns the entries and through them the effects, while the name
 * table only points at them. Folders can be registered only after r_effect_registry_start.
 */
#include "zxshared/effect/effect_registry.h"

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/text/path.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/rfx_unit.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

constexpr unsigned REQUEST_LOADED = 3;  // the named item, loaded now; null when it cannot be had

// One description file and its effect, made on first use.
struct effect_entry_t : zx_object_t {
    string_dyn_t file;  // the description's full tree path
    owner_ptr_t<effect_u> effect;
};

typedef array_dyn_t<effect_entry_t*> entry_list_t;

// The entries with their effects.
void delete_entries(entry_list_t* list)
{
    // Null reaches this from the registry's destructor when r_effect_registry_start could not
    // allocate the list.
    if (!list) return;
    for (effect_entry_t* entry : *list) delete entry;
    delete list;
}

struct registry_t : zx_object_t {
    ~registry_t()
    {
        delete names;
        delete_entries(entries);
    }

    array_dyn_t<string_dyn_t> directories;  // in registration order
    // Two keys lead to one entry, so entries are deleted through the list below and not through
    // this table.
    vptrhash_t* names = new vptrhash_t;     // name and name.fx -> entry
    entry_list_t* entries = new entry_list_t;
    // Starts true so that the first r_effect_get lists; only a scan that got its memory clears it.
    bool is_changed = true;  // the folders changed since the last listing
};

registry_t* registry = nullptr;
// The context and path live outside the registry, so r_effect_init can store them while no
// registry runs, and restarting the registry leaves them as they are.
r_context_t* current_context = nullptr;
gfx_path_t current_path = GFX_PATH_NONE;

effect_entry_t* find_entry(const vptrhash_t& names, const string& name)
{
    return static_cast<effect_entry_t*>(names.find(name.c_str(), unsigned(name.length())));
}

// Lists the description files of one folder into the new entries and names; an effect of
// the old names that keeps its name moves into its new entry.
void scan_directory(const string& dir, entry_list_t* entries, vptrhash_t* names)
{
    list_t<fs_direntry_t>* files = fs_match_files(dir, FS_TYPE_TREE, ".rfx", true);
    if (!files) return;
    for (const fs_direntry_t& file : *files) {
        string_dyn_t name;
        v_fnsplit(file.name, nullptr, &name, nullptr);
        string_dyn_t name_fx(name);
        name_fx.append(".fx");
        // A clash is logged and the file still gets its own entry. For a file with base name
        // "wood" the keys tested are "wood" and "wood.fx".
        if (find_entry(*names, name) || find_entry(*names, name_fx))
            error("[r_effect] The effect name '%s' is not unique.", name_fx.c_str());
        effect_entry_t* entry = new effect_entry_t;
        if (!entry) continue;
        entry->file.assign(file.name);
        // registry->names still holds the previous listing here. An effect already loaded is
        // carried over, so a new listing does not load it a second time.
        if (effect_entry_t* old = find_entry(*registry->names, name); old && old->effect) entry->effect = old->effect;
        if (!entries->append(entry)) {
            delete entry;
            continue;
        }
        names->put(name.c_str(), unsigned(name.length()), entry);
        names->put(name_fx.c_str(), unsigned(name_fx.length()), entry);
    }
    delete files;
}

// Lists every folder anew; effects whose names are gone, or taken by a file that did not
// take them, are destroyed with the old entries.
void scan()
{
    entry_list_t* entries = new entry_list_t;
    vptrhash_t* names = new vptrhash_t;
    // When memory runs out the old listing stays in use and is_changed stays true, so the next
    // request tries again.
    if (!entries || !names) {
        delete entries;
        delete names;
        error("[r_effect_man] No memory to list the effect folders.");
        return;
    }
    for (const string_dyn_t& dir : registry->directories) scan_directory(dir, entries, names);
    // The old entries may go only after every folder is scanned, because scan_directory takes
    // loaded effects out of them. What they still hold is destroyed here.
    delete_entries(registry->entries);
    delete registry->names;
    registry->entries = entries;
    registry->names = names;
    registry->is_changed = false;
}

// The effect of the entry's description, or null after an error naming why.
effect_u* load_effect(const effect_entry_t& entry)
{
    const char* path = entry.file.c_str();
    c_item_t* item = host_api::_mm_obtain_resource(REQUEST_LOADED, entry.file, nullptr, 0);
    if (!item) {
        error("[r_effect] Can not load the file '%s'.", path);
        return nullptr;
    }
    // This reference is held while the description is read and handed to the effect; every path
    // below reaches the matching release.
    item->add_ref();
    effect_u* effect = nullptr;
    resource_unit_u* unit = item->unit;
    // The unit's class is checked before the cast, since the name may lead to a resource of
    // another kind.
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &rfx_u::unit_descriptor)) {
        error("[r_effect] The file '%s' is no effect description.", path);
    } else {
        rfx_u* description = static_cast<rfx_u*>(unit);
        const string_dyn_t& effect_class = description->description.effect_class;
        unit_base_t* made = unit_system_t::create_unit(host_api::get_engine_usystem(), effect_class);
        if (!made) {
            error("[r_effect] failed to create effect unit (%s) from: %s", effect_class.c_str(), path);
        } else if (!unit_system_t::inherits_from(made->get_descriptor(), &effect_u::unit_descriptor)) {
            // The class name comes from the description text and can name a unit that is no
            // effect; such a unit is discarded before anything uses it as one.
            error("[r_effect] The class '%s' named in '%s' is no effect.", effect_class.c_str(), path);
            unit_base_t::discard(made);
        } else {
            effect = static_cast<effect_u*>(made);
            effect->set_description(description);
        }
    }
    item->release();
    return effect;
}

}  // namespace

void r_effect_registry_start()
{
    delete registry;
    registry = new registry_t;
    // A registry missing either table is dropped whole, so the other functions need to test little
    // more than the registry pointer.
    if (registry && (!registry->names || !registry->entries)) {
        delete registry;
        registry = nullptr;
    }
    if (!registry) error("[r_effect_man] No memory for the effect registry.");
}

void r_effect_registry_stop()
{
    // Destroys the effects too, so pointers obtained from r_effect_get must not be used
    // afterwards.
    delete registry;
    registry = nullptr;
}

void r_effect_register_directory(const string& dir)
{
    if (!registry) {
        error("[r_effect_man] The folder '%s' is not registered: the effect registry is not running.", dir.c_str());
        return;
    }
    if (string_dyn_t* copy = registry->directories.append()) copy->assign(dir);
    registry->is_changed = true;
}

effect_u* r_effect_get(const string& name)
{
    // Listing waits until here, so registering five folders in a row costs one scan instead of
    // five.
    if (registry && registry->is_changed) scan();
    effect_entry_t* entry = registry && registry->names ? find_entry(*registry->names, name) : nullptr;
    if (!entry) {
        error("[r_effect_man] Failed to create effect '%s'", name.c_str());
        return nullptr;
    }
    if (entry->effect) return entry->effect.get();
    // A failed load leaves the entry without an effect, and the next request for the name loads
    // again.
    entry->effect = load_effect(*entry);
    effect_u* effect = entry->effect.get();
    if (!effect || !effect->is_alive()) return nullptr;
    // Without a current context the effect is returned without passes from here; the next
    // r_effect_init supplies them.
    if (current_context) effect->init_passes(current_context, current_path);
    return effect;
}

void r_effect_init(r_context_t* context, gfx_path_t path)
{
    // Stored before the registry test, so effects loaded later still find the context.
    current_context = context;
    current_path = path;
    if (!registry) return;
    for (effect_entry_t* entry : *registry->entries) {
        // Entries not requested yet are passed over; r_effect_get prepares them when they load.
        if (entry->effect) entry->effect->init_passes(context, path);
    }
}

void r_effect_shutdown()
{
    if (registry) {
        for (effect_entry_t* entry : *registry->entries) {
            // Only the passes go. The effects stay loaded in their entries, ready for another
            // r_effect_init.
            if (entry->effect) entry->effect->clear_passes();
        }
    }
    current_context = nullptr;
    current_path = GFX_PATH_NONE;
}

gfx_path_t r_effect_get_path()
{
    return current_path;
}

}  // namespace zelvo
