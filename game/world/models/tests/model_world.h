// The model item tests' world: the road segment tests' world (segment pool, materials
// "/m/t0.mat" and the others, shade noise B all zeros, so every vertex is grey 0x808080)
// with the model classes, model items, a physics scene of the ODE back end and a model list
// of three entries whose models a test writes. The two flare classes are stand-ins that
// remember where and with which state they were attached.
#pragma once

#include <string>
#include <vector>

#include "game/model/model_hookup.h"
#include "game/world/models/model_item.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "zxcore/math/placement.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

namespace model_testing {

// The x of each stand-in flare's placement as it is destroyed, in order.
extern std::vector<float> destroyed;

#define MODEL_TEST_FLARE(X)                                                                      \
    class X : public model_hookup_u {                                                            \
        ZX_UNIT(X, model_hookup_u);                                                              \
                                                                                                 \
        void attach(model_hookup_u* parent, const placement_t& at, const hookup_map_t* states) override \
        {                                                                                        \
            has_parent = parent != nullptr;                                                      \
            placement = at;                                                                      \
            set_states(states);                                                                  \
        }                                                                                        \
        void set_states(const hookup_map_t* states) override;                                    \
        void update() override { ++updates; }                                                    \
        void queue_render() override { renders = updates; }                              \
        placement_node_t* get_placement_node() override { return nullptr; }                     \
                                                                                                 \
        placement_t placement;                                                                   \
        bool has_parent = false;                                                                 \
        const void* state = nullptr;                                                             \
        int updates = 0;                                                                         \
        int renders = -1; /* the update count when it was queued last */                        \
    }

MODEL_TEST_FLARE(flare_lamp_u);
MODEL_TEST_FLARE(flare_blink_u);

}  // namespace model_testing

class model_world : public road_segment_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the model of list entry index from a recipe under a new name ("/model/m<i>"),
    // with the entry's flag and distance class.
    void set_model(unsigned index, const std::string& recipe, bool flag = false, int32_t lod = 0);
    // A new model item of the entry owned by the world's items, set on a new node at position.
    model_item_u* add_model(const vec3_t& position, uint32_t model = 0);
    // A named stand-in flare ("flare_lamp" or "flare_blink"), discarded at TearDown.
    unit_t* named_flare(const char* cls, const char* name);
    // The name of the model written last.
    const std::string& model_path() const { return model_path_; }

    physics_scene_t* scene = nullptr;

private:
    unsigned written_ = 0;
    std::string model_path_;
    std::vector<unit_t*> units_;
};

}  // namespace zelvo

#pragma GCC visibility pop
