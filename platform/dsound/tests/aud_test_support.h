// What the audio layer's tests share: owning handles and a system on the capture backend.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/dsound/aud_buffer.h"
#include "platform/dsound/aud_buffer_3d.h"
#include "platform/dsound/aud_capture.h"
#include "platform/dsound/aud_listener.h"
#include "platform/dsound/aud_system.h"

namespace zelvo::aud_test {

// unique_ptr calls its deleter only for a non-null handle, so a handle that was never made needs
// no check before these run.
struct system_release_t {
    void operator()(aud_system_t* handle) const { aud_system_release(handle); }
};
struct buffer_release_t {
    void operator()(aud_buffer_t* handle) const { aud_buffer_release(handle); }
};
struct buffer_3d_release_t {
    void operator()(aud_buffer_3d_t* handle) const { aud_buffer_3d_release(handle); }
};
struct listener_release_t {
    void operator()(aud_listener_t* handle) const { aud_listener_release(handle); }
};
struct capture_destroy_t {
    void operator()(aud_capture_t* handle) const { aud_capture_destroy(handle); }
};
using system_ptr = std::unique_ptr<aud_system_t, system_release_t>;
using buffer_ptr = std::unique_ptr<aud_buffer_t, buffer_release_t>;
using buffer_3d_ptr = std::unique_ptr<aud_buffer_3d_t, buffer_3d_release_t>;
using listener_ptr = std::unique_ptr<aud_listener_t, listener_release_t>;
using capture_ptr = std::unique_ptr<aud_capture_t, capture_destroy_t>;

// Despite the name, this holds volume and frequency alone. AUD_BUFFER_CTRL_3D is not in it, so a
// test that wants that control passes its own flags to make_buffer or make_dc_mono.
constexpr uint32_t flags_all_controls = AUD_BUFFER_CTRL_VOLUME | AUD_BUFFER_CTRL_FREQUENCY;

// A system object on a capture, with a 3D primary in the output format and its listener.
// Each test's output runs only as far as it advances the clock.
class capture_test : public ::testing::Test {
protected:
    // Each step needs the one before. A failed ASSERT ends the set-up and googletest skips the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        capture.reset(aud_capture_create());
        ASSERT_TRUE(capture);
        // Must come before aud_system_create, so that the system is made on this capture.
        aud_set_backend_factory(aud_capture_backend_create, capture.get());
        aud_system_t* made = nullptr;
        ASSERT_EQ(aud_system_create(&made), AUD_OK);
        system.reset(made);
        primary = make_primary(aud_format_pcm(44100, 16, 2));
        ASSERT_TRUE(primary);
        aud_listener_t* got = nullptr;
        ASSERT_EQ(aud_buffer_get_listener(primary.get(), &got), AUD_OK);
        listener.reset(got);
    }

    // The factory setting belongs to no system handle and would outlast the fixture. It is cleared
    // while the capture it points to still exists, since the members are destroyed only after
    // TearDown.
    void TearDown() override { aud_set_backend_factory(nullptr, nullptr); }

    buffer_ptr make_primary(const aud_format_t& format)
    {
        aud_buffer_desc_t desc;
        desc.flags = AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_3D;
        aud_buffer_t* made = nullptr;
        // EXPECT, because ASSERT works only in functions that return void. A failure is recorded
        // and the caller may get an empty pointer, which is why SetUp tests the result again.
        EXPECT_EQ(aud_system_create_buffer(system.get(), &desc, &made), AUD_OK);
        buffer_ptr result(made);
        if (result) {
            EXPECT_EQ(aud_buffer_set_format(result.get(), &format), AUD_OK);
        }
        return result;
    }

    buffer_ptr make_buffer(const aud_format_t& format, uint32_t bytes, uint32_t flags = flags_all_controls)
    {
        aud_buffer_desc_t desc;
        desc.flags = flags;
        desc.bytes = bytes;
        desc.format = &format;
        aud_buffer_t* made = nullptr;
        EXPECT_EQ(aud_system_create_buffer(system.get(), &desc, &made), AUD_OK);
        return buffer_ptr(made);
    }

