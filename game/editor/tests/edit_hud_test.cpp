// The editor HUD's handler over the sample HUD window: its lists, its buttons, the editing
// area's mouse and capture, the cursor line and the status line; and the help window's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/editor/edit_hud_handler.h"
#include "game/editor/tests/edit_world.h"
#include "game/ui/components/ui_comp_dropdown.h"
#include "game/ui/components/ui_comp_list.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Drives the HUD in two ways. act and mouse call the handler directly with a chosen view and
// action, which tests its decisions alone; tests that use move_pointer and pointer_button go
// through the window's routing as well. Results are read back from the recorded editor calls, the
// lists' selection and the views' text.
class edit_hud : public edit_world {
protected:
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; a test with no handler is marked failed and gets null.
    ui_handler_editor_hud_t* hud()
    {
        ui_handler_editor_hud_t* handler = edit_hud_handler_of(editor->hud_handler.get());
        EXPECT_NE(handler, nullptr);
        return handler;
    }
    ui_view_t* hud_view(int id) { return as<ui_view_t>(view(editor->hud_window.get(), id)); }
    ui_comp_list_t* entries(int dropdown_id)
    {
        ui_comp_dropdown_t* dropdown = as<ui_comp_dropdown_t>(view(editor->hud_window.get(), dropdown_id));
        return dropdown ? as<ui_comp_list_t>(dropdown->list) : nullptr;
    }
    // Gives -2 when the dropdown or its list is not found, so that a missing list cannot pass for
    // an entry index.
    int selected(int dropdown_id)
    {
        ui_comp_list_t* list = entries(dropdown_id);
        return list ? list->selected : -2;
    }
    std::string text_of(int id) { return member(view(editor->hud_window.get(), id), "value"); }
    // The type is a plain int so that tests can also pass action numbers directly; the cast is
    // made here.
    void act(int id, int type, ui_act_param_t* param = nullptr)
    {
        hud()->handle(hud_view(id), static_cast<ui_action_type>(type), param);
    }
    void mouse(int type, uint32_t buttons, uint8_t extra, float x = 0.0f, float y = 0.0f)
    {
        ui_act_param_t param = {};
        param.mouse.buttons = buttons;
        param.mouse.extra = extra;
        param.mouse.x = x;
        param.mouse.y = y;
        act(EDIT_HUD_AREA, type, &param);
    }
    // Null means either that no view holds the mouse or that there is no HUD window, so tests make
    // sure of the editor first.
    c_item_t* capture()
    {
        ui_window_t* window = as<ui_window_t>(editor->hud_window.get());
        return window ? window->get_capture() : nullptr;
    }
};

TEST_F(edit_hud, the_three_lists_hold_their_entries_in_order)
{
    ASSERT_NE(start_editor(), nullptr);
    struct case_t {
        int id;
        const edit_hud_entry_t* entries;
        unsigned count;
    };
    // The counts are written out, so adding or removing an entry fails here until the test is
    // brought up to date.
    const case_t cases[] = {
        {EDIT_HUD_TOOLS, EDIT_HUD_TOOL_ENTRIES, 14},
        {EDIT_HUD_PLACE_TYPES, EDIT_HUD_PLACE_TYPE_ENTRIES, 11},
        {EDIT_HUD_GRID_STEPS, EDIT_HUD_GRID_STEP_ENTRIES, 7},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.id);
        ui_comp_list_t* list = entries(c.id);
        ASSERT_NE(list, nullptr);
        // Fatal, because the loop below uses this count to index both the list and the expected
        // array.
        ASSERT_EQ(list->entry_count(), c.count);
        for (unsigned i = 0; i < c.count; ++i) {
            ui_list_entry_t entry;
            entry.mask = UI_LIST_ALL;
            ASSERT_TRUE(list->get_item(i, &entry));
            EXPECT_STREQ(entry.text.c_str(), c.entries[i].text);
            EXPECT_EQ(entry.data, c.entries[i].value) << c.entries[i].text;
        }
    }
    // Spot checks against the order a user sees.
    EXPECT_STREQ(EDIT_HUD_TOOL_ENTRIES[6].text, "Height");
    // An entry's value is not its position: the entry at index 6 carries 9. Choosing from a list
    // passes the value on, while a list's selection is an index.
    EXPECT_EQ(EDIT_HUD_TOOL_ENTRIES[6].value, 9u);
    EXPECT_STREQ(EDIT_HUD_PLACE_TYPE_ENTRIES[2].text, "Buildings");
    EXPECT_EQ(EDIT_HUD_PLACE_TYPE_ENTRIES[10].value, 10u);
}

