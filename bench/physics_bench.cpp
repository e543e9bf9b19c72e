// One 1/30-s physics step of a driving scene, through the game's physics layer and in plain
// ODE calls: a truck (box body of 1200 over 4 x 2 x 8 on four sphere wheels held by hinge-2
// joints, contact listeners on body and wheels), a trailer (300, two wheels, a ball joint at
// the hook) and 50 traffic bodies placed every step, on a flat road mesh of material 13
// with the game's material pair table. The plain version keeps the same world, spaces and
// geometry and an equivalent near callback; the layer's overhead is the ratio of the two.
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/engine_api.h"
#include "game/physics/ode_runtime.h"
#include "game/physics/ode_scene.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_shape.h"
#include "platform/os/os_library.h"

namespace {

using namespace zelvo;

// Builds one driving scene twice, as layer_world_t and as plain_world_t, and times a step of each.
// Both take the road mesh, the material pairs, the wheel positions and the traffic path from the
// same helpers, so a change there reaches both, while masses, materials, surfaces and joint
// settings are written out in each constructor and must be kept equal by hand. Each benchmark
// builds its world before the timed loop, then in every iteration moves the traffic and steps.
// Both report contacts per step, which shows whether the two scenes still do like work.
constexpr float STEP = 1.0f / 30.0f;
constexpr int TRAFFIC = 50;
constexpr int GRID = 20;            // road quads a side
constexpr float ROAD_SIZE = 400.0f;  // metres a side

// Three floats a vertex and three indices a triangle.
struct road_t {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

road_t make_road()
{
    road_t road;
    // 400 / 20 = 20 metres a quad; the 21 x 21 corners run from -200 to 200 on both axes.
    const float cell = ROAD_SIZE / GRID;
    for (int z = 0; z <= GRID; ++z) {
        for (int x = 0; x <= GRID; ++x) {
            road.vertices.insert(road.vertices.end(), {-ROAD_SIZE / 2 + x * cell, 0.0f, -ROAD_SIZE / 2 + z * cell});
        }
    }
    for (int z = 0; z < GRID; ++z) {
        for (int x = 0; x < GRID; ++x) {
            // a and b are neighbours in x, c and d the same corners one row on in z. For x = 2, z
            // = 1: a = 23, b = 24, c = 44, d = 45. Both triangles are wound so that their normals
            // point up, towards +y.
            const uint32_t a = z * (GRID + 1) + x, b = a + 1, c = a + GRID + 1, d = c + 1;
            road.indices.insert(road.indices.end(), {a, c, b, b, c, d});
        }
    }
    return road;
}

// The game controller's pair table (m, n, collides), applied in order after row 20 off.
void game_pairs(unsigned char table[32][32])
{
    // Everything collides at first, and later calls overwrite earlier ones. Both helpers write the
    // mirrored cell too, so the table stays symmetric and the order of a pair does not matter.
    std::memset(table, 1, 32 * 32);
    auto pair = [&](int a, int b, bool on) { table[a][b] = table[b][a] = on; };
    auto row = [&](int m, bool on) {
        for (int i = 0; i < 32; ++i) table[m][i] = table[i][m] = on;
    };
    row(20, false);
    for (int m = 12; m <= 18; ++m) pair(20, m, true);
    // This covers 6 with 13, the traffic with the road, so the cars make no contacts with the
    // ground.
    for (int m = 12; m <= 17; ++m) pair(6, m, false);
    pair(6, 10, false);
    for (int m : {1, 3, 6, 7, 4}) pair(m, 5, false);
    pair(3, 4, false);
    pair(11, 4, false);
    pair(3, 6, false);
    pair(3, 7, false);
    row(9, false);
    // Has to follow row(9, false), which clears this cell as well.
    pair(1, 9, true);
}

placement_t traffic_placement(int i, int frame)
{
    // Cars stand 6 apart in x and move 0.5 a frame in z: frame 37 gives -50 + 18.5 = -31.5. After
    // frame 99 at -0.5 they jump back to -50.
    return placement_t(vec3_t(20.0f + 6.0f * i, 1.0f, -50.0f + 0.5f * static_cast<float>(frame % 100)), quat_t());
}

const float WHEEL_SPOTS[4][2] = {{-2.5f, -3}, {2.5f, -3}, {-2.5f, 3}, {2.5f, 3}};  // x, z of the truck's wheels
const float TRAILER_WHEELS[2][2] = {{-2.5f, 12}, {2.5f, 12}};

// --- through the physics layer ---

class counting_listener_t : public physics_contact_listener_t {
public:
    // One listener serves the truck's box, the trailer's box and the six wheels, so the count is a
    // total over them.
    void on_contact(physics_shape_t*, physics_shape_t*, const vec3_t&, const vec3_t&) override { ++contacts; }
    long contacts = 0;
};

// Holds the scene and the raw pointers it created, which the destructor deletes. server is the
// first member and is therefore destroyed last, after the scene; road stays alive until the ground
// shape made from its arrays is gone.
struct layer_world_t {
    std::unique_ptr<ode_physics_server_t> server;
    physics_scene_t* scene = nullptr;
    std::vector<physics_actor_t*> actors;
    std::vector<physics_shape_t*> shapes;
    std::vector<physics_joint_t*> joints;
    std::vector<physics_dynamic_actor_t*> traffic;
    counting_listener_t listener;
    road_t road = make_road();

