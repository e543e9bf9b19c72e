// What every fuzz target needs around its reader: allocation hooks for the core library
// and a log handler that keeps the readers' messages about damaged input quiet.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/log/message.h"

namespace zelvo {

inline void* fuzz_new(size_t size)
{
    return std::malloc(size ? size : 1);
}

inline void fuzz_delete(void* block)
{
    std::free(block);
}

// Swallows every message while it is registered.
class silent_log_t : public message_handler_t {
public:
    void process_message(const string&, message_t::type_t) override {}
};

// Starts the core library on the allocation hooks with the log kept quiet for the life of
// the target; the handler, for targets that unregister it around a check.
inline silent_log_t* fuzz_start()
{
    zxcore_init(fuzz_new, fuzz_new, fuzz_delete, fuzz_delete, CPU_MODE_DETECT);
    return new silent_log_t;
}

}  // namespace zelvo
