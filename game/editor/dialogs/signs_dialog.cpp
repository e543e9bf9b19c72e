/*
 * Edits the signs of a road in place: the handlers write each choice straight into the selected
 * sign and set is_target_changed. The state is current_sign and current_board, both -1 while no
 * sign is selected. refill() rebuilds the lists and resets both; choose_sign() then selects a sign
 * and leads through show_sign() to show_board(), which shows one board's texts, arrow and
 * direction. Anything that changes the sign list must go through refill() again, since the state
 * is an index and not a pointer.
 */
#include "game/editor/dialogs/signs_dialog.h"

#include <cstdio>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/road_dialog_templates.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "zxcore/log/message.h"

namespace zelvo {
namespace {

// Serves both as "not found" and as the data of the blank entries, so that selecting the result of
// a failed search shows the blank entry.
constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;

// The position of the referenced unit in the list, or NO_ENTRY.
uint32_t listed(const owned_units_t* list, const unit_ref_t<unit_t>& ref)
{
    if (!list || !ref.get()) return NO_ENTRY;
    const uint32_t i = item_dialog_unit_index(*list, ref.get());
    return i == UINT32_MAX ? NO_ENTRY : i;
}

// Drops the reference, then refers to the chosen entry of the list, if any.
void refer(editor_dialog_t& d, int id, const owned_units_t* list, unit_ref_t<unit_t>* ref)
{
    // The old reference goes first, so choosing the blank entry leaves the board without one: its
    // data, NO_ENTRY, fails the count test below.
    ref->reset();
    uint32_t chosen = NO_ENTRY;
    if (!list || !d.combo_get_data(id, &chosen) || chosen >= list->count) return;
    ref->set(static_cast<unit_t*>(list->data[chosen]));
}

// Checks the radio of the group that stands for the value and clears the others.
void check_one(editor_dialog_t& d, int first, int n, uint32_t value)
{
    // Needs radio ids without gaps. A value of n or more clears the whole group.
    for (int k = 0; k < n; ++k) d.set_check(first + k, uint32_t(k) == value);
}

}  // namespace

uint32_t signs_dialog_t::get_template_id()
{
    return ROAD_DIALOG_SIGNS;
}

sign_item_u* signs_dialog_t::sign() const
{
    // The sign of the index is tested before the cast, and the count on each call, so the handlers
    // can rely on a null result when nothing is selected.
    if (current_sign < 0 || uint32_t(current_sign) >= road->signs.count) return nullptr;
    return road->signs.data[current_sign];
}

// Covers the radios, combos and edits of a sign. The list and the buttons "Add" and "Remove" are
// left out, so they stay usable without a selection.
void signs_dialog_t::enable_fields(bool is_on)
{
    for (int id = 1090; id <= 1103; ++id) enable_control(id, is_on);
    for (int id = 1020; id <= 1023; ++id) enable_control(id, is_on);
    for (int id = 1000; id <= 1002; ++id) enable_control(id, is_on);
}

// Ends with nothing selected and the fields disabled; a caller that wants a sign shown must call
// choose_sign() afterwards.
void signs_dialog_t::refill()
{
    list_clear(1070);
    for (unsigned i = 0; i < road->signs.count; ++i) {
        char name[24];
        snprintf(name, sizeof name, "Sign #%02u", i);
        list_add(1070, name, i);
    }
    const resource_server_u* data = item_dialog_world_data();
    for (int id = 1020; id <= 1023; ++id) combo_clear(id);
    if (data) {
        for (int32_t i = 0; i < data->signs.count; ++i)
            combo_add(1020, item_dialog_resource_name(data->signs[i].model.get_item()).c_str(), uint32_t(i));
        for (unsigned i = 0; i < data->cities.count; ++i) {
            const auto* city = static_cast<const city_data_u*>(data->cities.data[i]);
            // A null city still gets an entry, with an empty name; the entry's data stays its
            // index in the list.
            const std::string name = item_dialog_translated(city ? city->city_name.c_str() : "");
            combo_add(1021, name.c_str(), i);
            combo_add(1022, name.c_str(), i);
        }
        for (unsigned i = 0; i < data->roads.count; ++i) {
            const auto* r = static_cast<const road_data_u*>(data->roads.data[i]);
            combo_add(1023, r ? r->road_name.c_str() : "", i);
        }
    }
    combo_add(1020, "-------", NO_ENTRY);
    for (int id = 1021; id <= 1023; ++id) combo_add(id, "", NO_ENTRY);
    if (hwnd) {
        dlg_select(hwnd, 1070, -1);
        for (int id = 1020; id <= 1023; ++id) dlg_select(hwnd, id, -1);
    }
    // The old index may now stand for another sign or for none, so it must not survive the
    // rebuild.
    current_sign = -1;
    current_board = -1;
    enable_fields(false);
}

void signs_dialog_t::on_init_dialog()
{
    refill();
    // The context holds the address of the sign to open with, or 0 for none. It is only compared
    // with the road's signs, so an address not among them selects nothing.
    for (unsigned i = 0; context && i < road->signs.count; ++i)
        if (reinterpret_cast<uintptr_t>(road->signs.data[i]) == context) choose_sign(int32_t(i));
}

void signs_dialog_t::choose_sign(int32_t index)
{
    list_select_data(1070, uint32_t(index));
    // Set before the check because sign() reads it; an index outside the list is then taken back
    // to -1.
    current_sign = index;
    if (!sign()) {
        current_sign = -1;
        enable_fields(false);
        return;
    }
    enable_fields(true);
    show_sign();
}

void signs_dialog_t::show_sign()
{
    const sign_item_u* s = sign();
    if (!s) return;
    // A model without an entry is shown as "-------", and the sign keeps its index.
    if (!combo_select_data(1020, s->model_index)) combo_select_data(1020, NO_ENTRY);
    set_float(1000, s->side_offset);
    set_float(1001, s->height);
    set_float(1002, s->position);
    // A newly shown sign starts at its first board, whichever board was shown before.
    show_board(0);
}

void signs_dialog_t::show_board(int32_t board)
{
    const sign_item_u* s = sign();
    if (!s || board < 0 || board >= int32_t(SIGN_BOARDS)) return;
    check_one(*this, 1092, int(SIGN_BOARDS), uint32_t(board));
    const resource_server_u* data = item_dialog_world_data();
    combo_select_data(1021, listed(data ? &data->cities : nullptr, s->board_cities_1[board]));
    combo_select_data(1022, listed(data ? &data->cities : nullptr, s->board_cities_2[board]));
    combo_select_data(1023, listed(data ? &data->roads : nullptr, s->board_roads[board]));
    check_one(*this, 1095, 4, s->get_arrow(unsigned(board)));
    check_one(*this, 1099, 5, s->get_direction(unsigned(board)));
    // From here on the handlers write to this board. A refused board number returns earlier and
    // leaves the previous one current.
    current_board = board;
}

void signs_dialog_t::on_select_change(int id)
{
    uint32_t index = 0;
    if (id == 1070 && list_get_data(1070, &index)) choose_sign(int32_t(index));
}

void signs_dialog_t::on_select_end(int id)
{
    sign_item_u* s = sign();
    if (!s) return;
    const resource_server_u* data = item_dialog_world_data();
    const int32_t b = current_board;
    if (id == 1020) {
        uint32_t model = NO_ENTRY;
        // The "-------" entry is no model, so choosing it leaves the sign as it is.
        if (!combo_get_data(1020, &model) || model == NO_ENTRY) return;
        s->model_index = model;
        const int32_t kind = data && int32_t(model) < data->signs.count ? data->signs[int32_t(model)].kind : 0;
        // Sets the arrows, two bits per board from bit 0, to the model kind's defaults. Kind 1
        // gives 0x0B, which is Straight, Right, None for the boards 1 to 3; kind 2 gives 0x2D,
        // which is Left, Straight, Right. The cleared and set bits together cover 0x3F, so the
        // directions from bit 8 up are kept.
        if (kind == 1) s->board_bits = (s->board_bits & ~0x34u) | 0x0Bu;
        else if (kind == 2) s->board_bits = (s->board_bits & ~0x12u) | 0x2Du;
        is_target_changed = true;
        // The arrows may have changed, so the controls are shown afresh, from the first board.
        show_sign();
        return;
    }
    if (b < 0 || b >= int32_t(SIGN_BOARDS) || id < 1021 || id > 1023) return;
    if (id == 1021) refer(*this, id, data ? &data->cities : nullptr, &s->board_cities_1[b]);
    if (id == 1022) refer(*this, id, data ? &data->cities : nullptr, &s->board_cities_2[b]);
    if (id == 1023) refer(*this, id, data ? &data->roads : nullptr, &s->board_roads[b]);
    is_target_changed = true;
}

void signs_dialog_t::on_edit_change(int id)
{
    sign_item_u* s = sign();
    if (!s) return;
    float* field = id == 1000 ? &s->side_offset : id == 1001 ? &s->height : id == 1002 ? &s->position : nullptr;
    // While the text cannot be read as a number, the field keeps its value and no change is
    // recorded.
    if (field && get_float(id, field)) is_target_changed = true;
}

void signs_dialog_t::on_button_a(int id)
{
    if (id == 1050) {
        unit_system_t* system = unit_system_t::get_default();
        auto* added = system ? static_cast<sign_item_u*>(sign_item_u::create_instance(system)) : nullptr;
        if (!added) return;
        // The reference and the ownership are taken before the append, so that a failed append can
        // give both back through release_owned().
        added->add_ref();
        added->set_owned(true);
        added->position = 0.5f;
        if (!road->signs.append(added)) {
            error("[edit] the road's sign list cannot grow");
            unit_base_t::release_owned(added);
            return;
        }
        is_target_changed = true;
        refill();
        // refill() has dropped the selection; the new sign was appended, so it is the last one.
        choose_sign(int32_t(road->signs.count - 1));
    } else if (id == 1051) {
        sign_item_u* s = sign();
        if (!s) return;
        // Closes the gap and keeps the order: removing index 1 of 4 moves 2 to 1 and 3 to 2, then
        // the list shrinks to 3. The pointer was taken before, as sign() would now return the next
        // sign, and it is released only once the list no longer holds it.
        for (unsigned i = uint32_t(current_sign); i + 1 < road->signs.count; ++i)
            road->signs.data[i] = road->signs.data[i + 1];
        road->signs.resize(road->signs.count - 1);
        unit_base_t::release_owned(s);
        is_target_changed = true;
        refill();
    }
}

void signs_dialog_t::on_button_b(int id)
{
    sign_item_u* s = sign();
    if (!s) return;
    if (id >= 1092 && id <= 1094) {
        // Changes only what is shown; the sign itself is not touched.
        show_board(id - 1092);
        return;
    }
    const int32_t b = current_board;
    if (b < 0 || b >= int32_t(SIGN_BOARDS)) return;
    if (id >= 1095 && id <= 1098) {
        // Two bits per board: "Right" (1097) on the third board is 2 << 4 = 0x20.
        const uint32_t shift = 2u * uint32_t(b);
        s->board_bits = (s->board_bits & ~(3u << shift)) | (uint32_t(id - 1095) << shift);
        is_target_changed = true;
    } else if (id >= 1099 && id <= 1103) {
        // Four bits per board above the arrows: "E" (1101) on the second board is 2 << 12 =
        // 0x2000.
        const uint32_t shift = 8u + 4u * uint32_t(b);
        s->board_bits = (s->board_bits & ~(15u << shift)) | (uint32_t(id - 1099) << shift);
        is_target_changed = true;
    }
}

// Opens the road's signs with the given one selected. False means that the dialog was not run, for
// want of a road or because the road is a terrain strip; true does not tell whether anything
// changed.
bool edit_item_signs(sign_item_u* sign, road_item_u* road)
{
    if (!road || (road->item_flags & ROAD_TERRAIN)) return false;
    signs_dialog_t dialog(road);
    dialog.context = reinterpret_cast<uintptr_t>(sign);
    run_item_dialog(dialog);
    return true;
}

}  // namespace zelvo
