// The sound front end over a recording test device: tables of frames and the device calls
// and log lines that follow.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/tonegen/tone_recipe.h"
#include "console_test_util.h"
#include "host/hw_device_table.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/snd_frontend.h"
#include "mm_test_support.h"
#include "soundbase/snd_shared.h"
#include "soundbase/sound_resource.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// Records every call the front end makes, by the sound's resource file name; voices and
// starts can be refused, and a voice sounds until the test finishes it.
class recording_device_t : public snd_device_t {
public:
    explicit recording_device_t(const char* device_name) { name = device_name; }

    bool detect() override { return is_present; }
    // The call is recorded even when it is refused, and the device becomes active only on success.
    bool init() override
    {
        calls.push_back("init");
        if (!init_answer) return false;
        state = STATE_ACTIVE;
        return true;
    }
    void shutdown() override
    {
        calls.push_back("shutdown");
        snd_device_t::shutdown();
    }
    // The base restart goes through the shutdown and init overrides, so one restart of a working
    // device records "restart", "shutdown", "init".
    bool restart() override
    {
        calls.push_back("restart");
        return snd_device_t::restart();
    }
    // A refusal is recorded too and uses up one count of refuse_contexts. The sound joins the
    // context list only when the voice is granted, so that list shows which voices are still held.
    bool create_context(sound_u* sound) override
    {
        calls.push_back("create " + of(sound));
        if (refuse_contexts > 0) {
            --refuse_contexts;
            return false;
        }
        context_list.append(sound);
        return true;
    }
    void release_context(sound_u* sound) override
    {
        calls.push_back("release " + of(sound));
        context_list.remove(sound);
    }
    // Refusing works as in create_context, with its own counter, so a test can grant the voice and
    // still refuse the start.
    bool play(sound_u* sound) override
    {
        calls.push_back("play " + of(sound));
        if (refuse_plays > 0) {
            --refuse_plays;
            return false;
        }
        playing_list.append(sound);
        return true;
    }
    bool stop(sound_u* sound) override
    {
        calls.push_back("stop " + of(sound));
        playing_list.remove(sound);
        return false;
    }
    // A voice counts as sounding until the test puts its sound into the finished set. No time
    // passes in this device, so nothing ends by itself.
    bool is_playing(sound_u* sound) override { return !finished.count(sound); }
    // Listener updates and commits are counted rather than recorded, which keeps the expected call
    // lists down to what happens to sounds and devices.
    void set_listener(const snd_listener_t*) override { ++listener_calls; }
    void update_attributes(sound_u* sound) override { calls.push_back("attributes " + of(sound)); }
    bool commit() override
    {
        ++commits;
        return true;
    }
    // The base method must still run: it is what clears the item's hardware flag, which the device
    // change test checks.
    void release_item(c_item_t* item) override
    {
        calls.push_back(std::string("release item ") + item->get_name());
        snd_device_t::release_item(item);
    }

    // Gives the file name after the last slash, so "/sound/tone.ogg" becomes "tone.ogg". A name
    // without a slash comes back whole, because npos + 1 is 0. A sound without a resource or item
    // gives "?".
    static std::string of(const sound_u* sound)
    {
        if (!sound->resource || !sound->resource->item) return "?";
        std::string name = sound->resource->item->get_name();
        return name.substr(name.rfind('/') + 1);
    }
    // The calls since the last take, then forgets them.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    bool is_present = true;
    bool init_answer = true;
    // Number of coming calls to refuse, not a switch: with 1 the next call fails and the one after
    // it succeeds.
    int refuse_contexts = 0;
    int refuse_plays = 0;
    int listener_calls = 0;
    int commits = 0;
    std::set<sound_u*> finished;
    std::vector<std::string> calls;
};

// Reports 50,331,648 bytes for all four figures, so the memory manager is set up the same way
// whatever machine runs the tests.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

typedef std::vector<std::string> calls_t;

