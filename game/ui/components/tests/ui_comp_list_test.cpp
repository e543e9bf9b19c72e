// The list: its grid layout, scrolling, the entries and the selection following them, the
// entry actions, the slider as scroll bar and the look formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/game_classes.h"
#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_comp_slider.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Fills two lists from a window file, changes their members as text, runs a frame and compares
// grid, buttons and actions with expected values. A list holds all its entries but has buttons
// only for the places of its grid; a button's id is UI_LIST_ITEM_ID plus the index of the entry it
// shows, and the helpers find buttons that way. Size changes need a step() before rows, columns
// and buttons are read, while scrolling and removal update first at once. Reported actions pile up
// in the fixture until they are taken, so blocks drain them before the act they want to observe.
const entity_reg_t test_list_class = game_entity_reg_of<ui_comp_list_t>("test.comp.list");
const entity_reg_t test_slider_class = game_entity_reg_of<ui_comp_slider_t>("test.comp.slider");

// lists.esc: list 10 at 100..300 x 100..228 (four rows of 32) with slider 11 as its
// child; list 20 at 500..700 x 100..228 without one.
constexpr int SCROLLED = 10;
constexpr int SLIDER = 11;
constexpr int PLAIN = 20;

// The action's type and the markup of its entry. The tests show 20 for focus gained, 21 for focus
// lost, 22 for selected, 23 for deselected and 24 for a double click.
typedef std::pair<int, std::string> entry_action_t;
typedef std::vector<entry_action_t> entry_actions_t;

// Gives the tests typed access to the lists and the slider, and reads the list's buttons in their
// grid order.
class list : public ui_window_fixture {
protected:
    list() : ui_window_fixture("/ui/lists.esc") {}
    void register_classes() override
    {
        register_once(test_list_class);
        register_once(test_slider_class);
    }
    void SetUp() override
    {
        ui_window_fixture::SetUp();
        // Discards what opening the window recorded. After a fatal failure in the base set-up
        // there may be no window, so nothing more is done.
        if (!HasFatalFailure()) take_actions();
    }
    ui_comp_list_t* get(int id) { return as<ui_comp_list_t>(view(window_, id)); }
    ui_comp_slider_t* slider() { return as<ui_comp_slider_t>(view(window_, SLIDER)); }
    // Entries "e0", "e1", ... with texts "t0", ... and data 0, 1, ...
    static void fill(ui_comp_list_t* l, unsigned count)
    {
        // Inserts at positions 0, 1, 2 and so on, which appends only if the list is empty; with
        // entries present the new ones would go in front of them.
        for (unsigned i = 0; i < count; ++i) {
            ui_list_entry_t e;
            e.pml = ("e" + std::to_string(i)).c_str();
            e.text = ("t" + std::to_string(i)).c_str();
            e.data = i;
            // Names the fields insert_item is to take from the record; those left out get their
            // defaults.
            e.mask = UI_LIST_PML | UI_LIST_TEXT | UI_LIST_DATA;
            l->insert_item(e, i);
        }
    }
    // The entry actions (20 to 24) from list id since the last take, with the entry's markup.
    static entry_actions_t entry_actions(uint32_t id = SCROLLED)
    {
        // Empties the fixture's whole record, including actions of other sources and types that
        // are then skipped, so a second call in a row returns nothing.
        entry_actions_t out;
        for (const recorded_action_t& a : take_actions()) {
            if (a.source_id != id || a.type < 20 || a.type > 24) continue;
            const char* pml = nullptr;
            // The first words of the action hold a pointer to the markup; memcpy takes as many
            // bytes as a pointer has, whatever the size of a word. The text is read only now, so
            // it must still exist at this moment.
            std::memcpy(&pml, &a.words[0], sizeof pml);
            out.push_back({a.type, pml ? pml : "(null)"});
        }
        return out;
    }
    // The item button shown at grid place i.
    static ui_comp_button_t* button(ui_comp_list_t* l, unsigned i)
    {
        // Hidden buttons count as well, so i is a place in the grid and not the index of an entry.
        // Past the last button the result is null.
        unsigned n = 0;
        for (vptrlist_node_t* node = l->buttons.get_head(); node; node = node->next, ++n)
            if (n == i) return as<ui_comp_button_t>(static_cast<c_item_t*>(node->value));
        return nullptr;
    }
    // The item button showing entry (searched by id among the list's buttons).
    static c_item_t* item_of(ui_comp_list_t* l, int entry)
    {
        // Returns null when no button stands for the entry, for instance after it has scrolled out
        // of view.
        for (vptrlist_node_t* node = l->buttons.get_head(); node; node = node->next) {
            c_item_t* item = static_cast<c_item_t*>(node->value);
            if (as<ui_view_t>(item)->id == UI_LIST_ITEM_ID + static_cast<uint32_t>(entry)) return item;
        }
        return nullptr;
    }
    // The ids of the shown item buttons, in grid order.
    static std::vector<int> shown_ids(ui_comp_list_t* l)
    {
        // Taking the base off the id gives back the entry's index; hidden buttons are left out, so
        // an empty result means that nothing is shown.
        std::vector<int> ids;
        for (vptrlist_node_t* node = l->buttons.get_head(); node; node = node->next) {
            ui_comp_button_t* b = as<ui_comp_button_t>(static_cast<c_item_t*>(node->value));
            if (b->shown) ids.push_back(static_cast<int>(b->id - UI_LIST_ITEM_ID));
        }
        return ids;
    }
};

