// Secondary buffers on the capture backend: locking, playing, cursors, rates, volume and
// duplicates, checked against the exact bytes the mixer produced.
#include <cmath>

#include "platform/dsound/aud_backend.h"
#include "platform/dsound/tests/aud_test_support.h"

namespace zelvo::aud_test {
namespace {

// Everything comes from capture_test. GoogleTest builds a new fixture object for each TEST_F, so
// no fixture member carries over from one test to the next.
class aud_buffer_test : public capture_test {};

// Takes locks on a 1000-byte ring and compares each returned region with the base address learnt
// from a first lock of the whole buffer. A row that is refused must leave both regions null and
// both sizes zero.
TEST_F(aud_buffer_test, lock_gives_the_regions_with_wrap_and_refuses_what_is_out_of_range)
{
    struct lock_case_t {
        uint32_t offset, bytes, flags;
        aud_result_t result;
        uint32_t first_offset, first_bytes, second_bytes;
    };
    // A range past the end splits in two: offset 600 with 600 bytes gives 400 bytes up to the end
    // and 200 from the start. Offset 999 is accepted although a frame takes 2 bytes, so locks need
    // no frame alignment. With AUD_LOCK_ENTIRE_BUFFER the byte count may be 0, and the lock still
    // wraps: from 300 it gives 700 and then 300.
    const lock_case_t cases[] = {
        {0, 1000, 0, AUD_OK, 0, 1000, 0},
        {100, 200, 0, AUD_OK, 100, 200, 0},
        {600, 600, 0, AUD_OK, 600, 400, 200},
        {999, 1, 0, AUD_OK, 999, 1, 0},
        {999, 1000, 0, AUD_OK, 999, 1, 999},
        {0, 0, AUD_LOCK_ENTIRE_BUFFER, AUD_OK, 0, 1000, 0},
        {300, 0, AUD_LOCK_ENTIRE_BUFFER, AUD_OK, 300, 700, 300},
        {1000, 1, 0, AUD_INVALID_PARAM, 0, 0, 0},
        {5000, 1, 0, AUD_INVALID_PARAM, 0, 0, 0},
        {0, 1001, 0, AUD_INVALID_PARAM, 0, 0, 0},
        {0, 0, 0, AUD_INVALID_PARAM, 0, 0, 0},
        {0, 10, 0x4, AUD_INVALID_PARAM, 0, 0, 0},
    };
    buffer_ptr buffer = make_buffer(aud_format_pcm(22050, 16, 1), 1000);
    void* base = nullptr;
    uint32_t base_bytes = 0;
    ASSERT_EQ(aud_buffer_lock(buffer.get(), 0, 1000, &base, &base_bytes, nullptr, nullptr, 0), AUD_OK);
    // A buffer holds one lock at a time, so this one has to end before the table starts.
    ASSERT_EQ(aud_buffer_unlock(buffer.get(), base, base_bytes, nullptr, 0), AUD_OK);
    for (const lock_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " bytes " << c.bytes << " flags " << c.flags);
        // The outputs start non-null and at 77, so a refused lock passes only if it writes the
        // nulls and zeros itself.
        void* region1 = &base;
        void* region2 = &base;
        uint32_t bytes1 = 77, bytes2 = 77;
        ASSERT_EQ(aud_buffer_lock(buffer.get(), c.offset, c.bytes, &region1, &bytes1, &region2, &bytes2, c.flags),
                  c.result);
        if (c.result != AUD_OK) {
            EXPECT_EQ(region1, nullptr);
            EXPECT_EQ(bytes1, 0u);
            EXPECT_EQ(region2, nullptr);
            EXPECT_EQ(bytes2, 0u);
            continue;
        }
        EXPECT_EQ(region1, static_cast<uint8_t*>(base) + c.first_offset);
        EXPECT_EQ(bytes1, c.first_bytes);
        // A range that does not wrap has a null second region; one that wraps has its second
        // region at the very start of the buffer.
        EXPECT_EQ(region2, c.second_bytes ? base : nullptr);
        EXPECT_EQ(bytes2, c.second_bytes);
        EXPECT_EQ(aud_buffer_unlock(buffer.get(), region1, bytes1, region2, bytes2), AUD_OK);
    }
}

// An unlock has to hand back exactly the pointers and sizes its lock gave. A refused unlock leaves
// the lock in place, which is why the correct one still succeeds after two wrong ones.
TEST_F(aud_buffer_test, a_second_lock_and_a_mismatched_unlock_are_refused)
{
    buffer_ptr buffer = make_buffer(aud_format_pcm(22050, 16, 1), 1000);
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    EXPECT_EQ(aud_buffer_unlock(buffer.get(), nullptr, 0, nullptr, 0), AUD_INVALID_PARAM);
    // 800 + 400 runs 200 bytes past the end, so both regions are 200 bytes long and only their
    // addresses differ.
    ASSERT_EQ(aud_buffer_lock(buffer.get(), 800, 400, &region1, &bytes1, &region2, &bytes2, 0), AUD_OK);
    void* again = nullptr;
    uint32_t again_bytes = 0;
    EXPECT_EQ(aud_buffer_lock(buffer.get(), 0, 10, &again, &again_bytes, nullptr, nullptr, 0), AUD_INVALID_PARAM);
    // The sizes match here, since both are 200; only the first pointer is wrong.
    EXPECT_EQ(aud_buffer_unlock(buffer.get(), region2, bytes1, region2, bytes2), AUD_INVALID_PARAM);
    EXPECT_EQ(aud_buffer_unlock(buffer.get(), region1, bytes1 + 1, region2, bytes2), AUD_INVALID_PARAM);
    EXPECT_EQ(aud_buffer_unlock(buffer.get(), region1, bytes1, region2, bytes2), AUD_OK);
    // The same arguments that just succeeded fail now, because no lock is left to end.
    EXPECT_EQ(aud_buffer_unlock(buffer.get(), region1, bytes1, region2, bytes2), AUD_INVALID_PARAM);
    // The primary refuses locking as a wrong call, not as a wrong parameter.
    EXPECT_EQ(aud_buffer_lock(primary.get(), 0, 10, &again, &again_bytes, nullptr, nullptr, 0), AUD_INVALID_CALL);
}

TEST_F(aud_buffer_test, lock_from_the_write_cursor_starts_where_the_mixer_will_read_next)
{
    buffer_ptr buffer = make_dc_mono(44100, 44100, 1000);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    commit();
    // Takes 50 ms out of the queued output without mixing, so the next call that needs the cursors
    // has 2205 frames to catch up on.
    aud_capture_advance_ms(capture.get(), 50);
    void* region1 = nullptr;
    uint32_t bytes1 = 0;
    // This lock has to bring the mixing up to date before it picks its start. The cursors are read
    // afterwards with no time passing in between, and both must name the same byte.
    ASSERT_EQ(aud_buffer_lock(buffer.get(), 0, 100, &region1, &bytes1, nullptr, nullptr, AUD_LOCK_FROM_WRITE_CURSOR),
              AUD_OK);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play, &write), AUD_OK);
    void* start = nullptr;
    uint32_t start_bytes = 0;
    // The first lock must end before offset 0 can be locked, and that second lock is only there to
    // give the base address for the subtraction below.
    ASSERT_EQ(aud_buffer_unlock(buffer.get(), region1, bytes1, nullptr, 0), AUD_OK);
    ASSERT_EQ(aud_buffer_lock(buffer.get(), 0, 1, &start, &start_bytes, nullptr, nullptr, 0), AUD_OK);
    EXPECT_EQ(play, write);
    EXPECT_EQ(static_cast<uint8_t*>(region1) - static_cast<uint8_t*>(start), play);
    // Cursors count bytes and run ahead of what has been heard: the frames that first filled the
    // queue plus 44100 / 20 = 2205 for the 50 ms, at 2 bytes a mono frame.
    EXPECT_EQ(play, 2 * (aud_backend_target_frames(44100) + 44100 / 20));
    EXPECT_EQ(aud_buffer_unlock(buffer.get(), start, start_bytes, nullptr, 0), AUD_OK);
}

