/*
 * Shows a stretch of the entries on a reusable set of buttons and turns what happens on those
 * buttons into entry actions. layout is the centre: it derives rows and columns from the view's
 * size, makes missing buttons and gives visible button i the entry first + i. Member edits that
 * mark a change flag wait for handler to act on them, while scroll_to and changed lay out at once.
 * action goes the other way, from a button's id back to its entry and from the slider's value to a
 * row for scroll_to. Until the list stands in a window, layout makes no group and no buttons.
 */
#include "game/ui/components/ui_comp_list.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/game_evalue.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_find_view.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "zxcore/collections/bmem_manager.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The evalue table below takes the defaults of its bool and real members by address, so these
// values have to be objects that outlive it, not literals.
const uint8_t NO = 0;
const float DEFAULT_HEIGHT = 32.0f;
const float DEFAULT_WIDTH = 32.0f;
const float NO_GAP = 0.0f;
constexpr unsigned GRANULE = 8;
constexpr unsigned NODES_PER_CHUNK = 4;
// A change flag's bit for a change made through a member editor and not yet acted on.
constexpr uint8_t PENDING = 4;

// The item buttons' nodes of every list; the list sets its element size to its own nodes'.
bmem_manager_t& node_pool()
{
    // Built on first use, so the pool is there for the first list whatever the order in which
    // static objects are set up.
    static bmem_manager_t pool;
    return pool;
}

float height_of(const ui_rect_t& r)
{
    // Tops lie above bottoms here (rows go down by subtracting), but the absolute value gives the
    // same height for either order.
    return std::fabs(r.top - r.bottom);
}

float width_of(const ui_rect_t& r)
{
    return std::fabs(r.right - r.left);
}

// How many items of size fit into extent with gap between them.
unsigned fitting_count(float extent, float size, float gap)
{
    // n items take n x size + (n - 1) x gap, hence the one item taken off first and added back.
    // Extent 100, size 32, gap 2: 68 / 34 = 2, plus 1 gives 3, and 3 x 32 + 2 x 2 is exactly 100.
    // The early return also keeps a negative quotient from being converted to unsigned.
    if (extent < size) return 0;
    return static_cast<unsigned>((extent - size) / (gap + size)) + 1;
}

}  // namespace

dstring_t ui_list_format(const char* format, const char* text, unsigned size)
{
    std::string out;
    bool is_replaced = false;
    // One pass over the format only: the inserted text is not scanned, so "50%% %s" with the text
    // "a%%b" gives "50% a%%b". A "%" at the very end sees the terminating NUL as p[1] and is
    // copied as it stands.
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !is_replaced) {
            out += text ? text : "";
            is_replaced = true;
            ++p;
        } else {
            out += *p;
        }
    }
    // The cut applies to the finished result and counts bytes. A size of 0 means no cut, a size of
    // 1 leaves the empty string.
    if (size > 0 && out.size() > size - 1) out.resize(size - 1);
    return dstring_t(out.c_str(), static_cast<unsigned>(out.size()));
}

