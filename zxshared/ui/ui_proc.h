// The UI process "__ui_proc": the one entity process in which every UI entity lives.
//
// ui_init creates it when the game starts its devices; it keeps the window lists of the
// window API (ui_api.h), the splash window, the UI viewport rectangle and the event ring,
// and registers the console command "ui" (ui_command.h) for its life. The scheduler's
// per-frame handler does nothing: the work happens when the game calls ui_process once a
// frame with its rendering context:
//   1. the visible windows' handlers run from the bottom window to the top, then the
//      shown pointer's (with a splash window only the splash's);
//   2. they draw in the same order under an orthographic view of the UI viewport
//      rectangle with an identity camera; the view and camera stacks are left as found
//      and the context's streams unset;
//   3. without a splash window, the host's cursor and key-code queue become UI events in a
//      ring of 256 entries (255 can wait; further events of the frame are dropped), which
//      are dispatched at once: mouse events to the captured window or down the visible
//      list (never to windows with flag 0x20, only to event filters below a modal or
//      capturing window), keys and joystick events to the focused window and the event
//      filters, from the top until one consumes them.
// When asked to shut down it lets go of every window, pointer and the splash; it dies once
// its entities are gone, and the host deletes it.
#pragma once

#include <cstdint>
#include <vector>

#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vptrlist.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {

class c_item_t;
class r_context_t;

class ui_proc_t : public entity_proc_t {
public:
    static constexpr int PRIORITY = -1000;
    static constexpr unsigned EVENT_RING_SIZE = 256;
    static constexpr unsigned NODES_PER_CHUNK = 64;

    // Priority -1000, named "__ui_proc"; registers "ui" and installs the default control
    // callback. The UI's state points at it from now on.
    ui_proc_t();
    // Unregisters "ui", frees the event ring and forgets the UI's state.
    ~ui_proc_t() override;

    // Nothing: the UI works in process().
    void handler() override;
    // At a shutdown request every window, pointer and the splash is let go; then the
    // entity process's step.
    void system() override;

    // One UI frame with the rendering context (see the top of this file); nothing unless
    // running.
    virtual void process(r_context_t* context);
    // A live block cloned from the structure resource named script (null: ""), or null.
    virtual c_item_t* load_script(const char* script);

    // Whether the window item is in the list.
    static bool has(const vptrlist_t& list, const c_item_t* window) { return list.find_ptr(window) != nullptr; }

private:
    bmem_manager_t pool_;  // the nodes of the three lists; declared first, so it outlives them

public:
    vptrlist_t visible;  // from the top window to the bottom one
    vptrlist_t hidden;
    vptrlist_t self_managed;
    c_item_t* splash = nullptr;                          // one reference; null none
    ui_rect_t viewport = {0.0f, 1024.0f, 768.0f, 0.0f};  // left, right, top, bottom
    uint8_t hat[4] = {};                                 // left, right, up, down of the last joystick record

    // The event ring: events wait from read_pos up to write_pos.
    ui_event_t* events = nullptr;
    unsigned read_pos = 0;
    unsigned write_pos = 0;
    // Appends the event; false, with the event dropped, when the ring is full.
    bool push_event(const ui_event_t& event);

private:
    void update_pass();
    void draw_pass();
    void gather_input();
    void dispatch_events();
    void dispatch_mouse(ui_event_t* event);
    void dispatch_key(ui_event_t* event);
    void release_all();
    // The visible windows, top first, copied so that handlers may change the list.
    const std::vector<c_item_t*>& snapshot_visible();

    std::vector<c_item_t*> snapshot_;
};

// The UI process, or null before ui_init and after its death.
ui_proc_t* ui_proc();
// Creates the UI process and adds it to the scheduler without a parent. Refused, with an
// error, while one exists.
void ui_init();
// The UI process's frame (ui_proc_t::process); nothing without a process.
void ui_process(r_context_t* context);

}  // namespace zelvo
