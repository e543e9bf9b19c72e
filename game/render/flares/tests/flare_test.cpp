// The four flare kinds: when each draws over frames of 1/60 s, what the controller's flare
// batch is handed, the states they keep or lose, the parentless attach, clones and
// destroying; and a model whose locators name a flare and a particle set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/flares/tests/flare_world.h"
#include "game/world/items/hookup_map.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/files/ufs.h"
#include "zxcore/runtime/random.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

// Adds nothing to flare_world; it only gives the tests their suite name. The controller, game and
// system members used below come from that base.
class flares : public flare_world {};

// The lit runs (first frame, length in frames) of a blink flare over frames of 1/60 s.
struct runs_t {
    // The two vectors run in step: lengths[i] belongs to the run that began at starts[i].
    std::vector<int> starts, lengths;
};

// Each case plays 600 frames, which is 10 s, on a fresh flare and collects its lit runs. The
// expected frames follow from the default delays: after frame f the timer holds (f + 1) / 60 s, so
// the 1 s dark phase ends at frame 59, and 0.5 s lit is 30 frames. A desync of 0.2 can shorten a
// run to 0.3 s, or 18 frames.
TEST_F(flares, blink_flares_light_by_their_delays_and_their_states)
{
    // Only its address matters: a blink flare tests the mapped pointer for null and never reads
    // through it.
    int other = 1;
    const struct {
        const char* name;
        float desync;
        int state;  // -1 no map, 0 class mapped to 0, 1 mapped to an owner, 2 map without the class
        int first_lit;  // frame of the first lit frame, -1 never
        int shortest, longest;  // lit run lengths in frames
    } cases[] = {
        {"defaults", 0.0f, -1, 59, 30, 30},
        {"mapped to an owner", 0.0f, 1, 59, 30, 30},
        {"missing from the map", 0.0f, 2, 59, 30, 30},
        {"desync 0.2", 0.2f, -1, 59, 18, 30},
        {"mapped to 0", 0.0f, 0, -1, 0, 0},
    };
    // A fixed seed gives the desync case the same random cuts in every run of the test.
    v_seed(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flare_blink_u* flare = new_flare<flare_blink_u>();
        flare->blink_desync = c.desync;
        hookup_map_t states;
        // An entry holding null is not the same as no entry: this disables the flare, while state
        // 2 below leaves the class out and keeps it blinking.
        if (c.state == 0) states.insert(&flare_blink_u::unit_descriptor, nullptr);
        if (c.state == 1) states.insert(&flare_blink_u::unit_descriptor, &other);
        if (c.state == 2) states.insert(&flare_lamp_u::unit_descriptor, &other);
        flare->attach(nullptr, placement_t(), c.state < 0 ? nullptr : &states);
        runs_t runs;
        bool was_lit = false;
        for (int f = 0; f < 600; ++f) {
            frame(flare);
            const bool lit = drawn(flare);
            // A run opens on the change from dark to lit, so lengths.back() further down always
            // has an entry to count into.
            if (lit && !was_lit) {
                runs.starts.push_back(f);
                runs.lengths.push_back(0);
            }
            if (lit) ++runs.lengths.back();
            was_lit = lit;
        }
        // A disabled flare has no runs to measure, so the case ends here, before the checks that
        // index into them.
        if (c.first_lit < 0) {
            EXPECT_TRUE(runs.starts.empty());
            EXPECT_TRUE(flare->is_disabled());
            continue;
        }
        // Without desync the runs start at about 59, 149, 239 and so on up to 599, which is seven
        // in 600 frames; cuts only bring starts closer together. The assert also guards the
        // indexing below.
        ASSERT_GE(runs.starts.size(), 5u);
        // The tolerance of one frame, here and below, absorbs the rounding of summed frame times,
        // which can put a switch on the neighbouring frame.
        EXPECT_NEAR(runs.starts[0], c.first_lit, 1);
        for (size_t i = 0; i + 1 < runs.lengths.size(); ++i) {  // the last run may be cut by the end
            SCOPED_TRACE(i);
            EXPECT_GE(runs.lengths[i], c.shortest - 1);
            EXPECT_LE(runs.lengths[i], c.longest + 1);
            // The spacing is fixed only without desync: 60 dark and 30 lit frames make 90. A
            // random cut shortens the lit phase and with it the distance to the next start.
            if (c.desync == 0.0f) {
                EXPECT_NEAR(runs.starts[i + 1] - runs.starts[i], 90, 1) << "0.5 s of every 1.5 s";
            }
        }
    }
}