// clang-format off
ZX_EVALUE_TABLE(ui_comp_list_t, ui_group_t,
    ZX_EVALUE_DYNAMIC("item_data", item_data, data_count, GRANULE, game_ev_unsigned),
    ZX_EVALUE_DYNAMIC("item_text", item_text, text_count, GRANULE, game_ev_dstring).defaults(""),
    ZX_EVALUE_DYNAMIC("item_active", item_active, active_count, GRANULE, game_ev_bool)
        .changes(ZX_EV_AT(items_changed)),
    ZX_EVALUE_DYNAMIC("item_pml", item_pml, pml_count, GRANULE, game_ev_dstring).defaults("")
        .changes(ZX_EV_AT(items_changed)),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("%s").changes(ZX_EV_AT(items_changed)),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("%s").changes(ZX_EV_AT(items_changed)),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("%s").changes(ZX_EV_AT(items_changed)),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("%s").changes(ZX_EV_AT(items_changed)),
    ZX_EVALUE("item_gap", item_gap, game_ev_real).defaults(&NO_GAP).changes(ZX_EV_AT(size_changed)),
    ZX_EVALUE("item_width", item_width, game_ev_real).defaults(&DEFAULT_WIDTH).changes(ZX_EV_AT(size_changed)),
    ZX_EVALUE("item_height", item_height, game_ev_real).defaults(&DEFAULT_HEIGHT).changes(ZX_EV_AT(size_changed)),
    ZX_EVALUE("slider_management", slider_management, game_ev_bool).defaults(&NO)
        .changes(ZX_EV_AT(scroll_changed)),
    ZX_EVALUE("multi_column", multi_column, game_ev_bool).defaults(&NO).changes(ZX_EV_AT(size_changed)),
    ZX_EVALUE("fitting", fitting, game_ev_bool).defaults(&NO).changes(ZX_EV_AT(fitting_changes))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_list_t::ui_comp_list_t() : n_pml("%s"), s_pml("%s"), p_pml("%s"), d_pml("%s")
{
    // Added to the bits set by the base constructors, so the list still counts as whatever kind
    // they declared.
    user_type_bits |= UI_TYPE_LIST;
    buttons.init_mm(NODES_PER_CHUNK, &node_pool());
    set_name("ui.comp.list");
}

// The references on the slider, the group and the buttons are not given back here but in destroy
// at level 0.
ui_comp_list_t::~ui_comp_list_t() = default;

bool ui_comp_list_t::is_item_button(c_item_t* item) const
{
    // Null is ruled out first, so an action whose source has no item is never taken for one of a
    // button.
    return item && buttons.find_ptr(item) != nullptr;
}

bool ui_comp_list_t::edit_insert(const char* name, unsigned position)
{
    // The table is edited through its evalue row, found by member name. False means that there is
    // no such row or that the row could not insert.
    evalue_def_t* row = get_evalue_def(name);
    return row && row->insert(this, row, position, 1);
}

void ui_comp_list_t::edit_remove(const char* name, unsigned index)
{
    evalue_def_t* row = get_evalue_def(name);
    if (row) row->remove(this, row, index, 1);
}

void ui_comp_list_t::send_entry(ui_action_type type, int index)
{
    // The block borrows the strings of the entry tables, so its pointers hold only while the entry
    // stays in place and unchanged. An index outside the list is still sent, with empty strings
    // and data 0.
    ui_list_action_t block = {"", "", 0, index};
    if (index >= 0 && static_cast<unsigned>(index) < pml_count) {
        block.pml = item_pml[index].c_str();
        // pml_count decides how many entries there are; the other tables have counts of their own
        // and may be shorter, so each is checked before it is read.
        if (static_cast<unsigned>(index) < text_count) block.text = item_text[index].c_str();
        if (static_cast<unsigned>(index) < data_count) block.data = item_data[index];
    }
    ui_view_t::action(this, type, reinterpret_cast<ui_act_param_t*>(&block));
}

c_item_t* ui_comp_list_t::create_item()
{
    c_item_t* item = ui_spawn_ci("ui.comp.button");
    if (!item) return nullptr;
    ui_hold_t hold(item);
    ui_view_t* view = hold.view();
    // An item that is not a button is returned as it is, without looks. layout works on such an
    // item through the plain view and skips only the pressed state.
    if (!view || !(view->user_type_bits & UI_TYPE_BUTTON)) return item;
    ui_comp_button_t* button = static_cast<ui_comp_button_t*>(view);
    button->n_pml = ui_list_format(n_pml.c_str(), "");
    button->s_pml = ui_list_format(s_pml.c_str(), "");
    button->p_pml = ui_list_format(p_pml.c_str(), "");
    button->d_pml = ui_list_format(d_pml.c_str(), "");
    return item;
}

void ui_comp_list_t::set_item_text(c_item_t* item, const char* text)
{
    ui_hold_t hold(item);
    entity_t* entity = hold.entity();
    if (!entity) return;
    // Set by member name rather than through the button class, so an override of create_item may
    // supply another kind of entity that has these four members.
    entity->set_value("n_pml", ui_list_format(n_pml.c_str(), text).c_str());
    entity->set_value("s_pml", ui_list_format(s_pml.c_str(), text).c_str());
    entity->set_value("p_pml", ui_list_format(p_pml.c_str(), text).c_str());
    entity->set_value("d_pml", ui_list_format(d_pml.c_str(), text).c_str());
}

void ui_comp_list_t::clear_items()
{
    // The buttons themselves stay in the list for reuse; the next layout finds no entries and
    // hides them. Neither a deselection nor a loss of focus is reported.
    rows = 0;
    for (vptrlist_node_t* node = buttons.get_head(); node; node = node->next) {
        ui_hold_t hold(static_cast<c_item_t*>(node->value));
        if (entity_t* entity = hold.entity()) {
            for (const char* name : {"n_pml", "s_pml", "p_pml", "d_pml"}) entity->set_value(name, "");
        }
    }
    first = -1;
    selected = -1;
    focused_entry = -1;
    for (const char* name : {"item_pml", "item_active", "item_text", "item_data"}) {
        evalue_def_t* row = get_evalue_def(name);
        // The row gives the place of its count as a byte offset from the object, which lets one
        // loop read four different count members. Each table is emptied by its own count, since
        // the counts may differ.
        const uint32_t count = *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + row->count_offset);
        if (count > 0) row->remove(this, row, 0, count);
    }
}

