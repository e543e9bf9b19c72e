// The vehicle units as their files give them: every class's keys read back, the defaults
// of a missing key, the order of the keys, and the sounds of the sound units.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "soundbase/sound_unit.h"
#include "vehicle_world.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

using vehicle_units = vehicle_world;

// The cast is unchecked, so the caller must name the class that the loaded text declares. Null
// stays null, which lets a test cast the result of load first and check it afterwards.
template <class T>
T* as(unit_base_t* unit)
{
    return static_cast<T*>(unit);
}

// Walks the descriptor's rows up to the UNIT_ATTR_END row, which is not included. Only the rows of
// the class itself are listed: the driveable vehicle's list below has no "name" or "model", which
// belong to its base.
std::vector<std::string> keys_of(const unit_descriptor_t& descriptor)
{
    std::vector<std::string> keys;
    for (const unit_attribute_t* row = descriptor.attributes; row->type != UNIT_ATTR_END; ++row)
        keys.push_back(row->name);
    return keys;
}

// The cases run in table order and are not independent: ut.v1 links to ut.e1, which the first case
// loads. Keep that engine ahead of the vehicle, and its torque at 2500, when adding or moving
// cases.
TEST_F(vehicle_units, every_class_reads_its_keys_and_keeps_its_defaults_for_missing_ones)
{
    // The text holds the units without the surrounding KviNunit block, which the loop adds. The
    // check gets the unit that load returns; in the wheel case that is the wheel, not the pacejka
    // unit written after it.
    struct case_t {
        const char* text;
        std::function<void(unit_base_t*)> check;
    };
    const case_t cases[] = {
        {"engine_data : ut.e1 { torque: 2500\n front_wheel_engine: true\n game_points: 3\n price: 40 }",
         [](unit_base_t* u) {
             EXPECT_EQ(as<engine_data_u>(u)->torque, 2500.0f);
             EXPECT_TRUE(as<engine_data_u>(u)->front_wheel_engine);
             EXPECT_EQ(as<engine_data_u>(u)->game_points, 3.0f);
             EXPECT_EQ(as<engine_data_u>(u)->price, 40.0f);
         }},
        {"engine_data : ut.e2 {}",
         [](unit_base_t* u) {
             // The defaults are read from a unit with an empty body, so these values can only come
             // from the class and not from a neighbouring key.
             EXPECT_EQ(as<engine_data_u>(u)->torque, 0.0f);
             EXPECT_FALSE(as<engine_data_u>(u)->front_wheel_engine);
         }},
        {"brakes_data : ut.b1 { torque: 6000\n balance: 0.25 }",
         [](unit_base_t* u) {
             EXPECT_EQ(as<brakes_data_u>(u)->torque, 6000.0f);
             EXPECT_EQ(as<brakes_data_u>(u)->balance, 0.25f);
         }},
        {"brakes_data : ut.b2 {}", [](unit_base_t* u) { EXPECT_EQ(as<brakes_data_u>(u)->balance, 0.5f); }},
        {"transmission_data : ut.t1 { differential_ratio: 3\n rpm_limit: 3100\n ratios: 3\n ratios[0]: -3.5\n"
         " ratios[1]: 3.3\n ratios[2]: 1.1 }",
         [](unit_base_t* u) {
             const transmission_data_u* t = as<transmission_data_u>(u);
             EXPECT_EQ(t->differential_ratio, 3.0f);
             EXPECT_EQ(t->rpm_limit, 3100.0f);
             // The bare "ratios: 3" sets the length and the indexed keys fill the slots. The
             // length is asserted first, because reading ratios[2] would be out of range if it
             // were wrong.
             ASSERT_EQ(t->ratios.count, 3u);
             EXPECT_EQ(t->ratios[0], -3.5f);
             EXPECT_EQ(t->ratios[2], 1.1f);
         }},
        {"transmission_data : ut.t2 {}",
         [](unit_base_t* u) {
             // A missing ratio defaults to 1 rather than 0, while the missing array is simply
             // empty.
             EXPECT_EQ(as<transmission_data_u>(u)->differential_ratio, 1.0f);
             EXPECT_EQ(as<transmission_data_u>(u)->rpm_limit, 2000.0f);
             EXPECT_EQ(as<transmission_data_u>(u)->ratios.count, 0u);
         }},
        {"chasis_data : ut.c1 { cdrag: 0.5\n ccr: 15\n frontal_area: 7\n cfm: 0.0006\n erp: 0.75 }",
         [](unit_base_t* u) {
             const chasis_data_u* c = as<chasis_data_u>(u);
             EXPECT_EQ(c->cdrag, 0.5f);
             EXPECT_EQ(c->ccr, 15.0f);
             EXPECT_EQ(c->frontal_area, 7.0f);
             EXPECT_EQ(c->cfm, 0.0006f);
             EXPECT_EQ(c->erp, 0.75f);
         }},
        {"wheel_data : ut.w1 { pacejka_longitudinal: .ut_lon\n price: 9 }\n"
         "pacejka_data : .ut_lon { a: 2\n a[0]: 1\n a[1]: 0.225 }",
         [](unit_base_t* u) {
             const wheel_data_u* w = as<wheel_data_u>(u);
             ASSERT_NE(w->pacejka_longitudinal, nullptr);
             // The name with a leading dot refers to a unit in the same text, and the wheel's link
             // makes that unit an owned one. The lateral link has no key and so stays null.
             EXPECT_TRUE(w->pacejka_longitudinal->is_owned());
             ASSERT_EQ(as<pacejka_data_u>(w->pacejka_longitudinal)->a.count, 2u);
             EXPECT_EQ(as<pacejka_data_u>(w->pacejka_longitudinal)->a[1], 0.225f);
             EXPECT_EQ(w->pacejka_lateral, nullptr);
             EXPECT_EQ(w->price, 9.0f);
         }},
        {"accessory_data : ut.a1 { game_points: 2\n ui_name: \"@@toy@@\"\n price: 100 }",
         [](unit_base_t* u) {
             // The "@@" marks are still in the string after loading, so this value is the raw key
             // and not text ready to be shown.
             EXPECT_STREQ(as<accessory_data_u>(u)->ui_name.c_str(), "@@toy@@");
             EXPECT_EQ(as<accessory_data_u>(u)->price, 100.0f);
         }},
        {"sound_engine_data : ut.s1 { name: \"/sound/e.ogg\"\n looped: true\n max_frequency: 2\n min_rpm: 600\n"
         " max_rpm: 2500 }",
         [](unit_base_t* u) {
             const sound_engine_data_u* s = as<sound_engine_data_u>(u);
             EXPECT_STREQ(s->name.c_str(), "/sound/e.ogg");
             EXPECT_TRUE(s->looped);
             EXPECT_FALSE(s->is_2d);
             // The text sets max_frequency but not min_frequency, so the pair mixes the default 1
             // with the given 2.
             EXPECT_EQ(s->min_frequency, 1.0f);
             EXPECT_EQ(s->max_frequency, 2.0f);
             EXPECT_EQ(s->min_rpm, 600.0f);
             EXPECT_EQ(s->max_rpm, 2500.0f);
         }},
        {"sound_engine_data : ut.s2 {}",
         [](unit_base_t* u) {
             EXPECT_EQ(as<sound_engine_data_u>(u)->min_frequency, 1.0f);
             EXPECT_EQ(as<sound_engine_data_u>(u)->max_frequency, 1.0f);
         }},
        {"driveable_vehicle_data : ut.v1 { name: v1\n preview: \"/ui/v1.tga\"\n look_name: red\n wheel_mass: 50\n"
         " rwheel_positions: 1\n rwheel_positions[0]: (1, 2, 3)\n class: 4\n camera_Z_coef: 1.5\n camera_Y_ofs: 2\n"
         " engine_data: ut.e1 }",
         [](unit_base_t* u) {
             const driveable_vehicle_data_u* v = as<driveable_vehicle_data_u>(u);
             EXPECT_STREQ(v->name.c_str(), "v1");
             EXPECT_STREQ(v->preview.c_str(), "/ui/v1.tga");
             EXPECT_STREQ(v->look_name.c_str(), "red");
             // Only look_name is in the text; variant_name next to it keeps its own "default",
             // which shows that the two are filled separately.
             EXPECT_STREQ(v->variant_name.c_str(), "default");
             EXPECT_EQ(v->wheel_mass, 50.0f);
             ASSERT_EQ(v->rwheel_positions.count, 1u);
             EXPECT_EQ(v->rwheel_positions[0].z, 3.0f);
             // The file key is "class", a reserved word in C++, so the member it fills has another
             // name.
             EXPECT_EQ(v->vehicle_class, 4u);
             EXPECT_EQ(v->camera_Z_coef, 1.5f);
             EXPECT_EQ(v->camera_Y_ofs, 2.0f);
             ASSERT_NE(v->engine_data, nullptr) << "linked by name to the unit of another file";
             EXPECT_EQ(as<engine_data_u>(v->engine_data)->torque, 2500.0f);
         }},
        {"driveable_vehicle_data : ut.v2 {}",
         [](unit_base_t* u) {
             const driveable_vehicle_data_u* v = as<driveable_vehicle_data_u>(u);
             EXPECT_STREQ(v->look_name.c_str(), "default");
             EXPECT_STREQ(v->variant_name.c_str(), "default");
             EXPECT_EQ(v->wheel_mass, 1.0f);
             EXPECT_EQ(v->camera_Z_coef, 1.0f);
             EXPECT_EQ(v->wheel_radius, 0.0f);
             // An absent model key leaves a value that tests false, so code using it can check for
             // a model directly.
             EXPECT_FALSE(v->model);
             EXPECT_EQ(v->engine_data, nullptr);
         }},
        {"trailer_vehicle_data : ut.r1 { mass: 10000\n fragility: 0.5 }",
         [](unit_base_t* u) {
             EXPECT_EQ(as<trailer_vehicle_data_u>(u)->mass, 10000.0f);
             EXPECT_EQ(as<trailer_vehicle_data_u>(u)->fragility, 0.5f);
             // The wheel mass is a key of the base vehicle class, and its default of 1 reaches
             // trailers just as it reaches the driveable vehicle above.
             EXPECT_EQ(as<trailer_vehicle_data_u>(u)->wheel_mass, 1.0f);
         }},
    };
    for (const case_t& c : cases) {
        // The trace adds the case's text to a failure message, since the checks share one loop and
        // a line number alone would not always tell the cases apart.
        SCOPED_TRACE(c.text);
        unit_base_t* unit = load(std::string("KviNunit{\n") + c.text + "\n}\n");
        ASSERT_NE(unit, nullptr);
        // An ASSERT that fails inside a check returns from that lambda only, so the later cases
        // still run; the null check above ends the whole test.
        c.check(unit);
    }
}

