/*
 * Gives menus a sliding carousel of items, timed button presses, a focus pulse and fades between
 * windows. Input reaches handle, which picks a target through next_item, prev_item or item_at and
 * hands it to select_item; that only records a slide, which handler() then advances frame by
 * frame. Arrow keys take a detour: they press the arrow button, and its later click makes the
 * step. Fades advance in pre_wdraw, while handler() does the actual switch of windows. nav_flags
 * ties these together, marking held keys and slides that wrap round the list.
 */
#include "game/ui/menus/ui_menu_handler.h"

#include <algorithm>
#include <cmath>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_find_view.h"
#include "game/ui/components/ui_held_view.h"
#include "zxcore/math/scalar.h"
#include "zxshared/pml/pml.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The left edge that centres an item on the reference screen is 512 minus half its width.
constexpr float SCREEN_CENTRE_X = 512.0f;
// Where the strip re-enters after a forward wrap, just beyond the right edge of the screen.
constexpr float SCREEN_RIGHT_X = 1024.0f;
// 1 / UI_MENU_SLIDE_TIME as a float.
constexpr float SLIDE_FACTOR = 2.857142925f;
// About pi, so the pulse uses only the half wave in which the sine is not negative.
constexpr float PULSE_PERIOD = 3.14f;
// Half the period, where the sine is about 1 and the item is at full strength.
constexpr float PULSE_FULL = 1.57f;
// The focused item never fades below a tenth of its strength.
constexpr float PULSE_MIN = 0.1f;

// A template because the handler itself and its second_list hold fields of the same names but are
// different types.
template <class list_t>
void reset_item_list(list_t* list)
{
    list->item_ids = nullptr;
    list->item_enabled = nullptr;
    list->item_count = 0;
    list->focused_id = -1;
    list->strip_id = -1;
    list->prev_id = -1;
    list->next_id = -1;
    list->wrap = true;
    list->moving = false;
    list->move_from_x = 0.0f;
    list->move_to_x = 0.0f;
    list->move_time = 0.0f;
}

// The first enabled item after (forward) or before position start, going on cyclically; -1
// when none is met within one full cycle.
int cyclic_search(const int32_t* ids, const bool* enabled, unsigned count, unsigned start, bool forward)
{
    unsigned at = start;
    for (unsigned step = 0; step < count; ++step) {
        // Going back adds count - 1 rather than subtracting 1, which would underflow at position
        // 0. With 100, 110 (disabled) and 120, a forward search from position 0 returns 120.
        at = forward ? (at + 1) % count : (at + count - 1) % count;
        // The start itself is never returned, even when it is the only enabled item.
        if (at == start) break;
        if (enabled[at]) return ids[at];
    }
    return -1;
}

float strip_width(const ui_view_t* strip)
{
    return std::fabs(strip->coords.right - strip->coords.left);
}

void move_strip(ui_view_t* strip, float x)
{
    strip->move_to(x, strip->coords.bottom);
    strip->handler();
}

}  // namespace

// Shared by all menus: on_wshow points them at the menu shown last, and on_wdestroy clears them if
// they still refer to the dying one.
ui_menu_handler_t* ui_menu_handler_t::current = nullptr;
c_item_t* ui_menu_handler_t::current_parent = nullptr;

// Without a game the time is 0, so slides, pulse and fades stand still.
float ui_menu_frame_time()
{
    game_proc_t* game = game_proc();
    return game ? static_cast<float>(game->last_delta) : 0.0f;
}