TEST_F(edit_hud, buttons_become_editor_commands)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->record_commands = true;
    struct case_t {
        int id;
        std::vector<std::string> calls;
    };
    const case_t cases[] = {
        {EDIT_HUD_NEW, {"new_map"}},
        {EDIT_HUD_OPEN, {"ask_save_and_open (none)"}},
        {EDIT_HUD_SAVE, {"save_map_file (none) false"}},
        {EDIT_HUD_SAVE_AS, {"save_map_file (none) true"}},
        {EDIT_HUD_TEMPLATE, {"edit_template false"}},
        {EDIT_HUD_PREVIEW, {"preview_map"}},
        {EDIT_HUD_QUIT, {"quit_editor"}},
        {EDIT_HUD_SETTINGS, {"open_settings_dialog"}},
        {EDIT_HUD_CURSOR, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.id);
        // Empties the record, so that the comparison below sees the calls of this one action.
        take_calls();
        act(c.id, 2);
        EXPECT_EQ(take_calls(), c.calls);
    }
}

TEST_F(edit_hud, the_editing_area_captures_from_press_to_release)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->record_pointer = true;
    c_item_t* area = view(editor->hud_window.get(), EDIT_HUD_AREA);
    ASSERT_NE(area, nullptr);

    // A release without a press still reaches the editor, and captures nothing.
    take_calls();
    mouse(UI_ACTION_MOUSE_RELEASED, 1, 0);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"on_mouse_up 1"});
    EXPECT_EQ(capture(), nullptr);

    // The second number is the extra byte, which reaches on_mouse_down after the buttons, as in
    // "on_mouse_down 1 2"; on_mouse_up gets the buttons alone.
    mouse(UI_ACTION_MOUSE_PRESSED, 1, 2);
    EXPECT_EQ(capture(), area);
    EXPECT_TRUE(hud()->capturing);
    // A second button while held: no second capture.
    mouse(UI_ACTION_MOUSE_PRESSED, 4, 0);
    // Ends the capture although button 1 has not been released yet; the handler does not count the
    // buttons held. Button 1's own release below is still passed on, without a capture.
    mouse(UI_ACTION_MOUSE_RELEASED, 4, 0);
    EXPECT_EQ(capture(), nullptr);
    EXPECT_FALSE(hud()->capturing);
    mouse(UI_ACTION_MOUSE_RELEASED, 1, 0);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"on_mouse_down 1 2", "on_mouse_down 4 0", "on_mouse_up 4",
                                                     "on_mouse_up 1"}));
    // Other views' mouse is not the editor's.
    act(EDIT_HUD_STATUS, UI_ACTION_MOUSE_PRESSED, nullptr);
    // No mouse data was passed either, so the handler has to tell the views apart before it reads
    // the parameter.
    EXPECT_EQ(take_calls(), std::vector<std::string>{});
}

TEST_F(edit_hud, pointer_moves_give_view_coordinates_and_the_cursor_line)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->record_pointer = true;
    // Three different values show which part goes where: the cursor line prints x and z with two
    // decimals (12.345 as 12.35), and y alone under the height tool.
    editor->pointer_answer = vec3_t(12.345f, -3.5f, 7.0f);
    struct case_t {
        float x, y;
        uint32_t tool;
        const char* call;
        const char* line;
    };
    // With a UI of 1024 by 768, view x is x / 512 - 1 and view y is 1 - y / 384, so the middle
    // (512, 384) gives 0 0.
    const case_t cases[] = {
        // The UI's bottom left corner, its top right and top left: view y grows downwards.
        {0, 0, EDIT_TOOL_NONE, "on_pointer_move -1 1", "[ 12.35, 7.00 ] "},
        {1024, 768, EDIT_TOOL_NEW_ITEM, "on_pointer_move 1 -1", "[ 12.35, 7.00 ] "},
        {0, 768, EDIT_TOOL_MOVE_ITEM, "on_pointer_move -1 -1", "[ 12.35, 7.00 ] "},
        {512, 384, EDIT_TOOL_HEIGHT, "on_pointer_move 0 0", "Height : [ -3.50 ] "},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.call);
        // Set before the move, because the handler picks the form of the cursor line by the tool
        // current at that moment.
        editor->tool = c.tool;
        take_calls();
        mouse(UI_ACTION_MOUSE_MOVED, 0, 0, c.x, c.y);
        EXPECT_EQ(take_calls(), std::vector<std::string>{c.call});
        EXPECT_EQ(text_of(EDIT_HUD_CURSOR), c.line);
    }

}

