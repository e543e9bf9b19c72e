/*
 * Drives the UI frame: process() runs the window handlers, draws the windows, then turns host
 * input into ring events and dispatches them. The passes share the context, pointer, focus and
 * capture kept in ui_state(), and walk the visible list through a copy. A handler may change the
 * real list during a walk, so each copied item is looked up in visible again before it is used.
 * ui_init must run first; until then ui_process does nothing.
 */
#include "zxshared/ui/ui_proc.h"

#include <cmath>
#include <cstring>

#include "zxcore/strings/string.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_command.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

ui_proc_t* the_process = nullptr;

cmd_record_t ui_command_record = {"ui", ui_command};

// The action runs while the window's data is locked, and is skipped when the item is null, can't
// be loaded or is no window.
template <class Action>
void with_window(c_item_t* item, Action action)
{
    ui_hold_t hold(item);
    if (ui_window_t* window = hold.window()) action(window);
}

void run_handler(c_item_t* item)
{
    with_window(item, [](ui_window_t* window) { window->handler(); });
}

void draw_window(c_item_t* item)
{
    with_window(item, [](ui_window_t* window) { window->draw(static_cast<r_queue_t*>(nullptr)); });
}

}  // namespace

ui_proc_t* ui_proc()
{
    return the_process;
}

ui_proc_t::ui_proc_t() : entity_proc_t(PRIORITY)
{
    set_name("__ui_proc");
    visible.init_mm(NODES_PER_CHUNK, &pool_);
    hidden.init_mm(NODES_PER_CHUNK, &pool_);
    self_managed.init_mm(NODES_PER_CHUNK, &pool_);
    const size_t ring_bytes = EVENT_RING_SIZE * sizeof(ui_event_t);
    // If this stays null, push_event refuses every event and dispatch_events returns at once,
    // while handlers and drawing carry on.
    events = static_cast<ui_event_t*>(host_api::mem_sys_alloc ? host_api::mem_sys_alloc(ring_bytes) : nullptr);
    if (events)
        std::memset(static_cast<void*>(events), 0, ring_bytes);
    else
        error("the event ring of %zu bytes can not be had: the UI reads no input", ring_bytes);
    the_process = this;
    ui_set_process(this);
    ui_state().current_pointer = -1;
    // -1 lies outside the default viewport, so the first cursor reading inside it differs and
    // produces a move event.
    ui_state().mouse_x = -1.0f;
    ui_state().mouse_y = -1.0f;
    if (host_api::_cmd_register_command) host_api::_cmd_register_command(&ui_command_record, CMD_NO_QUEUE);
    ui_set_ctrlcallback(ui_default_ctrlcallback);
}

ui_proc_t::~ui_proc_t()
{
    // The command acts on this process: it goes with it.
    if (host_api::cmd_unregister_command) host_api::cmd_unregister_command(&ui_command_record);
    if (events && host_api::mem_sys_free) host_api::mem_sys_free(events);
    events = nullptr;
    // Both checks keep the destructor from clearing a pointer that has since been set to another
    // process.
    if (the_process == this) the_process = nullptr;
    if (ui_state().process == this) ui_set_process(nullptr);
}

void ui_proc_t::handler()
{}

void ui_proc_t::system()
{
    // Runs again on each step while the shutdown state lasts; the lists are empty and the pointers
    // null by then, so nothing is released twice.
    if (life_state == LIFE_SHUTDOWN) release_all();
    entity_proc_t::system();
}

void ui_proc_t::release_all()
{
    ui_state_t& state = ui_state();
    // Focus and capture are cleared while the lists still hold their references to the windows.
    ui_wfocus_none();
    state.captured_window = nullptr;
    vptrlist_t* lists[] = {&visible, &hidden, &self_managed};
    // Each list entry owns one reference, given back as the entry leaves the list.
    for (vptrlist_t* list : lists) {
        while (!list->is_empty()) static_cast<c_item_t*>(list->remove_first())->release();
    }
    for (c_item_t*& pointer : state.pointers) {
        if (pointer) pointer->release();
        pointer = nullptr;
    }
    state.high_pointer = 0;
    state.current_pointer = -1;
    if (splash) splash->release();
    splash = nullptr;
}

c_item_t* ui_proc_t::load_script(const char* script)
{
    if (!host_api::_mm_obtain_resource) return nullptr;
    c_item_t* structure = host_api::_mm_obtain_resource(3, string(script ? script : ""), nullptr, 0);
    if (!structure) return nullptr;
    // Holds the structure through the cloning; the reference is given back whether or not a block
    // results.
    structure->add_ref();
    c_item_t* block = clone_eblock(structure, 0);
    structure->release();
    return block;
}

bool ui_proc_t::push_event(const ui_event_t& event)
{
    if (!events) return false;
    // One slot always stays free, because equal positions mean an empty ring. With read_pos 0 and
    // write_pos 255, next is 0 and the event is refused.
    const unsigned next = (write_pos + 1) % EVENT_RING_SIZE;
    if (next == read_pos) return false;
    events[write_pos] = event;
    write_pos = next;
    return true;
}

