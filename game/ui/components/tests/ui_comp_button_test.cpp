// The button: the look its state chooses, clicks of the four kinds through the real
// routing, the economy of its layouts, the layer helpers and the view lookup.
#include <gtest/gtest.h>

#include <functional>

#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_find_view.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// A group that shows none of its children to outside lookups.
class private_group_t : public ui_group_t {
public:
    bool public_component(c_item_t*) override { return false; }
};

// Lets a script name the class as "test.group.private" once the test that needs it has registered
// it.
const entity_reg_t private_group_class = entity_reg_of<private_group_t>("test.group.private");

// Drives buttons through scripted windows and reads back what the harness recorded. Every take
// empties its record, so a check sees only what happened since the last one.
class button : public ui_harness {
protected:
    // The window of the script, shown, after one frame.
    c_item_t* open(const char* script)
    {
        // A failed insertion gives null, which each caller asserts against before going on.
        c_item_t* window = insert(script);
        if (!window) return nullptr;
        show(window);
        step();
        // What the first frame recorded is dropped here, so a test starts with empty records.
        take_actions();
        take_layouts();
        return window;
    }
    ui_comp_button_t* button_of(c_item_t* window, int id) { return as<ui_comp_button_t>(view(window, id)); }
    // The actions 2 since the last take, as (source id, pressed byte).
    std::vector<std::pair<uint32_t, uint32_t>> clicks()
    {
        // Takes the actions of every type but keeps only the activations, so the others are gone
        // afterwards as well. The pressed state is the low byte of the first word: {31, 1} means
        // that button 31 was left pressed.
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const recorded_action_t& action : take_actions())
            if (action.type == UI_ACTION_ACTIVATED) out.push_back({action.source_id, action.words[0] & 0xFF});
        return out;
    }
    // The frame after the key lets the event reach the focused view before the caller looks at the
    // result.
    void enter(bool pressed)
    {
        key(UI_KEY_ENTER, pressed);
        step();
    }
    static std::vector<ui_layer_text_t*> layer_texts(ui_window_t* window)
    {
        std::vector<ui_layer_text_t*> texts;
        for (const vptrlist_node_t* node = window->get_layer_texts().get_head(); node; node = node->next)
            texts.push_back(static_cast<ui_layer_text_t*>(node->value));
        return texts;
    }
    // Clears the marks, so that stale_layers then reports only the layers marked after this call.
    static void mark_fresh(ui_window_t* window)
    {
        for (ui_layer_text_t* text : layer_texts(window)) text->is_stale = 0;
    }
    static std::vector<int> stale_layers(ui_window_t* window)
    {
        std::vector<int> layers;
        for (ui_layer_text_t* text : layer_texts(window))
            if (text->is_stale) layers.push_back(text->layer);
        return layers;
    }
};

const std::vector<std::string> FIVE_LOOKS = {"N", "S", "S2", "P", "D"};