unsigned ui_comp_list_t::insert_item(const ui_list_entry_t& entry, unsigned position)
{
    // A position past the end appends.
    if (position > pml_count) position = pml_count;
    if (!edit_insert("item_pml", position) || !edit_insert("item_active", position) ||
        !edit_insert("item_text", position) || !edit_insert("item_data", position)) {
        error("insert_item: no room for the entry");
        return position;
    }
    // A field missing from the mask gets a definite value: empty strings, active, data 0.
    set_value("item_pml", static_cast<int>(position), (entry.mask & UI_LIST_PML) ? entry.pml.c_str() : "");
    set_value("item_active", static_cast<int>(position),
              (entry.mask & UI_LIST_ACTIVE) ? (entry.active ? "true" : "false") : "true");
    set_value("item_text", static_cast<int>(position), (entry.mask & UI_LIST_TEXT) ? entry.text.c_str() : "");
    // set_value takes text, so the number goes through decimal; the largest, 4294967295, needs 11
    // bytes with its NUL.
    char data[16];
    std::snprintf(data, sizeof data, "%u", (entry.mask & UI_LIST_DATA) ? entry.data : 0u);
    set_value("item_data", static_cast<int>(position), data);
    return position;
}

bool ui_comp_list_t::remove_item(unsigned index, bool notify)
{
    if (index >= pml_count) return false;
    for (const char* name : {"item_pml", "item_active", "item_text", "item_data"}) edit_remove(name, index);
    if (focused_entry == static_cast<int>(index)) focused_entry = -1;
    // The counts are already those after the removal. Removing selected entry 2 of 5 selects 2
    // again, the entry that moved up; removing selected entry 4 of 5 finds index 4 equal to the
    // new count and selects 3. With nothing left, nothing is selected.
    int reselect = -1;
    if (selected == static_cast<int>(index)) {
        selected = -1;
        if (index < pml_count)
            reselect = static_cast<int>(index);
        else if (pml_count > 0)
            reselect = static_cast<int>(index) - 1;
    } else if (selected > static_cast<int>(index)) {
        // The selected entry itself moved up one place: a selection of 5 becomes 4 when entry 2
        // goes.
        --selected;
    }
    if (pml_count > 0) {
        scroll_to(first < 0 ? 0u : static_cast<unsigned>(first));
        if (reselect >= 0) select_item(reselect, notify);
    } else {
        first = -1;
    }
    return true;
}

