// The player's truck's sounds: the engine sounds' volume and frequency maps, the starter's
// and the stop's fades, the motor brake's swap, the two sound sets, and the crash, scratch,
// horn and air-brake events, with the sample truck's sound sets made as bare sound units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/management/game_ctrl_unit.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "game_actor_sim.h"
#include "soundbase/sound_unit.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

// Kept outside the fixture because the engine table takes a plain function, which has no fixture
// to write to. Each entry holds one reference, released in TearDown.
std::vector<sound_u*> made_sounds;

// Stands in the engine table in place of the real sound creation. It ignores the name, so no sound
// file is needed, and keeps the creation flags as the starting state.
sound_u* bare_sound(const string&, unsigned flags, int)
{
    sound_u* sound = static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
    sound->state = flags;
    sound->add_ref();  // the test's own look at it
    made_sounds.push_back(sound);
    return sound;
}

// Reads the request flag, not actual playback, so the checks need no audio output. A null sound
// counts as not playing.
bool is_playing(const sound_u* sound) { return sound && (sound->state & SOUND_REQUESTED); }

// The entry must be a non-null sound_data_u, since the cast is not checked at run time. The sound
// it returns may be null, which is_playing accepts.
sound_u* sound_of(const unit_base_t* entry) { return static_cast<const sound_data_u*>(entry)->get_sound(); }

class game_actor_sounds : public game_actor_sim {
protected:
    void SetUp() override
    {
        game_actor_sim::SetUp();
        if (HasFatalFailure()) return;
        // The hook goes in before a test makes its truck, because the sample sets' sounds are
        // created together with the truck.
        saved_create_ = engine_api_table._snd_create;
        engine_api_table._snd_create = bare_sound;
    }
    void TearDown() override
    {
        engine_api_table._snd_create = saved_create_;
        game_actor_sim::TearDown();
        // The test's references go after the base world has been torn down, so a sound stays
        // readable for as long as the truck could use it. Garbage is collected last, once these
        // references are gone.
        for (sound_u* sound : made_sounds) unit_base_t::release_link(sound);
        made_sounds.clear();
        unit_system_t::clean_garbage();
    }

    // A started truck, its engine running and every fade over.
    game_actor_u* running_truck()
    {
        // The 2.5 s of frames outlast the starter's fade, so tests that begin here see sounds
        // starting or stopping only through their own actions. The engine_on flag is checked after
        // those frames, not straight after set_engine.
        game_actor_u* truck = started_actor();
        truck->set_engine(true);
        frames(truck, 2.5f);
        EXPECT_TRUE(truck->engine_on);
        return truck;
    }
    // Frames of the per-frame order without physics (the vehicle keeps the state a test
    // gives it).
    void frames(game_actor_u* truck, float seconds)
    {
        // Neither the input step nor the physics runs here, unlike in drive, so a speed or
        // cooldown set by hand is not disturbed by a moving vehicle.
        for (int i = 0; i < int(seconds / dt + 0.5f); ++i) truck->update_frame(dt);
    }
    // The set a started truck uses until the cab camera selects the inside one. Its entries are
    // shared with the truck, not copied, so checks on them see what the truck plays.
    sound_group_data_u* outside(game_actor_u* truck)
    {
        return static_cast<sound_group_data_u*>(truck->get_truck_data()->sdata_ext);
    }

private:
    decltype(engine_api_table._snd_create) saved_create_ = nullptr;
};

// A group of the five engine entries: idle up to 1000, tick 500 to 1500 over 0.5 to 1.5,
// high 1000 to 2000 over 1 to 2, low 0 to 2000 over 0.8 to 1.2, the motor brake 0 to 1000
// over 0.6 to 1.0.
const char* const ENGINE_GROUP =
    "KviNunit{\n"
    "sound_group_data : tg.g {\n idle: .tg_idle\n tick: .tg_tick\n low_freq: .tg_low\n high_freq: .tg_high\n"
    " motor_brake: .tg_mb\n}\n"
    "sound_engine_data : .tg_idle { max_rpm: 1000 }\n"
    "sound_engine_data : .tg_tick { min_rpm: 500\n max_rpm: 1500\n min_frequency: 0.5\n max_frequency: 1.5 }\n"
    "sound_engine_data : .tg_high { min_rpm: 1000\n max_rpm: 2000\n min_frequency: 1\n max_frequency: 2 }\n"
    "sound_engine_data : .tg_low { min_rpm: 0\n max_rpm: 2000\n min_frequency: 0.8\n max_frequency: 1.2 }\n"
    "sound_engine_data : .tg_mb { min_rpm: 0\n max_rpm: 1000\n min_frequency: 0.6\n max_frequency: 1.0 }\n"
    "}\n";

