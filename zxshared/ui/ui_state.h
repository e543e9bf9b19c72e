// The state of the user interface that windows and views reach, and the functions of the
// window API that act on it: the UI focus and capture, the mouse pointers, the control
// callback, and the creation and destruction of single UI entities outside scripts.
//
// The UI process owns this state and sets it up; until it exists the state is empty (no
// process, no focused or captured window, no pointers, the default control callback).
// The window lists, the splash window and the process's frame are the UI process's own.
#pragma once

#include "zxshared/ui/ui_event.h"

namespace zelvo {

class c_item_t;
class entity_proc_t;
class r_context_t;

// The shared state. Each item held here carries one reference of the UI's.
struct ui_state_t {
    static constexpr int POINTER_SLOTS = 16;

    entity_proc_t* process = nullptr;    // the process of the UI's entities
    c_item_t* focused_window = nullptr;  // receives key and joystick events
    c_item_t* captured_window = nullptr; // receives every mouse event
    c_item_t* pointers[POINTER_SLOTS] = {};  // pointer windows by slot
    int high_pointer = 0;                // the highest used slot + 1
    int current_pointer = -1;            // the shown pointer's slot; -1 none
    float mouse_x = -1.0f;               // the last mouse position, reference coordinates
    float mouse_y = -1.0f;
    ui_ctrlcallback_fn ctrlcallback = ui_default_ctrlcallback;
    r_context_t* context = nullptr;     // the context the UI draws with this frame
    r_context_t* context_3d = nullptr;  // replaces it while set
};

ui_state_t& ui_state();
// Sets the process in which ui_spawn_ci creates entities and ui_kill_ci destroys them.
void ui_set_process(entity_proc_t* process);

// The context windows draw with: the 3D context when set, else the current one. / Sets the
// current context (the UI process does, for its frame).
r_context_t* ui_context();
void set_ui_context(r_context_t* context);

// The control callback (null restores the default).
void ui_set_ctrlcallback(ui_ctrlcallback_fn callback);
ui_ctrlcallback_fn ui_get_ctrlcallback();

// Makes window the focused window: the former one gets its unfocused action (31), the new
// one its focused action (30). Nothing for null or for the focused window itself.
void ui_wfocus(c_item_t* window);
c_item_t* ui_wfocused();
// With a window: it becomes the captured window, true; false when one is captured already.
// With null: the capture ends, true; false when none was captured.
bool ui_wcapture(c_item_t* window);

// Makes the pointer of that slot the shown one, its centre at the last mouse position; -1
// hides the pointer, an empty slot leaves none shown. Indices outside -1..15 are refused.
void ui_pshow(int index);
// The shown pointer's slot, -1 none.
int ui_pindex();
// The pointer window of the slot; null when empty or outside 0..15.
c_item_t* ui_pget(int index);

// Creates one entity of the registered class in an item of its own in the UI's process
// (sleeping there: windows run their views' handlers). The item, also when constructing the
// entity failed; null when the class is unknown, no process is set or no item can be had.
c_item_t* ui_spawn_ci(const char* class_name);
// Runs the entity's initialisation levels (its whole init list chain) in ascending order;
// false at the first level that answers a negative code.
bool ui_init_ci(c_item_t* item);
// Runs the destruction levels of the entity and all its descendants (each level for all of
// them, in collection order) and hands every one to the process for destruction.
void ui_kill_ci(c_item_t* item);

}  // namespace zelvo
