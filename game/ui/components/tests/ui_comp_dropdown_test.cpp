// The dropdown: opening and closing with the capture, choosing and showing an entry, quiet
// selection, Escape and notifications, a managed list's place, a list taken away and a
// dropdown without a button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_classes.h"
#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_dropdown.h"
#include "game/ui/components/ui_comp_list.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// A dropdown whose button cannot be made.
class buttonless_dropdown_t : public ui_comp_dropdown_t {
public:
    // Leaves drop_button null, so the tests can show that list and selection work without it.
    c_item_t* create_drop_button() override { return nullptr; }
};

const entity_reg_t test_list_class = game_entity_reg_of<ui_comp_list_t>("test.comp.list");
const entity_reg_t test_dropdown_class = game_entity_reg_of<ui_comp_dropdown_t>("test.comp.dropdown");
const entity_reg_t test_buttonless_class = game_entity_reg_of<buttonless_dropdown_t>("test.comp.buttonless_dropdown");

// dropdowns.esc: dropdown 30 with list 31 below it; 40 without a list; 50 managing its
// list 51; 60 without a button, with list 61.
constexpr int CHOICE = 30;
constexpr int CHOICES = 31;
constexpr int EMPTY = 40;
constexpr int MANAGED = 50;
constexpr int MANAGED_LIST = 51;
constexpr int BUTTONLESS = 60;
constexpr int BUTTONLESS_LIST = 61;

class dropdown : public ui_window_fixture {
protected:
    dropdown() : ui_window_fixture("/ui/dropdowns.esc") {}
    void register_classes() override
    {
        // The records are walked by address, which their static storage allows, and each goes
        // through register_once because this hook belongs to a fixture that is set up anew for
        // every test.
        for (const entity_reg_t* record : {&test_list_class, &test_dropdown_class, &test_buttonless_class})
            register_once(*record);
    }
    void SetUp() override
    {
        ui_window_fixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be asked for
        // here; going on would fill lists of a window that may not exist.
        if (HasFatalFailure()) return;
        // Dropdown 40 has no list and so does not appear here.
        for (int id : {CHOICES, MANAGED_LIST, BUTTONLESS_LIST}) fill(as<ui_comp_list_t>(view(window_, id)), 3);
        step();
        // Throws away the actions recorded during the set-up, so that a test sees only those it
        // causes itself.
        take_actions();
    }
    // Entry i gets the markup "e" and its number, and the data 10 + i. Entry 2 is therefore "e2"
    // with 12, the pair that the choosing test expects in the selection.
    static void fill(ui_comp_list_t* l, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            ui_list_entry_t e;
            e.pml = ("e" + std::to_string(i)).c_str();
            e.data = 10 + i;
            e.mask = UI_LIST_PML | UI_LIST_DATA;
            l->insert_item(e, i);
        }
    }
    ui_comp_dropdown_t* get(int id) { return as<ui_comp_dropdown_t>(view(window_, id)); }
    ui_comp_button_t* button_of(ui_comp_dropdown_t* d) { return as<ui_comp_button_t>(d->drop_button); }
    ui_window_t* window() { return as<ui_window_t>(window_); }
    // Only the top of the capture stack, its tail, counts: a dropdown with another item above it
    // is not taken as captured, and an empty stack gives false.
    bool is_captured(ui_comp_dropdown_t* d)
    {
        vptrlist_node_t* top = window()->get_capture_stack().get_tail();
        return top && top->value == d->own_item;
    }
    // The item button of entry in the list.
    static ui_comp_button_t* entry_button(ui_comp_list_t* l, int entry)
    {
        // The button is found by its id, UI_LIST_ITEM_ID plus the entry number, and not by its
        // place in the list. An entry without a button gives null.
        for (vptrlist_node_t* node = l->buttons.get_head(); node; node = node->next) {
            ui_comp_button_t* b = as<ui_comp_button_t>(static_cast<c_item_t*>(node->value));
            if (b->id == UI_LIST_ITEM_ID + static_cast<uint32_t>(entry)) return b;
        }
        return nullptr;
    }
    // The types of the actions from source since the last take.
    static std::vector<int> actions_from(uint32_t source)
    {
        std::vector<int> types;
        for (const recorded_action_t& a : take_actions())
            if (a.source_id == source) types.push_back(a.type);
        return types;
    }
    // The event is the release of the key, pressed being 0, as that is what closes an open list.
    static ui_event_t escape_released()
    {
        ui_event_t event = {};
        event.kind = UI_EVENT_KEY;
        event.key.pressed = 0;
        event.key.code = UI_KEY_ESCAPE;
        return event;
    }
};