// One owner value per kind is changed directly between draws, with no set_states and no update in
// between, which shows that the flares read through the bound address each time and hold no copy
// of the value.
TEST_F(flares, lamp_traffic_and_vehicle_flares_follow_the_value_they_watch)
{
    uint8_t lamps = 0;
    uint32_t light = 0;
    uint32_t bits = 0;
    flare_lamp_u* lamp = new_flare<flare_lamp_u>();
    flare_traffic_u* traffic = new_flare<flare_traffic_u>();
    flare_vehicle_u* vehicle = new_flare<flare_vehicle_u>();
    // Keeps the default active_flag of 0, which shares no bit with any word, so it must stay dark
    // in every row although it is bound to the same word as vehicle.
    flare_vehicle_u* never = new_flare<flare_vehicle_u>();
    traffic->active_state = 2;
    // Two bits, 0xA together, to show that either one is enough: 0x3 matches through 0x2 and 0x8
    // matches by itself, while 0x1 and 0x10 miss.
    vehicle->active_flag = 0x2 | 0x8;
    hookup_map_t states;
    states.insert(&flare_lamp_u::unit_descriptor, &lamps);
    states.insert(&flare_traffic_u::unit_descriptor, &light);
    states.insert(&flare_vehicle_u::unit_descriptor, &bits);
    // Traffic and vehicle flares refuse to attach without a parent, so a blink flare serves as
    // one; it needs none itself and its own blinking plays no part here.
    flare_blink_u* parent = new_flare<flare_blink_u>();
    parent->attach(nullptr, placement_t(), nullptr);
    lamp->attach(parent, placement_t(), &states);
    for (flare_traffic_u* t : {traffic}) t->attach(parent, placement_t(), &states);
    for (flare_vehicle_u* v : {vehicle, never}) v->attach(parent, placement_t(), &states);

    // Each row sets the three owner values and then lists which flares must draw. The light values
    // 1 and 3 lie on both sides of active_state 2, so only an exact match passes, and the lamp
    // byte 255 shows that any value but 0 lights the lamp.
    const struct {
        uint8_t lamps;
        uint32_t light, bits;
        bool lamp, traffic, vehicle;
    } frames[] = {
        {0, 0, 0, false, false, false},   {1, 1, 0x1, true, false, false}, {255, 2, 0x2, true, true, true},
        {0, 3, 0x3, false, false, true},  {1, 2, 0x8, true, true, true},   {0, 0, 0x10, false, false, false},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << int(f.lamps) << " " << f.light << " " << f.bits);
        lamps = f.lamps;
        light = f.light;
        bits = f.bits;
        EXPECT_EQ(drawn(lamp), f.lamp);
        EXPECT_EQ(drawn(traffic), f.traffic);
        EXPECT_EQ(drawn(vehicle), f.vehicle);
        EXPECT_FALSE(drawn(never)) << "active_flag 0";
    }

    // Traffic flares are always directional, the others as their attribute says.
    lamps = 1;
    light = 2;
    bits = 0x2;
    lamp->directional_flare = true;
    vehicle->directional_flare = false;
    // The flares are queued in this order, so recorded[0], [1] and [2] below are the lamp, the
    // traffic flare and the vehicle flare.
    for (model_hookup_u* flare : std::vector<model_hookup_u*>{lamp, traffic, vehicle}) flare->queue_render();
    ASSERT_EQ(controller->recorded.size(), 3u);
    EXPECT_TRUE(controller->recorded[0].is_directional);
    EXPECT_TRUE(controller->recorded[1].is_directional);
    EXPECT_FALSE(controller->recorded[2].is_directional);
    // Takes away the three flares queued by hand so that they are not counted among the results of
    // the draws that follow.
    controller->recorded.clear();

    // A map without their classes: the lamp keeps its byte, the others lose their words.
    hookup_map_t other;
    int unrelated = 0;
    other.insert(&flare_blink_u::unit_descriptor, &unrelated);
    // The map does hold an entry, but for the blink class, so each of the three lookups finds
    // nothing.
    for (model_hookup_u* flare : std::vector<model_hookup_u*>{lamp, traffic, vehicle}) flare->set_states(&other);
    EXPECT_EQ(lamp->get_watched(), &lamps);
    EXPECT_TRUE(drawn(lamp));
    EXPECT_EQ(traffic->get_watched(), nullptr);
    EXPECT_FALSE(drawn(traffic));
    EXPECT_EQ(vehicle->get_watched(), nullptr);
    EXPECT_FALSE(drawn(vehicle));
}

