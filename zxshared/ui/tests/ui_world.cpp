/*
 * Builds the world a UI test runs in and records what happens there. open_world starts the host
 * with the test's scripts, registers the test classes, swaps the host clock for a settable one and
 * installs an empty UI state with its process; open can load blocks only after that. Test views
 * and handlers append to one shared log, which a test empties with take_log and compares. TearDown
 * undoes the changes before the base class ends its own part.
 */
#include "ui_world.h"

#include "host/process_list.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

// The log and the handler script are globals because the entities are created by class name from
// scripts and have no pointer to the fixture.
std::vector<std::string> ui_log;
r_queue_t* last_draw_queue = nullptr;
handler_script_t handler_script;
double ui_world::clock_seconds = 0.0;

namespace {

// The names are those the scripts use. The records have static lifetime, as entity_register is
// given their addresses.
const entity_reg_t view_class = entity_reg_of<test_view_t>("test.view");
const entity_reg_t group_class = entity_reg_of<ui_group_t>("test.group");
const entity_reg_t window_class = entity_reg_of<ui_window_t>("test.window");
const entity_reg_t handler_class = entity_reg_of<test_handler_t>("test.handler");

// The host takes a plain function without arguments, which is why clock_seconds is a static
// member.
double test_clock()
{
    return ui_world::clock_seconds;
}

void log_of(const entity_base_t* entity, const std::string& what)
{
    ui_log.push_back(std::string(entity->get_name()) + " " + what);
}

}  // namespace

void test_view_t::pml_precache()
{
    log_of(this, "precache");
}

void test_view_t::draw(r_queue_t* queue)
{
    last_draw_queue = queue;
    log_of(this, "draw");
}

// Entries read like "h high 1 visible": handler, source, action number and, for a lost focus, the
// visibility at that moment. Mouse moves are left out unless asked for, but the answer depends on
// taken alone, so a move can be consumed without an entry.
bool test_handler_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t*)
{
    std::string entry = std::string(source ? source->get_name() : "?") + " " + std::to_string(type);
    // A lost focus says whether the view was still visible then.
    if (type == UI_ACTION_FOCUS_LOST && source) entry += source->is_visible() ? " visible" : " hidden";
    if (type != UI_ACTION_MOUSE_MOVED || handler_script.logs_moves) log_of(this, entry);
    return handler_script.taken.count(type) != 0;
}

// Null, the default, leaves the choice to the window's own tab order.
c_item_t* test_handler_t::on_next_focus(c_item_t*)
{
    return handler_script.next_focus;
}

c_item_t* test_handler_t::on_prev_focus(c_item_t*)
{
    return handler_script.prev_focus;
}

void test_handler_t::on_wcreate()
{
    // Whether the window is linked at this moment shows the order in which a handler is attached
    // and told.
    log_of(this, window_item() ? "create attached" : "create detached");
}

void test_handler_t::on_wdestroy()
{
    log_of(this, window_item() ? "destroy attached" : "destroy detached");
}

void test_handler_t::on_wshow()
{
    log_of(this, "show");
}

void test_handler_t::on_whide()
{
    log_of(this, "hide");
}

void test_handler_t::pre_wdraw()
{
    log_of(this, "pre_wdraw");
}

void test_handler_t::post_wdraw()
{
    log_of(this, "post_wdraw");
}

void test_handler_t::on_wfocus()
{
    log_of(this, "focus");
}

void test_handler_t::on_wunfocus()
{
    log_of(this, "unfocus");
}

// Must run once per test before open. The log, the script and the clock are reset first, so
// nothing set by an earlier test carries over.
void ui_world::open_world(const std::vector<std::pair<std::string, std::string>>& scripts)
{
    ui_log.clear();
    handler_script = handler_script_t();
    clock_seconds = 100.0;
    start(scripts);
    entity_register(&view_class);
    entity_register(&group_class);
    entity_register(&window_class);
    entity_register(&handler_class);
    // The host's own clock is kept so that TearDown can put it back.
    saved_clock_ = host_api::sys_get_time;
    host_api::sys_get_time = test_clock;
    ui_process = new ui_test_proc_t();
    process_add(ui_process, nullptr);
    // The state left by an earlier test is dropped before the new process is made known.
    ui_state() = ui_state_t();
    ui_set_process(ui_process);
}

void ui_world::TearDown()
{
    for (c_item_t* structure : structures_) structure->release();
    structures_.clear();
    // Null when open_world did not run; the host's clock was then not replaced and is left as it
    // is.
    if (saved_clock_) host_api::sys_get_time = saved_clock_;
    ui_state() = ui_state_t();
    eblock_test::TearDown();
}

c_item_t* ui_world::open(const char* script)
{
    c_item_t* structure = host_api::_mm_obtain_resource(7, script, nullptr, 0);
    EXPECT_NE(structure, nullptr) << script;
    if (!structure) return nullptr;
    // Recorded before the clone is tried, so the structure is released in TearDown even when no
    // block comes of it.
    structures_.push_back(structure);
    c_item_t* block = ui_process->clone_eblock(structure, 0);
    EXPECT_NE(block, nullptr) << script;
    if (!block) return nullptr;
    EXPECT_TRUE(ui_process->init_eblock(block)) << script;
    return block;
}

void ui_world::close(c_item_t* block)
{
    ui_process->destroy_eblock(block);
    for (int i = 0; i < 3; ++i) process_frame();
}

// Tests each child before that child's own children, and both before the next sibling; the start
// item itself is not compared. Only resident items are asked for a name. A null item gives null.
c_item_t* ui_world::find(c_item_t* item, const char* name)
{
    for (c_item_t* child = item ? item->first_child : nullptr; child; child = child->next_sibling) {
        if (child->is_resident() && std::string(as<entity_base_t>(child)->get_name()) == name) return child;
        if (c_item_t* found = find(child, name)) return found;
    }
    return nullptr;
}

// Lists a parent ahead of its children. The item must not be null.
std::vector<c_item_t*> ui_world::tree_of(c_item_t* item)
{
    std::vector<c_item_t*> items = {item};
    for (c_item_t* child = item->first_child; child; child = child->next_sibling) {
        std::vector<c_item_t*> below = tree_of(child);
        items.insert(items.end(), below.begin(), below.end());
    }
    return items;
}

std::vector<std::string> ui_world::take_log()
{
    std::vector<std::string> log;
    // The swap hands the entries over and leaves the shared log empty in one step.
    log.swap(ui_log);
    return log;
}

ui_event_t ui_world::mouse(float x, float y, uint32_t buttons, bool pressed, bool wheel)
{
    // Zeroed first, so the fields a test does not set have known values.
    ui_event_t event = {};
    event.kind = UI_EVENT_MOUSE;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.buttons = buttons;
    event.mouse.pressed = pressed;
    event.mouse.wheel = wheel;
    return event;
}

ui_event_t ui_world::key(uint16_t code, bool pressed, uint8_t modifiers)
{
    ui_event_t event = {};
    event.kind = UI_EVENT_KEY;
    event.key.code = code;
    event.key.pressed = pressed;
    event.key.modifiers = modifiers;
    return event;
}

ui_event_t ui_world::joystick(uint32_t buttons, bool pressed)
{
    ui_event_t event = {};
    event.kind = UI_EVENT_JOYSTICK;
    event.joystick.buttons = buttons;
    event.joystick.pressed = pressed;
    return event;
}

}  // namespace zelvo
