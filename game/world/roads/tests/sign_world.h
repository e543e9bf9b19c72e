// The sign tests' world: the render queue tests' world (the host's memory manager, the
// graphics front end and its pools, files written by the test) with the game's table bound,
// the shared library's unit system holding the model, sign and overlay classes and the
// tests' flare stand-ins, and a world controller made current with a physics scene of the
// ODE back end and a resource server whose sign list the fixture fills.
//
// Files of the tree:
//   /model/sign/plain.pmd    one box piece; locators "sg_lamp" and "sg_blink"; sphere radius 2
//   /model/sign/boards.pmd   one box piece; locators "ov_city" and "ov_arrow"
//   /model/sign/overlay/city.pmd   looks "alpha", "beta";  road.pmd: "r1";
//                            dir.pmd: "north" ... "west";  arrow.pmd: "left", "right", "straight"
//   /model/sign/sign.pmc     one box of sizes (1, 3, 0.2);  /model/sign/none.pmc: no primitive
//   every look's material draws with the effect "signfx", whose queue is the test's
//
// Sign records (world data's sign list):
//   0 lamps        static, lamps, box collision, decal "glow"
//   1 dynamic      dynamic, lamps, box collision, decal "glow"
//   2 boards       static, boards.pmd, no collision, no lamps, no decal
//   3 no shapes    static, collision without primitives
//   4 no lamps     static, box collision, decal "glow", no lamps
// Decal records: half extents (3, 2, 1), side offset 1, forward offset 2.
//
// Units: lamp and blinking flare stand-ins "sg_lamp" and "sg_blink" (classes registered as
// "flare_lamp" and "flare_blink") that record the state they were given and their
// renders; overlays "ov_city" (city line 1, board 0) and "ov_arrow" (arrow, board 1).
// The tree handed to builds holds a flat ground at y = 0 in cells of 10 m over x -60..140
// and z -360..40, on which the signs' decals are cut.
#pragma once

#include <string>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/model/model_hookup.h"
#include "game/render/decals/decal_mesh.h"
#include "game/world/roads/sign_item.h"
#include "zxcore/math/placement.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/tests/render_world.h"

struct r_queue_t;

namespace zelvo {

class physics_scene_t;

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace sign_testing {

// Flare stand-ins: the state their class maps to and their renders. Two separate classes,
// so that neither derives from the other.
#define SIGN_TEST_FLARE(X)                                                                                   \
    class X : public model_hookup_u {                                                                        \
        ZX_UNIT(X, model_hookup_u);                                                                          \
                                                                                                             \
        void attach(model_hookup_u*, const placement_t&, const hookup_map_t* states) override                \
        {                                                                                                    \
            set_states(states);                                                                              \
        }                                                                                                    \
        void set_states(const hookup_map_t* states) override;                                                \
        void update() override {}                                                                            \
        void queue_render() override { ++renders; }                                                          \
        placement_node_t* get_placement_node() override { return nullptr; }                                 \
                                                                                                             \
        const void* state = nullptr;                                                                         \
        bool has_state = false; /* the map had the class */                                                  \
        int renders = 0;                                                                                     \
    }

SIGN_TEST_FLARE(flare_lamp_u);
SIGN_TEST_FLARE(flare_blink_u);

}  // namespace sign_testing

enum : uint32_t {
    SIGN_LAMPS = 0,
    SIGN_DYNAMIC = 1,
    SIGN_BOARDS_MODEL = 2,
    SIGN_NO_SHAPES = 3,
    SIGN_NO_LAMPS = 4,
    SIGN_RECORD_COUNT = 5,
};

class sign_world : public render_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new sign of the model record, owned by the test until TearDown.
    sign_item_u* new_sign(uint32_t model_index = SIGN_LAMPS);
    // A named unit of class unit_t (road and city data), discarded at TearDown.
    unit_t* named(const char* name);
    // Builds the sign on the straight 100 m edge from the origin along +x.
    void build_on_straight_edge(sign_item_u* sign, kdop_tree_t* tree);
    // The hook-up of the sign's model object named like a locator's unit class, or null.
    template <class T>
    T* hookup_of(sign_item_u* sign) const;
    std::vector<r_proto_t*> queued() const;
    bool is_queued(r_proto_t* proto) const;
    void flush();

    // The least and the largest corner of a decal's vertices.
    static void decal_bounds(const decal_mesh_t& decal, vec3_t* lo, vec3_t* hi);

    capture_log_t log;
    base_ctrl_u* world = nullptr;
    physics_scene_t* scene = nullptr;
    r_queue_t* queue = nullptr;
    kdop_tree_t* tree = nullptr;  // handed to builds: the ground above

private:
    std::vector<vec3_t> ground_;
    std::vector<uint16_t> ground_indices_;
    std::vector<unit_base_t*> units_;
};

#pragma GCC visibility pop

}  // namespace zelvo

#include "game/model/model_object.h"

namespace zelvo {

template <class T>
T* sign_world::hookup_of(sign_item_u* sign) const
{
    if (!sign->model) return nullptr;
    for (unsigned i = 0; i < sign->model->get_hookup_count(); ++i) {
        model_hookup_u* hookup = sign->model->get_hookup(i);
        if (hookup->get_descriptor() == &T::unit_descriptor) return static_cast<T*>(hookup);
    }
    return nullptr;
}

}  // namespace zelvo
