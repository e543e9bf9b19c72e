/*
 * Implements a quick and a full property form for prefab items. The quick form rebuilds its look
 * and origin lists from the chosen model. The full form shows the terrain settings of one exit at
 * a time, selected in box 1021; those settings and the traffic lights go into the item as soon as
 * they are edited, and note_change() compares them with copies taken at opening. Its other
 * editable values wait for on_store(). Both forms learn the prefab's exits from
 * prefab_dialog_exits().
 */
#include "game/editor/dialogs/prefab_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/management/resource_server_unit.h"
#include "game/world/prefabs/prefab_desc_view.h"

namespace zelvo {
namespace {

void fill_prefab_models(editor_dialog_t& d, int id, uint32_t selected)
{
    d.combo_clear(id);
    if (const resource_server_u* data = item_dialog_world_data()) {
        for (int32_t i = 0; i < data->prefabs.count; ++i)
            d.combo_add(id, item_dialog_resource_name(data->prefabs[i].model.get_item()).c_str(), uint32_t(i));
    }
    d.combo_select_data(id, selected);
}

// The looks of the prefab's model; the look selected.
void fill_prefab_looks(editor_dialog_t& d, int id, uint32_t prefab, uint32_t look)
{
    d.combo_clear(id);
    const resource_server_u* data = item_dialog_world_data();
    if (data && prefab < uint32_t(data->prefabs.count)) item_dialog_add_looks(d, id, data->prefabs[int32_t(prefab)].model.get());
    d.combo_select_data(id, look);
}

void set_flag(uint32_t* flags, uint32_t bit, bool is_on)
{
    *flags = is_on ? (*flags | bit) : (*flags & ~bit);
}

}  // namespace

// Writes the number of edge points of each exit into edge_points, which must have room for
// PREFAB_SLOTS entries, and returns the number of exits, at most PREFAB_SLOTS. Without world data,
// an index in range or a valid descriptor it returns 0.
uint32_t prefab_dialog_exits(uint32_t prefab, uint32_t* edge_points)
{
    // Clearing every slot first gives callers defined values on the early returns and beyond the
    // last exit.
    for (uint32_t k = 0; k < PREFAB_SLOTS; ++k) edge_points[k] = 0;
    const resource_server_u* data = item_dialog_world_data();
    if (!data || prefab >= uint32_t(data->prefabs.count)) return 0;
    c_item_t* item = data->prefabs[int32_t(prefab)].descriptor.get_item();
    if (!item) return 0;
    prefab_desc_view_t view(item);
    if (!view.is_valid()) return 0;
    const uint32_t n = view.exit_count() < PREFAB_SLOTS ? view.exit_count() : PREFAB_SLOTS;
    for (uint32_t k = 0; k < n; ++k) edge_points[k] = view.exit(k).edge_point_count;
    return n;
}

// --- the quick form ------------------------------------------------------------------------

uint32_t prefab_quick_dialog_t::get_template_id()
{
    return ITEM_DIALOG_PREFAB_QUICK;
}

void prefab_quick_dialog_t::fill_model(uint32_t look)
{
    uint32_t prefab = target->prefab;
    // The model comes from box 1020, so that box must be filled and selected before this runs.
    combo_get_data(1020, &prefab);
    fill_prefab_looks(*this, 1021, prefab, look);
    uint32_t edge_points[PREFAB_SLOTS];
    const uint32_t n = prefab_dialog_exits(prefab, edge_points);
    combo_clear(1022);
    for (uint32_t k = 0; k < n; ++k) {
        char text[16];
        snprintf(text, sizeof text, "%u", k);
        combo_add(1022, text, k);
    }
    if (n > 0 && target->origin >= 0) {
        // An origin past the last exit is shown as the last one: origin 5 with three exits selects
        // 2. A negative origin selects nothing.
        const uint32_t origin = uint32_t(target->origin) < n ? uint32_t(target->origin) : n - 1;
        combo_select_data(1022, origin);
    }
}

void prefab_quick_dialog_t::on_init_dialog()
{
    fill_prefab_models(*this, 1020, target->prefab);
    fill_model(target->look);
    set_int(1001, target->rotation_y);
    set_int(1000, target->rotation_z);
}

void prefab_quick_dialog_t::on_select_change(int id)
{
    if (id == 1020) fill_model(0);
}

void prefab_quick_dialog_t::on_store()
{
    prefab_item_u* p = target;
    combo_get_data(1020, &p->prefab);
    uint16_t origin = 0;
    // A box without a selection leaves the origin unchanged, which covers prefabs without exits.
    if (combo_get_data(1022, &origin)) p->origin = int16_t(origin);
    get_int16(1001, &p->rotation_y);
    get_int16(1000, &p->rotation_z);
}

// --- the full form -------------------------------------------------------------------------

uint32_t prefab_edge_dialog_t::get_template_id()
{
    return ITEM_DIALOG_PREFAB_FULL;
}

void prefab_edge_dialog_t::on_init_dialog()
{
    prefab_item_u* p = target;
    // These copies are what note_change() compares with, so they must be taken before the user can
    // edit anything.
    memcpy(terrain_, p->terrain, sizeof terrain_);
    memcpy(terrain_material_, p->terrain_material, sizeof terrain_material_);
    memcpy(profile_coef_, p->profile_coef, sizeof profile_coef_);
    memcpy(vegetation_, p->vegetation, sizeof vegetation_);
    light_types_ = p->light_types;

    fill_prefab_models(*this, 1020, p->prefab);
    // The model is shown but cannot be changed in this form, so the exits and looks filled below
    // stay valid while it is open.
    enable_control(1020, false);
    fill_prefab_looks(*this, 1030, p->prefab, p->look);

    uint32_t edge_points[PREFAB_SLOTS];
    const uint32_t n = prefab_dialog_exits(p->prefab, edge_points);
    current_node = PREFAB_DIALOG_NO_NODE;
    combo_clear(1021);
    for (uint32_t k = 0; k < n; ++k) {
        // Exits without edge points are left out, and the first one listed becomes the current
        // node: counts 0, 4, 2 list nodes 1 and 2 and start at 1.
        if (edge_points[k] == 0) continue;
        char text[16];
        snprintf(text, sizeof text, "%u", k);
        combo_add(1021, text, k);
        if (current_node == PREFAB_DIALOG_NO_NODE) current_node = k;
    }
    if (current_node == PREFAB_DIALOG_NO_NODE) {
        // With no usable exit there is no node to edit, so the node box and the boxes that depend
        // on it are disabled.
        for (int id : {1021, 1022, 1023, 1024, 1000, 1001}) enable_control(id, false);
    } else {
        combo_select_data(1021, current_node);
        show_node();
    }

    set_int(1002, p->rotation_y);
    set_int(1003, p->rotation_z);
    set_int(1004, p->origin);
    enable_control(1004, false);

    const resource_server_u* data = item_dialog_world_data();
    for (uint32_t k = 0; k < 4; ++k) {
        const int id = int(1025 + k);
        combo_clear(id);
        if (data) {
            // A light type is four bits of the item: only the first sixteen can be chosen.
            for (int32_t i = 0; i < data->tr_lights.count && i < 16; ++i)
                combo_add(id, data->tr_lights[i].name.c_str(), uint32_t(i));
        }
        // Each node has four bits: light_types 0x0021 gives type 1 for node 0 and type 2 for node
        // 1.
        combo_select_data(id, (p->light_types >> (4 * k)) & 15u);
        if (k >= n) enable_control(id, false);
    }

    set_check(1130, p->item_flags & PREFAB_FLAG_TRAFFIC_LIGHTS);
    set_check(1131, p->item_flags & PREFAB_FLAG_NO_BOUNDARY);
    // The flag means hidden while the box means shown, hence the negation here and again in
    // on_store().
    set_check(1132, !(p->item_flags & PREFAB_FLAG_HIDDEN_IN_UI_MAP));
    set_check(1133, p->item_flags & PREFAB_FLAG_STATE_BORDER);
    combo_clear(1029);
    fill_distance_types(1029);
    combo_select_data(1029, p->lod_class);
}

void prefab_edge_dialog_t::show_node()
{
    if (current_node >= PREFAB_SLOTS) return;
    const prefab_item_u* p = target;
    const uint32_t c = current_node;
    // The low byte of the terrain word is the quad count and the next byte the profile: 0x0305
    // means 5 quads and profile 3.
    set_int(1000, int32_t(p->terrain[c] & 255u));
    set_float(1001, p->profile_coef[c]);

    const resource_server_u* data = item_dialog_world_data();
    combo_clear(1022);
    combo_clear(1023);
    combo_clear(1024);
    if (data) {
        for (int32_t i = 0; i < data->terrain_materials.count; ++i) {
            const std::string path = item_dialog_resource_name(data->terrain_materials[i].get_item());
            const size_t slash = path.rfind('/');
            combo_add(1022, slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1, uint32_t(i));
        }
        // A profile is one byte of the node's terrain word: only the first 256 can be chosen.
        for (int32_t i = 0; i < data->terrain_profiles.count && i < 256; ++i)
            combo_add(1023, data->terrain_profiles[i].name.c_str(), uint32_t(i));
        for (int32_t i = 0; i < data->vegetation_schemes.count; ++i)
            combo_add(1024, data->vegetation_schemes[i].name.c_str(), uint32_t(i));
    }
    // This data becomes -1 when on_select_change() cuts it to 16 bits, and a negative vegetation
    // selects this entry again.
    combo_add(1024, " None", 0xFFFFFFFFu);
    // Going through uint16_t keeps a stored index above 32767 from being sign-extended into a
    // different, much larger value.
    combo_select_data(1022, uint16_t(p->terrain_material[c]));
    combo_select_data(1023, (p->terrain[c] >> 8) & 255u);
    combo_select_data(1024, p->vegetation[c] < 0 ? 0xFFFFFFFFu : uint32_t(p->vegetation[c]));
}

void prefab_edge_dialog_t::note_change()
{
    const prefab_item_u* p = target;
    // Assigned rather than accumulated, so putting the old values back clears the mark.
    is_target_changed = item_dialog_differs(terrain_, p->terrain, PREFAB_SLOTS) ||
                        item_dialog_differs(terrain_material_, p->terrain_material, PREFAB_SLOTS) ||
                        item_dialog_differs(profile_coef_, p->profile_coef, PREFAB_SLOTS) ||
                        item_dialog_differs(vegetation_, p->vegetation, PREFAB_SLOTS) ||
                        light_types_ != p->light_types;
}

void prefab_edge_dialog_t::on_select_change(int id)
{
    prefab_item_u* p = target;
    const uint32_t c = current_node;
    uint32_t value = 0;
    if (id == 1021) {
        // Switching nodes needs no saving step, as edits to the previous node are already in the
        // item.
        if (combo_get_data(1021, &value) && value < PREFAB_SLOTS) {
            current_node = value;
            show_node();
        }
        return;
    }
    if (id >= 1025 && id <= 1028) {
        if (!combo_get_data(id, &value)) return;
        const unsigned shift = 4u * unsigned(id - 1025);
        // For box 1026 the shift is 4, so choosing 3 turns 0x0021 into 0x0031.
        p->light_types = uint16_t((p->light_types & ~(15u << shift)) | ((value & 15u) << shift));
        note_change();
        return;
    }
    if (c >= PREFAB_SLOTS || !combo_get_data(id, &value)) return;
    switch (id) {
    case 1022: p->terrain_material[c] = int16_t(uint16_t(value)); break;
    // Replaces only the profile byte; the quad count and the upper half of the word stay.
    case 1023: p->terrain[c] = (p->terrain[c] & ~0xFF00u) | ((value & 255u) << 8); break;
    case 1024: p->vegetation[c] = int16_t(uint16_t(value)); break;
    default: return;
    }
    note_change();
}

void prefab_edge_dialog_t::on_edit_change(int id)
{
    prefab_item_u* p = target;
    const uint32_t c = current_node;
    if (c >= PREFAB_SLOTS) return;
    if (id == 1000) {
        int32_t quads = 0;
        if (!get_int(1000, &quads)) return;
        // Only eight bits are kept, so 300 is stored as 44.
        p->terrain[c] = (p->terrain[c] & ~255u) | (uint32_t(quads) & 255u);
    } else if (id == 1001) {
        if (!get_float(1001, &p->profile_coef[c])) return;
    } else {
        return;
    }
    note_change();
}

void prefab_edge_dialog_t::on_store()
{
    prefab_item_u* p = target;
    // Stores what was not applied during editing; the model and origin are not read because their
    // boxes are disabled.
    combo_get_data(1030, &p->look);
    get_int16(1002, &p->rotation_y);
    get_int16(1003, &p->rotation_z);
    set_flag(&p->item_flags, PREFAB_FLAG_TRAFFIC_LIGHTS, get_check(1130));
    set_flag(&p->item_flags, PREFAB_FLAG_NO_BOUNDARY, get_check(1131));
    set_flag(&p->item_flags, PREFAB_FLAG_HIDDEN_IN_UI_MAP, !get_check(1132));
    set_flag(&p->item_flags, PREFAB_FLAG_STATE_BORDER, get_check(1133));
    uint8_t lod = 0;
    if (combo_get_data(1029, &lod)) p->lod_class = lod;
}

}  // namespace zelvo
