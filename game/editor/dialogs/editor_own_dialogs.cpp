/*
 * Fills the editor's own dialogs from the world data, the editing controller or the caller's
 * values, and carries the user's choices back. The binding function gives the launcher one maker
 * per dialog number; a maker registers the templates, casts the untyped argument back and creates
 * the dialog, whose virtual operations then run from the modal loop. Some choices act inside the
 * selection and button handlers, so Cancel does not take them back, while on_store handles what
 * has to wait for a confirming end. List and combo entries carry an index or number as data, and
 * it is this data, not the shown text, that is read back.
 */
#include "game/editor/dialogs/editor_own_dialogs.h"

#include <cstdio>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/editor/dialogs/road_dialog_templates.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/environment/environment.h"
#include "game/world/roads/road_item.h"
#include "platform/dialog/dlg_backend.h"

namespace zelvo {
namespace {

// The data of the prompt entry in the city box. City entries carry their index, so this value
// stands apart from them and means that nothing was chosen.
constexpr uint32_t NO_CITY = 0xFFFFFFFFu;
// The sky types by name, their number the position.
const char* const SKY_TYPES[] = {"clean", "cloudy", "bad", "sunset_clean1", "sunset_clean2", "sunset_bad", "dawn", "night"};

// Null without an editor and also when its resource server is of another type; the caller then
// leaves out the entries that need world data.
const resource_server_u* editor_data(const edit_ctrl_u* edit)
{
    return edit ? dynamic_cast<const resource_server_u*>(edit->resource_server) : nullptr;
}

// Opens the picker on the colour's low 24 bits: true with the choice, alpha 0xFF.
bool pick_colour(uint32_t initial, uint32_t* chosen)
{
    // The old alpha is masked off before the picker opens and full alpha is put on the answer:
    // 0x80102030 opens as 0x102030, and a pick of 0x405060 is returned as 0xFF405060. On cancel
    // the target is not written, so callers store only after true.
    uint32_t picked = 0;
    if (!dlg_choose_colour(initial & 0x00FFFFFFu, &picked)) return false;
    *chosen = picked | 0xFF000000u;
    return true;
}

// D is the dialog and A the type the argument is cast back to. Nothing checks that cast, so the
// opener has to pass a pointer to exactly A. A null argument gives no dialog, which the launcher
// reports as a failure; the constructed dialogs can therefore use their pointer without testing
// it.
template <class D, class A>
editor_dialog_t* make(void* argument)
{
    item_dialog_templates_register();
    road_dialog_templates_register();
    return argument ? new D(static_cast<A*>(argument)) : nullptr;
}

}  // namespace

// --- Select Stamp ---------------------------------------------------------------------------

uint32_t select_stamp_dialog_t::get_template_id()
{
    return ROAD_DIALOG_SELECT_STAMP;
}

// The entries have to exist before the stored indices can be selected. Without world data both
// lists stay empty, no selection is found and the pair keeps its values.
void select_stamp_dialog_t::on_init_dialog()
{
    list_clear(1070);
    list_clear(1071);
    if (const resource_server_u* data = item_dialog_world_data()) {
        for (int32_t i = 0; i < data->stamps.count; ++i) list_add(1070, data->stamps[i].name.c_str(), uint32_t(i));
        for (int32_t i = 0; i < data->terrain_materials.count; ++i)
            list_add(1071, item_dialog_material_name(data->terrain_materials[i].get_item()).c_str(), uint32_t(i));
    }
    list_select_data(1070, choice[0]);
    list_select_data(1071, choice[1]);
    // Reads both selections back through the normal handler; a list that yields no data leaves its
    // half of the pair alone.
    on_select_change(1070);
    on_select_change(1071);
}

// Writes straight into the caller's array, which must outlive the dialog. Cancel does not restore
// the earlier pair.
void select_stamp_dialog_t::on_select_change(int id)
{
    if (id == 1070) list_get_data(1070, &choice[0]);
    if (id == 1071) list_get_data(1071, &choice[1]);
}

// --- Find -----------------------------------------------------------------------------------

uint32_t find_dialog_t::get_template_id()
{
    return ROAD_DIALOG_FIND;
}

void find_dialog_t::on_init_dialog()
{
    combo_clear(1020);
    if (const resource_server_u* data = editor_data(edit)) {
        // A null city record still gets an entry, and each entry carries its index in the city
        // list, which is the number go_to_city is given.
        for (unsigned i = 0; i < data->cities.count; ++i) {
            const auto* city = static_cast<const city_data_u*>(data->cities.data[i]);
            combo_add(1020, item_dialog_translated(city ? city->city_name.c_str() : "").c_str(), i);
        }
    }
    combo_add(1020, " Select City", NO_CITY);
    combo_select_data(1020, NO_CITY);
}

// Confirming the prompt entry does nothing, because its data is NO_CITY.
void find_dialog_t::on_select_end(int id)
{
    uint32_t city = NO_CITY;
    if (id == 1020 && combo_get_data(1020, &city) && city != NO_CITY) edit->go_to_city(city);
}

// Each field is handled on its own, so with 12 and 40 typed the camera goes to item 12 and then on
// to node 40. A blank, malformed or negative entry skips its move; a failed read also stops the
// index left from the first field from being used for the second.
void find_dialog_t::on_store()
{
    int32_t index = 0;
    if (get_int(1000, &index) && index >= 0) edit->go_to_item(uint32_t(index));
    if (get_int(1001, &index) && index >= 0) edit->go_to_node(uint32_t(index));
}

// --- Editor Settings ------------------------------------------------------------------------

uint32_t editor_settings_dialog_t::get_template_id()
{
    return ROAD_DIALOG_SETTINGS;
}

// Starts from the environment's type, or 0 without an environment, and lets the box replace it.
// on_store returns before calling this when there is no environment, so that 0 is not stored as a
// choice.
uint32_t editor_settings_dialog_t::chosen_sky_type()
{
    uint32_t type = edit->environment ? edit->environment->get_sky_type() : 0;
    combo_get_data(1022, &type);
    return type;
}

void editor_settings_dialog_t::on_init_dialog()
{
    combo_clear(1020);
    // The text has two digits, hour 7 showing as "07", while the data stays the plain number that
    // day_hour holds.
    for (uint32_t hour = 0; hour < 24; ++hour) {
        char text[8];
        snprintf(text, sizeof text, "%.2u", hour);
        combo_add(1020, text, hour);
    }
    combo_select_data(1020, edit->day_hour);
    combo_clear(1022);
    // The position in SKY_TYPES becomes the entry's data and later the argument of set_sky_type,
    // so reordering the names would change which sky each one selects.
    for (uint32_t k = 0; k < std::size(SKY_TYPES); ++k) combo_add(1022, SKY_TYPES[k], k);
    if (environment_u* env = edit->environment) {
        combo_select_data(1022, env->get_sky_type());
        set_float(1000, env->get_fog_density_of(env->get_sky_type()));
    }
    set_check(1130, edit->show_minimap);
}

void editor_settings_dialog_t::on_select_end(int id)
{
    uint32_t value = 0;
    if (id == 1020 && combo_get_data(1020, &value)) {
        // The hour is stored first because apply_day_time takes no argument and works from the
        // editor's state.
        edit->day_hour = value;
        edit->apply_day_time();
    } else if (id == 1022 && combo_get_data(1022, &value) && edit->environment) {
        edit->environment->set_sky_type(value);
        // Fog density is kept per sky type, so the field is refilled for the new one. A density
        // typed for the previous type but not yet stored is replaced here.
        set_float(1000, edit->environment->get_fog_density_of(value));
    }
}

void editor_settings_dialog_t::on_button_a(int id)
{
    environment_u* env = edit->environment;
    uint32_t colour = 0;
    switch (id) {
    case 1050:
        if (pick_colour(edit->get_picker_colour(), &colour)) edit->set_picker_colour(colour);
        break;
    case 1053:
        // The diffuse and ambient colours belong to the current hour, so another hour keeps its
        // own. They are applied again only after a confirmed pick.
        if (pick_colour(edit->get_hour_diffuse(edit->day_hour), &colour)) {
            edit->set_hour_diffuse(edit->day_hour, colour);
            edit->apply_day_time();
        }
        break;
    case 1054:
        if (pick_colour(edit->get_hour_ambient(edit->day_hour), &colour)) {
            edit->set_hour_ambient(edit->day_hour, colour);
            edit->apply_day_time();
        }
        break;
    case 1055:
        if (env && pick_colour(env->get_fog_colour(env->get_sky_type()), &colour))
            env->set_fog_colour(env->get_sky_type(), colour);
        break;
    case 1051:
        // Reading the file can replace the values in use, so the day time is applied again
        // afterwards; writing it needs no such step.
        edit->read_sun_file();
        edit->apply_day_time();
        break;
    case 1052: edit->write_sun_file(); break;
    case 1056:
        if (env) env->write_fog_file();
        break;
    default: break;
    }
}

void editor_settings_dialog_t::on_store()
{
    // The minimap is handled before the environment test, so its check box works without an
    // environment too.
    edit->show_minimap = get_check(1130);
    edit->apply_minimap();
    environment_u* env = edit->environment;
    if (!env) return;
    float density = 0.0f;
    // Text that is not a complete finite number leaves the stored density as it was.
    if (get_float(1000, &density)) env->set_fog_density(chosen_sky_type(), density);
    env->set_fog_enabled(false);
}

// --- the numbers ----------------------------------------------------------------------------

namespace {

// The argument must have been a kdop_item_u pointer when it became untyped. It is narrowed to a
// road before make sees it, and when as_road answers null no dialog is made.
editor_dialog_t* make_signs(void* road)
{
    road_item_u* r = as_road(static_cast<kdop_item_u*>(road));
    return r ? make<signs_dialog_t, road_item_u>(r) : nullptr;
}

}  // namespace

// Has to run before the launcher is used, since an unbound number is refused. Openers pass a
// kdop_item_u for Signs, an array of two uint32_t for Select Stamp and the edit_ctrl_u for Find
// and Settings.
void editor_dialogs_bind()
{
    editor_dialog_bind(EDITOR_DIALOG_SIGNS, make_signs);
    editor_dialog_bind(EDITOR_DIALOG_FIND, make<find_dialog_t, edit_ctrl_u>);
    editor_dialog_bind(EDITOR_DIALOG_SELECT_STAMP, make<select_stamp_dialog_t, uint32_t>);
    editor_dialog_bind(EDITOR_DIALOG_SETTINGS, make<editor_settings_dialog_t, edit_ctrl_u>);
}

}  // namespace zelvo
