// A host module for the binding tests that exports one function of the host's API.
#include <cstdint>

namespace zelvo {
class cvar_t;
}

extern "C" zelvo::cvar_t* cvar_get(const char*)
{
    return reinterpret_cast<zelvo::cvar_t*>(uintptr_t(0x1000));
}