void ui_menu_render_with_alpha(ui_view_t* view, int alpha)
{
    if (!view) return;
    alpha = std::clamp(alpha, 0, 255);
    // The alpha goes into the top byte over white, so only the opacity changes: 127 gives
    // 0x7FFFFFFF.
    pml_colormod((static_cast<unsigned>(alpha) << 24) | 0xFFFFFFu);
    if (view->user_type_bits & UI_TYPE_WINDOW) {
        // The window's views only: the window's own handler would run this handler again.
        view->notify(UI_NOTIFY_RECACHE);
        static_cast<ui_window_t*>(view)->ui_group_t::handler();
    } else {
        view->changed(UI_CHANGED_TEXT);
        view->handler();
    }
    // The modulation is global to the drawing that follows, so it must return to opaque white.
    pml_colormod(0xFFFFFFFFu);
}

ui_menu_handler_t::ui_menu_handler_t() = default;

bool ui_menu_handler_t::is_own_window(const ui_view_t* source) const
{
    return source && window_item() && source->own_item == window_item();
}

// An id of -1 stands for no view, so a menu without arrows matches no source.
bool ui_menu_handler_t::is_view(const ui_view_t* source, int id)
{
    return source && id != -1 && static_cast<int32_t>(source->id) == id;
}

c_item_t* ui_menu_handler_t::on_next_focus(c_item_t*)
{
    return nullptr;
}

c_item_t* ui_menu_handler_t::on_prev_focus(c_item_t*)
{
    return nullptr;
}

void ui_menu_handler_t::on_wcreate()
{
    // Kept so that on_wdestroy can tell whether the last shown menu names this window as its
    // parent.
    attached_window_ = window_item();
}

void ui_menu_handler_t::on_wdestroy()
{
    reset_item_list(this);
    reset_item_list(&second_list);
    // The pointers of the last shown menu must not outlive its window.
    if (current == this) current = nullptr;
    if (attached_window_ && current_parent == attached_window_) current_parent = nullptr;
    attached_window_ = nullptr;
}

void ui_menu_handler_t::on_wshow()
{
    // Keys still queued from before the window was shown must not act on the new menu.
    engine_api_table.inp_reset_keycode_queue();
    fade_state = UI_MENU_FADE_IN;
    ui_handler_t::on_wshow();
    current = this;
    current_parent = parent_window;
}

void ui_menu_handler_t::item_activated(int) {}

void ui_menu_handler_t::focus_changed(int, int) {}

void ui_menu_handler_t::activate_focused()
{
    if (has_items()) item_activated(focused_id);
}

// The arrays are kept by pointer, not copied, so they must outlive the list; a later change of an
// enabled flag counts from the next search on.
void ui_menu_handler_t::setup_items(const int32_t* ids, const bool* enabled, unsigned count, int strip, int prev,
                                    int next, float band_min, float band_max, bool wraps)
{
    item_ids = ids;
    item_enabled = enabled;
    // Without both arrays the list is empty, which keeps the loops below from reading a null
    // array.
    item_count = ids && enabled ? count : 0;
    strip_id = strip;
    prev_id = prev;
    next_id = next;
    band_min_x = band_min;
    band_max_x = band_max;
    wrap = wraps;
    ui_held_window_t window(window_item());
    for (unsigned i = 0; i < item_count; ++i) {
        ui_held_view_t item(window.get(), item_ids[i]);
        if (item) item->activate(false);
    }
    // Puts the strip back on the item focused before; with focused_id still -1 nothing is
    // selected.
    select_item(focused_id, true);
}

