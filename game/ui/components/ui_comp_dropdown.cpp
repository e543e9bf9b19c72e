/*
 * Combines a check button and a child list into one control that opens, closes and remembers the
 * chosen entry. build() creates the button once, adopts a list from the children and can place it
 * under the button; it runs from ui_setup() and again from handler() when rebuild is set. Actions
 * of both parts arrive in action(), which toggles the list on a click and stores the entry on a
 * choice. The dropdown holds a reference to each part until destroy(), or until the list stops
 * being its child.
 */
#include "game/ui/components/ui_comp_dropdown.h"

#include <cmath>

#include "game/game_evalue.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

const uint8_t NO = 0;
// A change flag's bit for a change made through a member editor and not yet acted on.
constexpr uint8_t PENDING = 4;
// The notification that closes the list.
constexpr unsigned CLOSE_BITS = 8;

// Only pointers are compared, so item itself is not read. A null parent gives false.
bool is_child_of(c_item_t* parent, c_item_t* item)
{
    for (c_item_t* child = parent ? parent->first_child : nullptr; child; child = child->next_sibling)
        if (child == item) return true;
    return false;
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_dropdown_t, ui_group_t,
    ZX_EVALUE("list_management", list_management, game_ev_bool).defaults(&NO)
        .changes(ZX_EV_AT(list_management_changes)),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("%s"),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("%s"),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("%s"),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("%s"));
// clang-format on

ui_comp_dropdown_t::ui_comp_dropdown_t() : n_pml("%s"), s_pml("%s"), p_pml("%s"), d_pml("%s")
{
    fitting = 0;
}

ui_comp_dropdown_t::~ui_comp_dropdown_t() = default;

c_item_t* ui_comp_dropdown_t::create_drop_button()
{
    c_item_t* item = ui_spawn_ci("ui.comp.button");
    if (!item) return nullptr;
    ui_hold_t hold(item);
    ui_view_t* view = hold.view();
    if (view && (view->user_type_bits & UI_TYPE_BUTTON)) {
        ui_comp_button_t* button = static_cast<ui_comp_button_t*>(view);
        // The item is not initialised yet, so the markups are assigned directly, with an empty
        // text because nothing is chosen. Later updates go through set_button_look().
        button->n_pml = ui_list_format(n_pml.c_str(), "");
        button->s_pml = ui_list_format(s_pml.c_str(), "");
        button->p_pml = ui_list_format(p_pml.c_str(), "");
        button->d_pml = ui_list_format(d_pml.c_str(), "");
        button->button_type = UI_BUTTON_CHECK;
    }
    return item;
}

void ui_comp_dropdown_t::set_button_look(c_item_t* button, const char* text)
{
    ui_hold_t hold(button);
    ui_view_t* view = hold.view();
    if (!view) return;
    view->set_value("n_pml", ui_list_format(n_pml.c_str(), text, 1024).c_str());
    view->set_value("s_pml", ui_list_format(s_pml.c_str(), text, 1024).c_str());
    view->set_value("p_pml", ui_list_format(p_pml.c_str(), text, 1024).c_str());
    view->set_value("d_pml", ui_list_format(d_pml.c_str(), text, 1024).c_str());
    // Announced once, after all four markups are in place.
    view->changed(UI_CHANGED_TEXT);
}

// Blanks the button's text and lays the list out again; the stored selection is left alone.
void ui_comp_dropdown_t::refresh()
{
    if (drop_button) set_button_look(drop_button, "");
    ui_hold_t hold(list);
    if (ui_view_t* view = hold.view(); view && (view->user_type_bits & UI_TYPE_LIST))
        static_cast<ui_comp_list_t*>(view)->layout(false);
}

// set_open() does not touch the capture, so the click, the choice and the back control each call
// this after it.
void ui_comp_dropdown_t::capture(bool on)
{
    ui_hold_t window_hold(ui_view_window_item(this));
    if (ui_window_t* window = window_hold.window()) window->capture_events(own_item, on, false);
}

