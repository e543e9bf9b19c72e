// The traffic's models and colours: the division of the pool records among the plain
// models, the shuffle, the colour table and the model storage read from model folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/model/model_classes.h"
#include "game/traffic/tests/traffic_world.h"
#include "game/traffic/traffic_model.h"
#include "soundbase/sound_unit.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

// Keeps the count lists below short: {3, U, U} reads as one model limited to three records and two
// without a limit.
constexpr uint32_t U = TRAFFIC_UNLIMITED;

// Slots first .. first + count − 1 carry the model, slot first + j the colours
// colour + j × step .. colour + j × step + per − 1.
struct slot_run_t {
    unsigned first, count;
    // A `step` of 0 gives each slot of the run the same colours, and a `per` of 0 expects an empty
    // colour list.
    uint32_t model, colour, step, per;
};

struct slot_case_t {
    const char* name;
    // One entry per plain model; the position in the list is the model number that the runs name.
    std::vector<uint32_t> counts;
    unsigned colors;
    std::vector<slot_run_t> runs;  // every slot outside them has no model
};

TEST(traffic_slots, divide_the_records_among_the_plain_models)
{
    // The rows work in whole divisions over 50 records. In the first, 50 − 3 leaves 47, so two
    // unlimited models take 23 each and the odd slot 49 goes to the first of them with the last
    // colour, 38. The fixed three get 39 / 3 = 13 colours each: 0..12, 13..25, 26..38. A count of
    // 40 gives 39 / 40 = 0 colours per slot, hence an empty list. The model cut from 20 slots to
    // 10 still expects one colour per slot, so the division uses its count of 20 and not the slots
    // it got.
    const slot_case_t cases[] = {
        {"a fixed three shares the colours in thirds", {3, U, U}, 39,
         {{0, 3, 0, 0, 13, 13}, {3, 23, 1, 0, 1, 1}, {26, 23, 2, 0, 1, 1}, {49, 1, 1, 38, 0, 1}}},
        {"two unlimited take 25 each", {U, U}, 39, {{0, 25, 0, 0, 1, 1}, {25, 25, 1, 0, 1, 1}}},
        {"three unlimited take 16 each and the rest the last colour", {U, U, U}, 39,
         {{0, 16, 0, 0, 2, 2}, {16, 16, 1, 0, 2, 2}, {32, 16, 2, 0, 2, 2}, {48, 1, 0, 38, 0, 1}, {49, 1, 1, 38, 0, 1}}},
        {"a count of 0 gets no slot", {0, U, U}, 39, {{0, 25, 1, 0, 1, 1}, {25, 25, 2, 0, 1, 1}}},
        {"no unlimited model leaves records without a model", {5}, 39, {{0, 5, 0, 0, 7, 7}}},
        {"no colours leave the slots without colours", {U}, 0, {{0, 50, 0, 0, 0, 0}}},
        {"fixed counts beyond the pool stop at its end", {40, 20, U}, 39, {{0, 40, 0, 0, 0, 0}, {40, 10, 1, 0, 1, 1}}},
        {"no models at all", {}, 39, {}},
    };
    for (const slot_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh slots for each case, so nothing an earlier case filled in can pass for a result of
        // this one.
        traffic_slot_t slots[TRAFFIC_POOL_SIZE];
        traffic_build_slots(c.counts, c.colors, slots, TRAFFIC_POOL_SIZE);
        std::vector<bool> covered(TRAFFIC_POOL_SIZE, false);
        for (const slot_run_t& run : c.runs) {
            for (unsigned j = 0; j < run.count; ++j) {
                const traffic_slot_t& slot = slots[run.first + j];
                covered[run.first + j] = true;
                std::vector<uint32_t> expected;
                // In the run of three, slot j = 1 expects 0 + 1 × 13 + k for k = 0..12, which is
                // colours 13 to 25.
                for (uint32_t k = 0; k < run.per; ++k) expected.push_back(run.colour + j * run.step + k);
                EXPECT_EQ(slot.model, run.model) << "slot " << run.first + j;
                EXPECT_EQ(slot.colors, expected) << "slot " << run.first + j;
            }
        }
        // The runs say only what must be there; this pass catches a slot filled outside them.
        // Slots inside a run are exempt, since some rows expect a model without colours.
        for (unsigned k = 0; k < TRAFFIC_POOL_SIZE; ++k) {
            EXPECT_TRUE(covered[k] || !slots[k].is_usable()) << "slot " << k;
        }
    }
}