// Through the window's routing: the editing area reports the pointer and its buttons.
TEST_F(edit_hud, the_windows_pointer_reaches_the_editor)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->record_pointer = true;
    step();
    take_calls();
    // 256 / 512 - 1 is -0.5 and 1 - 192 / 384 is 0.5, the pair looked for below.
    move_pointer(256, 192);
    step();
    pointer_button(0, true);
    step();
    EXPECT_EQ(capture(), view(editor->hud_window.get(), EDIT_HUD_AREA));
    pointer_button(0, false);
    step();
    EXPECT_EQ(capture(), nullptr);
    std::vector<std::string> calls = take_calls();
    // Searched for rather than compared as a whole list, since the steps may record other pointer
    // moves around these calls.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "on_pointer_move -0.5 0.5"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "on_mouse_down 1 0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "on_mouse_up 1"), calls.end());
}

// Through the window's routing: one HUD button clicked after another, each gives its
// command, Quit too, at the top right where the in-game HUD (open for the mini map) lies
// above. The move that leaves the button holding the mouse ends with it (the next button
// is entered by the move after), so the pointer moves twice onto each, as a mouse does.
TEST_F(edit_hud, buttons_clicked_one_after_another_each_give_their_command)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->record_commands = true;
    step();
    take_calls();
    std::vector<std::string> all;
    for (int id : {EDIT_HUD_QUIT, EDIT_HUD_TEMPLATE, EDIT_HUD_NEW, EDIT_HUD_PREVIEW}) {
        ui_view_t* button = hud_view(id);
        ASSERT_NE(button, nullptr);
        const ui_rect_t r = button->coords;
        // First a point two units left of the centre, then the centre itself, so that the second
        // call is a real change of position inside the button.
        move_pointer((r.left + r.right) * 0.5f - 2.0f, (r.top + r.bottom) * 0.5f);
        step();
        move_pointer((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
        step();
        pointer_button(0, true);
        step();
        pointer_button(0, false);
        step();
        step();
        for (const std::string& call : take_calls()) all.push_back(call);
    }
    // Comparing the whole list also catches a click that gives its command twice or sets off a
    // neighbour's.
    EXPECT_EQ(all, (std::vector<std::string>{"quit_editor", "edit_template false", "new_map", "preview_map"}));
}

TEST_F(edit_hud, list_choices_set_the_tool_kind_and_step)
{
    ASSERT_NE(start_editor(), nullptr);
    // List actions carry their own block in place of the mouse or key data, hence the casts; the
    // handler takes the chosen entry's value from data.
    ui_list_action_t block = {"", "", 0, 0};
    block.data = 9;
    act(EDIT_HUD_TOOLS, 22, reinterpret_cast<ui_act_param_t*>(&block));
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_HEIGHT));
    block.data = 11;
    act(EDIT_HUD_PLACE_TYPES, 22, reinterpret_cast<ui_act_param_t*>(&block));
    EXPECT_EQ(editor->place_type, 11);
    // Grid steps are held in hundredths: 100 reaches the editor as a step of 1.
    block.data = 100;
    take_calls();
    act(EDIT_HUD_GRID_STEPS, 22, reinterpret_cast<ui_act_param_t*>(&block));
    EXPECT_EQ(take_calls(), std::vector<std::string>{"show_move_step 1"});
}

