// The shader library against the host's queues and proto pool, drawing on the recording
// context: the order each queue draws in, the queues emptied and the streams unbound, an
// empty queue slot, the effect's queue, the update list and the lock pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/shaderlib/dynamic_texture.h"
#include "game/render/shaderlib/shaderlib.h"
#include "rendbase/testing/fake_context.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/tests/render_world.h"

// Nothrow allocations (the queues') fail once, after the given number succeeded.
namespace {
int nothrow_allowed = -1;  // negative: never refused
}  // namespace

// Replaces the program's nothrow operator new, so a test can make one allocation fail by its
// position. With nothrow_allowed at 1, the first call succeeds and counts down to 0, the second
// returns null and sets -1, and the third succeeds again.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (nothrow_allowed == 0) {
        nothrow_allowed = -1;
        return nullptr;
    }
    if (nothrow_allowed > 0) --nothrow_allowed;
    // The function is noexcept, so an exception from the throwing form must end here as null; one
    // that escaped would terminate the program.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace zelvo {

// Records the protos it draws, in order.
class order_pass_u : public effect_pass_u {
    ZX_UNIT(order_pass_u, effect_pass_u);

    void pre_parametrize(const r_proto_t& proto) override;
    void vertex_state_parametrize(r_context_t*, r_proto_t*) override {}
    void fragment_state_parametrize(r_context_t*, r_proto_t*) override {}
    void render_state_parametrize(r_context_t*, r_proto_t*) override {}
    void texture_state_parametrize(r_context_t*, r_proto_t*) override {}
};

class order_effect_u : public effect_u {
    ZX_UNIT(order_effect_u, effect_u);

    effect_pass_u* create_pass(const string& pass_class) override
    {
        // Any other class name gets null, so only the pass named in the test's effect file can be
        // made.
        return pass_class == "pass.order" ? create_pass_unit(order_pass_u::unit_descriptor) : nullptr;
    }
};

namespace {

// After a flush these addresses are compared but not followed: queue_proto gives up its own
// reference, so a proto may be gone once its queue is emptied.
std::vector<const r_proto_t*> drawn;
std::vector<const c_item_t*> drawn_materials;  // the material of each, while it was drawn

}  // namespace

ZX_UNIT_DEFINE(order_pass_u);
ZX_UNIT_DEFINE(order_effect_u);

void order_pass_u::pre_parametrize(const r_proto_t& proto)
{
    drawn.push_back(&proto);
    drawn_materials.push_back(proto.material);
}

namespace {

const char* const BOUNDARY = "[array_t] boundary check failed - index overflow";

class shaderlib : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        // The effect file written below names both classes, so they are put in the bank before the
        // effect is looked up and its passes are made.
        order_pass_u::register_class(*host_api::get_engine_ubank());
        order_effect_u::register_class(*host_api::get_engine_ubank());
        write("/fx/order.rfx",
              "effect \"order\" { render { class: \"order_effect\" technique_count: 1\n"
              "technique { predicate { path: arb } pass_count: 1\n"
              "pass { class: \"pass.order\" state_setup: \"/fx/base.rs\" texture_setup: \"/fx/base.ts\" "
              "vertex_setup: \"/fx/base.vp\" fragment_setup: \"/fx/base.fp\" }\n} } }\n");
        r_effect_register_directory("/none");
        effect = r_effect_get("order");
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(effect->init_passes(test::test_context(), gfx_path_t(1)));
        // Both lists outlive a single test, so what an earlier test drew must be dropped.
        drawn.clear();
        drawn_materials.clear();
    }
    void TearDown() override
    {
        // Empties whatever a test left queued before the queues are freed. The null check matters
        // after the test that leaves slot 1 without a queue.
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i) {
            if (r_queue_t* queue = shaderlib_get_queue(i)) gfx_queue_flush(queue);
        }
        shaderlib_free_queues();
        while (shaderlib_updatable_count()) shaderlib_remove_updatable(shaderlib_get_updatable(0));
        // The ties are dropped while the render world still stands, before the base class takes it
        // down.
        for (auto& m : materials) m.reset();
        render_world::TearDown();
    }

    // The material "/m/bias<N>_<copy>.mat" of the order effect with queue bias N.
    c_item_t* material(int32_t bias, int copy = 0)
    {
        // The copy number goes into the path but not into the bias, so material(0, 1) and
        // material(0, 2) are two materials that tie in the sort.
        const std::string path = "/m/bias" + std::to_string(bias) + "_" + std::to_string(copy) + ".mat";
        write(path, "material : \"order\" { queue_bias : " + std::to_string(bias) + " }");
        // The tie stays in the list until TearDown, which keeps the returned item usable for the
        // whole test.
        materials.push_back(get_material(path.c_str()));
        EXPECT_TRUE(materials.back());
        return materials.back().get_item();
    }
    // A proto of the material appended to queue index; the queue holds it.
    r_proto_t* queue_proto(unsigned index, c_item_t* item)
    {
        // The returned pointer can be followed only while the proto is queued; after the flush it
        // serves as an identity to compare. The index must name a slot that has a queue.
        r_proto_t* proto = new_proto(item);
        gfx_queue_insert(shaderlib_get_queue(index), proto);
        proto->release();
        return proto;
    }
    static int32_t bias_of(const r_proto_t* proto)
    {
        return static_cast<const material_t*>(proto->material->data)->queue_bias;
    }

    effect_u* effect = nullptr;
    std::vector<resource_tie_t<material_u>> materials;
};