void ui_menu_handler_t::select_item(int id, bool immediate)
{
    // next_item and prev_item return -1 when there is no step to make, and it ends here.
    if (id == -1 || !has_items()) return;
    ui_held_window_t window(window_item());
    ui_held_view_t strip(window.get(), strip_id);
    ui_held_view_t target(window.get(), id);
    if (!strip || !target) return;
    ui_held_view_t old_item(window.get(), focused_id);
    const float width = std::fabs(target->coords.right - target->coords.left);
    // An item 200 wide is centred with its left edge at 512 - 100 = 412.
    const float centred_left = SCREEN_CENTRE_X - 0.5f * width;
    if (immediate) {
        // Items travel with the strip, so the strip moves by the distance the item is off centre:
        // with its left edge at 600 instead of 412, by -188.
        const float x = strip->coords.left + (centred_left - target->coords.left);
        move_strip(strip.get(), x);
        if (old_item) old_item->activate(false);
        target->activate(true);
        focus_changed(focused_id, id);
        move_to_x = x;
        // The slide counts as finished already, so the next finish_slide_step takes its resting
        // branch and stays at move_to_x.
        move_time = UI_MENU_SLIDE_TIME;
    } else {
        float offset = centred_left - target->coords.left;
        // A wrap slides in two halves. This first one carries the strip away from the centre, by
        // 412 for a target 200 wide; finish_slide_step then moves it to the other side and calls
        // back here for the second.
        if (nav_flags & UI_MENU_WRAPPED_NEXT)
            offset = -centred_left;
        else if (nav_flags & UI_MENU_WRAPPED_PREV)
            offset = centred_left;
        if (old_item) old_item->activate(false);
        // Called before focused_id changes, so an override that reads the field still sees the old
        // item.
        focus_changed(focused_id, id);
        // Starting from the strip's present place lets a new choice take over in the middle of a
        // slide without a jump.
        move_from_x = strip->coords.left;
        move_to_x = strip->coords.left + offset;
        move_time = 0.0f;
    }
    focused_id = id;
    moving = true;
}

// Steps forward through the list from id. While a key or an arrow is held during a slide
// the focus stops at the last item; otherwise the last item wraps to the first.
int ui_menu_handler_t::next_item(int id)
{
    if (!has_items() || item_count < 2) return -1;
    const unsigned count = item_count;
    const bool is_held = (nav_flags & (UI_MENU_KEY_HELD | UI_MENU_ARROW_HELD)) != 0;
    // When held at the last item, the loop below stops short of it and the result is -1, which
    // leaves the focus where it is.
    if (id != item_ids[count - 1] || is_held) {
        for (unsigned i = 0; i + 1 < count; ++i)
            if (item_ids[i] == id) return cyclic_search(item_ids, item_enabled, count, i, true);
        return -1;
    }
    // Tells the following select_item to slide out of the screen instead of straight back across
    // the whole strip.
    nav_flags |= UI_MENU_WRAPPED_NEXT;
    for (unsigned i = 0; i + 1 < count; ++i)
        if (item_enabled[i]) return item_ids[i];
    // No other item is enabled, so the focus goes round to the same one.
    return id;
}

// The mirror image of next_item: the first item wraps to the last.
int ui_menu_handler_t::prev_item(int id)
{
    if (!has_items() || item_count < 2) return -1;
    const unsigned count = item_count;
    const bool is_held = (nav_flags & (UI_MENU_KEY_HELD | UI_MENU_ARROW_HELD)) != 0;
    if (id != item_ids[0] || is_held) {
        for (unsigned i = 1; i < count; ++i)
            if (item_ids[i] == id) return cyclic_search(item_ids, item_enabled, count, i, false);
        return -1;
    }
    nav_flags |= UI_MENU_WRAPPED_PREV;
    // The loop ends at 1, which also keeps the unsigned index from passing below 0.
    for (unsigned i = count - 1; i >= 1; --i)
        if (item_enabled[i]) return item_ids[i];
    return id;
}

void ui_menu_handler_t::press_button(int id, bool focus)
{
    ui_held_window_t window(window_item());
    // A press still running is completed at once, so its click is not lost when another button
    // follows quickly.
    if (pressed_id != -1) {
        const int previous = pressed_id;
        // Cleared before the click, because the click can lead back into handle and from there
        // into this method.
        pressed_id = -1;
        pressed_time = 0.0f;
        ui_held_view_t before(window.get(), previous);
        if (ui_comp_button_t* button = before.button()) {
            button->set_pressed(false);
            button->click();
        }
    }
    ui_held_view_t view(window.get(), id);
    ui_comp_button_t* button = view.button();
    if (!button) return;
    button->set_pressed(true);
    if (focus) button->focus(true);
    // From here handler() counts the time and releases and clicks the button after
    // UI_MENU_PRESS_TIME.
    pressed_id = id;
    pressed_time = 0.0f;
}

