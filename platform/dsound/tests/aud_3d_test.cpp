// 3D buffers and the listener: the laws of distance, balance and Doppler, and how the
// mixer applies them, deferred settings and the head-relative and off modes included.
#include <cmath>

#include "platform/dsound/aud_spatial.h"
#include "platform/dsound/tests/aud_test_support.h"

namespace zelvo::aud_test {
namespace {

// Between the bounds the expected gains follow from n / (n + r · (d − n)). At distance 10 with
// roll-off 2 that is 1 / (1 + 2 · 9) = 1/19; at 20 with minimum 4 and roll-off 0.5 it is 4 / (4 +
// 8) = 1/3. Distances 0 and 0.5 lie below the minimum and count as 1, and 1000 counts as 100.
TEST(aud_spatial, the_distance_law_holds_at_the_minimum_between_and_beyond_the_maximum)
{
    const struct {
        float distance, min_distance, max_distance, rolloff, gain;
    } cases[] = {
        {0.0f, 1.0f, 100.0f, 1.0f, 1.0f},         {0.5f, 1.0f, 100.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 100.0f, 1.0f, 1.0f},         {50.5f, 1.0f, 100.0f, 1.0f, 1.0f / 50.5f},
        {100.0f, 1.0f, 100.0f, 1.0f, 0.01f},      {1000.0f, 1.0f, 100.0f, 1.0f, 0.01f},
        {10.0f, 1.0f, 100.0f, 2.0f, 1.0f / 19.0f}, {20.0f, 4.0f, 100.0f, 0.5f, 1.0f / 3.0f},
        {50.0f, 1.0f, 100.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.distance << " n " << c.min_distance << " max "
                                        << c.max_distance << " r " << c.rolloff);
        EXPECT_NEAR(aud_distance_gain(c.distance, c.min_distance, c.max_distance, c.rolloff), c.gain, 1e-6f);
    }
}

TEST(aud_spatial, the_balance_is_unity_at_the_centre_and_one_sided_at_the_ends)
{
    const struct {
        float p, left, right;
    } cases[] = {{0.0f, 1.0f, 1.0f},   {1.0f, 0.0f, 1.0f},   {-1.0f, 1.0f, 0.0f},
                 {2.0f, 0.0f, 1.0f},   {0.5f, 0.541196f, 1.0f}, {-0.5f, 1.0f, 0.541196f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        float left = -1.0f, right = -1.0f;
        aud_pan_gains(c.p, &left, &right);
        EXPECT_NEAR(left, c.left, 1e-6f);
        EXPECT_NEAR(right, c.right, 1e-6f);
    }
    // The centre is compared exactly here, because the tolerance above would hide a gain just
    // below 1.
    float left = 0.0f, right = 0.0f;
    aud_pan_gains(0.0f, &left, &right);
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 1.0f);
}

// The source lies on the z axis, so only z velocities count and "sideways" leaves the rate alone.
// With a Doppler factor of 2, an approach at c/10 counts as c/5, giving 1 / 0.8 = 10/8. With a
// distance factor of 2 sound covers c/2 units per second, so c/20 is again a tenth of it. "Faster
// than sound" makes the denominator negative and takes the early return, while "leaving fast"
// gives 1/4 and is raised to the minimum.
TEST(aud_spatial, doppler_follows_the_speeds_along_the_line_and_is_clamped)
{
    const float c = AUD_SPEED_OF_SOUND;
    const struct {
        const char* what;
        aud_vector_t listener_velocity, source_velocity;
        float distance_factor, doppler_factor, pitch;
    } cases[] = {
        {"at rest", {}, {}, 1.0f, 1.0f, 1.0f},
        {"equal velocities", {3.0f, -7.0f, 20.0f}, {3.0f, -7.0f, 20.0f}, 1.0f, 1.0f, 1.0f},
        {"source approaching", {}, {0.0f, 0.0f, -c / 10.0f}, 1.0f, 1.0f, 10.0f / 9.0f},
        {"source leaving", {}, {0.0f, 0.0f, c / 10.0f}, 1.0f, 1.0f, 10.0f / 11.0f},
        {"listener approaching", {0.0f, 0.0f, c / 10.0f}, {}, 1.0f, 1.0f, 1.1f},
        {"sideways", {}, {50.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f},
        {"doubled Doppler", {}, {0.0f, 0.0f, -c / 10.0f}, 1.0f, 2.0f, 10.0f / 8.0f},
        {"half-metre units", {}, {0.0f, 0.0f, -c / 20.0f}, 2.0f, 1.0f, 10.0f / 9.0f},
        {"no Doppler", {}, {0.0f, 0.0f, -c / 10.0f}, 1.0f, 0.0f, 1.0f},
        {"faster than sound", {}, {0.0f, 0.0f, -2.0f * c}, 1.0f, 1.0f, AUD_DOPPLER_MAX},
        {"leaving fast", {}, {0.0f, 0.0f, 3.0f * c}, 1.0f, 1.0f, AUD_DOPPLER_MIN},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        aud_listener_params_t listener;
        listener.velocity = k.listener_velocity;
        listener.distance_factor = k.distance_factor;
        listener.doppler_factor = k.doppler_factor;
        aud_buffer_3d_params_t source;
        source.position = {0.0f, 0.0f, 10.0f};
        source.velocity = k.source_velocity;
        EXPECT_NEAR(aud_spatialise(listener, source).pitch, k.pitch, 1e-5f);
    }
}

// Common ground for the tests that listen to the mixer's output. A constant signal is played, so a
// captured sample is simply 16000 times the channel's gain, whatever the cursor or the playback
// rate.
class aud_3d_test : public capture_test {
protected:
    // A looping 3D buffer of DC 16000, placed by params, playing.
    void start(const aud_buffer_3d_params_t& params)
    {
        buffer = make_dc_mono(44100, 44100, 16000, flags_all_controls | AUD_BUFFER_CTRL_3D);
        ASSERT_TRUE(buffer);
        part = part_3d(buffer.get());
        ASSERT_TRUE(part);
        // Placed before it plays, so nothing is mixed at the default position first.
        ASSERT_EQ(aud_buffer_3d_set_all(part.get(), &params, AUD_APPLY_IMMEDIATE), AUD_OK);
        ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    }

    // With a minimum of 1 and the listener's roll-off left alone, the tests expect a gain of 1/d
    // between 1 and 100, so a source at distance 5 is heard at 16000 / 5 = 3200.
    static aud_buffer_3d_params_t at(float x, float y, float z, uint32_t mode = AUD_3D_MODE_NORMAL)
    {
        aud_buffer_3d_params_t params;
        params.position = {x, y, z};
        params.min_distance = 1.0f;
        params.max_distance = 100.0f;
        params.mode = mode;
        return params;
    }

    // The last frame after the output has played on for a while.
    void heard(int* left, int* right)
    {
        // Only the last frame is read, after some more output, so that frames mixed under earlier
        // settings do not count.
        run_ms(30);
        last_frame(left, right);
    }

    // start replaces both handles, so a test may call it once per case.
    buffer_ptr buffer;
    buffer_3d_ptr part;
};

// The levels are 16000 times the gain: 16000 / 50.5 is about 317 midway, and 160 at the maximum
// and beyond. A source above or behind has no component along the right axis and so is centred.
// Turning the top over reverses that axis, which moves the same source from the right channel to
// the left.
TEST_F(aud_3d_test, the_mixer_places_sources_by_distance_and_side)
{
    const struct {
        const char* what;
        aud_vector_t position;
        aud_vector_t top;
        int left, right;
    } cases[] = {
        {"ahead, inside the minimum", {0.0f, 0.0f, 0.5f}, {0.0f, 1.0f, 0.0f}, 16000, 16000},
        {"ahead, at the minimum", {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 16000, 16000},
        {"behind, midway", {0.0f, 0.0f, -50.5f}, {0.0f, 1.0f, 0.0f}, 317, 317},
        {"ahead, at the maximum", {0.0f, 0.0f, 100.0f}, {0.0f, 1.0f, 0.0f}, 160, 160},
        {"ahead, beyond the maximum", {0.0f, 0.0f, 400.0f}, {0.0f, 1.0f, 0.0f}, 160, 160},
        {"on the right", {5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0, 3200},
        {"on the left", {-5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 3200, 0},
        {"on the right, top turned over", {5.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 3200, 0},
        {"above", {0.0f, 4.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 4000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        aud_listener_params_t params;
        params.top = c.top;
        // The listener belongs to the whole output and outlasts a case, so it is set again on each
        // pass, before the new source starts.
        ASSERT_EQ(aud_listener_set_all(listener.get(), &params, AUD_APPLY_IMMEDIATE), AUD_OK);
        start(at(c.position.x, c.position.y, c.position.z));
        int left = -1, right = -1;
        heard(&left, &right);
        EXPECT_NEAR(left, c.left, 1);
        EXPECT_NEAR(right, c.right, 1);
        // Stopped so that this source adds nothing to the next case.
        ASSERT_EQ(aud_buffer_stop(buffer.get()), AUD_OK);
    }
}

// First the listener moves under a source that stays put: from (10, 0, 0) the source at (10, 0,
// 10) is at offset (0, 0, 10), which gives 16000 / 10 = 1600 on both sides. Then only the listener
// turns, so the distance and the louder level stay the same and just the balance changes.
TEST_F(aud_3d_test, the_listener_turning_and_moving_changes_what_is_heard)
{
    start(at(10.0f, 0.0f, 10.0f));
    aud_listener_params_t params;
    params.position = {10.0f, 0.0f, 0.0f};  // the source now straight ahead at 10
    ASSERT_EQ(aud_listener_set_all(listener.get(), &params, AUD_APPLY_IMMEDIATE), AUD_OK);
    int left = 0, right = 0;
    heard(&left, &right);
    EXPECT_NEAR(left, 1600, 1);
    EXPECT_NEAR(right, 1600, 1);
    // top × front is now (0, 0, 1), the very direction of the source, so the balance is 1 and the
    // left channel falls silent. The position set before stays in params, because set_all passes
    // the whole set of values.
    params.front = {-1.0f, 0.0f, 0.0f};  // looking left: the source is on the right
    ASSERT_EQ(aud_listener_set_all(listener.get(), &params, AUD_APPLY_IMMEDIATE), AUD_OK);
    heard(&left, &right);
    EXPECT_NEAR(left, 0, 1);
    EXPECT_NEAR(right, 1600, 1);
}

TEST_F(aud_3d_test, deferred_settings_are_inert_until_the_commit)
{
    start(at(5.0f, 0.0f, 0.0f));
    int left = 0, right = 0;
    heard(&left, &right);
    // Fixes the starting level, without which the unchanged level checked later would prove
    // nothing.
    ASSERT_NEAR(right, 3200, 1);

    // The source and the listener are both deferred, so that a single commit has to bring in the
    // two changes together.
    const aud_buffer_3d_params_t moved = at(-5.0f, 0.0f, 0.0f);
    ASSERT_EQ(aud_buffer_3d_set_all(part.get(), &moved, AUD_APPLY_DEFERRED), AUD_OK);
    aud_listener_params_t turned;
    turned.position = {0.0f, 0.0f, 3.0f};
    ASSERT_EQ(aud_listener_set_all(listener.get(), &turned, AUD_APPLY_DEFERRED), AUD_OK);
    aud_buffer_3d_params_t given;
    // Reading the settings back gives the deferred values at once, although the mixer still uses
    // the old ones.
    ASSERT_EQ(aud_buffer_3d_get_all(part.get(), &given), AUD_OK);
    EXPECT_EQ(given.position.x, -5.0f);
    // Cursor queries mix but apply nothing.
    for (int i = 0; i < 5; ++i) {
        aud_capture_advance_ms(capture.get(), 10);
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), nullptr, nullptr), AUD_OK);
    }
    // Still the old place: silent on the left and 16000 / 5 = 3200 on the right, after 50 ms of
    // further output.
    last_frame(&left, &right);
    EXPECT_NEAR(left, 0, 1);
    EXPECT_NEAR(right, 3200, 1);

    // The same 10 ms step as in the loop, with a commit in place of the query, so a change heard
    // now is the commit's doing.
    aud_capture_advance_ms(capture.get(), 10);
    commit();
    last_frame(&left, &right);
    // Source at (-5, 0, 0) against a listener at (0, 0, 3): distance √34, left of centre.
    const float distance = std::sqrt(34.0f);
    // The balance is −5 / 5.831, about −0.857. The left gain is capped at 1, giving about 2744,
    // and the right gain is about 0.158, giving about 433. Had only the source moved, the right
    // would be silent, so this level shows that the listener's move was applied too.
    float pan_left = 0.0f, pan_right = 0.0f;
    aud_pan_gains(-5.0f / distance, &pan_left, &pan_right);
    EXPECT_NEAR(left, 16000 * pan_left / distance, 1);
    EXPECT_NEAR(right, 16000 * pan_right / distance, 1);
}

// One position, (5, 0, 0), is read in three ways with the listener at x = 100. In normal mode the
// offset is −95, so the left has 16000 / 95, about 168. Head-relative mode ignores the listener's
// position and gives 3200 on the right, and off mode leaves the full 16000 on both sides.
TEST_F(aud_3d_test, head_relative_positions_are_measured_from_the_listener_and_off_mode_plays_flat)
{
    aud_listener_params_t params;
    params.position = {100.0f, 0.0f, 0.0f};
    ASSERT_EQ(aud_listener_set_all(listener.get(), &params, AUD_APPLY_IMMEDIATE), AUD_OK);
    const struct {
        const char* what;
        uint32_t mode;
        int left, right;
    } cases[] = {
        {"normal: far to the left", AUD_3D_MODE_NORMAL, 168, 0},
        {"head-relative: near on the right", AUD_3D_MODE_HEAD_RELATIVE, 0, 3200},
        {"off", AUD_3D_MODE_OFF, 16000, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(at(5.0f, 0.0f, 0.0f, c.mode));
        int left = -1, right = -1;
        heard(&left, &right);
        EXPECT_NEAR(left, c.left, 1);
        EXPECT_NEAR(right, c.right, 1);
        ASSERT_EQ(aud_buffer_stop(buffer.get()), AUD_OK);
    }
}

// An approach at a tenth of the speed of sound raises the rate by 10/9, and 44100 · 10/9 is 49000
// frames in a second. Equal velocities cancel, and off mode ignores them. Velocity feeds only the
// rate and does not move the source, so the rate holds for the whole second.
TEST_F(aud_3d_test, doppler_moves_the_cursor_faster_only_when_the_source_closes_in)
{
    const float c = AUD_SPEED_OF_SOUND;
    const struct {
        const char* what;
        aud_vector_t listener_velocity, source_velocity;
        uint32_t mode;
        uint64_t frames;
    } cases[] = {
        {"at rest", {}, {}, AUD_3D_MODE_NORMAL, 44100},
        {"equal velocities", {10.0f, 0.0f, 5.0f}, {10.0f, 0.0f, 5.0f}, AUD_3D_MODE_NORMAL, 44100},
        {"approaching", {}, {0.0f, 0.0f, -c / 10.0f}, AUD_3D_MODE_NORMAL, 49000},
        {"approaching, off mode", {}, {0.0f, 0.0f, -c / 10.0f}, AUD_3D_MODE_OFF, 44100},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        aud_listener_params_t params;
        params.velocity = k.listener_velocity;
        ASSERT_EQ(aud_listener_set_all(listener.get(), &params, AUD_APPLY_IMMEDIATE), AUD_OK);
        aud_buffer_3d_params_t source = at(0.0f, 0.0f, 10.0f, k.mode);
        source.velocity = k.source_velocity;
        start(source);
        // The cursor of a looping buffer wraps round, so progress is measured as a difference of
        // frames read.
        uint64_t before = 0, after = 0;
        ASSERT_EQ(aud_buffer_get_frames_read(buffer.get(), &before), AUD_OK);
        run_ms(1000);
        ASSERT_EQ(aud_buffer_get_frames_read(buffer.get(), &after), AUD_OK);
        // The margin of two frames leaves room for rounding at the ends of the measured second.
        EXPECT_NEAR(static_cast<double>(after - before), static_cast<double>(k.frames), 2.0);
        ASSERT_EQ(aud_buffer_stop(buffer.get()), AUD_OK);
    }
}

// Each bad set differs from a valid one in a single field, so a refusal can be put down to that
// field. The buffer is never played, since only the answers of the setters matter here.
TEST_F(aud_3d_test, settings_out_of_range_are_refused)
{
    buffer_ptr mono = make_dc_mono(44100, 100, 0, AUD_BUFFER_CTRL_3D);
    buffer_3d_ptr part_of_mono = part_3d(mono.get());
    aud_buffer_3d_params_t good = at(1.0f, 2.0f, 3.0f);
    aud_buffer_3d_params_t bad[8] = {good, good, good, good, good, good, good, good};
    bad[0].inside_cone_angle = 90;
    bad[1].outside_cone_angle = 180;
    bad[2].min_distance = 0.0f;
    // 0.5 is above zero but below the minimum distance of 1, so it is the order of the two that is
    // refused.
    bad[3].max_distance = 0.5f;
    bad[4].mode = 3;
    // Comparisons with NaN are false, so a check that only asks whether a value is too low or too
    // high would let it through. Infinity needs refusing as well.
    bad[5].position.x = NAN;
    bad[6].velocity.z = INFINITY;
    bad[7].cone_outside_volume = 1;
    for (const aud_buffer_3d_params_t& params : bad) {
        EXPECT_EQ(aud_buffer_3d_set_all(part_of_mono.get(), &params, AUD_APPLY_IMMEDIATE), AUD_INVALID_PARAM);
    }
    // The settings are valid here and only the apply argument is wrong.
    EXPECT_EQ(aud_buffer_3d_set_all(part_of_mono.get(), &good, 2), AUD_INVALID_PARAM);
    // Accepting the unchanged set shows that the refusals above came from the altered fields, and
    // the read-back shows that it was stored.
    ASSERT_EQ(aud_buffer_3d_set_all(part_of_mono.get(), &good, AUD_APPLY_IMMEDIATE), AUD_OK);
    aud_buffer_3d_params_t kept;
    ASSERT_EQ(aud_buffer_3d_get_all(part_of_mono.get(), &kept), AUD_OK);
    EXPECT_EQ(kept.position.z, 3.0f);

    // Each entry starts from the default settings, which the setter is expected to accept, and
    // spoils one of them.
    aud_listener_params_t listener_bad[5];
    listener_bad[0].distance_factor = 0.0f;
    listener_bad[1].rolloff_factor = 10.5f;
    listener_bad[2].doppler_factor = -1.0f;
    listener_bad[3].front.y = NAN;
    listener_bad[4].rolloff_factor = NAN;
    for (const aud_listener_params_t& params : listener_bad) {
        EXPECT_EQ(aud_listener_set_all(listener.get(), &params, AUD_APPLY_IMMEDIATE), AUD_INVALID_PARAM);
    }
    aud_listener_params_t defaults;
    EXPECT_EQ(aud_listener_set_all(listener.get(), &defaults, 7), AUD_INVALID_PARAM);
}

// The duplicate starts with the original's placement, so it has to be moved before the two can be
// told apart. With one source at x = 5 and the other at x = −5, each output channel carries just
// one of them.
TEST_F(aud_3d_test, a_duplicate_keeps_its_own_place)
{
    start(at(5.0f, 0.0f, 0.0f));
    aud_buffer_t* made = nullptr;
    ASSERT_EQ(aud_system_duplicate_buffer(system.get(), buffer.get(), &made), AUD_OK);
    // The handle passes to a buffer_ptr at once, so a failing assertion further on still releases
    // it.
    buffer_ptr duplicate(made);
    buffer_3d_ptr duplicate_part = part_3d(duplicate.get());
    const aud_buffer_3d_params_t left_side = at(-5.0f, 0.0f, 0.0f);
    ASSERT_EQ(aud_buffer_3d_set_all(duplicate_part.get(), &left_side, AUD_APPLY_IMMEDIATE), AUD_OK);
    aud_buffer_3d_params_t original;
    ASSERT_EQ(aud_buffer_3d_get_all(part.get(), &original), AUD_OK);
    // Moving the duplicate must leave the original's settings as they were, although the two share
    // their samples.
    EXPECT_EQ(original.position.x, 5.0f);
    // A duplicate starts stopped even when its original is playing.
    ASSERT_EQ(aud_buffer_play(duplicate.get(), AUD_PLAY_LOOPING), AUD_OK);
    // The buffer and its 3D part outlive the buffer handle.
    buffer.reset();
    int left = 0, right = 0;
    heard(&left, &right);
    // The left level comes from the duplicate and the right from the original, each 16000 / 5. The
    // right one also shows that the original plays on after its buffer handle is gone, held by its
    // 3D part.
    EXPECT_NEAR(left, 3200, 1);
    EXPECT_NEAR(right, 3200, 1);
}

}  // namespace
}  // namespace zelvo::aud_test