void ui_comp_dropdown_t::set_open(bool on)
{
    // Updated first, so that code reached from the calls below, and the caller afterwards, sees
    // the new state.
    open = on ? 1 : 0;
    if (drop_button) {
        ui_hold_t hold(drop_button);
        ui_view_t* view = hold.view();
        if (view && (view->user_type_bits & UI_TYPE_BUTTON)) static_cast<ui_comp_button_t*>(view)->set_pressed(on);
    }
    if (list) {
        ui_hold_t hold(list);
        if (ui_view_t* view = hold.view()) view->show(on);
    }
}

bool ui_comp_dropdown_t::set_selection(int index)
{
    if (!list) return false;
    ui_hold_t hold(list);
    ui_view_t* view = hold.view();
    if (!view || !(view->user_type_bits & UI_TYPE_LIST)) return false;
    // select_item() can report the choice back through action() while it runs. The flag lets the
    // button text and selection be updated there but keeps the choice from being passed on as if
    // the user had made it.
    quiet = 1;
    const bool answer = static_cast<ui_comp_list_t*>(view)->select_item(index, true);
    quiet = 0;
    return answer;
}

void ui_comp_dropdown_t::build()
{
    if (!button_made) {
        // Set before the attempt, so a button that could not be created is not tried again on
        // every build.
        button_made = 1;
        drop_button = create_drop_button();
        if (drop_button) {
            {
                // This hold ends with the block, before the item is initialised.
                ui_hold_t hold(drop_button);
                if (ui_view_t* view = hold.view()) {
                    view->coords = coords;
                    view->area = coords;
                    view->layer = layer;
                    view->pointer = pointer;
                    view->tooltip = tooltip;
                    view->set_value("name", "_drop button");
                }
            }
            ui_init_ci(drop_button);
            // The dropdown's own reference, given back in destroy().
            drop_button->add_ref();
            ui_hold_t window_hold(ui_view_window_item(this));
            if (ui_window_t* window = window_hold.window()) window->insert_view(drop_button, own_item);
            ui_hold_t hold(drop_button);
            if (ui_view_t* view = hold.view()) view->ui_setup();
        }
    }
    if (!list) {
        // The first child that is a list is taken and any further lists are ignored. The drop
        // button is passed over because it lacks the list type bit.
        for (c_item_t* child = own_item ? own_item->first_child : nullptr; child; child = child->next_sibling) {
            ui_hold_t hold(child);
            ui_view_t* view = hold.view();
            if (!view || !(view->user_type_bits & UI_TYPE_LIST)) continue;
            child->add_ref();
            list = child;
            break;
        }
        if (list) {
            // A newly adopted list starts hidden, and the dropdown is active only while it has
            // one.
            set_open(false);
            activate(true);
        } else {
            activate(false);
        }
    } else if (!is_child_of(own_item, list)) {
        // The list has left the dropdown, so its reference and the selection taken from it are
        // dropped. A replacement is looked for only in a later build, since this branch excludes
        // the search above.
        list->release();
        list = nullptr;
        has_selection = 0;
        selection = ui_list_entry_t();
        activate(false);
    }
    if (list_management && list) {
        ui_hold_t hold(list);
        if (ui_view_t* view = hold.view()) {
            // The list keeps its own height but takes the dropdown's width and hangs from its
            // bottom edge. For a dropdown from 100 to 300 with bottom 200 and a list 80 high, the
            // list gets left 100, right 300, top 200 and bottom 120.
            const float height = std::fabs(view->coords.top - view->coords.bottom);
            ui_rect_t rect;
            rect.left = coords.left;
            rect.right = coords.left + std::fabs(coords.right - coords.left);
            rect.top = coords.bottom;
            rect.bottom = coords.bottom - height;
            view->coords = rect;
            view->area = rect;
            view->changed(UI_CHANGED_COORDS | UI_CHANGED_AREA);
        }
    }
    // Cleared at the end, so a request raised during the build counts as met.
    rebuild = 0;
}

void ui_comp_dropdown_t::ui_setup()
{
    ui_group_t::ui_setup();
    build();
}

void ui_comp_dropdown_t::handler()
{
    ui_group_t::handler();
    if (list_management_changes & PENDING) {
        // The pending bit is turned into a build request, which the line below serves in the same
        // frame.
        list_management_changes = static_cast<uint8_t>(list_management_changes & ~PENDING);
        rebuild = 1;
    }
    if (rebuild) build();
}