TEST(traffic_slots, the_shuffle_keeps_what_the_slots_hold)
{
    traffic_slot_t slots[TRAFFIC_POOL_SIZE];
    traffic_build_slots({3, U, U}, 39, slots, TRAFFIC_POOL_SIZE);
    // Copies each slot into a pair, so the list taken before the shuffle is not changed by it, and
    // pairs have the ordering that the sort below needs.
    const auto contents = [&slots] {
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> all;
        for (const traffic_slot_t& s : slots) all.emplace_back(s.model, s.colors);
        return all;
    };
    auto before = contents();
    // A fixed seed makes the shuffle repeatable, so the check that the order changed cannot fail
    // by chance on some runs.
    v_seed(7);
    traffic_shuffle_slots(slots, TRAFFIC_POOL_SIZE);
    auto after = contents();
    EXPECT_NE(before, after);
    // Sorting both lists drops the order and keeps duplicates, so equality means that no slot was
    // lost, doubled or given another slot's colours.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

TEST(traffic_slots, a_packed_colour_is_red_in_the_lowest_byte)
{
    // Each byte is divided by 255. In 0x33660000 the third byte, 0x66 = 102, gives blue 0.4 and
    // the top byte, 0x33 = 51, gives alpha 0.2; the two low bytes leave red and green at 0.
    const struct {
        uint32_t packed;
        vec4_t colour;
    } cases[] = {
        {0xFF0000FFu, vec4_t(1, 0, 0, 1)},
        {0x00FF0000u, vec4_t(0, 0, 1, 0)},
        {0x33660000u, vec4_t(0, 0, 0.4f, 0.2f)},
        {0xFFFFFFFFu, vec4_t(1, 1, 1, 1)},
    };
    for (const auto& c : cases) {
        const vec4_t got = traffic_unpack_color(c.packed);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.colour[i]) << std::hex << c.packed << " " << i;
    }
}

// The storage's folders, written by each test.
class traffic_storage : public traffic_model_world {
protected:
    // The models' speeds, which the tests make tell them apart.
    std::vector<float> model_speeds() const
    {
        // Listed in the storage's own order, so one comparison checks both which models were kept
        // and where they stand.
        std::vector<float> speeds;
        for (const traffic_model_u* m : ai->models) speeds.push_back(m->speed);
        return speeds;
    }
};

TEST_F(traffic_storage, reads_the_model_folders_in_name_order_plain_models_first)
{
    // Written before a_car on purpose: the expected order 22, 21 can then come only from the names
    // and not from the order of writing.
    write_car(*ai_, "b_car", " speed: 21\n allowed_count: 5\n");
    write_car(*ai_, "a_car", " speed: 22\n speed_class: 2\n");
    // Lies in the same folder as the plain cars, yet has to end up behind them because it is
    // attachable.
    write_car(*ai_, "m_truck", " speed: 23\n attachable: true\n");
    // From here to no_wheel each folder has one reason to be passed over: a leading dot, no unit
    // text, a unit of another class, or a wheel name that yields no model. Speed 30 would show up
    // in the list if the hidden one were read.
    write_car(*ai_, ".hidden", " speed: 30\n");
    write_model(*ai_, "no_unit", "no_unit", "", car_recipe);
    write_model(*ai_, "other_class", "other_class", "node_item : test.other {\n}", car_recipe);
    write_car(*ai_, "no_wheel", " wheel_f: w9\n");
    write_car(*truck_, "big", " speed: 24\n attachable: true\n");
    // A file lying directly among the model folders must not be taken for a model.
    ai_->write("loose.kvi", "KviNunit{\n}\n");
    log.clear();

    ai->init_model_storage();

    EXPECT_EQ(model_speeds(), (std::vector<float>{22, 21, 23, 24}));
    EXPECT_EQ(ai->plain_model_count, 2u);
    ASSERT_EQ(ai->models.size(), 4u);
    EXPECT_EQ(ai->models[0]->speed_class, 2u);
    EXPECT_EQ(ai->models[1]->speed_class, 1u);
    EXPECT_TRUE(ai->models[3]->attachable);
    EXPECT_EQ(ai->models[1]->allowed_count, 5u);
    EXPECT_TRUE(log.contains("has type 'node_item', but the code expected 'traffic_model' type."));
    // No colour file: the records have models but nothing to wear.
    EXPECT_TRUE(ai->colors.empty());
    // Model 1 is b_car, whose allowed_count of 5 must hold exactly after the shuffle. The
    // attachable models 2 and 3 must not appear in a slot at all, which the bound of 2 checks.
    unsigned b_slots = 0;
    for (const traffic_slot_t& slot : ai->slots) {
        EXPECT_LT(slot.model, 2u);
        if (slot.model == 1) ++b_slots;
    }
    EXPECT_EQ(b_slots, 5u);
}