// Applies each size to the same empty list, then fills it while the last and narrowest size still
// holds.
TEST_F(list, rows_and_columns_follow_the_size_of_the_list_and_its_items)
{
    struct case_t {
        const char* coords;  // left bottom right top
        const char* height;
        const char* gap;
        bool multi;
        const char* width;
        unsigned rows, columns;
        int first;
    };
    // A row counts only if it fits whole: 132 - 100 gives one row of 32, and 31.9 gives none. With
    // a gap of 4, two rows take 68 of the 100 units and a third would need 104. Three columns of
    // 60 take 188 of 200, while 40 units hold none. With a single column the width does not
    // matter. first is -1 when the grid has no place at all, and 0 as soon as it has one, even
    // without entries.
    const case_t cases[] = {
        {"500 100 700 132", "32", "0", false, "32", 1, 1, 0},
        {"500 100 700 131.9", "32", "0", false, "32", 0, 1, -1},
        {"500 100 700 200", "32", "4", false, "32", 2, 1, 0},
        {"500 100 700 200", "32", "4", true, "60", 2, 3, 0},
        {"500 100 540 200", "32", "4", true, "60", 2, 0, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.coords) + " height " + c.height + " multi " + (c.multi ? "1" : "0"));
        c_item_t* item = view(window_, PLAIN);
        ui_comp_list_t* l = get(PLAIN);
        l->clear_items();
        ASSERT_TRUE(set_member(item, "item_height", c.height));
        ASSERT_TRUE(set_member(item, "item_gap", c.gap));
        ASSERT_TRUE(set_member(item, "item_width", c.width));
        ASSERT_TRUE(set_member(item, "multi_column", c.multi ? "true" : "false"));
        ASSERT_TRUE(set_member(item, "coords", c.coords));
        // The new sizes turn into rows and columns when the frame runs.
        step();
        EXPECT_EQ(l->rows, c.rows);
        EXPECT_EQ(l->columns, c.columns);
        EXPECT_EQ(l->first, c.first);
        EXPECT_GE(l->buttons.get_count(), 1u) << "one button is made even when none fits";
        EXPECT_EQ(shown_ids(l), std::vector<int>{});
    }
    {
        SCOPED_TRACE("a small list's one button is made and hidden");
        ui_comp_list_t* l = get(PLAIN);
        // The 40 units from the last row of the table are still in force, so there are entries but
        // no column to show them in.
        fill(l, 2);
        step();
        EXPECT_EQ(shown_ids(l), std::vector<int>{}) << "no column fits";
    }
}

