/*
 * Copies the host's arguments into fixed module-wide arrays and answers option lookups from those
 * copies. A lookup moves a window, view_start to view_end, over the stored arguments. The two
 * reading functions work relative to that window, so their answers depend on the latest cdl_init
 * or cdl_param call.
 */
#include "zxcore/runtime/command_line.h"

#include <cstring>

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

const char* stored_args[CDL_MAX_ARGS];
char stored_text[CDL_TEXT_SIZE];
unsigned stored_count = 0;
unsigned view_start = 0;
unsigned view_end = 0;

}  // namespace

void cdl_init(int argc, const char* const* argv)
{
    stored_count = 0;
    const unsigned wanted = (argv && argc > 0) ? unsigned(argc) : 0u;
    const unsigned kept = wanted < CDL_MAX_ARGS ? wanted : CDL_MAX_ARGS;
    size_t used = 0;
    for (unsigned i = 0; i < kept; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        const size_t size = std::strlen(arg) + 1;
        // used never exceeds CDL_TEXT_SIZE, so the subtraction cannot wrap. With 2000 bytes used,
        // an argument of 48 bytes including its terminator still fits.
        if (size > CDL_TEXT_SIZE - used) {
            warning("[cdl] command line too long: %u of %u arguments kept", stored_count, wanted);
            break;
        }
        std::memcpy(stored_text + used, arg, size);
        stored_args[stored_count++] = stored_text + used;
        used += size;
    }
    view_start = 0;
    view_end = stored_count;
}

unsigned cdl_param(const string& name, unsigned start)
{
    for (unsigned i = start; i < stored_count; ++i) {
        if (std::strcmp(stored_args[i], name.c_str()) != 0) continue;
        unsigned end = i + 1;
        while (end < stored_count && stored_args[end][0] != '-') ++end;
        view_start = i;
        view_end = end;
        return i;
    }
    // An empty view, so that a caller reading it anyway sees no arguments.
    view_start = stored_count;
    view_end = stored_count;
    return CDL_NOT_FOUND;
}

unsigned cdl_argc()
{
    return view_end - view_start;
}

const char* cdl_argv(unsigned i)
{
    // Comparing i with the distance left, instead of adding first, keeps a huge i from wrapping
    // back into range.
    if (view_start >= stored_count || i >= stored_count - view_start) return nullptr;
    return stored_args[view_start + i];
}

}  // namespace zelvo