// Submitted as a (0), b (-1), c (0), the protos must draw as b, a, c: b moves ahead for its lower
// bias, while a and c tie and keep their places although their materials differ.
TEST_F(shaderlib, queue_1_sorts_by_bias_and_keeps_the_order_of_equal_biases)
{
    ASSERT_TRUE(shaderlib_alloc_queues());
    ASSERT_EQ(shaderlib_queue_count(), 3u);
    const r_proto_t* a = queue_proto(1, material(0, 1));
    const r_proto_t* b = queue_proto(1, material(-1));
    const r_proto_t* c = queue_proto(1, material(0, 2));
    shaderlib_queue_render_and_flush(test::test_context());
    EXPECT_EQ(drawn, (std::vector<const r_proto_t*>{b, a, c}));
}

// A thousand protos share seven biases, -3 to 3, so ties are plentiful and an unstable sort would
// almost surely show up as a difference from std::stable_sort.
TEST_F(shaderlib, queue_2_orders_a_thousand_protos_as_a_stable_sort_does)
{
    ASSERT_TRUE(shaderlib_alloc_queues());
    std::vector<c_item_t*> items;
    for (int bias = -3; bias <= 3; ++bias) items.push_back(material(bias));
    // The fixed seed makes every run queue the same sequence.
    std::mt19937 random(60);
    std::vector<const r_proto_t*> queued;
    for (int i = 0; i < 1000; ++i) queued.push_back(queue_proto(2, items[random() % items.size()]));
    std::vector<const r_proto_t*> expected = queued;
    // The expected order is worked out before the flush because bias_of follows each proto to its
    // material, which needs the proto alive.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const r_proto_t* x, const r_proto_t* y) { return bias_of(x) < bias_of(y); });
    shaderlib_queue_render_and_flush(test::test_context());
    EXPECT_TRUE(drawn == expected);
    // A second, smaller frame reuses the scratch.
    drawn.clear();
    // items[0] has bias -3 and items[6] bias 3, so late draws before early. With only two protos
    // after a thousand, an entry left over from the first frame would appear as an extra or wrong
    // draw.
    const r_proto_t* late = queue_proto(2, items[0]);
    const r_proto_t* early = queue_proto(2, items[6]);
    shaderlib_queue_render_and_flush(test::test_context());
    EXPECT_EQ(drawn, (std::vector<const r_proto_t*>{late, early}));
}