// The output is set to the buffer's own format in each row, so neither rate nor channels need
// converting and the captured bytes must equal the looped pattern. The comparison starts at byte
// 0, so it also needs a capture with nothing left over from the previous row's format and a first
// block that does not fade in.
TEST_F(aud_buffer_test, samples_at_unity_gain_and_rate_come_through_bit_for_bit)
{
    struct format_case_t {
        uint32_t rate;
        uint16_t bits, channels;
    };
    const format_case_t cases[] = {{44100, 16, 2}, {44100, 16, 1}, {22050, 8, 1}, {22050, 8, 2}, {48000, 16, 2}};
    for (const format_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << "-bit " << c.channels << " channels");
        const aud_format_t format = aud_format_pcm(c.rate, c.bits, c.channels);
        ASSERT_EQ(aud_buffer_set_format(primary.get(), &format), AUD_OK);
        // Every value a sample can take, DC runs and the extremes among them.
        const uint32_t frames = 3000;
        std::vector<uint8_t> pattern(frames * format.block_align);
        // After 600 constant bytes the pattern goes up in sevens, which alone would repeat every
        // 256 bytes. Adding i >> 8 sets the stretches apart: byte 1024 is 4 and byte 1280 is 5, so
        // output shifted by 256 bytes would not match.
        for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i < 600 ? 0x40 : i * 7 + (i >> 8));
        // Offset 600 is a multiple of 4, so in 16-bit stereo these four bytes are one whole frame,
        // with the lowest value on the left and the highest on the right.
        pattern[600] = 0x00;
        pattern[601] = 0x80;  // -32768 in 16-bit
        pattern[602] = 0xff;
        pattern[603] = 0x7f;  // 32767 in 16-bit
        buffer_ptr buffer = make_buffer(format, static_cast<uint32_t>(pattern.size()));
        fill(buffer.get(), pattern);
        ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
        run_ms(200);
        const std::vector<uint8_t> out = captured();
        // More than two laps makes the comparison cross the loop point twice. For 22050 Hz 8-bit
        // mono that takes over 6000 bytes while 200 ms gives 4410, so the frames queued ahead are
        // needed to reach it.
        ASSERT_GT(out.size(), pattern.size() * 2);
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] != pattern[i % pattern.size()]) {
                // Stops at the first wrong byte instead of reporting thousands. The int casts
                // print the bytes as numbers, not as characters.
                FAIL() << "byte " << i << " is " << int(out[i]) << ", not " << int(pattern[i % pattern.size()]);
            }
        }
        ASSERT_EQ(aud_buffer_stop(buffer.get()), AUD_OK);
    }
}

