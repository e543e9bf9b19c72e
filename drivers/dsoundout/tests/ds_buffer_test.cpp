// The parameter mappings and the stream ring's refill, on sources of a started device.
#include <cmath>
#include <cstring>

#include "dsoundout_fixture.h"
#include "soundbase/snd_ogg.h"

namespace zelvo {
namespace {

// The volume is 2000 * log10(gain): 0.5 gives -602.06, kept as -602, and 0.01 gives -4000. A gain
// of 0.000001 would come to -12000 and stops at -10000. Zero, negative and NaN gains have no
// usable logarithm and are expected at that same floor, while 2.0 is held at 0.
TEST(ds_mapping, volume_is_hundredths_of_a_decibel_within_silence_and_unity)
{
    const struct {
        float gain;
        int32_t volume;
    } cases[] = {
        {1.0f, 0}, {0.5f, -602}, {0.0f, -10000}, {0.00001f, -10000}, {0.000001f, -10000},
        {2.0f, 0}, {-1.0f, -10000}, {NAN, -10000}, {0.01f, -4000},
    };
    for (const auto& c : cases) EXPECT_EQ(ds_volume_of(c.gain), c.volume) << c.gain;
}

// The fraction is dropped, not rounded: 44100.7 becomes 44100. Both limits, 100 and 100000, belong
// to the range and pass without a warning.
TEST(ds_mapping, frequency_is_whole_hertz_clamped_with_a_warning)
{
    const struct {
        float frequency;
        uint32_t hertz;
        const char* warning;  // null: none
    } cases[] = {
        {44100.7f, 44100, nullptr},
        {100.0f, 100, nullptr},
        {100000.0f, 100000, nullptr},
        {50.0f, 100, "[dsoundout] set_freqency - value below minimum (50.0)"},
        {-5.0f, 100, "[dsoundout] set_freqency - value below minimum (-5.0)"},
        {250000.0f, 100000, "[dsoundout] set_freqency - value above maximum (250000.0)"},
    };
    for (const auto& c : cases) {
        // A log for each case, so a warning from an earlier row can neither satisfy nor spoil the
        // check of this one.
        capture_log_t log;
        EXPECT_EQ(ds_frequency_of(c.frequency), c.hertz) << c.frequency;
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning, message_t::TYPE_WARNING)) << c.frequency;
        } else {
            EXPECT_EQ(log.count(), 0u) << c.frequency;
        }
    }
}

