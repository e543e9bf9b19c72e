// Voices: the static buffer a resource's sounds share, refused voices, sounds without a
// voice, the guard's locks per voice and lost buffers.
#include <cstring>

#include "dsoundout_fixture.h"
#include "host/snd_frontend.h"
#include "soundbase/sound_resource.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/files/ufs.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// Each test starts with the plug-in loaded and the device selected. `base_locks` is the guard's
// count at that point, before a test creates its sounds, so the tests compare against this
// baseline instead of a fixed number.
class dsoundout_voice_test : public dsoundout_test {
protected:
    void SetUp() override
    {
        dsoundout_test::SetUp();
        load();
        ASSERT_TRUE(select());
        base_locks = guard_locks();
    }

    // Plays the sound and runs one frame, after which a voice is either there or refused. A
    // refused sound is still returned, so the caller has to look at `hw_context`.
    sound_u* start(const char* name, unsigned flags = 0)
    {
        sound_u* sound = _snd_create(name, flags, -1);
        if (sound) sound->play();
        frame();
        return sound;
    }

    // Whether the static buffer holds the resource's decoded samples.
    static bool holds_decoded(ds_buffer_t* buffer, const char* name)
    {
        void* region = nullptr;
        uint32_t bytes = 0;
        // With the entire-buffer flag the size argument of 0 does not limit the lock; the length
        // comes back in `bytes`. No second region is asked for, because a lock from offset 0 over
        // the whole buffer does not wrap.
        if (aud_buffer_lock(buffer->buffer, 0, 0, &region, &bytes, nullptr, nullptr, AUD_LOCK_ENTIRE_BUFFER) != AUD_OK)
            return false;
        // Two bytes make one 16-bit sample: a buffer of 44100 bytes is compared with the first
        // 22050 decoded samples.
        const std::vector<int16_t> expected = decoded(name, bytes / 2);
        const bool is_equal = std::memcmp(region, expected.data(), bytes) == 0;
        // The region was only read, so the unlock reports 0 bytes written.
        aud_buffer_unlock(buffer->buffer, region, 0, nullptr, 0);
        return is_equal;
    }

    int base_locks = 0;
};

TEST_F(dsoundout_voice_test, sounds_of_a_resource_duplicate_its_static_buffer_until_the_item_lets_it_go)
{
    sound_u* first = start("/sound/tone.ogg");
    ASSERT_NE(first->hw_context, nullptr);
    // The item belongs to the resource, not to one sound, which is why the static buffer kept in
    // it can serve every sound of that resource.
    c_item_t* item = first->resource->item;
    EXPECT_TRUE(item->flags & C_ITEM_HW_VALID);
    ds_buffer_t* shared = static_cast<ds_buffer_t*>(item->hw_data);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(holds_decoded(shared, "/sound/tone.ogg"));
    EXPECT_EQ(shared->size, first->resource->data_size);
    // One voice adds two locks, and the second voice below brings the count to four. The shared
    // buffer in the item therefore adds none of its own; otherwise the first step would be larger
    // than the second.
    EXPECT_EQ(guard_locks(), base_locks + 2);

    // The second sound duplicates the buffer kept in the item: no new buffer, no new fill.
    sound_u* second = start("/sound/tone.ogg");
    ASSERT_NE(second->hw_context, nullptr);
    EXPECT_NE(second->hw_context, first->hw_context);
    EXPECT_EQ(item->hw_data, shared);
    EXPECT_EQ(guard_locks(), base_locks + 4);
    EXPECT_EQ(device->context_list.count(), 2u);

    // The item lets go of its copy; the duplicates play on.
    device->release_item(item);
    EXPECT_FALSE(item->flags & C_ITEM_HW_VALID);
    EXPECT_EQ(item->hw_data, nullptr);
    frame();
    // Duplicated DirectSound buffers share sample memory that lives until the last of them is
    // released, so dropping the item's buffer does not silence the voices made from it.
    EXPECT_TRUE(device->is_playing(first));
    EXPECT_TRUE(device->is_playing(second));

    // The next sound makes and fills a static buffer again.
    sound_u* third = start("/sound/tone.ogg");
    ASSERT_NE(third->hw_context, nullptr);
    EXPECT_TRUE(item->flags & C_ITEM_HW_VALID);
    ASSERT_NE(item->hw_data, nullptr);
    EXPECT_TRUE(holds_decoded(static_cast<ds_buffer_t*>(item->hw_data), "/sound/tone.ogg"));

    for (sound_u* sound : {first, second, third}) unit_base_t::discard(sound);
    frame();
    EXPECT_EQ(device->context_list.count(), 0u);
    // The count returns to the baseline although the item was not told to release its new buffer,
    // which again shows that locks follow voices.
    EXPECT_EQ(guard_locks(), base_locks);
}

