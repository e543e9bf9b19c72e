// The world of the UI tests: the entity block world (the host's scheduler, memory manager and
// the shared library, scripts in a mounted archive) with a UI entity process whose own
// per-frame pass runs nothing, the UI's state pointed at it, the host clock driven by the
// test, and test classes:
//   "test.view"    a view that logs its pml_precache and draw calls
//   "test.group"   a group
//   "test.window"  a window
//   "test.handler" a handler that logs what it is told and answers as handler_script says
// Everything logged goes to ui_log as "<entity name> <what>".
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zxshared/tests/eblock_test_support.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

extern std::vector<std::string> ui_log;
// The queue the last test view drew into.
extern r_queue_t* last_draw_queue;

// How test handlers answer.
struct handler_script_t {
    std::set<int> taken;                // action types answered true
    c_item_t* next_focus = nullptr;     // on_next_focus's answer
    c_item_t* prev_focus = nullptr;
    bool logs_moves = false;            // log actions 15 too
};
extern handler_script_t handler_script;

class test_view_t : public ui_view_t {
public:
    void pml_precache() override;
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;
};

class test_handler_t : public ui_handler_t {
public:
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    c_item_t* on_next_focus(c_item_t* current) override;
    c_item_t* on_prev_focus(c_item_t* current) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;
    void pre_wdraw() override;
    void post_wdraw() override;
    void on_wfocus() override;
    void on_wunfocus() override;
};

// The UI's entity process: the windows run their views' handlers themselves.
class ui_test_proc_t : public entity_proc_t {
public:
    ui_test_proc_t() : entity_proc_t(-1000) { set_name("__ui_proc"); }
    void handler() override {}
};

class ui_world : public eblock_test {
protected:
    // scripts: (tree name without the leading '/', text) of the mounted archive.
    void open_world(const std::vector<std::pair<std::string, std::string>>& scripts);
    void TearDown() override;

    // A live, initialised block of the script; null (and a failure) when it cannot be had.
    c_item_t* open(const char* script);
    // Hands the block back for destruction and runs frames until its entities are released.
    void close(c_item_t* block);
    // The item named name below item (depth first), or null.
    static c_item_t* find(c_item_t* item, const char* name);
    template <class T = ui_view_t>
    static T* as(c_item_t* item)
    {
        return item ? static_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    // The items of the tree below item, item included.
    static std::vector<c_item_t*> tree_of(c_item_t* item);
    // The log since the last call.
    static std::vector<std::string> take_log();

    static ui_event_t mouse(float x, float y, uint32_t buttons = 0, bool pressed = false, bool wheel = false);
    static ui_event_t key(uint16_t code, bool pressed, uint8_t modifiers = 0);
    static ui_event_t joystick(uint32_t buttons, bool pressed);

    ui_test_proc_t* ui_process = nullptr;

public:
    // The host clock's seconds.
    static double clock_seconds;

private:
    std::vector<c_item_t*> structures_;
    double (*saved_clock_)() = nullptr;
};

}  // namespace zelvo