// Measures the same second twice, by the cursor, which wraps, and by the frames read, which do
// not. Both follow the buffer's frequency, not the output's rate, and AUD_FREQUENCY_ORIGINAL means
// the rate of the buffer's own format.
TEST_F(aud_buffer_test, the_play_cursor_moves_by_the_buffer_rate_over_one_second)
{
    struct rate_case_t {
        uint32_t frequency;
        uint64_t frames_per_second;
    };
    const rate_case_t cases[] = {{AUD_FREQUENCY_ORIGINAL, 22050}, {22050, 22050}, {44100, 44100}, {11025, 11025}};
    for (const rate_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency);
        // Three seconds at 22050 Hz is 66150 frames. Even the 44100 Hz row reads only 44100 in its
        // second, less than one lap, so the cursor distance has a single meaning.
        const uint32_t size_frames = 3 * 22050;
        buffer_ptr buffer = make_dc_mono(22050, size_frames, 100);
        ASSERT_EQ(aud_buffer_set_frequency(buffer.get(), c.frequency), AUD_OK);
        ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
        uint32_t play_before = 0, play_after = 0;
        uint64_t read_before = 0, read_after = 0;
        // The readings before the run already include the first filling of the queue, so that lead
        // drops out of the differences.
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play_before, nullptr), AUD_OK);
        ASSERT_EQ(aud_buffer_get_frames_read(buffer.get(), &read_before), AUD_OK);
        run_ms(1000);
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play_after, nullptr), AUD_OK);
        ASSERT_EQ(aud_buffer_get_frames_read(buffer.get(), &read_after), AUD_OK);
        EXPECT_EQ(read_after - read_before, c.frames_per_second);
        // Adding the buffer size, 132300 bytes, before subtracting keeps the unsigned sum from
        // going below zero if the cursor has wrapped.
        EXPECT_EQ((play_after + 2 * size_frames - play_before) % (2 * size_frames), 2 * c.frames_per_second);
    }
}

TEST_F(aud_buffer_test, slower_rates_interpolate_between_samples_and_across_the_loop)
{
    // 22050 Hz into 44100 Hz: every other output frame lies halfway between two samples,
    // the one after the last sample halfway back to the first.
    const std::vector<int16_t> ramp = {400, 1000, 3000, -3000};
    // Four 16-bit frames fill the 8 bytes, so the loop point comes round every 8 output frames.
    buffer_ptr buffer = make_buffer(aud_format_pcm(22050, 16, 1), 8);
    fill(buffer.get(), bytes_of(ramp));
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    commit();
    const std::vector<int16_t> out = captured_16();
    // The odd entries are means of neighbours: (400 + 1000) / 2 = 700, (3000 - 3000) / 2 = 0, and
    // across the loop (-3000 + 400) / 2 = -1300.
    const int expected[] = {400, 700, 1000, 2000, 3000, 0, -3000, -1300};
    ASSERT_GE(out.size(), 32u);
    // 16 output frames are two laps, so the second lap must start on 400 again without drift. The
    // mono value appears unchanged on both sides.
    for (size_t frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(out[2 * frame], expected[frame % 8]);
        EXPECT_EQ(out[2 * frame + 1], expected[frame % 8]);
    }
}

