/*
 * Creates and closes audio systems, makes their buffers, and keeps the list of voices that belong
 * to a core. A system handle and its buffers share one aud_core_t, and each secondary buffer
 * handle refers to a voice holding its samples and settings. Voices enter the core's list when
 * constructed and leave it when destroyed, while the shared pointers decide how long core, voice
 * and samples live. Deferred listener and placement settings wait beside the active ones until
 * apply_deferred copies them over.
 */
#include "platform/dsound/aud_system.h"

#include <new>

#include "platform/dsound/aud_buffer.h"
#include "platform/dsound/aud_detail.h"

namespace zelvo {

namespace {

constexpr uint32_t buffer_flags_known = AUD_BUFFER_PRIMARY | AUD_BUFFER_SOFTWARE | AUD_BUFFER_CTRL_3D |
                                        AUD_BUFFER_CTRL_FREQUENCY | AUD_BUFFER_CTRL_PAN |
                                        AUD_BUFFER_CTRL_VOLUME | AUD_BUFFER_DEFER_PLACEMENT;
constexpr uint32_t primary_flags_allowed =
    AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_3D | AUD_BUFFER_SOFTWARE | AUD_BUFFER_DEFER_PLACEMENT;
constexpr uint32_t buffer_bytes_min = 4;
constexpr uint32_t buffer_bytes_max = 1u << 28;

// The output's format until the primary buffer sets one.
const aud_format_t default_output_format = aud_format_pcm(44100, 16, 2);

aud_result_t create_primary(aud_system_t* system, const aud_buffer_desc_t& desc, aud_buffer_t** out)
{
    if ((desc.flags & ~primary_flags_allowed) != 0 || desc.bytes != 0 || desc.format) return AUD_INVALID_PARAM;
    aud_buffer_t* primary = new (std::nothrow) aud_buffer_t;
    if (!primary) return AUD_OUT_OF_MEMORY;
    // No voice is given to a primary handle; aud_system_duplicate_buffer tells it from a secondary
    // one by that.
    primary->core = system->core;
    primary->flags = desc.flags;
    *out = primary;
    return AUD_OK;
}

aud_result_t create_secondary(aud_system_t* system, const aud_buffer_desc_t& desc, aud_buffer_t** out)
{
    if (!desc.format) return AUD_INVALID_PARAM;
    const aud_format_t& format = *desc.format;
    // This check comes before block_align is used as a divisor below.
    if (!aud_format_is_consistent(format, AUD_FREQUENCY_MIN, AUD_FREQUENCY_MAX)) return AUD_BAD_FORMAT;
    if ((desc.flags & AUD_BUFFER_CTRL_3D) && format.channels != 1) return AUD_INVALID_PARAM;
    if (desc.bytes < buffer_bytes_min || desc.bytes > buffer_bytes_max || desc.bytes % format.block_align != 0)
        return AUD_INVALID_PARAM;
    try {
        // 8-bit PCM is unsigned with its middle at 128, while 16-bit PCM is signed with its middle
        // at 0. Filling 8-bit samples with 0 would give full negative deflection instead of
        // silence.
        const uint8_t silence = format.bits_per_sample == 8 ? 128 : 0;
        auto samples = std::make_shared<std::vector<uint8_t>>(desc.bytes, silence);
        // The voice registers itself with the core here. If allocating the handle then throws, the
        // last shared pointer to the voice goes and its destructor takes it off the list again.
        auto voice = std::make_shared<aud_voice_t>(system->core, std::move(samples), format, desc.flags);
        *out = new aud_buffer_t{system->core, std::move(voice), desc.flags};
    } catch (const std::bad_alloc&) {
        return AUD_OUT_OF_MEMORY;
    }
    return AUD_OK;
}

}  // namespace

void aud_core_t::add_voice(aud_voice_t* voice)
{
    // The index is taken before the push, so it names the slot the voice is about to fill.
    // remove_voice relies on it to find the voice without a search.
    voice->index = voices.size();
    voices.push_back(voice);
}

void aud_core_t::remove_voice(aud_voice_t* voice)
{
    // The last voice moves into the freed slot, so removal takes constant time but does not keep
    // the order. Removing A from [A, B, C] leaves [C, B] with C's index at 0. If the voice is
    // itself the last, the assignments change nothing and the pop removes it.
    aud_voice_t* last = voices.back();
    voices[voice->index] = last;
    last->index = voice->index;
    voices.pop_back();
}

void aud_core_t::apply_deferred()
{
    // Waiting values are copied only under their flag, and the flags are then cleared, so a second
    // call without new deferred settings changes nothing.
    if (has_deferred_listener) listener = given_listener;
    has_deferred_listener = false;
    for (aud_voice_t* voice : voices) {
        if (voice->has_deferred_placement) voice->placement = voice->given_placement;
        voice->has_deferred_placement = false;
    }
}

void aud_core_t::close_for_good()
{
    // Buffers may keep the core alive after this, so the voices are stopped and stay listed until
    // their own destructors run.
    for (aud_voice_t* voice : voices) voice->is_playing = false;
    backend.reset();
    is_open = false;
    is_released = true;
}

// frames is computed from the member samples, because the parameter shared_samples has already
// been moved from. Members are initialised in the order of their declaration, so samples must stay
// declared before frames.
aud_voice_t::aud_voice_t(std::shared_ptr<aud_core_t> owner, std::shared_ptr<std::vector<uint8_t>> shared_samples,
                         const aud_format_t& sample_format, uint32_t buffer_flags)
    : core(std::move(owner)),
      samples(std::move(shared_samples)),
      format(sample_format),
      flags(buffer_flags),
      frames(static_cast<uint32_t>(samples->size() / sample_format.block_align))
{
    // The list holds a plain pointer. The voice's own shared pointer to the core keeps the list in
    // existence until the destructor has removed the entry.
    core->add_voice(this);
}

aud_voice_t::~aud_voice_t()
{
    core->remove_voice(this);
}

aud_result_t aud_list_outputs(aud_output_fn fn, void* context)
{
    if (!fn) return AUD_INVALID_PARAM;
    aud_sdl_list_outputs(fn, context);
    return AUD_OK;
}

aud_result_t aud_system_create(aud_system_t** out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = nullptr;
    // Until the core takes it over, this pointer owns the backend and destroys it on each failing
    // path.
    std::unique_ptr<aud_backend_t> backend(aud_backend_make());
    if (!backend || !backend->open(default_output_format)) return AUD_NO_OUTPUT;
    try {
        auto core = std::make_shared<aud_core_t>();
        core->backend = std::move(backend);
        core->format = default_output_format;
        core->is_open = true;
        *out = new aud_system_t{std::move(core)};
    } catch (const std::bad_alloc&) {
        return AUD_OUT_OF_MEMORY;
    }
    return AUD_OK;
}

void aud_system_release(aud_system_t* system)
{
    if (!system) return;
    // Deleting the handle alone would not close the output, since buffers can still hold the core.
    system->core->close_for_good();
    delete system;
}

aud_result_t aud_system_set_cooperative_level(aud_system_t* system, void* window, int32_t level)
{
    (void)window;
    if (!system) return AUD_INVALID_PARAM;
    if (level < AUD_COOPERATION_NORMAL || level > AUD_COOPERATION_EXCLUSIVE) return AUD_INVALID_PARAM;
    return AUD_OK;
}

aud_result_t aud_system_create_buffer(aud_system_t* system, const aud_buffer_desc_t* desc, aud_buffer_t** out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = nullptr;
    if (!system || !desc || (desc->flags & ~buffer_flags_known) != 0) return AUD_INVALID_PARAM;
    if (desc->flags & AUD_BUFFER_PRIMARY) return create_primary(system, *desc, out);
    return create_secondary(system, *desc, out);
}

aud_result_t aud_system_duplicate_buffer(aud_system_t* system, aud_buffer_t* original, aud_buffer_t** out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = nullptr;
    if (!system || !original || original->core != system->core) return AUD_INVALID_PARAM;
    if (!original->voice) return AUD_INVALID_CALL;
    const aud_voice_t& from = *original->voice;
    try {
        // Passing the shared pointer shares the sample bytes instead of copying them, so a later
        // write to them concerns both buffers.
        auto voice = std::make_shared<aud_voice_t>(system->core, from.samples, from.format, from.flags);
        voice->volume = from.volume;
        voice->frequency = from.frequency;
        // A deferred placement still waiting on the original is copied with its flag, so the next
        // apply_deferred moves the duplicate too. The playing state and the cursor are not copied.
        voice->placement = from.placement;
        voice->given_placement = from.given_placement;
        voice->has_deferred_placement = from.has_deferred_placement;
        *out = new aud_buffer_t{system->core, std::move(voice), original->flags};
    } catch (const std::bad_alloc&) {
        return AUD_OUT_OF_MEMORY;
    }
    return AUD_OK;
}

}  // namespace zelvo
