/*
 * Implements the base behaviour of a UI element: it turns routed events into actions, which climb
 * from parent to parent until one answers or the chain ends. Value changes are gathered once per
 * handler() call and passed to changed(), which informs the parent group, the window's layers and
 * its focus list. Visibility, activity and the window item are cached in the view, and notify()
 * drops these caches when something above it changes. Hover and focus are tied to the window's
 * grabs: handle_mouse takes the mouse grab on entry and gives it back on leaving, while notify()
 * does the clean-up once the grab is gone.
 */
#include "zxshared/ui/ui_view.h"

#include "zxcore/geometry/projection.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The value table takes these defaults by address. They repeat the member initialisers in
// ui_view.h, so change both together; compute_area_set() depends on the area's default to tell a
// set area from an unset one.
const int32_t ZERO = 0;
const int32_t NONE = -1;
const uint8_t NO = 0;
const uint32_t ZERO_ID = 0;
const ui_rect_t AREA_DEFAULT = {UI_AREA_UNSET, UI_AREA_UNSET, UI_AREA_UNSET, UI_AREA_UNSET};
const ui_rect_t COORDS_DEFAULT = {0.0f, 128.0f, 128.0f, 0.0f};

// Takes bit value 4 out of a change byte; whether it was there.
bool take_change(uint8_t& changes)
{
    // Clearing the bit makes one change count once, and the other bits stay: 6 answers true and
    // becomes 2, after which 2 answers false.
    if (!(changes & 4)) return false;
    changes &= static_cast<uint8_t>(~4);
    return true;
}

double host_time()
{
    return host_api::sys_get_time ? host_api::sys_get_time() : 0.0;
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_view_t, entity_t,
    ZX_EVALUE("layer", layer, me_int).defaults(&ZERO).changes(ZX_EV_AT(layer_changes)),
    ZX_EVALUE("pointer", pointer, me_int).defaults(&NONE).changes(ZX_EV_AT(pointer_changes)),
    ZX_EVALUE("tab", tab, me_int).defaults(&NONE).changes(ZX_EV_AT(tab_changes)),
    ZX_EVALUE("p2p_pml", p2p_pml, me_bool).defaults(&NO),
    ZX_EVALUE("id", id, me_unsigned).defaults(&ZERO_ID),
    ZX_EVALUE("tooltip", tooltip, me_dstring).defaults(""),
    ZX_EVALUE("area", area, me_uirect).defaults(&AREA_DEFAULT).changes(ZX_EV_AT(area_changes)),
    ZX_EVALUE("coords", coords, me_uirect).defaults(&COORDS_DEFAULT).changes(ZX_EV_AT(coords_changes)));
// clang-format on

ui_view_t::ui_view_t()
{
    user_type_bits = UI_TYPE_VIEW;
}

ui_view_t::~ui_view_t() = default;

void ui_view_t::handler()
{
    // The changes are joined into one mask so that changed() runs once per call, however many
    // values were written.
    unsigned mask = 0;
    if (take_change(coords_changes)) mask |= UI_CHANGED_COORDS;
    if (take_change(area_changes)) mask |= UI_CHANGED_AREA;
    if (take_change(layer_changes)) mask |= UI_CHANGED_LAYER;
    if (mask) changed(mask);
}

void ui_view_t::compute_area_set()
{
    const evalue_def_t* row = get_evalue_def("area");
    area_set = row && row->diff_orig(this, row, 0) ? 1 : 0;
}

void ui_view_t::ui_setup()
{
    compute_area_set();
}

void ui_view_t::pml_precache() {}

void ui_view_t::draw(r_queue_t*) {}

c_item_t* ui_view_t::get_parent_entity_item() const
{
    c_item_t* parent = own_item ? own_item->parent : nullptr;
    return ui_is_entity_item(parent) ? parent : nullptr;
}

c_item_t* ui_view_t::get_window_item()
{
    // Only a found window is cached; a null result is looked up afresh next time. The view tests
    // its own type bits directly and needs a hold just for its ancestors. The cached item stays in
    // use until notify() gets UI_NOTIFY_MOVED.
    if (window_item) return window_item;
    for (c_item_t* item = own_item; ui_is_entity_item(item); item = item->parent) {
        if (item == own_item) {
            if (user_type_bits & UI_TYPE_WINDOW) return window_item = item;
            continue;
        }
        ui_hold_t hold(item);
        if (hold.window()) return window_item = item;
    }
    return nullptr;
}

bool ui_view_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_hold_t parent(get_parent_entity_item());
    ui_view_t* view = parent.view();
    // source is handed on unchanged, so a handler far up still sees which view began the action.
    return view ? view->action(source, type, param) : false;
}