// A constant sound makes the gain visible in each sample, so the shape of the ramp can be read
// straight from the output.
TEST_F(aud_buffer_test, a_volume_change_ramps_over_one_block_instead_of_jumping)
{
    buffer_ptr buffer = make_dc_mono(44100, 44100, 16000);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    // Mixes once at full volume, so that the change has a former gain to come down from.
    commit();
    // Drops what was mixed at the old volume. The queue stays filled, so the next 10 ms bring in
    // exactly 441 new frames and the ramp begins at frame 0 of the capture.
    aud_capture_clear(capture.get());
    ASSERT_EQ(aud_buffer_set_volume(buffer.get(), AUD_VOLUME_MIN), AUD_OK);
    aud_capture_advance_ms(capture.get(), 10);
    commit();
    const std::vector<int16_t> out = captured_16();
    ASSERT_EQ(out.size(), 2u * 441);
    // Frame k of the block holds the gain (k + 1) / 256 of the way down.
    const size_t checks[] = {0, 63, 127, 254, 255, 300, 440};
    for (size_t frame : checks) {
        SCOPED_TRACE(frame);
        // Frame 0 is already one step down, at 16000 * 255 / 256 = 15937.5; frame 63 is at 12000,
        // frame 127 at 8000 and frame 254 at 62.5. From frame 255 on the gain is zero. The
        // tolerance of 1 covers rounding to whole samples.
        const double gain = frame < 255 ? 1.0 - (frame + 1) / 256.0 : 0.0;
        EXPECT_NEAR(out[2 * frame], 16000 * gain, 1.0);
    }
}

// The cursor alone cannot tell a buffer that has not moved from one that has gone all the way
// round. The frames read can, because they go on counting past the end.
TEST_F(aud_buffer_test, equal_cursors_tell_nothing_played_from_a_whole_lap_by_the_frames_read)
{
    buffer_ptr idle = make_dc_mono(44100, 4410, 100);
    buffer_ptr looping = make_dc_mono(44100, 4410, 100);
    ASSERT_EQ(aud_buffer_play(looping.get(), AUD_PLAY_LOOPING), AUD_OK);
    uint64_t before = 0;
    ASSERT_EQ(aud_buffer_get_frames_read(looping.get(), &before), AUD_OK);
    // One whole lap of 4410 frames: the cursor comes back to where it was.
    for (int i = 0; i < 10; ++i) {
        // Short steps with a commit after each keep the queue from running dry. A jump longer than
        // the queue would leave a gap, and fewer than 4410 frames would be read.
        aud_capture_advance_frames(capture.get(), 441);
        commit();
    }
    // The outputs for the idle buffer start at 1, so its zeros must have been written by the
    // calls.
    uint32_t idle_play = 1, looping_play = 1;
    uint64_t idle_read = 1, looping_read = 0;
    ASSERT_EQ(aud_buffer_get_cursors(idle.get(), &idle_play, nullptr), AUD_OK);
    ASSERT_EQ(aud_buffer_get_frames_read(idle.get(), &idle_read), AUD_OK);
    ASSERT_EQ(aud_buffer_get_cursors(looping.get(), &looping_play, nullptr), AUD_OK);
    ASSERT_EQ(aud_buffer_get_frames_read(looping.get(), &looping_read), AUD_OK);
    EXPECT_EQ(idle_play, 0u);
    EXPECT_EQ(idle_read, 0u);
    // The count does not wrap and the cursor does, hence the remainder, times 2 bytes a frame.
    EXPECT_EQ(looping_play, static_cast<uint32_t>(before % 4410) * 2);
    EXPECT_EQ(looping_read - before, 4410u);
}

