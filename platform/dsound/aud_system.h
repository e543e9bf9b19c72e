// The audio system object: the output, and the factory of its buffers.
//
// A system object owns one open output (SDL's audio queue by default, or the backend that
// aud_set_backend_factory chose) and mixes every buffer it made into it. Mixing happens on
// the caller's thread, only inside aud_listener_commit and the cursor queries of
// aud_buffer.h; the layer starts no thread and takes no lock.
//
// Handles are owned by the caller and released with their _release function; each keeps
// the shared parts it needs alive, so buffers, duplicates, 3D parts and the listener stay
// valid in any release order. Releasing the system object closes the output: its buffers
// keep their samples, but play and the cursor queries answer AUD_UNINITIALISED.
//
// Every call that fails leaves its outputs zeroed (null handles, 0 values).
#pragma once

#include <cstdint>

#include "platform/dsound/aud_format.h"
#include "platform/dsound/aud_result.h"

namespace zelvo {

struct aud_system_t;
struct aud_buffer_t;

// Receives one output: its description and the module that drives it (SDL's audio driver
// name). Answers true to go on listing. The texts live only during the call.
typedef bool (*aud_output_fn)(const char* description, const char* module, void* context);

// Lists the outputs, one call of fn each, in SDL's order. When SDL lists none, one output
// "Default output" is given, so the list is never empty. Answers AUD_INVALID_PARAM for a
// null fn, else AUD_OK.
aud_result_t aud_list_outputs(aud_output_fn fn, void* context);

// Creates a system object on the default output: makes a backend with the current factory
// and opens it (44100 Hz, 16-bit stereo until the primary buffer's format is set).
// AUD_NO_OUTPUT when no output opens, AUD_OUT_OF_MEMORY; *out is null on failure.
aud_result_t aud_system_create(aud_system_t** out);

// Closes the output and releases the handle; null is ignored. Buffers of the system stay
// valid, stopped.
void aud_system_release(aud_system_t* system);

enum aud_cooperation_t : int32_t {
    AUD_COOPERATION_NORMAL = 1,     // share the output
    AUD_COOPERATION_PRIORITY = 2,   // may set the primary format
    AUD_COOPERATION_EXCLUSIVE = 3,  // sole user while the window has the focus
};

// Sets how the system shares the output with others, for a window (null is fine). The
// mixer always shares the output and may always set the format, so levels 1 to 3 succeed
// and change nothing; any other level answers AUD_INVALID_PARAM.
aud_result_t aud_system_set_cooperative_level(aud_system_t* system, void* window, int32_t level);

enum aud_buffer_flags_t : uint32_t {
    AUD_BUFFER_PRIMARY = 0x1,          // the primary buffer: the output's format and listener
    AUD_BUFFER_SOFTWARE = 0x8,         // mix in software (always so; accepted and ignored)
    AUD_BUFFER_CTRL_3D = 0x10,         // has a 3D part (mono only) or, on the primary, a listener
    AUD_BUFFER_CTRL_FREQUENCY = 0x20,  // the frequency can be set
    AUD_BUFFER_CTRL_PAN = 0x40,        // reserved for a pan control (accepted; there is none)
    AUD_BUFFER_CTRL_VOLUME = 0x80,     // the volume can be set
    AUD_BUFFER_DEFER_PLACEMENT = 0x40000,  // place at play time (always in software; ignored)
};

enum aud_3d_algorithm_t : uint32_t {
    AUD_3D_ALGORITHM_DEFAULT = 0,           // the mixer's panning law
    AUD_3D_ALGORITHM_NO_VIRTUALISATION = 1, // the same: the mixer has only one
};

// What aud_system_create_buffer makes.
struct aud_buffer_desc_t {
    uint32_t flags = 0;                 // aud_buffer_flags_t
    uint32_t bytes = 0;                 // secondary: 4 to 2^28, a multiple of the block align; primary: 0
    const aud_format_t* format = nullptr;  // secondary: its samples' format (copied); primary: null
    uint32_t algorithm_3d = AUD_3D_ALGORITHM_DEFAULT;  // ignored
};

// Creates a buffer.
// - Primary (flags AUD_BUFFER_PRIMARY, optionally AUD_BUFFER_CTRL_3D; 0 bytes; no
//   format): a handle on the output's format and, with the 3D flag, its listener. Every
//   primary handle of a system is the same primary.
// - Secondary: a buffer of silence in the given format, stopped at 0, at volume 0 and its
//   own frequency. The 3D flag needs a mono format.
// AUD_INVALID_PARAM for a null argument, unknown flags or sizes out of range, a 3D stereo
// buffer or a primary given bytes or a format; AUD_BAD_FORMAT for a format that is not
// consistent PCM of 1 or 2 channels, 8 or 16 bits, 100 to 200000 Hz; AUD_OUT_OF_MEMORY.
aud_result_t aud_system_create_buffer(aud_system_t* system, const aud_buffer_desc_t* desc, aud_buffer_t** out);

// Creates a buffer that shares the original's samples. It starts stopped at 0 with the
// original's volume, frequency and 3D settings, and from then on keeps its own cursor,
// status, volume, frequency and 3D settings. Either may be released first.
// AUD_INVALID_PARAM for null arguments or a buffer of another system, AUD_INVALID_CALL for
// the primary, AUD_OUT_OF_MEMORY.
aud_result_t aud_system_duplicate_buffer(aud_system_t* system, aud_buffer_t* original, aud_buffer_t** out);

}  // namespace zelvo
