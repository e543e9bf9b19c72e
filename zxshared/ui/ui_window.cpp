/*
 * Runs a window that owns a tree of views: it routes input to them, orders them for focus and for
 * drawing, and passes window actions to an attached handler. init() at level 0 walks the child
 * tree into a focus list sorted by tab and a layer list sorted by layer, and destroy() at level 0
 * empties both. Layer text entries, kept in ascending layer order, point at the first layer-list
 * node of their layer, so inserting, removing and relayering must keep both lists in step. Listed,
 * grabbing and capturing items are each held by a lock until their slot is cleared.
 */
#include "zxshared/ui/ui_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "zxshared/entity/member_editors.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml_draw.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// The defaults of the value table are passed by address, so they need objects that outlive the
// table's use.
const uint8_t YES = 1;
const ui_rect_t COORDS_DEFAULT = {0.0f, 128.0f, 128.0f, 0.0f};

// The two pools of every window: list nodes and layer text entries.
constexpr unsigned NODES_PER_CHUNK = 16;
constexpr unsigned TEXTS_PER_CHUNK = 4;

bmem_manager_t& node_pool()
{
    static bmem_manager_t pool;
    return pool;
}

bmem_manager_t& text_pool()
{
    static bmem_manager_t pool;
    // The initializer of a function-local static runs once, so the entry size is set before the
    // first caller gets the pool and not again afterwards.
    static const bool is_set = pool.set_pars(sizeof(ui_layer_text_t), TEXTS_PER_CHUNK);
    (void)is_set;
    return pool;
}

ui_layer_text_t* text_of(const vptrlist_node_t* node)
{
    return static_cast<ui_layer_text_t*>(node->value);
}

c_item_t* item_of(const vptrlist_node_t* node)
{
    return static_cast<c_item_t*>(node->value);
}

// Gives -1 for an item that has no view. The focus list code takes tabs of 0 and up, so such an
// item stays out of it just like a view with a negative tab.
int tab_of(c_item_t* item)
{
    ui_hold_t hold(item);
    ui_view_t* view = hold.view();
    return view ? view->tab : -1;
}


// An item without a view counts as layer 0 and is sorted among the views of that layer.
int layer_value(c_item_t* item)
{
    ui_hold_t hold(item);
    ui_view_t* view = hold.view();
    return view ? view->layer : 0;
}

// Sorts the list's items by ascending key, items of equal keys keeping their order (the
// nodes stay, their values move).
void sort_items(vptrlist_t& list, int (*key)(c_item_t*))
{
    // The key is read once per item up front, because reading it takes a hold on the item and the
    // sort would otherwise do that for each comparison.
    std::vector<std::pair<int, void*>> entries;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next)
        entries.emplace_back(key(item_of(node)), node->value);
    // Only the keys are compared: items a, b, c with keys 1, 0, 1 end up as b, a, c. Since values
    // move between nodes, a node pointer taken before the sort may stand for another item after
    // it.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t i = 0;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) node->value = entries[i++].second;
}

bool is_group_item(c_item_t* item)
{
    ui_hold_t hold(item);
    return hold.group() != nullptr;
}

// The view items that are children of parent, in child-list order.
template <class F>
void for_each_child_view(c_item_t* parent, F&& f)
{
    if (!parent) return;
    for (c_item_t* child = parent->first_child; child;) {
        // The sibling is read before f runs, so f may unlink the child it is given without
        // breaking the walk.
        c_item_t* next = child->next_sibling;
        bool is_view;
        {
            // The hold ends with this block, before f is called, and f takes its own when it needs
            // the view.
            ui_hold_t hold(child);
            is_view = hold.view() != nullptr;
        }
        if (is_view) f(child);
        child = next;
    }
}

// Hands the event to the view of item with the captured flag given.
void deliver(ui_event_t* event, c_item_t* item, bool captured)
{
    // UI_EVENT_NONE is how a consumed event looks, so callers may deliver to several targets in a
    // row and the later deliveries do nothing once one has consumed it.
    if (!item || event->kind == UI_EVENT_NONE) return;
    ui_hold_t hold(item);
    ui_view_t* view = hold.view();
    if (!view) return;
    event->captured = captured ? 1 : 0;
    view->handle_event(event);
}

// The layer of the first view from node on, walking by step (forward or back), that is not
// view and overlaps coords; false when none does.
bool first_overlapping_layer(vptrlist_node_t* node, vptrlist_node_t* (*step)(vptrlist_node_t*), c_item_t* view,
                             const ui_rect_t& coords, int* layer)
{
    // Views on the same layer as the given view count as well, since only the view itself is
    // skipped. The start node therefore decides whether its layer mates are considered.
    for (; node; node = step(node)) {
        c_item_t* other = item_of(node);
        if (other == view) continue;
        ui_hold_t hold(other);
        ui_view_t* other_view = hold.view();
        if (!other_view || !ui_rect_overlaps(other_view->coords, coords)) continue;
        *layer = other_view->layer;
        return true;
    }
    return false;
}

vptrlist_node_t* next_node(vptrlist_node_t* node)
{
    return node->next;
}

vptrlist_node_t* prev_node(vptrlist_node_t* node)
{
    return node->prev;
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_window_t, ui_group_t,
    ZX_EVALUE("clip_children", clip_children, me_bool).defaults(&YES),
    ZX_EVALUE("wclass", wclass, me_string).defaults(""),
    ZX_EVALUE("coords", coords, me_uirect).defaults(&COORDS_DEFAULT));
// clang-format on

const level_list_t ui_window_t::init_list = {&ui_group_t::init_list, 1, {0}};
// Chains to the list of entity_t, in line with destroy(), which also hands on to
// entity_t::destroy().
const level_list_t ui_window_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