unsigned ui_view_t::offset_rects(float dx, float dy, int mask)
{
    unsigned bits = 0;
    // An unset area holds marker values, not coordinates, so it must not be shifted. With mask 3
    // and no area set, only the coords move and the answer is UI_CHANGED_COORDS.
    if (area_set && (mask & 1)) {
        ui_rect_offset(&area, dx, dy);
        bits = UI_CHANGED_AREA;
    }
    if (mask & 2) {
        ui_rect_offset(&coords, dx, dy);
        bits |= UI_CHANGED_COORDS;
    }
    return bits;
}

void ui_view_t::offset(float dx, float dy, int mask)
{
    changed(offset_rects(dx, dy, mask));
}

void ui_view_t::move_to(float x, float y)
{
    // For a corner at (10, 20) and a target of (50, 50) this is an offset of (40, 30).
    offset(x - coords.left, y - coords.bottom, 3);
}

void ui_view_t::reset_mouse()
{
    hover = 0;
    last_mouse_x = 0.0f;
    last_mouse_y = 0.0f;
}

void ui_view_t::uiref2view(rect_t* out, const ui_rect_t& in, int width, int height)
{
    int reference_width = 0;
    int reference_height = 0;
    ui_get_reference_mode(&reference_width, &reference_height);
    // The reference mode must have a non-zero size, as it is the divisor. A view twice as wide as
    // the reference gives sx = 2, so left 100 becomes 200; top and bottom are scaled but not
    // flipped.
    const float sx = static_cast<float>(width) / static_cast<float>(reference_width);
    const float sy = static_cast<float>(height) / static_cast<float>(reference_height);
    out->left = in.left * sx;
    out->right = in.right * sx;
    out->top = in.top * sy;
    out->bottom = in.bottom * sy;
}

void ui_view_t::changed(unsigned bits)
{
    ui_hold_t window(get_window_item());
    ui_window_t* w = window.window();
    if ((bits & UI_CHANGED_TEXT) && w) w->mark_layer_stale(this);
    if (bits & UI_CHANGED_COORDS) {
        ui_hold_t parent(get_parent_entity_item());
        if (ui_group_t* group = parent.group()) group->group_changed();
        if (w) w->mark_layer_stale(this);
    }
    if ((bits & UI_CHANGED_TAB) && w) {
        // Removing first lets the view be inserted again according to its new tab value without
        // appearing twice; a negative tab leaves it out.
        w->foclist_remove(own_item);
        if (tab >= 0) w->foclist_insert(own_item);
    }
    if (bits & UI_CHANGED_AREA) compute_area_set();
    // Whatever the original bit was, the parent receives UI_CHANGED_CHILD, which this same branch
    // passes further up until a view has no parent.
    if (bits & (UI_CHANGED_PUBLIC | UI_CHANGED_CHILD)) {
        ui_hold_t parent(get_parent_entity_item());
        if (ui_view_t* view = parent.view()) view->changed(UI_CHANGED_CHILD);
    }
}

bool ui_view_t::show(bool on)
{
    const bool was_shown = shown != 0;
    if (was_shown == on) return was_shown;
    shown = on ? 1 : 0;
    // Activity depends on visibility, so both caches go. Only this view's caches are reset here; a
    // descendant drops its own when notify() reaches it.
    visible_cache = -1;
    active_cache = -1;
    if (!on) release_own_grabs();
    return was_shown;
}

bool ui_view_t::activate(bool on)
{
    const bool was_active = active != 0;
    if (was_active == on) return was_active;
    active = on ? 1 : 0;
    active_cache = -1;
    if (!on) release_own_grabs();
    return was_active;
}

void ui_view_t::release_own_grabs()
{
    ui_hold_t window(get_window_item());
    ui_window_t* w = window.window();
    if (!w || !own_item) return;
    // Each grab is compared first, so one that belongs to another view is left alone.
    if (w->get_focus_grab() == own_item) w->grab_focus(own_item, false);
    if (w->get_input_grab() == own_item) w->grab_input(own_item, false);
    if (w->get_mouse_grab() == own_item) w->grab_mouse(own_item, false);
}

bool ui_view_t::is_visible()
{
    if (visible_cache >= 0) return visible_cache != 0;
    bool is = shown != 0;
    if (is) {
        // The question climbs the tree, and each ancestor fills its own cache on the way, so later
        // queries stop at the first cached answer.
        ui_hold_t parent(get_parent_entity_item());
        if (ui_view_t* view = parent.view()) is = view->is_visible();
    }
    visible_cache = is ? 1 : 0;
    return is;
}

