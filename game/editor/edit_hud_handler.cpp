/*
 * Links the HUD window to the editor controller in both directions. Inward, handle() turns button
 * clicks, list choices and mouse events of the editing area into calls on the controller, which
 * editor() looks up anew for the purpose. Outward, the show_ methods and set_status_text write
 * editor state back into the views. The lists must be filled by on_wcreate before a value can be
 * selected in them, because select_value searches the entries that fill_list stored. The help
 * window's handler at the end is independent and deals with closing its own window.
 */
#include "game/editor/edit_hud_handler.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "game/editor/edit_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/ui/components/ui_comp_dropdown.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// A list's selection changed (ui_list_action_t parameter).
constexpr int ACTION_LIST_SELECTED = 22;
// Serves as both the scan limit in edit_hud_strip_quotes and the size of the buffer in
// set_status_text. The header promises callers the same 256 bytes, so these have to change
// together.
constexpr unsigned STATUS_SIZE = 256;

// Null when the current controller is of another class, so callers test the result before using
// it.
edit_ctrl_u* editor()
{
    return dynamic_cast<edit_ctrl_u*>(current_controller());
}

bool is_view_id(const ui_view_t* source, int id)
{
    return source && static_cast<int>(source->id) == id;
}

}  // namespace

// List order differs from value order: Height sits at index 6 but has the value 9. The value is
// what handle() passes to set_tool, so entries can be reordered freely while their values must
// stay as they are.
const edit_hud_entry_t EDIT_HUD_TOOL_ENTRIES[14] = {
    {"None", 0},         {"New Item", 1},  {"Move Item", 2}, {"Delete", 3},   {"Item Properties", 4},
    {"Node Properties", 5}, {"Height", 9}, {"Place Start", 6}, {"Rotate X", 10}, {"Rotate Y", 11},
    {"Rotate Z", 12},    {"Import", 7},    {"Brush", 8},     {"Sign Add", 13},
};

const edit_hud_entry_t EDIT_HUD_PLACE_TYPE_ENTRIES[11] = {
    {"Road", 2},     {"Prefab", 3}, {"Buildings", 1}, {"Model", 4},        {"Mission point", 5}, {"Services point", 6},
    {"Cut plane", 7}, {"Mover", 8}, {"City", 11},     {"Quest point", 13}, {"No Weather", 10},
};

// Values are centimetres; handle() multiplies them by 0.01 to get metres, so 200 becomes a step of
// 2 m.
const edit_hud_entry_t EDIT_HUD_GRID_STEP_ENTRIES[7] = {
    {"10 cm", 10},   {"100 cm", 100},   {"200 cm", 200},   {"500 cm", 500},
    {"1000 cm", 1000}, {"2000 cm", 2000}, {"5000 cm", 5000},
};

void edit_hud_strip_quotes(const char* text, char* out)
{
    unsigned kept = 0;
    // The limit counts characters read, not kept. At most 255 are read, so the terminator still
    // fits in 256 bytes even if nothing is dropped. A null text ends the loop at once and gives an
    // empty string.
    for (unsigned i = 0; text && text[i] && i < STATUS_SIZE - 1; ++i) {
        // Plain char may be signed, in which case bytes such as 0x91 would be negative and miss
        // the comparisons below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\'' || c == '`' || (c >= 0x91 && c <= 0x94) || c == 0xB4) continue;
        out[kept++] = static_cast<char>(c);
    }
    out[kept] = '\0';
}

// Gives null for a null item and for an entity of another class. The lock lasts for the lookup
// alone, so the returned pointer does not itself hold the item.
ui_handler_editor_hud_t* edit_hud_handler_of(c_item_t* handler_item)
{
    if (!handler_item) return nullptr;
    c_item_lock_t lock(handler_item);
    return dynamic_cast<ui_handler_editor_hud_t*>(ui_entity_of(lock.get_data()));
}

ui_handler_editor_hud_t::ui_handler_editor_hud_t() = default;

ui_handler_editor_hud_t::~ui_handler_editor_hud_t() = default;

const char* ui_handler_editor_hud_t::get_class_name() const
{
    return "ui.handler.editor.hud";
}

void ui_handler_editor_hud_t::on_wcreate()
{
    ui_menu_handler_t::on_wcreate();
    fill_list(EDIT_HUD_TOOLS, EDIT_HUD_TOOL_ENTRIES, std::size(EDIT_HUD_TOOL_ENTRIES));
    fill_list(EDIT_HUD_PLACE_TYPES, EDIT_HUD_PLACE_TYPE_ENTRIES, std::size(EDIT_HUD_PLACE_TYPE_ENTRIES));
    fill_list(EDIT_HUD_GRID_STEPS, EDIT_HUD_GRID_STEP_ENTRIES, std::size(EDIT_HUD_GRID_STEP_ENTRIES));
}

