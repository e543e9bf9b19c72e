// Results of the audio layer.
//
// Every call of the audio layer answers an aud_result_t; AUD_OK is the only success. The
// sound driver logs a failure with the name that aud_result_text gives, so the names are
// the ones its messages have always carried.
#pragma once

#include <cstdint>

namespace zelvo {

enum aud_result_t : int32_t {
    AUD_OK = 0,               // "S_OK": done
    AUD_FAILED,               // "E_FAIL": the platform refused for a reason of its own
    AUD_INVALID_PARAM,        // "DSERR_INVALIDPARAM": a handle, pointer or value out of range
    AUD_INVALID_CALL,         // "DSERR_INVALIDCALL": not a call this object takes
    AUD_OUT_OF_MEMORY,        // "DSERR_OUTOFMEMORY": an allocation failed
    AUD_NO_OUTPUT,            // "DSERR_NODRIVER": no audio output opens
    AUD_BAD_FORMAT,           // "DSERR_BADFORMAT": a sample format the layer does not take
    AUD_CONTROL_UNAVAILABLE,  // "DSERR_CONTROLUNAVAIL": the buffer was made without that control
    AUD_BUFFER_LOST,          // "DSERR_BUFFERLOST": the buffer must be restored and refilled
    AUD_UNINITIALISED,        // "DSERR_UNINITIALIZED": its system object has been released
    AUD_NO_INTERFACE,         // "E_NOINTERFACE": the object has no such part (3D, listener)
};

// The symbolic name of a result ("S_OK", "DSERR_INVALIDPARAM"...), "Unknown" for a value
// that is none of the above. The text is static.
const char* aud_result_text(aud_result_t result);

}  // namespace zelvo