bool ui_view_t::is_active()
{
    if (active_cache >= 0) return active_cache != 0;
    bool is = active != 0 && is_visible();
    if (is) {
        ui_hold_t parent(get_parent_entity_item());
        if (ui_view_t* view = parent.view()) is = view->is_active();
    }
    active_cache = is ? 1 : 0;
    return is;
}

bool ui_view_t::is_public()
{
    ui_hold_t parent(get_parent_entity_item());
    ui_group_t* group = parent.group();
    return group ? group->public_component(own_item) : true;
}

bool ui_view_t::has_parent(c_item_t* item)
{
    if (!item || !own_item) return false;
    // The view's own item does not count, and the walk ends at the first parent that holds no
    // entity.
    for (c_item_t* parent = own_item->parent; ui_is_entity_item(parent); parent = parent->parent) {
        if (parent == item) return true;
    }
    return false;
}

bool ui_view_t::focus(bool on)
{
    const bool was_focused = focused != 0;
    // Stored before the window is called: if that call comes back with the same state, the next
    // line returns and the action is not reported twice.
    focused = on ? 1 : 0;
    if (was_focused == on) return was_focused;
    {
        ui_hold_t window(get_window_item());
        if (ui_window_t* w = window.window()) {
            if (focus_mode & UI_FOCUS_TAKES_GRAB) {
                if (on)
                    w->grab_focus(own_item, true);
                else if (w->get_focus_grab() == own_item)
                    w->grab_focus(own_item, false);
            }
            // With mode 0xC (holds and keeps) gaining the focus takes the input grab and losing it
            // leaves the grab in place; the default mode 1 never enters this branch.
            if (focus_mode & UI_FOCUS_HOLDS_INPUT) {
                if (on)
                    w->grab_input(own_item, true);
                else if (w->get_input_grab() == own_item && !(focus_mode & UI_FOCUS_KEEPS_INPUT))
                    w->grab_input(own_item, false);
            }
        }
    }
    action(this, on ? UI_ACTION_FOCUS_GAINED : UI_ACTION_FOCUS_LOST, nullptr);
    return was_focused;
}

void ui_view_t::notify(unsigned bits)
{
    if (bits & UI_NOTIFY_FOCUS_LOST) focus(false);
    if (bits & UI_NOTIFY_MOUSE_LOST) {
        // Undoes the pointer switch made in handle_mouse; -1 then marks that nothing is left to
        // restore.
        if (saved_pointer >= 0) {
            ui_pshow(saved_pointer);
            saved_pointer = -1;
        }
        action(this, UI_ACTION_MOUSE_LEFT, nullptr);
        // Cleared after the action, so handlers of UI_ACTION_MOUSE_LEFT still see hover set.
        // handle_mouse itself never clears it.
        hover = 0;
    }
    if (bits & (UI_NOTIFY_ACTIVITY | UI_NOTIFY_MOVED)) active_cache = -1;
    if (bits & (UI_NOTIFY_VISIBILITY | UI_NOTIFY_MOVED)) {
        visible_cache = -1;
        active_cache = -1;
    }
    if (bits & UI_NOTIFY_MOVED) window_item = nullptr;
}

c_item_t* ui_view_t::next_focus(c_item_t* current)
{
    ui_hold_t parent(get_parent_entity_item());
    ui_view_t* view = parent.view();
    return view ? view->next_focus(current) : nullptr;
}

c_item_t* ui_view_t::prev_focus(c_item_t* current)
{
    ui_hold_t parent(get_parent_entity_item());
    ui_view_t* view = parent.view();
    return view ? view->prev_focus(current) : nullptr;
}

void ui_view_t::handle_tab(ui_event_t* event)
{
    ui_ctrlcallback_fn callback = ui_get_ctrlcallback();
    const int bits = callback ? callback(event) : 0;
    c_item_t* next = nullptr;
    // Next wins when the callback answers both bits. The event is consumed even if no view was
    // found to take the focus.
    if (bits & UI_CONTROL_NEXT)
        next = next_focus(own_item);
    else if (bits & UI_CONTROL_PREVIOUS)
        next = prev_focus(own_item);
    else
        return;
    if (next) {
        ui_hold_t window(get_window_item());
        if (ui_window_t* w = window.window()) w->focus(next);
    }
    event->consume();
}

void ui_view_t::handle_event(ui_event_t* event)
{
    if (!event || event->kind == UI_EVENT_NONE || !is_active()) return;
    if (focused) handle_tab(event);
    switch (event->kind) {
    case UI_EVENT_KEY: handle_key(event); break;
    case UI_EVENT_JOYSTICK: handle_joystick(event); break;
    case UI_EVENT_MOUSE: handle_mouse(event); break;
    default: break;
    }
}

