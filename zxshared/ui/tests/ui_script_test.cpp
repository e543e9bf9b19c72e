// A window script from a mounted archive through the real neighbours: the structure loaded by
// the memory manager, cloned and initialised in the UI's entity process inside the
// scheduler, fed events over several frames, and torn down with every item lock given back.
#include <gtest/gtest.h>

#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/process_list.h"
#include "ui_world.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// A menu: a title on layer 2 over a panel of two buttons on layer 1.
const char MENU_ESC[] =
    "// the test menu\n"
    "estruct { client { entities {\n"
    "  entity \"test.window\" { evalues { \"name\" : \"menu\" \"wclass\" : \"menus\" \"coords\" : \"100 100 500 400\" }\n"
    "    entities {\n"
    "      entity \"test.group\" { evalues { \"name\" : \"panel\" \"fitting\" : \"1\" } entities {\n"
    "        entity \"test.view\" { evalues { \"name\" : \"ok\" \"layer\" : \"1\" \"tab\" : \"1\" \"coords\" : \"120 120 220 160\" } }\n"
    "        entity \"test.view\" { evalues { \"name\" : \"cancel\" \"layer\" : \"1\" \"tab\" : \"2\" \"coords\" : \"240 120 340 160\" } }\n"
    "      } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"title\" \"layer\" : \"2\" \"coords\" : \"100 300 500 400\" } }\n"
    "    } }\n"
    "} } }";

std::vector<std::string> menu_log;

// The menu's behaviour: logs the buttons' presses, releases and keys, and takes a release
// of "ok" and Enter on "cancel".
class menu_handler_t : public ui_handler_t {
public:
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override
    {
        const std::string name = source ? source->get_name() : "?";
        if (name == "menu" || type == UI_ACTION_MOUSE_MOVED) return false;
        std::string entry = name + " " + std::to_string(type);
        if (type == UI_ACTION_KEY_PRESSED) entry += " key " + std::to_string(param->key.code);
        menu_log.push_back(entry);
        if (name == "ok" && type == UI_ACTION_MOUSE_RELEASED) return true;
        return name == "cancel" && type == UI_ACTION_KEY_PRESSED && param->key.code == UI_KEY_ENTER;
    }
    void on_wcreate() override { menu_log.push_back("created"); }
    void on_wshow() override { menu_log.push_back("shown"); }
    void on_wdestroy() override { menu_log.push_back("destroyed"); }
};

const entity_reg_t menu_handler_class = entity_reg_of<menu_handler_t>("test.menu.handler");

class ui_script : public ui_world {
protected:
    void SetUp() override
    {
        ui_world::SetUp();
        menu_log.clear();
        open_world({{"ui/menu.esc", MENU_ESC}});
        entity_register(&menu_handler_class);
    }
};

TEST_F(ui_script, a_menu_script_runs_over_frames_and_gives_every_lock_back)
{
    c_item_t* block = open("/ui/menu.esc");
    ASSERT_NE(block, nullptr);
    c_item_t* window_item = block->first_child;
    ui_window_t* menu = as<ui_window_t>(window_item);
    ASSERT_TRUE(window_item->is_resident());
    EXPECT_STREQ(menu->get_name(), "menu");
    EXPECT_STREQ(menu->wclass, "menus");
    ASSERT_TRUE(menu->create_handler("test.menu.handler"));
    menu->ui_setup();
    menu->show(true);
    ui_wfocus(window_item);
    EXPECT_EQ(menu->get_layer_list().get_count(), 4u);
    EXPECT_EQ(menu->get_focus_list().get_count(), 2u);

    // One event list a frame, routed after the handlers as the UI's frame does.
    const std::vector<std::vector<ui_event_t>> frames = {
        {mouse(150, 140)},
        {mouse(150, 140, 1, true)},
        {mouse(150, 140, 1, false)},
        {key(UI_KEY_TAB, true), key(UI_KEY_TAB, false)},
        {key(UI_KEY_ENTER, true)},
        {mouse(300, 350), mouse(301, 350)},
    };
    std::vector<bool> consumed;
    for (const std::vector<ui_event_t>& events : frames) {
        process_frame();
        menu->handler();
        for (ui_event_t event : events) {
            menu->handle_event(&event);
            consumed.push_back(event.kind == UI_EVENT_NONE);
        }
    }
    const std::vector<std::string> expected = {
        "created", "shown",
        "ok 16", "ok 0",                      // the mouse enters: the focus follows it
        "ok 12",                               // pressed
        "ok 13",                               // released: taken
        "ok 1", "cancel 0",                    // Tab: the focus moves on
        "cancel 8",                            // Tab released
        "cancel 7 key 28",                     // Enter: taken
        "ok 17",                               // the mouse goes to the title, which
        "title 16", "cancel 1", "title 0"};    // takes the focus grab from the button
    EXPECT_EQ(menu_log, expected);
    // The mouse grab's holder takes every mouse event it gets; the title takes the grab
    // before the holder sees the event that leaves it.
    EXPECT_EQ(consumed, (std::vector<bool>{false, true, true, true, false, true, false, true}));
    ui_group_t* panel = as<ui_group_t>(find(block, "panel"));
    EXPECT_EQ(panel->coords.left, 120);
    EXPECT_EQ(panel->coords.right, 340) << "the panel fits its buttons";

    const std::vector<c_item_t*> items = tree_of(block);
    EXPECT_EQ(items.size(), 7u) << "the block, the window, the panel, two buttons, the title and the handler";
    ui_process->destroy_eblock(block);
    menu_log.clear();
    process_frame();
    // The grabs go first, so the handler still hears of them.
    EXPECT_EQ(menu_log, (std::vector<std::string>{"title 1", "title 17", "destroyed"}));
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_TRUE(mm_get_active()->get_heap().check());
}

TEST_F(ui_script, a_torn_down_menu_leaves_no_item_locked)
{
    c_item_t* block = open("/ui/menu.esc");
    ASSERT_NE(block, nullptr);
    ui_window_t* menu = as<ui_window_t>(block->first_child);
    ASSERT_TRUE(menu->create_handler("test.menu.handler"));
    menu->show(true);
    menu->focus(find(block, "cancel"));
    ui_event_t over = mouse(150, 140);
    menu->handle_event(&over);
    menu->capture_events(find(block, "panel"), true, false);
    const std::vector<c_item_t*> items = tree_of(block);
    ASSERT_TRUE(ui_process->_destroy_eblock(block));
    for (c_item_t* item : items) EXPECT_EQ(item->lock_count, 0u);
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_TRUE(mm_get_active()->get_heap().check());
}

}  // namespace
}  // namespace zelvo
