/*
 * Shows a road's fields in the controls and writes them back on storing. The id tables tie each
 * control to a side's field, an option group or a flag bit, so that on_init_dialog() and
 * on_store() walk the same tables and stay in step. apply_kind() and apply_centre_rule() enable
 * controls for the chosen road kind and look, both at the start and after a choice. Storing also
 * collects which fields were written, for masked templates. road_edit_properties() runs the dialog
 * and, if asked for, the signs dialog after it.
 */
#include "game/editor/dialogs/road_edge_dialog.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/road_dialog_templates.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_def_records.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/stamp_item.h"
#include "zxcore/log/message.h"

namespace zelvo {
namespace {

// The controls of a side's fields, right side first, then left, in the record's order
// of fields (road_side.h), which is also the order of their copy mask bits.
struct side_ids_t {
    int railing, railing_offset, model, model_offset, model_distance, terrain_shader, quad_count, terrain_profile,
        profile_coef, vegetation, sidewalk, height_offset;
};
// The index is that of the road's sides array, so 0 is the right side although the dialog shows
// the left one first. The ids follow no fixed step between the sides, hence the table.
constexpr side_ids_t SIDE_IDS[2] = {
    {1026, 1007, 1027, 1009, 1010, 1025, 1002, 1029, 1003, 1031, 1034, 1005},  // right
    {1022, 1006, 1023, 1008, 1011, 1024, 1000, 1028, 1001, 1030, 1033, 1004},  // left
};

// An option group of item_flags: its radios, the value each stands for, the group's bits.
struct option_group_t {
    // Unused places hold 0, which ends the loops over the group.
    int ids[4];
    // The values are already in their place in item_flags and need no shift: the radio 1107 stands
    // for 0x100 as it is.
    uint32_t values[4];
    // These bits are cleared before a value is put in, so each value of the group must lie within
    // them.
    uint32_t mask;
};
constexpr option_group_t OPTION_GROUPS[] = {
    {{1092, 1091, 1090, 0}, {0x0, 0x1, 0x2, 0}, ROAD_LEFT_NOISE},
    {{1095, 1094, 1093, 0}, {0x0, 0x4, 0x8, 0}, ROAD_RIGHT_NOISE},
    {{1098, 1097, 1096, 0}, {0x00, 0x10, 0x20, 0}, ROAD_LEFT_TRANSITION},
    {{1101, 1100, 1099, 0}, {0x00, 0x40, 0x80, 0}, ROAD_RIGHT_TRANSITION},
    {{1106, 1107, 1105, 1112}, {0x000, 0x100, 0x200, 0x300}, ROAD_LEFT_SIDEWALK_SIZE},
    {{1109, 1110, 1108, 1111}, {0x000, 0x400, 0x800, 0xC00}, ROAD_RIGHT_SIDEWALK_SIZE},
    {{1102, 1103, 1104, 0}, {0, ROAD_CITY, ROAD_TERRAIN, 0}, ROAD_KIND},
};

// The check boxes and their bits; "Show in ui map" is checked while its bit is clear.
struct check_t {
    int id;
    uint32_t bit;
    bool is_inverted;
};
constexpr check_t CHECKS[] = {
    {1130, ROAD_LEFT_INVERT_RAILING, false}, {1131, ROAD_RIGHT_INVERT_RAILING, false},
    {1133, ROAD_LEFT_SHIFT_MODELS, false},   {1132, ROAD_RIGHT_SHIFT_MODELS, false},
    {1134, ROAD_NO_TRAFFIC, false},          {1135, ROAD_HALF_STEP, false},
    {1136, ROAD_HIDDEN_IN_UI_MAP, true},     {1137, ROAD_NO_SPEED_SIGNS, false},
    {1138, ROAD_NO_BOUNDARY, false},         {1139, ROAD_NO_RANDOM_SIGN, false},
};

// The control groups the road kind enables.
constexpr int GROUP_A[] = {1000, 1001, 1004, 1005, 1006, 1008, 1009, 1020, 1021, 1022, 1023, 1024, 1027,
                           1028, 1030, 1032, 1090, 1091, 1092, 1096, 1097, 1098, 1050, 1130, 1133, 1132};
// The sidewalk sizes and materials of both sides, enabled for "City road" only.
constexpr int GROUP_B[] = {1105, 1106, 1107, 1112, 1108, 1109, 1110, 1111, 1033, 1034};
// The right side's size radios, a part of GROUP_B. The kind "Terrain" uses them again for its quad
// size, so they are enabled after GROUP_B has been disabled.
constexpr int GROUP_C[] = {1108, 1109, 1110, 1111};

const char* const NAME_NONE = " None";

void add_materials(editor_dialog_t& d, int id, const material_slots_t& list)
{
    // The entry's data is the index in the list, the value that the road stores. An empty list
    // adds nothing.
    for (int32_t i = 0; i < list.count; ++i)
        d.combo_add(id, item_dialog_material_name(list[i].get_item()).c_str(), uint32_t(i));
}

// Reads metres into a centimetre field of type T: false, with the field kept, for an
// unreadable edit or centimetres the field cannot hold (logged).
template <class T>
bool get_centimetres(editor_dialog_t& d, int id, const char* what, T* field)
{
    float metres = 0.0f;
    if (!d.get_float(id, &metres)) return false;
    // The product is rounded to float before it is widened, which matters for the truncation: 0.29
    // m gives 29, while a product in double would be about 28.9999992 and end as 28.
    const double cm = std::trunc(double(metres * 100.0f));
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused as well. The test must come before the cast, since converting a value out of range
    // is undefined.
    if (!(cm >= double(std::numeric_limits<T>::min()) && cm <= double(std::numeric_limits<T>::max()))) {
        warning("[edit] a road's %s of %g m does not fit its field; it stays %g m", what, double(metres),
                double(*field) * 0.01);
        return false;
    }
    *field = T(cm);
    return true;
}

}  // namespace

uint32_t road_edge_dialog_t::get_template_id()
{
    return ROAD_DIALOG_EDGE;
}

// Fills the combos before selecting in them, as a selection needs its entry. The road type must be
// selected before the kind is applied, because the median rule reads the look from that combo.
void road_edge_dialog_t::on_init_dialog()
{
    const road_item_u* r = target;
    const resource_server_u* data = item_dialog_world_data();
    for (int id : {1020, 1021, 1032, 1035}) combo_clear(id);
    for (const side_ids_t& s : SIDE_IDS)
        for (int id : {s.railing, s.model, s.terrain_shader, s.terrain_profile, s.vegetation, s.sidewalk})
            combo_clear(id);
    if (data) {
        for (int32_t i = 0; i < data->road_looks.count; ++i)
            combo_add(1020, data->road_looks[i].name.c_str(), uint32_t(i));
        add_materials(*this, 1021, data->first_road_materials);
        add_materials(*this, 1032, data->terrain_materials);
    }
    for (unsigned side = 0; side < 2; ++side) {
        const side_ids_t& s = SIDE_IDS[side];
        const road_side_t& v = r->sides[side];
        if (data) {
            for (int32_t i = 0; i < data->railings.count; ++i)
                combo_add(s.railing, item_dialog_resource_name(data->railings[i].model.get_item()).c_str(), uint32_t(i));
            for (int32_t i = 0; i < data->signs.count; ++i)
                combo_add(s.model, item_dialog_resource_name(data->signs[i].model.get_item()).c_str(), uint32_t(i));
            add_materials(*this, s.terrain_shader, data->terrain_materials);
            for (int32_t i = 0; i < data->terrain_profiles.count; ++i)
                combo_add(s.terrain_profile, data->terrain_profiles[i].name.c_str(), uint32_t(i));
            for (int32_t i = 0; i < data->vegetation_schemes.count; ++i)
                combo_add(s.vegetation, data->vegetation_schemes[i].name.c_str(), uint32_t(i));
            add_materials(*this, s.sidewalk, data->sidewalk_materials);
        }
        // These entries are added even without world data, so that a side without a railing,
        // model, vegetation or sidewalk material can still be shown and stored.
        combo_add(s.railing, NAME_NONE, ROAD_SIDE_NONE);
        combo_add(s.model, NAME_NONE, ROAD_SIDE_NONE);
        combo_add(s.vegetation, NAME_NONE, ROAD_SIDE_NONE);
        combo_add(s.sidewalk, " Select material", ROAD_SIDE_NONE);
        combo_select_data(s.railing, v.railing);
        combo_select_data(s.model, v.model);
        combo_select_data(s.terrain_shader, v.terrain_shader);
        combo_select_data(s.terrain_profile, v.terrain_profile);
        combo_select_data(s.vegetation, v.vegetation);
        combo_select_data(s.sidewalk, v.sidewalk);
        set_int(s.quad_count, v.quad_count);
        set_float(s.profile_coef, v.profile_coef);
        // The offsets are stored in centimetres and shown in metres: 150 appears as 1.5.
        set_float(s.height_offset, float(v.height_offset) * 0.01f);
        set_float(s.railing_offset, float(v.railing_offset) * 0.01f);
        set_float(s.model_offset, float(v.model_offset) * 0.01f);
        set_float(s.model_distance, float(v.model_distance) * 0.01f);
    }
    combo_select_data(1020, r->road_type);
    combo_select_data(1021, r->road_shader);
    fill_distance_types(1035);
    combo_select_data(1035, r->lod_class);

    for (const option_group_t& g : OPTION_GROUPS) {
        // The kind is chosen below instead, where the terrain bit takes precedence over the city
        // bit; the exact comparison used here would check no radio if both were set.
        if (g.mask == ROAD_KIND) continue;
        for (int k = 0; k < 4 && g.ids[k]; ++k) set_check(g.ids[k], (r->item_flags & g.mask) == g.values[k]);
    }
    // The comparison acts as an exclusive or: with the hidden bit clear, false != true checks
    // "Show in ui map".
    for (const check_t& c : CHECKS) set_check(c.id, bool(r->item_flags & c.bit) != c.is_inverted);

    const int kind = (r->item_flags & ROAD_TERRAIN) ? 1104 : (r->item_flags & ROAD_CITY) ? 1103 : 1102;
    set_check(kind, true);
    apply_kind(kind);
    apply_centre_rule();
}

float road_edge_dialog_t::chosen_centre_width()
{
    // The road's own look stands in while the combo has no selection.
    uint32_t look = target->road_type;
    combo_get_data(1020, &look);
    const resource_server_u* data = item_dialog_world_data();
    // No look known (the road names one the world data lacks): no width, told apart from
    // a look without median, so that nothing is cleared on its account.
    if (!data || look >= uint32_t(data->road_looks.count < 0 ? 0 : data->road_looks.count)) return -1.0f;
    return data->road_looks[int32_t(look)].real2;
}

void road_edge_dialog_t::apply_centre_rule()
{
    // Both 0 (no median) and -1 (look unknown) disable the combo here; on_store() tells them
    // apart.
    if (chosen_centre_width() > 0.0f) {
        enable_control(1032, true);
        // The selection comes from the road and not from the combo, so choosing another look
        // replaces a median material that was picked but not yet stored. 0xFFFF has no entry and
        // is shown as the first material.
        combo_select_data(1032, target->center_shader == 0xFFFF ? 0u : target->center_shader);
    } else {
        enable_control(1032, false);
        // Without a selection the combo yields no value on storing, so the road keeps its median
        // material and the field's copy bit stays clear.
        if (hwnd) dlg_select(hwnd, 1032, -1);
    }
}

// Runs at the start and on each click on a kind radio, so it must set every control it touches in
// both directions, labels included, to undo an earlier choice of "Terrain".
void road_edge_dialog_t::apply_kind(int id)
{
    const bool is_terrain = id == 1104;
    for (int c : GROUP_A) enable_control(c, !is_terrain);
    for (int c : GROUP_B) enable_control(c, id == 1103);
    if (is_terrain) {
        for (int c : GROUP_C) enable_control(c, true);
        set_control_text(900, "Quad size");
        set_control_text(1108, "12m");
        set_control_text(1109, "4m");
        set_control_text(1110, "16m");
        return;
    }
    // GROUP_A has just enabled the median material whatever the look is, so the rule must run
    // after it to disable the combo again for a look without median.
    apply_centre_rule();
    set_control_text(900, "Sidewalk size");
    set_control_text(1108, "2m");
    set_control_text(1109, "8m");
    set_control_text(1110, "12m");
}

void road_edge_dialog_t::on_select_end(int id)
{
    if (id == 1020) apply_centre_rule();
}

void road_edge_dialog_t::on_button_a(int id)
{
    if (id != 1051) return;
    road_item_u* r = target;
    // Without stamps nothing is destroyed, so no change is recorded.
    if (r->stamps.count == 0) return;
    r->release_stamps();
    is_target_changed = true;
}

void road_edge_dialog_t::on_button_b(int id)
{
    if (id >= 1102 && id <= 1104) apply_kind(id);
}

// Writes each control that can be read and gathers one mask bit per field written; a field whose
// control yields nothing keeps both its value and a clear bit.
void road_edge_dialog_t::on_store()
{
    road_item_u* r = target;
    // Groups recorded by an earlier store must not count for this one.
    r->changed_groups = 0;
    uint32_t mask = 0;
    auto note = [&mask](bool is_stored, unsigned bit) {
        if (is_stored) mask |= 1u << bit;
    };
    note(combo_get_data(1020, &r->road_type), ROAD_COPY_ROAD_TYPE);
    note(combo_get_data(1021, &r->road_shader), ROAD_COPY_ROAD_SHADER);
    for (unsigned side = 0; side < 2; ++side) {
        const side_ids_t& s = SIDE_IDS[side];
        road_side_t& v = r->sides[side];
        // The offsets 0 to 11 added to the base follow the field order of side_ids_t, so the
        // railing offset is bit base + 1 on either side. Reordering the fields would shift the
        // meaning of the copy mask.
        const unsigned base = side == 0 ? ROAD_COPY_RIGHT_SIDE : ROAD_COPY_LEFT_SIDE;
        note(combo_get_data(s.railing, &v.railing), base + 0);
        note(get_centimetres(*this, s.railing_offset, "railing offset", &v.railing_offset), base + 1);
        note(combo_get_data(s.model, &v.model), base + 2);
        note(get_centimetres(*this, s.model_offset, "model offset", &v.model_offset), base + 3);
        if (get_centimetres(*this, s.model_distance, "model distance", &v.model_distance)) {
            // Distances under 10 cm are replaced by 1 m: an entry of 0.05 gives 5 and is stored as
            // 100.
            if (v.model_distance < 10) v.model_distance = 100;
            note(true, base + 4);
        }
        note(combo_get_data(s.terrain_shader, &v.terrain_shader), base + 5);
        uint32_t quads = 0;
        if (get_uint(s.quad_count, &quads)) {
            // Limited before the narrowing to 16 bits; otherwise 70000 would wrap to 4464 instead
            // of becoming the maximum.
            v.quad_count = uint16_t(quads > ROAD_SIDE_MAX_QUADS ? ROAD_SIDE_MAX_QUADS : quads);
            note(true, base + 6);
        }
        note(combo_get_data(s.terrain_profile, &v.terrain_profile), base + 7);
        note(get_float(s.profile_coef, &v.profile_coef), base + 8);
        note(combo_get_data(s.vegetation, &v.vegetation), base + 9);
        note(combo_get_data(s.sidewalk, &v.sidewalk), base + 10);
        note(get_centimetres(*this, s.height_offset, "height offset", &v.height_offset), base + 11);
    }
    note(combo_get_data(1032, &r->center_shader), ROAD_COPY_CENTER_SHADER);
    uint8_t lod = 0;
    if (combo_get_data(1035, &lod)) {
        r->lod_class = lod;
        note(true, ROAD_COPY_LOD_CLASS);
    }
    // Tests for exactly 0, as -1 means that the look is unknown and the offsets must stay. It
    // comes after the side loop, which has just written the offsets from the edits.
    if (chosen_centre_width() == 0.0f) {
        r->sides[0].height_offset = 0;
        r->sides[1].height_offset = 0;
    }
    for (const option_group_t& g : OPTION_GROUPS) {
        for (int k = 0; k < 4 && g.ids[k]; ++k) {
            // The first checked radio decides. A group with none checked keeps its bits and is not
            // recorded in changed_groups.
            if (!get_check(g.ids[k])) continue;
            r->item_flags = (r->item_flags & ~g.mask) | g.values[k];
            r->changed_groups |= g.mask;
            break;
        }
    }
    for (const check_t& c : CHECKS) {
        // The reverse of the test in on_init_dialog(): clearing "Show in ui map" sets the hidden
        // bit.
        const bool is_set = get_check(c.id) != c.is_inverted;
        r->item_flags = is_set ? (r->item_flags | c.bit) : (r->item_flags & ~c.bit);
    }
    // Only a negative state, the mark of a masked template, takes the mask. The assignment
    // replaces the whole state, so bits from an earlier store do not linger.
    if (r->item_state < 0) r->item_state = int32_t(ITEM_STATE_MASKED | mask);
}

// The terrain flag is tested after the dialog has stored, so it reflects the kind just chosen. A
// road switched to "Terrain" gets no signs dialog and the answer stays EDITOR_DIALOG_EDIT_SIGNS.
int32_t road_edit_properties(road_item_u* road)
{
    road_edge_dialog_t dialog(road);
    int32_t answer = run_item_dialog(dialog);
    if (answer == EDITOR_DIALOG_EDIT_SIGNS && !(road->item_flags & ROAD_TERRAIN)) {
        signs_dialog_t signs(road);
        run_item_dialog(signs);
        // The road's own fields are already stored by now, so the answer is a confirmation however
        // the signs dialog was closed.
        answer = EDITOR_DIALOG_CONFIRMED;
    }
    // Stamps reset at once count as a change even when the dialog was cancelled.
    if (dialog.is_target_changed) editor_dialog_set_last_changed_target(true);
    return answer;
}

}  // namespace zelvo
