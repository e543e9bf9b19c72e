// Inside the audio layer: the shared objects behind the handles.
//
// An aud_core_t is one output with its backend, its format, the listener and the list of
// every secondary buffer made on it; the system handle, the primary handles, the listener
// and every buffer hold it. An aud_voice_t is one secondary buffer's playing state over
// samples that it shares with its duplicates; the buffer handle and its 3D handles hold
// it. Nothing here is locked: the whole layer runs on its caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dsound/aud_backend.h"
#include "platform/dsound/aud_buffer_3d.h"
#include "platform/dsound/aud_format.h"
#include "platform/dsound/aud_listener.h"
#include "platform/dsound/aud_system.h"

namespace zelvo {

struct aud_voice_t;

// Frames mixed at once; gains and 3D placement change from one block to the next.
constexpr uint32_t AUD_MIX_BLOCK_FRAMES = 256;

struct aud_core_t {
    // Mixes the frames the backend wants and submits them (mixer).
    void pump();
    // Applies the deferred settings of the listener and of every 3D buffer.
    void apply_deferred();
    // Closes the output for good, stopping every buffer (the system object's release).
    void close_for_good();
    void add_voice(aud_voice_t* voice);
    void remove_voice(aud_voice_t* voice);

    std::unique_ptr<aud_backend_t> backend;
    aud_format_t format;
    bool is_open = false;      // the backend is open in format
    bool is_released = false;  // the system object is gone

    aud_listener_params_t listener;        // in effect
    aud_listener_params_t given_listener;  // as last set, deferred included
    bool has_deferred_listener = false;

    std::vector<aud_voice_t*> voices;  // every secondary buffer of the output
    std::vector<float> mix_block;      // one block of the sum, interleaved
    std::vector<uint8_t> output;       // what one pump submits
};

struct aud_voice_t {
    aud_voice_t(std::shared_ptr<aud_core_t> owner, std::shared_ptr<std::vector<uint8_t>> shared_samples,
                const aud_format_t& sample_format, uint32_t buffer_flags);
    ~aud_voice_t();
    aud_voice_t(const aud_voice_t&) = delete;
    aud_voice_t& operator=(const aud_voice_t&) = delete;

    std::shared_ptr<aud_core_t> core;
    std::shared_ptr<std::vector<uint8_t>> samples;  // shared with duplicates
    aud_format_t format;
    uint32_t flags;   // aud_buffer_flags_t
    uint32_t frames;  // samples->size() / block_align

    uint64_t position = 0;     // the mixer's place, frames in 32.32 fixed point
    uint64_t frames_read = 0;  // whole frames the mixer has passed, laps included
    bool is_playing = false;
    bool is_looping = false;
    bool is_lost = false;
    bool is_fresh = true;  // just started: its first block starts at its own gains
    float gains[2] = {0.0f, 0.0f};  // per output channel at the end of the last block

    bool is_locked = false;
    uint8_t* lock_region[2] = {nullptr, nullptr};
    uint32_t lock_bytes[2] = {0, 0};

    int32_t volume = 0;      // hundredths of a decibel
    uint32_t frequency = 0;  // Hz; 0 = the format's rate

    aud_buffer_3d_params_t placement;        // in effect
    aud_buffer_3d_params_t given_placement;  // as last set, deferred included
    bool has_deferred_placement = false;

    size_t index = 0;  // in core->voices
};

struct aud_system_t {
    std::shared_ptr<aud_core_t> core;
};

// A primary handle has no voice.
struct aud_buffer_t {
    std::shared_ptr<aud_core_t> core;
    std::shared_ptr<aud_voice_t> voice;
    uint32_t flags = 0;
};

struct aud_buffer_3d_t {
    std::shared_ptr<aud_voice_t> voice;
};

struct aud_listener_t {
    std::shared_ptr<aud_core_t> core;
};

// Consistent PCM of 1 or 2 channels and 8 or 16 bits, with a rate in the range given.
bool aud_format_is_consistent(const aud_format_t& format, uint32_t min_rate, uint32_t max_rate);

// A backend from the factory current now; null when it cannot be made.
aud_backend_t* aud_backend_make();

// Lists SDL's outputs (see aud_list_outputs).
void aud_sdl_list_outputs(aud_output_fn fn, void* context);

}  // namespace zelvo