TEST_F(vehicle_units, the_keys_of_the_vehicle_classes_come_in_their_file_order)
{
    // The comparison covers order as well as content, so adding, removing or moving a row of the
    // descriptor means changing the list here too.
    EXPECT_EQ(keys_of(base_vehicle_data_u::unit_descriptor),
              (std::vector<std::string>{"name", "preview", "model", "low_model", "look_name", "variant_name",
                                        "collision", "rwheel_model", "wheel_mass", "rwheel_positions", "wheel_radius",
                                        "thook_position", "game_points"}));
    EXPECT_EQ(keys_of(driveable_vehicle_data_u::unit_descriptor),
              (std::vector<std::string>{"fwheel_model", "interior_model", "interior_hood_model", "toy_model",
                                        "wiper_model", "wheel_anim", "wiper_anim", "exterior_wiper_anim",
                                        "chasis_data", "brakes_data", "engine_data", "transmission_data",
                                        "wheel_data", "sdata_int", "sdata_ext", "fwheel_positions", "class",
                                        "interior_toy", "driver_pos", "interior_mirror_left",
                                        "interior_mirror_right", "camera_Z_coef", "camera_Y_ofs"}));
    EXPECT_EQ(keys_of(sound_group_data_u::unit_descriptor),
              (std::vector<std::string>{"start", "stop", "idle", "tick", "low_freq", "high_freq", "air_brake",
                                        "motor_brake", "horn", "change_gear", "crash_metal", "crash_soft",
                                        "crash_scratch"}));
}