// Fades an item by the share of its width that lies inside the band. For an item from 50 to 250
// and a band starting at 100, a quarter is outside, so at factor 1 the result is 0.75 * 255 = 191.
// An item cut on both sides is faded by its left side alone.
int ui_menu_handler_t::band_alpha(float left, float right, float band_min, float band_max, float factor)
{
    float alpha;
    if (right < band_min || left > band_max)
        alpha = 0.0f;
    else if (left > band_min && right < band_max)
        alpha = factor * 255.0f;
    else if (left < band_min)
        alpha = (1.0f - (band_min - left) / std::fabs(right - left)) * factor * 255.0f;
    else if (right > band_max)
        alpha = (1.0f - (right - band_max) / std::fabs(right - left)) * factor * 255.0f;
    else
        alpha = factor * 255.0f;  // an edge exactly on the band's limit
    return std::clamp(static_cast<int>(alpha), 0, 255);
}

void ui_menu_handler_t::draw_items(float factor)
{
    if (!has_items()) return;
    ui_held_window_t window(window_item());
    for (unsigned i = 0; i < item_count; ++i) {
        ui_held_view_t item(window.get(), item_ids[i]);
        if (!item) continue;
        const int alpha = band_alpha(item->coords.left, item->coords.right, band_min_x, band_max_x, factor);
        ui_menu_render_with_alpha(item.get(), alpha);
    }
}

// Searches the first list before the second, so it wins where items overlap. Disabled items are
// passed over, and *first_list is written only when an item is found.
int ui_menu_handler_t::item_at(float x, float y, bool* first_list)
{
    ui_held_window_t window(window_item());
    const int32_t* const lists_ids[2] = {item_ids, second_list.item_ids};
    const bool* const lists_enabled[2] = {item_enabled, second_list.item_enabled};
    const uint32_t counts[2] = {item_ids && item_enabled ? item_count : 0u,
                                second_list.item_ids && second_list.item_enabled ? second_list.item_count : 0u};
    for (int list = 0; list < 2; ++list) {
        for (unsigned i = 0; i < counts[list]; ++i) {
            if (!lists_enabled[list][i]) continue;
            ui_held_view_t item(window.get(), lists_ids[list][i]);
            if (!item) continue;
            // All four edges belong to the item.
            if (ui_rect_contains(item->coords, x, y)) {
                if (first_list) *first_list = list == 0;
                return lists_ids[list][i];
            }
        }
    }
    return -1;
}

void ui_menu_handler_t::focus_view(int id)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    if (view) view->focus(true);
}

void ui_menu_handler_t::link_submenu(c_item_t* window)
{
    if (!window) return;
    ui_held_window_t submenu(window);
    if (!submenu.get()) return;
    c_item_lock_t handler_lock(submenu.get()->get_handler());
    entity_t* entity = ui_entity_of(handler_lock.get_data());
    // A window with another kind of handler is left unlinked. The parent set here is where Escape
    // fades back to.
    if (ui_menu_handler_t* menu = dynamic_cast<ui_menu_handler_t*>(entity)) menu->parent_window = window_item();
}

void ui_menu_handler_t::fade_out_to(c_item_t* window)
{
    // One fade at a time: a request during a fade in or out is dropped, and the first target
    // stays.
    if (fade_state != UI_MENU_FADE_NONE) return;
    fade_state = UI_MENU_FADE_OUT;
    // A null target is allowed; the window is then hidden and none is shown in its place.
    fade_target = window;
    fade_time = 0.0f;
}