    // An awake body also has auto sleep turned off, so the truck, the trailer and their wheels
    // stay in the simulation even when at rest. With awake false the actor keeps the sleep
    // settings it was created with.
    physics_dynamic_actor_t* body(const vec3_t& at, bool awake)
    {
        physics_dynamic_actor_t* a = scene->create_dynamic_actor();
        a->set_position(at);
        if (awake) {
            a->set_auto_sleep(false);
            a->set_sleeping(false);
        }
        actors.push_back(a);
        return a;
    }
    physics_shape_t* shape(unsigned material, unsigned surface)
    {
        physics_shape_t* s = scene->create_shape();
        s->set_material(material);
        s->set_surface_index(surface);
        shapes.push_back(s);
        return s;
    }
    // Hangs a sphere of radius 0.5 on the carrier with its centre at height 0.5, so it just
    // touches the road at y = 0. The joint is anchored at the wheel's centre, with the vertical
    // axis first and the axle along x second.
    physics_dynamic_actor_t* wheel(physics_dynamic_actor_t* carrier, float x, float z, unsigned material)
    {
        physics_dynamic_actor_t* w = body(vec3_t(x, 0.5f, z), true);
        w->set_mass_sphere(50, 0.5f);
        physics_shape_t* s = shape(material, 3);
        s->set_sphere(w, 0.5f, nullptr);
        s->set_listener(&listener);
        physics_joint_t* j = scene->create_joint();
        j->create_hinge2(carrier, w, vec3_t(x, 0.5f, z), vec3_t(0, 1, 0), vec3_t(1, 0, 0));
        j->set_stops(false, 0, 0);
        j->set_suspension_erp(0.4f);
        j->set_suspension_cfm(0.001f);
        joints.push_back(j);
        return w;
    }