TEST_F(list, buttons_are_placed_by_row_and_column_from_the_top_edge)
{
    c_item_t* item = view(window_, PLAIN);
    ui_comp_list_t* l = get(PLAIN);
    ASSERT_TRUE(set_member(item, "item_gap", "4"));
    ASSERT_TRUE(set_member(item, "item_width", "60"));
    ASSERT_TRUE(set_member(item, "multi_column", "true"));
    ASSERT_TRUE(set_member(item, "coords", "500 100 700 200"));
    fill(l, 5);
    step();
    // Two rows of three columns, so five entries leave one button without an entry, and that one
    // must not be shown.
    ASSERT_EQ(l->rows * l->columns, 6u);
    EXPECT_EQ(shown_ids(l), (std::vector<int>{0, 1, 2, 3, 4}));
    // Entries run along a row before the next row starts: 4 / 3 is row 1 and the remainder 1 is
    // the column. One step is 60 + 4 across and 32 + 4 down, so left is 500 + 64 = 564 and top is
    // 200 - 36 = 164; right and bottom follow from the item's size, 624 and 132.
    ui_comp_button_t* b4 = button(l, 4);  // row 1, column 1
    ASSERT_NE(b4, nullptr);
    EXPECT_FLOAT_EQ(b4->coords.left, 564.0f);
    EXPECT_FLOAT_EQ(b4->coords.right, 624.0f);
    EXPECT_FLOAT_EQ(b4->coords.top, 164.0f);
    EXPECT_FLOAT_EQ(b4->coords.bottom, 132.0f);
    EXPECT_EQ(std::memcmp(&b4->coords, &b4->area, sizeof b4->area), 0) << "area equals the coordinates";
    ui_comp_button_t* b0 = button(l, 0);
    EXPECT_FLOAT_EQ(b0->coords.top, 200.0f) << "entry 0 at the top edge";
    EXPECT_EQ(b0->button_type, UI_BUTTON_RADIO);
    EXPECT_EQ(b0->layer, l->layer);
    EXPECT_FALSE(l->public_component(item_of(l, 0)));
    // The list holds the item buttons itself, so looking up their id through the window finds
    // nothing; the tests have to go through item_of().
    EXPECT_EQ(view(window_, static_cast<int>(UI_LIST_ITEM_ID)), nullptr) << "the item buttons are not public";
}