// Where the fade's start (max_distance) lies below x, the gain holds at 1 up to the start and then
// falls in a line to 0 at x: with a start of 50 and x of 100, a distance of 75 gives (100 - 75) /
// (100 - 50) = 0.5. When the two coincide that division would be 0 / 0, so those rows expect a
// plain 0.
TEST(ds_mapping, the_fade_reaches_silence_at_the_maximum_distance_and_is_never_nan)
{
    const struct {
        float distance, n, x, r;
        float max_distance, gain;
    } cases[] = {
        {30.0f, 1.0f, 100.0f, 1.0f, 50.0f, 1.0f},
        {75.0f, 1.0f, 100.0f, 1.0f, 50.0f, 0.5f},
        {100.0f, 1.0f, 100.0f, 1.0f, 50.0f, 0.0f},
        {500.0f, 1.0f, 100.0f, 1.0f, 50.0f, 0.0f},  // clamped to the maximum
        {0.0f, 1.0f, 100.0f, 1.0f, 50.0f, 1.0f},    // clamped to the minimum
        // Roll-off 0.01: halfway point below the minimum; linear from n to x.
        {1.0f, 1.0f, 100.0f, 0.01f, 1.0f, 1.0f},
        {50.5f, 1.0f, 100.0f, 0.01f, 1.0f, 0.5f},
        {100.0f, 1.0f, 100.0f, 0.01f, 1.0f, 0.0f},
        // No roll-off: linear as well, also with a minimum of 0.
        {50.5f, 1.0f, 100.0f, 0.0f, 1.0f, 0.5f},
        {50.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.5f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {50.0f, 0.0f, 100.0f, -1.0f, 0.0f, 0.5f},
        // Equal distances: nothing to fade over.
        {5.0f, 10.0f, 10.0f, 1.0f, 10.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const ds_fade_t fade = ds_fade(c.distance, c.n, c.x, c.r);
        EXPECT_TRUE(std::isfinite(fade.gain) && std::isfinite(fade.max_distance)) << c.distance << " r " << c.r;
        EXPECT_NEAR(fade.max_distance, c.max_distance, 1e-5f) << c.distance << " r " << c.r;
        EXPECT_NEAR(fade.gain, c.gain, 1e-5f) << c.distance << " r " << c.r;
    }
}

// A stream that writes the number of its fill call into every byte and records each call.
class marking_stream_t : public snd_stream_t {
public:
    struct fill_t {
        uint8_t* at;
        size_t size;
    };
    void fill(void* destination, size_t size) override
    {
        // Recorded before the memset, so the first call writes 1 rather than 0. The pointer kept
        // points into the ring's own memory, from which fills_since() works out the offset.
        fills.push_back({static_cast<uint8_t*>(destination), size});
        std::memset(destination, static_cast<int>(fills.size()), size);
        produced += size;
    }
    // Endless, so the sizes seen in the tests come from the ring's positions and not from the
    // stream running out.
    bool ended() const override { return false; }
    uint64_t bytes_produced() const override { return produced; }

    std::vector<fill_t> fills;
    uint64_t produced = 0;
};

// Gives each test a looping mono ring of 22050 frames of 2 bytes, 44100 bytes or one second. The
// device has to be started before the source is made, because the source is built on
// device->system.
class ds_ring_test : public dsoundout_test {
protected:
    void SetUp() override
    {
        dsoundout_test::SetUp();
        load();
        ASSERT_TRUE(select());
        source = std::make_unique<ds_source_t>(device->system, ds_format_t{1, 22050, 16}, 44100, 0);
        ASSERT_TRUE(source->valid);
        source->set_looping(true);
    }
    void TearDown() override
    {
        // The source goes first, because the base's TearDown() shuts down the device whose system
        // the buffer was made on.
        source.reset();
        dsoundout_test::TearDown();
    }

    // The offset of each fill of the last refill from the ring's start, and its size.
    std::vector<std::pair<size_t, size_t>> fills_since(size_t first) const
    {
        void* base = nullptr;
        uint32_t bytes = 0;
        // The lock serves to learn the ring's base address; the flag asks for the whole buffer, so
        // the size argument stays 0. Unlocking with 0 bytes reports nothing as written.
        EXPECT_EQ(aud_buffer_lock(source->buffer, 0, 0, &base, &bytes, nullptr, nullptr, AUD_LOCK_ENTIRE_BUFFER),
                  AUD_OK);
        aud_buffer_unlock(source->buffer, base, 0, nullptr, 0);
        std::vector<std::pair<size_t, size_t>> out;
        for (size_t i = first; i < stream.fills.size(); ++i)
            out.emplace_back(stream.fills[i].at - static_cast<uint8_t*>(base), stream.fills[i].size);
        return out;
    }

    std::unique_ptr<ds_source_t> source;
    marking_stream_t stream;
};

typedef std::vector<std::pair<size_t, size_t>> fills_t;

// A stopped ring has no played part to measure, so all 44100 bytes are written from the start, and
// the write position stays at 0, where playback will begin.
TEST_F(ds_ring_test, a_stopped_ring_is_filled_whole_and_keeps_its_write_position)
{
    EXPECT_EQ(source->size, 44100u);
    ASSERT_TRUE(source->refill(&stream));
    EXPECT_EQ(fills_since(0), (fills_t{{0, 44100}}));
    EXPECT_EQ(source->write_position, 0u);
}

// A refill writes from write_position up to the play cursor and then moves write_position there.
// 1000 mono 16-bit frames are 2000 bytes, hence one fill of 2000 at offset 0.
TEST_F(ds_ring_test, a_playing_ring_refills_what_was_played_since_the_last_refill)
{
    ASSERT_TRUE(source->refill(&stream));
    ASSERT_TRUE(source->play());
    // 1000 frames played: the refill follows the cursor.
    aud_capture_advance_frames(capture, 1000);
    ASSERT_TRUE(source->refill(&stream));
    EXPECT_EQ(fills_since(1), (fills_t{{0, 2000}}));
    EXPECT_EQ(source->write_position, 2000u);

    // A cursor ahead of the write position gives one piece, 10000 - 4000 = 6000 bytes. A cursor
    // behind it means the span wraps: 44100 - 40000 = 4100 bytes to the end, then 1000 from the
    // start.
    const struct {
        uint32_t write, play;
        fills_t fills;
        uint32_t write_after;
    } cases[] = {
        {4000, 10000, {{4000, 6000}}, 10000},
        {40000, 1000, {{40000, 4100}, {0, 1000}}, 1000},
    };
    for (const auto& c : cases) {
        const size_t first = stream.fills.size();
        source->write_position = c.write;
        ASSERT_EQ(aud_buffer_set_cursor(source->buffer, c.play), AUD_OK);
        ASSERT_TRUE(source->refill(&stream));
        EXPECT_EQ(fills_since(first), c.fills) << c.write << " " << c.play;
        EXPECT_EQ(source->write_position, c.write_after);
    }
}

// Equal positions can mean that nothing was played or that a whole lap was, and the positions
// alone cannot tell these apart. Filling in the first case would overwrite audio not yet heard;
// skipping in the second would play the old second again.
TEST_F(ds_ring_test, equal_positions_fill_nothing_unless_a_whole_lap_was_read)
{
    ASSERT_TRUE(source->refill(&stream));
    ASSERT_TRUE(source->play());
    aud_capture_advance_frames(capture, 1000);
    ASSERT_TRUE(source->refill(&stream));
    const uint32_t write = source->write_position;
    ASSERT_EQ(write, 2000u);
    // Nothing played since: the audio not yet heard stays.
    size_t first = stream.fills.size();
    ASSERT_TRUE(source->refill(&stream));
    EXPECT_EQ(fills_since(first), fills_t{});
    EXPECT_EQ(source->write_position, write);
    // Exactly one lap played: the cursor is back where it was, and everything is refilled.
    uint64_t frames = 0;
    // 21 steps of 1050 frames are 22050 frames, or 44100 bytes. The refill then splits at the
    // ring's end into 42100 bytes from 2000 and 2000 bytes from 0.
    for (int step = 0; step < 21; ++step) {
        aud_capture_advance_frames(capture, 1050);
        ASSERT_EQ(aud_buffer_get_frames_read(source->buffer, &frames), AUD_OK);
    }
    first = stream.fills.size();
    ASSERT_TRUE(source->refill(&stream));
    EXPECT_EQ(fills_since(first), (fills_t{{write, 44100 - write}, {0, write}}));
    EXPECT_EQ(source->write_position, write);
}

TEST_F(ds_ring_test, sources_take_the_mapped_volume_and_frequency)
{
    const struct {
        float gain;
        int32_t volume;
    } volumes[] = {{1.0f, 0}, {0.5f, -602}, {0.0f, -10000}, {2.0f, 0}};
    for (const auto& v : volumes) {
        ASSERT_TRUE(source->set_volume(v.gain));
        // 1 lies above the highest volume, 0, so a value left unwritten could not pass for a
        // result.
        int32_t volume = 1;
        ASSERT_EQ(aud_buffer_get_volume(source->buffer, &volume), AUD_OK);
        EXPECT_EQ(volume, v.volume) << v.gain;
    }
    const struct {
        float frequency;
        uint32_t hertz;
    } frequencies[] = {{44100.7f, 44100}, {50.0f, 100}, {250000.0f, 100000}};
    for (const auto& f : frequencies) {
        ASSERT_TRUE(source->set_frequency(f.frequency));
        uint32_t hertz = 0;
        ASSERT_EQ(aud_buffer_get_frequency(source->buffer, &hertz), AUD_OK);
        EXPECT_EQ(hertz, f.hertz) << f.frequency;
    }
}

// A stereo format with the 3D flag leaves the source invalid, yet the object exists and can be
// called. The refill has to fail before it asks the stream for data, which would otherwise be
// consumed with nowhere to go.
TEST_F(ds_ring_test, a_refill_without_a_buffer_is_refused)
{
    ds_source_t stereo_3d(device->system, ds_format_t{2, 22050, 16}, 88200, DS_CAPS_CTRL_3D);
    EXPECT_FALSE(stereo_3d.valid);
    EXPECT_TRUE(log.contains("[dsoundout] error creating sound buffer - stereo 3D sounds not supported!"));
    EXPECT_FALSE(stereo_3d.refill(&stream));
    EXPECT_TRUE(log.contains("[dsoundout] update called on NULL buffer", message_t::TYPE_ERROR));
    EXPECT_TRUE(stream.fills.empty());
}

}  // namespace
}  // namespace zelvo