// Runs the front end over two recording devices, "testsnd" chosen and "othersnd" as the
// alternative. A test sets up sounds, runs frames and compares the device calls that each frame
// returns.
class snd_frontend_test : public console_test {
protected:
    // The order matters: the memory source and the archive are in place before the "mm" process
    // starts, and both devices are in the table before the front end picks one by the name in
    // s_device.
    void SetUp() override
    {
        console_test::SetUp();
        ASSERT_TRUE(process_list_init());
        mm_set_mem_info_source(machine_of_48_mib);
        zip_writer_t zip;
        zip.add("sound/tone.ogg", ogg_encode_sine(1, 22050, 0.25));
        zip.add("sound/music.ogg", ogg_encode_sine(2, 44100, 0.25));
        zip.add("sound/near.ogg", ogg_encode_sine(1, 22050, 0.25, 880.0));
        // This entry exists but can't be decoded, which gives the tests a failure different from
        // that of a missing file.
        zip.add("sound/bad.ogg", "not a sound");
        folder_.write("data.qar", zip.finish());
        archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/data.qar").c_str(), "", true, 100);
        ASSERT_NE(archive_, nullptr);
        mm_proc_start();
        zxshared_startup();
        snd_shared_init(os_library_open_program());
        snd_register();
        hw_device_insert(&device);
        hw_device_insert(&other);
        cvar_get("s_device")->set("testsnd");
        ASSERT_TRUE(snd_init_devices());
        // Drops the calls made while the device was chosen, so a test's first list starts empty.
        device.take();
    }

    // The devices are members of the fixture, so they are shut down and taken out of the table
    // before they are destroyed. Garbage is collected once while the processes still run and again
    // after the libraries are down, and the archive stays mounted until nothing reads from it.
    void TearDown() override
    {
        snd_device_shutdown();
        hw_device_remove(&device);
        hw_device_remove(&other);
        snd_shutdown();
        cvar_unregister_variable(cvar_get("s_device"));
        unit_system_t::clean_garbage();
        process_terminate_all();
        process_run();
        snd_shared_shutdown();
        zxshared_shutdown();
        ufs_unmount(archive_);
        mm_set_mem_info_source(nullptr);
        unit_system_t::clean_garbage();
        console_test::TearDown();
    }

    // One frame of the front end, and the garbage collection that follows it.
    calls_t frame()
    {
        // The collection belongs to the frame because a finished one-shot is only counted as gone
        // after it. Taking the calls empties the record, so two frames never share a call.
        snd_update_state();
        unit_system_t::clean_garbage();
        return device.take();
    }

    recording_device_t device{"testsnd"};
    recording_device_t other{"othersnd"};
    temp_folder_t folder_;
    ufs_device_t* archive_ = nullptr;
};

TEST_F(snd_frontend_test, a_positional_sound_sounds_only_inside_its_maximum_distance)
{
    sound_u* far = _snd_create("/sound/tone.ogg", SOUND_POSITIONAL, -1);
    sound_u* near = _snd_create("/sound/near.ogg", SOUND_POSITIONAL, -1);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->length, 22050.0f);
    EXPECT_EQ(far->min_distance, 6.0f);
    EXPECT_EQ(far->max_distance, 666.0f);
    far->max_distance = near->max_distance = 10.0f;
    // With a maximum of 10 this sound sits exactly on the limit and stays silent, while the other
    // one at 9.999 is heard. The limit itself is therefore out of range.
    far->position[0] = 10.0f;
    near->position[1] = 9.999f;
    far->play();
    near->play();
    EXPECT_EQ(frame(), (calls_t{"create near.ogg", "attributes near.ogg", "play near.ogg"}));
    EXPECT_EQ(device.listener_calls, 1);
    EXPECT_EQ(device.commits, 1);
    // The listener moves: the near one is now out of range, the far one in.
    const float placement[7] = {10.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    const float velocity[3] = {0.0f, 0.0f, 0.0f};
    // Moves the listener to (10, 0, 0). The far sound is now at distance 0 and the near one at
    // about 14.1, beyond its maximum of 10.
    snd_listener(placement, velocity);
    // Moving the listener must mark positional sounds as changed, although their own positions
    // stayed the same.
    EXPECT_TRUE(near->state & SOUND_CHANGED);
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg", "attributes tone.ogg", "play tone.ogg", "stop near.ogg",
                                "release near.ogg"}));
    far->discard(far);
    near->discard(near);
    // Only the far sound still had a voice. The near one gave its voice back in the frame before,
    // so discarding it causes no device call.
    EXPECT_EQ(frame(), (calls_t{"stop tone.ogg", "release tone.ogg"}));
    EXPECT_EQ(snd_sound_count(), 0u);
}

