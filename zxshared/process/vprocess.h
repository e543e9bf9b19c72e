// Cooperative processes.
//
// All work of the system runs in one thread, split into processes that the host's
// scheduler runs once per frame in ascending priority order (equal priorities in the
// order they were added). A process is a vprocess_t: the scheduler reads its state fields
// directly and drives it through its virtual operations. On its turn a running, awake
// process gets update (with the frame time) and handler; every process, in every life
// state, gets system; then the scheduler advances the life state:
//
//   0 running -> (shutdown) 1 shutdown requested -> 2 waiting for locks
//     -> (lock count 0) 3 dead -> deleted by the scheduler
//
// A lock on a process counts on the process and on every ancestor, so a parent cannot die
// while a child is locked. Objects whose code or data a process keeps alive lock it while
// they live.
#pragma once

#include <cstdarg>

#include "zxcore/system/alloc.h"
#include "zxshared/process/prefixed_log.h"

namespace zelvo {

// The base of every process. Created with new by whoever starts the work, handed to the
// scheduler with process_add, and deleted by the scheduler (through the virtual destructor)
// once it has died. The fields are read and written by the scheduler.
class vprocess_t : public zx_object_t {
public:
    enum life_state_t {
        LIFE_RUNNING = 0,        // runs its update and handler every frame
        LIFE_SHUTDOWN = 1,       // shutdown requested; the next turn moves it on
        LIFE_WAITING_LOCKS = 2,  // waits for its lock count to reach 0
        LIFE_DEAD = 3,           // deleted by the scheduler on this turn
    };

    static constexpr unsigned NAME_SIZE = 128;     // name characters, terminator included
    static constexpr double MAX_DELTA = 0.5;       // seconds; longer updates are clamped
    static constexpr unsigned LOG_BUFFER_SIZE = PREFIXED_LOG_SIZE;  // bytes of one prefixed log text

    // Awake, running, unlocked, no parent, pid 0, both times 0, named "anonymous".
    explicit vprocess_t(int priority);
    virtual ~vprocess_t();

    // The per-frame work; called after update while the process is running and awake.
    virtual void handler();
    // Called every frame in every life state, before the state advances.
    virtual void system();
    // Asks the process to end: a running process moves to state 1; with now true it also
    // runs system() at once (in state 1) and moves on to state 2. A process already past
    // state 1 stays where it is, so a repeated request never runs shutdown work twice.
    virtual void shutdown(bool now);

    // Adds 1 to the lock count of this process and of every ancestor.
    void lock();
    // Takes 1 from the lock count of this process and of every ancestor. Unlocking a process
    // whose count is 0 is refused (logged): it would keep it from ever dying.
    void unlock();

    // Copies at most NAME_SIZE - 1 characters of name (null: the empty name).
    void set_name(const char* name);
    const char* get_name() const { return name; }

    // Advances the running time by delta seconds, clamped to MAX_DELTA with the warning
    // "Process-level time clamping in effect (%s)".
    void update(double delta);

    // Log through the core's message functions with "[name] " before the text; a text that
    // does not fit LOG_BUFFER_SIZE is cut.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vmessage(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void vwarning(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void verror(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void vverbose(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    double running_time = 0.0;  // seconds, the sum of all updates
    double last_delta = 0.0;    // seconds, the latest update after clamping
    int lock_count = 0;         // locks on this process and on its descendants
    vprocess_t* parent = nullptr;  // set by process_add; null for a top-level process
    int sleeping = 0;           // 0 awake, 1 asleep
    int pid = 0;                // given by process_add, counting up from 1
    int priority;               // run order, ascending
    int life_state = LIFE_RUNNING;  // a life_state_t
    char name[NAME_SIZE];

    vprocess_t(const vprocess_t&) = delete;
    vprocess_t& operator=(const vprocess_t&) = delete;
};

}  // namespace zelvo