TEST_F(shaderlib, queue_0_groups_each_material_with_lower_biases_first)
{
    ASSERT_TRUE(shaderlib_alloc_queues());
    c_item_t* first = material(0, 1);
    c_item_t* second = material(0, 2);
    // The two extreme biases lie 2^31 apart, one more than an int32_t can hold, so an order found
    // by subtracting them as 32-bit values would overflow and could put high before low.
    c_item_t* low = material(-(1 << 30));
    c_item_t* high = material(1 << 30);
    // No two neighbours share a material: first and second come three times each, high and low
    // twice, ten in all. Any grouping seen in the result is therefore the sort's work.
    c_item_t* order[] = {first, second, high, first, low, second, first, high, second, low};
    for (c_item_t* item : order) queue_proto(0, item);
    shaderlib_queue_render_and_flush(test::test_context());
    ASSERT_EQ(drawn_materials.size(), 10u);
    std::vector<const c_item_t*> runs;
    // Collapses neighbouring draws of one material into a single run. Four materials give four
    // runs when grouped; a material drawn in two separate places would add a fifth.
    for (const c_item_t* item : drawn_materials) {
        if (runs.empty() || runs.back() != item) runs.push_back(item);
    }
    ASSERT_EQ(runs.size(), 4u) << "each material's protos lie together";
    EXPECT_EQ(runs.front(), low);
    EXPECT_EQ(runs.back(), high);
    // std::max compares the two item pointers, so the tie between equal biases is settled by
    // address and the test holds whichever item was allocated higher.
    EXPECT_EQ(runs[1], std::max(first, second)) << "equal biases: the higher item first";
    EXPECT_EQ(runs[2], std::min(first, second));
}