TEST_F(game_actor_sounds, engine_sounds_map_needle_and_throttle_to_volume_and_frequency)
{
    auto* group = dynamic_cast<sound_group_data_u*>(load(ENGINE_GROUP));
    ASSERT_NE(group, nullptr);
    // Each row gives the needle n, the throttle s and the expected mix at a full volume of 0.5.
    // Frequencies run linearly over an entry's rpm span: at n 1000 the tick is halfway through 500
    // to 1500, so its frequency is 0.5 + 0.5 x 1 = 1.0. The idle fades out towards its max_rpm: at
    // n 500 it is 0.5 x (1 - 500 / 1000) = 0.25. With the motor brake on, the low values come from
    // that entry: n 1500 is past its 1000 and stays at 1.0, where low_freq would give 1.1.
    struct row_t {
        float n, s;
        bool motor_brake;
        game_actor_engine_mix_t mix;
    } rows[] = {
        {0, 0, false, {0.5f, 0, 0.5f, 0, 1, 0.5f, 0.8f}},
        {1000, 0.5f, false, {0, 0.325f, 1.0f, 0.125f, 1, 0.5f, 1.0f}},
        {1500, 0, true, {0, 0.5f, 1.5f, 0.325f, 1.5f, 0.5f, 1.0f}},
        {2000, 1, true, {0, 0.5f, 1.5f, 0.5f, 2, 0.5f, 1.0f}},
        {500, 0, false, {0.25f, 0, 0.5f, 0, 1, 0.5f, 0.9f}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << "n " << row.n << " s " << row.s << " motor brake " << row.motor_brake);
        const game_actor_engine_mix_t mix = game_actor_engine_mix(*group, row.motor_brake, row.n, row.s, 0.5f);
        EXPECT_FLOAT_EQ(mix.idle_volume, row.mix.idle_volume);
        EXPECT_FLOAT_EQ(mix.tick_volume, row.mix.tick_volume);
        EXPECT_FLOAT_EQ(mix.tick_frequency, row.mix.tick_frequency);
        EXPECT_FLOAT_EQ(mix.high_volume, row.mix.high_volume);
        EXPECT_FLOAT_EQ(mix.high_frequency, row.mix.high_frequency);
        EXPECT_FLOAT_EQ(mix.low_volume, row.mix.low_volume);
        EXPECT_FLOAT_EQ(mix.low_frequency, row.mix.low_frequency);
    }

    // Empty spans map to t = 0 and the idle to V rather than dividing by zero.
    auto* tick = static_cast<sound_engine_data_u*>(group->tick);
    auto* idle = static_cast<sound_engine_data_u*>(group->idle);
    // The needle at 1200 lies above the emptied span, so a result taken from the upper end would
    // show as a frequency of 1.5 instead of 0.5.
    tick->min_rpm = tick->max_rpm = 1000.0f;
    idle->max_rpm = 0.0f;
    const game_actor_engine_mix_t mix = game_actor_engine_mix(*group, false, 1200.0f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(mix.tick_volume, 0.0f);
    EXPECT_FLOAT_EQ(mix.tick_frequency, 0.5f);
    EXPECT_FLOAT_EQ(mix.idle_volume, 0.5f);
}

TEST_F(game_actor_sounds, the_smooth_throttle_rises_only_with_the_clutch_closed_and_falls_faster)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    vehicle->throttle = 1.0f;
    vehicle->clutch = 0.05f;
    // Set by hand because no frame runs in this test. Each call to get_smooth_throttle moves the
    // stored value by one step of frame_dt, so calling it twice in a frame would move it twice.
    // The rise here is 1.7 x 0.1 = 0.17 a call, and a clutch of 0.05 still counts as closed.
    truck->frame_dt = 0.1f;
    truck->smooth_throttle = 0.0f;
    EXPECT_NEAR(truck->get_smooth_throttle(), 0.17f, 1e-5f);
    EXPECT_NEAR(truck->get_smooth_throttle(), 0.34f, 1e-5f);
    // The falling step would give 0.34 - 0.18 = 0.16, but the value may not end below the
    // throttle, so it jumps straight to 1.0.
    vehicle->clutch = 0.5f;  // an open clutch lets it fall towards the throttle: not below it
    EXPECT_NEAR(truck->get_smooth_throttle(), 1.0f, 1e-5f);
    vehicle->throttle = 0.0f;
    EXPECT_NEAR(truck->get_smooth_throttle(), 0.82f, 1e-5f);
    vehicle->clutch = 0.0f;
    EXPECT_NEAR(truck->get_smooth_throttle(), 0.64f, 1e-5f) << "above the throttle it falls at 1.8";
}

