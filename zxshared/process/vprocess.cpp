/*
 * Keeps the state by which a process lives and ends: its life state, the lock counts along its
 * parent chain and its clamped time. The log methods with variable arguments go through their
 * va_list twins to log_prefixed.
 */
#include "zxshared/process/vprocess.h"

#include <cstdio>

#include "zxcore/log/message.h"
#include "zxshared/process/prefixed_log.h"

namespace zelvo {

vprocess_t::vprocess_t(int priority) : priority(priority)
{
    set_name("anonymous");
}

vprocess_t::~vprocess_t() = default;

void vprocess_t::handler() {}

void vprocess_t::system() {}

void vprocess_t::shutdown(bool now)
{
    if (life_state == LIFE_RUNNING) life_state = LIFE_SHUTDOWN;
    if (!now || life_state != LIFE_SHUTDOWN) return;
    // Runs while the state is still LIFE_SHUTDOWN, so an override can recognise the request. A
    // second call then finds LIFE_WAITING_LOCKS and returns above.
    system();
    life_state = LIFE_WAITING_LOCKS;
}

void vprocess_t::lock()
{
    for (vprocess_t* p = this; p; p = p->parent) ++p->lock_count;
}

void vprocess_t::unlock()
{
    if (lock_count <= 0) {
        v_abort_fail("unlock of a process that holds no lock", __FILE__, __LINE__, __func__);
        return;
    }
    for (vprocess_t* p = this; p; p = p->parent) {
        // An ancestor can stand at 0 here if the parent was set after the lock was taken; the test
        // keeps its count from going negative.
        if (p->lock_count > 0) --p->lock_count;
    }
}

void vprocess_t::set_name(const char* new_name)
{
    std::snprintf(name, sizeof name, "%s", new_name ? new_name : "");
}

void vprocess_t::update(double delta)
{
    // A delta of 2.0 is counted as 0.5 in both last_delta and running_time.
    if (delta > MAX_DELTA) {
        warning("Process-level time clamping in effect (%s)", name);
        delta = MAX_DELTA;
    }
    last_delta = delta;
    running_time += delta;
}

void vprocess_t::message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

void vprocess_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vwarning(format, args);
    va_end(args);
}

void vprocess_t::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    verror(format, args);
    va_end(args);
}

void vprocess_t::verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vverbose(format, args);
    va_end(args);
}

// The qualified name picks the core function; plain message would name the member.
void vprocess_t::vmessage(const char* format, va_list args) { log_prefixed(&zelvo::message, name, format, args); }
void vprocess_t::vwarning(const char* format, va_list args) { log_prefixed(&zelvo::warning, name, format, args); }
void vprocess_t::verror(const char* format, va_list args) { log_prefixed(&zelvo::error, name, format, args); }
void vprocess_t::vverbose(const char* format, va_list args) { log_prefixed(&zelvo::verbose, name, format, args); }

}  // namespace zelvo