// The end of a one-shot is the moment the mixer has read its last frame, even though the output
// has yet to play what is queued. The buffer then stops itself and its cursor goes back to 0.
TEST_F(aud_buffer_test, a_one_shot_stops_at_its_end_with_status_0_and_cursor_0)
{
    buffer_ptr buffer = make_dc_mono(44100, 1000, 8000);
    // Byte 400 is frame 200, which leaves 800 of the 1000 frames to play.
    ASSERT_EQ(aud_buffer_set_cursor(buffer.get(), 400), AUD_OK);
    ASSERT_EQ(aud_buffer_play(buffer.get(), 0), AUD_OK);
    uint32_t status = 0;
    // Asking for the status does not mix, so the sound still counts as playing here.
    ASSERT_EQ(aud_buffer_get_status(buffer.get(), &status), AUD_OK);
    EXPECT_EQ(status, AUD_STATUS_PLAYING);
    uint32_t play = 1, write = 1;
    // Reading the cursors fills the queue, and the 800 remaining frames fit into that first
    // filling. The sound therefore ends inside this call, and the status read next is already 0.
    ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play, &write), AUD_OK);
    ASSERT_EQ(aud_buffer_get_status(buffer.get(), &status), AUD_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    uint64_t read = 0;
    ASSERT_EQ(aud_buffer_get_frames_read(buffer.get(), &read), AUD_OK);
    // Counts what the mixer read, 1000 - 200 = 800; the frames skipped by setting the cursor are
    // not in it.
    EXPECT_EQ(read, 800u);
    // 800 frames of the sound from its cursor (frame 200), then silence.
    const std::vector<int16_t> out = captured_16();
    // More than 2000 samples is more than 1000 stereo frames, so at least 200 silent frames after
    // the end are checked too.
    ASSERT_GT(out.size(), 2000u);
    for (size_t frame = 0; frame < out.size() / 2; ++frame) {
        const int expected = frame < 800 ? 8000 : 0;
        ASSERT_EQ(out[2 * frame], expected) << "frame " << frame;
        ASSERT_EQ(out[2 * frame + 1], expected) << "frame " << frame;
    }
}

TEST_F(aud_buffer_test, play_stop_and_status_keep_the_cursor_and_change_only_what_they_name)
{
    buffer_ptr buffer = make_dc_mono(44100, 44100, 100);
    struct step_t {
        const char* what;
        aud_result_t (*call)(aud_buffer_t*);
        uint32_t status;
    };
    // The rows share one buffer and depend on their order. Playing once while looping takes the
    // looping flag away, stopping twice is allowed, and marking as lost also ends the playing,
    // since its status is AUD_STATUS_LOST alone.
    const step_t steps[] = {
        {"play looping", [](aud_buffer_t* b) { return aud_buffer_play(b, AUD_PLAY_LOOPING); },
         AUD_STATUS_PLAYING | AUD_STATUS_LOOPING},
        {"play once while playing", [](aud_buffer_t* b) { return aud_buffer_play(b, 0); }, AUD_STATUS_PLAYING},
        {"stop", aud_buffer_stop, 0},
        {"stop again", aud_buffer_stop, 0},
        {"play once", [](aud_buffer_t* b) { return aud_buffer_play(b, 0); }, AUD_STATUS_PLAYING},
        {"mark lost", aud_buffer_mark_lost, AUD_STATUS_LOST},
    };
    uint32_t last_play = 0;
    for (const step_t& step : steps) {
        SCOPED_TRACE(step.what);
        uint32_t before = 0, after = 0, status = 99;
        // Besides giving the starting point, this fills the queue. Without it the first row would
        // mix the whole first filling as well, not just the 441 frames of its 10 ms.
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &before, nullptr), AUD_OK);
        // Neither stopping nor playing again rewinds. The three playing rows move 882 bytes each
        // in a buffer of 88200, so the cursor does not wrap and can be compared directly.
        EXPECT_GE(before, last_play);
        ASSERT_EQ(step.call(buffer.get()), AUD_OK);
        ASSERT_EQ(aud_buffer_get_status(buffer.get(), &status), AUD_OK);
        EXPECT_EQ(status, step.status);
        aud_capture_advance_ms(capture.get(), 10);
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &after, nullptr), AUD_OK);
        if (status & AUD_STATUS_PLAYING)
            EXPECT_EQ(after - before, 2u * 441);
        else
            EXPECT_EQ(after, before);
        last_play = after;
    }
    EXPECT_EQ(aud_buffer_play(buffer.get(), 0), AUD_BUFFER_LOST);
    // Asked twice because a refused play must not bring the buffer back; only the restore does.
    EXPECT_EQ(aud_buffer_play(buffer.get(), 0), AUD_BUFFER_LOST);
    ASSERT_EQ(aud_buffer_restore(buffer.get()), AUD_OK);
    EXPECT_EQ(aud_buffer_play(buffer.get(), 0), AUD_OK);
    // The buffer is playable again by now, so it is the unknown flag that gets refused.
    EXPECT_EQ(aud_buffer_play(buffer.get(), 0x2), AUD_INVALID_PARAM);
}