void ui_window_t::setup_lists()
{
    user_type_bits |= UI_TYPE_WINDOW;
    shown = 0;
    // The four lists draw their nodes from one pool that is shared by the windows of the program,
    // and they must be set up before anything is inserted.
    focus_list.init_mm(NODES_PER_CHUNK, &node_pool());
    layer_list.init_mm(NODES_PER_CHUNK, &node_pool());
    capture_stack.init_mm(NODES_PER_CHUNK, &node_pool());
    layer_texts.init_mm(NODES_PER_CHUNK, &node_pool());
    // Touching the pool here makes it older than the finished window. A window with static storage
    // is then destroyed before the pool, which its destructor still needs for freeing entries.
    text_pool();
}

ui_window_t::ui_window_t()
{
    setup_lists();
    // The sizes start at 0, so a call that sets nothing leaves an empty rectangle. A mode of 640
    // by 480 gives {0, 640, 480, 0}, in the same order as COORDS_DEFAULT.
    int width = 0;
    int height = 0;
    ui_get_reference_mode(&width, &height);
    coords = {0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f};
}

ui_window_t::ui_window_t(const char* class_name, const char* window_name)
{
    setup_lists();
    // A null class name becomes an empty string, and a name longer than the field is cut to fit
    // with its terminator kept.
    std::snprintf(wclass, sizeof wclass, "%s", class_name ? class_name : "");
    set_name(window_name);
}

// Frees the text entries of a window that was not taken through destroy() at level 0; after that
// call the list is already empty.
ui_window_t::~ui_window_t()
{
    while (vptrlist_node_t* node = layer_texts.get_head()) discard_layer_text(node);
}

const level_list_t* ui_window_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_window_t::get_destroy_list()
{
    return &destroy_list;
}

// The base class goes first and a nonzero result ends the call at once. The lists are built at
// level 0 alone.
int ui_window_t::init(int level)
{
    const int result = ui_group_t::init(level);
    if (result != 0) return result;
    if (level == 0) {
        // The build appends in tree order and the stable sort follows, so views that share a tab
        // are visited in tree order.
        foclist_build(own_item);
        sort_items(focus_list, tab_of);
        layers_build(nullptr);
        // A queue left from an earlier init is kept rather than allocated a second time.
        if (!render_queue) render_queue = gfx_queue_alloc();
    }
    return 0;
}

int ui_window_t::destroy(int level)
{
    // The grabs and captures go first, while the listed items still have their locks, because
    // their views are notified of the loss. The handler goes after the lists, and the base class
    // runs last.
    if (level == 0) {
        mark_layer_stale(nullptr);
        release_grab(&input_grab, UI_NOTIFY_INPUT_LOST);
        release_grab(&focus_grab, UI_NOTIFY_FOCUS_LOST);
        release_grab(&mouse_grab, UI_NOTIFY_MOUSE_LOST);
        pop_all_captures();
        while (c_item_t* item = static_cast<c_item_t*>(focus_list.remove_first())) c_item_drop_lock(item);
        while (c_item_t* item = static_cast<c_item_t*>(layer_list.remove_first())) c_item_drop_lock(item);
        while (vptrlist_node_t* node = layer_texts.get_head()) discard_layer_text(node);
        if (handler_item) {
            // action() finds the handler through handler_item, so the detaching is announced
            // before the pointer is cleared and before its lock is dropped.
            action(this, UI_ACTION_HANDLER_DETACHED, nullptr);
            c_item_drop_lock(handler_item);
            handler_item = nullptr;
        }
        if (render_queue) {
            // The queue is emptied before it is freed, and the pointer is cleared so that a later
            // init allocates a new one and draw() skips it.
            gfx_queue_flush(render_queue);
            gfx_queue_free(render_queue);
            render_queue = nullptr;
        }
        // The UI keeps no focus on a window that is gone.
        if (ui_state().focused_window == own_item) ui_state().focused_window = nullptr;
    }
    return entity_t::destroy(level);
}

// The group's own work is done first, then that of the attached handler, which is held for the
// length of its call.
void ui_window_t::handler()
{
    ui_group_t::handler();
    if (!handler_item) return;
    ui_hold_t hold(handler_item);
    if (ui_handler_t* handler = hold.handler()) handler->handler();
}

// Swaps the mouse pointer first, which works without a handler too. The window's own lifecycle
// actions then become on_w calls and return false; other actions go to handle(), whose result
// tells the caller whether the action was taken.
bool ui_window_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    if (source == this && (flags & UI_WINDOW_HIDE_POINTER)) {
        // A negative hidden_pointer means that no pointer is put away. With pointer 2 showing,
        // entering stores 2 and shows -1; leaving or hiding shows 2 again and resets the field to
        // -1, so a repeated enter or leave changes nothing.
        if (type == UI_ACTION_MOUSE_ENTERED && hidden_pointer < 0) {
            hidden_pointer = ui_pindex();
            ui_pshow(-1);
        } else if ((type == UI_ACTION_MOUSE_LEFT || type == UI_ACTION_WINDOW_HIDDEN) && hidden_pointer >= 0) {
            ui_pshow(hidden_pointer);
            hidden_pointer = -1;
        }
    }
    if (!handler_item) return false;
    ui_hold_t hold(handler_item);
    ui_handler_t* handler = hold.handler();
    if (!handler) return false;
    // The range test relies on the lifecycle types being declared in one unbroken run from
    // HANDLER_ATTACHED to WINDOW_UNFOCUSED. The same types from another source pass on to
    // handle().
    if (source == this && type >= UI_ACTION_HANDLER_ATTACHED && type <= UI_ACTION_WINDOW_UNFOCUSED) {
        switch (type) {
        case UI_ACTION_HANDLER_ATTACHED:
            handler->set_window(own_item);
            handler->on_wcreate();
            break;
        case UI_ACTION_HANDLER_DETACHED:
            // The window is taken away before on_wdestroy() runs, the reverse of attaching, where
            // it is set before on_wcreate().
            handler->set_window(nullptr);
            handler->on_wdestroy();
            break;
        case UI_ACTION_WINDOW_SHOWN: handler->on_wshow(); break;
        case UI_ACTION_WINDOW_HIDDEN: handler->on_whide(); break;
        case UI_ACTION_WINDOW_FOCUSED: handler->on_wfocus(); break;
        case UI_ACTION_WINDOW_UNFOCUSED: handler->on_wunfocus(); break;
        default: break;
        }
        return false;
    }
    return handler->handle(source, type, param);
}

