// The window API: how the game inserts, shows, hides, orders, finds and removes windows,
// sets mouse pointers and the splash window. The focus, the capture, ui_pshow and the
// control callback and the UI context are in ui_state.h; the reference screen in ui_rect.h.
//
// Every function acts on the UI process (ui_proc.h) and expects ui_init to have run;
// without it each logs "[ui] <function>: the UI is not started" and answers its failure
// value. Null windows are ignored everywhere.
//
// Visible windows lie in three bands, top to bottom: topmost (flag 0x8), normal and
// bottommost (flag 0x10). A window placed normally goes directly below every topmost window
// (a new topmost window below the topmost ones shown before it) and takes the UI focus,
// unless it has flag 0x20 or a topmost window without flag 0x20 lies above it. A window
// placed at the bottom (flag 0x10, show flag 0x10000000 or ui_worder with true) goes
// directly above every bottommost window and takes no focus.
//
// Every listed window item, pointer and the splash carries one reference of the UI's.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

class c_item_t;
class r_context_t;
class r_queue_t;
struct rect_t;

// Show flags of ui_wshow; other bits are ignored there.
enum ui_show_flag_t : unsigned {
    UI_SHOW_AT_BOTTOM = 0x10000000,  // placed above the bottommost windows
    UI_SHOW_CENTRED = 0x20000000,    // moved to the middle of the reference screen
};

// Creates a window from the ".esc" script and files it hidden (deactivated), or, with flag
// 0x80000000, shown in the self-managed list. name and wclass (null: kept) set the
// window's "name" and "wclass" values; flags become its window flags (0x100: the script's
// resource is destroyed once unreferenced). With take_handler the entity after the window
// in the script becomes its handler. The window item, or null: silently when the script
// cannot be had, after "invalid script '%s'" when it cannot be cloned or its root is no
// window, after the entity process's message when its initialisation fails.
c_item_t* ui_winsert(const char* wclass, const char* name, unsigned flags, const char* script, bool take_handler);
// Hides a visible window, takes it out of its list and hands its block back for
// destruction. A window in no list is left alone.
void ui_wremove(c_item_t* window);
// Shows a hidden window: the visible windows of its class (when it has one) are hidden
// first; placed by the bands (at the bottom with UI_SHOW_AT_BOTTOM), activated, centred
// with UI_SHOW_CENTRED, shown. Lowers the host's impulse handling unless the window has
// flag 0x4. The next frame reports the mouse position again.
void ui_wshow(c_item_t* window, unsigned show_flags);
// Hides a visible window (to the head of the hidden list); raises the impulse handling
// again unless it has flag 0x4. A focused window passes the focus to the top visible
// window without flag 0x20, or to none.
void ui_whide(c_item_t* window);
// Places a visible window again by the bands (at the bottom when bottom is true).
void ui_worder(c_item_t* window, bool bottom);
// The first window whose class and name equal wclass and name (case ignored; null matches
// any; both cut to the characters a window keeps of them, 63 and 31): the hidden list first unless visible_only, then the visible list. Self-managed
// windows are not searched. Null when none.
c_item_t* ui_wget(const char* wclass, const char* name, bool visible_only);
// The first window meeting every criterion of query and not among exclude[0..count-1].
// query: parts "key=value" joined by "?"; the key's first character counts: "v" visible,
// "a" active (value a number, non-zero true), "n" name and "c" class (equal, case
// ignored), "N" and "C" (begins with, case-sensitive), each value cut as in ui_wget; others are ignored, and of repeated
// keys the leftmost wins. v false searches the hidden list only, v true the visible list
// only, else the visible list and then the hidden one. Null when none.
c_item_t* ui_wsearch(const char* query, c_item_t** exclude, int count);
// Runs the window's per-frame handler with context as the UI context for the call.
void ui_wadvance3d(r_context_t* context, c_item_t* window);
// Does nothing (windows are not drawn into the 3D world).
void ui_wdraw3d(r_context_t* context, r_queue_t* queue, c_item_t* window, vec_t<float, 3> position,
                vec_t<float, 3> right, vec_t<float, 3> up, bool is_billboard, unsigned flags);

// Creates a pointer window from the script in slot index (replacing the slot's pointer);
// null for an index outside 0..15, a script that yields no initialised block, or one whose
// root is no window ("invalid script '%s'").
c_item_t* ui_pinsert(int index, const char* script);
// Destroys the slot's pointer (hiding it first when it is the shown one); false for an
// empty slot or an index outside 0..15.
bool ui_premove(int index);
// The highest used pointer slot + 1.
int ui_phigh();

// Sets the splash window (null: none); while one is set the UI runs and draws only it and
// reads no input.
void ui_set_splash(c_item_t* window);
c_item_t* ui_get_splash();
// Marks every compiled text of every window and pointer stale (notify 0x80000000).
void ui_recache();
// The part of the reference screen that the drawable shows: rect's left, right, top and
// bottom. Initially (0, 1024, 768, 0).
void ui_set_viewport_rect(const rect_t& rect);

// For the UI process: the focused window loses the focus (its action 31) to none.
void ui_wfocus_none();
// For the UI process: a window that goes away stops being the focused or captured one.
void ui_forget_window(c_item_t* window);

}  // namespace zelvo