// The sounds the host was asked for: "name flags tag", and the sounds made.
struct sound_calls_t {
    // Static because the engine table takes a plain function pointer, which leaves the recorder no
    // object of its own to keep its records in.
    static std::vector<std::string> creates;
    static std::vector<sound_u*> sounds;
};
std::vector<std::string> sound_calls_t::creates;
std::vector<sound_u*> sound_calls_t::sounds;

// Takes the place of the engine's _snd_create entry. It writes down the request and returns a real
// sound unit, so that ownership and destruction can be tested without playing anything.
sound_u* record_sound_create(const string& name, unsigned flags, int tag)
{
    sound_calls_t::creates.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " +
                                     std::to_string(tag));
    // The sound is made in the engine's unit system, as the host interface gives it, and not in
    // one picked by the test.
    sound_u* sound = static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
    sound->state = flags;  // without the changed mark, which load_sound raises
    sound->add_ref();  // the test's own look at it
    sound_calls_t::sounds.push_back(sound);
    return sound;
}

class vehicle_sounds : public vehicle_world {
protected:
    void SetUp() override
    {
        vehicle_world::SetUp();
        // The records are static and outlive a test, so they are emptied before each one;
        // otherwise requests of an earlier test would show up in the comparison.
        sound_calls_t::creates.clear();
        sound_calls_t::sounds.clear();
        // The entry is saved after the base SetUp and put back before the base TearDown, so the
        // replacement is in place only inside the base fixture's lifetime.
        saved_ = engine_api_table._snd_create;
        engine_api_table._snd_create = record_sound_create;
    }
    void TearDown() override
    {
        engine_api_table._snd_create = saved_;
        vehicle_world::TearDown();
        // The recorder's references are dropped last, after the base teardown, so a sound's memory
        // stays readable for as long as a test may ask about it. The garbage is cleaned once they
        // are gone.
        for (sound_u* sound : sound_calls_t::sounds) unit_base_t::release_link(sound);
        unit_system_t::clean_garbage();
    }

private:
    decltype(engine_api_table._snd_create) saved_ = nullptr;
};

