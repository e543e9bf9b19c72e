/*
 * Keeps one factory and its context for the whole program, from which new outputs are made, and
 * works out how much they keep queued.
 */
#include "platform/dsound/aud_backend.h"

#include "platform/dsound/aud_detail.h"

namespace zelvo {

namespace {

constexpr uint32_t target_latency_ms = 110;

aud_backend_factory_t current_factory = aud_sdl_backend_create;
void* current_context = nullptr;

}  // namespace

void aud_set_backend_factory(aud_backend_factory_t factory, void* context)
{
    current_factory = factory ? factory : aud_sdl_backend_create;
    current_context = factory ? context : nullptr;
}

aud_backend_t* aud_backend_make()
{
    return current_factory(current_context);
}

uint32_t aud_backend_target_frames(uint32_t frames_per_second)
{
    // At 44100 frames per second this is 4851; a fraction is dropped.
    return static_cast<uint32_t>(static_cast<uint64_t>(frames_per_second) * target_latency_ms / 1000u);
}

}  // namespace zelvo