// The fields are written directly and no frame runs in between, so the answer rests on the values
// of the row alone.
TEST_F(button, the_state_chooses_the_look)
{
    c_item_t* window = open("/ui/buttons.esc");
    ASSERT_NE(window, nullptr);
    ui_comp_button_t* b = button_of(window, 34);
    ASSERT_NE(b, nullptr);
    struct case_t {
        const char* name;
        bool visible, active, pressed, focused;
        int type;
        bool s2_empty;
        int look;
    };
    // The tests come in order: hidden gives -1, inactive wins over pressed and focused, and
    // pressed wins over focused. The second selected look needs a check button that is pressed and
    // focused and has an s2 text; when that text is empty the pressed look takes its place.
    const case_t cases[] = {
        {"hidden", false, true, false, false, UI_BUTTON_NORMAL, false, -1},
        {"inactive", true, false, true, true, UI_BUTTON_CHECK, false, UI_LOOK_DISABLED},
        {"pressed normal", true, true, true, true, UI_BUTTON_NORMAL, false, UI_LOOK_PRESSED},
        {"pressed check, focused, s2 set", true, true, true, true, UI_BUTTON_CHECK, false, UI_LOOK_SECOND_SELECTED},
        {"pressed check, focused, s2 empty", true, true, true, true, UI_BUTTON_CHECK, true, UI_LOOK_PRESSED},
        {"pressed check, unfocused", true, true, true, false, UI_BUTTON_CHECK, false, UI_LOOK_PRESSED},
        {"not pressed, focused", true, true, false, true, UI_BUTTON_RADIO, false, UI_LOOK_SELECTED},
        {"not pressed, unfocused", true, true, false, false, UI_BUTTON_MENU, false, UI_LOOK_NORMAL},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        b->show(c.visible);
        b->activate(c.active);
        b->pressed = c.pressed;
        b->focused = c.focused;
        b->button_type = c.type;
        // Set in both directions on every pass, because the row before may have emptied it.
        ASSERT_TRUE(set_member(view(window, 34), "s2_pml", c.s2_empty ? "" : "S2"));
        EXPECT_EQ(b->choose_look(), c.look);
    }
    // The focus was written into the field without the window's knowledge, so it is taken back
    // before the window goes.
    b->focused = 0;
    remove(window);
}

TEST_F(button, clicks_of_each_kind_report_action_2_with_the_pressed_state)
{
    c_item_t* window = open("/ui/buttons.esc");
    ASSERT_NE(window, nullptr);
    ui_window_t* w = as<ui_window_t>(window);
    typedef std::vector<std::pair<uint32_t, uint32_t>> clicks_t;
    {
        SCOPED_TRACE("a focused check button toggles on each press and release");
        // The focus decides which button gets the key, so each block first moves it and lets a
        // frame pass.
        w->focus(view(window, 31));
        step();
        enter(true);
        EXPECT_EQ(clicks(), clicks_t{}) << "nothing on the press";
        enter(false);
        EXPECT_EQ(clicks(), (clicks_t{{31, 1}}));
        EXPECT_TRUE(button_of(window, 31)->pressed);
        // The second press and release start from the pressed state the first left, so the
        // reported byte goes from 1 to 0.
        enter(true);
        enter(false);
        EXPECT_EQ(clicks(), (clicks_t{{31, 0}}));
        EXPECT_FALSE(button_of(window, 31)->pressed);
    }
    {
        SCOPED_TRACE("a radio click releases only the radio siblings");
        // All three siblings start pressed, so the one that is released shows which kinds the
        // radio click reaches.
        button_of(window, 21)->pressed = 1;
        button_of(window, 23)->pressed = 1;
        button_of(window, 24)->pressed = 1;
        w->focus(view(window, 22));
        step();
        enter(true);
        enter(false);
        EXPECT_EQ(clicks(), (clicks_t{{22, 1}})) << "no action for the siblings";
        EXPECT_TRUE(button_of(window, 22)->pressed);
        EXPECT_FALSE(button_of(window, 21)->pressed) << "the radio sibling";
        EXPECT_TRUE(button_of(window, 23)->pressed) << "the check sibling";
        EXPECT_TRUE(button_of(window, 24)->pressed) << "the normal sibling";
        EXPECT_TRUE(button_of(window, 31)->pressed == 0) << "outside the group";
    }
    {
        SCOPED_TRACE("a normal button that loses the focus while held does not click");
        w->focus(view(window, 32));
        step();
        enter(true);
        EXPECT_TRUE(button_of(window, 32)->pressed);
        // The focus moves between press and release. The button is let go without an action, and
        // the release then arrives at button 34, which saw no press and stays silent too.
        w->focus(view(window, 34));
        step();
        EXPECT_FALSE(button_of(window, 32)->pressed);
        enter(false);
        EXPECT_EQ(clicks(), clicks_t{});
    }
    {
        SCOPED_TRACE("a focused normal button clicks on the release");
        w->focus(view(window, 32));
        step();
        enter(true);
        enter(false);
        // The byte is 0 because a normal button is no longer pressed once its click is reported.
        EXPECT_EQ(clicks(), (clicks_t{{32, 0}}));
        EXPECT_FALSE(button_of(window, 32)->pressed);
    }
    {
        SCOPED_TRACE("a menu button clicks on the press, and the release does nothing");
        w->focus(view(window, 33));
        step();
        enter(true);
        EXPECT_EQ(clicks(), (clicks_t{{33, 0}}));
        enter(false);
        EXPECT_EQ(clicks(), clicks_t{});
    }
    {
        SCOPED_TRACE("an unfocused button ignores Enter");
        w->focus(view(window, 34));
        step();
        button_of(window, 31)->focused = 0;
        // Handed straight to the button, since the routing would give Enter to the focused button
        // 34 and never ask this one.
        ui_event_t event = {};
        event.kind = UI_EVENT_KEY;
        event.key.pressed = 1;
        event.key.code = UI_KEY_ENTER;
        button_of(window, 31)->handle_event(&event);
        event.key.pressed = 0;
        event.kind = UI_EVENT_KEY;
        button_of(window, 31)->handle_event(&event);
        // Only actions from button 31 count as a failure here.
        for (const auto& click : clicks()) EXPECT_NE(click.first, 31u);
    }
    remove(window);
}

