// The segment tests' world: the render queue tests' world (the host's memory manager, the
// graphics front end with its pools, files written by the test, the recording context)
// with the game's table bound, the shared library's unit system, a world controller made
// current (its two segment caches made by its constructor) and a rendering device whose
// buffers keep their device copies in memory, so that the caches' fills run as the
// renderer runs them (validate after a drop).
//
// The segment packet sets are three distinct arrays of the test's own, each holding one
// empty slot. Materials "/m/a.mat" and "/m/b.mat" draw with the effect "segfx", whose queue is the
// test's. The view looks down -z from the origin: x and y within +-10, depth 1 to 1000.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "rendbase/testing/fake_device.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
struct r_queue_t;
class r_proto_t;
}  // namespace zelvo

namespace zelvo {

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

// An item that owns one segment and counts what the segment tells it.
class segment_item_u : public kdop_item_u {
    ZX_UNIT(segment_item_u, kdop_item_u);

    segment_t* get_segment() const override { return segment; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t) const override { return node.get(); }
    void set_node(uint32_t, node_item_u* n) override { node.set(n); }
    void on_segment_released() override
    {
        ++released;
        segment = nullptr;
    }
    void draw_extras() override { ++extras_drawn; }

    segment_t* segment = nullptr;  // not owned: the test deletes it
    unit_ref_t<node_item_u> node;
    int released = 0;
    int extras_drawn = 0;
};

// A buffer's device copy in memory: lock writes into it, invalidate drops it and validate
// fills it again through the buffer's callback.
class memory_buffer_t : public r_buffer_base_t {
public:
    explicit memory_buffer_t(r_buffer_t* buffer) : r_buffer_base_t(buffer) {}
    void* lock(uint32_t offset, uint32_t size) override;
    void unlock() override {}
    void invalidate() override
    {
        is_valid = false;
        ++drops;
    }
    void validate() override;

    std::vector<uint8_t> bytes;
    bool is_valid = false;
    int drops = 0;
};

class memory_device_t : public fake_device_t {
public:
    void buffer_attach(r_buffer_t* buffer) override { new memory_buffer_t(buffer); }
    void buffer_detach(r_buffer_t* buffer) override { delete buffer->driver; }
};

// One slot of a test segment: vertex and index counts (a triangle list over the vertices,
// whose positions are (vertex, slot, 0) unless a test writes them), material, packet set and
// bounding sphere.
struct slot_spec_t {
    uint32_t vertices = 3;
    uint32_t indices = 3;
    material_u* material = nullptr;  // null: no proto in the slot
    uint32_t packet_set = 0;
    vec3_t centre = vec3_t(0, 0, -50);
    float radius = 1.0f;
};

class segment_world : public render_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new item at a new node, owned by the world's item array.
    segment_item_u* new_item(const vec3_t& at = vec3_t(0, 0, 0));
    // A linked segment of the item with the slots (block laid out by segment_layout_block,
    // with band_vertices of band), held by the item and deleted at TearDown unless the
    // test deletes it first (forget).
    segment_t* build(segment_item_u* item, const std::vector<slot_spec_t>& slots, uint32_t band_vertices = 0);
    void forget(segment_t* segment);
    std::vector<r_proto_t*> queued() const;
    void flush();
    segment_cache_u* main_cache() const { return segment_cache_of(world->main_segment_cache); }
    segment_cache_u* refilled_cache() const { return segment_cache_of(world->second_segment_cache); }
    // The batch's indices as the renderer would see them: the buffer validated.
    static std::vector<uint16_t> batch_indices(segment_batch_t* batch);
    static std::vector<segment_vertex_t> batch_vertices(segment_batch_t* batch);

    capture_log_t log;
    base_ctrl_u* world = nullptr;
    r_queue_t* queue = nullptr;
    resource_tie_t<material_u> material_a, material_b;
    memory_device_t device;
    // The three segment packet sets' stand-ins, installed for every test.
    array_dyn_t<unit_base_t*> packet_sets[SEGMENT_PACKET_SETS];

private:
    std::vector<segment_t*> segments_;
};

#pragma GCC visibility pop

}  // namespace zelvo