TEST_F(snd_frontend_test, music_switches_off_and_on_while_effects_go_on)
{
    sound_u* music = _snd_create("/sound/music.ogg", SOUND_MUSIC, -1);
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    music->play();
    effect->play();
    // The rows build on each other and must run in this order. Switching music off takes its voice
    // away, a second frame with it off does nothing, and switching it on again makes a new voice
    // without another play(). The effect appears in the first row only, since the music switch
    // does not touch it.
    struct step_t {
        const char* music_enabled;
        calls_t calls;
    } steps[] = {
        {"1", {"create music.ogg", "attributes music.ogg", "play music.ogg", "create tone.ogg",
               "attributes tone.ogg", "play tone.ogg"}},
        {"0", {"stop music.ogg", "release music.ogg"}},
        {"0", {}},
        {"1", {"create music.ogg", "attributes music.ogg", "play music.ogg"}},
    };
    for (const step_t& step : steps) {
        cvar_get("s_music_enabled")->set(step.music_enabled);
        EXPECT_EQ(frame(), step.calls) << step.music_enabled;
    }
    EXPECT_TRUE(effect->state & SOUND_PLAYING);
    unit_base_t::discard(music);
    unit_base_t::discard(effect);
}

TEST_F(snd_frontend_test, a_sound_of_another_tag_is_muted_until_its_tag_is_current)
{
    // Tag 10 is current, so the sound with tag 20 starts muted, while a tag of -1 is heard under
    // any current tag.
    snd_set_current_tag(10);
    sound_u* menu = _snd_create("/sound/tone.ogg", 0, 20);
    sound_u* any = _snd_create("/sound/near.ogg", 0, -1);
    EXPECT_TRUE(menu->state & SOUND_MUTED);
    EXPECT_FALSE(any->state & SOUND_MUTED);
    // Playing a muted sound is remembered: it makes no device call now, but the voice is made as
    // soon as tag 20 becomes current, without a second play().
    menu->play();
    any->play();
    EXPECT_EQ(frame(), (calls_t{"create near.ogg", "attributes near.ogg", "play near.ogg"}));
    snd_set_current_tag(20);
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg", "attributes tone.ogg", "play tone.ogg"}));
    snd_set_current_tag(10);
    // The sound with tag -1 keeps its voice through both tag changes, so only the other one
    // appears here.
    EXPECT_EQ(frame(), (calls_t{"stop tone.ogg", "release tone.ogg"}));
    unit_base_t::discard(menu);
    unit_base_t::discard(any);
}

TEST_F(snd_frontend_test, a_one_shot_is_destroyed_after_the_update_in_which_it_stopped_unless_held)
{
    sound_u* shot = _snd_create_oneshot("/sound/tone.ogg", 0, -1);
    sound_u* held = _snd_create_oneshot("/sound/near.ogg", 0, -1);
    // This extra reference is what lets the sound outlive its one-shot role. It is given back at
    // the end of the test.
    held->add_ref();
    shot->play();
    held->play();
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg", "attributes tone.ogg", "play tone.ogg", "create near.ogg",
                                "attributes near.ogg", "play near.ogg"}));
    EXPECT_EQ(snd_oneshot_count(), 2u);
    // Both voices end; the device's handler notices.
    device.finished = {shot, held};
    // Marking the voices as finished changes nothing by itself. The handler has to run before the
    // next frame can stop them.
    device.handler();
    EXPECT_EQ(frame(), (calls_t{"stop tone.ogg", "release tone.ogg", "stop near.ogg", "release near.ogg"}));
    // The two counts differ on purpose: neither sound is a one-shot any more, but the held one
    // still exists as a sound.
    EXPECT_EQ(snd_oneshot_count(), 0u);
    EXPECT_EQ(snd_sound_count(), 1u);  // the held one lives on
    EXPECT_EQ(device.context_list.count(), 0u);
    held->release_ref();
    unit_system_t::clean_garbage();
    EXPECT_EQ(snd_sound_count(), 0u);
}