TEST_F(game_actor_sounds, the_starter_fades_the_engine_in_and_the_stop_fades_it_out_then_silences_every_sound)
{
    game_actor_u* truck = started_actor();
    sound_group_data_u* set = outside(truck);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(sound_of(set->idle), nullptr) << "the sample sets' sounds are made when the truck is";
    // The engine sounds are requested at once, together with the starter, but stay at zero gain.
    // Only the following frames raise them.
    truck->set_engine(true);
    EXPECT_EQ(truck->get_sound_set(), set);
    EXPECT_TRUE(is_playing(sound_of(set->start)));
    EXPECT_FLOAT_EQ(sound_of(set->start)->gain, 0.5f);
    for (unit_base_t* entry : {set->idle, set->tick, set->low_freq, set->high_freq})
        EXPECT_TRUE(is_playing(sound_of(entry)));
    truck->update_frame(dt);
    for (unit_base_t* entry : {set->idle, set->tick, set->low_freq, set->high_freq})
        EXPECT_FLOAT_EQ(sound_of(entry)->gain, 0.0f) << "(1 - 1) x V x 0.75";
    for (int i = 0; i < 14; ++i) truck->update_frame(dt);
    // A frame sets the gains from the current fade and only then lowers it. With dt at 1/30 s, 15
    // frames bring the fade to 0.5, so the sixteenth sets 0.5 x 0.5 x 0.75 = 0.1875.
    const float f = 1.0f - 15 * dt;  // the fade before the sixteenth frame
    truck->update_frame(dt);
    EXPECT_NEAR(sound_of(set->idle)->gain, (1.0f - f) * 0.5f * 0.75f, 1e-4f);
    EXPECT_NEAR(sound_of(set->high_freq)->gain, (1.0f - f) * 0.5f * 0.75f, 1e-4f);

    frames(truck, 2.0f);
    ASSERT_TRUE(truck->engine_on);
    // The flag drops at once while the sounds fade over the next second. The first frame still
    // uses a full fade, giving 0.375, and the second uses 1 - 1/30, giving 0.3625.
    truck->set_engine(false);
    EXPECT_TRUE(is_playing(sound_of(set->stop)));
    EXPECT_FALSE(truck->engine_on);
    truck->update_frame(dt);
    EXPECT_NEAR(sound_of(set->tick)->gain, 0.5f * 0.75f, 1e-5f) << "V x 1 x 0.75";
    truck->update_frame(dt);
    EXPECT_NEAR(sound_of(set->tick)->gain, 0.5f * (1.0f - dt) * 0.75f, 1e-5f);
    frames(truck, 1.0f);
    // The fade's end stops the whole set, including the starter, stop and horn sounds that the
    // fade itself does not scale.
    for (unit_base_t* entry : {set->idle, set->tick, set->low_freq, set->high_freq, set->motor_brake, set->start,
                               set->stop, set->horn})
        EXPECT_FALSE(is_playing(sound_of(entry)));
    // Off again: an engine that is already off stays silent.
    truck->set_engine(false);
    EXPECT_FALSE(is_playing(sound_of(set->stop)));
}