    layer_world_t()
    {
        // The engine functions are bound before the server is created.
        engine_api_bind(os_library_open_program());
        server = std::make_unique<ode_physics_server_t>();
        scene = server->create_scene(1.0f);
        scene->set_step_rate(30);
        scene->shift_origin(vec3_t());
        scene->set_gravity(vec3_t(0, -9.81f, 0));
        // The row number is the surface index handed to shape(): 1 for the boxes, 2 for the road,
        // 3 for the wheels. plain_world_t has a copy of this table, and its near callback uses the
        // middle value as a friction factor.
        const float surfaces[5][3] = {{0, 0, 0}, {0, 80, 0}, {0, 30, 0}, {0, 10, 0}, {0, 10, 0}};
        for (unsigned i = 0; i < 5; ++i) scene->set_surface(i, surfaces[i]);
        unsigned char table[32][32];
        game_pairs(table);
        for (unsigned a = 0; a < 32; ++a)
            for (unsigned b = 0; b < 32; ++b) scene->set_collision_pair(a, b, table[a][b]);

        // The ground is given no actor, so it is fixed. The vertex count is floats / 3 = 441,
        // while the index count is passed whole, 2,400 for 800 triangles.
        physics_shape_t* ground = shape(13, 2);
        ground->set_trimesh(nullptr, road.vertices.data(), static_cast<unsigned>(road.vertices.size() / 3),
                            road.indices.data(), static_cast<unsigned>(road.indices.size()), 0, nullptr);

        // The box is 2 high around y = 1.6, so its underside starts at 0.6 and the wheels carry it
        // clear of the road.
        physics_dynamic_actor_t* truck = body(vec3_t(0, 1.6f, 0), true);
        truck->set_mass_box(1200, vec3_t(4, 2, 8));
        physics_shape_t* cab = shape(1, 1);
        cab->set_box(truck, vec3_t(4, 2, 8), nullptr);
        cab->set_listener(&listener);
        for (const auto& spot : WHEEL_SPOTS) wheel(truck, spot[0], spot[1], 3);

        physics_dynamic_actor_t* trailer = body(vec3_t(0, 1.6f, 9), true);
        trailer->set_mass_box(300, vec3_t(4, 2, 8));
        physics_shape_t* box = shape(10, 1);
        box->set_box(trailer, vec3_t(4, 2, 8), nullptr);
        box->set_listener(&listener);
        for (const auto& spot : TRAILER_WHEELS) wheel(trailer, spot[0], spot[1], 11);
        physics_joint_t* hook = scene->create_joint();
        // The truck's box ends at z = 4 and the trailer's begins at z = 5; the hook sits midway
        // between them.
        hook->create_ball(truck, trailer, vec3_t(0, 1.6f, 4.5f));
        joints.push_back(hook);

        for (int i = 0; i < TRAFFIC; ++i) {
            physics_dynamic_actor_t* car = body(traffic_placement(i, 0).position, false);
            car->set_mass_box(1000, vec3_t(2, 1.5f, 4));
            // Without gravity and without contacts with the road, a car keeps the height it is
            // placed at.
            car->set_gravity_mode(false);
            shape(6, 1)->set_box(car, vec3_t(2, 1.5f, 4), nullptr);
            traffic.push_back(car);
        }
        scene->step(STEP);  // the accumulator holds one step from here on: one engine step a call
    }
    // Takes things down in the reverse of their dependence: joints before the bodies they link,
    // shapes before their actors, and the scene after everything created from it.
    ~layer_world_t()
    {
        for (auto it = joints.rbegin(); it != joints.rend(); ++it) delete *it;
        for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) delete *it;
        for (auto it = actors.rbegin(); it != actors.rend(); ++it) delete *it;
        delete scene;
    }
};

void BM_physics_layer_step(benchmark::State& state)
{
    layer_world_t world;
    int frame = 0;
    for (auto _ : state) {
        // Counts from 1, since the constructor has already placed the traffic for frame 0.
        ++frame;
        for (int i = 0; i < TRAFFIC; ++i) world.traffic[i]->set_placement(traffic_placement(i, frame));
        world.server->step(STEP);
    }
    state.counters["contacts/step"] = benchmark::Counter(static_cast<double>(world.listener.contacts) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_physics_layer_step);

// --- the same scene in plain ODE calls ---

struct plain_geom_t {
    // Index into pairs, while surface is the row in surfaces; near() reads both through the geom's
    // user data.
    unsigned material;
    unsigned surface;
    long* contacts;  // a listener's count, or null
};

// The scene with its ODE objects held directly. bodies, previous and current share one index, and
// road must live as long as mesh_data, since ODE keeps pointers to the arrays rather than copies.
struct plain_world_t {
    dWorldID world;
    dSpaceID actor_space, free_space;
    dJointGroupID group;
    unsigned char pairs[32][32];
    float surfaces[32][3] = {};
    std::vector<plain_geom_t> data;
    std::vector<dBodyID> bodies, traffic;
    std::vector<dGeomID> geoms;
    std::vector<dJointID> joints;
    std::vector<placement_t> previous, current;
    long contacts = 0;
    dTriMeshDataID mesh_data;
    road_t road = make_road();

    plain_world_t()
    {
        // ODE holds pointers to these elements, so the vector must not reallocate. The scene has
        // 59 geoms: the road, two boxes, six wheels and 50 cars. With TRAFFIC above 91 the count
        // would pass 100 and the earlier pointers would dangle.
        data.reserve(100);
        engine_api_bind(os_library_open_program());
        // ODE has to be initialised, and this thread's data allocated, before the first world is
        // made.
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
        world = dWorldCreate();
        // These are the world's defaults, which body() copies into each body: one that stays below
        // both thresholds for 5 steps is disabled.
        dWorldSetAutoDisableFlag(world, 1);
        dWorldSetAutoDisableLinearThreshold(world, 0.1);
        dWorldSetAutoDisableAngularThreshold(world, 0.1);
        dWorldSetAutoDisableSteps(world, 5);
        dWorldSetAutoDisableTime(world, 0);
        dWorldSetGravity(world, 0, -9.81, 0);
        // Moving geoms go into actor_space and the road into free_space, so that step() can test
        // the actors among themselves and then against the road.
        actor_space = dHashSpaceCreate(nullptr);
        free_space = dHashSpaceCreate(nullptr);
        group = dJointGroupCreate(0);
        game_pairs(pairs);
        const float table[5][3] = {{0, 0, 0}, {0, 80, 0}, {0, 30, 0}, {0, 10, 0}, {0, 10, 0}};
        // Fills the first five rows; the other rows stay zero.
        std::memcpy(surfaces, table, sizeof table);

        mesh_data = dGeomTriMeshDataCreate();
        // Both strides are 12 bytes: three floats a vertex, three 32-bit indices a triangle.
        dGeomTriMeshDataBuildSingle(mesh_data, road.vertices.data(), 12, static_cast<int>(road.vertices.size() / 3),
                                    road.indices.data(), static_cast<int>(road.indices.size()), 12);
        geom(dCreateTriMesh(free_space, mesh_data, nullptr, no_triangle_sink, nullptr), nullptr, 13, 2, false);

        dBodyID truck = body(0, 1.6f, 0, true);
        mass_box(truck, 1200, 4, 2, 8);
        geom(dCreateBox(actor_space, 4, 2, 8), truck, 1, 1, true);
        for (const auto& spot : WHEEL_SPOTS) wheel(truck, spot[0], spot[1], 3);
        dBodyID trailer = body(0, 1.6f, 9, true);
        mass_box(trailer, 300, 4, 2, 8);
        geom(dCreateBox(actor_space, 4, 2, 8), trailer, 10, 1, true);
        for (const auto& spot : TRAILER_WHEELS) wheel(trailer, spot[0], spot[1], 11);
        dJointID hook = dJointCreateBall(world, nullptr);
        dJointAttach(hook, truck, trailer);
        dJointSetBallAnchor(hook, 0, 1.6, 4.5);
        joints.push_back(hook);
        for (int i = 0; i < TRAFFIC; ++i) {
            const vec3_t p = traffic_placement(i, 0).position;
            dBodyID car = body(p.x, p.y, p.z, false);
            mass_box(car, 1000, 2, 1.5f, 4);
            dBodySetGravityMode(car, 0);
            geom(dCreateBox(actor_space, 2, 1.5, 4), car, 6, 1, false);
            traffic.push_back(car);
        }
        // Sized once all 58 bodies exist, because step() writes one entry for each of them.
        previous.resize(bodies.size());
        current.resize(bodies.size());
    }
    // Joints go before bodies, and geoms before the mesh data they use and the spaces that hold
    // them; the world follows its contents and dCloseODE comes last.
    ~plain_world_t()
    {
        for (dJointID j : joints) dJointDestroy(j);
        for (dGeomID g : geoms) dGeomDestroy(g);
        dGeomTriMeshDataDestroy(mesh_data);
        for (dBodyID b : bodies) dBodyDestroy(b);
        dJointGroupDestroy(group);
        dSpaceDestroy(free_space);
        dSpaceDestroy(actor_space);
        dWorldDestroy(world);
        dCloseODE();
    }

    dBodyID body(float x, float y, float z, bool awake)
    {
        dBodyID b = dBodyCreate(world);
        dBodySetAutoDisableDefaults(b);
        dBodySetPosition(b, x, y, z);
        // Set after the defaults, which would otherwise turn auto-disable back on for the awake
        // bodies.
        dBodySetAutoDisableFlag(b, awake ? 0 : 1);
        if (awake)
            dBodyEnable(b);
        else
            dBodyDisable(b);
        bodies.push_back(b);
        return b;
    }
    void mass_box(dBodyID b, float mass, float x, float y, float z)
    {
        dMass m;
        dMassSetZero(&m);
        // Takes the total mass, not a density, and works out the inertia from the box's sides.
        dMassSetBoxTotal(&m, mass, x, y, z);
        dBodySetMass(b, &m);
    }
    void geom(dGeomID g, dBodyID b, unsigned material, unsigned surface, bool listens)
    {
        // The entry is stored first, as the geom is given its address inside data. A null body
        // leaves the geom fixed in the world.
        data.push_back({material, surface, listens ? &contacts : nullptr});
        dGeomSetData(g, &data.back());
        if (b) dGeomSetBody(g, b);
        geoms.push_back(g);
    }
    void wheel(dBodyID carrier, float x, float z, unsigned material)
    {
        dBodyID w = body(x, 0.5f, z, true);
        dMass m;
        dMassSetZero(&m);
        dMassSetSphereTotal(&m, 50, 0.5);
        dBodySetMass(w, &m);
        geom(dCreateSphere(actor_space, 0.5), w, material, 3, true);
        dJointID j = dJointCreateHinge2(world, nullptr);
        dJointAttach(j, carrier, w);
        dJointSetHinge2Anchor(j, x, 0.5, z);
        const dReal axis1[3] = {0, 1, 0}, axis2[3] = {1, 0, 0};
        dJointSetHinge2Axes(j, axis1, axis2);
        // Both stops at 0 hold the first axis, the steering, straight ahead; the wheel still spins
        // about the second axis, and the suspension values set its springing.
        dJointSetHinge2Param(j, dParamHiStop, 0);
        dJointSetHinge2Param(j, dParamLoStop, 0);
        dJointSetHinge2Param(j, dParamSuspensionERP, 0.4);
        dJointSetHinge2Param(j, dParamSuspensionCFM, 0.001);
        joints.push_back(j);
    }

    // The layer's meshes carry a triangle callback that does nothing outside its queries.
    static void no_triangle_sink(dGeomID, dGeomID, const int*, int) {}

    // Called by ODE for each pair of geoms that may touch. It drops the pairs that need no
    // contacts, cheapest tests first, and turns the rest into contact joints for the coming world
    // step.
    static void near(void* self, dGeomID o1, dGeomID o2)
    {
        plain_world_t* w = static_cast<plain_world_t*>(self);
        // A space has no plain_geom_t of its own, so it is opened into its geoms before the tests
        // below read their data.
        if (dGeomIsSpace(o1) || dGeomIsSpace(o2)) {
            dSpaceCollide2(o1, o2, self, near);
            return;
        }
        dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
        if (!b1 && !b2) return;
        // Skips pairs linked by a lasting joint, such as a wheel and its carrier or the truck and
        // the trailer. Contact joints are excluded from the test, so those made earlier in the
        // same pass do not block a pair.
        if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
        const plain_geom_t* g1 = static_cast<const plain_geom_t*>(dGeomGetData(o1));
        const plain_geom_t* g2 = static_cast<const plain_geom_t*>(dGeomGetData(o2));
        if (!w->pairs[g1->material][g2->material] || !dGeomIsEnabled(o1) || !dGeomIsEnabled(o2)) return;
        dContact contact[10];
        for (dContact& c : contact) {
            c = dContact();
            // A wheel (surface 3) on the road (surface 2) gets 10 * 30 = 300. The rest of the
            // surface is zeroed, so no bounce or slip mode is on.
            c.surface.mu = w->surfaces[g1->surface][1] * w->surfaces[g2->surface][1];
        }
        // Fills only the geom part of each contact, stepping by the size of a whole dContact, so
        // the friction set above stays.
        const int n = dCollide(o1, o2, 10, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            // The bodies go in the order of o1 and o2, which the contact normal depends on. The
            // road's body is null, which ties the joint to the static world.
            dJointAttach(dJointCreateContact(w->world, w->group, &contact[i]), b1, b2);
            // When both geoms have a counter, one contact adds two.
            if (g1->contacts) ++*g1->contacts;
            if (g2->contacts) ++*g2->contacts;
        }
    }

    void step()
    {
        // Contact joints must exist before the world step that uses them and be emptied after it,
        // or old contacts would pile up and act again in the next step.
        dSpaceCollide(actor_space, this, near);
        dSpaceCollide2(reinterpret_cast<dGeomID>(free_space), reinterpret_cast<dGeomID>(actor_space), this, near);
        dWorldQuickStep(world, STEP);
        dJointGroupEmpty(group);
        for (size_t i = 0; i < bodies.size(); ++i) {
            // Keeps the last two placements of each body, which the benchmark loop interpolates
            // between.
            previous[i] = current[i];
            current[i] = placement_t(ode_to_vec(dBodyGetPosition(bodies[i])), ode_to_quat(dBodyGetQuaternion(bodies[i])));
        }
    }
};

void BM_plain_ode_step(benchmark::State& state)
{
    plain_world_t world;
    int frame = 0;
    std::vector<placement_t> shown(world.bodies.size());
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < TRAFFIC; ++i) {
            const placement_t p = traffic_placement(i, frame);
            dBodySetPosition(world.traffic[i], p.position.x, p.position.y, p.position.z);
            // ODE stores a quaternion with w first.
            dQuaternion q = {p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z};
            dBodySetQuaternion(world.traffic[i], q);
        }
        world.step();
        // Works out a placement for every body after each step, as part of the timed work;
        // DoNotOptimize keeps the compiler from dropping it.
        for (size_t i = 0; i < shown.size(); ++i) shown[i].interpolate(world.previous[i], world.current[i], 1.0f);
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["contacts/step"] =
        benchmark::Counter(static_cast<double>(world.contacts) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_plain_ode_step);

}  // namespace
