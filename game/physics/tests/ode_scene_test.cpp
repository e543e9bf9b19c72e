// The ODE scene: start-up, falling and resting bodies, which pairs touch, contact
// listeners and friction, rays and the triangle query.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include "host/mem_sys.h"
#include "ode_world.h"

namespace zelvo {

namespace {

// Records every contact a shape is told of.
class contacts_t : public physics_contact_listener_t {
public:
    // One report, as the told shape sees it: shape is the side whose listener was called and other
    // is its partner.
    struct contact_t {
        physics_shape_t* shape;
        physics_shape_t* other;
        vec3_t position, normal;
    };
    void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t& position,
                    const vec3_t& normal) override
    {
        // Reports pile up over all steps run, so a test that compares two lists by index must run
        // a single step.
        contacts.push_back({shape, other, position, normal});
    }
    std::vector<contact_t> contacts;
};

TEST_F(physics_test, the_server_names_ode_and_opens_it_for_its_life)
{
    const size_t before = mem_sys_usage();
    {
        ode_physics_server_t server;
        EXPECT_EQ(server.query(), 0);
        // A fatal check, because the next line reads entry 0 and must not run on an empty log.
        ASSERT_GE(log.count(), 1u);
        EXPECT_EQ(log.entries[0].text, std::string("Starting physics server: \\gOpen Dynamics Engine ") + dODE_VERSION);
        EXPECT_TRUE(dCheckConfiguration("ODE_double_precision"));
        EXPECT_TRUE(dCheckConfiguration("ODE_EXT_trimesh"));
        EXPECT_TRUE(dCheckConfiguration("ODE_EXT_opcode"));
        physics_scene_t* scene = server.create_scene(1.0f);
        EXPECT_GT(mem_sys_usage(), before);  // the engine allocates through the host
        EXPECT_NE(scene->get_world(), nullptr);
        EXPECT_NE(scene->get_free_space(), scene->get_actor_space());
        // The scene goes before the server leaves the block; a server destroyed with scenes left
        // reports it in the log.
        delete scene;
    }
    ode_physics_server_t again;  // a second opening after the first closed
    delete again.create_scene(1.0f);
    EXPECT_EQ(errors_with("[phys]"), 0u);
}

TEST_F(ode_test, a_box_dropped_on_a_plane_comes_to_rest_and_sleeps)
{
    ground();
    physics_dynamic_actor_t* box = box_body(vec3_t(0, 3, 0));
    // The loop below stops as soon as the box sleeps, so a box asleep at this point would end it
    // after no steps.
    box->set_sleeping(false);
    int steps = 0;
    // At 30 steps a second, 300 steps give the box ten seconds; the bound also ends the loop if it
    // never sleeps.
    while (!box->is_sleeping() && steps < 300) {
        run_steps(1);
        ++steps;
    }
    EXPECT_TRUE(box->is_sleeping());
    EXPECT_LT(steps, 300);
    // The unit box rests on the plane y = 0 with its centre half an edge up, at 0.5. The next line
    // checks the interpolated position against the same height.
    EXPECT_NEAR(box->get_current_position().y, 0.5f, 0.01f);
    EXPECT_NEAR(box->get_position().y, 0.5f, 0.01f);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(ode_test, only_pairs_with_a_body_that_the_tables_allow_touch)
{
    // A case builds its own scene contents through the fixture pointer. The lambdas capture
    // nothing and read t->scene when they run, because the scene is replaced before each case.
    struct pair_case_t {
        const char* name;
        std::function<void(ode_test*, contacts_t*)> set_up;
        bool touches;
    };
    const pair_case_t cases[] = {
        {"two free shapes",
         [](ode_test* t, contacts_t* l) {
             // Both shapes report to the same listener, so a contact told to either side would
             // fail the case.
             t->ground()->set_listener(l);
             ode_shape_t* free_box = t->shape();
             free_box->set_box(nullptr, vec3_t(1, 1, 1), nullptr);
             free_box->set_listener(l);
         },
         false},
        {"a static actor's shape on world geometry",
         [](ode_test* t, contacts_t* l) {
             t->ground()->set_listener(l);
             ode_shape_t* box = t->shape();
             // Centred at y = 0.2 the box reaches from -0.3 to 0.7 and cuts the plane, so the
             // missing contact cannot come from a gap.
             box->set_box(t->still(vec3_t(0, 0.2f, 0)), vec3_t(1, 1, 1), nullptr);
             box->set_listener(l);
         },
         false},
        {"a static shape and a dynamic one",
         [](ode_test* t, contacts_t* l) {
             ode_shape_t* wall = t->shape();
             wall->set_box(t->still(vec3_t(0, 0, 0)), vec3_t(2, 2, 2), nullptr);
             wall->set_listener(l);
             // The box spans y = 0.7 to 1.7 and the wall's top is at 1, so they overlap by 0.3
             // from the start.
             t->box_body(vec3_t(0, 1.2f, 0))->set_sleeping(false);
         },
         true},
        {"a pair switched off",
         [](ode_test* t, contacts_t* l) {
             t->ground(12)->set_listener(l);
             t->box_body(vec3_t(0, 0.4f, 0), 6)->set_sleeping(false);
             // The box, with its lower face at -0.1, already cuts the plane. The next case has the
             // same geometry and materials without this call, so the table alone decides.
             t->scene->set_collision_pair(6, 12, false);
         },
         false},
        {"a pair switched on",
         [](ode_test* t, contacts_t* l) {
             t->ground(12)->set_listener(l);
             t->box_body(vec3_t(0, 0.4f, 0), 6)->set_sleeping(false);
         },
         true},
        {"ball-joined bodies",
         [](ode_test* t, contacts_t* l) {
             // Without gravity the two boxes stay where they are placed, 0.5 apart and so
             // overlapping by half their width.
             t->scene->set_gravity(vec3_t());
             physics_dynamic_actor_t* a = t->box_body(vec3_t(0, 5, 0));
             physics_dynamic_actor_t* b = t->box_body(vec3_t(0.5f, 5, 0));
             // The shape made last is b's box, since box_body does not return its shape.
             t->scene->get_shapes().back()->set_listener(l);
             t->joint()->create_ball(a, b, vec3_t(0.25f, 5, 0));
             a->set_sleeping(false);
             b->set_sleeping(false);
         },
         false},
        {"bodies joined only by contacts",
         [](ode_test* t, contacts_t* l) {
             t->scene->set_gravity(vec3_t());
             // The same two overlapping boxes as in the case before, but with no ball joint, so
             // the joint alone accounts for the different result.
             physics_dynamic_actor_t* a = t->box_body(vec3_t(0, 5, 0));
             physics_dynamic_actor_t* b = t->box_body(vec3_t(0.5f, 5, 0));
             t->scene->get_shapes().back()->set_listener(l);
             a->set_sleeping(false);
             b->set_sleeping(false);
         },
         true},
    };
    for (const pair_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new scene with default tables. The first pass throws away the
        // scene that the test framework had already set up, and the framework's own TearDown
        // clears the last one.
        TearDown();
        SetUp();
        // The shapes are given a bare pointer to this listener, so it has to live through
        // run_steps.
        contacts_t listener;
        c.set_up(this, &listener);
        run_steps(2);
        EXPECT_EQ(!listener.contacts.empty(), c.touches);
        EXPECT_EQ(log.count(), 0u);
    }
}

TEST_F(ode_test, both_listeners_hear_the_normal_once_each_way)
{
    contacts_t ground_side, box_side;
    ode_shape_t* plane = ground();
    plane->set_listener(&ground_side);
    // The lower face starts at -0.05, inside the plane, so the first step already finds contacts.
    physics_dynamic_actor_t* box = box_body(vec3_t(0, 0.45f, 0));
    ode_shape_t* box_shape = static_cast<ode_shape_t*>(scene->get_shapes().back());
    box_shape->set_listener(&box_side);
    box->set_sleeping(false);
    // One step keeps both lists to the same set of contacts, which lets the loop pair them by
    // index.
    run_steps(1);
    ASSERT_FALSE(box_side.contacts.empty());
    ASSERT_EQ(box_side.contacts.size(), ground_side.contacts.size());
    EXPECT_LE(box_side.contacts.size(), 10u);
    for (size_t i = 0; i < box_side.contacts.size(); ++i) {
        EXPECT_EQ(box_side.contacts[i].shape, box_shape);
        EXPECT_EQ(box_side.contacts[i].other, plane);
        EXPECT_EQ(ground_side.contacts[i].shape, plane);
        // The tolerance is 0: the two sides must get exact opposites of one normal, not two
        // normals worked out separately.
        EXPECT_TRUE(near_vec(box_side.contacts[i].normal, -ground_side.contacts[i].normal, 0));
        // The size of y is checked without its sign, so this line fixes the axis but not which
        // side gets the upward normal.
        EXPECT_NEAR(std::fabs(box_side.contacts[i].normal.y), 1.0f, 1e-5f);
        EXPECT_TRUE(near_vec(box_side.contacts[i].position, ground_side.contacts[i].position, 0));
    }
}

TEST_F(ode_test, friction_is_the_product_of_the_two_surfaces)
{
    ode_shape_t* grippy = shape();
    grippy->set_surface_index(1);
    ode_shape_t* road = shape();
    road->set_surface_index(2);
    ode_shape_t* unset = shape();
    // Surface 1 has 80 and surface 2 has 30, and 80 * 30 = 2400. A shape with no surface set keeps
    // index 0, whose entry the fixture leaves alone, so its product is 0.
    EXPECT_FLOAT_EQ(scene->contact_friction(grippy, road), 2400);
    EXPECT_FLOAT_EQ(scene->contact_friction(unset, road), 0);
    EXPECT_FLOAT_EQ(scene->contact_friction(grippy, unset), 0);

    // A box pushed along the plane slides on with friction 0 and stops with 2400.
    for (unsigned surface : {0u, 2u}) {
        SCOPED_TRACE(surface);
        TearDown();
        SetUp();
        // box_body gives the box surface 1, so ground surface 0 makes the product 0 and ground
        // surface 2 makes it 2400.
        ground(0, surface);
        physics_dynamic_actor_t* box = box_body(vec3_t(0, 0.5f, 0));
        box->set_linear_velocity_world(vec3_t(2, 0, 0));
        // Thirty steps are one second, enough for friction to stop a box that starts at speed 2.
        run_steps(30);
        const float speed = box->get_linear_velocity().x;
        if (surface == 0)
            EXPECT_NEAR(speed, 2.0f, 0.05f);
        else
            EXPECT_LT(std::fabs(speed), 0.05f);
    }
}

// Fixture for rays along the x axis. Each box hangs on a static actor at (x, 0, 0), so its faces
// across the ray lie at x - 0.5 and x + 0.5.
class ray_test : public ode_test {
protected:
    // A free unit box centred at x on the x axis.
    ode_shape_t* box_at(float x, unsigned material = 0)
    {
        ode_shape_t* box = shape();
        box->set_box(still(vec3_t(x, 0, 0)), vec3_t(1, 1, 1), nullptr);
        box->set_material(material);
        return box;
    }
};

TEST_F(ray_test, a_ray_that_meets_nothing_reports_no_hit)
{
    box_at(5);
    physics_ray_hit_t hit;
    // A wrong value is put in first, so the check below shows that a miss overwrites the distance
    // instead of leaving the caller's old one.
    hit.distance = 1;
    EXPECT_FALSE(scene->raycast_closest(0, vec3_t(0, 0, 0), vec3_t(-1, 0, 0), 10, &hit));
    EXPECT_EQ(hit.shape, nullptr);
    EXPECT_EQ(hit.distance, 3.37e38f);
    physics_hit_array_t hits;
    EXPECT_EQ(scene->raycast_all(0, vec3_t(0, 0, 0), vec3_t(0, 1, 0), 10, &hits), 0u);
}

TEST_F(ray_test, hits_come_back_by_distance_and_closest_is_the_nearest)
{
    // The far box is made first, so creation order is the reverse of distance order and cannot
    // pass for sorting.
    ode_shape_t* far_box = box_at(0.9f);   // face at 0.4
    ode_shape_t* near_box = box_at(-0.2f, 3);  // face at 0.3, the ray starts inside it
    physics_hit_array_t hits;
    ASSERT_EQ(scene->raycast_world(0, vec3_t(0, 0, 0), vec3_t(1, 0, 0), 10, &hits), 2u);
    EXPECT_EQ(hits[0].shape, near_box);
    EXPECT_NEAR(hits[0].distance, 0.3f, 1e-5f);
    EXPECT_EQ(hits[1].shape, far_box);
    EXPECT_NEAR(hits[1].distance, 0.4f, 1e-5f);
    EXPECT_TRUE(near_vec(hits[1].position, vec3_t(0.4f, 0, 0), 1e-5f));

    physics_ray_hit_t closest;
    EXPECT_TRUE(scene->raycast_closest_world(0, vec3_t(0, 0, 0), vec3_t(1, 0, 0), 10, &closest));
    EXPECT_EQ(closest.shape, near_box);

    // A pair switched off lets the ray pass through that shape.
    scene->set_collision_pair(20, 3, false);
    // The ray carries material 20 and the near box 3, the pair just switched off. The far box has
    // material 0 and still counts. The array held two hits from the call above, so a count of 1
    // also shows that it is emptied first.
    EXPECT_EQ(scene->raycast_world(20, vec3_t(0, 0, 0), vec3_t(1, 0, 0), 10, &hits), 1u);
    EXPECT_EQ(hits[0].shape, far_box);
    EXPECT_TRUE(scene->raycast_closest_world(20, vec3_t(0, 0, 0), vec3_t(1, 0, 0), 10, &closest));
    EXPECT_EQ(closest.shape, far_box);
    // So does a disabled shape.
    far_box->disable();
    // The near box is still switched off for material 20, so disabling the far one leaves nothing
    // to hit.
    EXPECT_FALSE(scene->raycast_closest_world(20, vec3_t(0, 0, 0), vec3_t(1, 0, 0), 10, &closest));
}

TEST_F(ray_test, rays_the_engine_cannot_take_are_refused)
{
    box_at(1);
    physics_hit_array_t hits;
    physics_ray_hit_t hit;
    // A direction of zero length points nowhere, and the next call has a NaN in its origin. The
    // box lies on the x axis, where a proper ray from the origin along +x would meet it.
    EXPECT_EQ(scene->raycast_all(0, vec3_t(0, 0, 0), vec3_t(0, 0, 0), 10, &hits), 0u);
    EXPECT_FALSE(scene->raycast_closest(0, vec3_t(NAN, 0, 0), vec3_t(1, 0, 0), 10, &hit));
    EXPECT_EQ(errors_with("Refused a ray"), 2u);
}

TEST_F(ode_test, collect_triangles_finds_the_mesh_triangles_a_shape_touches)
{
    const float vertices[] = {-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5};
    // Both triangles face up. For 0, 2, 1 the edges are (10, 0, 10) and (10, 0, 0), and their
    // cross product is (0, 100, 0).
    const uint32_t indices[] = {0, 2, 1, 0, 3, 2};
    ode_shape_t* road = shape();
    ASSERT_TRUE(road->set_trimesh(nullptr, vertices, 4, indices, 6, 0, nullptr));
    ode_shape_t* probe = shape();
    // The probe spans y = -0.3 to 0.7 around the origin. The diagonal shared by the two triangles
    // runs through the origin, so the probe touches both.
    physics_static_actor_t* holder = still(vec3_t(0, 0.2f, 0));
    probe->set_box(holder, vec3_t(1, 1, 1), nullptr);
    physics_triangle_array_t triangles;
    ASSERT_EQ(scene->collect_triangles(&triangles, probe), 2u);
    // The scene must not keep the sink after the query, since the array belongs to the caller and
    // may be gone by the next step.
    EXPECT_EQ(scene->get_triangle_sink(), nullptr);
    for (const physics_triangle_t& t : triangles) {
        for (const vec3_t& v : t.vertices) EXPECT_EQ(v.y, 0.0f);
    }
    // Moving the holder carries the probe with it. At x = 30 it is far past the mesh, which ends
    // at x = 5.
    holder->set_position(vec3_t(30, 0, 0));
    triangles.clear();
    EXPECT_EQ(scene->collect_triangles(&triangles, probe), 0u);
    EXPECT_TRUE(triangles.is_empty());
}

}  // namespace

}  // namespace zelvo