TEST_F(game_actor_sounds, the_motor_brake_swaps_the_low_sound_and_the_camera_swaps_the_sets)
{
    game_actor_u* truck = running_truck();
    sound_group_data_u* set = outside(truck);
    // The low sound and the motor brake's are alternatives in the outside set: one stops as the
    // other starts. The swap happens inside the call, with no frame needed in between.
    truck->set_motor_brake_sound(true);
    EXPECT_FALSE(is_playing(sound_of(set->low_freq)));
    EXPECT_TRUE(is_playing(sound_of(set->motor_brake)));
    truck->set_motor_brake_sound(false);
    EXPECT_TRUE(is_playing(sound_of(set->low_freq)));
    EXPECT_FALSE(is_playing(sound_of(set->motor_brake)));

    sound_group_data_u* inside = static_cast<sound_group_data_u*>(truck->get_truck_data()->sdata_int);
    ASSERT_NE(inside, nullptr);
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    EXPECT_EQ(truck->get_sound_set(), inside);
    for (unit_base_t* entry : {set->idle, set->tick, set->low_freq, set->high_freq})
        EXPECT_FALSE(is_playing(sound_of(entry))) << "the outside set stops";
    // The new set starts with all five loops at zero gain, the motor brake's included. No frame
    // has run since the camera changed, so nothing has set their volumes yet.
    for (unit_base_t* entry : {inside->idle, inside->tick, inside->low_freq, inside->high_freq, inside->motor_brake}) {
        EXPECT_TRUE(is_playing(sound_of(entry))) << "the inside set starts";
        EXPECT_FLOAT_EQ(sound_of(entry)->gain, 0.0f);
    }
    truck->select_sound_set(7);
    EXPECT_EQ(truck->get_sound_set(), inside) << "another mode keeps the set";
    truck->set_camera_mode(ACTOR_CAMERA_CHASE);
    EXPECT_EQ(truck->get_sound_set(), set);
    EXPECT_FALSE(is_playing(sound_of(inside->idle)));
    EXPECT_TRUE(is_playing(sound_of(set->idle)));
}

TEST_F(game_actor_sounds, crashes_play_metal_above_15_kmh_and_scratch_while_contacts_come)
{
    game_actor_u* truck = running_truck();
    sound_group_data_u* set = outside(truck);
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    const vec3_t at(3, 1, -4);
    // The truck may pick any entry of the metal array, so the search covers them all and returns
    // the first one playing.
    auto any_metal = [&] {
        for (unsigned i = 0; i < set->crash_metal.count; ++i)
            if (is_playing(sound_of(set->crash_metal.data[i]))) return sound_of(set->crash_metal.data[i]);
        // The cast gives both returns of the lambda the same type; a bare nullptr would not match
        // the deduced sound pointer.
        return static_cast<sound_u*>(nullptr);
    };
    sound_u* scratch = sound_of(set->crash_scratch.data[0]);

    // At 10 km/h: no crash, but scratching for 0.25 s.
    vehicle->speed = 10.0f / 3.6f;
    frames(truck, 0.5f);
    truck->play_crash_sound(nullptr, at);
    EXPECT_EQ(any_metal(), nullptr);
    EXPECT_FLOAT_EQ(truck->crash_cooldown, 0.25f);
    struct frame_t {
        int frames;  // frames run before the check
        // The counts add up, so the checks fall after frames 1, 7 and 9. After 7 frames about
        // 0.017 s of cooldown is left, and after 9 it is past zero. The eighth frame, where it
        // crosses zero, is not checked.
        bool scratching;
    } checks[] = {{1, true}, {6, true}, {2, false}};  // 0.25 s is seven and a half frames
    for (const frame_t& check : checks) {
        for (int i = 0; i < check.frames; ++i) truck->update_frame(dt);
        EXPECT_EQ(is_playing(scratch), check.scratching) << truck->crash_cooldown;
    }
    EXPECT_EQ(scratch->position[0], 3.0f) << "the scratch plays where the contact was";

    // Contacts that keep coming keep it scratching; the cooldown holds the metal back.
    vehicle->speed = 16.0f / 3.6f;
    // The cooldown must run out first, or it would hold back the metal sound that this contact is
    // meant to play.
    frames(truck, 0.5f);
    truck->play_crash_sound(nullptr, at);
    sound_u* metal = any_metal();
    ASSERT_NE(metal, nullptr) << "a metal crash at 16 km/h";
    EXPECT_FLOAT_EQ(metal->position[2], -4.0f);
    // Stopped by hand so that any metal sound found after the loop must come from a second crash.
    metal->stop();
    // Thirty frames make a full second, four times the cooldown. The scratch lasts only because
    // every contact renews it, and that same renewal keeps the metal from playing again.
    for (int i = 0; i < 30; ++i) {
        truck->play_crash_sound(nullptr, at);
        truck->update_frame(dt);
        ASSERT_TRUE(is_playing(scratch)) << i;
    }
    EXPECT_EQ(any_metal(), nullptr) << "no second crash while the contacts last";
    frames(truck, 0.5f);
    EXPECT_FALSE(is_playing(scratch));

    // Stopped, a contact plays nothing and does not scratch.
    vehicle->speed = 0.0f;
    truck->play_crash_sound(nullptr, at);
    truck->update_frame(dt);
    EXPECT_EQ(any_metal(), nullptr);
    EXPECT_FALSE(is_playing(scratch));

    // Only the truck's own vehicle reports its contacts: another vehicle's crash (the
    // police car's, the showroom's) is not heard as the truck's.
    vehicle->speed = 16.0f / 3.6f;
    frames(truck, 0.5f);
    vehicle_4wheel_u* other = make<vehicle_4wheel_u>(sample_truck());
    ASSERT_NE(other, nullptr);
    physics_shape_t* wall = box(vec3_t(0, 1, -30), vec3_t(1, 1, 1));
    auto* game = static_cast<game_ctrl_u*>(controller);
    game->game_actor = truck;  // the controller's truck for the contacts, lent by the test
    // The same wall, point and speed are used for both vehicles, so only the reporting vehicle can
    // explain the different results.
    other->on_body_contact(other->body_shapes[0], wall, at);
    EXPECT_EQ(any_metal(), nullptr);
    EXPECT_LE(truck->crash_cooldown, 0.0f);
    vehicle->on_body_contact(vehicle->body_shapes[0], wall, at);
    EXPECT_NE(any_metal(), nullptr) << "the truck's own contact";
    game->game_actor.release_ptr()->set_owned(true);  // back to the test alone
}