// A 16-bit stereo frame is 4 bytes, so byte 7 becomes 4 and 39999 becomes 39996. An offset equal
// to the size is refused.
TEST_F(aud_buffer_test, set_cursor_rounds_down_to_a_frame_and_works_while_playing)
{
    buffer_ptr buffer = make_buffer(aud_format_pcm(44100, 16, 2), 40000);
    const struct {
        uint32_t offset;
        aud_result_t result;
        uint32_t cursor;
    } cases[] = {{0, AUD_OK, 0}, {7, AUD_OK, 4}, {39999, AUD_OK, 39996}, {40000, AUD_INVALID_PARAM, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Starts each row from 0. For the refused offset it also shows that the cursor stays where
        // it was.
        ASSERT_EQ(aud_buffer_set_cursor(buffer.get(), 0), AUD_OK);
        ASSERT_EQ(aud_buffer_set_cursor(buffer.get(), c.offset), c.result);
        uint32_t play = 1;
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play, nullptr), AUD_OK);
        EXPECT_EQ(play, c.cursor);
    }
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    // Fills the queue first, so that after the jump only the 441 frames of the 10 ms are read:
    // 1000 + 4 * 441 = 2764.
    commit();
    ASSERT_EQ(aud_buffer_set_cursor(buffer.get(), 1000), AUD_OK);
    aud_capture_advance_ms(capture.get(), 10);
    uint32_t play = 0;
    ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play, nullptr), AUD_OK);
    EXPECT_EQ(play, 1000u + 4 * 441);
}

