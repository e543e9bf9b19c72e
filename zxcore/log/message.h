// Messages, message handlers and failed checks.
//
// Every diagnostic of the system goes through message, warning, verbose and error (or
// their argument-list forms). The formatted text, without a line end, is handed with its
// type to every registered handler in registration order; what a handler does with it
// (console history, log file, debugger output, standard streams) is its own business.
// Texts carry the bracketed tag of their area, as in "[fs] fs_open called with ...".
//
// Failed checks are plain error messages: v_assert_fail and v_abort_fail log and return,
// and the code that made the check goes on and refuses what it caught.
#pragma once

#include <cstdarg>

#include "zxcore/strings/string.h"

namespace zelvo {

struct message_t {
    enum type_t {
        TYPE_MESSAGE = 0,  // plain message
        TYPE_WARNING = 1,  // something is off but work goes on
        TYPE_VERBOSE = 2,  // detail for the curious; log files drop it
        TYPE_ERROR = 3,    // an operation failed
    };
};

// A receiver of messages. Constructing a handler registers it (at most 8 at once, see
// message_handler_register); destroying it unregisters it.
class message_handler_t {
public:
    message_handler_t();
    virtual ~message_handler_t();
    // Receives one message; the text carries no line end.
    virtual void process_message(const string& text, message_t::type_t type) = 0;

    message_handler_t(const message_handler_t&) = delete;
    message_handler_t& operator=(const message_handler_t&) = delete;
};

void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vmessage(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void vwarning(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void vverbose(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void verror(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Appends the handler to the registry. The registry holds 8 handlers; a ninth is refused
// (false); the first refusal of the run is written to standard error.
bool message_handler_register(message_handler_t* handler);
// Removes the handler; one that is not registered changes nothing. Safe during a dispatch:
// the handlers after it still receive the message being dispatched.
void message_handler_unregister(message_handler_t* handler);

// Logs "%s:%u: %s: Assertion `%s' failed." (file, line, function, expression) as an error
// and returns.
void v_assert_fail(const char* expression, const char* file, unsigned line, const char* function);
// Logs "%s:%u: %s: %s" (file, line, function, text) as an error and returns.
void v_abort_fail(const char* text, const char* file, unsigned line, const char* function);

// The text of a C runtime error number.
const char* v_strerror(int error_number);
// The C runtime error variable that the core library's functions set.
int* v_errno_addr();
// Raises a debugger breakpoint. Nothing in the system calls it.
void v_debug_break();

}  // namespace zelvo

// Checks a condition; a false one is logged through v_assert_fail and the caller goes on.
#define V_ASSERT(condition) \
    ((condition) ? (void)0 : ::zelvo::v_assert_fail(#condition, __FILE__, __LINE__, __func__))
