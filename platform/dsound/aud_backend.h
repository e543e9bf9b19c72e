// Where the mixer's output goes: the backend interface and its factory.
//
// A system object makes one backend with the factory current at its creation and owns it
// until it is released. The backend takes whole frames in the format it was opened in and
// says how many it wants: its latency target (aud_backend_target_frames) less what it
// still holds. After a stall it wants no more than the target, so a long stall leaves a
// silent gap and never plays stale samples late.
//
// Backends: SDL's audio queue (the default; SDL's audio is started while one exists) and
// the capture backend of aud_capture.h, for exact tests and for listening to a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dsound/aud_format.h"

namespace zelvo {

// An output of the mixer. Made by a factory, deleted by the system object that owns it;
// deleting an open backend closes it.
class aud_backend_t {
public:
    virtual ~aud_backend_t() = default;
    // Opens the output in the format (closing an open one first); false when it does not open.
    virtual bool open(const aud_format_t& format) = 0;
    // How many frames the output wants now; 0 while closed.
    virtual uint32_t frames_wanted() = 0;
    // Takes whole frames in the open format; false when the output refuses them.
    virtual bool submit(const void* data, size_t bytes) = 0;
    // Closes the output; closing a closed one changes nothing.
    virtual void close() = 0;
};

// Makes a new backend, or null when it cannot.
typedef aud_backend_t* (*aud_backend_factory_t)(void* context);

// Sets the factory that system objects created from now on use; a null factory restores
// SDL's. The context is passed to the factory and must outlive its use.
void aud_set_backend_factory(aud_backend_factory_t factory, void* context);

// The default factory: a backend over SDL's audio queue (the context is unused).
aud_backend_t* aud_sdl_backend_create(void* context);

// The frames an output at the rate keeps queued: 110 ms, inside the 100–120 ms goal.
uint32_t aud_backend_target_frames(uint32_t frames_per_second);

}  // namespace zelvo