// The missing list makes the dropdown inactive and lets every selection fail, yet its button is
// still made and hung below it as a child. The button is an inner part, so it does not count as a
// public component.
TEST_F(dropdown, without_a_list_it_is_inactive_and_does_not_open)
{
    ui_comp_dropdown_t* d = get(EMPTY);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->active);
    EXPECT_FALSE(d->set_selection(0));
    ASSERT_NE(d->drop_button, nullptr);
    EXPECT_EQ(view(window_, EMPTY)->first_child, d->drop_button) << "the button is the dropdown's child";
    EXPECT_FALSE(d->public_component(d->drop_button));
}

TEST_F(dropdown, the_button_opens_the_list_and_a_chosen_entry_closes_it)
{
    ui_comp_dropdown_t* d = get(CHOICE);
    ui_comp_list_t* l = as<ui_comp_list_t>(view(window_, CHOICES));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->active);
    EXPECT_EQ(d->list, view(window_, CHOICES));
    EXPECT_FALSE(l->shown) << "closed at first";
    ui_comp_button_t* b = button_of(d);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->button_type, UI_BUTTON_CHECK);
    // Compares all four edges at once: the button covers the dropdown exactly.
    EXPECT_EQ(std::memcmp(&b->coords, &d->coords, sizeof b->coords), 0);
    {
        SCOPED_TRACE("a click on the button opens");
        // One click has to change four things together: the open flag, the list's visibility, the
        // button's pressed state and the capture. Closing must undo all four.
        b->click();
        EXPECT_TRUE(d->open);
        EXPECT_TRUE(l->shown);
        EXPECT_TRUE(b->pressed);
        EXPECT_TRUE(is_captured(d));
    }
    {
        SCOPED_TRACE("choosing entry 2");
        // Lets the opened list settle and drops the actions of the opening, so that the record
        // checked below holds only what the choice itself causes.
        step();
        take_actions();
        ui_comp_button_t* e2 = entry_button(l, 2);
        ASSERT_NE(e2, nullptr);
        e2->click();
        // The entry's markup is put into the button's own normal and pressed texts, here after the
        // letters N and P, so "e2" shows as "Ne2" and "Pe2".
        EXPECT_STREQ(b->n_pml.c_str(), "Ne2");
        EXPECT_STREQ(b->p_pml.c_str(), "Pe2");
        EXPECT_FALSE(d->open);
        EXPECT_FALSE(l->shown);
        EXPECT_FALSE(b->pressed);
        EXPECT_FALSE(is_captured(d));
        EXPECT_TRUE(d->has_selection);
        EXPECT_STREQ(d->selection.pml.c_str(), "e2");
        EXPECT_EQ(d->selection.data, 12u);
        std::vector<int> from_dropdown;
        for (const recorded_action_t& a : take_actions()) {
            EXPECT_NE(a.source_id, static_cast<uint32_t>(CHOICES)) << "the list's actions stay inside";
            if (a.source_id == CHOICE) from_dropdown.push_back(a.type);
        }
        // Exactly one action reaches the outside, the 22 that reports a choice.
        EXPECT_EQ(from_dropdown, std::vector<int>{22});
    }
    {
        SCOPED_TRACE("a second click on the button closes");
        // The dropdown must open again after a choice; the next click then closes it with no entry
        // chosen.
        b->click();
        EXPECT_TRUE(d->open);
        b->click();
        EXPECT_FALSE(d->open);
        EXPECT_FALSE(is_captured(d));
    }
}

TEST_F(dropdown, set_selection_shows_the_entry_without_reporting_it)
{
    ui_comp_dropdown_t* d = get(CHOICE);
    EXPECT_TRUE(d->set_selection(1));
    EXPECT_STREQ(button_of(d)->n_pml.c_str(), "Ne1");
    EXPECT_TRUE(d->has_selection);
    std::vector<int> types = actions_from(CHOICE);
    // Only the 22 is ruled out, since a quiet selection must not look like a choice by the user.
    EXPECT_EQ(std::count(types.begin(), types.end(), 22), 0);
    // The list has the entries 0 to 2, so 5 is refused. The quiet flag must be down again after
    // the failing call too, or the next real choice would go unreported.
    EXPECT_FALSE(d->set_selection(5));
    EXPECT_FALSE(d->quiet);
}