void ui_window_t::changed(unsigned bits)
{
    // Layer texts are built against a clip that can be the window's coords, so a change of coords
    // makes each cached text outdated.
    if (bits & UI_CHANGED_COORDS) mark_layer_stale(nullptr);
    if (bits & (UI_CHANGED_PUBLIC | UI_CHANGED_CHILD)) action(this, UI_ACTION_CHANGED, nullptr);
    ui_view_t::changed(bits);
}

void ui_window_t::notify(unsigned bits)
{
    if (bits & UI_NOTIFY_RECACHE) mark_layer_stale(nullptr);
    ui_group_t::notify(bits);
}

bool ui_window_t::show(bool on)
{
    // Without a change no action is sent and the current state is returned, so a second hide does
    // not release or notify anything again.
    if ((shown != 0) == on) return shown != 0;
    // The handler hears of the hiding while the grabs are still held.
    if (!on) action(this, UI_ACTION_WINDOW_HIDDEN, nullptr);
    const bool was_shown = ui_group_t::show(on);
    if (on) {
        action(this, UI_ACTION_WINDOW_SHOWN, nullptr);
    } else {
        // A hidden window must keep no input, so its grabs are given up and its capture stack is
        // emptied, with the holders notified one by one.
        release_grab(&input_grab, UI_NOTIFY_INPUT_LOST);
        release_grab(&focus_grab, UI_NOTIFY_FOCUS_LOST);
        release_grab(&mouse_grab, UI_NOTIFY_MOUSE_LOST);
        pop_all_captures();
        reset_mouse();
    }
    return was_shown;
}

void ui_window_t::acquire_mouse() {}

void ui_window_t::release_mouse() {}

// Grabs and captures.

void ui_window_t::take_grab(c_item_t** grab, c_item_t* item, unsigned notify_bits)
{
    // A repeated grab by the holder does nothing: it gets no notice of loss and no second lock,
    // which the single release would not balance.
    if (item == *grab) return;
    release_grab(grab, notify_bits);
    // A null item ends here, so grabbing with null just frees the slot.
    if (!item) return;
    *grab = item;
    c_item_add_lock(item);
}

void ui_window_t::release_grab(c_item_t** grab, unsigned notify_bits)
{
    // The slot is cleared before the holder is notified, so code called from notify() sees the
    // grab as free and can take it. The lock goes last, as it keeps the holder alive through that
    // call.
    c_item_t* holder = *grab;
    if (!holder) return;
    *grab = nullptr;
    {
        ui_hold_t hold(holder);
        if (ui_view_t* view = hold.view()) view->notify(notify_bits);
    }
    c_item_drop_lock(holder);
}

// Switching off works for the current holder alone; a view that has already lost the grab cannot
// take it from its successor. The input and mouse grabs follow the same rule.
void ui_window_t::grab_focus(c_item_t* item, bool on)
{
    if (on)
        take_grab(&focus_grab, item, UI_NOTIFY_FOCUS_LOST);
    else if (item && item == focus_grab)
        release_grab(&focus_grab, UI_NOTIFY_FOCUS_LOST);
}

void ui_window_t::grab_input(c_item_t* item, bool on)
{
    if (on)
        take_grab(&input_grab, item, UI_NOTIFY_INPUT_LOST);
    else if (item && item == input_grab)
        release_grab(&input_grab, UI_NOTIFY_INPUT_LOST);
}

void ui_window_t::grab_mouse(c_item_t* item, bool on)
{
    if (on)
        take_grab(&mouse_grab, item, UI_NOTIFY_MOUSE_LOST);
    else if (item && item == mouse_grab)
        release_grab(&mouse_grab, UI_NOTIFY_MOUSE_LOST);
}

// The head of the list is the top of the stack, so the newest capture is the one in force.
c_item_t* ui_window_t::get_capture() const
{
    const vptrlist_node_t* top = capture_stack.get_head();
    return top ? item_of(top) : nullptr;
}

void ui_window_t::capture_events(c_item_t* view, bool capture, bool exclusive)
{
    if (!view) return;
    if (capture) {
        // The UI is told of the capture when the stack leaves empty and again when it returns to
        // empty; captures nested in between do not touch it.
        if (capture_stack.is_empty()) ui_wcapture(own_item);
        capture_exclusive = exclusive ? 1 : 0;
        // A view may be on the stack more than once. Each entry has its own lock, and popping one
        // entry drops one lock.
        capture_stack.insert(view);
        c_item_add_lock(view);
        // A grab held outside the capturing view goes.
        for (c_item_t** grab : {&mouse_grab, &input_grab}) {
            c_item_t* holder = *grab;
            // The capturing view keeps its own grabs, and so does a view that has it as a parent.
            // The focus grab is not part of this loop and stays where it is.
            if (!holder || holder == view) continue;
            bool is_inside;
            {
                ui_hold_t hold(holder);
                ui_view_t* holder_view = hold.view();
                is_inside = holder_view && holder_view->has_parent(view);
            }
            if (!is_inside) release_grab(grab, grab == &mouse_grab ? UI_NOTIFY_MOUSE_LOST : UI_NOTIFY_INPUT_LOST);
        }
        return;
    }
    // Only the top of the stack can be released; a request from a view further down is ignored.
    if (view != get_capture()) return;
    // The entry is gone before the view is notified, so get_capture() called from there already
    // names the next one. The lock is held until the notice has been given.
    capture_stack.remove_first();
    {
        ui_hold_t hold(view);
        if (ui_view_t* captured = hold.view()) captured->notify(UI_NOTIFY_CAPTURE_LOST);
    }
    c_item_drop_lock(view);
    if (capture_stack.is_empty()) ui_wcapture(nullptr);
    capture_exclusive = 0;
}

