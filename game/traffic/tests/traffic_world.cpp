/*
 * Builds the traffic tests' worlds in layers, each SetUp calling the one below it first and each
 * TearDown calling it last. The base layer makes one traffic unit and offers helpers that lay
 * straight roads and put vehicles on them. The next layer writes model and colour files into
 * mounted folders, and the last adds a physics scene, a host and a reload of the models from those
 * files. The layers share the pointer ai: whichever releases the traffic sets it to null, and the
 * lower TearDowns then skip it.
 */
#include "game/traffic/tests/traffic_world.h"

#include <filesystem>

#include "game/management/world_physics.h"
#include "game/model/model_classes.h"
#include "game/physics/ode_server.h"
#include "game/world/network/node_item.h"
#include "tools/modelwrite/model_recipe.h"

namespace zelvo {

// Returns how many points it wrote: two, or three when towing, so out needs room for three. They
// are not sorted along z: from a front at z = 0 a towing truck gives 0, 8, 4.
unsigned test_player_t::get_obstacle_points(vec3_t out[3]) const
{
    unsigned n = 0;
    out[n++] = front;
    if (towing) out[n++] = front + vec3_t(0, 0, 8);
    out[n++] = front + vec3_t(0, 0, 4);
    return n;
}

bool test_player_t::get_front_point(vec3_t* out) const
{
    *out = front;
    return true;
}

// The class must be registered before an instance is created. The reference and the owned mark
// pair with release_owned in TearDown.
void traffic_world::SetUp()
{
    path_world::SetUp();
    ASSERT_TRUE(traffic_u::register_class(bank));
    ai = static_cast<traffic_u*>(traffic_u::create_instance(system));
    ai->add_ref();
    ai->set_owned(true);
    // Runs before the derived worlds have mounted their folders, so traffic_spawn_world loads
    // again once its files are written.
    ai->load_colors_and_models();
}

void traffic_world::TearDown()
{
    if (ai) unit_base_t::release_owned(ai);
    ai = nullptr;
    path_world::TearDown();
}

// Neighbouring items share a node, so count items use count + 1 nodes: three items of 100 m from z
// = 0 have nodes at 0, -100, -200 and -300. The items are not given to the traffic; a test that
// needs the road's queue calls add_road_item itself.
std::vector<road_item_u*> traffic_world::add_chain(uint32_t road_id, unsigned count, float item_length,
                                                   const vec3_t& origin, uint32_t look)
{
    std::vector<road_item_u*> roads;
    node_item_u* at = add_node(origin);
    at->direction = vec3_t(0, 0, -1);
    for (unsigned i = 0; i < count; ++i) {
        node_item_u* next = add_node(origin + vec3_t(0, 0, -item_length * float(i + 1)));
        next->direction = vec3_t(0, 0, -1);
        road_item_u* road = add_road(at, next, look, item_length);
        road->road_id = road_id;
        roads.push_back(road);
        at = next;
    }
    return roads;
}

// The record needs its item and lane set beforehand. The path is started afresh and then advanced
// at zero speed, which works out the placement at the distance without driving past it. All three
// placements are made equal, so interpolation shows no jump from the old spot.
void traffic_world::move_to(traffic_vehicle_t* v, float distance)
{
    kdop_item_u* on = v->item.get();
    on->get_lane_offsets(v);
    on->begin_path(v);
    v->distance = distance;
    const float speed = v->speed;
    v->speed = 0.0f;
    on->advance_path(v, 0.0f);
    v->speed = speed;
    v->current = v->previous = v->interpolated = placement_t(v->position, v->orientation);
}

// Returns null when the pool is empty. move_to comes before the insertion because the queue
// position is given by v->t, which it works out from the distance.
traffic_vehicle_t* traffic_world::place(road_item_u* road, int32_t lane, float distance, float speed)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    if (!v) return nullptr;
    v->item.set(road);
    v->lane = lane;
    v->speed = v->target_speed = v->base_speed = speed;
    // A squared length: 25 stands for 5 m.
    v->length_measure = 25.0f;
    move_to(v, distance);
    if (!ai->insert_vehicle(v, road, lane, v->t)) return v;
    return v;
}

// The frame points at the fixture's own player, so later changes to player show through frames
// already made.
traffic_frame_t traffic_world::frame_with_player(float player_lane)
{
    traffic_frame_t frame;
    frame.player = &player;
    frame.player_lane = player_lane;
    return frame;
}

void traffic_world::drive(traffic_vehicle_t* v, const traffic_frame_t& frame)
{
    ai->frame = frame;
    ai->drive(v);
}