TEST_F(dropdown, escape_and_notification_8_close_an_open_list)
{
    ui_comp_dropdown_t* d = get(CHOICE);
    {
        SCOPED_TRACE("Escape while open");
        button_of(d)->click();
        ui_event_t event = escape_released();
        // The event is passed by pointer because the dropdown marks it as used by setting its kind
        // to UI_EVENT_NONE. While closed it leaves the kind alone, so that others can still act on
        // Escape.
        d->handle_event(&event);
        EXPECT_FALSE(d->open);
        EXPECT_FALSE(is_captured(d));
        EXPECT_EQ(event.kind, UI_EVENT_NONE) << "consumed";
    }
    {
        SCOPED_TRACE("Escape while closed goes on");
        ui_event_t event = escape_released();
        d->handle_event(&event);
        EXPECT_EQ(event.kind, UI_EVENT_KEY);
    }
    {
        SCOPED_TRACE("notify 8");
        button_of(d)->click();
        ASSERT_TRUE(d->open);
        d->notify(8);
        EXPECT_FALSE(d->open);
        EXPECT_FALSE(as<ui_view_t>(view(window_, CHOICES))->shown);
    }
}

// The list takes the dropdown's left and right edges, and its top is the dropdown's bottom. Its
// height of 64 stays: 500 - 64 = 436 at first, and 300 - 64 = 236 after the move.
TEST_F(dropdown, a_managed_list_follows_below_the_dropdown)
{
    ui_comp_dropdown_t* d = get(MANAGED);
    ui_view_t* l = as<ui_view_t>(view(window_, MANAGED_LIST));
    EXPECT_FLOAT_EQ(l->coords.left, 700.0f);
    EXPECT_FLOAT_EQ(l->coords.right, 900.0f);
    EXPECT_FLOAT_EQ(l->coords.top, 500.0f);
    EXPECT_FLOAT_EQ(l->coords.bottom, 436.0f) << "the list keeps its height";
    ASSERT_TRUE(set_member(view(window_, MANAGED), "coords", "600 300 750 330"));
    step();
    step();
    EXPECT_FLOAT_EQ(l->coords.left, 600.0f);
    EXPECT_FLOAT_EQ(l->coords.right, 750.0f);
    EXPECT_FLOAT_EQ(l->coords.top, 300.0f);
    EXPECT_FLOAT_EQ(l->coords.bottom, 236.0f);
    EXPECT_FLOAT_EQ(button_of(d)->coords.left, 600.0f) << "the button moves along";
}

TEST_F(dropdown, a_list_taken_away_clears_the_selection_at_the_next_build)
{
    ui_comp_dropdown_t* d = get(CHOICE);
    ASSERT_TRUE(d->set_selection(0));
    c_item_t* list_item = view(window_, CHOICES);
    d->remove_child(list_item);
    // Removing the child does not by itself bring the change about here; the flag asks for the
    // build in which the dropdown looks for its list again and lets go of the pointer and the
    // selection.
    d->rebuild = 1;
    step();
    EXPECT_EQ(d->list, nullptr);
    EXPECT_FALSE(d->has_selection);
    EXPECT_FALSE(d->active);
    EXPECT_FALSE(d->set_selection(0));
    // Puts the list back below its dropdown, so the window's tree is whole again when the test
    // ends.
    d->add_child(list_item);
}

TEST_F(dropdown, without_a_button_it_still_chooses)
{
    ui_comp_dropdown_t* d = get(BUTTONLESS);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->drop_button, nullptr);
    EXPECT_TRUE(d->active);
    EXPECT_TRUE(d->set_selection(2));
    EXPECT_STREQ(d->selection.pml.c_str(), "e2");
    ui_comp_list_t* l = as<ui_comp_list_t>(view(window_, BUTTONLESS_LIST));
    entry_button(l, 1)->click();
    // Nothing is taken between the two selections, so the record covers both. The quiet selection
    // of 2 adds no 22 of its own; the click on entry 1 first gives the 23 and then the only 22.
    EXPECT_EQ(actions_from(BUTTONLESS), (std::vector<int>{23, 22})) << "the deselection of 2, then the choice";
}

}  // namespace
}  // namespace zelvo