void ui_window_t::pop_all_captures()
{
    while (c_item_t* top = get_capture()) capture_events(top, false, false);
}

// Event routing. Without a capture the window's own reactions come first. A capture
// marked exclusive takes mouse, key and joystick events alone. Keys go to the capturing
// view, then to the input grab or else the focus grab; joystick events to the focus grab,
// then to the capturing view. Mouse events walk the layers from the top until a view takes
// the mouse grab; once a view holds it, only views of higher layers get them before it (and
// with a group capture only the views inside the group). What is left over goes to the
// window's own reactions (with a capture) and to its focus navigation with Tab.

void ui_window_t::handle_event(ui_event_t* event)
{
    if (!event || event->kind == UI_EVENT_NONE) return;
    c_item_t* cap = get_capture();
    // If the window takes the event here, its kind becomes UI_EVENT_NONE and the switch below
    // leaves through its default branch.
    if (!cap) handle_own(event);
    switch (event->kind) {
    case UI_EVENT_JOYSTICK: route_joystick(event, cap); break;
    case UI_EVENT_KEY: route_key(event, cap); break;
    case UI_EVENT_MOUSE: route_mouse(event, cap); break;
    default: return;
    }
    if (event->kind == UI_EVENT_NONE) return;
    if (cap) handle_own(event);
    if (event->kind != UI_EVENT_NONE) handle_tab(event);
}

void ui_window_t::route_joystick(ui_event_t* event, c_item_t* cap)
{
    if (cap && capture_exclusive) {
        deliver(event, cap, true);
        event->consume();
        return;
    }
    // With neither a focus grab nor a capture both pointers are null and compare equal, but
    // deliver() returns for a null item before the flag matters.
    deliver(event, focus_grab, focus_grab == cap);
    if (cap && event->kind != UI_EVENT_NONE) {
        deliver(event, cap, true);
        // Under a capture the event ends here even if the view ignored it, so the window's own
        // reactions and Tab navigation do not see it.
        event->consume();
    }
}

void ui_window_t::route_key(ui_event_t* event, c_item_t* cap)
{
    if (cap) {
        deliver(event, cap, true);
        // Consuming at this point turns the delivery to the grab holder below into a no-op, which
        // is what makes the capture exclusive.
        if (capture_exclusive) event->consume();
    }
    // An input grab wins over the focus grab; the focused view gets keys when no view holds the
    // input.
    c_item_t* target = input_grab ? input_grab : focus_grab;
    deliver(event, target, target == cap);
    if (cap) event->consume();
}

// Hands the event to the active views of layers above the grab's, from the top; with
// inside_cap_only only to cap and the views inside it. Without a capture the walk also ends
// when the grab changes hands. False when the event was consumed.
bool ui_window_t::deliver_down_to(ui_event_t* event, c_item_t* cap, c_item_t* grab, bool inside_cap_only)
{
    const int grab_layer = layer_of(grab);
    for (vptrlist_node_t* node = layer_list.get_tail(); node;) {
        // The neighbour is read before delivery, because the view may take itself out of the layer
        // list while it handles the event.
        vptrlist_node_t* prev = node->prev;
        c_item_t* item = item_of(node);
        bool is_taker = false;
        {
            ui_hold_t hold(item);
            ui_view_t* view = hold.view();
            // The list is in ascending layer order, so the first view at or below the grab's layer
            // ends the walk. With layers 1, 2, 3, 5 and a grab on 2, the views on 5 and 3 are
            // asked, in that order.
            if (view && view->layer <= grab_layer) break;
            is_taker = view && view->is_active() && (!inside_cap_only || item == cap || view->has_parent(cap));
        }
        if (is_taker) deliver(event, item, item == cap);
        if (event->kind == UI_EVENT_NONE) return false;
        if (!inside_cap_only && mouse_grab != grab) break;
        node = prev;
    }
    return true;
}

void ui_window_t::route_mouse(ui_event_t* event, c_item_t* cap)
{
    if (cap && capture_exclusive) {
        deliver(event, cap, true);
        event->consume();
        return;
    }
    if (!mouse_grab) {
        bool is_cap_group = false;
        if (cap) is_cap_group = is_group_item(cap);
        // With no grab the walk goes from the top layer to the bottom and stops as soon as a view
        // has taken the grab or consumed the event. An event that survives is left for the caller.
        for (vptrlist_node_t* node = layer_list.get_tail(); node && !mouse_grab;) {
            vptrlist_node_t* prev = node->prev;
            c_item_t* item = item_of(node);
            bool is_taker;
            {
                ui_hold_t hold(item);
                ui_view_t* view = hold.view();
                // A capture narrows the takers to the capturing view itself or, when that is a
                // group, to the views inside it as well.
                is_taker = view && view->is_active() &&
                           (!cap || item == cap || (is_cap_group && view->has_parent(cap)));
            }
            if (is_taker) deliver(event, item, item == cap);
            if (event->kind == UI_EVENT_NONE) return;
            node = prev;
        }
        return;
    }
    c_item_t* grab = mouse_grab;
    if (!cap) {
        if (!deliver_down_to(event, nullptr, grab, false)) return;
        // If the grab changed hands during the walk, the former holder does not get the event and
        // it is not consumed here.
        if (mouse_grab == grab) {
            deliver(event, grab, false);
            event->consume();
        }
        return;
    }
    // A capturing view that is no group has no views inside to walk, so the grab holder gets the
    // event directly.
    if (!is_group_item(cap)) {
        deliver(event, grab, true);
        event->consume();
        return;
    }
    if (!deliver_down_to(event, cap, grab, true)) return;
    if (mouse_grab == grab) {
        deliver(event, grab, grab == cap);
        event->consume();
    }
    // The capture is read again because a delivery may have pushed or popped one. This has an
    // effect when the grab changed hands; otherwise the event has just been consumed.
    if (c_item_t* top = get_capture()) {
        deliver(event, top, true);
        event->consume();
    }
}

