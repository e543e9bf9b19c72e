// The audio layer's software mixer: one second of 44.1 kHz 16-bit stereo from 64 moving
// 3D voices, mixed in 10 ms steps as a game frame loop would, into the capture backend.
// The counter real_time_% is the share of real time the mixing takes (goal: under 2 %).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dsound/aud_buffer.h"
#include "platform/dsound/aud_buffer_3d.h"
#include "platform/dsound/aud_capture.h"
#include "platform/dsound/aud_listener.h"
#include "platform/dsound/aud_system.h"

namespace {

using namespace zelvo;

constexpr int voice_count = 64;
// Must divide 1000 evenly: 100 gives whole steps of 10 ms, but 300 would be cut to 3 ms and mix
// only 900 ms. The 0.01 added to t in the loop has to change with it.
constexpr int steps_per_second = 100;

struct scene_t {
    aud_capture_t* capture = nullptr;
    aud_system_t* system = nullptr;
    aud_buffer_t* primary = nullptr;
    aud_listener_t* listener = nullptr;
    std::vector<aud_buffer_t*> buffers;
    std::vector<aud_buffer_3d_t*> parts;

    // Stops at the first failure and returns false, leaving what was made so far in the members
    // for the destructor to release.
    bool build()
    {
        capture = aud_capture_create();
        // The factory has to be in place before the system is created, so that the output goes to
        // the capture object and not to a sound device.
        aud_set_backend_factory(aud_capture_backend_create, capture);
        if (aud_system_create(&system) != AUD_OK) return false;
        aud_buffer_desc_t primary_desc;
        primary_desc.flags = AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_3D;
        if (aud_system_create_buffer(system, &primary_desc, &primary) != AUD_OK) return false;
        const aud_format_t output = aud_format_pcm(44100, 16, 2);
        if (aud_buffer_set_format(primary, &output) != AUD_OK) return false;
        if (aud_buffer_get_listener(primary, &listener) != AUD_OK) return false;

        const aud_format_t format = aud_format_pcm(22050, 16, 1);
        // One second of 16-bit mono at 22,050 Hz, the same buffer being refilled for each voice.
        std::vector<uint8_t> tone(2 * 22050);
        for (int voice = 0; voice < voice_count; ++voice) {
            for (size_t i = 0; i < tone.size() / 2; ++i) {
                // The phase step grows with the voice, from 0.01 to 0.64 radians a sample, so no
                // two voices hold the same tone. The peak of 12,000 fits a 16-bit sample.
                const auto s = static_cast<int16_t>(12000 * std::sin(0.01 * (voice + 1) * static_cast<double>(i)));
                // The sample is split by hand, low byte first, so the layout does not depend on
                // the machine's byte order.
                tone[2 * i] = static_cast<uint8_t>(s & 0xff);
                tone[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xff);
            }
            aud_buffer_desc_t desc;
            desc.flags = AUD_BUFFER_CTRL_3D | AUD_BUFFER_CTRL_VOLUME | AUD_BUFFER_CTRL_FREQUENCY;
            desc.bytes = static_cast<uint32_t>(tone.size());
            desc.format = &format;
            aud_buffer_t* buffer = nullptr;
            aud_buffer_3d_t* part = nullptr;
            if (aud_system_create_buffer(system, &desc, &buffer) != AUD_OK) return false;
            // Stored before the next call can fail, so the destructor also releases a buffer whose
            // 3D part could not be had.
            buffers.push_back(buffer);
            if (aud_buffer_get_3d(buffer, &part) != AUD_OK) return false;
            parts.push_back(part);
            void* region = nullptr;
            uint32_t bytes = 0;
            if (aud_buffer_lock(buffer, 0, 0, &region, &bytes, nullptr, nullptr, AUD_LOCK_ENTIRE_BUFFER) != AUD_OK)
                return false;
            // bytes is what the lock returned for the whole buffer, which was created with the
            // size of tone.
            std::memcpy(region, tone.data(), bytes);
            aud_buffer_unlock(buffer, region, bytes, nullptr, 0);
            // The rates run from 16,000 to 31,750 Hz in steps of 250. None equals the output's
            // 44,100 Hz, so every voice needs its rate converted.
            aud_buffer_set_frequency(buffer, 16000 + 250 * voice);
            aud_buffer_set_volume(buffer, -20 * voice);
            // Looping keeps all 64 voices sounding however many seconds the benchmark runs, though
            // each buffer holds only one second at its own rate.
            if (aud_buffer_play(buffer, AUD_PLAY_LOOPING) != AUD_OK) return false;
        }
        return true;
    }

    // Places every voice on a turning circle, deferred, as a frame's sound update would.
    void place(double t)
    {
        for (int voice = 0; voice < voice_count; ++voice) {
            const double angle = t + voice * 0.3;
            // The radii run from 2 to 2 + 63 x 0.75 = 49.25, well inside the maximum distance of
            // 200. Only voices 0 and 1 circle closer to the origin than the minimum distance of 3.
            const double radius = 2.0 + voice * 0.75;
            aud_buffer_3d_params_t params;
            params.position = {static_cast<float>(radius * std::cos(angle)), 1.0f,
                               static_cast<float>(radius * std::sin(angle))};
            // The derivative of the position by t: the angle grows by one radian a second, so the
            // speed equals the radius.
            params.velocity = {static_cast<float>(-radius * std::sin(angle)), 0.0f,
                               static_cast<float>(radius * std::cos(angle))};
            params.min_distance = 3.0f;
            params.max_distance = 200.0f;
            aud_buffer_3d_set_all(parts[voice], &params, AUD_APPLY_DEFERRED);
        }
    }

    // Releases in the reverse order of creation: 3D parts before their buffers, and buffers before
    // the system. The capture goes last, after the system that writes to it and the factory
    // setting that points to it.
    ~scene_t()
    {
        for (aud_buffer_3d_t* part : parts) aud_buffer_3d_release(part);
        for (aud_buffer_t* buffer : buffers) aud_buffer_release(buffer);
        aud_listener_release(listener);
        aud_buffer_release(primary);
        aud_system_release(system);
        aud_set_backend_factory(nullptr, nullptr);
        aud_capture_destroy(capture);
    }
};

void mix_one_second_of_64_3d_voices(benchmark::State& state)
{
    scene_t scene;
    if (!scene.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    scene.place(0.0);
    // place only defers its changes, so this commit is what gives the first mixed step its
    // positions.
    aud_listener_commit(scene.listener);
    double t = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int step = 0; step < steps_per_second; ++step) {
            t += 0.01;
            scene.place(t);
            aud_capture_advance_ms(scene.capture, 1000 / steps_per_second);
            // The commit follows the mixing, so the positions set for this t take effect from the
            // next step on.
            aud_listener_commit(scene.listener);
        }
        // Runs inside the timed loop, so its cost is part of the figure.
        aud_capture_clear(scene.capture);
    }
    // Each iteration mixes one second of sound.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Seconds spent for each second of sound, as a percentage: 50 iterations in 0.5 s give 1 %.
    // The clock starts after the scene is built, so the setup does not count.
    state.counters["real_time_%"] = 100.0 * elapsed.count() / static_cast<double>(state.iterations());
}
BENCHMARK(mix_one_second_of_64_3d_voices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