// The unit is a hundredth of a decibel and the gain is 10 ^ (volume / 2000): -2000 gives 10 ^ -1 =
// 0.1 and -602 about 0.50003. At -10000 the formula would give 0.00001, but the gain has to be
// exactly 0, and it stays 0 below that.
TEST(aud_volume, volume_turns_into_gain_by_tenths_of_a_decibel_over_twenty)
{
    const struct {
        int32_t volume;
        float gain;
        float tolerance;
    } cases[] = {{0, 1.0f, 0.0f}, {-602, 0.5f, 1e-3f}, {-2000, 0.1f, 1e-6f}, {-6000, 0.001f, 1e-8f},
                 {-10000, 0.0f, 0.0f}, {-20000, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(aud_volume_gain(c.volume), c.gain, c.tolerance);
    }
}

TEST_F(aud_buffer_test, volume_scales_the_samples_and_is_refused_out_of_range)
{
    const struct {
        int32_t volume;
        int expected;
    } cases[] = {{0, 16000}, {-602, 8000}, {-2000, 1600}, {-10000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        // A new buffer for each row has its volume set before it plays, so no change happens in
        // the middle of a sound.
        buffer_ptr buffer = make_dc_mono(44100, 44100, 16000);
        ASSERT_EQ(aud_buffer_set_volume(buffer.get(), c.volume), AUD_OK);
        // 1 is no volume a buffer can have, so the value compared must come from the call.
        int32_t volume = 1;
        ASSERT_EQ(aud_buffer_get_volume(buffer.get(), &volume), AUD_OK);
        EXPECT_EQ(volume, c.volume);
        ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
        // Only the last frame after 20 ms is read, far past any ramp of 256 frames.
        run_ms(20);
        int left = 0, right = 0;
        last_frame(&left, &right);
        EXPECT_NEAR(left, c.expected, 1);
        EXPECT_NEAR(right, c.expected, 1);
    }
    buffer_ptr buffer = make_dc_mono(44100, 100, 0);
    // Each refused value lies one step outside its range: volume runs from -10000 to 0 and
    // frequency from 100 to 200000.
    EXPECT_EQ(aud_buffer_set_volume(buffer.get(), 1), AUD_INVALID_PARAM);
    EXPECT_EQ(aud_buffer_set_volume(buffer.get(), -10001), AUD_INVALID_PARAM);
    EXPECT_EQ(aud_buffer_set_frequency(buffer.get(), 99), AUD_INVALID_PARAM);
    EXPECT_EQ(aud_buffer_set_frequency(buffer.get(), 200001), AUD_INVALID_PARAM);
    uint32_t frequency = 0;
    ASSERT_EQ(aud_buffer_set_frequency(buffer.get(), 200000), AUD_OK);
    ASSERT_EQ(aud_buffer_get_frequency(buffer.get(), &frequency), AUD_OK);
    EXPECT_EQ(frequency, 200000u);
    ASSERT_EQ(aud_buffer_set_frequency(buffer.get(), AUD_FREQUENCY_ORIGINAL), AUD_OK);
    ASSERT_EQ(aud_buffer_get_frequency(buffer.get(), &frequency), AUD_OK);
    // Reading back gives the real rate of the format, not the constant that was set.
    EXPECT_EQ(frequency, 44100u);
}

// Both values set here are within range, so the refusal comes from the missing control alone. The
// getters must also clear their outputs, which start non-zero.
TEST_F(aud_buffer_test, a_control_the_buffer_was_made_without_is_unavailable)
{
    buffer_ptr plain = make_dc_mono(44100, 100, 0, 0);
    int32_t volume = 5;
    uint32_t frequency = 5;
    EXPECT_EQ(aud_buffer_set_volume(plain.get(), -100), AUD_CONTROL_UNAVAILABLE);
    EXPECT_EQ(aud_buffer_get_volume(plain.get(), &volume), AUD_CONTROL_UNAVAILABLE);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(aud_buffer_set_frequency(plain.get(), 22050), AUD_CONTROL_UNAVAILABLE);
    EXPECT_EQ(aud_buffer_get_frequency(plain.get(), &frequency), AUD_CONTROL_UNAVAILABLE);
    EXPECT_EQ(frequency, 0u);
    // A non-null pointer that is not followed, there to show that the refusal sets it to null. The
    // listener pointer below works the same way.
    aud_buffer_3d_t* part = reinterpret_cast<aud_buffer_3d_t*>(&volume);
    EXPECT_EQ(aud_buffer_get_3d(plain.get(), &part), AUD_NO_INTERFACE);
    EXPECT_EQ(part, nullptr);
    aud_listener_t* no_listener = reinterpret_cast<aud_listener_t*>(&volume);
    EXPECT_EQ(aud_buffer_get_listener(plain.get(), &no_listener), AUD_NO_INTERFACE);
    EXPECT_EQ(no_listener, nullptr);
}

// A duplicate begins with the original's volume, and from then on volume, frequency, cursor and
// playing belong to each buffer alone. Only the samples are common to both, and they last as long
// as one of the buffers does.
TEST_F(aud_buffer_test, duplicates_share_samples_but_keep_their_own_state_and_outlive_the_original)
{
    buffer_ptr original = make_dc_mono(44100, 44100, 4000);
    aud_buffer_t* made = nullptr;
    ASSERT_EQ(aud_buffer_set_volume(original.get(), -602), AUD_OK);
    ASSERT_EQ(aud_system_duplicate_buffer(system.get(), original.get(), &made), AUD_OK);
    buffer_ptr duplicate(made);
    // The variable can be used again because the duplicate's owner already holds the first result.
    // The primary cannot be duplicated, and the refusal sets the pointer to null.
    ASSERT_EQ(aud_system_duplicate_buffer(system.get(), primary.get(), &made), AUD_INVALID_CALL);
    EXPECT_EQ(made, nullptr);

    int32_t volume = 0;
    ASSERT_EQ(aud_buffer_get_volume(duplicate.get(), &volume), AUD_OK);
    EXPECT_EQ(volume, -602);
    ASSERT_EQ(aud_buffer_set_volume(duplicate.get(), 0), AUD_OK);
    ASSERT_EQ(aud_buffer_set_frequency(original.get(), 22050), AUD_OK);
    ASSERT_EQ(aud_buffer_play(duplicate.get(), AUD_PLAY_LOOPING), AUD_OK);
    commit();
    run_ms(100);
    uint32_t original_play = 1, duplicate_play = 0, status = 1;
    ASSERT_EQ(aud_buffer_get_cursors(original.get(), &original_play, nullptr), AUD_OK);
    ASSERT_EQ(aud_buffer_get_cursors(duplicate.get(), &duplicate_play, nullptr), AUD_OK);
    ASSERT_EQ(aud_buffer_get_status(original.get(), &status), AUD_OK);
    EXPECT_EQ(original_play, 0u);
    EXPECT_EQ(status, 0u);
    // The original's 22050 Hz has no effect here: the duplicate reads 4410 frames in 100 ms at its
    // own 44100 Hz, on top of the first filling.
    EXPECT_EQ(duplicate_play, 2 * (aud_backend_target_frames(44100) + 4410));
    uint32_t frequency = 0;
    ASSERT_EQ(aud_buffer_get_frequency(duplicate.get(), &frequency), AUD_OK);
    EXPECT_EQ(frequency, 44100u);

    // A write through the original is heard through the duplicate.
    void* region = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(aud_buffer_lock(original.get(), 0, 0, &region, &bytes, nullptr, nullptr, AUD_LOCK_ENTIRE_BUFFER), AUD_OK);
    const std::vector<uint8_t> loud = bytes_of(std::vector<int16_t>(44100, 12000));
    // 44100 samples of 2 bytes are 88200 bytes, exactly the size the lock of the entire buffer
    // returns.
    std::memcpy(region, loud.data(), bytes);
    ASSERT_EQ(aud_buffer_unlock(original.get(), region, bytes, nullptr, 0), AUD_OK);
    // Releasing the original before listening shows that the duplicate keeps the samples alive. At
    // volume 0 the new value comes through as exactly 12000.
    original.reset();
    run_ms(30);
    int left = 0, right = 0;
    last_frame(&left, &right);
    EXPECT_EQ(left, 12000);
    EXPECT_EQ(right, 12000);
    ASSERT_EQ(aud_buffer_get_status(duplicate.get(), &status), AUD_OK);
    EXPECT_EQ(status, AUD_STATUS_PLAYING | AUD_STATUS_LOOPING);
}

// Mixing does not make up for lost time. Once the queue has run dry, the next mixing adds one
// target's worth of frames, and the sound continues from there instead of skipping ahead.
TEST_F(aud_buffer_test, after_a_stall_the_output_gets_only_its_target_and_leaves_a_silent_gap)
{
    buffer_ptr buffer = make_dc_mono(44100, 88200, 500);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    uint32_t before = 0, after = 0;
    ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &before, nullptr), AUD_OK);
    const uint32_t target = aud_backend_target_frames(44100);
    EXPECT_EQ(before, 2 * target);
    // One second passes in a single jump with no mixing, so the queued frames play out and the
    // remaining 44100 - target frames have nothing to play.
    aud_capture_advance_ms(capture.get(), 1000);
    ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &after, nullptr), AUD_OK);
    EXPECT_EQ(after - before, 2 * target);
    EXPECT_EQ(aud_capture_gap_frames(capture.get()), 44100u - target);
    // The frames after the gap go on from where the sound was, in one piece.
    const std::vector<int16_t> out = captured_16();
    // Two fillings of target frames at 2 samples each. The gap is only counted, not stored, so no
    // zeros appear between them.
    EXPECT_EQ(out.size(), 2u * 2 * target);
    for (int16_t sample : out) ASSERT_EQ(sample, 500);
}