TEST_F(edit_hud, the_controller_selects_list_entries_by_value)
{
    ASSERT_NE(start_editor(), nullptr);
    // The real controller's forwarding, past the recording class.
    editor->edit_ctrl_u::show_tool(EDIT_TOOL_HEIGHT);
    EXPECT_EQ(selected(EDIT_HUD_TOOLS), 6);
    editor->edit_ctrl_u::show_place_type(1);
    // Value 1 sits at index 2, so this would fail if the value were used as an index.
    EXPECT_EQ(selected(EDIT_HUD_PLACE_TYPES), 2);
    editor->edit_ctrl_u::show_tool(99);
    EXPECT_EQ(selected(EDIT_HUD_TOOLS), 6) << "no entry: unchanged";

    struct case_t {
        float step;
        int index;
    };
    // The order matters. 0.3 matches no entry, so index 3 is what the 5.0 case before it left
    // selected. 49.999 still finds the last entry, so a step need not equal its entry exactly.
    const case_t steps[] = {{1.0f, 1}, {5.0f, 3}, {0.3f, 3}, {0.1f, 0}, {49.999f, 6}};
    for (const case_t& c : steps) {
        SCOPED_TRACE(c.step);
        editor->edit_ctrl_u::show_move_step(c.step);
        EXPECT_EQ(selected(EDIT_HUD_GRID_STEPS), c.index);
    }
}

TEST_F(edit_hud, the_status_line_drops_quotes)
{
    ASSERT_NE(start_editor(), nullptr);
    struct case_t {
        std::string text;
        std::string shown;
    };
    // 300 characters: six at the front, two of them quotes, then 294 of x. The text is cut to 255
    // before the quotes are dropped, which leaves 4 + 249 = 253; dropping them first would leave
    // 255.
    std::string long_text = "ab'cd'" + std::string(294, 'x');
    const case_t cases[] = {
        {"Node \"12\" isn't `here`", "Node 12 isnt here"},
        {"\x91quoted\x92 \x93twice\x94 caf\xB4", "quoted twice caf"},
        {"plain", "plain"},
        {"", ""},
        {long_text, "abcd" + std::string(249, 'x')},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 24));
        editor->edit_ctrl_u::set_status_text(c.text.c_str());
        EXPECT_EQ(text_of(EDIT_HUD_STATUS), c.shown);
    }
    // Reads what the last case left on the line, so the long text has to stay at the end of the
    // table.
    EXPECT_EQ(text_of(EDIT_HUD_STATUS).size(), 253u);
}

TEST_F(edit_hud, the_help_window_closes_on_escape_or_its_button)
{
    struct case_t {
        const char* name;
        int type;
        uint16_t key;
        int view;
        bool closes;
    };
    // A view of -1 means that the window itself is the source, as for key presses; otherwise the
    // number is looked up among the window's views.
    const case_t cases[] = {
        {"escape", UI_ACTION_KEY_PRESSED, UI_KEY_ESCAPE, -1, true},
        {"the button", 2, 0, EDIT_HELP_CLOSE, true},
        {"another key", UI_ACTION_KEY_PRESSED, 30, -1, false},
        {"another view", 2, 0, 10, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case inserts a window of its own, since the closing cases use theirs up.
        c_item_t* window = insert("/ui/editor/editorhelp.esc", "editorui_help");
        ASSERT_NE(window, nullptr);
        show(window);
        ui_window_t* help = as<ui_window_t>(window);
        ui_handler_editor_help_t* handler = nullptr;
        {
            c_item_t* handler_item = help->get_handler();
            ASSERT_NE(handler_item, nullptr);
            handler = as<ui_handler_editor_help_t>(handler_item);
        }
        ASSERT_NE(handler, nullptr);
        ASSERT_STREQ(handler->get_class_name(), "ui.handler.editor.help");
        ui_act_param_t param = {};
        param.key.code = c.key;
        ui_view_t* source = c.view < 0 ? static_cast<ui_view_t*>(help) : as<ui_view_t>(view(window, c.view));
        ASSERT_NE(source, nullptr);
        // False is expected in the closing cases too, so the result does not tell whether the
        // window closes; the lookup by name after the step does.
        EXPECT_FALSE(handler->handle(source, static_cast<ui_action_type>(c.type), &param));
        step();
        EXPECT_EQ(ui_wget("", "editorui_help", false) != nullptr, !c.closes);
        // A window that stayed open is taken out by hand, or the next case's lookup by name could
        // find this one. The step after it lets the removal take effect before the next insert.
        if (!c.closes) remove(window);
        step();
    }
}

}  // namespace
}  // namespace zelvo