TEST_F(list, scroll_to_shows_the_entry_and_keeps_the_grid_full)
{
    ui_comp_list_t* l = get(SCROLLED);
    fill(l, 10);
    step();
    ASSERT_EQ(l->rows, 4u);
    struct case_t {
        unsigned index;
        bool answer;
        int first;
    };
    // The entry goes to the top row unless that would leave places empty at the end: of ten
    // entries four are shown, so first stops at 10 - 4 = 6. Index 10 is past the end; it is
    // refused and first stays at 0.
    const case_t cases[] = {{9, true, 6}, {2, true, 2}, {0, true, 0}, {0, true, 0}, {10, false, 0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(l->scroll_to(c.index), c.answer);
        EXPECT_EQ(l->first, c.first);
    }
    l->scroll_to(6);
    EXPECT_EQ(shown_ids(l), (std::vector<int>{6, 7, 8, 9}));
    {
        SCOPED_TRACE("two columns of two rows");
        c_item_t* item = view(window_, PLAIN);
        ui_comp_list_t* p = get(PLAIN);
        ASSERT_TRUE(set_member(item, "multi_column", "true"));
        // 64 by 64 units hold two columns and two rows of 32.
        ASSERT_TRUE(set_member(item, "coords", "500 100 564 164"));
        fill(p, 10);
        step();
        ASSERT_EQ(p->rows, 2u);
        ASSERT_EQ(p->columns, 2u);
        EXPECT_TRUE(p->scroll_to(9));
        // Scrolling goes by whole rows: ten entries make five rows and two are visible, so the top
        // one is row 3 and first is 3 * 2 = 6.
        EXPECT_EQ(p->first, 6);
        EXPECT_EQ(shown_ids(p), (std::vector<int>{6, 7, 8, 9}));
    }
    {
        SCOPED_TRACE("a focused entry loses the focus first");
        take_actions();
        as<ui_window_t>(window_)->focus(item_of(l, 7));
        step();
        EXPECT_EQ(entry_actions(), (entry_actions_t{{20, "e7"}}));
        EXPECT_EQ(l->focused_entry, 7);
        // Entry 7 leaves the view, and its button is about to show a different entry. The loss of
        // focus must be reported before that, so that it still carries "e7" and focused_entry does
        // not name the wrong entry.
        EXPECT_TRUE(l->scroll_to(1));
        EXPECT_EQ(entry_actions(), (entry_actions_t{{21, "e7"}}));
        EXPECT_EQ(l->focused_entry, -1);
    }
}

TEST_F(list, entries_and_the_selection_follow_inserts_and_removals)
{
    ui_comp_list_t* l = get(PLAIN);
    {
        SCOPED_TRACE("a position past the end appends; a record without fields gives defaults");
        fill(l, 3);
        ui_list_entry_t bare;
        // Answers with the position really used, 3, and not with the 100 asked for.
        EXPECT_EQ(l->insert_item(bare, 100), 3u);
        ASSERT_EQ(l->entry_count(), 4u);
        EXPECT_EQ(member(view(window_, PLAIN), "item_active"), "true");
        ui_list_entry_t got;
        got.mask = UI_LIST_ALL;
        // active and data start with values opposite to the defaults, so the checks pass only if
        // get_item really writes them.
        got.active = false;
        got.data = 7;
        ASSERT_TRUE(l->get_item(3, &got));
        EXPECT_STREQ(got.pml.c_str(), "");
        EXPECT_STREQ(got.text.c_str(), "");
        EXPECT_EQ(got.data, 0u);
        EXPECT_TRUE(got.active);
        EXPECT_FALSE(l->get_item(4, &got)) << "past the end";
        ui_list_entry_t only_text;
        // Asks for the text alone; the record's markup stays as empty as it was created.
        only_text.mask = UI_LIST_TEXT;
        ASSERT_TRUE(l->get_item(1, &only_text));
        EXPECT_STREQ(only_text.text.c_str(), "t1");
        EXPECT_STREQ(only_text.pml.c_str(), "") << "fields outside the mask are left alone";
        l->clear_items();
    }
    struct case_t {
        const char* name;
        unsigned count;
        int selected;
        unsigned removed;
        int selected_after;
        int first_after;
    };
    // The selection follows its entry: with 2 selected, removing 0 makes it 1. If the selected
    // entry itself goes, the one that moves into its place is selected, or the new last one if
    // nothing followed. Without any entries both selected and first fall to -1.
    const case_t cases[] = {
        {"the selected last of three", 3, 2, 2, 1, 0},
        {"the selected first of three", 3, 0, 0, 0, 0},
        {"one above the selection", 3, 2, 0, 1, 0},
        {"one below the selection", 3, 0, 2, 0, 0},
        {"the only entry", 1, 0, 0, -1, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        l->clear_items();
        fill(l, c.count);
        step();
        ASSERT_TRUE(l->select_item(c.selected, false));
        ui_list_entry_t before;
        before.mask = UI_LIST_PML;
        // Notes the markup of the entry behind the removed one, which should take over its index.
        // For the last entry there is none, and has_next is false.
        const bool has_next = l->get_item(c.removed + 1, &before);
        EXPECT_TRUE(l->remove_item(c.removed, false));
        EXPECT_EQ(l->entry_count(), c.count - 1);
        // Count, selection and first are read before a frame runs, because they must be right as
        // soon as remove_item returns.
        EXPECT_EQ(l->selected, c.selected_after);
        EXPECT_EQ(l->first, c.first_after);
        // The buttons are checked only after a frame, when they show the entries that moved up.
        step();
        // The comparison makes sense only if the selected entry was the one removed and another
        // came after it.
        if (c.selected == static_cast<int>(c.removed) && c.selected_after >= 0 && has_next) {
            ui_list_entry_t now;
            now.mask = UI_LIST_PML;
            ASSERT_TRUE(l->get_item(static_cast<unsigned>(c.selected_after), &now));
            EXPECT_STREQ(now.pml.c_str(), before.pml.c_str()) << "the entry that moved into place";
        }
        if (c.selected_after >= 0) {
            ui_comp_button_t* b = as<ui_comp_button_t>(item_of(l, c.selected_after));
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->pressed) << "its button is checked";
        }
    }
    // The last case left the list empty, so no index is valid here.
    EXPECT_FALSE(l->remove_item(5, false));
    {
        SCOPED_TRACE("select_item refuses an index past the end, and -1 deselects");
        l->clear_items();
        fill(l, 3);
        step();
        take_log();
        EXPECT_FALSE(l->select_item(5, true));
        bool is_logged = false;
        // The message must also contain "plain", so that a complaint from another list does not
        // count.
        for (const std::string& line : take_log())
            if (line.find("select_item: invalid index") != std::string::npos && line.find("plain") != std::string::npos)
                is_logged = true;
        EXPECT_TRUE(is_logged);
        ASSERT_TRUE(l->select_item(1, false));
        take_actions();
        EXPECT_TRUE(l->select_item(-1, false));
        // Deselecting reports 23 even though the second argument is false.
        EXPECT_EQ(entry_actions(PLAIN), (entry_actions_t{{23, "e1"}}));
        EXPECT_EQ(l->selected, -1);
    }
    {
        SCOPED_TRACE("clear_items empties everything");
        ASSERT_TRUE(l->select_item(2, false));
        l->clear_items();
        // Read without a frame in between: clear_items resets all of this itself. The button
        // object stays, and only its markup is emptied.
        EXPECT_EQ(l->rows, 0u);
        EXPECT_EQ(l->entry_count(), 0u);
        EXPECT_EQ(l->first, -1);
        EXPECT_EQ(l->selected, -1);
        EXPECT_EQ(l->focused_entry, -1);
        EXPECT_STREQ(button(l, 0)->n_pml.c_str(), "");
        EXPECT_STREQ(button(l, 0)->p_pml.c_str(), "");
    }
}

TEST_F(list, entry_actions_reach_the_handler)
{
    ui_comp_list_t* l = get(SCROLLED);
    fill(l, 3);
    step();
    take_actions();
    {
        SCOPED_TRACE("selecting with notification clicks the button: 22, then 23 before the next");
        EXPECT_TRUE(l->select_item(1, true));
        // Nothing was selected before, so no 23 comes first.
        EXPECT_EQ(entry_actions(), (entry_actions_t{{22, "e1"}}));
        as<ui_comp_button_t>(item_of(l, 2))->click();
        EXPECT_EQ(entry_actions(), (entry_actions_t{{23, "e1"}, {22, "e2"}}));
        // A click on the entry that is already selected is reported in full again, first 23 and
        // then 22, so a handler can react to choosing the same entry twice.
        as<ui_comp_button_t>(item_of(l, 2))->click();
        EXPECT_EQ(entry_actions(), (entry_actions_t{{23, "e2"}, {22, "e2"}})) << "the same entry twice";
        EXPECT_EQ(l->selected, 2);
    }
    {
        SCOPED_TRACE("a click with the pointer");
        ui_comp_button_t* b = as<ui_comp_button_t>(item_of(l, 0));
        move_pointer((b->coords.left + b->coords.right) / 2, (b->coords.top + b->coords.bottom) / 2);
        step();
        pointer_button(0, true);
        step();
        pointer_button(0, false);
        step();
        entry_actions_t got = entry_actions();
        entry_actions_t chosen;
        // Clicking with the pointer moves the focus too, and its actions 20 and 21 are recorded
        // among the others; they are filtered out so that only the order of the selection counts.
        for (const entry_action_t& a : got)
            if (a.first == 22 || a.first == 23) chosen.push_back(a);
        EXPECT_EQ(chosen, (entry_actions_t{{23, "e2"}, {22, "e0"}}));
        EXPECT_EQ(l->selected, 0);
    }
    {
        SCOPED_TRACE("focus and its loss");
        as<ui_window_t>(window_)->focus(item_of(l, 1));
        step();
        // The click in the block above left the focus on entry 0, so its loss is reported first.
        EXPECT_EQ(entry_actions(), (entry_actions_t{{21, "e0"}, {20, "e1"}}));
        as<ui_window_t>(window_)->focus(view(window_, SLIDER));
        step();
        entry_actions_t got = entry_actions();
        ASSERT_FALSE(got.empty());
        // Only the first action is compared, and it must be the focus loss of entry 1.
        EXPECT_EQ(got[0], (entry_action_t{21, "e1"}));
    }
    ui_view_t* b1 = as<ui_view_t>(item_of(l, 1));
    {
        SCOPED_TRACE("a double click of the left button; another button does nothing");
        ui_act_param_t param = {};
        param.buttons = 1;
        EXPECT_TRUE(l->action(b1, static_cast<ui_action_type>(14), &param));
        EXPECT_EQ(entry_actions(), (entry_actions_t{{24, "e1"}}));
        param.buttons = 2;
        // The list answers true and so takes the double click of the other button as well, but
        // reports no entry action for it.
        EXPECT_TRUE(l->action(b1, static_cast<ui_action_type>(14), &param));
        EXPECT_EQ(entry_actions(), entry_actions_t{});
    }
    {
        SCOPED_TRACE("pointer actions go up with the entry in the fifth word, keys with the list as source");
        for (int type : {12, 13, 15}) {
            ui_act_param_t param = {};
            param.mouse.x = 150.0f;
            l->action(b1, static_cast<ui_action_type>(type), &param);
            // The list writes the index of the entry into the caller's parameter before passing
            // the action up; the button belongs to entry 1.
            EXPECT_EQ(param.mouse.zero, 1u) << type;
            std::vector<recorded_action_t> got = take_actions();
            ASSERT_EQ(got.size(), 1u) << type;
            EXPECT_EQ(got[0].source_id, static_cast<uint32_t>(SCROLLED));
            EXPECT_EQ(got[0].type, type);
        }
        ui_act_param_t key = {};
        key.key.code = 30;
        l->action(b1, static_cast<ui_action_type>(7), &key);
        std::vector<recorded_action_t> got = take_actions();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].source_id, static_cast<uint32_t>(SCROLLED));
        // The key code lies in the lower half of the word, so the upper half is masked off.
        EXPECT_EQ(got[0].words[0] & 0xFFFF, 30u);
        ui_act_param_t move = {};
        // Type 15 from an item button is passed up, as the loop above shows; the same type from
        // the slider is answered with true and goes no further.
        EXPECT_TRUE(l->action(slider(), static_cast<ui_action_type>(15), &move));
        EXPECT_TRUE(take_actions().empty()) << "moves from other sources are swallowed";
    }
}

