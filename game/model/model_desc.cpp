/*
 * Answers queries about a model descriptor from its file block and builds units from it. Queries
 * by name turn the string into a token first and then search the file through a pmd_view_t. Every
 * create function ends in create_model, which calls bind_geometry to pair the descriptor with its
 * geometry and lock both items, hands those locks to the new unit, and then sets it up step by
 * step. The geometry, once obtained, stays with the descriptor for later units.
 */
#include "game/model/model_desc.h"

#include <type_traits>

#include "game/engine_api.h"
#include "game/model/model_check.h"
#include "game/model/model_format.h"
#include "game/model/model_load.h"
#include "game/model/model_lock.h"
#include "game/model/model_object.h"
#include "game/world/items/hookup_map.h"
#include "zxcore/log/message.h"
#include "zxcore/text/name_token.h"
#include "zxcore/text/path.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(model_desc_u);

namespace {

constexpr unsigned REQUEST_LOADED = 3;

const model_file_kind_t descriptor_file = {"descriptor", PMD_VERSION, 4, pmd_check};

template <class F>
auto with_view(c_item_t* item, F read)
{
    model_block_t block(item);
    return read(pmd_view_t(block.data()));
}

// Lookups by token have no original string to print, so the name is rebuilt from the token.
void report_unknown(const char* kind, uint64_t token, c_item_t* item)
{
    string_fixed_t<token_max_length + 1> text;
    token_to_string(&text, token);
    error("[model] Unknown %s name '%s' on model '%s'", kind, text.c_str(), item ? item->get_name() : "");
}

}  // namespace

// Gives up the geometry first, then this class's attributes, and leaves the parent's part for
// last.
void model_desc_u::destroy()
{
    geometry_.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void model_desc_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    models_lock();
}

void model_desc_u::unbind_item(c_item_t* bound)
{
    models_unlock();
    resource_unit_u::unbind_item(bound);
}

bool model_desc_u::load_memory()
{
    return model_load_file(this, descriptor_file);
}

bool model_desc_u::get_part_string(mstring_t* out, const string& name, uint32_t, uint32_t part)
{
    // Emptied before anything can fail, so a false answer never leaves the caller's old text in
    // place. The unnamed third argument has no effect on the result.
    out->assign(string(""));
    uint64_t token = 0;
    if (!string_to_token(&token, name)) return false;
    const char* text = with_view(item, [&](const pmd_view_t& v) { return v.get_part_string(token, part); });
    if (!text) return false;
    out->assign(string(text));
    return true;
}

uint32_t model_desc_u::get_material_count()
{
    return with_view(item, [](const pmd_view_t& v) { return v.get_material_count(); });
}

bool model_desc_u::get_material_path(mstring_t* out, uint32_t look, uint32_t material)
{
    out->assign(string(""));
    const char* path = with_view(item, [&](const pmd_view_t& v) { return v.get_material_path(look, material); });
    if (!path) return false;
    out->assign(string(path));
    return true;
}

namespace {

// bind_geometry, a new unit of T in the default unit system, its model, look, packets
// (objects) and variant; null when a step fails (the unit discarded).
template <class T>
T* create_model(model_desc_u* desc, int look, int variant, const hookup_map_t* packets, bool is_rigid,
                bool is_plain = false)
{
    // A name that was not found arrives as -1, and an unsigned index above 0x7FFFFFFF turns
    // negative in the callers' cast; both stop here, before any lock is taken.
    if (look < 0 || variant < 0) return nullptr;
    // Success leaves one added lock on the descriptor's item and one on the geometry's, and every
    // way out below has to hand them on or drop them.
    if (!desc->bind_geometry()) return nullptr;
    model_geom_u* geom = desc->get_geometry();
    unit_system_t* system = unit_system_t::get_default();
    T* unit = system ? static_cast<T*>(system->create_unit(T::unit_descriptor)) : nullptr;
    if (!unit) {
        if (!system) error("There is no default unit system.");
        // There is no unit to take the locks over, so they are dropped here.
        c_item_drop_lock(desc->item);
        c_item_drop_lock(geom->item);
        return nullptr;
    }
    // From here the locks belong to the unit, which is why the failure path below discards it
    // without dropping them again.
    unit->adopt_item_locks(desc->item, geom->item);
    // Each step runs only if those before it succeeded, in the order model, look, packets,
    // variant. A plain unit gets the model alone.
    bool is_made = unit->set_model(desc, geom, is_rigid);
    if (is_made && !is_plain) is_made = unit->set_look(static_cast<uint32_t>(look), desc->get_directory());
    // Resolved at compile time, so the other unit types need no bind_packets.
    if constexpr (std::is_same_v<T, model_object_u>) {
        if (is_made && packets) unit->bind_packets(*packets);
    }
    if (is_made && !is_plain) is_made = unit->set_variant(static_cast<uint32_t>(variant));
    // A unit that is no longer alive after the steps is discarded even if each of them answered
    // true.
    if (!is_made || !unit->is_alive()) {
        unit_base_t::discard(unit);
        return nullptr;
    }
    return unit;
}

}  // namespace

model_inst_u* model_desc_u::create_instance(uint32_t look, uint32_t variant, bool is_rigid)
{
    return create_model<model_inst_u>(this, static_cast<int>(look), static_cast<int>(variant), nullptr, is_rigid);
}

model_inst_u* model_desc_u::create_instance(const string& look, const string& variant, bool is_rigid)
{
    // Both names are looked up before create_model runs, so two unknown names give two errors.
    return create_model<model_inst_u>(this, find_look(look), find_variant(variant), nullptr, is_rigid);
}