TEST_F(aud_buffer_test, released_system_leaves_buffers_valid_but_unable_to_play)
{
    buffer_ptr buffer = make_dc_mono(44100, 4410, 100);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);
    commit();
    // Releases the system while the buffer is playing. This closes the output and stops the
    // buffer, but the buffer and listener handles can still be called.
    system.reset();
    EXPECT_FALSE(aud_capture_is_open(capture.get()));
    // The 9s show that a call answering AUD_UNINITIALISED still writes 0 to its output.
    uint32_t status = 9, play = 9;
    uint64_t read = 9;
    ASSERT_EQ(aud_buffer_get_status(buffer.get(), &status), AUD_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(aud_buffer_play(buffer.get(), 0), AUD_UNINITIALISED);
    EXPECT_EQ(aud_buffer_get_cursors(buffer.get(), &play, nullptr), AUD_UNINITIALISED);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(aud_buffer_get_frames_read(buffer.get(), &read), AUD_UNINITIALISED);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(aud_listener_commit(listener.get()), AUD_UNINITIALISED);
    // Its samples can still be written.
    void* region = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(aud_buffer_lock(buffer.get(), 0, 0, &region, &bytes, nullptr, nullptr, AUD_LOCK_ENTIRE_BUFFER), AUD_OK);
    EXPECT_EQ(bytes, 8820u);
    ASSERT_EQ(aud_buffer_unlock(buffer.get(), region, bytes, nullptr, 0), AUD_OK);
    // Stopping needs no output and succeeds, unlike playing.
    EXPECT_EQ(aud_buffer_stop(buffer.get()), AUD_OK);
}

}  // namespace
}  // namespace zelvo::aud_test