TEST_F(snd_frontend_test, volumes_are_clamped_and_non_numbers_refused)
{
    // The rows share the two volumes, so each expects what the earlier ones left. "1.7" is cut to
    // 1 and "-3" to 0, while a refused text such as "0.5junk" leaves the old value in place.
    struct case_t {
        const char* variable;
        const char* text;
        bool accepted;
        float music, sfx;
    } cases[] = {
        {"s_music_volume", "1.7", true, 1.0f, 1.0f},
        {"s_music_volume", "0.25", true, 0.25f, 1.0f},
        {"s_music_volume", "x", false, 0.25f, 1.0f},
        {"s_music_volume", "", false, 0.25f, 1.0f},
        {"s_sfx_volume", "-3", true, 0.25f, 0.0f},
        {"s_sfx_volume", "0.5junk", false, 0.25f, 0.0f},
    };
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    effect->play();
    frame();
    for (const case_t& c : cases) {
        // The flag is cleared before each write so that it shows what this row did. An accepted
        // value marks the effect as changed even when it is the music volume, and a refused one
        // does not.
        effect->state &= ~uint32_t(SOUND_CHANGED);
        EXPECT_EQ(cvar_get(c.variable)->set(c.text), c.accepted) << c.text;
        EXPECT_EQ(snd_get_music_volume(), c.music) << c.text;
        EXPECT_EQ(snd_get_sfx_volume(), c.sfx) << c.text;
        EXPECT_EQ((effect->state & SOUND_CHANGED) != 0, c.accepted) << c.text;
    }
    EXPECT_EQ(effect->get_volume(), 0.0f);
    // The last row cleared the flag and its text was refused, so this frame has nothing to send.
    // The silent effect also keeps its voice.
    EXPECT_EQ(frame(), calls_t{});
    cvar_get("s_sfx_volume")->set("0.5");
    EXPECT_EQ(effect->get_volume(), 0.5f);
    // A volume change on a sounding voice only updates its attributes and does not start it again.
    EXPECT_EQ(frame(), (calls_t{"attributes tone.ogg"}));
    unit_base_t::discard(effect);
}

TEST_F(snd_frontend_test, device_choice_restart_and_info)
{
    capture_log_t log;
    // An undetected device is never chosen.
    other.is_present = false;
    hw_device_remove(&other);
    hw_device_insert(&other);
    // Device names match without regard to case, as "TestSnd" shows further down, so this choice
    // fails because the device is absent and not because of its spelling.
    cvar_get("s_device")->set("OTHERSND");
    EXPECT_FALSE(snd_restart());
    EXPECT_TRUE(log.contains("[snd] select device = NULL"));
    EXPECT_EQ(snd_device_current(), nullptr);
    // The old device is shut down even though no other one could take its place.
    EXPECT_EQ(device.take(), (calls_t{"shutdown"}));
    // Back to the test device, then a restart with the name unchanged restarts it.
    cvar_get("s_device")->set("TestSnd");
    EXPECT_TRUE(snd_restart());
    EXPECT_TRUE(log.contains("[snd] select device (testsnd)"));
    // No device was current, so this is a fresh choice with "init" alone, and it is logged as one.
    EXPECT_EQ(device.take(), (calls_t{"init"}));
    log.clear();
    EXPECT_TRUE(snd_restart());
    // The device is already current, so its own restart is used, and the choice is not logged
    // again.
    EXPECT_EQ(device.take(), (calls_t{"restart", "shutdown", "init"}));
    EXPECT_FALSE(log.contains("select device"));
    EXPECT_EQ(snd_device_current(), &device);
    // A failed restart forgets the device.
    device.init_answer = false;
    EXPECT_FALSE(snd_restart());
    // After a failed init the front end holds no device at all rather than an inactive one, so it
    // has to be initialised anew below.
    EXPECT_EQ(snd_device_current(), nullptr);
    device.init_answer = true;
    EXPECT_TRUE(snd_init_devices());
    // The absent device is still counted and can still be fetched by its index. Indexes start at
    // 0, so 2 is already past the end and gives null with a log line.
    EXPECT_EQ(snd_device_count(), 2);
    EXPECT_TRUE(log.contains("[snd] device count : 2"));
    EXPECT_EQ(snd_device_get(1), &other);
    EXPECT_EQ(snd_device_get(2), nullptr);
    EXPECT_TRUE(log.contains("[snd] get device = NULL"));
    log.clear();
    EXPECT_EQ(snd_device_info(nullptr), -2);
    EXPECT_TRUE(log.contains("testsnd"));
}

