// The simulated vehicles' tests' world: the vehicle tests' world with the built archive
// mounted, a world controller holding the sample vehicle data (its part units and its
// truck storage; a game controller, the current one), the global packets, and an ODE scene set up as the game sets it up,
// which the controller names as its scene. Vehicles and ground shapes made here are
// released at the test's end before the scene goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "vehicle_world.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;

// The kind of every physics object the fixture's scene deleted ("joint", "shape",
// "actor"), in order.
extern std::vector<std::string> deleted_physics;

class vehicle_sim : public vehicle_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // The sample truck "vehicle.t1" of the controller's truck storage.
    driveable_vehicle_data_u* sample_truck() const;
    // A prepared test truck "lt.<name>" over a box body with front wheels at z -2 and the
    // rear wheel locators given ("wheel_r_0 -1 0.5 1" and so on), on the sample parts.
    driveable_vehicle_data_u* test_truck(const std::string& name, const std::vector<std::string>& rear);
    // A new vehicle of the class, held until the test ends; set up with data when given
    // (the answer of setup in is_set_up).
    template <class T>
    T* make(driveable_vehicle_data_u* data, bool* is_set_up = nullptr)
    {
        T* vehicle = static_cast<T*>(make_unit(T::unit_descriptor));
        const bool done = vehicle && data && vehicle->setup(scene, data);
        if (is_set_up) *is_set_up = done;
        return vehicle;
    }
    // A new unit of the class, held until the test ends.
    unit_base_t* make_unit(const unit_descriptor_t& descriptor);
    // Holds a unit handed over without a reference (a clone) until the test ends.
    unit_base_t* hold(unit_base_t* unit);
    // The free plane y = height of the material; a free box of the sizes centred at centre.
    physics_shape_t* ground(unsigned material = 13, float height = 0.0f);
    physics_shape_t* box(const vec3_t& centre, const vec3_t& sizes, unsigned material = 13);
    // n whole physics steps.
    void run_steps(int n);

    std::unique_ptr<physics_server_t> server;
    physics_scene_t* scene = nullptr;
    base_ctrl_u* controller = nullptr;

private:
    ufs_device_t* archive_ = nullptr;
    std::vector<unit_base_t*> vehicles_;     // owned
    std::vector<physics_shape_t*> shapes_;   // owned
};

}  // namespace zelvo

#pragma GCC visibility pop