TEST_F(vehicle_sounds, load_sound_creates_with_flags_tag_and_distances_and_an_empty_name_creates_nothing)
{
    sound_data_u* looped = as<sound_data_u>(load("KviNunit{\nsound_data : us.l { name: l\n looped: true }\n}\n"));
    sound_data_u* flat = as<sound_data_u>(load("KviNunit{\nsound_data : us.f { name: f\n is_2d: true }\n}\n"));
    sound_data_u* nameless = as<sound_data_u>(load("KviNunit{\nsound_data : us.n { looped: true }\n}\n"));
    ASSERT_TRUE(looped && flat && nameless);
    looped->load_sound();
    flat->load_sound();
    nameless->load_sound();
    // The middle number is the flags. A plain sound in the group test below gets 1, a looped one
    // gets 1 + 4 = 5, and the 2D one here gets 0. The nameless unit is looped too, yet leaves no
    // record.
    EXPECT_EQ(sound_calls_t::creates, (std::vector<std::string>{"l 5 10", "f 0 10"}));
    EXPECT_EQ(nameless->get_sound(), nullptr);
    sound_u* sound = looped->get_sound();
    ASSERT_NE(sound, nullptr);
    // Neither distance is in the text, so 20 and 40 are defaults of the sound data that load_sound
    // puts on the sound; the recorder sets no distances.
    EXPECT_EQ(sound->min_distance, 20.0f);
    EXPECT_EQ(sound->max_distance, 40.0f);
    EXPECT_TRUE(sound->state & SOUND_CHANGED);
    EXPECT_TRUE(sound->is_owned());

    // Loading again is not a no-op: a second sound is created and the first one destroyed. Asking
    // the old pointer is_alive works only through the reference the recorder took.
    looped->load_sound();
    EXPECT_NE(looped->get_sound(), sound);
    EXPECT_FALSE(sound->is_alive()) << "the sound it replaced is destroyed";
    looped->name.assign(string(""));
    // The pointer now means the second sound, the one held at this moment, so the last check
    // compares against the current sound and not the destroyed one.
    sound = looped->get_sound();
    looped->load_sound();
    EXPECT_EQ(looped->get_sound(), sound) << "an empty name keeps the sound held";
}