void traffic_model_world::SetUp()
{
    traffic_world::SetUp();
    ASSERT_TRUE(models_register_classes());
    ASSERT_TRUE(traffic_model_u::register_class(bank));
    ai_ = std::make_unique<mounted_folder_t>("/vehicle/ai");
    truck_ = std::make_unique<mounted_folder_t>("/vehicle/truck");
    wheel_ = std::make_unique<mounted_folder_t>("/vehicle/wheel");
    def_ = std::make_unique<mounted_folder_t>("/def");
    // write_car names w1 for both axles, so the wheel is written before any car. The empty unit
    // text means it gets no unit file.
    write_model(*wheel_, "w1", "wheel", "", wheel_recipe);
}

void traffic_model_world::TearDown()
{
    // In traffic_spawn_world the traffic is already gone here and ai is null.
    if (ai) ai->release_models();
    run_to_the_end();
    traffic_world::TearDown();
}

// A failed ASSERT here leaves only this helper, and the test goes on. An extension for which the
// recipe yields no bytes is skipped without a failure.
void traffic_model_world::write_model(const mounted_folder_t& into, const std::string& folder,
                                      const std::string& file, const std::string& unit, const char* recipe_text)
{
    std::filesystem::create_directories(into.path() + "/" + folder);
    if (!unit.empty()) into.write(folder + "/!desc.kvi", "KviNunit{\n" + unit + "\n}\n");
    model_recipe_t recipe;
    std::string failure;
    ASSERT_TRUE(model_recipe_parse(recipe_text, file, &recipe, &failure)) << failure;
    for (const char* extension : {".pmg", ".pmd", ".pmc"}) {
        std::string bytes;
        if (model_recipe_bytes(recipe, file + extension, &bytes, &failure))
            into.write(folder + "/" + file + extension, bytes);
    }
}

// The keys must end with a line break when not empty, as the closing brace follows them directly.
// The name serves as folder, file and unit name: "car" gives car/car.pmg and test.car.
void traffic_model_world::write_car(const mounted_folder_t& into, const std::string& name, const std::string& keys,
                                    const char* recipe)
{
    write_model(into, name, name, "traffic_model : test." + name + " {\n wheel_f: w1\n wheel_r: w1\n" + keys + "}",
                recipe);
}

void traffic_model_world::write_colors(unsigned n)
{
    std::string text = "def colors {\n";
    for (unsigned i = 0; i < n; ++i) text += " color" + std::to_string(i) + ": \"0xFF808080\"\n";
    def_->write("car_colors.def", text + "}\n");
}

void traffic_spawn_world::SetUp()
{
    traffic_model_world::SetUp();
    write_car(*ai_, "car", " speed: 20\n speed_class: 2\n");
    write_car(*ai_, "car2", " speed: 20\n speed_class: 2\n");
    write_car(*truck_, "truck", " speed: 18\n speed_class: 2\n attachable: true\n",
              "part body\npiece 0\n  box 2.5 3 8  0 1.5 0\nend\n"
              "locator wheel_f_0 -1 0.4 -3\nlocator wheel_f_1 1 0.4 -3\n"
              "locator wheel_r_0 -1 0.4 2.5\nlocator wheel_r_1 1 0.4 2.5\nlocator hook_t 0 1.2 3\n"
              "look default /material/sample/white.mat\nvariant default\n"
              "materials 1\nset\nbox 0 0  0 1.5 0  1 0 0 0  2.5 3 8\n");
    write_colors();
    physics = std::make_unique<ode_physics_server_t>();
    scene = physics->create_scene(1.0f);
    ASSERT_NE(scene, nullptr);
    world_physics_set_up(scene);
    auto made = std::make_unique<test_host_t>();
    host = made.get();
    host->scene = scene;
    ai->host = std::move(made);
    // Loads again now that the files exist; the count below is the two cars and the truck.
    ai->load_colors_and_models();
    ASSERT_EQ(ai->models.size(), 3u);
    // Drops what loading logged, so tests that count messages start from none.
    log.clear();
}

void traffic_spawn_world::TearDown()
{
    // The records' bodies and shapes go before the scene.
    if (ai) {
        ai->release_models();
        unit_base_t::release_owned(ai);
        ai = nullptr;
    }
    // Collects the released units while the scene still exists; the scene in turn goes before its
    // server.
    unit_system_t::clean_garbage();
    delete scene;
    scene = nullptr;
    physics.reset();
    traffic_model_world::TearDown();
}

void traffic_spawn_world::run_physics(int steps)
{
    // The time passed is a hair above one step, so rounding cannot leave a call short of it.
    for (int i = 0; i < steps; ++i) scene->step(scene->get_step() * 1.0001f);
}

}  // namespace zelvo