const std::vector<c_item_t*>& ui_proc_t::snapshot_visible()
{
    // The buffer is shared by all passes: every call refills it, so a list returned earlier
    // changes with it. No references are added for the copied items.
    snapshot_.clear();
    for (vptrlist_node_t* node = visible.get_head(); node; node = node->next)
        snapshot_.push_back(static_cast<c_item_t*>(node->value));
    return snapshot_;
}

void ui_proc_t::process(r_context_t* frame_context)
{
    if (life_state != LIFE_RUNNING) return;
    // The context found here is put back at the end, so the frame's context is current just for
    // these passes.
    r_context_t* saved = ui_state().context;
    set_ui_context(frame_context);
    if (host_api::gfx_set_time) host_api::gfx_set_time(frame_context, static_cast<float>(running_time));
    update_pass();
    draw_pass();
    // Tested after the two passes, so a splash set or cleared by a handler counts in the same
    // frame. While one is set, the host's key-code queue isn't read here.
    if (!splash) {
        gather_input();
        dispatch_events();
    }
    set_ui_context(saved);
}

// Runs action for the splash window, shown for the call when it is hidden.
template <class Action>
static void with_splash(ui_proc_t* process, Action action)
{
    c_item_t* splash = process->splash;
    // A splash that was already visible is left visible; only one shown here is hidden again.
    const bool is_shown_for_the_moment = !ui_proc_t::has(process->visible, splash);
    if (is_shown_for_the_moment) ui_wshow(splash, 0);
    action(splash);
    if (is_shown_for_the_moment) ui_whide(splash);
}

void ui_proc_t::update_pass()
{
    if (splash) {
        with_splash(this, run_handler);
        return;
    }
    const std::vector<c_item_t*>& windows = snapshot_visible();
    // The list starts with the top window, so walking it backwards goes from bottom to top. The
    // lookup skips a window that an earlier handler took off the list.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (has(visible, *it)) run_handler(*it);
    }
    // Read after the windows have run, so a pointer switched by one of their handlers is the one
    // updated.
    const int current = ui_state().current_pointer;
    if (current >= 0) run_handler(ui_state().pointers[current]);
}

void ui_proc_t::draw_pass()
{
    r_context_t* context = ui_state().context;
    int width = 0;
    int height = 0;
    if (host_api::gfx_get_window_size) host_api::gfx_get_window_size(context, &width, &height);
    viewport_t view;
    view.rect = rect_t{0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f};
    view.set_depth_range(-1.0f, 1.0f);
    view.near_distance = -1.0f;  // the orthographic projection spans the same depths
    view.far_distance = 1.0f;
    view.orthographic = true;
    // The viewport covers the whole host window, and these UI units are stretched over it: with
    // the default rectangle, a window 2048 wide gives two pixels per unit.
    view.ortho_rect = rect_t{viewport.left, viewport.right, viewport.top, viewport.bottom};
    if (host_api::gfx_viewport) host_api::gfx_viewport(context, &view);
    gfx_view_push(&view);
    gfx_camera_push();
    // Replaces the pushed entry only, so the pop below brings back the caller's camera.
    gfx_camera_identity();
    if (splash) {
        with_splash(this, draw_window);
    } else {
        const std::vector<c_item_t*>& windows = snapshot_visible();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (has(visible, *it)) draw_window(*it);
        }
        const int current = ui_state().current_pointer;
        if (current >= 0) draw_window(ui_state().pointers[current]);
    }
    gfx_camera_pop();
    gfx_view_pop();
    if (host_api::gfx_vertex_stream) host_api::gfx_vertex_stream(context, nullptr);
    if (host_api::gfx_index_stream) host_api::gfx_index_stream(context, nullptr);
}