bool ui_comp_list_t::select_item(int index, bool notify)
{
    if (index == -1) {
        // Reported while selected still names the old entry, and whatever notify says. The layout
        // that follows releases the button, since no entry equals -1.
        if (selected >= 0) send_entry(UI_ACTION_ENTRY_DESELECTED, selected);
        selected = -1;
        layout(false);
        return true;
    }
    if (index < 0 || static_cast<unsigned>(index) >= pml_count) {
        error("select_item: invalid index");
        return false;
    }
    // A size change still waiting for handler would leave rows and columns stale for the
    // visibility test below. It is applied now and its bit cleared, so handler does not repeat the
    // work.
    if (size_changed & PENDING) {
        size_changed = static_cast<uint8_t>(size_changed & ~PENDING);
        layout(true);
    }
    // -1 means that no layout has yet found room for a row.
    if (first == -1) layout(true);
    if (index < first || index >= first + static_cast<int>(rows * columns)) scroll_to(static_cast<unsigned>(index));
    c_item_t* item = nullptr;
    {
        ui_hold_t group_hold(group_item);
        // Buttons are found by the id the last layout gave them, 100007 for entry 7, so the entry
        // must have been scrolled into view before. The hold on the group ends with this block,
        // before a click can run any handler.
        item = ui_find_view(group_hold.group(), static_cast<int>(UI_LIST_ITEM_ID) + index, false);
    }
    if (item) {
        ui_hold_t hold(item);
        ui_view_t* view = hold.view();
        if (view && (view->user_type_bits & UI_TYPE_BUTTON)) {
            ui_comp_button_t* button = static_cast<ui_comp_button_t*>(view);
            if (notify)
                button->click();
            else
                button->set_pressed(true);
        }
    }
    // Set even when no button was found, for instance with no room for a row; layout presses the
    // right button once the entry comes into view.
    selected = index;
    return true;
}

bool ui_comp_list_t::scroll_to(unsigned index)
{
    if (index >= pml_count) return false;
    if (static_cast<int>(index) == first) return true;
    // The buttons are about to show other entries, so the focus is reported as lost first.
    // focused_entry is cleared before the call, so a handler that scrolls again does not cause a
    // second report.
    if (focused_entry >= 0) {
        const int was = focused_entry;
        focused_entry = -1;
        send_entry(UI_ACTION_ENTRY_UNFOCUSED, was);
    }
    const unsigned visible = rows * columns;
    // The row of index becomes the top row, except near the end, where the last page stays full.
    // With 4 rows, 3 columns and 20 entries, index 17 gives start 15 and 2 rows left, so first =
    // 15 - 2 x 3 = 9. If everything fits, the list starts at 0.
    if (pml_count > visible && columns > 0) {
        const unsigned start = index - index % columns;
        const unsigned left = (pml_count - start + columns - 1) / columns;
        const unsigned kept = rows < left ? rows : left;
        first = static_cast<int>(start) - static_cast<int>((rows - kept) * columns);
        if (first < 0) first = 0;
    } else {
        first = 0;
    }
    layout(false);
    return true;
}

bool ui_comp_list_t::get_item(unsigned index, ui_list_entry_t* entry)
{
    if (!entry || index >= pml_count) return false;
    // The mask is input here: fields not asked for, and fields whose table is too short, keep what
    // the record held.
    if (entry->mask & UI_LIST_PML) entry->pml = item_pml[index];
    if ((entry->mask & UI_LIST_ACTIVE) && index < active_count) entry->active = item_active[index] != 0;
    if ((entry->mask & UI_LIST_TEXT) && index < text_count) entry->text = item_text[index];
    if ((entry->mask & UI_LIST_DATA) && index < data_count) entry->data = item_data[index];
    return true;
}

void ui_comp_list_t::place_button(ui_view_t* button, unsigned i)
{
    // i counts places in the visible grid, not entries. With 2 columns, gap 4, width 32, height 20
    // and the list's left at 10 and top at 200, place 3 is column 1, row 1: left 46, right 78, top
    // 176, bottom 156.
    const unsigned c = columns > 0 ? i % columns : 0;
    const unsigned r = columns > 0 ? i / columns : i;
    ui_rect_t rect = coords;
    // In a single column the button keeps the list's left and right edges, and item_width has no
    // effect.
    if (multi_column) {
        rect.left = coords.left + static_cast<float>(c) * (item_gap + item_width);
        rect.right = rect.left + item_width;
    }
    rect.top = coords.top - static_cast<float>(r) * (item_gap + item_height);
    rect.bottom = rect.top - item_height;
    button->coords = rect;
    button->area = rect;
    button->changed(UI_CHANGED_COORDS | UI_CHANGED_AREA);
}

