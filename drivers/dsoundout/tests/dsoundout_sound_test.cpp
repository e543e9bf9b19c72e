// What reaches the output, sample by sample, through the capture backend.
#include <cmath>
#include <cstdlib>

#include "dsoundout_fixture.h"
#include "host/snd_frontend.h"
#include "soundbase/sound_resource.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"

namespace zelvo {
namespace {

constexpr size_t LONG_SAMPLES = 66150;  // 3 s at 22050 Hz

class dsoundout_sound_test : public dsoundout_test {
protected:
    // Starts the sound in a frame in which the output wants nothing, so that everything
    // kept from then on is the sound's.
    sound_u* start(const char* name, unsigned flags)
    {
        frame();
        sound_u* sound = _snd_create(name, flags, -1);
        if (!sound) return nullptr;
        sound->play();
        frame(0);
        aud_capture_clear(capture);
        gap_at_start = aud_capture_gap_frames(capture);
        return sound;
    }

    void run(unsigned ms)
    {
        for (unsigned t = 0; t < ms; t += 10) frame();
    }

    uint64_t gap_at_start = 0;
};

TEST_F(dsoundout_sound_test, a_sound_plays_its_decoded_samples_once_or_wraps_seamlessly)
{
    load();
    ASSERT_TRUE(select("22050", "16", "1"));
    const std::vector<int16_t> expected = decoded("/sound/long.ogg", LONG_SAMPLES);
    const struct {
        unsigned flags;
        const char* what;
    } cases[] = {
        {SOUND_STREAMED, "stream played once"},
        {SOUND_STREAMED | SOUND_LOOPED, "stream looped"},
        {0, "static played once"},
        {SOUND_LOOPED, "static looped"},
    };
    for (const auto& c : cases) {
        sound_u* sound = start("/sound/long.ogg", c.flags);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->hw_context, nullptr) << c.what;
        run(4000);
        const std::vector<int16_t> got = captured_16();
        ASSERT_GE(got.size(), LONG_SAMPLES + 22050) << c.what;
        EXPECT_EQ(aud_capture_gap_frames(capture), gap_at_start) << c.what;  // no gap
        const bool is_looped = (c.flags & SOUND_LOOPED) != 0;
        size_t mismatches = 0;
        size_t first_mismatch = got.size();
        for (size_t i = 0; i < got.size(); ++i) {
            const int16_t want = i < LONG_SAMPLES ? expected[i] : (is_looped ? expected[i % LONG_SAMPLES] : 0);
            if (got[i] != want && mismatches++ == 0) first_mismatch = i;
        }
        EXPECT_EQ(mismatches, 0u) << c.what << ": first at sample " << first_mismatch;
        if (is_looped) {
            EXPECT_TRUE(sound->state & SOUND_PLAYING) << c.what;
        } else {
            // Over: the front end has stopped it and let its voice go.
            EXPECT_FALSE(sound->state & SOUND_PLAYING) << c.what;
            EXPECT_EQ(sound->hw_context, nullptr) << c.what;
        }
        unit_base_t::discard(sound);
        frame();
        EXPECT_EQ(device->context_list.count(), 0u) << c.what;
    }
}

// The summed magnitude of the last frames of each output channel.
void loudness(const std::vector<int16_t>& samples, size_t frames, long* left, long* right)
{
    *left = *right = 0;
    for (size_t i = samples.size() - 2 * frames; i + 1 < samples.size(); i += 2) {
        *left += std::labs(samples[i]);
        *right += std::labs(samples[i + 1]);
    }
}

TEST_F(dsoundout_sound_test, a_positional_sound_sounds_from_its_side_and_fades_out_at_its_maximum_distance)
{
    load();
    ASSERT_TRUE(select("22050", "16", "2"));
    sound_u* sound = _snd_create("/sound/tone.ogg", SOUND_POSITIONAL | SOUND_LOOPED, -1);
    ASSERT_NE(sound, nullptr);
    sound->min_distance = 1.0f;
    sound->max_distance = 100.0f;
    sound->position[0] = 5.0f;  // on the right of a listener looking down -z
    sound->play();
    run(200);
    ASSERT_NE(sound->hw_context, nullptr);
    // The layer's place: z turned into its space, the maximum distance halfway (roll-off 1).
    aud_buffer_3d_params_t placed;
    ASSERT_EQ(aud_buffer_3d_get_all(static_cast<ds_source_3d_t*>(sound->hw_context)->buffer_3d, &placed), AUD_OK);
    EXPECT_EQ(placed.position.x, 5.0f);
    EXPECT_EQ(placed.min_distance, 1.0f);
    EXPECT_EQ(placed.max_distance, 50.0f);
    long left = 0, right = 0;
    loudness(captured_16(), 1000, &left, &right);
    EXPECT_GT(right, 0);
    EXPECT_GT(right, 10 * left) << left << " " << right;

    cvar_get("s_reverse_stereo")->set("1");
    run(200);
    loudness(captured_16(), 1000, &left, &right);
    EXPECT_GT(left, 10 * right) << left << " " << right;
    cvar_get("s_reverse_stereo")->set("0");

    // At its maximum distance the fade has taken it to silence.
    sound->position[0] = 100.0f;
    device->update_attributes(sound);
    device->commit();
    int32_t volume = 0;
    ASSERT_EQ(aud_buffer_get_volume(static_cast<ds_source_t*>(sound->hw_context)->buffer, &volume), AUD_OK);
    EXPECT_EQ(volume, AUD_VOLUME_MIN);
    for (int i = 0; i < 5; ++i) {
        aud_capture_advance_ms(capture, 10);
        device->commit();
    }
    aud_capture_clear(capture);
    aud_capture_advance_ms(capture, 50);
    device->commit();
    const std::vector<int16_t> quiet = captured_16();
    ASSERT_FALSE(quiet.empty());
    for (int16_t sample : quiet) ASSERT_EQ(sample, 0);
    unit_base_t::discard(sound);
}

}  // namespace
}  // namespace zelvo