void ui_window_t::handle_own(ui_event_t* event)
{
    switch (event->kind) {
    case UI_EVENT_KEY: handle_key(event); break;
    case UI_EVENT_JOYSTICK: handle_joystick(event); break;
    case UI_EVENT_MOUSE: handle_own_mouse(event); break;
    default: break;
    }
}

// Turns one mouse event into window actions: leave, or enter, move, button, double click and
// wheel. The event is consumed when one of the actions counted in is_taken was taken.
void ui_window_t::handle_own_mouse(ui_event_t* event)
{
    const ui_mouse_event_t mouse = event->mouse;
    // A set area replaces the coords as the region that reacts to the mouse.
    const ui_rect_t& hit = area_set ? area : coords;
    bool is_taken = false;
    if (!ui_rect_contains(hit, mouse.x, mouse.y)) {
        // The hover flag limits the leave action to one per visit, however many events arrive
        // outside.
        if (hover) {
            hover = 0;
            is_taken = action(this, UI_ACTION_MOUSE_LEFT, nullptr);
        }
    } else {
        const bool is_moved = mouse.x != last_mouse_x || mouse.y != last_mouse_y;
        last_mouse_x = mouse.x;
        last_mouse_y = mouse.y;
        if (!hover) {
            is_taken |= action(this, UI_ACTION_MOUSE_ENTERED, nullptr);
            hover = 1;
        }
        ui_act_param_t param = {};
        param.mouse.x = mouse.x;
        param.mouse.y = mouse.y;
        // The results are joined with |=, which does not short-circuit, so a later action is sent
        // even when an earlier one was taken.
        if (is_moved) is_taken |= action(this, UI_ACTION_MOUSE_MOVED, &param);
        if (mouse.buttons) {
            param.mouse.buttons = mouse.buttons;
            param.mouse.extra = mouse.extra;
            is_taken |= action(this, mouse.pressed ? UI_ACTION_MOUSE_PRESSED : UI_ACTION_MOUSE_RELEASED, &param);
            // Without a host clock the time stays at 0.
            const float now = static_cast<float>(host_api::sys_get_time ? host_api::sys_get_time() : 0.0);
            // Presses and releases both count, and the time runs from the first press. Press sets
            // the count to 1, release makes it 2 and the second press makes it 3, which is the
            // double click, provided that they share a button and fall within
            // UI_DOUBLE_CLICK_TIME.
            if (now < last_click_time + UI_DOUBLE_CLICK_TIME && (click_buttons & mouse.buttons)) {
                // Keeps just the buttons common to the whole sequence: masks 3 and then 1 leave 1,
                // so a following event with mask 2 no longer matches.
                click_buttons &= mouse.buttons;
                if (++click_count == 3) {
                    last_click_time = UI_TIME_NONE;
                    param.mouse.buttons = click_buttons;
                    param.mouse.extra = 0;
                    is_taken |= action(this, UI_ACTION_DOUBLE_CLICK, &param);
                }
            } else {
                // A press starts a new sequence, while a stray release leaves no start time.
                last_click_time = mouse.pressed ? now : UI_TIME_NONE;
                click_count = 1;
                click_buttons = mouse.buttons;
            }
        } else if (mouse.wheel) {
            ui_act_param_t wheel = {};
            wheel.byte = mouse.extra;
            action(this, mouse.pressed ? UI_ACTION_WHEEL_PRESSED : UI_ACTION_WHEEL, &wheel);
        }
    }
    if (is_taken) event->consume();
}

// Views, focus and the handler.

void ui_window_t::insert_view(c_item_t* view, c_item_t* parent)
{
    if (!view) return;
    {
        // A null parent stands for the window itself. If the parent has no entity, the view is
        // neither linked nor listed.
        ui_hold_t hold(parent ? parent : own_item);
        entity_t* entity = hold.entity();
        if (!entity) return;
        entity->add_child(view);
    }
    {
        ui_hold_t hold(view);
        if (ui_view_t* inserted = hold.view()) inserted->notify(UI_NOTIFY_MOVED);
    }
    // Both calls also take in the views below an inserted group, so the group must have its
    // children before it is inserted for them to be listed.
    layers_insert(view, true);
    foclist_insert(view);
    mark_layer_stale(nullptr);
}

// Grabs and top capture are released and the lists cleaned while the item is still intact:
// releasing notifies the view, and the removals read its layer and its children. Destroying the
// item is the last step.
void ui_window_t::kill_view(c_item_t* view)
{
    if (!view) return;
    if (focus_grab == view) grab_focus(view, false);
    if (input_grab == view) grab_input(view, false);
    if (mouse_grab == view) grab_mouse(view, false);
    if (get_capture() == view) capture_events(view, false, false);
    {
        ui_hold_t hold(view);
        if (ui_group_t* group = hold.group()) {
            // A grab may sit on a view inside the group instead of on the group itself, so the
            // holder is passed on as the one to release.
            if (group->has_child(focus_grab)) grab_focus(focus_grab, false);
            if (group->has_child(input_grab)) grab_input(input_grab, false);
        }
    }
    layers_remove(view, true);
    foclist_remove(view);
    {
        ui_hold_t hold(view);
        if (ui_view_t* killed = hold.view()) killed->notify(UI_NOTIFY_MOVED);
    }
    ui_kill_ci(view);
}