TEST_F(snd_frontend_test, a_refused_voice_is_logged_and_asked_for_again)
{
    capture_log_t log;
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    effect->play();
    device.refuse_contexts = 1;
    // Without a voice the frame goes no further for this sound: no attributes are sent and no
    // start is tried.
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg"}));
    EXPECT_TRUE(log.contains("[snd] failed to create context for /sound/tone.ogg", message_t::TYPE_ERROR));
    EXPECT_FALSE(effect->state & SOUND_HAS_CONTEXT);
    // The sound still wants to play, so the next frame asks again without a new play(). The
    // refusal count is used up and the voice is granted.
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg", "attributes tone.ogg", "play tone.ogg"}));
    unit_base_t::discard(effect);
}

TEST_F(snd_frontend_test, a_voice_that_would_not_start_is_released)
{
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    effect->play();
    device.refuse_plays = 1;
    // The voice was granted before the start failed, so it is given back in the same frame. There
    // is no "stop", because the sound never started.
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg", "attributes tone.ogg", "play tone.ogg", "release tone.ogg"}));
    EXPECT_FALSE(effect->state & SOUND_HAS_CONTEXT);
    EXPECT_EQ(device.context_list.count(), 0u);
    EXPECT_EQ(frame(), (calls_t{"create tone.ogg", "attributes tone.ogg", "play tone.ogg"}));
    // Exactly one voice is held after the second try, so the failed one has left nothing behind.
    EXPECT_EQ(device.context_list.count(), 1u);
    unit_base_t::discard(effect);
}

TEST_F(snd_frontend_test, choosing_another_device_first_stops_every_sound_and_releases_device_copies)
{
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    effect->play();
    frame();
    c_item_t* item = effect->resource->item;
    // The recording device makes no copies of its own, so the flag is set by hand to give the
    // change something to release.
    item->flags |= C_ITEM_HW_VALID;  // the device keeps a copy in the item
    EXPECT_TRUE(snd_device_select(&other));
    // The order is part of the check: the voice goes first, then the item's copy, and the device
    // is shut down last, while nothing of it is in use.
    EXPECT_EQ(device.take(), (calls_t{"stop tone.ogg", "release tone.ogg", "release item /sound/tone.ogg",
                                      "shutdown"}));
    EXPECT_EQ(device.context_list.count(), 0u);
    EXPECT_FALSE(item->flags & C_ITEM_HW_VALID);
    EXPECT_EQ(sound_resource_u::get_current_device(), &other);
    // A copy on the new device goes when the resources hear of a change.
    item->flags |= C_ITEM_HW_VALID;
    // Here only the resources are told of another device, without a selection by the front end.
    // The device that was current is the one asked to release the copy.
    sound_resource_u::set_current_device(&device);
    EXPECT_EQ(other.take(), (calls_t{"init", "release item /sound/tone.ogg"}));
    // Puts the resources back on the device that the front end has selected, so both agree again
    // before the fixture is taken down.
    sound_resource_u::set_current_device(&other);
    unit_base_t::discard(effect);
}