void ui_comp_list_t::layout(bool refresh)
{
    c_item_t* window_item = ui_view_window_item(this);
    ui_hold_t window_hold(window_item);
    ui_window_t* window = window_hold.window();
    // The group is inserted into the window, so its making waits for the first layout that finds
    // one, and happens once.
    if (!group_item && window) {
        c_item_t* item = ui_spawn_ci("ui.comp.group");
        if (item) {
            {
                ui_hold_t hold(item);
                if (ui_view_t* view = hold.view()) {
                    view->coords = coords;
                    view->set_value("name", "_list group");
                }
            }
            ui_init_ci(item);
            // The list's own reference, given back in destroy.
            item->add_ref();
            group_item = item;
            window->insert_view(item, own_item);
            ui_hold_t hold(item);
            if (ui_view_t* view = hold.view()) view->ui_setup();
        }
    }

    // No room for a row or a column sets first to -1, which hides every button below; when room
    // returns, the list starts again at entry 0.
    rows = fitting_count(height_of(coords), item_height, item_gap);
    if (rows == 0)
        first = -1;
    else if (first == -1)
        first = 0;
    if (multi_column) {
        columns = fitting_count(width_of(coords), item_width, item_gap);
        if (columns == 0) first = -1;
    } else {
        columns = 1;
    }

    const unsigned visible = rows * columns;
    // At least one button is made even when none fits. Buttons are only ever added here, so a
    // smaller grid leaves the surplus hidden for later.
    const unsigned wanted = visible > 0 ? visible : 1;
    while (group_item && window && buttons.get_count() < wanted) {
        c_item_t* item = create_item();
        // The layout goes on with the buttons there are; a later one tries again for the rest.
        if (!item) break;
        {
            ui_hold_t hold(item);
            ui_view_t* view = hold.view();
            if (view) {
                view->set_value("button_type", "2");
                view->layer = layer;
                view->set_value("name", "_list item");
            }
        }
        ui_init_ci(item);
        item->add_ref();
        window->insert_view(item, group_item);
        ui_hold_t hold(item);
        ui_view_t* view = hold.view();
        if (view) {
            view->ui_setup();
            // Hidden until the loop below gives it an entry.
            view->show(false);
        }
        buttons.append(item);
        // A new button is placed at once, because the loop below places buttons only on a refresh
        // and this layout may be one without.
        if (view) place_button(view, buttons.get_count() - 1);
    }

    unsigned i = 0;
    for (vptrlist_node_t* node = buttons.get_head(); node; node = node->next, ++i) {
        c_item_t* item = static_cast<c_item_t*>(node->value);
        ui_hold_t hold(item);
        ui_view_t* view = hold.view();
        if (!view) continue;
        // With first at -1 this sum wraps, and place 1 would come out as entry 0, so the test of
        // first >= 0 has to stand beside the range check.
        const unsigned entry = static_cast<unsigned>(first) + i;
        if (first >= 0 && i < visible && entry < pml_count) {
            if (refresh) place_button(view, i);
            // Renewed on every layout, since scrolling gives the button another entry; select_item
            // searches by this id and action computes the entry from it.
            view->id = UI_LIST_ITEM_ID + entry;
            set_item_text(item, item_pml[entry].c_str());
            if (view->user_type_bits & UI_TYPE_BUTTON)
                static_cast<ui_comp_button_t*>(view)->set_pressed(static_cast<int>(entry) == selected);
            // An entry beyond the end of the active table counts as active.
            view->activate(entry < active_count ? item_active[entry] != 0 : true);
            view->show(true);
        } else {
            view->show(false);
        }
    }

    if (slider_item) {
        ui_hold_t hold(slider_item);
        ui_view_t* view = hold.view();
        if (view && (view->user_type_bits & UI_TYPE_SLIDER)) {
            ui_comp_slider_t* slider = static_cast<ui_comp_slider_t*>(view);
            if (rows > 0 && columns > 0 && visible < pml_count) {
                slider->activate(true);
                // The highest value is the number of rows less those visible, computed signed
                // because 1 - rows is negative or zero. 4 rows, 3 columns and 20 entries: (-9 +
                // 19) / 3 = 3, that is 7 rows less 4.
                slider->max = static_cast<int32_t>(((1 - static_cast<int>(rows)) * static_cast<int>(columns) +
                                                    static_cast<int>(pml_count) - 1) /
                                                   static_cast<int>(columns));
                slider->set_value(first / static_cast<int>(columns), false);
            } else {
                slider->activate(false);
                slider->max = 1;
                slider->set_value(0, false);
            }
        }
    }
    // handler compares this with the present count to decide whether the buttons need placing
    // again.
    laid_out_count = pml_count;
}