void ui_view_t::handle_key(ui_event_t* event)
{
    ui_act_param_t param = {};
    param.key.code = event->key.code;
    param.key.modifiers = event->key.modifiers;
    const ui_action_type type = event->key.pressed ? UI_ACTION_KEY_PRESSED : UI_ACTION_KEY_RELEASED;
    // Consumed only if something along the action chain answered true; otherwise the event stays
    // open for others.
    if (action(this, type, &param)) event->consume();
}

void ui_view_t::handle_joystick(ui_event_t* event)
{
    ui_act_param_t param = {};
    bool is_taken;
    // Directions are reported only when no button bit is set, so one event leads to one action.
    if (event->joystick.buttons) {
        param.buttons = event->joystick.buttons;
        is_taken = action(this, event->joystick.pressed ? UI_ACTION_JOY_PRESSED : UI_ACTION_JOY_RELEASED, &param);
    } else {
        for (int i = 0; i < 4; ++i) param.directions[i] = event->joystick.directions[i];
        is_taken = action(this, UI_ACTION_JOY_DIRECTION, &param);
    }
    if (is_taken) event->consume();
}

void ui_view_t::handle_mouse(ui_event_t* event)
{
    const ui_mouse_event_t& mouse = event->mouse;
    // A set area replaces the coords for hit testing, so the sensitive region can differ from the
    // visible rectangle. A captured event counts as inside wherever the mouse is.
    const ui_rect_t& hit = area_set ? area : coords;
    if (event->captured || ui_rect_contains(hit, mouse.x, mouse.y)) {
        const bool is_moved = mouse.x != last_mouse_x || mouse.y != last_mouse_y;
        last_mouse_x = mouse.x;
        last_mouse_y = mouse.y;
        if (!hover) {
            {
                ui_hold_t window(get_window_item());
                if (ui_window_t* w = window.window()) w->grab_mouse(own_item, true);
            }
            // Switches only when some pointer is showing, and remembers that one for notify() to
            // bring back.
            if (pointer >= 0 && ui_pindex() >= 0) {
                saved_pointer = ui_pindex();
                ui_pshow(pointer);
            }
            action(this, UI_ACTION_MOUSE_ENTERED, nullptr);
            hover = 1;
        }
        if (is_moved) {
            ui_act_param_t param = {};
            param.mouse.x = mouse.x;
            param.mouse.y = mouse.y;
            action(this, UI_ACTION_MOUSE_MOVED, &param);
        }
        if (mouse.buttons) {
            ui_act_param_t param = {};
            param.mouse.buttons = mouse.buttons;
            param.mouse.extra = mouse.extra;
            param.mouse.x = mouse.x;
            param.mouse.y = mouse.y;
            action(this, mouse.pressed ? UI_ACTION_MOUSE_PRESSED : UI_ACTION_MOUSE_RELEASED, &param);
            const float now = static_cast<float>(host_time());
            // A double click is four button events, press, release, press, release, sharing a
            // button, all within 0.33 s of the first press, because last_click_time is not renewed
            // on the way. Events at 1.00, 1.08, 1.20 and 1.30 count 1, 2, 3, 4 and report it; a
            // last release at 1.35 is past 1.33 and resets the clock. With UI_TIME_NONE the sum
            // stays hugely negative, so a new sequence starts.
            if (now < last_click_time + UI_DOUBLE_CLICK_TIME && (click_buttons & mouse.buttons)) {
                click_buttons &= mouse.buttons;
                // Returning here also skips the focus step at the end.
                if (++click_count < 4) return;
                last_click_time = UI_TIME_NONE;
                param.mouse.buttons = click_buttons;
                param.mouse.extra = 0;
                action(this, UI_ACTION_DOUBLE_CLICK, &param);
            } else {
                // Only a press can open a sequence; a stray release leaves the clock at none.
                last_click_time = mouse.pressed ? now : UI_TIME_NONE;
                click_count = 1;
                click_buttons = mouse.buttons;
            }
        } else if (mouse.wheel) {
            ui_act_param_t param = {};
            param.byte = mouse.extra;
            action(this, mouse.pressed ? UI_ACTION_WHEEL_PRESSED : UI_ACTION_WHEEL, &param);
        }
    } else if (hover) {
        // Giving the grab back is all that happens here; hover goes off in notify() with
        // UI_NOTIFY_MOUSE_LOST.
        ui_hold_t window(get_window_item());
        ui_window_t* w = window.window();
        if (w && w->get_mouse_grab() == own_item) w->grab_mouse(own_item, false);
    }
    // Focus follows the mouse: entering gives it, and leaving takes it away once hover is off,
    // unless UI_FOCUS_STAYS is set.
    if (hover && !focused)
        focus(true);
    else if (!hover && focused && !(focus_mode & UI_FOCUS_STAYS))
        focus(false);
}

}  // namespace zelvo