void ui_proc_t::gather_input()
{
    ui_state_t& state = ui_state();
    float fx = 0.0f;
    float fy = 0.0f;
    if (host_api::inp_cursor_info) host_api::inp_cursor_info(&fx, &fy);
    // Maps a cursor range of -1 to 1 onto the viewport, y growing upward. With the default
    // rectangle, fx = 0 gives 1024 * 1 * 0.5 + 0 = 512 and fy = 0.5 gives 768 * 1.5 * 0.5 + 0 =
    // 576. Without a host cursor both inputs stay 0, the centre.
    const float x = std::fabs(viewport.left - viewport.right) * (fx + 1.0f) * 0.5f + viewport.left;
    const float y = std::fabs(viewport.bottom - viewport.top) * (fy + 1.0f) * 0.5f + viewport.bottom;
    if (!(x == state.mouse_x && y == state.mouse_y)) {
        state.mouse_x = x;
        state.mouse_y = y;
        // Zeroed, so buttons stays 0, which dispatch_events tests before moving the pointer.
        // Pushed ahead of the queued records, so windows see the move before the clicks made
        // there.
        ui_event_t moved = {};
        moved.kind = UI_EVENT_MOUSE;
        moved.mouse.x = x;
        moved.mouse.y = y;
        push_event(moved);
    }
    if (!host_api::inp_fetch_keycode) return;
    while (const inp_keycode_t* record = host_api::inp_fetch_keycode()) {
        ui_event_t event = {};
        switch (record->kind) {
        case INP_KEYCODE_KEY:
            event.kind = UI_EVENT_KEY;
            event.key.pressed = record->pressed;
            event.key.code = record->key.code;
            event.key.character = record->key.character;
            event.key.modifiers = record->key.modifiers;
            break;
        case INP_KEYCODE_MOUSE:
            event.kind = UI_EVENT_MOUSE;
            // The position comes from the single cursor reading above, so all button events of a
            // frame share it.
            event.mouse.x = state.mouse_x;
            event.mouse.y = state.mouse_y;
            event.mouse.buttons = record->mouse.buttons;
            event.mouse.pressed = record->pressed;
            event.mouse.wheel = record->mouse.wheel;
            event.mouse.extra = record->mouse.extra;
            break;
        case INP_KEYCODE_JOYSTICK:
            event.kind = UI_EVENT_JOYSTICK;
            event.joystick.buttons = record->joystick.buttons;
            event.joystick.pressed = record->pressed;
            for (int i = 0; i < 4; ++i) {
                // Reports a direction only when it goes from released to held: hat values 0, 1, 1,
                // 0, 1 give 0, 1, 0, 0, 1. The old state must be compared before the next line
                // overwrites it.
                event.joystick.directions[i] = record->joystick.hat[i] && !hat[i];
                hat[i] = record->joystick.hat[i];
            }
            break;
        default:
            // Goes on to the next record, so an unknown kind puts nothing in the ring.
            continue;
        }
        push_event(event);
    }
}

void ui_proc_t::dispatch_events()
{
    ui_state_t& state = ui_state();
    while (events && read_pos != write_pos) {
        // Copied and its slot freed before dispatch, so events pushed meanwhile can't overwrite
        // it; they are handled later in this same loop.
        ui_event_t event = events[read_pos];
        read_pos = (read_pos + 1) % EVENT_RING_SIZE;
        // A mouse event without buttons first centres the shown pointer on the mouse. With coords
        // from 100 to 132 the centre is 116, so a mouse x of 200 moves it by 84.
        if (state.current_pointer >= 0 && event.kind == UI_EVENT_MOUSE && event.mouse.buttons == 0) {
            ui_hold_t hold(state.pointers[state.current_pointer]);
            if (ui_view_t* pointer = hold.view()) {
                const float centre_x = (pointer->coords.left + pointer->coords.right) * 0.5f;
                const float centre_y = (pointer->coords.top + pointer->coords.bottom) * 0.5f;
                pointer->offset(event.mouse.x - centre_x, event.mouse.y - centre_y, 3);
            }
        }
        if (event.kind == UI_EVENT_MOUSE)
            dispatch_mouse(&event);
        else if (event.kind == UI_EVENT_KEY || event.kind == UI_EVENT_JOYSTICK)
            dispatch_key(&event);
    }
}

void ui_proc_t::dispatch_mouse(ui_event_t* event)
{
    // A captured window gets the event alone, whatever its flags and wherever it stands in the
    // list.
    if (c_item_t* captured = ui_state().captured_window) {
        event->captured = 1;
        with_window(captured, [event](ui_window_t* window) { window->handle_event(event); });
        return;
    }
    bool is_blocked = false;
    for (c_item_t* item : snapshot_visible()) {
        // Handling an event can set its kind to none, which ends the walk before the windows below
        // see it.
        if (event->kind == UI_EVENT_NONE) return;
        if (!has(visible, item)) continue;
        with_window(item, [event, &is_blocked](ui_window_t* window) {
            const bool is_filter = (window->flags & UI_WINDOW_EVENT_FILTER) != 0;
            if (!(window->flags & UI_WINDOW_NO_FOCUS) && (!is_blocked || is_filter)) window->handle_event(event);
            // Judged after the window's own turn, so a modal window still gets the event, and a
            // capture begun while handling it already blocks the windows below. Once set, the
            // block holds for the rest of the walk.
            if ((window->flags & UI_WINDOW_MODAL) || !window->get_capture_stack().is_empty()) is_blocked = true;
        });
    }
}

void ui_proc_t::dispatch_key(ui_event_t* event)
{
    for (c_item_t* item : snapshot_visible()) {
        if (event->kind == UI_EVENT_NONE) return;
        if (!has(visible, item)) continue;
        // Compared anew for each window, since an event filter higher up may move the focus while
        // handling the event.
        const bool is_focused = item == ui_state().focused_window;
        with_window(item, [event, is_focused](ui_window_t* window) {
            if (is_focused || (window->flags & UI_WINDOW_EVENT_FILTER)) window->handle_event(event);
        });
    }
}

void ui_init()
{
    if (the_process) {
        the_process->error("the UI is started already");
        return;
    }
    // The constructor sets the_process itself, so ui_proc() answers even before the scheduler has
    // the process.
    ui_proc_t* process = new ui_proc_t();
    if (host_api::process_add) host_api::process_add(process, nullptr);
}

void ui_process(r_context_t* context)
{
    if (the_process) the_process->process(context);
}

}  // namespace zelvo