void ui_comp_list_t::update_scroll_bar()
{
    bool is_child = false;
    // Only direct children count. The reference held on the slider keeps its item alive after it
    // has left the list, so the comparison by pointer stays valid.
    for (c_item_t* child = own_item ? own_item->first_child : nullptr; child && slider_item; child = child->next_sibling)
        if (child == slider_item) is_child = true;
    if (slider_item && !is_child) {
        slider_item->release();
        slider_item = nullptr;
    }
    if (!slider_item && own_item) {
        // The first slider among the children is taken and referenced; further ones are ignored.
        for (c_item_t* child = own_item->first_child; child; child = child->next_sibling) {
            ui_hold_t hold(child);
            ui_view_t* view = hold.view();
            if (!view || !(view->user_type_bits & UI_TYPE_SLIDER)) continue;
            child->add_ref();
            slider_item = child;
            static_cast<ui_comp_slider_t*>(view)->action_on_drag = 1;
            break;
        }
        // Earlier layouts had no slider to set, so another one gives it its range and value.
        if (slider_item) layout(false);
    }
    // A managed slider takes the list's height and moves to the list's bottom right corner;
    // otherwise it stays where its own coordinates put it.
    if (slider_item && slider_management) {
        ui_hold_t hold(slider_item);
        if (ui_view_t* view = hold.view()) {
            view->coords.top = view->coords.bottom + height_of(coords);
            view->changed(UI_CHANGED_COORDS);
            view->move_to(coords.right, coords.bottom);
        }
    }
    update_slider = 0;
}

void ui_comp_list_t::handler()
{
    // Each bit is cleared before the work, so a change marked during a layout is kept for the next
    // call. The scroll bar comes last, when rows and columns are up to date.
    if (scroll_changed & PENDING) {
        scroll_changed = static_cast<uint8_t>(scroll_changed & ~PENDING);
        update_slider = 1;
    }
    if (size_changed & PENDING) {
        size_changed = static_cast<uint8_t>(size_changed & ~PENDING);
        layout(true);
    }
    if (items_changed & PENDING) {
        items_changed = static_cast<uint8_t>(items_changed & ~PENDING);
        // An edit that leaves the count alone, such as a new text, renews only what the buttons
        // show and not their places.
        layout(pml_count != laid_out_count);
    }
    if (update_slider) update_scroll_bar();
    ui_group_t::handler();
}

void ui_comp_list_t::ui_setup()
{
    ui_group_t::ui_setup();
    layout(true);
    update_scroll_bar();
}