TEST_F(list, a_child_slider_is_the_scroll_bar)
{
    ui_comp_list_t* l = get(SCROLLED);
    ui_comp_slider_t* s = slider();
    ASSERT_NE(s, nullptr);
    // The slider comes into the list as an ordinary child in the window file, and the list finds
    // it without being told.
    EXPECT_EQ(l->slider_item, view(window_, SLIDER));
    EXPECT_TRUE(s->action_on_drag);
    EXPECT_FALSE(s->active) << "no entries: inactive";
    // The range is never left empty: where nothing can scroll, the maximum is 1 and the slider is
    // inactive instead.
    EXPECT_EQ(s->max, 1);
    fill(l, 10);
    step();
    EXPECT_TRUE(s->active);
    // The slider's value stands for first, so its maximum is the highest possible first: 10
    // entries - 4 rows = 6.
    EXPECT_EQ(s->max, 6);
    EXPECT_EQ(s->get_value(), 0);
    l->scroll_to(9);
    EXPECT_EQ(s->get_value(), 6);
    {
        SCOPED_TRACE("the slider's value scrolls the list");
        // The link works both ways: scroll_to moved the slider above, and here the slider's value
        // moves the list.
        s->set_value(3, true);
        EXPECT_EQ(l->first, 3);
        EXPECT_EQ(shown_ids(l), (std::vector<int>{3, 4, 5, 6}));
    }
    {
        SCOPED_TRACE("the wheel moves the value by tick, not past the ends");
        s->tick = 2;
        struct case_t {
            int type;
            int value;
        };
        // From 3, action 18 goes down by 2 to 1 and would then reach -1, so it stops at 0. Action
        // 19 climbs to 2, 4 and 6 and stays there, as 6 is the maximum.
        const case_t cases[] = {{18, 1}, {18, 0}, {18, 0}, {19, 2}, {19, 4}, {19, 6}, {19, 6}};
        for (const case_t& c : cases) {
            // The wheel needs no parameter, so null is passed.
            EXPECT_TRUE(l->action(l, static_cast<ui_action_type>(c.type), nullptr));
            EXPECT_EQ(s->get_value(), c.value) << c.type;
            EXPECT_EQ(l->first, c.value);
        }
    }
    {
        SCOPED_TRACE("slider_management places the slider at the list's right edge, as high as the list");
        // Only the width of 20 is meant to survive; position and height are replaced by those of
        // the list, which gives 300 to 320 across and 100 to 228 up.
        ASSERT_TRUE(set_member(view(window_, SLIDER), "coords", "0 0 20 50"));
        ASSERT_TRUE(set_member(view(window_, SCROLLED), "slider_management", "true"));
        step();
        EXPECT_FLOAT_EQ(s->coords.left, 300.0f);
        EXPECT_FLOAT_EQ(s->coords.right, 320.0f);
        EXPECT_FLOAT_EQ(s->coords.bottom, 100.0f);
        EXPECT_FLOAT_EQ(s->coords.top, 228.0f);
    }
    {
        SCOPED_TRACE("all entries fitting: inactive, maximum 1, value 0");
        while (l->entry_count() > 4) l->remove_item(l->entry_count() - 1, false);
        // With four entries left for four rows nothing can scroll, so the value has to come back
        // from 6 to 0.
        step();
        EXPECT_FALSE(s->active);
        EXPECT_EQ(s->max, 1);
        EXPECT_EQ(s->get_value(), 0);
    }
    {
        SCOPED_TRACE("without a slider the wheel changes nothing");
        ui_comp_list_t* p = get(PLAIN);
        fill(p, 10);
        step();
        p->scroll_to(3);
        // The wheel counts as handled even when there is no slider to move; the list itself stays
        // at 3.
        EXPECT_TRUE(p->action(p, static_cast<ui_action_type>(19), nullptr));
        EXPECT_EQ(p->first, 3);
    }
    {
        SCOPED_TRACE("a slider removed from the children is dropped");
        c_item_t* slider_item = view(window_, SLIDER);
        l->remove_child(slider_item);
        // Called while the slider is out of the children, so that the list can notice the loss.
        // Adding it back afterwards does not set slider_item again by itself.
        l->update_scroll_bar();
        l->add_child(slider_item);
        EXPECT_EQ(l->slider_item, nullptr);
        EXPECT_TRUE(l->action(l, static_cast<ui_action_type>(19), nullptr)) << "the wheel without a slider";
    }
}

TEST_F(list, look_formats_take_the_text_in_place_of_the_first_placeholder_only)
{
    struct case_t {
        const char* format;
        const char* text;
        const char* expected;
    };
    // Only the first %s is replaced, and the inserted text is not searched again, so the %s in
    // "x%sy" survives. %% becomes one percent sign, while %d and a lone percent sign at the end
    // stay as they are. A format without a placeholder drops the text.
    const case_t cases[] = {
        {"%s|%s", "a", "a|%s"},   {"100%%", "a", "100%"},     {"%d", "a", "%d"},
        {"<b>%s</b>", "x%sy", "<b>x%sy</b>"}, {"", "a", ""}, {"%", "a", "%"},
    };
    for (const case_t& c : cases) EXPECT_STREQ(ui_list_format(c.format, c.text).c_str(), c.expected) << c.format;
    // A result that grows too long is cut to 2047 characters instead of failing.
    EXPECT_EQ(ui_list_format("%s", std::string(3000, 'x').c_str()).length(), 2047u);
}

}  // namespace
}  // namespace zelvo