TEST_F(snd_frontend_test, missing_resources_and_leftover_sounds_are_reported)
{
    capture_log_t log;
    sound_u* missing = _snd_create("/sound/none.ogg", 0, -1);
    ASSERT_NE(missing, nullptr);
    // Creating a sound whose file is missing still gives a unit, only without a resource, so
    // callers must check the resource and not just the unit.
    EXPECT_EQ(missing->resource, nullptr);
    EXPECT_TRUE(log.contains("Failed to load /sound/none.ogg.", message_t::TYPE_ERROR));
    sound_u* bad = _snd_create("/sound/bad.ogg", 0, -1);
    EXPECT_EQ(bad->resource, nullptr);
    EXPECT_TRUE(log.contains("[snd] '/sound/bad.ogg': ", message_t::TYPE_ERROR));
    sound_u* shot = _snd_create_oneshot("/sound/tone.ogg", 0, -1);
    (void)shot;
    // Forgets the two load errors above, so the count below covers snd_finish alone.
    log.clear();
    snd_finish();
    // Three sounds are left, but only the two ordinary ones are reported. The one-shot belongs to
    // the front end, which drops it itself.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_TRUE(log.contains("undestroyed sound unit in snd_finish - BUG!"));
    EXPECT_EQ(snd_oneshot_count(), 0u);
    unit_system_t::clean_garbage();
    // The reported sounds are not destroyed by snd_finish and remain their owner's to discard.
    EXPECT_EQ(snd_sound_count(), 2u);
    unit_base_t::discard(missing);
    unit_base_t::discard(bad);
    EXPECT_EQ(snd_sound_count(), 0u);
}

TEST_F(snd_frontend_test, the_listener_factors_and_switches_read_back)
{
    EXPECT_EQ(snd_get_listener().rolloff_factor, 1.0f);
    snd_rolloff_factor(0.25f);
    snd_distance_factor(2.0f);
    EXPECT_EQ(snd_get_listener().rolloff_factor, 0.25f);
    EXPECT_EQ(snd_get_listener().distance_factor, 2.0f);
    // Setting two of the factors must leave the third at its default.
    EXPECT_EQ(snd_get_listener().doppler_factor, 1.0f);
    EXPECT_EQ(snd_get_length(), 0.0f);
    EXPECT_TRUE(snd_is_accelerated());
    EXPECT_FALSE(snd_is_stereo_reversed());
    cvar_get("s_acceleration")->set("0");
    cvar_get("s_reverse_stereo")->set("1");
    EXPECT_FALSE(snd_is_accelerated());
    EXPECT_TRUE(snd_is_stereo_reversed());
    // The new defaults apply to sounds created from here on, in place of the 6 and 666 seen in the
    // distance test.
    snd_def_mm_distances(2.0f, 50.0f);
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    EXPECT_EQ(effect->min_distance, 2.0f);
    EXPECT_EQ(effect->max_distance, 50.0f);
    EXPECT_EQ(effect->gain, 1.0f);
    EXPECT_EQ(effect->pitch, 1.0f);
    // Compares the whole state, so a new sound must be marked as changed and carry no other flag,
    // neither playing nor muted nor holding a voice.
    EXPECT_EQ(effect->state, uint32_t(SOUND_CHANGED));
    unit_base_t::discard(effect);
}

TEST_F(snd_frontend_test, a_resource_streams_from_its_own_copy_resident_or_not)
{
    sound_u* effect = _snd_create("/sound/tone.ogg", 0, -1);
    sound_resource_u* resource = effect->resource;
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->channels, 1u);
    EXPECT_EQ(resource->rate, 22050u);
    EXPECT_EQ(resource->bits, 16u);
    // A quarter of a second at 22050 Hz is 5512 whole samples, and at 2 bytes each that makes
    // 11024 bytes.
    EXPECT_EQ(resource->data_size, 22050u / 4 * 2);
    EXPECT_EQ(resource->item->hw_type, SND_HW_TYPE);
    std::vector<unsigned char> resident(resource->data_size), from_file(resource->data_size);
    snd_stream_t* stream = resource->open_stream(0);
    ASSERT_NE(stream, nullptr);
    // The item's data may go while the stream lives.
    resource->unload_memory();
    EXPECT_FALSE(resource->item->is_resident());
    // Filled only after the item's data is gone, which would fail or give other bytes if the
    // stream still read from the item.
    stream->fill(resident.data(), resident.size());
    resource->close_stream(stream);
    // Opened while the item holds no data, so the sound has to come from the file again. The
    // buffer is exactly one pass long, so looping does not change the bytes compared.
    stream = resource->open_stream(sound_resource_u::STREAM_LOOP);
    ASSERT_NE(stream, nullptr);
    stream->fill(from_file.data(), from_file.size());
    EXPECT_EQ(resident, from_file);
    resource->close_stream(stream);
    unit_base_t::discard(effect);
}

}  // namespace
}  // namespace zelvo
