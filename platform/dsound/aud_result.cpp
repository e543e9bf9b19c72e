/*
 * Turns a result code into its log name with one switch over string literals, so it allocates
 * nothing and cannot fail.
 */
#include "platform/dsound/aud_result.h"

namespace zelvo {

const char* aud_result_text(aud_result_t result)
{
    // There is no default label, so compilers can warn when a new enumerator is left out.
    switch (result) {
    case AUD_OK: return "S_OK";
    case AUD_FAILED: return "E_FAIL";
    case AUD_INVALID_PARAM: return "DSERR_INVALIDPARAM";
    case AUD_INVALID_CALL: return "DSERR_INVALIDCALL";
    case AUD_OUT_OF_MEMORY: return "DSERR_OUTOFMEMORY";
    case AUD_NO_OUTPUT: return "DSERR_NODRIVER";
    case AUD_BAD_FORMAT: return "DSERR_BADFORMAT";
    case AUD_CONTROL_UNAVAILABLE: return "DSERR_CONTROLUNAVAIL";
    case AUD_BUFFER_LOST: return "DSERR_BUFFERLOST";
    case AUD_UNINITIALISED: return "DSERR_UNINITIALIZED";
    case AUD_NO_INTERFACE: return "E_NOINTERFACE";
    }
    return "Unknown";
}

}  // namespace zelvo