TEST_F(button, button_type_reads_numbers_only)
{
    c_item_t* window = open("/ui/buttons.esc");
    ASSERT_NE(window, nullptr);
    // A word reads as 0, and the 0x prefix is understood, so "0x3" gives 3.
    const std::pair<const char*, int> cases[] = {{"radio", 0}, {"2", 2}, {"0x3", 3}, {"1", 1}};
    for (const auto& [text, type] : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(set_member(view(window, 34), "button_type", text));
        EXPECT_EQ(button_of(window, 34)->button_type, type);
    }
    remove(window);
}

TEST_F(button, looks_are_laid_out_once_and_moved_without_a_new_layout)
{
    // Inserted without the open helper, which would throw away the first layouts this test wants
    // to see.
    c_item_t* window = insert("/ui/layers.esc");
    ASSERT_NE(window, nullptr);
    ui_window_t* w = as<ui_window_t>(window);
    // The texts are set with N last, so the expected order can come only from the looks and not
    // from the order of these calls.
    ASSERT_TRUE(set_member(view(window, 1), "s_pml", "S"));
    ASSERT_TRUE(set_member(view(window, 1), "s2_pml", "S2"));
    ASSERT_TRUE(set_member(view(window, 1), "p_pml", "P"));
    ASSERT_TRUE(set_member(view(window, 1), "d_pml", "D"));
    ASSERT_TRUE(set_member(view(window, 1), "n_pml", "N"));
    ASSERT_TRUE(set_member(view(window, 5), "n_pml", "High"));
    show(window);
    step();
    ui_comp_button_t* b = button_of(window, 1);
    std::vector<std::string> laid_out = take_layouts();
    // Button 5 is laid out in the same frame; cutting the list to five keeps the looks of button
    // 1, which come first.
    laid_out.resize(5);
    EXPECT_EQ(laid_out, FIVE_LOOKS) << "the five looks, in look order";
    step();
    EXPECT_EQ(take_layouts(), std::vector<std::string>{}) << "nothing again";

    {
        SCOPED_TRACE("a state change marks its layer once and lays out nothing");
        mark_fresh(w);
        b->pressed = 1;
        // The handler is called directly, so the marks seen are those of one pass and not of a
        // whole frame.
        b->handler();
        EXPECT_EQ(stale_layers(w), std::vector<int>{1});
        EXPECT_EQ(b->shown_state, UI_LOOK_PRESSED);
        // With the state unchanged, a second pass must leave the layer alone, or it would be
        // rebuilt on every frame.
        mark_fresh(w);
        b->handler();
        EXPECT_EQ(stale_layers(w), std::vector<int>{}) << "once";
        step();
        EXPECT_EQ(take_layouts(), std::vector<std::string>{});
        b->pressed = 0;
        step();
    }
    {
        SCOPED_TRACE("a move shifts the laid-out looks");
        ui_rect_t before;
        // The bounds are taken from the start of the look, before and after the move, to show that
        // the laid-out items themselves have shifted by 10 and 5.
        b->looks[0].set_position(0);
        b->looks[0].get_bounds(&before);
        const ui_rect_t coords = b->coords;
        mark_fresh(w);
        b->offset(10.0f, 5.0f, 2);
        ui_rect_t after;
        b->looks[0].set_position(0);
        b->looks[0].get_bounds(&after);
        EXPECT_FLOAT_EQ(after.left, before.left + 10.0f);
        EXPECT_FLOAT_EQ(after.right, before.right + 10.0f);
        EXPECT_FLOAT_EQ(after.top, before.top + 5.0f);
        EXPECT_FLOAT_EQ(after.bottom, before.bottom + 5.0f);
        EXPECT_FLOAT_EQ(b->coords.left, coords.left + 10.0f);
        EXPECT_FLOAT_EQ(b->coords.bottom, coords.bottom + 5.0f);
        EXPECT_EQ(stale_layers(w), std::vector<int>{1}) << "the layer is rebuilt from the moved looks";
        step();
        EXPECT_EQ(take_layouts(), std::vector<std::string>{});
    }
    // A change and the texts it must cause to be laid out again.
    struct relayout_t {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> looks;
    };
    // Each change lays out all five looks, even if it touched only one. The order of the rows
    // matters: the second changes N to M, and the rows after it expect M.
    const relayout_t relayouts[] = {
        {"a coordinate change", [&] { set_member(view(window, 1), "coords", "100 100 320 150"); }, FIVE_LOOKS},
        {"a look text change", [&] { set_member(view(window, 1), "n_pml", "M"); },
         {"M", "S", "S2", "P", "D"}},
        {"the recache", [&] { b->notify(UI_NOTIFY_RECACHE); }, {"M", "S", "S2", "P", "D"}},
        {"a move while not laid out", [&] {
             // The recache has just dropped the layouts, so the move finds nothing to shift and
             // must not make the looks count as laid out.
             b->notify(UI_NOTIFY_RECACHE);
             b->offset(1.0f, 1.0f, 2);
         },
         {"M", "S", "S2", "P", "D"}},
    };
    for (const relayout_t& r : relayouts) {
        SCOPED_TRACE(r.name);
        r.change();
        step();
        EXPECT_EQ(take_layouts(), r.looks);
    }
    {
        SCOPED_TRACE("a hidden button leaves its layer");
        pml_bin_buffer_t& text = w->layer_text(1, false)->text;
        // Without glyphs to begin with, the empty buffer checked after hiding would prove nothing.
        EXPECT_GT(text.get_entry_count(), 0u) << "the shown button's glyphs";
        b->show(false);
        step();
        EXPECT_EQ(b->shown_state, -1);
        EXPECT_EQ(text.get_entry_count(), 0u);
        EXPECT_EQ(take_layouts(), std::vector<std::string>{});
    }
    remove(window);
}

