#include "host/process_list.h"

#include <cstring>

#include "host/dll_registry.h"
#include "host/hw_device_table.h"
#include "host/oswindow.h"
#include "host/sys_clock.h"
#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vptrlist.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

constexpr unsigned NODES_PER_CHUNK = 16;

// The one process list of the host with its node pool, the pid counter and the
// message-loop hook. Lives for the whole program.
struct scheduler_t {
    bmem_manager_t pool;
    vptrlist_t list;  // vprocess_t*, destroyed before the pool
    int next_pid = 1;
    const void* loop_context = nullptr;
    process_message_loop_fn loop_callback = nullptr;
};

scheduler_t& scheduler()
{
    static scheduler_t instance;
    return instance;
}

vprocess_t* process_of(const vptrlist_node_t* node) { return static_cast<vprocess_t*>(node->value); }

bool insert_by_priority(vprocess_t* p)
{
    vptrlist_t& list = scheduler().list;
    for (vptrlist_node_t* node = list.get_head(); node; node = node->next) {
        if (process_of(node)->priority <= p->priority) continue;
        if (list.insert(node, p)) return true;
        break;
    }
    return list.append(p) != nullptr;
}

// A dead process may still have listed children (a parent only waits for their locks,
// not for their death); they move up to its own parent so that no chain leads into freed
// memory. Their locks were counted on it, and it died unlocked, so no count changes.
void detach_children(vprocess_t* dead)
{
    for (vptrlist_node_t* node = scheduler().list.get_head(); node; node = node->next) {
        if (process_of(node)->parent == dead) process_of(node)->parent = dead->parent;
    }
}

// The node goes before the process: a destructor that looks processes up or asks them to
// shut down must not meet the one being deleted.
void process_kill(vptrlist_node_t* node)
{
    vprocess_t* p = process_of(node);
    detach_children(p);
    verbose("[cor] vprocess [%d] (%s) killed", p->pid, p->name);
    scheduler().list.remove_pos(node);
    delete p;
}

// One turn of a process: its work, its system step, then one step of its life.
void run_turn(vptrlist_node_t* node)
{
    vprocess_t* p = process_of(node);
    if (p->sleeping == 0 && p->life_state == vprocess_t::LIFE_RUNNING) {
        p->update(sys_get_lastdelta());
        p->handler();
    }
    p->system();
    switch (p->life_state) {
    case vprocess_t::LIFE_SHUTDOWN:
        p->life_state = vprocess_t::LIFE_WAITING_LOCKS;
        break;
    case vprocess_t::LIFE_WAITING_LOCKS:
        if (p->lock_count == 0) p->life_state = vprocess_t::LIFE_DEAD;
        break;
    case vprocess_t::LIFE_DEAD:
        process_kill(node);
        break;
    default:
        break;
    }
}

void lock_named(const char* name)
{
    if (vprocess_t* p = process_get(name)) p->lock();
}

void unlock_named(const char* name)
{
    if (vprocess_t* p = process_get(name)) p->unlock();
}

const char* const hw_process_names[] = {"__rend_proc", "__inp_proc", "__snd_proc"};

}  // namespace

vprocess_t* process_add(vprocess_t* p, vprocess_t* parent)
{
    scheduler_t& s = scheduler();
    if (!p) {
        error("[cor] process_add: no process given");
        return parent;
    }
    if (p == parent || s.list.find_ptr(p)) {
        error("[cor] process_add: vprocess [%d] (%s) is listed already or its own parent", p->pid,
              p->name);
        return parent;
    }
    if (!insert_by_priority(p)) {
        error("[cor] process_add: no memory to list the process '%s'", p->name);
        return parent;
    }
    p->pid = s.next_pid++;
    p->parent = parent;
    for (vprocess_t* ancestor = parent; ancestor; ancestor = ancestor->parent)
        ancestor->lock_count += p->lock_count;
    return parent;
}

vprocess_t* process_sleep(vprocess_t* p)
{
    if (p && p->sleeping == 0) p->sleeping = 1;
    return p;
}

vprocess_t* process_wakeup(vprocess_t* p)
{
    if (p && p->sleeping == 1) p->sleeping = 0;
    return p;
}

vprocess_t* process_get(const char* name)
{
    if (!name) return nullptr;
    for (vptrlist_node_t* node = scheduler().list.get_head(); node; node = node->next) {
        if (std::strcmp(process_of(node)->name, name) == 0) return process_of(node);
    }
    return nullptr;
}

vprocess_t* process_pid_get(int pid)
{
    for (vptrlist_node_t* node = scheduler().list.get_head(); node; node = node->next) {
        if (process_of(node)->pid == pid) return process_of(node);
    }
    return nullptr;
}

void process_terminate_all()
{
    vptrlist_node_t* node = scheduler().list.get_head();
    while (node) {
        vptrlist_node_t* next = node->next;
        process_of(node)->shutdown(false);
        node = next;
    }
}

void process_register_message_loop(const void* context, process_message_loop_fn callback)
{
    scheduler().loop_context = context;
    scheduler().loop_callback = callback;
}

void process_hw_lock()
{
    for (const char* name : hw_process_names) lock_named(name);
}

void process_hw_unlock()
{
    for (const char* name : hw_process_names) unlock_named(name);
}

void process_mm_lock() { lock_named("mm"); }

void process_mm_unlock() { unlock_named("mm"); }

bool process_list_init()
{
    scheduler_t& s = scheduler();
    if (!s.list.is_empty()) {
        error("[cor] process list still holds %u processes", s.list.get_count());
        return false;
    }
    if (!s.list.init_mm(NODES_PER_CHUNK, &s.pool)) {
        error("[cor] process list: the node pool cannot be set up");
        return false;
    }
    s.next_pid = 1;
    return true;
}

unsigned process_frame()
{
    scheduler_t& s = scheduler();
    sys_frame();
    hw_handle_devices();
    if (s.loop_callback) {
        s.loop_callback(s.loop_context);
    } else {
        oswindow_frame_pump();
    }
    vptrlist_node_t* node = s.list.get_head();
    while (node) {
        vptrlist_node_t* next = node->next;
        run_turn(node);
        node = next;
    }
    unit_system_t::clean_garbage();
    dll_unload_pending();
    return s.list.get_count();
}

void process_run()
{
    while (process_frame() != 0) {
    }
}

unsigned process_count() { return scheduler().list.get_count(); }

}  // namespace zelvo