TEST_F(shaderlib, every_queue_is_empty_afterwards_and_the_streams_are_unbound)
{
    ASSERT_TRUE(shaderlib_alloc_queues());
    c_item_t* item = material(0);
    for (unsigned i = 0; i < 3; ++i) queue_proto(i, item);
    // Forgets the calls made during set-up, so that the recording holds just what the flush does.
    clear_calls();
    shaderlib_queue_render_and_flush(test::test_context());
    EXPECT_EQ(drawn.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(shaderlib_get_queue(i)->get_array().is_empty()) << i;
    const std::vector<fake_call_t>& recorded = static_cast<fake_context_t*>(test::test_context())->calls.calls;
    // Stops the test here when there are fewer than two calls; otherwise size() - 2 would wrap
    // round and index far outside the vector.
    ASSERT_GE(recorded.size(), 2u);
    // The unbinding must come after all drawing, so it is looked for in the last two calls, vertex
    // stream first.
    const fake_call_t& vertices = recorded[recorded.size() - 2];
    const fake_call_t& indices = recorded.back();
    EXPECT_EQ(vertices.name, "vertex_stream");
    EXPECT_TRUE(vertices.takes_record && !vertices.has_record) << "no vertex stream bound";
    EXPECT_EQ(indices.name, "index_stream");
    EXPECT_TRUE(indices.takes_record && !indices.has_record) << "no index stream bound";
}

TEST_F(shaderlib, a_queue_that_could_not_be_made_leaves_an_empty_slot_that_is_passed_over)
{
    // One nothrow allocation may succeed, so queue 0 is made, queue 1 is refused, and queue 2 is
    // made because the refusal switched the counter off.
    nothrow_allowed = 1;
    capture_log_t log;
    EXPECT_FALSE(shaderlib_alloc_queues());
    // Switches the refusal off even if it was not used up, so it cannot hit a later allocation.
    nothrow_allowed = -1;
    EXPECT_TRUE(log.contains("Render queue 1", message_t::TYPE_ERROR));
    ASSERT_EQ(shaderlib_queue_count(), 3u);
    ASSERT_NE(shaderlib_get_queue(0), nullptr);
    EXPECT_EQ(shaderlib_get_queue(1), nullptr);
    ASSERT_NE(shaderlib_get_queue(2), nullptr);
    c_item_t* item = material(0);
    // Queue 2 is filled before queue 0, so the expected order can come only from the queue index,
    // not from the time of submission.
    const r_proto_t* last = queue_proto(2, item);
    const r_proto_t* first = queue_proto(0, item);
    shaderlib_queue_render_and_flush(test::test_context());
    EXPECT_EQ(drawn, (std::vector<const r_proto_t*>{first, last}));
}

TEST_F(shaderlib, an_effect_takes_a_queue_by_index_and_a_bad_index_is_refused)
{
    ASSERT_TRUE(shaderlib_alloc_queues());
    shaderlib_set_effect_queue(effect, 2);
    EXPECT_EQ(effect->queue, shaderlib_get_queue(2));
    capture_log_t log;
    // The queues are 0 to 2, so 3 is the first index past the end.
    shaderlib_set_effect_queue(effect, 3);
    EXPECT_TRUE(log.contains(BOUNDARY, message_t::TYPE_ERROR));
    EXPECT_EQ(effect->queue, shaderlib_get_queue(2));
    // TearDown frees the queues, so the effect must not keep pointing at one of them.
    effect->queue = nullptr;
}

class recorded_texture_t : public dynamic_texture_t {
public:
    explicit recorded_texture_t(std::vector<std::pair<int, float>>* log, int id) : log_(log), id_(id) {}
    void update(float time) override { log_->push_back({id_, time}); }

private:
    std::vector<std::pair<int, float>>* log_;
    int id_;
};

TEST_F(shaderlib, the_update_list_takes_sixteen_and_updates_them_in_list_order)
{
    std::vector<std::pair<int, float>> updates;
    std::vector<recorded_texture_t> textures;
    // All 17 textures are made before any address is taken; growing the vector later would move
    // them and leave the update list with stale pointers.
    for (int i = 0; i < 17; ++i) textures.emplace_back(&updates, i);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(shaderlib_add_updatable(&textures[i]));
    // The list 0, 1, 2 becomes 2, 1: the last entry moves into the freed slot, so removal does not
    // keep the order of adding.
    shaderlib_remove_updatable(&textures[0]);
    ASSERT_EQ(shaderlib_updatable_count(), 2u);
    EXPECT_EQ(shaderlib_get_updatable(0), &textures[2]);
    EXPECT_EQ(shaderlib_get_updatable(1), &textures[1]);
    shaderlib_remove_updatable(&textures[0]);  // not listed: nothing
    EXPECT_EQ(shaderlib_updatable_count(), 2u);
    shaderlib_update(2.5f);
    EXPECT_EQ(updates, (std::vector<std::pair<int, float>>{{2, 2.5f}, {1, 2.5f}}));

    // Two entries remain, and these fourteen fill the list to exactly 16. From here texture i sits
    // at index i - 1, which is why index 15 holds texture 16.
    for (int i = 3; i < 17; ++i) EXPECT_TRUE(shaderlib_add_updatable(&textures[i])) << i;
    ASSERT_EQ(shaderlib_updatable_count(), 16u);
    capture_log_t log;
    EXPECT_FALSE(shaderlib_add_updatable(&textures[0]));
    EXPECT_TRUE(log.contains("at most 16", message_t::TYPE_ERROR));
    // The refused texture must leave the list untouched, both its count and its last entry.
    EXPECT_EQ(shaderlib_updatable_count(), 16u);
    EXPECT_EQ(shaderlib_get_updatable(15), &textures[16]);
    // The base texture does nothing with its parameters or its update.
    dynamic_texture_t plain;
    plain.update(1.0f);
    plain.set_parameter(1, 1.0f);
    plain.set_parameter(1, vec3_t(1.0f, 2.0f, 3.0f));
}

int lock_calls = 0;
void count_lock()
{
    ++lock_calls;
}

TEST_F(shaderlib, records_the_lock_pair_and_registers_the_generic_packet_classes)
{
    shaderlib_set_lock_callbacks(count_lock, count_lock);
    EXPECT_EQ(shaderlib_get_lock_callback(), count_lock);
    EXPECT_EQ(shaderlib_get_unlock_callback(), count_lock);
    ASSERT_TRUE(shaderlib_alloc_queues());
    queue_proto(0, material(0));
    shaderlib_queue_render_and_flush(test::test_context());
    shaderlib_update(1.0f);
    // Queueing, drawing and updating have all run by now, so a count of zero shows that the
    // library only stores the pair.
    EXPECT_EQ(lock_calls, 0);

    shaderlib_startup();
    unit_bank_t* bank = host_api::get_engine_ubank();
    EXPECT_EQ(bank->get_descriptor(string("ui_packet")), &ui_packet_u::unit_descriptor);
    EXPECT_EQ(bank->get_descriptor(string("drypp_texprojection")), &drypp_texprojection_u::unit_descriptor);
    bank->unregister_class(ui_packet_u::unit_descriptor);
    bank->unregister_class(drypp_texprojection_u::unit_descriptor);
}

}  // namespace
}  // namespace zelvo