void ui_window_t::focus(c_item_t* view)
{
    if (!view) return;
    ui_wfocus(own_item);
    ui_hold_t hold(view);
    if (ui_view_t* focused_view = hold.view()) focused_view->focus(true);
}

bool ui_window_t::create_handler(const char* class_name)
{
    c_item_t* item = ui_spawn_ci(class_name);
    if (!item) return false;
    ui_init_ci(item);
    // The handler's item is linked under the window's parent, not under the window, so it stays
    // out of the child walks that fill the focus and layer lists. A window without a parent leaves
    // it unlinked.
    if (c_item_t* holder = own_item ? own_item->parent : nullptr) holder->server->add_child(holder, item);
    set_handler(item);
    return true;
}

void ui_window_t::set_handler(c_item_t* item)
{
    // The old handler hears of its detaching while it is still set and locked. A null item stops
    // after this step and leaves the window without a handler.
    if (handler_item) {
        action(this, UI_ACTION_HANDLER_DETACHED, nullptr);
        c_item_drop_lock(handler_item);
        handler_item = nullptr;
    }
    if (!item) return;
    // The pointer must be set before the attached action is sent, since action() returns early
    // without it.
    handler_item = item;
    c_item_add_lock(item);
    action(this, UI_ACTION_HANDLER_ATTACHED, nullptr);
}

// The focus order.

void ui_window_t::foclist_build(c_item_t* item)
{
    // Null means a full build with the sort; any other item is appended unsorted with its subtree.
    // Nothing is cleared here, so a full build expects an empty list.
    if (!item) {
        foclist_build(own_item);
        sort_items(focus_list, tab_of);
        return;
    }
    if (tab_of(item) >= 0) {
        focus_list.append(item);
        c_item_add_lock(item);
    }
    for_each_child_view(item, [this](c_item_t* child) {
        // Groups recurse and add themselves at the start of their own call; other views have no
        // subtree to visit and are added right here.
        if (is_group_item(child)) {
            foclist_build(child);
        } else if (tab_of(child) >= 0) {
            focus_list.append(child);
            c_item_add_lock(child);
        }
    });
}

void ui_window_t::foclist_insert(c_item_t* item)
{
    if (!item) return;
    const int tab = tab_of(item);
    if (tab >= 0) {
        c_item_add_lock(item);
        // The search stops at the first tab that is not smaller, so the new item goes ahead of its
        // equals: adding tab 1 to 0, 1, 1, 2 places it before the first 1.
        vptrlist_node_t* node = focus_list.get_head();
        while (node && tab_of(item_of(node)) < tab) node = node->next;
        focus_list.insert(node, item);
    }
    if (is_group_item(item)) for_each_child_view(item, [this](c_item_t* child) { foclist_insert(child); });
}

void ui_window_t::foclist_remove(c_item_t* item)
{
    if (!item) return;
    if (vptrlist_node_t* node = focus_list.find_ptr(item)) {
        focus_list.remove_pos(node);
        c_item_drop_lock(item);
    }
    // The walk uses the group's current child list, so this must run while the children are still
    // linked.
    if (is_group_item(item)) for_each_child_view(item, [this](c_item_t* child) { foclist_remove(child); });
}

c_item_t* ui_window_t::walk_focus(c_item_t* current, bool forward)
{
    auto step = [forward](vptrlist_node_t* node) { return forward ? node->next : node->prev; };
    vptrlist_node_t* start = forward ? focus_list.get_head() : focus_list.get_tail();
    auto is_candidate = [](c_item_t* item) {
        ui_hold_t hold(item);
        ui_view_t* view = hold.view();
        return view && view->is_visible() && view->is_active();
    };
    vptrlist_node_t* current_node = current ? focus_list.find_ptr(current) : nullptr;
    c_item_t* answer = nullptr;
    // The handler is asked before the list is searched, and an answer from it is returned as it
    // is, without the test for visible and active.
    if (handler_item) {
        ui_hold_t hold(handler_item);
        if (ui_handler_t* handler = hold.handler())
            answer = forward ? handler->on_next_focus(current) : handler->on_prev_focus(current);
    }
    if (answer) return answer;
    // With no current view, or one outside the list, the search takes the first candidate from the
    // end where the direction starts.
    if (!current_node) {
        for (vptrlist_node_t* node = start; node; node = step(node)) {
            if (is_candidate(item_of(node))) return item_of(node) == current ? nullptr : item_of(node);
        }
        return nullptr;
    }
    const int current_tab = tab_of(current);
    bool is_wrapped = false;
    for (vptrlist_node_t* node = step(current_node);;) {
        if (!node) {
            if (is_wrapped) return nullptr;
            is_wrapped = true;
            node = start;
            continue;
        }
        if (node == current_node) return nullptr;
        c_item_t* item = item_of(node);
        if (is_candidate(item)) {
            const int tab = tab_of(item);
            // Before wrapping, the tab must be strictly beyond the current one; after wrapping any
            // candidate will do. With a0, b1, c1, d2 and b current, going forward passes c, whose
            // tab equals b's, and returns d. From d the walk wraps and returns a.
            if (is_wrapped || (forward ? tab > current_tab : tab < current_tab)) return item == current ? nullptr : item;
        }
        node = step(node);
    }
}

c_item_t* ui_window_t::next_focus(c_item_t* current)
{
    return walk_focus(current, true);
}

c_item_t* ui_window_t::prev_focus(c_item_t* current)
{
    return walk_focus(current, false);
}

// Layers.