// Both recording hooks write to this one list, so it also keeps the order of horn and joystick
// calls. The test clears it before use.
std::vector<std::string> answers;

// Returns no sound, so the caller has to cope with a null result.
sound_u* record_oneshot(const string& name, unsigned, int)
{
    answers.push_back(std::string("oneshot ") + name.c_str());
    return nullptr;
}

bool record_play(int c, int effect, int iterations, int flags)
{
    answers.push_back("play " + std::to_string(c) + " " + std::to_string(effect) + " " + std::to_string(iterations) +
                      " " + std::to_string(flags));
    return true;
}

TEST_F(game_actor_sounds, a_crash_into_an_ai_trailer_sounds_its_horn_and_every_contact_shakes_the_joystick)
{
    game_actor_u* truck = running_truck();
    game_ctrl_u* game = dynamic_cast<game_ctrl_u*>(controller);
    ASSERT_NE(game, nullptr);
    game->create_traffic();
    ASSERT_NE(game->get_traffic(), nullptr);
    // The copy already contains the fixture's bare_sound hook, so restoring it leaves TearDown's
    // own restore valid. No ASSERT stands between the changes and the restore, because an early
    // return would leave the recording hooks in the table.
    const engine_api_t saved = engine_api_table;
    engine_api_table._snd_create_oneshot = record_oneshot;
    engine_api_table.inp_force_play = record_play;
    answers.clear();
    truck->force_feedback = true;
    truck->joystick_index = 1;
    truck->ff_effects[2] = 42;  // the third effect, the crash's
    physics_shape_t* ai_trailer = box(vec3_t(50, 0, 50), vec3_t(1, 1, 1), ACTOR_AI_TRAILER_MATERIAL);
    physics_shape_t* wall = box(vec3_t(60, 0, 50), vec3_t(1, 1, 1), 12);
    truck->get_vehicle()->speed = 16.0f / 3.6f;
    truck->play_crash_sound(ai_trailer, vec3_t(1, 2, 3));
    // Without this reset, the 0.25 s left by the first contact would mask the next one, and a
    // missing horn would prove nothing about the wall's material.
    truck->crash_cooldown = 0.0f;
    truck->play_crash_sound(wall, vec3_t(1, 2, 3));
    truck->get_vehicle()->speed = 10.0f / 3.6f;
    truck->crash_cooldown = 0.0f;
    // The same trailer at 10 km/h with the cooldown cleared, so only the speed can keep the horn
    // silent.
    truck->play_crash_sound(ai_trailer, vec3_t(1, 2, 3));
    engine_api_table = saved;
    truck->force_feedback = false;
    // The made-up effect number goes away together with the hook that accepted it.
    truck->ff_effects[2] = -1;
    game->release_traffic();
    // Three contacts give four answers, because the first one sounds the horn before it shakes the
    // joystick.
    EXPECT_EQ(answers, (std::vector<std::string>{"oneshot /sound/ai/aihorn0.ogg", "play 324 42 1 0", "play 324 42 1 0",
                                                 "play 324 42 1 0"}))
        << "the horn only for the AI trailer above 15 km/h; the joystick at every contact";
}