void ui_menu_handler_t::handler()
{
    ui_handler_t::handler();
    const float frame_time = ui_menu_frame_time();

    pulse_phase += 2.0f * frame_time;
    // Subtracting the period keeps the remainder, so the rhythm does not depend on the frame rate.
    if (pulse_phase > PULSE_PERIOD) pulse_phase -= PULSE_PERIOD;
    pulse = std::max(std::sin(pulse_phase), PULSE_MIN);

    if (pressed_id != -1) {
        // Timed by the engine's delta rather than ui_menu_frame_time, so a press also ends when
        // there is no game.
        pressed_time += static_cast<float>(engine_api_table.sys_get_lastdelta());
        if (pressed_time >= UI_MENU_PRESS_TIME) {
            {
                ui_held_window_t window(window_item());
                ui_held_view_t view(window.get(), pressed_id);
                if (ui_comp_button_t* button = view.button()) {
                    button->set_pressed(false);
                    // The click reaches handle while the arrow still counts as held.
                    button->click();
                }
            }
            // Dropped only after the click, whose step had to see the arrow as held in order to
            // stop at the end of the list.
            nav_flags &= ~UI_MENU_ARROW_HELD;
            second_list.nav_flags &= ~UI_MENU_ARROW_HELD;
            pressed_time = 0.0f;
            pressed_id = -1;
        }
    }

    if (moving) {
        move_time += frame_time;
        finish_slide_step();
    }
    // The pulse belongs to an item at rest; during a slide draw_items sets the strength of all
    // items.
    if (!moving && focused_id != -1) {
        ui_held_window_t window(window_item());
        ui_held_view_t item(window.get(), focused_id);
        if (item) ui_menu_render_with_alpha(item.get(), static_cast<int>(pulse * 255.0f));
    }

    if (fade_out_done) {
        // The fade's fields are copied and cleared before the windows change, so callbacks from
        // hiding or showing do not meet an old target.
        c_item_t* target = fade_target;
        fade_out_done = false;
        fade_target = nullptr;
        ui_whide(window_item());
        if (target) ui_wshow(target, 0);
    }
}

// One frame of the slide: the smooth step towards move_to_x, or its end (the second half of
// a wrap, or rest with the focused item active and at full strength).
void ui_menu_handler_t::finish_slide_step()
{
    {
        ui_held_window_t window(window_item());
        ui_held_view_t strip(window.get(), strip_id);
        if (!strip) return;
        // The factor turns the elapsed time into a share from 0 to 1 over 0.35 seconds.
        if (move_time < UI_MENU_SLIDE_TIME) {
            move_strip(strip.get(), lerp_smooth(move_from_x, move_to_x, move_time * SLIDE_FACTOR));
        } else if (nav_flags & UI_MENU_WRAPPED_NEXT) {
            // The flag has to go before select_item, which would otherwise start the outward half
            // again and never arrive.
            nav_flags &= ~UI_MENU_WRAPPED_NEXT;
            move_strip(strip.get(), SCREEN_RIGHT_X);
            select_item(focused_id, false);
        } else if (nav_flags & UI_MENU_WRAPPED_PREV) {
            nav_flags &= ~UI_MENU_WRAPPED_PREV;
            // Minus its own width puts the strip's right edge at 0, just left of the screen, from
            // where it slides in.
            move_strip(strip.get(), -strip_width(strip.get()));
            select_item(focused_id, false);
        } else {
            move_strip(strip.get(), move_to_x);
            ui_held_view_t item(window.get(), focused_id);
            if (item) item->activate(true);
            moving = false;
            move_time = 0.0f;
            // The pulse goes on from its peak, matching the full strength the items had during the
            // slide.
            pulse_phase = PULSE_FULL;
        }
    }
    draw_items(1.0f);
}