template <class F>
void ui_window_t::for_each_layer_view(const ui_layer_text_t& text, F&& f)
{
    // Views of one layer lie next to each other in the layer list, so the first view of another
    // layer ends the run. An entry without a first node yields nothing.
    for (vptrlist_node_t* node = text.first_node; node; node = node->next) {
        ui_hold_t hold(item_of(node));
        ui_view_t* view = hold.view();
        if (!view) continue;
        if (view->layer != text.layer) break;
        f(view);
    }
}

void ui_window_t::rebuild_layer_text(vptrlist_node_t* text_node, const ui_rect_t& clip)
{
    ui_layer_text_t* entry = text_of(text_node);
    entry->text.clear();
    // The mark is cleared before the views are asked for their text, so a view that marks its
    // layer during the rebuild gets another one at the next draw.
    entry->is_stale = 0;
    // pml_precache() is passed no target, so the text being filled is published in this member for
    // the loop and withdrawn after it.
    current_layer_text = &entry->text;
    for_each_layer_view(*entry, [](ui_view_t* view) {
        if (view->draw_bits & UI_DRAW_TEXT) view->pml_precache();
    });
    current_layer_text = nullptr;
    entry->text.build(clip);
}

// Draws the layers from lowest to highest, so higher ones land on top. With a queue the output is
// collected there; without one each layer is rendered at once through the window's own queue.
void ui_window_t::draw(r_queue_t* queue)
{
    // Bounds close to the largest float stand in for no clipping, so the scissor call and its
    // matching pop are made in either case.
    static const ui_rect_t UNBOUNDED = {-3.37e38f, 3.37e38f, 3.37e38f, -3.37e38f};
    const ui_rect_t clip = clip_children ? coords : UNBOUNDED;
    {
        ui_hold_t hold(handler_item);
        if (ui_handler_t* handler = hold.handler()) handler->pre_wdraw();
    }
    pml_scissor(clip, queue != nullptr);
    r_queue_t* views_queue = queue ? queue : render_queue;
    for (vptrlist_node_t* node = layer_texts.get_head(); node; node = node->next) {
        ui_layer_text_t* entry = text_of(node);
        if (!entry->is_in_use) continue;
        // Text is cached per layer and rebuilt only when stale, while geometry is drawn anew each
        // time.
        if (entry->is_stale) rebuild_layer_text(node, clip);
        if (queue)
            entry->text.copy(queue);
        else if (entry->text.get_queue())
            gfx_queue_render(ui_context(), entry->text.get_queue());
        for_each_layer_view(*entry, [views_queue](ui_view_t* view) {
            if (view->draw_bits & UI_DRAW_GEOMETRY) view->draw(views_queue);
        });
        // The queue is rendered and emptied per layer. Left until after the loop, the geometry of
        // a low layer would cover the text of the layers above it.
        if (!queue && render_queue) {
            gfx_queue_render(ui_context(), render_queue);
            gfx_queue_flush(render_queue);
        }
    }
    pml_scissor_pop();
    ui_hold_t hold(handler_item);
    if (ui_handler_t* handler = hold.handler()) handler->post_wdraw();
}

int ui_window_t::layer_of(c_item_t* item)
{
    return layer_value(item);
}

// Finds the entry of a layer or, on request, makes one at its place in ascending order: with
// entries for 0 and 2, layer 1 goes before the 2. The result is null when there is none or memory
// runs out.
ui_layer_text_t* ui_window_t::layer_text(int layer, bool create)
{
    vptrlist_node_t* node = layer_texts.get_head();
    while (node && text_of(node)->layer < layer) node = node->next;
    if (node && text_of(node)->layer == layer) return text_of(node);
    if (!create) return nullptr;
    void* memory = text_pool().alloc();
    if (!memory) return nullptr;
    // The entry is built in pool memory, so delete must not be used on it; discard_layer_text()
    // runs the destructor by hand and returns the memory to the pool.
    auto* entry = ::new (memory) ui_layer_text_t();
    entry->is_stale = 1;
    entry->is_in_use = 1;
    entry->layer = layer;
    // The caller has to point a new entry at its first node; until then its layer is treated as
    // having no views.
    entry->first_node = nullptr;
    if (!layer_texts.insert(node, entry)) {
        text_pool().free(entry);
        return nullptr;
    }
    return entry;
}

void ui_window_t::discard_layer_text(vptrlist_node_t* node)
{
    // The entry is fetched first, because removing the node leaves no other way to reach it.
    ui_layer_text_t* entry = text_of(node);
    layer_texts.remove_pos(node);
    entry->~ui_layer_text_t();
    text_pool().free(entry);
}

void ui_window_t::mark_layer_stale(ui_view_t* view)
{
    if (!view) {
        for (vptrlist_node_t* node = layer_texts.get_head(); node; node = node->next) text_of(node)->is_stale = 1;
        return;
    }
    // The cache holds text alone, so a view that draws none cannot outdate it. A null view,
    // handled above, marks the whole window.
    if (!(view->draw_bits & UI_DRAW_TEXT)) return;
    if (ui_layer_text_t* entry = layer_text(view->layer, false)) entry->is_stale = 1;
}

void ui_window_t::layers_build(c_item_t* item)
{
    if (item) {
        layer_list.append(item);
        c_item_add_lock(item);
        if (is_group_item(item)) for_each_child_view(item, [this](c_item_t* child) { layers_build(child); });
        return;
    }
    // The walk starts at the window's children, so the window itself is not in its own layer list.
    for_each_child_view(own_item, [this](c_item_t* child) { layers_build(child); });
    // The sort must come before the loop below, because it moves items between nodes and would
    // make first_node pointers wrong.
    sort_items(layer_list, layer_value);
    ui_layer_text_t* entry = nullptr;
    for (vptrlist_node_t* node = layer_list.get_head(); node; node = node->next) {
        const int layer = layer_of(item_of(node));
        // Only the first node of each run of equal layers is recorded: layers 0, 0, 1 give an
        // entry at the first node and one at the third.
        if (entry && entry->layer == layer) continue;
        entry = layer_text(layer, true);
        if (!entry) continue;
        entry->is_stale = 1;
        entry->first_node = node;
    }
}