TEST_F(dsoundout_voice_test, a_positional_stereo_sound_gets_no_voice_and_takes_no_lock)
{
    const struct {
        unsigned flags;
        // The full list of error messages in order, compared for equality, so one extra error
        // fails the case too. The sizes follow from the format: 0.25 s at 22050 Hz is 5512 whole
        // frames, times 4 bytes for 16-bit stereo is 22048, and the stream's buffer of one second
        // is 22050 * 4 = 88200.
        std::vector<std::string> errors;
    } cases[] = {
        {SOUND_POSITIONAL,
         {"[dsoundout] error creating sound buffer - stereo 3D sounds not supported!",
          "[dsoundout] create buffer failed (size: 22048)", "[snd] failed to create context for /sound/stereo.ogg"}},
        {SOUND_POSITIONAL | SOUND_STREAMED,
         {"[dsoundout] error creating sound buffer - stereo 3D sounds not supported!",
          "[dsoundout] create source failed (size: 88200)", "[dsoundout] create sound source failed",
          "[snd] failed to create context for /sound/stereo.ogg"}},
    };
    for (const auto& c : cases) {
        // Cleared per case, so that the errors collected below are those of this sound alone.
        log.clear();
        sound_u* sound = start("/sound/stereo.ogg", c.flags);
        std::vector<std::string> errors;
        for (const capture_log_t::entry_t& entry : log.entries)
            if (entry.type == message_t::TYPE_ERROR) errors.push_back(entry.text);
        EXPECT_EQ(errors, c.errors) << c.flags;
        EXPECT_EQ(sound->hw_context, nullptr);
        EXPECT_EQ(sound->stream, nullptr);
        EXPECT_FALSE(sound->resource->item->flags & C_ITEM_HW_VALID);
        EXPECT_EQ(device->context_list.count(), 0u);
        EXPECT_EQ(guard_locks(), base_locks);
        unit_base_t::discard(sound);
        frame();
    }
    // Not positional, it plays.
    sound_u* flat = start("/sound/stereo.ogg");
    // The same resource that was refused twice as a positional sound now gets a voice, so the
    // refusals left nothing behind that blocks it.
    EXPECT_TRUE(device->is_playing(flat));
    unit_base_t::discard(flat);
}

