/*
 * Connects the dialogs of six kinds of point items to their items. The usual path fills the boxes
 * at opening and reads them back on store; list entries are matched by the data value stored with
 * them, which for definition lists is the position in the world data. Movers and quest points
 * differ: their node buttons act on the item immediately, so both dialogs keep a snapshot from
 * opening and compare against it after such a change to set is_target_changed.
 */
#include "game/editor/dialogs/point_dialogs.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/management/mission_data_units.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"

namespace zelvo {
namespace {

// Fills the box with the units' translated names, their positions as data, and selects
// the unit's entry.
template <class U, class N>
void fill_units(editor_dialog_t& d, int id, const owned_units_t* units, const unit_base_t* selected, N name_of)
{
    // The box is emptied before the null check, so without world data it ends up empty rather than
    // stale.
    d.combo_clear(id);
    if (!units) return;
    for (unsigned i = 0; i < units->count; ++i) {
        const auto* unit = static_cast<const U*>(units->data[i]);
        // A null slot becomes a blank entry, which keeps i equal to the position that
        // chosen_unit() later looks up.
        d.combo_add(id, unit ? item_dialog_translated(name_of(unit)).c_str() : "", i);
    }
    const uint32_t index = item_dialog_unit_index(*units, selected);
    // UINT32_MAX means the reference has no place in the list; then nothing is selected.
    if (index != UINT32_MAX) d.combo_select_data(id, index);
}

// The chosen unit of the list, or null when none is chosen.
unit_base_t* chosen_unit(editor_dialog_t& d, int id, const owned_units_t* units)
{
    uint32_t index = 0;
    // The index is checked against the current count before use. Callers take null as a request to
    // keep what the item has.
    if (!units || !d.combo_get_data(id, &index) || index >= units->count) return nullptr;
    return units->data[index];
}

// Points into the world data's own list without copying it; null when there is no world data,
// which fill_units() and chosen_unit() both accept.
const owned_units_t* companies()
{
    const resource_server_u* data = item_dialog_world_data();
    return data ? &data->companies : nullptr;
}

const owned_units_t* cities()
{
    const resource_server_u* data = item_dialog_world_data();
    return data ? &data->cities : nullptr;
}

const owned_units_t* quests()
{
    const resource_server_u* data = item_dialog_world_data();
    return data ? &data->quests : nullptr;
}

template <class I>
point_nodes_state_t node_list(const I* item)
{
    // Null slots stay in nodes but add no coordinates: slots of node, null, node give three nodes
    // and six values.
    point_nodes_state_t state;
    state.nodes.assign(item->nodes.data, item->nodes.data + item->nodes.count);
    for (const node_item_u* node : state.nodes) {
        if (!node) continue;
        state.values.insert(state.values.end(), {node->position.x, node->position.y, node->position.z});
    }
    return state;
}

point_nodes_state_t mover_state(const mover_item_u* mover)
{
    point_nodes_state_t state = node_list(mover);
    // The segment lengths follow the coordinates, so three nodes and two lengths give eleven
    // values.
    for (uint32_t i = 0; i < mover->lengths.count; ++i) state.values.push_back(mover->lengths[i]);
    return state;
}

void set_flag(uint32_t* flags, uint32_t bit, bool is_on)
{
    *flags = is_on ? (*flags | bit) : (*flags & ~bit);
}

// The mover's flags by check box, 1130 to 1134.
constexpr uint32_t MOVER_CHECKS[5] = {MOVER_ACTIVE_DAY, MOVER_ACTIVE_NIGHT, MOVER_BOUNCE, MOVER_FOLLOW_DIR, MOVER_CURVED};

}  // namespace

// --- service points ------------------------------------------------------------------------

uint32_t misc_item_dialog_t::get_template_id()
{
    return ITEM_DIALOG_MISC;
}

void misc_item_dialog_t::on_init_dialog()
{
    combo_clear(1020);
    // The kind number is the entry's data, so on_store() can read it straight back into the item.
    for (uint32_t kind = 0; kind < SERVICE_KINDS; ++kind) combo_add(1020, service_kind_look(kind).name, kind);
    combo_select_data(1020, target->kind);
}

void misc_item_dialog_t::on_store()
{
    combo_get_data(1020, &target->kind);
}

// --- mission points ------------------------------------------------------------------------

uint32_t mission_point_dialog_t::get_template_id()
{
    return ITEM_DIALOG_MISSION_POINT;
}

void mission_point_dialog_t::on_init_dialog()
{
    fill_units<company_data_u>(*this, 1020, companies(), target->company.get(),
                               [](const company_data_u* c) { return c->name.c_str(); });
}

void mission_point_dialog_t::on_store()
{
    // The list holds company definitions, which is what makes the cast valid; the same reasoning
    // applies to cities and quests below.
    if (unit_base_t* unit = chosen_unit(*this, 1020, companies())) target->set_company(static_cast<company_data_u*>(unit));
}

// --- cities --------------------------------------------------------------------------------

uint32_t city_item_dialog_t::get_template_id()
{
    return ITEM_DIALOG_CITY;
}

void city_item_dialog_t::on_init_dialog()
{
    fill_units<city_data_u>(*this, 1020, cities(), target->city.get(),
                            [](const city_data_u* c) { return c->city_name.c_str(); });
    set_float(1000, target->width);
    // The field labelled Height in the template is the item's depth.
    set_float(1001, target->depth);
}

void city_item_dialog_t::on_store()
{
    if (unit_base_t* unit = chosen_unit(*this, 1020, cities())) target->city.set(static_cast<unit_t*>(unit));
    get_float(1000, &target->width);
    get_float(1001, &target->depth);
}

// --- areas without weather -----------------------------------------------------------------

uint32_t no_weather_dialog_t::get_template_id()
{
    return ITEM_DIALOG_NO_WEATHER;
}

void no_weather_dialog_t::on_init_dialog()
{
    set_float(1000, target->width);
    set_float(1001, target->depth);
}

void no_weather_dialog_t::on_store()
{
    get_float(1000, &target->width);
    get_float(1001, &target->depth);
}

// --- movers --------------------------------------------------------------------------------

uint32_t mover_dialog_t::get_template_id()
{
    return ITEM_DIALOG_MOVER;
}

void mover_dialog_t::on_init_dialog()
{
    mover_item_u* m = target;
    // The snapshot has to be taken before any button can act, since it is the reference for
    // on_button_a().
    nodes_ = mover_state(m);
    combo_clear(1020);
    if (const resource_server_u* data = item_dialog_world_data()) {
        for (int32_t i = 0; i < data->movers.count; ++i)
            combo_add(1020, item_dialog_resource_name(data->movers[i].model.get_item()).c_str(), uint32_t(i));
    }
    combo_select_data(1020, m->mover_model);
    set_float(1000, m->speed);
    set_float(1001, m->delay);
    // Check box 1130 + k stands for entry k of MOVER_CHECKS, here and in on_store().
    for (int k = 0; k < 5; ++k) set_check(1130 + k, m->item_flags & MOVER_CHECKS[k]);
    combo_clear(1021);
    fill_distance_types(1021);
    combo_select_data(1021, m->lod_class);
}

void mover_dialog_t::on_button_a(int id)
{
    if (id == 1050) {
        target->append_node();
    } else if (id == 1051) {
        target->remove_last_node();
    } else {
        return;
    }
    // The result is recomputed against the opening state, so a change that is fully undone, with
    // nodes, places and lengths equal again, counts as none.
    is_target_changed = mover_state(target) != nodes_;
}

void mover_dialog_t::on_store()
{
    mover_item_u* m = target;
    combo_get_data(1020, &m->mover_model);
    get_float(1000, &m->speed);
    get_float(1001, &m->delay);
    for (int k = 0; k < 5; ++k) set_flag(&m->item_flags, MOVER_CHECKS[k], get_check(1130 + k));
    uint8_t lod = 0;
    if (combo_get_data(1021, &lod)) m->lod_class = lod;
}

// --- quest points --------------------------------------------------------------------------

uint32_t quest_dialog_t::get_template_id()
{
    return ITEM_DIALOG_QUEST;
}

void quest_dialog_t::on_init_dialog()
{
    nodes_ = node_list(target);
    // Kept only to compare addresses in note_change(); it is not dereferenced.
    quest_ = target->quest.get_raw();
    fill_units<quest_data_u>(*this, 1020, quests(), target->quest.get(),
                             [](const quest_data_u* q) { return q->name.c_str(); });
}

void quest_dialog_t::note_change()
{
    is_target_changed = node_list(target) != nodes_ || target->quest.get_raw() != quest_;
}

void quest_dialog_t::on_select_change(int id)
{
    if (id != 1020) return;
    unit_base_t* unit = chosen_unit(*this, 1020, quests());
    // A box without a valid choice leaves the item's quest as it is.
    if (!unit) return;
    target->set_quest_unit(static_cast<quest_data_u*>(unit));
    note_change();
}

void quest_dialog_t::on_button_a(int id)
{
    if (id == 1050) {
        target->add_node();
    } else if (id == 1051) {
        target->remove_last_node();
    } else {
        return;
    }
    note_change();
}

}  // namespace zelvo