// Builds the expected placement with two plain nodes, parent and child, set up as the flares are,
// so that the batch's placement is compared with the node arithmetic itself. The position is also
// checked against a number worked out by hand.
TEST_F(flares, the_batch_gets_the_model_the_absolute_placement_and_the_directional_flag)
{
    flare_blink_u* parent = new_flare<flare_blink_u>();
    // A quarter turn about y, real part first. It carries the inner offset (0, 1, 2) to (2, 1, 0),
    // and the outer position adds 10 to x, which gives 12.
    const placement_t outer(vec3_t(10, 0, 0), quat_t(0.7071068f, 0.0f, 0.7071068f, 0.0f));
    const placement_t inner(vec3_t(0, 1, 2), quat_t());
    parent->attach(nullptr, outer, nullptr);
    flare_vehicle_u* flare = new_flare<flare_vehicle_u>();
    flare->active_flag = 1;
    flare->directional_flare = true;
    uint32_t bits = 1;
    hookup_map_t states;
    states.insert(&flare_vehicle_u::unit_descriptor, &bits);
    flare->attach(parent, inner, &states);
    flare->queue_render();
    ASSERT_EQ(controller->recorded.size(), 1u);
    const added_flare_t& added = controller->recorded[0];
    EXPECT_EQ(added.model, flare->model);
    matrix_node_t a, b;
    a.set_relative(outer);
    b.set_parent(&a);
    b.set_relative(inner);
    EXPECT_EQ(added.placement.position, b.get_absolute().position);
    EXPECT_NEAR(added.placement.position.x, 12.0f, 1e-5f) << "(0, 1, 2) turned about y lies at x 2";
    EXPECT_EQ(added.placement.rotation, b.get_absolute().rotation);
    EXPECT_TRUE(added.is_directional);
    // Lets go of the parent while both nodes still exist; locals are destroyed in reverse order of
    // declaration.
    b.set_parent(nullptr);
}