void ui_comp_dropdown_t::handle_event(ui_event_t* event)
{
    // The back control is taken only while the list is open; when closed, the event goes to the
    // group unconsumed.
    if (open && (ui_get_ctrlcallback()(event) & UI_CONTROL_BACK)) {
        set_open(false);
        capture(false);
        event->consume();
    }
    ui_group_t::handle_event(event);
}

bool ui_comp_dropdown_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // These two types are passed on in the dropdown's name whatever their source, so they must be
    // tested before the source is examined.
    if (type == 7 || type == 8) return ui_view_t::action(this, type, param);
    c_item_t* source_item = source ? source->own_item : nullptr;
    if (list && source_item == list) {
        switch (static_cast<int>(type)) {
        case 20:
        case 21:
        case 23: ui_view_t::action(this, type, param); return true;
        case 22: {
            // For type 22 from the list, param points to a ui_list_action_t; the cast holds for
            // this type only.
            const ui_list_action_t* block = reinterpret_cast<const ui_list_action_t*>(param);
            has_selection = 1;
            // Starting from a fresh entry keeps fields of the previous choice from surviving, and
            // the mask asks get_item() for all of them.
            selection = ui_list_entry_t();
            selection.mask = UI_LIST_ALL;
            if (source->user_type_bits & UI_TYPE_LIST)
                static_cast<ui_comp_list_t*>(source)->get_item(static_cast<unsigned>(block->index), &selection);
            if (drop_button) set_button_look(drop_button, block->pml);
            if (open) {
                set_open(false);
                capture(false);
            }
            // Silent when the choice came from set_selection(); everything above has been done
            // either way.
            if (!quiet) ui_view_t::action(this, type, param);
            return true;
        }
        default: return true;
        }
    }
    if (drop_button && source_item == drop_button) {
        switch (static_cast<int>(type)) {
        case 0:
        case 1: ui_view_t::action(this, type, param); return true;
        case 2:
            // set_open() changes open, so the next line captures according to the new state: a
            // click on a closed dropdown sets open to 1 and starts the capture.
            set_open(!open);
            capture(open != 0);
            return true;
        // Other actions of the button count as handled and go no further, as with the list above.
        default: return true;
        }
    }
    // Actions of other children keep their original source.
    return ui_view_t::action(source, type, param);
}

void ui_comp_dropdown_t::notify(unsigned bits)
{
    ui_group_t::notify(bits);
    if (bits & CLOSE_BITS) set_open(false);
}

void ui_comp_dropdown_t::changed(unsigned bits)
{
    // The button covers the whole dropdown, so it follows each change of rectangle.
    if ((bits & UI_CHANGED_COORDS) && drop_button) {
        ui_hold_t hold(drop_button);
        if (ui_view_t* view = hold.view()) {
            view->coords = coords;
            view->area = coords;
            view->changed(UI_CHANGED_COORDS | UI_CHANGED_AREA);
        }
    }
    if (bits & UI_CHANGED_COORDS) rebuild = list_management;
    if (bits & UI_CHANGED_PUBLIC) rebuild = 1;
    if ((bits & UI_CHANGED_LAYER) && drop_button) {
        ui_hold_t window_hold(ui_view_window_item(this));
        // Once the button is in the window, its layer is changed through the window; build() could
        // write it directly because the button had not been inserted.
        if (ui_window_t* window = window_hold.window()) window->layer_change(drop_button, layer);
    }
    ui_view_t::changed(bits);
}

bool ui_comp_dropdown_t::public_component(c_item_t* child)
{
    // The drop button is an internal part, so it is refused before the group is asked.
    if (child && child == drop_button) return false;
    return ui_group_t::public_component(child);
}

int ui_comp_dropdown_t::destroy(int level)
{
    if (level == 0) {
        // Both references are released at level 0 only, and the pointers are cleared so that a
        // repeated call cannot release them twice.
        if (drop_button) drop_button->release();
        drop_button = nullptr;
        if (list) list->release();
        list = nullptr;
    }
    return entity_t::destroy(level);
}

}  // namespace zelvo