void ui_window_t::layers_insert(c_item_t* item, bool recursive)
{
    if (!item) return;
    const int layer = layer_of(item);
    ui_layer_text_t* entry = layer_text(layer, true);
    vptrlist_node_t* node = nullptr;
    if (entry && entry->first_node) {
        // A new view becomes the first of its layer, so it is drawn before its layer mates and, as
        // mouse walks start at the tail, is asked after them.
        node = layer_list.insert(entry->first_node, item);
    } else {
        // The layer has no views yet, so the place is found by value: inserting layer 1 into 0, 0,
        // 2 stops at the 2.
        vptrlist_node_t* next = layer_list.get_head();
        while (next && layer_of(item_of(next)) < layer) next = next->next;
        node = layer_list.insert(next, item);
    }
    if (node) {
        c_item_add_lock(item);
        if (entry) {
            entry->first_node = node;
            entry->is_stale = 1;
        }
    }
    if (recursive && is_group_item(item))
        for_each_child_view(item, [this](c_item_t* child) { layers_insert(child, true); });
}

void ui_window_t::layers_remove(c_item_t* item, bool recursive)
{
    if (!item) return;
    if (vptrlist_node_t* node = layer_list.find_ptr(item)) {
        c_item_drop_lock(item);
        // The entry that starts at this node, else the one of the item's layer.
        vptrlist_node_t* text_node = layer_texts.get_head();
        while (text_node && text_of(text_node)->first_node != node) text_node = text_node->next;
        if (!text_node) {
            const int layer = layer_of(item);
            text_node = layer_texts.get_head();
            while (text_node && text_of(text_node)->layer != layer) text_node = text_node->next;
        }
        if (text_node) {
            ui_layer_text_t* entry = text_of(text_node);
            entry->is_stale = 1;
            // An entry must not keep pointing at a removed node. It moves on to the next view of
            // the same layer, or is discarded when that was the last one.
            if (entry->first_node == node) {
                vptrlist_node_t* next = node->next;
                if (next && layer_of(item_of(next)) == entry->layer)
                    entry->first_node = next;
                else
                    discard_layer_text(text_node);
            }
        }
        // The node is unlinked last, since the steps above compare against it and read its
        // successor.
        layer_list.remove_pos(node);
    }
    if (recursive && is_group_item(item))
        for_each_child_view(item, [this](c_item_t* child) { layers_remove(child, true); });
}

// Takes the view out under its old layer, sets the new value, then files it again. The layer must
// not change while the view is listed, or the lists lose their order. Views inside a group keep
// their own layers, as neither call recurses.
void ui_window_t::layer_change(c_item_t* view, int layer)
{
    if (!view || view == own_item || layer_of(view) == layer) return;
    layers_remove(view, false);
    {
        ui_hold_t hold(view);
        if (ui_view_t* moved = hold.view()) {
            // A 32-bit int needs at most 12 bytes here, as in -2147483648 with its terminator.
            char text[16];
            std::snprintf(text, sizeof text, "%d", layer);
            moved->set_value("layer", text);
        }
    }
    layers_insert(view, false);
}

// Lifts a view past the first one that overlaps it from its own layer upward. False means that it
// has no layer entry or nothing overlaps it; the window itself reports true without moving.
bool ui_window_t::layer_up(c_item_t* view)
{
    if (view == own_item) return true;
    ui_layer_text_t* own_entry = view ? layer_text(layer_of(view), false) : nullptr;
    if (!own_entry || !own_entry->first_node) return false;
    ui_rect_t own_coords;
    {
        ui_hold_t hold(view);
        ui_view_t* moved = hold.view();
        if (!moved) return false;
        own_coords = moved->coords;
    }
    int other_layer;
    if (!first_overlapping_layer(own_entry->first_node, &next_node, view, own_coords, &other_layer)) return false;
    // Joins the nearest existing layer above the overlapping view, or opens a new one. With layers
    // 0, 3, 7 and the overlap on 3 the target is 7; without the 7 it is 4.
    int target = other_layer + 1;
    for (vptrlist_node_t* t = layer_texts.get_head(); t; t = t->next) {
        if (text_of(t)->layer > other_layer) {
            target = text_of(t)->layer;
            break;
        }
    }
    layer_change(view, target);
    return true;
}

// The mirror of layer_up(): searches from the view's own layer downward for an overlap and files
// the view below it.
bool ui_window_t::layer_down(c_item_t* view)
{
    if (view == own_item) return true;
    const int own_layer = view ? layer_of(view) : 0;
    ui_layer_text_t* own_entry = view ? layer_text(own_layer, false) : nullptr;
    if (!own_entry || !own_entry->first_node) return false;
    ui_rect_t own_coords;
    {
        ui_hold_t hold(view);
        ui_view_t* moved = hold.view();
        if (!moved) return false;
        own_coords = moved->coords;
    }
    // The last node of the view's layer.
    vptrlist_node_t* last = own_entry->first_node;
    while (last->next && layer_of(item_of(last->next)) == own_layer) last = last->next;
    int other_layer;
    if (!first_overlapping_layer(last, &prev_node, view, own_coords, &other_layer)) return false;
    // With layers 0, 3, 7 and the overlap on 3 the target is 0; without the 0 it is 2. Layers may
    // become negative this way, as an overlap on a lowest layer of 0 gives -1.
    int target = other_layer - 1;
    for (vptrlist_node_t* t = layer_texts.get_tail(); t; t = t->prev) {
        if (text_of(t)->layer < other_layer) {
            target = text_of(t)->layer;
            break;
        }
    }
    layer_change(view, target);
    return true;
}

}  // namespace zelvo
