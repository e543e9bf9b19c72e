/*
 * Formats a message once and passes the text to the handlers in a fixed table of pointers.
 * Handlers enter the table in their base constructor and leave it in their base destructor, so an
 * object's lifetime decides what it receives. Running dispatches are chained through cursors on
 * the stack, which lets a handler send messages or change the table while it is being called.
 */
#include "zxcore/log/message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/os_debug.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

namespace {

constexpr unsigned MAX_HANDLERS = 8;

// The registry: handler pointers in registration order. It never grows and is never freed.
struct handler_registry_t {
    message_handler_t* handlers[MAX_HANDLERS];
    unsigned count;
};

// Static storage starts zeroed, so the count is 0 even for handlers constructed during static
// initialisation.
handler_registry_t registry;

// The positions of the dispatches in progress (innermost first), so that removing a
// handler during a dispatch moves their positions with the handlers after it.
struct dispatch_cursor_t {
    unsigned next;
    dispatch_cursor_t* outer;
};

dispatch_cursor_t* active_dispatches = nullptr;

void dispatch(const string& text, message_t::type_t type)
{
    dispatch_cursor_t cursor{0, active_dispatches};
    active_dispatches = &cursor;
    // The count is read again on every round, so a handler added by the current one is reached as
    // well.
    while (cursor.next < registry.count) {
        // The cursor moves on before the call, so during the call it already names the handler
        // that comes next.
        message_handler_t* handler = registry.handlers[cursor.next++];
        handler->process_message(text, type);
    }
    active_dispatches = cursor.outer;
}

void vformat_and_dispatch(message_t::type_t type, const char* format, va_list args)
{
    string_dyn_t text;
    // Formatting uses up args; the function that called va_start still has to end it.
    text.vprintf(format, args);
    dispatch(text, type);
}

}  // namespace

message_handler_t::message_handler_t()
{
    // The result is dropped: a refused handler lives on without receiving anything, and its later
    // unregister finds no match.
    message_handler_register(this);
}

message_handler_t::~message_handler_t()
{
    message_handler_unregister(this);
}

bool message_handler_register(message_handler_t* handler)
{
    if (!handler) return false;
    if (registry.count >= MAX_HANDLERS) {
        static bool refusal_reported = false;
        if (!refusal_reported)
            std::fprintf(stderr, "[log] message handler refused: the registry holds %u handlers already\n",
                         MAX_HANDLERS);
        refusal_reported = true;
        return false;
    }
    registry.handlers[registry.count++] = handler;
    return true;
}

void message_handler_unregister(message_handler_t* handler)
{
    // Only the first match is removed. Registration does not look for duplicates, so a handler
    // entered twice needs two removals.
    for (unsigned i = 0; i < registry.count; ++i) {
        if (registry.handlers[i] != handler) continue;
        for (unsigned j = i + 1; j < registry.count; ++j) registry.handlers[j - 1] = registry.handlers[j];
        --registry.count;
        // Nested dispatches each have a position to correct. If slot 0 is removed while next is 1,
        // next becomes 0, where the following handler now sits; if slot 1 is removed, next stays 1
        // and names the handler that moved down.
        for (dispatch_cursor_t* c = active_dispatches; c; c = c->outer)
            if (c->next > i) --c->next;
        return;
    }
}

#define ZX_DEFINE_MESSAGE_FN(name, vname, type)         \
    void vname(const char* format, va_list args)        \
    {                                                   \
        vformat_and_dispatch(type, format, args);       \
    }                                                   \
    void name(const char* format, ...)                  \
    {                                                   \
        va_list args;                                   \
        va_start(args, format);                         \
        vformat_and_dispatch(type, format, args);       \
        va_end(args);                                   \
    }

ZX_DEFINE_MESSAGE_FN(message, vmessage, message_t::TYPE_MESSAGE)
ZX_DEFINE_MESSAGE_FN(warning, vwarning, message_t::TYPE_WARNING)
ZX_DEFINE_MESSAGE_FN(verbose, vverbose, message_t::TYPE_VERBOSE)
ZX_DEFINE_MESSAGE_FN(error, verror, message_t::TYPE_ERROR)

#undef ZX_DEFINE_MESSAGE_FN

void v_assert_fail(const char* expression, const char* file, unsigned line, const char* function)
{
    error("%s:%u: %s: Assertion `%s' failed.", string(file).c_str(), line, string(function).c_str(),
          string(expression).c_str());
}

void v_abort_fail(const char* text, const char* file, unsigned line, const char* function)
{
    error("%s:%u: %s: %s", string(file).c_str(), line, string(function).c_str(), string(text).c_str());
}

const char* v_strerror(int error_number)
{
    // The text belongs to the C library and a later call may overwrite it.
    return std::strerror(error_number);
}

int* v_errno_addr()
{
    // errno is separate for each thread, so the address is that of the calling thread's variable.
    return &errno;
}

void v_debug_break()
{
    os_debug_break();
}

}  // namespace zelvo