void ui_menu_handler_t::pre_wdraw()
{
    if (fade_state == UI_MENU_FADE_NONE) return;
    fade_time += ui_menu_frame_time();
    // The fade takes 0.2 seconds at this rate: after 0.1 seconds alpha is 0.5, drawn as 127.
    float alpha = fade_state == UI_MENU_FADE_IN ? fade_time * 5.0f : 1.0f - fade_time * 5.0f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    {
        ui_held_window_t window(window_item());
        if (window.get()) ui_menu_render_with_alpha(window.get(), static_cast<int>(alpha * 255.0f));
    }
    if (fade_time > UI_MENU_FADE_TIME) {
        // Only a flag is set while drawing; handler() hides this window and shows the target on
        // its next run.
        if (fade_state == UI_MENU_FADE_OUT) fade_out_done = true;
        fade_state = UI_MENU_FADE_NONE;
        fade_time = 0.0f;
    }
    // The items are drawn again after the window because each combines the fade with its own share
    // of the band. alpha still holds the end value if the fade has just finished.
    draw_items(alpha);
}

void ui_menu_handler_t::step_by_key(bool forward)
{
    const int arrow = forward ? next_id : prev_id;
    bool has_arrow = false;
    {
        ui_held_window_t window(window_item());
        has_arrow = ui_held_view_t(window.get(), arrow).button() != nullptr;
    }
    // Only a key that comes during a slide counts as held; a fresh press at rest may wrap round
    // the list.
    if (moving) {
        nav_flags |= UI_MENU_KEY_HELD;
        if (has_arrow) nav_flags |= UI_MENU_ARROW_HELD;
    }
    if (has_arrow)
        press_button(arrow, false);  // the step follows when the arrow is released
    else
        select_item(forward ? next_item(focused_id) : prev_item(focused_id), false);
}

bool ui_menu_handler_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    switch (static_cast<int>(type)) {
    case UI_ACTION_ACTIVATED:
        if (!has_items() || !source) return false;
        // A click on the focused item activates it, while the arrows step. Clicks on other items
        // are handled at the mouse press below.
        if (static_cast<int32_t>(source->id) == focused_id)
            item_activated(focused_id);
        else if (is_view(source, prev_id))
            select_item(prev_item(focused_id), false);
        else if (is_view(source, next_id))
            select_item(next_item(focused_id), false);
        return false;
    case UI_ACTION_KEY_PRESSED:
        // Keys count only when they come from this handler's own window, not from a view inside
        // it.
        if (!is_own_window(source) || !param) return false;
        switch (param->key.code) {
        case UI_KEY_ESCAPE:
            // A menu that was never linked to a parent does nothing on Escape here and leaves it
            // to the derived class.
            if (parent_window) fade_out_to(parent_window);
            return false;
        case UI_KEY_ENTER:
        case UI_KEY_PAD_ENTER: activate_focused(); return true;
        case UI_KEY_LEFT:
        case UI_KEY_RIGHT:
            if (!has_items()) return false;
            step_by_key(param->key.code == UI_KEY_RIGHT);
            return true;
        default: return false;
        }
    case UI_ACTION_KEY_RELEASED:
        if (!is_own_window(source) || !param) return false;
        if (param->key.code != UI_KEY_LEFT && param->key.code != UI_KEY_RIGHT) return false;
        // The arrow's own held flag stays until handler() has released the button.
        nav_flags &= ~UI_MENU_KEY_HELD;
        return true;
    case UI_ACTION_MOUSE_PRESSED: {
        if (!source || is_own_window(source) || !param || !has_items()) return false;
        // The arrows are left to their activation, or one click would both select an item beneath
        // and step.
        if (is_view(source, prev_id) || is_view(source, next_id)) return false;
        bool is_first = false;
        const int id = item_at(param->mouse.x, param->mouse.y, &is_first);
        // Only the main carousel slides; a hit in the second list, or on the item already focused,
        // changes nothing here.
        if (id != -1 && is_first && id != focused_id) select_item(id, false);
        return false;
    }
    default: return false;
    }
}

}  // namespace zelvo