TEST_F(traffic_storage, thirty_nine_colours_with_a_missing_key_white)
{
    std::string text = "def colors {\n";
    // Key 5 is left out, colour 0 is opaque red and the others have only their top byte set, to
    // 0x80. Checking colour 6 afterwards shows that the gap does not shift the later colours down.
    for (unsigned n = 0; n < TRAFFIC_COLOR_COUNT; ++n)
        if (n != 5) text += " color" + std::to_string(n) + ": \"0x" + (n == 0 ? "FF0000FF" : "80000000") + "\"\n";
    def_->write("car_colors.def", text + "}\n");

    ai->load_colors();

    ASSERT_EQ(ai->colors.size(), TRAFFIC_COLOR_COUNT);
    const vec4_t white(1, 1, 1, 1), red(1, 0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(ai->colors[0][i], red[i]);
        EXPECT_FLOAT_EQ(ai->colors[5][i], white[i]);
    }
    EXPECT_NEAR(ai->colors[6][3], 128.0f / 255.0f, 1e-6f);
}

TEST_F(traffic_storage, records_without_a_model_or_colour_are_reported_once_and_never_spawnable)
{
    // One model limited to three records leaves 47 of the 50 without a model, so exactly 3 can be
    // spawnable. The colour file has a single key, but the table still counts 39.
    write_car(*ai_, "only", " allowed_count: 3\n");
    def_->write("car_colors.def", "def colors {\n color0: \"0xFFFFFFFF\"\n}\n");
    log.clear();

    ai->load_colors_and_models();

    // Asking has a side effect: the query itself logs the warning about unusable records. A full
    // pass over the pool therefore serves both as the count and as the trigger for the report.
    const auto spawnable = [this] {
        unsigned n = 0;
        for (uint32_t i = 0; i < TRAFFIC_POOL_SIZE; ++i) n += ai->is_spawnable(i) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(spawnable(), 3u);
    EXPECT_TRUE(log.contains("no model or colour to wear (1 plain models, 39 colours)", message_t::TYPE_WARNING));
    // Taken after the first full pass, so the second pass must leave the number as it is.
    const size_t warnings = log.count(message_t::TYPE_WARNING);
    EXPECT_EQ(spawnable(), 3u);
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), warnings);
}