    buffer_3d_ptr part_3d(aud_buffer_t* buffer)
    {
        aud_buffer_3d_t* got = nullptr;
        EXPECT_EQ(aud_buffer_get_3d(buffer, &got), AUD_OK);
        return buffer_3d_ptr(got);
    }

    // Writes bytes over the whole buffer (their count must be its size).
    static void fill(aud_buffer_t* buffer, const std::vector<uint8_t>& bytes)
    {
        void* region1 = nullptr;
        void* region2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        // The data is copied in one piece, so the first region must span the buffer. The size
        // check below proves that before memcpy reads from bytes.
        ASSERT_EQ(aud_buffer_lock(buffer, 0, 0, &region1, &bytes1, &region2, &bytes2, AUD_LOCK_ENTIRE_BUFFER), AUD_OK);
        ASSERT_EQ(bytes1, bytes.size());
        std::memcpy(region1, bytes.data(), bytes1);
        ASSERT_EQ(aud_buffer_unlock(buffer, region1, bytes1, region2, bytes2), AUD_OK);
    }

    // 16-bit samples as little-endian bytes.
    static std::vector<uint8_t> bytes_of(const std::vector<int16_t>& samples)
    {
        std::vector<uint8_t> bytes;
        for (int16_t s : samples) {
            bytes.push_back(static_cast<uint8_t>(s & 0xff));
            // The cast to unsigned keeps sign extension out of the shift: -2 is 0xfffe and gives
            // the bytes 0xfe, 0xff.
            bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff));
        }
        return bytes;
    }

    // A 16-bit mono buffer of frames frames, every sample value.
    buffer_ptr make_dc_mono(uint32_t rate, uint32_t frames, int16_t value, uint32_t flags = flags_all_controls)
    {
        // Two bytes for each mono 16-bit frame: 100 frames ask for 200 bytes, and bytes_of yields
        // the same 200, as fill requires.
        buffer_ptr buffer = make_buffer(aud_format_pcm(rate, 16, 1), frames * 2, flags);
        if (buffer) fill(buffer.get(), bytes_of(std::vector<int16_t>(frames, value)));
        return buffer;
    }

    // Mixes what the output wants now (the listener's commit).
    void commit() { ASSERT_EQ(aud_listener_commit(listener.get()), AUD_OK); }

    // Plays the output on for ms milliseconds in steps of 10 ms, committing after each.
    void run_ms(uint32_t ms)
    {
        // The time is rounded up to whole steps: 25 runs the loop at 0, 10 and 20, so the output
        // advances 30 ms. 0 does nothing.
        for (uint32_t t = 0; t < ms; t += 10) {
            aud_capture_advance_ms(capture.get(), 10);
            commit();
        }
    }

    std::vector<uint8_t> captured() const
    {
        size_t size = 0;
        const uint8_t* data = aud_capture_data(capture.get(), &size);
        return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }

    // The captured output as 16-bit samples.
    std::vector<int16_t> captured_16() const
    {
        const std::vector<uint8_t> bytes = captured();
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return samples;
    }

    // The last captured stereo frame.
    void last_frame(int* left, int* right) const
    {
        const std::vector<int16_t> samples = captured_16();
        // A frame is two samples, left first. With less than a frame captured the check fails and
        // both outputs stay as they were.
        ASSERT_GE(samples.size(), 2u);
        *left = samples[samples.size() - 2];
        *right = samples[samples.size() - 1];
    }

    // Members are destroyed in reverse order, so the listener, primary and system go before the
    // capture they were made on. Keep this order.
    capture_ptr capture;
    system_ptr system;
    buffer_ptr primary;
    listener_ptr listener;
};

}  // namespace zelvo::aud_test
