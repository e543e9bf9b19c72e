// A plug-in for the library tests: it counts the calls of its operations, keeps the
// module handles it was given and binds one symbol of the host by name.
#include "platform/os/os_library.h"
#include "zxcore/dl/dl_ops.h"

extern "C" {
unsigned dl_test_plugin_symbols_calls;
unsigned dl_test_plugin_register_calls;
void* dl_test_plugin_seen_main;
void* dl_test_plugin_seen_library;
void* dl_test_plugin_host_marker;
}

namespace {

class test_plugin_ops_t : public zelvo::dl_ops_t {
public:
    bool dl_symbols(void* main_module, void* library_module) override
    {
        ++dl_test_plugin_symbols_calls;
        dl_test_plugin_seen_main = main_module;
        dl_test_plugin_seen_library = library_module;
        dl_test_plugin_host_marker =
            zelvo::os_library_symbol(static_cast<zelvo::os_library*>(main_module), "dl_test_host_marker");
        return dl_test_plugin_host_marker != nullptr;
    }
    bool dl_register(void*, void*) override
    {
        ++dl_test_plugin_register_calls;
        return true;
    }
};

test_plugin_ops_t plugin_ops;

}  // namespace

extern "C" zelvo::dl_ops_t* dl_test_plugin_get_dl_ops()
{
    return &plugin_ops;
}