TEST_F(traffic_storage, a_record_takes_its_model_with_the_locators_or_in_the_truck_lane_a_truck)
{
    // Model 0 "car" on wheel w1 (radius 0.4), model 1 "odd" on a wheel without "bb",
    // attachable model 2 "big" with its hook and driver.
    write_car(*ai_, "car", " speed: 21\n speed_class: 2\n");
    write_model(*wheel_, "w0", "wheel", "", "part wheel\npiece 0\n  cylinder 0.4 0.3 8 x\nend\n"
                                            "look default /material/sample/white.mat\nvariant default\n");
    write_car(*ai_, "odd", " speed: 18\n wheel_f: w0\n");
    // Two front and four rear wheel locators make six wheels, against the four expected of the
    // cars.
    write_model(*truck_, "big", "big",
                "traffic_model : test.big {\n wheel_f: w1\n wheel_r: w1\n speed: 19\n attachable: true\n}",
                "part body\npiece 0\n  box 2 2 6  0 1.4 0\nend\n"
                "locator wheel_f_0 -1 0.5 -2\nlocator wheel_f_1 1 0.5 -2\nlocator wheel_r_0 -1 0.5 1.5\n"
                "locator wheel_r_1 1 0.5 1.5\nlocator wheel_r_2 -1 0.5 2.5\nlocator wheel_r_3 1 0.5 2.5\n"
                "locator hook_t 0 1.2 2.5\nlocator driver -0.5 1.8 -2.2\n"
                "look default /material/sample/white.mat\nvariant default\nmaterials 1\nset\n"
                "box 0 0  0 1.4 0  1 0 0 0  2 2 6\n");
    log.clear();
    ai->init_model_storage();
    ASSERT_EQ(ai->models.size(), 3u);
    ASSERT_EQ(ai->plain_model_count, 2u);
    ASSERT_FLOAT_EQ(ai->models[0]->speed, 21.0f);
    // The wheel without its size is reported once, at load, naming the model.
    const auto bb_reports = [&] {
        size_t n = 0;
        for (const auto& entry : log.entries) n += entry.text.find("Unable to find wheel bb locator") != std::string::npos;
        return n;
    };
    EXPECT_EQ(bb_reports(), 1u);
    EXPECT_TRUE(log.contains("/odd: its wheels count 1 m."));
    // The shuffle leaves the slots in random order, so they are set by hand; slot i belongs to
    // record i.
    ai->slots[0].model = 0;
    ai->slots[1].model = 1;
    ai->slots[2].model = TRAFFIC_NO_MODEL;

    const struct {
        const char* name;
        uint32_t record;
        bool truck_lane;
        // Eight is the limit: with 7 live trucks the truck lane still gives model 2, with 8 the
        // record falls back to its slot's model.
        uint32_t trucks;  // live before the choice
        bool no_trucks_loaded;
        uint32_t model;
        unsigned wheels;
        float radius;
        bool has_hook;
    } cases[] = {
        {"the slot's model", 0, false, 0, false, 0, 4, 0.4f, false},
        {"a wheel without bb", 1, false, 0, false, 1, 4, 1.0f, false},
        {"the truck lane", 0, true, 7, false, 2, 6, 0.4f, true},
        {"the truck lane with eight trucks", 0, true, 8, false, 0, 4, 0.4f, false},
        {"the truck lane without trucks loaded", 0, true, 0, true, 0, 4, 0.4f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ai->truck_count = c.trucks;
        const unsigned keep_plain = ai->plain_model_count;
        // The only attachable model is last in the list, so popping it leaves just the plain ones.
        // It goes back right after the choice, because the checks and the later cases index the
        // full list.
        traffic_model_u* truck = ai->models.back();
        if (c.no_trucks_loaded) ai->models.pop_back();
        traffic_vehicle_t& v = ai->vehicles[c.record];
        // Record 0 serves four of the cases; without the reset the hook and the six wheels of the
        // truck case could linger into the next one.
        v.reset();
        log.clear();
        ASSERT_TRUE(ai->choose_model(&v, c.truck_lane));
        if (c.no_trucks_loaded) ai->models.push_back(truck);
        EXPECT_EQ(ai->plain_model_count, keep_plain);
        EXPECT_EQ(v.model_index, c.model);
        EXPECT_FLOAT_EQ(v.base_speed, ai->models[c.model]->speed);
        EXPECT_EQ(v.wheel_count, c.wheels);
        EXPECT_FLOAT_EQ(v.wheel_radius, c.radius);
        EXPECT_EQ(bb_reports(), 0u) << "not at every choice";
        EXPECT_EQ(v.has_hook, c.has_hook);
        EXPECT_FLOAT_EQ(v.render_delay, 2.0f);
        // Wheel places that the model does not use are expected at (0, -1, 0), not at the origin.
        if (c.wheels == 4) {
            EXPECT_EQ(v.wheel_positions[4], vec3_t(0, -1, 0));
            EXPECT_EQ(v.wheel_positions[5], vec3_t(0, -1, 0));
        }
        if (c.has_hook) {
            EXPECT_EQ(v.hook, vec3_t(0, 1.2f, 2.5f));
            EXPECT_EQ(v.driver_position, vec3_t(-0.5f, 1.8f, -2.2f));
            // The front wheels come first, so index 5 is the fourth rear locator, wheel_r_3.
            EXPECT_EQ(v.wheel_positions[5], vec3_t(1, 0.5f, 2.5f));
        } else {
            EXPECT_EQ(v.hook, vec3_t(0, 0, 0));
        }
    }
    // A record whose slot has no model gets none.
    ai->truck_count = 0;
    EXPECT_FALSE(ai->choose_model(&ai->vehicles[2], false));
    EXPECT_EQ(ai->vehicles[2].model_index, TRAFFIC_NO_MODEL);
}

// The sounds asked for ("path flags tag"), made in the test's unit system.
std::vector<std::string> asked_sounds;
// The recorder is a plain function in the engine table and cannot capture the fixture, so the test
// hands it the unit system here before the first sound is made.
unit_system_t* sound_system = nullptr;

// Stands in for the engine's sound creation: it notes the request as text and returns a real sound
// unit, so the distances and state set on it afterwards can be read back.
sound_u* record_sound(const string& name, unsigned flags, int tag)
{
    asked_sounds.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    return static_cast<sound_u*>(sound_u::create_instance(sound_system));
}

TEST_F(traffic_storage, the_sounds_follow_the_speed_class_with_their_distances)
{
    write_car(*ai_, "a_slow", " speed_class: 1\n");
    write_car(*ai_, "b_fast", " speed_class: 2\n");
    ai->init_model_storage();
    ASSERT_EQ(ai->models.size(), 2u);
    // The engine table is shared by the whole test program; the entry is put back at the end so
    // that later tests do not reach the recorder.
    const auto saved = engine_api_table._snd_create;
    engine_api_table._snd_create = record_sound;
    sound_system = system;
    const struct {
        uint32_t model;
        std::vector<std::string> engines, horns;
    } cases[] = {
        {0, {"/sound/ai/ai0.ogg", "/sound/ai/ai1.ogg", "/sound/ai/ai2.ogg"}, {"/sound/ai/aihorn0.ogg"}},
        {1, {"/sound/ai/ai3.ogg", "/sound/ai/ai4.ogg", "/sound/ai/ai5.ogg"},
         {"/sound/ai/aihorn1.ogg", "/sound/ai/aihorn2.ogg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::set<std::string> engines, horns;
        traffic_vehicle_t& v = ai->vehicles[0];
        // The file is drawn at random, so one call proves little. Over 60 even draws from three
        // files, the chance of missing one is about 3 × (2/3)^60, well under one in a billion.
        for (int n = 0; n < 60; ++n) {
            asked_sounds.clear();
            v.model_index = c.model;
            ai->create_sounds(&v);
            ASSERT_EQ(asked_sounds.size(), 2u);
            ASSERT_NE(v.engine, nullptr);
            ASSERT_NE(v.horn, nullptr);
            // The engine is asked for first and the horn second. Each text ends in five characters
            // of flags and tag, " 5 10" or " 1 10", which are checked and then cut off to leave
            // the path.
            const std::string engine = asked_sounds[0], horn = asked_sounds[1];
            ASSERT_EQ(engine.substr(engine.size() - 5), " 5 10");
            ASSERT_EQ(horn.substr(horn.size() - 5), " 1 10");
            engines.insert(engine.substr(0, engine.size() - 5));
            horns.insert(horn.substr(0, horn.size() - 5));
            EXPECT_FLOAT_EQ(v.engine->min_distance, 10.0f);
            EXPECT_FLOAT_EQ(v.engine->max_distance, 50.0f);
            EXPECT_FLOAT_EQ(v.engine->gain, 1.0f);
            EXPECT_TRUE(v.engine->state & SOUND_CHANGED);
            EXPECT_FLOAT_EQ(v.horn->min_distance, 30.0f);
            EXPECT_FLOAT_EQ(v.horn->max_distance, 100.0f);
        }
        // Equal sets mean that each listed file came up and that no file of the other speed class
        // did.
        EXPECT_EQ(engines, std::set<std::string>(c.engines.begin(), c.engines.end()));
        EXPECT_EQ(horns, std::set<std::string>(c.horns.begin(), c.horns.end()));
        // The record lets its sounds go when it is reset.
        v.reset();
        EXPECT_EQ(v.engine, nullptr);
        EXPECT_EQ(v.horn, nullptr);
    }
    engine_api_table._snd_create = saved;
}

TEST_F(traffic_storage, a_model_whose_collision_has_no_solid_is_left_out_by_name)
{
    // A plane alone gives the body nothing to weigh nor a length.
    const std::string body = "part body\npiece 0\n  box 1.6 1.2 4  0 1 0\nend\n"
                             "look default /material/sample/white.mat\nvariant default\nmaterials 1\nset\n";
    // Both recipes share the same visible body and differ only in the collision line, so the shape
    // alone decides whether the model is kept.
    const std::string flat = body + "plane 0 0  0 1 0 0\n";
    const std::string ball = body + "sphere 0 0  0 1 0  0.8\n";
    write_car(*ai_, "a_flat", " speed: 21\n", flat.c_str());
    write_car(*ai_, "b_ball", " speed: 22\n", ball.c_str());
    write_car(*ai_, "c_car", " speed: 23\n");
    log.clear();

    ai->init_model_storage();

    // Leaving out a_flat must not stop the load: the two folders after it are still read.
    EXPECT_EQ(model_speeds(), (std::vector<float>{22, 23}));
    EXPECT_TRUE(log.contains("Traffic model /vehicle/ai/a_flat has no collision box, capsule or sphere: it is left out.",
                             message_t::TYPE_ERROR));
}

TEST_F(traffic_storage, a_model_folder_that_cannot_be_listed_leaves_no_models)
{
    write_car(*ai_, "a_car", "");
    // Lets go of the trucks' folder after a valid car was written to the other one. The load is
    // all or nothing: a_car is not kept either, and no record becomes spawnable.
    truck_.reset();
    log.clear();

    ai->init_model_storage();

    EXPECT_TRUE(log.contains("can't init model storage"));
    EXPECT_TRUE(ai->models.empty());
    for (uint32_t i = 0; i < TRAFFIC_POOL_SIZE; ++i) EXPECT_FALSE(ai->is_spawnable(i));
}

}  // namespace
}  // namespace zelvo
