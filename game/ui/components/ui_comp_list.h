// The game's list: a scrolling list of selectable entries.
//
// A list keeps its entries as four parallel member tables (item_pml, item_active,
// item_text, item_data; one element of each per entry) and shows the visible part of them
// as radio buttons in a grid inside an inner group "_list group". The button showing entry
// i has the id 100000 + i. Focus, loss of focus, choice, deselection and double click of an
// entry are reported to the window's handler as actions 20 to 24 with the entry's block
// (ui_list_action_t). A slider among the list's children serves as its scroll bar (its
// value is the first visible row) and takes the mouse wheel.
//
// Rows are placed from the list's top edge downwards: the button of row r has its top at
// the list's top - r x (item_gap + item_height). Item buttons are made when the grid grows
// and only hidden when it shrinks; their positions are computed again only on a refresh.
//
// The look formats n_pml, s_pml, p_pml and d_pml take the entry's text in place of their
// first "%s" (ui_list_format). Not registered itself: the common list derives from it and
// the dropdown shows one.
#pragma once

#include <cstdint>

#include "zxcore/collections/vptrlist.h"
#include "zxshared/memory/dstring.h"
#include "zxshared/ui/ui_group.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_comp_button_t;
class ui_comp_slider_t;

// The user type bit of lists, beside those of the other components.
inline constexpr uint32_t UI_TYPE_LIST = 0x100;
// The id of the button showing entry 0.
inline constexpr uint32_t UI_LIST_ITEM_ID = 100000;

// The entry actions.
inline constexpr ui_action_type UI_ACTION_ENTRY_FOCUSED = static_cast<ui_action_type>(20);
inline constexpr ui_action_type UI_ACTION_ENTRY_UNFOCUSED = static_cast<ui_action_type>(21);
inline constexpr ui_action_type UI_ACTION_ENTRY_CHOSEN = static_cast<ui_action_type>(22);
inline constexpr ui_action_type UI_ACTION_ENTRY_DESELECTED = static_cast<ui_action_type>(23);
inline constexpr ui_action_type UI_ACTION_ENTRY_DOUBLE_CLICKED = static_cast<ui_action_type>(24);

// Which fields of an entry record are given or wanted.
enum ui_list_mask_t : uint8_t {
    UI_LIST_PML = 0x1,
    UI_LIST_ACTIVE = 0x2,
    UI_LIST_TEXT = 0x4,
    UI_LIST_DATA = 0x8,
    UI_LIST_ALL = 0xf,
};

// One entry, given to insert_item and filled by get_item.
struct ui_list_entry_t {
    dstring_t pml;
    dstring_t text;
    uint32_t data = 0;
    bool active = true;
    uint8_t mask = 0;
};

// The parameter block of the entry actions 20 to 24; the handler receives it in place of
// a ui_act_param_t.
struct ui_list_action_t {
    const char* pml;
    const char* text;
    uint32_t data;
    int32_t index;
};

// The look format with text in place of its first "%s": "%%" gives one "%", every other
// "%" is copied as written and a second "%s" stays as it is. At most size - 1 characters.
dstring_t ui_list_format(const char* format, const char* text, unsigned size = 2048);

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_list_t : public ui_group_t {
    ZX_EVALUES(ui_comp_list_t);

    // The group's construction, then the list kind bit and the name "ui.comp.list".
    ui_comp_list_t();
    ~ui_comp_list_t() override;

    // The change flags (scroll bar, size, entries) acted on, then the group's handler.
    void handler() override;
    // At level 0 the references on the slider, the inner group and the item buttons go.
    int destroy(int level) override;
    // The group's, a layout with refresh and the scroll bar update.
    void ui_setup() override;
    // The wheel, the scroll bar and the item buttons' actions (see ui_comp_list.cpp).
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // Text (4) lays out, coords (1) lays out with refresh; public (16) and layer (32).
    void changed(unsigned bits) override;
    // The inner group and its item buttons are not public.
    bool public_component(c_item_t* child) override;

    // Spawns one item button with the looks of the empty text; null when it cannot be had.
    virtual c_item_t* create_item();
    // Sets the four looks of the item button to the formats with the text.
    virtual void set_item_text(c_item_t* item, const char* text);

    // Empties the list: no rows, empty looks on every button, -1 everywhere.
    void clear_items();
    // Inserts the record's fields at position (capped to the count); the position used.
    unsigned insert_item(const ui_list_entry_t& entry, unsigned position);
    // Removes entry index, the selection following; false for an index past the end.
    bool remove_item(unsigned index, bool notify);
    // Selects entry index (-1: none), with notify by a click on its button.
    bool select_item(int index, bool notify);
    // Makes entry index visible; false for an index past the end.
    bool scroll_to(unsigned index);
    // The entry's fields named by the record's mask; false for an index past the end.
    bool get_item(unsigned index, ui_list_entry_t* entry);
    // Lays the visible entries out on the item buttons; refresh places the buttons again.
    void layout(bool refresh);
    // Finds, drops or places the scroll bar.
    void update_scroll_bar();

    unsigned entry_count() const { return pml_count; }

    uint32_t rows = 0;
    uint32_t columns = 1;
    vptrlist_t buttons;  // the item buttons' items, in creation order, each referenced
    int32_t first = -1;
    uint32_t laid_out_count = 0;
    int32_t selected = -1;
    int32_t focused_entry = -1;
    c_item_t* group_item = nullptr;
    c_item_t* slider_item = nullptr;
    uint8_t update_slider = 0;
    dstring_t* item_pml = nullptr;
    uint8_t* item_active = nullptr;
    dstring_t* item_text = nullptr;
    uint32_t* item_data = nullptr;
    uint8_t multi_column = 0;
    uint8_t slider_management = 0;
    float item_height = 32.0f;
    float item_width = 32.0f;
    float item_gap = 0.0f;
    dstring_t n_pml;
    dstring_t s_pml;
    dstring_t p_pml;
    dstring_t d_pml;
    uint8_t scroll_changed = 0;
    uint8_t size_changed = 0;
    uint8_t items_changed = 0;
    uint32_t pml_count = 0;
    uint32_t active_count = 0;
    uint32_t text_count = 0;
    uint32_t data_count = 0;

private:
    void send_entry(ui_action_type type, int index);
    void place_button(ui_view_t* button, unsigned i);
    bool edit_insert(const char* name, unsigned position);
    void edit_remove(const char* name, unsigned index);
    bool is_item_button(c_item_t* item) const;
};

}  // namespace zelvo

#pragma GCC visibility pop