TEST_F(vehicle_sounds, load_sounds_loads_the_group_in_its_order_without_change_gear_and_destroys_them_with_it)
{
    // The group links 14 sound units: ten through single keys and four... the arrays give their
    // length first and then one link for each index.
    const std::string text =
        "KviNunit{\n"
        "sound_group_data : us.g {\n"
        " start: .us_start\n stop: .us_stop\n idle: .us_idle\n tick: .us_tick\n low_freq: .us_low\n"
        " high_freq: .us_high\n air_brake: 2\n air_brake[0]: .us_air0\n air_brake[1]: .us_air1\n"
        " motor_brake: .us_motor\n horn: .us_horn\n change_gear: .us_gear\n crash_metal: 1\n"
        " crash_metal[0]: .us_metal\n crash_soft: 1\n crash_soft[0]: .us_soft\n crash_scratch: 1\n"
        " crash_scratch[0]: .us_scratch\n"
        "}\n";
    std::string units = text;
    // The units are written in another order than the one expected below: low and high come last
    // in the text but are created fifth and sixth. The order checked is therefore that of
    // load_sounds and not of the file.
    for (const char* name : {"start", "stop", "idle", "tick", "motor", "horn", "gear", "air0", "air1", "metal", "soft",
                             "scratch"})
        units += std::string("sound_data : .us_") + name + " { name: " + name + " }\n";
    // These two are engine sounds and looped, which is why their flags read 5 where the other
    // sounds of the group have 1.
    for (const char* name : {"low", "high"})
        units += std::string("sound_engine_data : .us_") + name + " { name: " + name + "\n looped: true }\n";
    units += "}\n";
    sound_group_data_u* group = as<sound_group_data_u>(load(units));
    ASSERT_NE(group, nullptr);
    group->load_sounds();
    // The single sounds come first and the arrays after them, so motor and horn precede air0
    // although air_brake stands before motor_brake among the class's keys. Thirteen of the
    // fourteen units are created.
    EXPECT_EQ(sound_calls_t::creates,
              (std::vector<std::string>{"start 1 10", "stop 1 10", "idle 1 10", "tick 1 10", "low 5 10", "high 5 10",
                                        "motor 1 10", "horn 1 10", "air0 1 10", "air1 1 10", "metal 1 10",
                                        "soft 1 10", "scratch 1 10"}));
    // The gear unit is linked and has a name, so its null sound shows that load_sounds passes it
    // over, not that its data is missing.
    EXPECT_EQ(as<sound_data_u>(group->change_gear)->get_sound(), nullptr);

    unit_base_t* start = group->start;
    // This reference lets the unit be asked about after its group is gone; it does not keep the
    // unit alive.
    start->add_ref();
    release(group);
    EXPECT_FALSE(start->is_alive()) << "owned sound units go with their group";
    // Destruction runs down the chain from the group to its sound units and on to their sounds.
    // The recorder's references are left for TearDown to release, so they must not be dropped
    // here.
    for (sound_u* sound : sound_calls_t::sounds) EXPECT_FALSE(sound->is_alive());
    unit_base_t::release_link(start);
}

}  // namespace
}  // namespace zelvo