// The controller's flush_labels queues the icons and labels that draw_icons laid out earlier,
// which puts them into the HUD's drawing. With another controller current, just the menu handler's
// part runs.
void ui_handler_editor_hud_t::pre_wdraw()
{
    ui_menu_handler_t::pre_wdraw();
    if (edit_ctrl_u* world = editor()) world->flush_labels();
}

bool ui_handler_editor_hud_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    edit_ctrl_u* world = editor();
    if (!world || !source) return false;
    const int id = static_cast<int>(source->id);
    // Switching on the plain int lets the bare action numbers 2 and 22 stand beside the named
    // actions.
    switch (static_cast<int>(type)) {
    case 2:
        switch (id) {
        case EDIT_HUD_NEW: world->new_map(); break;
        case EDIT_HUD_OPEN: world->ask_save_and_open(nullptr); break;
        case EDIT_HUD_SAVE: world->save_map_file(nullptr, false); break;
        case EDIT_HUD_SAVE_AS: world->save_map_file(nullptr, true); break;
        case EDIT_HUD_TEMPLATE: world->edit_template(false); break;
        case EDIT_HUD_PREVIEW: world->preview_map(); break;
        case EDIT_HUD_QUIT: world->quit_editor(); break;
        case EDIT_HUD_SETTINGS: world->open_settings_dialog(); break;
        default: break;
        }
        break;
    case UI_ACTION_MOUSE_PRESSED:
        if (id != EDIT_HUD_AREA || !param) break;
        // The flag keeps a further press during a drag from capturing again; that press still
        // reaches on_mouse_down.
        if (!capturing) {
            ui_held_window_t window(window_item());
            if (ui_window_t* w = window.get()) w->capture_events(source->own_item, true, true);
            capturing = true;
        }
        world->on_mouse_down(param->mouse.buttons, param->mouse.extra);
        break;
    case UI_ACTION_MOUSE_RELEASED:
        if (id != EDIT_HUD_AREA || !param) break;
        if (capturing) {
            ui_held_window_t window(window_item());
            if (ui_window_t* w = window.get()) w->capture_events(source->own_item, false, true);
            capturing = false;
        }
        world->on_mouse_up(param->mouse.buttons);
        break;
    case UI_ACTION_MOUSE_MOVED: {
        if (id != EDIT_HUD_AREA || !param) break;
        int w = 0, h = 0;
        ui_get_reference_mode(&w, &h);
        if (w <= 0 || h <= 0) break;
        // Maps reference units to -1..1 around the centre. At a width of 1024, x = 0 gives -1, 512
        // gives 0 and 1024 gives 1. The size check above keeps the division from meeting zero.
        const float sx = (param->mouse.x - float(w) / 2.0f) * 2.0f / float(w);
        // The UI's y grows upwards, the view coordinates' downwards (edit_cameras.h).
        const float sy = (float(h) / 2.0f - param->mouse.y) * 2.0f / float(h);
        // Filled in by on_pointer_move with the position to show; the zeros keep the display
        // defined if it is left unwritten.
        vec3_t point(0.0f, 0.0f, 0.0f);
        world->on_pointer_move(&point, sx, sy);
        show_cursor_position(point.x, point.y, point.z, world->tool == EDIT_TOOL_HEIGHT);
        break;
    }
    case ACTION_LIST_SELECTED: {
        if (!param) break;
        // The cast relies on action 22 carrying a ui_list_action_t; its data is the value stored
        // by fill_list, not the entry's index.
        const uint32_t value = reinterpret_cast<const ui_list_action_t*>(param)->data;
        if (id == EDIT_HUD_TOOLS) world->set_tool(value);
        else if (id == EDIT_HUD_PLACE_TYPES) world->set_place_type(static_cast<int32_t>(value));
        else if (id == EDIT_HUD_GRID_STEPS) world->set_move_step(float(value) * 0.01f);
        break;
    }
    default: break;
    }
    return false;
}

void ui_handler_editor_hud_t::show_cursor_position(float x, float y, float z, bool height_mode)
{
    // Even the largest float prints in 43 characters with two decimals, so two of them and the
    // brackets fit.
    char text[256];
    if (height_mode) std::snprintf(text, sizeof text, "Height : [ %0.2f ] ", double(y));
    else std::snprintf(text, sizeof text, "[ %0.2f, %0.2f ] ", double(x), double(z));
    set_view_text(EDIT_HUD_CURSOR, text);
}