TEST_F(game_actor_sounds, the_air_brake_hisses_once_a_second_after_release_and_the_horn_sounds_while_held)
{
    game_actor_u* truck = running_truck();
    sound_group_data_u* set = outside(truck);
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    sound_u* hiss = sound_of(set->air_brake.data[0]);
    for (int i = 0; i < 10; ++i) {
        // The brake is written again before every frame, so the truck sees the wanted value
        // whatever the frame does to it.
        vehicle->brake = 1.0f;
        truck->update_frame(dt);
    }
    EXPECT_FALSE(is_playing(hiss)) << "no hiss while braking";
    std::vector<int> hisses;
    // Ninety frames are three seconds, long enough for a repeated hiss to show. Stopping the sound
    // after noting it makes a second start visible as another entry.
    for (int i = 1; i <= 90; ++i) {
        vehicle->brake = 0.0f;
        truck->update_frame(dt);
        if (is_playing(hiss)) {
            hisses.push_back(i);
            hiss->stop();
        }
    }
    ASSERT_EQ(hisses.size(), 1u);
    // The tolerance of one and a half frames accepts a hiss on frame 29, 30 or 31.
    EXPECT_NEAR(hisses[0] * dt, 1.0f, 1.5f * dt);

    sound_u* horn = sound_of(set->horn);
    // The horn impulse is read in update_frame, so no input step is needed. The second frame shows
    // that holding it keeps the horn on instead of toggling it.
    hold(ACTOR_IMPULSE_HORN);
    truck->update_frame(dt);
    EXPECT_TRUE(is_playing(horn));
    truck->update_frame(dt);
    EXPECT_TRUE(is_playing(horn));
    hold(ACTOR_IMPULSE_HORN, 0.0f);
    truck->update_frame(dt);
    EXPECT_FALSE(is_playing(horn));
}

TEST_F(game_actor_sounds, a_set_with_empty_crash_scratch_and_air_brake_arrays_stays_silent)
{
    game_actor_u* truck = running_truck();
    unit_base_t* empty = load(ENGINE_GROUP);
    ASSERT_NE(empty, nullptr);
    // The member is replaced directly, so the test does the counting: one reference is taken for
    // the truck before the swap, and the old set's is released only after the truck points to the
    // new one.
    empty->add_ref();
    unit_base_t* old = truck->sound_data;
    truck->sound_data = empty;
    unit_base_t::release_link(old);
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    vehicle->speed = 20.0f / 3.6f;
    truck->crash_cooldown = 0.0f;
    truck->play_crash_sound(nullptr, vec3_t(0, 0, 0));
    // The cooldown starts even though there was no sound to play.
    EXPECT_FLOAT_EQ(truck->crash_cooldown, 0.25f);
    vehicle->brake = 1.0f;
    truck->update_frame(dt);
    // Two seconds without braking go past the one-second point where the hiss would come, so the
    // empty air-brake array is really reached.
    for (int i = 0; i < 60; ++i) {
        vehicle->brake = 0.0f;
        truck->update_frame(dt);
    }
    // With no entries to choose from, the scratch index must stay at zero and not advance.
    EXPECT_EQ(truck->scratch_index, 0u);
}

}  // namespace
}  // namespace zelvo