// Both kinds are given a map that would light them, so a dark flare afterwards proves that attach
// returned before set_states, not merely that nothing was there to watch.
TEST_F(flares, traffic_and_vehicle_flares_need_a_parent)
{
    // The value 1 equals the traffic flare's default active_state, so that flare would draw if the
    // refused attach had bound it.
    uint32_t word = 1;
    hookup_map_t states;
    states.insert(&flare_traffic_u::unit_descriptor, &word);
    states.insert(&flare_vehicle_u::unit_descriptor, &word);
    const struct {
        const char* name;
        model_hookup_u* flare;
        const char* message;
    } cases[] = {
        {"traffic", new_flare<flare_traffic_u>(), "[flare] A traffic flare needs a parent to hang on; it is not attached."},
        {"vehicle", new_flare<flare_vehicle_u>(), "[flare] A vehicle flare needs a parent to hang on; it is not attached."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the traffic flare's message cannot satisfy the check for
        // the vehicle's.
        capture_log_t log;
        c.flare->attach(nullptr, placement_t(vec3_t(1, 2, 3), quat_t()), &states);
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        EXPECT_FALSE(drawn(c.flare)) << "not bound";
        // The placement passed in was (1, 2, 3); a zero position shows that the refusal came
        // before the node was placed.
        EXPECT_EQ(c.flare->get_placement_node()->get_relative().position, vec3_t(0, 0, 0));
    }
    // Blink and lamp flares hang anywhere.
    flare_lamp_u* lamp = new_flare<flare_lamp_u>();
    uint8_t on = 1;
    hookup_map_t lit;
    lit.insert(&flare_lamp_u::unit_descriptor, &on);
    lamp->attach(nullptr, placement_t(vec3_t(1, 2, 3), quat_t()), &lit);
    EXPECT_TRUE(drawn(lamp));
}

// The lookups go by registered name, as a sign's do, so renaming either class breaks this test as
// well as the signs. The second half passes null for both classes, which the lamp takes as nothing
// to watch and the blink as disabled.
TEST_F(flares, signs_find_the_lamp_and_blink_classes_by_name_and_the_lamp_watches_lamps_lit)
{
    // What a sign does (sign_build.cpp): the classes by their registered names, the lamp
    // mapped to the world's lamps byte and the blink to the sign; a knocked sign maps both
    // to 0.
    const unit_descriptor_t* lamp_class = system->find_unit_type(string("flare_lamp"));
    const unit_descriptor_t* blink_class = system->find_unit_type(string("flare_blink"));
    ASSERT_EQ(lamp_class, &flare_lamp_u::unit_descriptor);
    ASSERT_EQ(blink_class, &flare_blink_u::unit_descriptor);
    // Stands for the sign that the blink class is mapped to; only the fact that its address is not
    // null counts.
    int sign = 0;
    hookup_map_t states;
    states.insert(lamp_class, &controller->lamps_lit);
    states.insert(blink_class, &sign);
    flare_lamp_u* lamp = new_flare<flare_lamp_u>();
    flare_blink_u* blink = new_flare<flare_blink_u>();
    lamp->attach(nullptr, placement_t(), &states);
    blink->attach(nullptr, placement_t(), &states);
    controller->lamps_lit = 0;
    EXPECT_FALSE(drawn(lamp));
    controller->lamps_lit = 1;
    EXPECT_TRUE(drawn(lamp));
    EXPECT_FALSE(blink->is_disabled());

    hookup_map_t knocked;
    knocked.insert(lamp_class, nullptr);
    knocked.insert(blink_class, nullptr);
    lamp->set_states(&knocked);
    blink->set_states(&knocked);
    // lamps_lit is still 1 here, so the lamp is dark because its address was unbound and not
    // because the byte changed.
    EXPECT_FALSE(drawn(lamp));
    EXPECT_TRUE(blink->is_disabled());
}

// A clone must carry the attribute values but have a model unit of its own, since each flare
// destroys the model it owns; a shared one would be torn down twice. The second half releases the
// copy and looks at what became of its model.
TEST_F(flares, clones_copy_the_attributes_and_destroying_releases_the_model)
{
    flare_vehicle_u* flare = new_flare<flare_vehicle_u>();
    flare->active_flag = 0x5;
    flare->directional_flare = true;
    auto* copy = static_cast<flare_vehicle_u*>(flare->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->active_flag, 0x5u);
    EXPECT_TRUE(copy->directional_flare);
    ASSERT_NE(copy->model, nullptr);
    EXPECT_NE(copy->model, flare->model) << "a model of its own";

    flare_blink_u* blink = new_flare<flare_blink_u>();
    blink->blink_delay_on = 0.25f;
    blink->blink_desync = 0.1f;
    auto* blink_copy = static_cast<flare_blink_u*>(blink->clone());
    ASSERT_NE(blink_copy, nullptr);
    EXPECT_EQ(blink_copy->blink_delay_on, 0.25f);
    EXPECT_EQ(blink_copy->blink_desync, 0.1f);
    unit_base_t::discard(blink_copy);

    unit_base_t* model = copy->model;
    // This reference keeps the model's memory readable after its flare is gone, so that is_alive
    // can still be asked. It is given back at the end of the test.
    model->add_ref();
    copy->add_ref();
    // Marks the copy as owned and counted so that release_owned can let it go the way an owner
    // would.
    copy->set_owned(true);
    unit_base_t::release_owned(copy);
    EXPECT_FALSE(model->is_alive()) << "the owned model goes with its flare";
    model->release_ref();
}

// --- through a model ---

std::string recipe_bytes(const char* recipe, const char* output)
{
    // The output name is passed on to the writer, so one recipe serves for both the .pmg and the
    // .pmd file. The checks are EXPECT, which does not stop the function: after a failure it still
    // returns whatever bytes there are.
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "test", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

// A post with a lamp and a smoke set on its locators, and the quad both draw.
const char* const POST_RECIPE =
    "part post\n"
    "piece 0\n"
    "  box 0.2 2 0.2  0 1 0\n"
    "end\n"
    "locator t_lamp 0 2 0\n"
    "locator t_smoke 0 2.2 0\n"
    "look default /m/a.mat\n"
    "variant default\n";
// A single quad, drawn by the smoke particles and the lamp's glow alike, since both model
// templates below name spark.pmd.
const char* const SPARK_RECIPE =
    "part spark\n"
    "piece 0\n"
    "  quad 1 1\n"
    "end\n"
    "look default /m/a.mat\n"
    "variant default\n";
// The units t_smoke and t_lamp carry the same names as the post's two locators, which is what ties
// each hook-up to its place on the model.
const char* const HOOKUPS =
    "KviNunit{\n"
    "model_template : .t_spark { model_desc: \"/t/spark.pmd\" }\n"
    "particle_gen : .t_gen { model: .t_spark time_to_live: 1 particles_max_count: 5 }\n"
    "model_particle : t_smoke { gen_array[]: .t_gen }\n"
    "model_template : .t_glow { model_desc: \"/t/spark.pmd\" }\n"
    "flare_lamp : t_lamp { model: .t_glow }\n"
    "}\n";

// Goes the whole way from text to drawing: recipes become model files, the hook-up file becomes
// units, the post makes hook-ups for its locators, and updating and queueing the post alone must
// reach both of them.
TEST_F(flares, a_models_locators_hang_a_flare_and_a_particle_set_that_draw_with_it)
{
    ASSERT_TRUE(models_register_classes());
    for (const char* name : {"post", "spark"}) {
        for (const char* ext : {".pmg", ".pmd"}) {
            const std::string file = std::string(name) + ext;
            // The first letter picks the recipe, p for post and otherwise spark, so a further name
            // in the list would need a choice of its own.
            write("/t/" + file, recipe_bytes(name[0] == 'p' ? POST_RECIPE : SPARK_RECIPE, file.c_str()));
        }
    }
    // Has to be in place before prepare_hookups, which reads the hook-up units that the post's
    // locators are matched with.
    write("/unit/hookup/t.kvi", HOOKUPS);
    ASSERT_TRUE(game->prepare_hookups());
    model_desc_u* desc = model_desc_obtain(string("/t/post.pmd"));
    ASSERT_NE(desc, nullptr);
    model_object_u* post = desc->create_object(0, 0, nullptr, false);
    ASSERT_NE(post, nullptr);
    post->add_ref();
    post->set_owned(true);
    // Already 1 when the hook-ups are made, so the lamp is lit from its first draw. It must live
    // as long as the lamp can draw, because the map holds only its address.
    uint8_t lamps = 1;
    hookup_map_t states;
    states.insert(&flare_lamp_u::unit_descriptor, &lamps);
    post->create_hookups(&states);
    ASSERT_EQ(post->get_hookup_count(), 2u);
    auto* lamp = static_cast<flare_lamp_u*>(post->get_hookup(0));
    auto* smoke = static_cast<model_particle_u*>(post->get_hookup(1));
    // The casts above are unchecked; these asserts confirm the classes before any member of either
    // is used.
    ASSERT_TRUE(unit_system_t::inherits_from(lamp->get_descriptor(), &flare_lamp_u::unit_descriptor));
    ASSERT_TRUE(unit_system_t::inherits_from(smoke->get_descriptor(), &model_particle_u::unit_descriptor));
    ASSERT_EQ(smoke->get_generator_count(), 1u);
    particle_gen_u* gen = smoke->get_generator(0);
    EXPECT_EQ(gen->get_drawn_capacity(), 5u) << "attached: its block sized for 5 quads";

    const auto saved = engine_api_table.sys_get_lastdelta;
    // Every frame now lasts 0.1 s, so the five updates cover 0.5 s. That is less than the
    // particles' time_to_live of 1, so the early ones are still there to be counted. The table is
    // global, hence the saved entry that is put back afterwards.
    engine_api_table.sys_get_lastdelta = [] { return 0.1; };
    for (int f = 0; f < 5; ++f) post->update();
    engine_api_table.sys_get_lastdelta = saved;
    EXPECT_GT(gen->get_particle_count(), 1u);
    // Moved only after the updates, so the z of -5 checked below shows that the lamp follows its
    // post at draw time; its y of 2 comes from the locator.
    post->get_node().set_relative(placement_t(vec3_t(0, 0, -5), quat_t()));
    post->queue_render();
    const std::vector<r_proto_t*> queued = take_queued();
    EXPECT_NE(std::find(queued.begin(), queued.end(), gen->get_proto()), queued.end()) << "the particle proto";
    // Exactly one entry: the particle set draws through its own proto and adds nothing to the
    // flare batch.
    ASSERT_EQ(controller->recorded.size(), 1u);
    EXPECT_EQ(controller->recorded[0].model, lamp->model);
    EXPECT_NEAR(controller->recorded[0].placement.position.y, 2.0f, 1e-5f) << "at its locator";
    EXPECT_NEAR(controller->recorded[0].placement.position.z, -5.0f, 1e-5f);
    unit_base_t::release_owned(post);
}

// Checks the shipped sample data and not the code alone, so changing the sample hook-ups in the
// archive can break the expected counts, names and colours here.
TEST_F(flares, the_sample_smoke_and_beacon_load_from_the_archive_as_the_game_loads_its_hookups)
{
    ASSERT_TRUE(models_register_classes());
    const char* bin = std::getenv("ZX_BIN_DIR");
    // Without ZX_BIN_DIR, or with it empty, the archive is looked for beside the running test
    // program, found through Linux's /proc/self/exe link.
    const std::string folder =
        bin && *bin ? std::string(bin) : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    ufs_device_t* archive = ufs_mount(FS_DEVICE_ZIP, (folder + "/base.qar").c_str(), "", true, 50);
    ASSERT_NE(archive, nullptr);
    capture_log_t log;
    EXPECT_TRUE(game->prepare_hookups());
    // The world's effects are not made in this world (the frame tests draw them).
    for (const capture_log_t::entry_t& entry : log.entries) {
        // Errors that mention effects are let through, since this world makes none; any other
        // error fails the test and prints its text.
        const bool is_effects = entry.text.find("effect") != std::string::npos;
        EXPECT_TRUE(is_effects || entry.type != message_t::TYPE_ERROR) << entry.text;
    }
    EXPECT_EQ(game->get_hookups().count, 6u)
        << "the sample unit, the smoke, the beacon, the lamp and the police car's two";
    for (const auto& [name, bit] : {std::pair{"police_a", 0x20u}, std::pair{"police_b", 0x40u}}) {
        // A dynamic_cast gives null for a missing unit and for one of another class, so the assert
        // that follows covers both.
        auto* light = dynamic_cast<flare_vehicle_u*>(unit_system_t::find_unit(string(name)));
        ASSERT_NE(light, nullptr) << name;
        EXPECT_EQ(light->active_flag, bit) << name;
        EXPECT_NE(light->model, nullptr) << name;
    }
    auto* smoke = static_cast<particle_set_u*>(unit_system_t::find_unit(string("smoke")));
    auto* beacon = static_cast<flare_blink_u*>(unit_system_t::find_unit(string("beacon")));
    // The lamp whose model's first material the world's flare batch draws with.
    auto* lamp = dynamic_cast<flare_lamp_u*>(unit_system_t::find_unit(string("flare.lamp")));
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(beacon, nullptr);
    ASSERT_NE(lamp, nullptr);
    // Exact classes are compared here, which also confirms the two unchecked casts above before
    // the units are used through them.
    ASSERT_EQ(smoke->get_descriptor(), &model_particle_u::unit_descriptor);
    ASSERT_EQ(beacon->get_descriptor(), &flare_blink_u::unit_descriptor);
    ASSERT_EQ(smoke->get_generator_count(), 1u);
    const particle_gen_u* gen = smoke->get_generator(0);
    EXPECT_EQ(gen->particles_max_count, 16u);
    // The ramp runs backwards against its keys: the first key lands on the last entry, 255, and
    // the last key on entry 0.
    EXPECT_EQ(gen->get_ramp()[255], 0x00FFFFFFu) << "key 0 white";
    EXPECT_EQ(gen->get_ramp()[0], 0x00505050u) << "key 4 dark grey";
    for (unit_base_t* model : {gen->model, beacon->model, lamp->model}) {
        ASSERT_NE(model, nullptr);
        auto* look = static_cast<model_template_u*>(model);
        ASSERT_EQ(look->get_piece_count(), 1u);
        // One quad is four corners and two triangles, hence six indices.
        EXPECT_EQ(look->get_piece(0).vertex_count, 4u);
        EXPECT_EQ(look->get_piece(0).index_count, 6u);
        ASSERT_GT(look->get_material_count(), 0u);
        EXPECT_NE(look->get_material(0), nullptr);
    }
    EXPECT_EQ(beacon->blink_delay_on, 0.5f);
    // Released with the game process's hook-ups before the archive goes.
    delete game;
    // Cleared because the process is already deleted; a later delete of null does nothing, while
    // one of the old pointer would free it twice.
    game = nullptr;
    // Units that were let go are collected while the archive they were loaded from is still
    // mounted, so this has to stay ahead of the unmount.
    unit_system_t::clean_garbage();
    ufs_unmount(archive);
}

}  // namespace
}  // namespace zelvo