void ui_handler_editor_hud_t::show_tool(uint32_t tool)
{
    select_value(EDIT_HUD_TOOLS, tool);
}

void ui_handler_editor_hud_t::show_place_type(int32_t type)
{
    select_value(EDIT_HUD_PLACE_TYPES, static_cast<uint32_t>(type));
}

void ui_handler_editor_hud_t::show_move_step(float step)
{
    // Rounding undoes float error, since the lists are matched by exact integer: a step of 0.1 m
    // must come out as 10, not as a neighbouring fraction cut to 9.
    const float centimetres = std::round(step * 100.0f);
    // Written as a negated range so that NaN fails it too. Converting a value outside the range of
    // uint32_t would be undefined.
    if (!(centimetres >= 0.0f && centimetres < 4294967296.0f)) return;
    select_value(EDIT_HUD_GRID_STEPS, static_cast<uint32_t>(centimetres));
}

void ui_handler_editor_hud_t::set_status_text(const char* text)
{
    char shown[STATUS_SIZE];
    edit_hud_strip_quotes(text, shown);
    set_view_text(EDIT_HUD_STATUS, shown);
}

void ui_handler_editor_hud_t::fill_list(int id, const edit_hud_entry_t* entries, unsigned count)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    ui_comp_dropdown_t* dropdown = dynamic_cast<ui_comp_dropdown_t*>(view.get());
    if (!dropdown) {
        error("[editor] The HUD has no list %d.", id);
        return;
    }
    // The entries go into the dropdown's inner list, which may not exist yet at this point, so it
    // is built before it is locked.
    if (!dropdown->list) dropdown->build();
    c_item_lock_t lock(dropdown->list);
    entity_t* entity = ui_entity_of(lock.get_data());
    // The type bit vouches for the unchecked static_cast that follows.
    if (!entity || !(entity->user_type_bits & UI_TYPE_LIST)) {
        error("[editor] The HUD's list %d has no entries list.", id);
        return;
    }
    ui_comp_list_t* list = static_cast<ui_comp_list_t*>(entity);
    if (list->entry_count() != 0) return;
    for (unsigned i = 0; i < count; ++i) {
        ui_list_entry_t entry;
        entry.pml = entries[i].text;
        entry.text = entries[i].text;
        entry.data = entries[i].value;
        // Marks which fields of the entry are set; data has to be among them, or select_value
        // could not find the entry later.
        entry.mask = UI_LIST_PML | UI_LIST_TEXT | UI_LIST_DATA;
        list->insert_item(entry, i);
    }
}

// Walks the entries for the first one whose data equals value and selects it by index.
// show_tool(9), for instance, ends in set_selection(6). Without a match the selection stays as it
// was.
void ui_handler_editor_hud_t::select_value(int id, uint32_t value)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    ui_comp_dropdown_t* dropdown = dynamic_cast<ui_comp_dropdown_t*>(view.get());
    if (!dropdown) return;
    c_item_lock_t lock(dropdown->list);
    entity_t* entity = ui_entity_of(lock.get_data());
    if (!entity || !(entity->user_type_bits & UI_TYPE_LIST)) return;
    ui_comp_list_t* list = static_cast<ui_comp_list_t*>(entity);
    for (unsigned i = 0; i < list->entry_count(); ++i) {
        ui_list_entry_t entry;
        // Asks get_item for the data field alone, as the texts are not needed for the comparison.
        entry.mask = UI_LIST_DATA;
        if (list->get_item(i, &entry) && entry.data == value) {
            dropdown->set_selection(static_cast<int>(i));
            return;
        }
    }
}

void ui_handler_editor_hud_t::set_view_text(int id, const char* text)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    view.set_member("value", text);
}

ui_handler_editor_help_t::ui_handler_editor_help_t() = default;

ui_handler_editor_help_t::~ui_handler_editor_help_t() = default;

const char* ui_handler_editor_help_t::get_class_name() const
{
    return "ui.handler.editor.help";
}

bool ui_handler_editor_help_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    const bool is_escape = type == UI_ACTION_KEY_PRESSED && param && param->key.code == UI_KEY_ESCAPE;
    // The number 100 is also the HUD's cursor view, which does not clash because that id belongs
    // to the other handler's window.
    const bool is_close = static_cast<int>(type) == 2 && is_view_id(source, EDIT_HELP_CLOSE);
    if (is_escape || is_close) {
        // Returns straight after the removal, so the menu handler does not see the event that
        // closed the window.
        ui_wremove(window_item());
        return false;
    }
    return ui_menu_handler_t::handle(source, type, param);
}

}  // namespace zelvo
