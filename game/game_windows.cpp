// The game process's message box and loading window.
#include "game/game_proc.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxcore/log/message.h"
#include "zxshared/entity/entity.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// An entity must carry all of these bits before it is treated as a window; one with only some of
// them fails the comparison against the whole mask.
constexpr uint32_t WINDOW_TYPE_BITS = UI_TYPE_VIEW | UI_TYPE_GROUP | UI_TYPE_WINDOW;

// The message box window and its handler, each referenced and locked while it is held.
class held_box_t {
public:
    explicit held_box_t(c_item_t* window) : window_lock_(window), handler_lock_(handler_of(window_lock_)) {}

    // The handler as the box interface; null without a window, a handler or a box handler.
    ui_msgbox_box_t* box() const { return dynamic_cast<ui_msgbox_box_t*>(entity_in(handler_lock_)); }

private:
    // The data is taken as an entity_base_t first and then cast down to entity_t, so the compiler
    // can apply any offset between the two. A lock without data gives null.
    static entity_t* entity_in(const c_item_lock_t& lock)
    {
        return lock.get_data() ? static_cast<entity_t*>(static_cast<entity_base_t*>(lock.get_data())) : nullptr;
    }
    static c_item_t* handler_of(const c_item_lock_t& window_lock)
    {
        entity_t* entity = entity_in(window_lock);
        // The static_cast below checks nothing at run time, so this test is what makes it valid. A
        // null result leaves the handler lock without an item, and box() then returns null.
        if (!entity || (entity->user_type_bits & WINDOW_TYPE_BITS) != WINDOW_TYPE_BITS) return nullptr;
        return static_cast<ui_window_t*>(entity)->get_handler();
    }

    // Must stay declared before handler_lock_: members are built in declaration order, and the
    // handler is looked up through this lock. Destruction runs in reverse, so the handler is let
    // go before its window.
    c_item_lock_t window_lock_;
    c_item_lock_t handler_lock_;
};

}  // namespace

void game_proc_t::insert_pointers()
{
    ui_pinsert(POINTER_SLOT_NORMAL, POINTER_NORMAL_SCRIPT);
    ui_pinsert(POINTER_SLOT_EDITOR, POINTER_EDITOR_SCRIPT);
}

// A repeated call replaces the window, since an earlier one is removed before the new one is
// created.
void game_proc_t::insert_message_box_window()
{
    if (c_item_t* window = msgbox_window_.get()) ui_wremove(window);
    msgbox_window_.set(ui_winsert(MSGBOX_WINDOW_CLASS, MSGBOX_WINDOW_NAME, UI_WINDOW_MODAL | UI_WINDOW_TOPMOST,
                                  MSGBOX_WINDOW_SCRIPT, true));
}

void game_proc_t::remove_message_box_window()
{
    if (c_item_t* window = msgbox_window_.get()) ui_wremove(window);
    msgbox_window_.reset();
}

// False means either that there is no box, which is logged, or that one is already on screen,
// which is not. The window and its handler stay locked until the return, across both setup and
// show.
bool game_proc_t::show_message_box(const char* caption, const char* text, int buttons, int default_button)
{
    c_item_t* window = msgbox_window_.get();
    held_box_t held(window);
    ui_msgbox_box_t* box = held.box();
    if (!box) {
        error("[game] There is no message box window; the box '%s' (%s) is not shown.", caption ? caption : "",
              text ? text : "");
        return false;
    }
    const ui_proc_t* ui = ui_proc();
    // Tested before setup, so a second call leaves the caption, text and buttons of the visible
    // box as they are.
    if (ui && ui_proc_t::has(ui->visible, window)) return false;  // one box at a time
    box->setup(caption ? caption : "", text ? text : "", buttons, default_button);
    ui_wshow(window, 0);
    return true;
}

// Gives 0 when there is no box to ask, without logging.
uint32_t game_proc_t::message_box_result() const
{
    held_box_t held(msgbox_window_.get());
    const ui_msgbox_box_t* box = held.box();
    return box ? box->get_result() : 0;
}

// Unlike the message box, this window exists only while shown: hiding removes it and the next show
// builds a new one. Showing it twice keeps the first window.
void game_proc_t::show_loading_window(bool is_shown)
{
    if (!is_shown) {
        if (c_item_t* window = loading_window_.get()) ui_wremove(window);
        loading_window_.reset();
        return;
    }
    if (loading_window_.get()) return;
    loading_window_.set(ui_winsert(LOADING_WINDOW_CLASS, LOADING_WINDOW_NAME, UI_WINDOW_MODAL | UI_WINDOW_TOPMOST,
                                   LOADING_WINDOW_SCRIPT, true));
    if (c_item_t* window = loading_window_.get()) ui_wshow(window, 0);
}

}  // namespace zelvo