bool ui_comp_list_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    if (type == 18 || type == 19) {
        if (!slider_item) return true;
        ui_hold_t hold(slider_item);
        ui_view_t* view = hold.view();
        if (!view || !(view->user_type_bits & UI_TYPE_SLIDER)) return true;
        ui_comp_slider_t* slider = static_cast<ui_comp_slider_t*>(view);
        const int v = slider->get_value();
        const int t = static_cast<int>(slider->tick);
        // Type 18 steps towards min and 19 towards max, by one tick and no further than the end:
        // value 1 with tick 3 and min 0 goes to 0. The list does not scroll here; that is left to
        // the slider's own action, handled below.
        if (type == 18 && v != slider->min) slider->set_value(v - t > slider->min ? v - t : slider->min, true);
        if (type == 19 && v != slider->max) slider->set_value(v + t < slider->max ? v + t : slider->max, true);
        return true;
    }
    c_item_t* source_item = source ? source->own_item : nullptr;
    if (slider_item && source_item == slider_item && type == UI_ACTION_ACTIVATED) {
        // The slider counts rows, scroll_to takes entries: value 2 with 3 columns is entry 6.
        // Without a parameter the list goes to the top.
        const int value = param ? static_cast<int>(param->buttons) : 0;
        const int index = static_cast<int>(columns) * value;
        if (index >= 0) scroll_to(static_cast<unsigned>(index));
        return true;
    }
    if (is_item_button(source_item)) {
        const int e = static_cast<int>(source->id) - static_cast<int>(UI_LIST_ITEM_ID);
        switch (static_cast<int>(type)) {
        case 2: {
            // The old entry's deselection goes out before the new choice, also when the same entry
            // is chosen again. Its handler may have altered the list, so the range checks for the
            // new block come after it.
            if (selected >= 0) send_entry(UI_ACTION_ENTRY_DESELECTED, selected);
            selected = e;
            ui_list_action_t block = {"", "", 0, e};
            if (e >= 0 && static_cast<unsigned>(e) < pml_count) {
                block.pml = item_pml[e].c_str();
                block.text = static_cast<unsigned>(e) < text_count ? item_text[e].c_str() : "";
                block.data = static_cast<unsigned>(e) < data_count ? item_data[e] : 0;
            }
            // Sent directly rather than through send_entry, which would drop the handler's answer.
            return ui_view_t::action(this, UI_ACTION_ENTRY_CHOSEN, reinterpret_cast<ui_act_param_t*>(&block));
        }
        case 0: {
            // Remembered so that the loss of focus can name the entry even after the button has
            // come to show another one.
            focused_entry = e;
            ui_list_action_t block = {"", "", 0, e};
            if (e >= 0 && static_cast<unsigned>(e) < pml_count) {
                block.pml = item_pml[e].c_str();
                block.text = static_cast<unsigned>(e) < text_count ? item_text[e].c_str() : "";
                block.data = static_cast<unsigned>(e) < data_count ? item_data[e] : 0;
            }
            return ui_view_t::action(this, UI_ACTION_ENTRY_FOCUSED, reinterpret_cast<ui_act_param_t*>(&block));
        }
        case 1:
            // A scroll may have reported the loss already and cleared focused_entry; the test
            // keeps it from being reported twice.
            if (focused_entry >= 0) {
                const int was = focused_entry;
                focused_entry = -1;
                send_entry(UI_ACTION_ENTRY_UNFOCUSED, was);
            }
            return true;
        case 14:
            // Reported only with bit 0x1 of the buttons set; otherwise the action ends here.
            if (param && (param->buttons & 0x1)) send_entry(UI_ACTION_ENTRY_DOUBLE_CLICKED, e);
            return true;
        case 12:
        case 13:
        case 15:
            // Passed on as the list's own action, with the entry index written into the
            // parameter's zero field.
            if (param) param->mouse.zero = static_cast<uint32_t>(e);
            return ui_view_t::action(this, type, param);
        case 7:
        case 8: return ui_view_t::action(this, type, param);
        // Other actions of the item buttons stop at the list.
        default: return true;
        }
    }
    if (type == 15) return true;
    return ui_view_t::action(source, type, param);
}

void ui_comp_list_t::changed(unsigned bits)
{
    if (bits & UI_CHANGED_TEXT) layout(false);
    if (bits & UI_CHANGED_COORDS) {
        layout(true);
        update_slider = slider_management;
    }
    if (bits & UI_CHANGED_PUBLIC) update_slider = 1;
    if (bits & UI_CHANGED_LAYER) {
        ui_hold_t window_hold(ui_view_window_item(this));
        if (ui_window_t* window = window_hold.window()) {
            // The buttons were inserted into the window one by one, so each is moved to the new
            // layer separately; buttons made later take the layer in layout.
            for (vptrlist_node_t* node = buttons.get_head(); node; node = node->next)
                window->layer_change(static_cast<c_item_t*>(node->value), layer);
        }
    }
    ui_view_t::changed(bits);
}

bool ui_comp_list_t::public_component(c_item_t* child)
{
    if (!child) return false;
    // Covers the inner group and its direct children; every other child is left to the group's own
    // answer.
    if (group_item && (child == group_item || child->parent == group_item)) return false;
    return ui_group_t::public_component(child);
}

int ui_comp_list_t::destroy(int level)
{
    // Gives back the references taken in layout and update_scroll_bar. A button leaves the list
    // before its release, so the list holds no pointer it has no reference for.
    if (level == 0) {
        if (slider_item) slider_item->release();
        slider_item = nullptr;
        if (group_item) group_item->release();
        group_item = nullptr;
        while (!buttons.is_empty()) static_cast<c_item_t*>(buttons.remove_first())->release();
    }
    return entity_t::destroy(level);
}

}  // namespace zelvo
