// The SDL side of the audio layer: the output list and the backend over SDL's audio queue.
//
// SDL's audio subsystem is started by each user (the listing, each backend) and quit by
// it again; SDL counts the starts, so it stays up while any user is left. The device is
// opened in queue mode (no callback): the mixer pushes blocks with SDL_QueueAudio on the
// caller's thread, and SDL's own audio thread drains the queue. SDL converts to whatever
// the device takes, so the format asked for is the format the mixer writes.
#include <SDL.h>

#include <new>

#include "platform/dsound/aud_backend.h"
#include "platform/dsound/aud_detail.h"

namespace zelvo {

namespace {

constexpr char default_output_name[] = "Default output";
// Frames SDL hands its device at once: about 12 ms at 44100 Hz, well inside the target.
constexpr Uint16 device_frames = 512;

class sdl_backend_t : public aud_backend_t {
public:
    sdl_backend_t() : is_audio_started(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~sdl_backend_t() override
    {
        close();
        if (is_audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const aud_format_t& format) override
    {
        close();
        if (!is_audio_started) return false;
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(format.frames_per_second);
        wanted.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = device_frames;
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device == 0) return false;
        block_align = format.block_align;
        target_frames = aud_backend_target_frames(format.frames_per_second);
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    uint32_t frames_wanted() override
    {
        if (device == 0) return 0;
        const uint32_t queued = SDL_GetQueuedAudioSize(device) / block_align;
        return queued >= target_frames ? 0 : target_frames - queued;
    }

    bool submit(const void* data, size_t bytes) override
    {
        return device != 0 && SDL_QueueAudio(device, data, static_cast<Uint32>(bytes)) == 0;
    }

    void close() override
    {
        if (device != 0) SDL_CloseAudioDevice(device);
        device = 0;
    }

private:
    bool is_audio_started;
    SDL_AudioDeviceID device = 0;
    uint32_t block_align = 1;
    uint32_t target_frames = 0;
};

}  // namespace

aud_backend_t* aud_sdl_backend_create(void*)
{
    return new (std::nothrow) sdl_backend_t;
}

void aud_sdl_list_outputs(aud_output_fn fn, void* context)
{
    const bool is_started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    const char* driver = is_started ? SDL_GetCurrentAudioDriver() : nullptr;
    const char* module = driver ? driver : "";
    const int count = is_started ? SDL_GetNumAudioDevices(0) : 0;
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (!name) continue;
        ++listed;
        if (!fn(name, module, context)) break;
    }
    if (listed == 0) fn(default_output_name, module, context);
    if (is_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace zelvo