TEST_F(button, layer_helpers_mark_and_select_only_the_layers_of_their_window)
{
    c_item_t* window = open("/ui/layers.esc");
    ASSERT_NE(window, nullptr);
    ui_window_t* w = as<ui_window_t>(window);
    ui_comp_button_t* low = button_of(window, 1);
    EXPECT_EQ(ui_view_window_item(low), window);

    mark_fresh(w);
    // The window has texts on layers 1 and 5 only, so marking everything gives just these two.
    ui_window_invalidate_layer(w, nullptr);
    EXPECT_EQ(stale_layers(w), (std::vector<int>{1, 5})) << "a null view marks every layer";

    mark_fresh(w);
    ui_window_invalidate_layer(w, low);
    EXPECT_EQ(stale_layers(w), std::vector<int>{1});

    mark_fresh(w);
    low->layer = 3;  // as if its layer had no text
    ui_window_invalidate_layer(w, low);
    EXPECT_EQ(stale_layers(w), std::vector<int>{}) << "no text for layer 3";
    EXPECT_EQ(ui_window_select_layer(w, low), nullptr);
    // Back on its real layer the button still gets null, since a layer can be selected only while
    // it is being compiled.
    low->layer = 1;
    EXPECT_EQ(ui_window_select_layer(w, low), nullptr) << "outside the layer's compiling";
    EXPECT_EQ(ui_window_select_layer(nullptr, low), nullptr);

    // A button of its own, in no window.
    c_item_t* lone = ui_spawn_ci("ui.comp.button");
    ASSERT_NE(lone, nullptr);
    ASSERT_TRUE(ui_init_ci(lone));
    ui_comp_button_t* b = as<ui_comp_button_t>(lone);
    ASSERT_TRUE(set_member(lone, "n_pml", "Alone"));
    // Laying out needs the UI context, which is set only within a frame; the handler has to pass
    // over it without one.
    b->handler();
    EXPECT_EQ(take_layouts(), std::vector<std::string>{}) << "no layout outside the UI's frame";
    // Setting the context by hand stands in for a frame, for this one call, and it is cleared
    // right after so that nothing later relies on it.
    set_ui_context(context());
    b->handler();
    set_ui_context(nullptr);
    // All five looks are laid out, although only the normal one was given a text.
    EXPECT_EQ(take_layouts().size(), 5u);
    EXPECT_EQ(ui_view_window_item(b), nullptr);
    EXPECT_EQ(b->shown_state, UI_LOOK_NORMAL) << "the state is taken without a window";
    // Has to get through without a window to work on.
    b->pml_precache();
    ui_kill_ci(lone);
    step(0.0);
    remove(window);
}