TEST_F(dsoundout_voice_test, a_sound_without_a_voice_is_left_alone)
{
    // Created but not played, and no frame has run, so the sound has a resource and no voice.
    sound_u* idle = _snd_create("/sound/tone.ogg", SOUND_STREAMED, -1);
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(device->play(idle));
    EXPECT_FALSE(device->stop(idle));
    EXPECT_FALSE(device->is_playing(idle));
    device->update_attributes(idle);
    device->release_context(idle);
    EXPECT_EQ(guard_locks(), base_locks);
    EXPECT_EQ(device->playing_list.count(), 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    // Comes after the check for zero errors because, unlike the calls above, this one logs an
    // error for a sound without a voice.
    EXPECT_FALSE(device->update_stream(idle));
    EXPECT_TRUE(log.contains("[dsoundout] sound source with no hw_context in the stream list", message_t::TYPE_ERROR));
    // A sound without a resource gets no voice either.
    log.clear();
    // The front end still hands out a sound object for a name it can not find; only the resource
    // is null, and the refusal shows when it is played.
    sound_u* missing = start("/sound/missing.ogg");
    EXPECT_TRUE(log.contains("[dsoundout] NULL sound resource", message_t::TYPE_ERROR));
    EXPECT_EQ(missing->hw_context, nullptr);
    EXPECT_EQ(guard_locks(), base_locks);
    unit_base_t::discard(idle);
    unit_base_t::discard(missing);
}

TEST_F(dsoundout_voice_test, a_sound_whose_data_cannot_be_had_gets_no_voice)
{
    sound_u* streamed = _snd_create("/sound/tone.ogg", SOUND_STREAMED, -1);
    sound_u* plain = _snd_create("/sound/long.ogg", 0, -1);
    ASSERT_NE(streamed->resource, nullptr);
    ASSERT_NE(plain->resource, nullptr);
    // The data leaves the pool and the archive goes: no stream can be opened.
    for (sound_u* sound : {streamed, plain}) {
        // The sounds keep their resource and item, and only the data goes. Playing must then fetch
        // the data again, which the unmounted archive makes impossible.
        c_item_t* item = sound->resource->item;
        item->lru_leave();
        item->server->free_item_data(item);
    }
    ufs_unmount(archive_);
    // The device was just unmounted, so the fixture must not keep the pointer.
    archive_ = nullptr;
    log.clear();
    streamed->play();
    plain->play();
    frame();
    EXPECT_TRUE(log.contains("[snd] failed to create context for /sound/tone.ogg"));
    EXPECT_TRUE(log.contains("[snd] failed to create context for /sound/long.ogg"));
    for (sound_u* sound : {streamed, plain}) {
        EXPECT_EQ(sound->hw_context, nullptr);
        EXPECT_EQ(sound->stream, nullptr);
        EXPECT_FALSE(sound->resource->item->flags & C_ITEM_HW_VALID);
        EXPECT_EQ(sound->resource->item->hw_data, nullptr);
    }
    EXPECT_EQ(device->context_list.count(), 0u);
    EXPECT_EQ(guard_locks(), base_locks);
    unit_base_t::discard(streamed);
    unit_base_t::discard(plain);
}

TEST_F(dsoundout_voice_test, stop_answers_false_and_unlists_the_sound)
{
    sound_u* sound = start("/sound/long.ogg", SOUND_STREAMED);
    ASSERT_TRUE(device->is_playing(sound));
    // One second of 22050 Hz 16-bit mono, filled whole at creation from the stream's start.
    ds_source_t* voice = static_cast<ds_source_t*>(sound->hw_context);
    // 22050 samples of 2 bytes are 44100. The whole sound of 3 s would need 132300 bytes, so the
    // buffer holds only its first second.
    EXPECT_EQ(voice->size, 44100u);
    // Filling all 44100 bytes brings the write position round to the start again.
    EXPECT_EQ(voice->write_position, 0u);
    EXPECT_TRUE(holds_decoded(voice, "/sound/long.ogg"));
    EXPECT_NE(sound->stream, nullptr);
    EXPECT_EQ(device->stream_list.count(), 1u);
    // False is the answer even though the sound was playing and does stop; the return value does
    // not tell success. The list counts below show the effect.
    EXPECT_FALSE(device->stop(sound));
    EXPECT_FALSE(device->is_playing(sound));
    EXPECT_EQ(device->playing_list.count(), 0u);
    EXPECT_EQ(device->stream_list.count(), 0u);
    EXPECT_FALSE(device->stop(sound));  // stopped already
    unit_base_t::discard(sound);
    frame();
    EXPECT_EQ(guard_locks(), base_locks);
}

TEST_F(dsoundout_voice_test, a_lost_voice_is_restored_refilled_and_played)
{
    // Runs once with a static voice and once with a streamed one, as each has its own way to be
    // refilled.
    for (unsigned flags : {0u, unsigned(SOUND_STREAMED)}) {
        sound_u* sound = start("/sound/long.ogg", flags);
        ds_source_t* voice = static_cast<ds_source_t*>(sound->hw_context);
        ASSERT_NE(voice, nullptr);
        // A lost DirectSound buffer has to be restored and its contents written again before it
        // can play. The sound is then stopped, so that `play` meets the loss when it starts the
        // voice anew.
        ASSERT_EQ(aud_buffer_mark_lost(voice->buffer), AUD_OK);
        device->stop(sound);
        log.clear();
        EXPECT_TRUE(device->play(sound)) << flags;
        EXPECT_FALSE(voice->lost);
        EXPECT_TRUE(device->is_playing(sound));
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << flags;
        // Only the static voice is compared with the start of the decoded sound; for the stream,
        // playing on without an error is what is checked.
        if (flags == 0) {
            EXPECT_TRUE(holds_decoded(voice, "/sound/long.ogg"));
        }
        unit_base_t::discard(sound);
        frame();
    }
    EXPECT_EQ(guard_locks(), base_locks);
}

}  // namespace
}  // namespace zelvo