model_object_u* model_desc_u::create_object(uint32_t look, uint32_t variant, hookup_map_t* packets, bool is_rigid)
{
    return create_model<model_object_u>(this, static_cast<int>(look), static_cast<int>(variant), packets, is_rigid);
}

model_object_u* model_desc_u::create_object(const string& look, const string& variant, hookup_map_t* packets,
                                            bool is_rigid)
{
    return create_model<model_object_u>(this, find_look(look), find_variant(variant), packets, is_rigid);
}

model_template_u* model_desc_u::create_template(uint32_t look, uint32_t variant, bool is_rigid)
{
    return create_model<model_template_u>(this, static_cast<int>(look), static_cast<int>(variant), nullptr,
                                          is_rigid);
}

model_template_u* model_desc_u::create_template(const string& look, const string& variant, bool is_rigid)
{
    return create_model<model_template_u>(this, find_look(look), find_variant(variant), nullptr, is_rigid);
}

model_template_u* model_desc_u::create_template()
{
    // The zeros only pass the test for negative indices; being plain, the template has neither
    // look nor variant set.
    return create_model<model_template_u>(this, 0, 0, nullptr, true, true);
}

uint32_t model_desc_u::get_look_count()
{
    return with_view(item, [](const pmd_view_t& v) { return v.get_look_count(); });
}

uint32_t model_desc_u::get_variant_count()
{
    return with_view(item, [](const pmd_view_t& v) { return v.get_variant_count(); });
}

uint32_t model_desc_u::get_part_count()
{
    return with_view(item, [](const pmd_view_t& v) { return v.get_part_count(); });
}

uint64_t model_desc_u::get_look_name(uint32_t look)
{
    return with_view(item, [&](const pmd_view_t& v) { return v.get_look_name(look); });
}

uint64_t model_desc_u::get_variant_name(uint32_t variant)
{
    return with_view(item, [&](const pmd_view_t& v) { return v.get_variant_name(variant); });
}

int model_desc_u::find_look(uint64_t token)
{
    const int look = with_view(item, [&](const pmd_view_t& v) { return v.find_look(token); });
    if (look < 0) report_unknown("look", token, item);
    return look;
}

int model_desc_u::find_variant(uint64_t token)
{
    const int variant = with_view(item, [&](const pmd_view_t& v) { return v.find_variant(token); });
    if (variant < 0) report_unknown("variant", token, item);
    return variant;
}

int model_desc_u::find_look(const string& name)
{
    uint64_t token = 0;
    // A string that does not convert to a token gives -1 without reaching report_unknown, unlike a
    // valid token that the file lacks.
    return string_to_token(&token, name) ? find_look(token) : -1;
}

int model_desc_u::find_variant(const string& name)
{
    uint64_t token = 0;
    return string_to_token(&token, name) ? find_variant(token) : -1;
}

int model_desc_u::find_part_property(const string& name, uint32_t part)
{
    uint64_t token = 0;
    if (!string_to_token(&token, name)) return -1;
    return with_view(item, [&](const pmd_view_t& v) { return v.find_part_property(token, part); });
}

bool model_desc_u::get_part_value(uint32_t* out, const string& name, uint32_t variant, uint32_t part)
{
    uint64_t token = 0;
    // On this path out keeps whatever it held before.
    if (!string_to_token(&token, name)) return false;
    return with_view(item, [&](const pmd_view_t& v) { return v.get_part_value(out, token, variant, part); });
}

bool model_desc_u::get_material_file(mstring_t* out, uint32_t look, uint32_t material)
{
    string_dyn_t path;
    // The item is tested first because the view and the file name below both depend on it.
    if (!item || !get_material_path(&path, look, material)) {
        out->assign(string(""));
        return false;
    }
    return v_absolutize_filename(out, path, string(item->get_name()));
}

// Adds its two locks only on success, so a caller that gets false has nothing to drop. For
// "/vehicle/truck.pmd" the directory becomes "/vehicle/" and the geometry asked for is
// "/vehicle/truck.pmg".
bool model_desc_u::bind_geometry()
{
    if (!item) return false;
    const string path(item->get_name());
    string_dyn_t folder;
    v_fnsplit(path, &folder, nullptr);
    directory_.assign(folder);
    directory_.append(string("/"));
    // Obtained once and then kept; a failed attempt leaves it empty, so the next call tries again.
    if (!geometry_) {
        string_dyn_t geometry_path(path);
        v_change_extension(&geometry_path, string(".pmg"));
        geometry_.set(model_geom_obtain(geometry_path));
    }
    if (!geometry_) return false;
    c_item_t* geometry_item = geometry_.get_item();
    model_block_t descriptor_block(item);
    model_block_t geometry_block(geometry_item);
    if (!descriptor_block.data() || !geometry_block.data()) return false;
    // The two files were checked separately at load, so their agreement is tested here, before a
    // unit uses piece materials and parts from both.
    if (!pmd_check_geometry(descriptor_block.data(), geometry_block.data())) {
        error("[model] Model descriptor '%s' is malformed.", item->get_name());
        return false;
    }
    // Locking comes last so that none of the failure returns above has to undo it.
    c_item_add_lock(item);
    c_item_add_lock(geometry_item);
    return true;
}

model_desc_u* model_desc_obtain(const string& path)
{
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_LOADED, path, &model_desc_u::unit_descriptor, 0);
    return item ? static_cast<model_desc_u*>(item->unit) : nullptr;
}

}  // namespace zelvo