TEST_F(button, views_are_found_by_id_depth_first)
{
    // Registered before the insertion, because the script creates a group of this class.
    entity_register(&private_group_class);
    c_item_t* window = insert("/ui/tree.esc");
    ASSERT_NE(window, nullptr);
    ui_group_t* root = as<ui_group_t>(window);
    // A miss becomes the text "null", so that a row can expect it like any name.
    auto name_of = [](c_item_t* item) { return item ? std::string(as<entity_base_t>(item)->get_name()) : "null"; };
    struct case_t {
        const char* name;
        int group_id;  // the group searched: 0 the window
        int id;
        bool public_only;
        const char* found;
    };
    // View 61 is tried three ways: its private group hides it from a public search, begun there or
    // at the window, and shows it when public_only is false. The rows for 42 and 50 settle the
    // order, a nested view coming before a later sibling and the first of two equal ids winning.
    const case_t cases[] = {
        {"the group's own id", 40, 40, true, "outer"},
        {"the window's own id (named by its insertion)", 0, 0, true, "test"},
        {"nested before a later sibling", 0, 42, true, "nested"},
        {"the first of two equal ids", 0, 50, true, "twin_first"},
        {"a child the group does not make public", 60, 61, true, "null"},
        {"the same without public_only", 60, 61, false, "hidden_child"},
        {"through the window, below a private group", 0, 61, true, "null"},
        {"no such id", 0, 99, false, "null"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A group id of 0 stands for the window itself, which is searched as a group like the
        // others.
        ui_group_t* group = c.group_id ? as<ui_group_t>(view(window, c.group_id)) : root;
        EXPECT_EQ(name_of(ui_find_view(group, c.id, c.public_only)), c.found);
    }
    // A null group is a valid argument and finds nothing.
    EXPECT_EQ(ui_find_view(nullptr, 40, false), nullptr);
    remove(window);
}

}  // namespace
}  // namespace zelvo
