/*
 * Builds the small engine world in which the segment tests run, and the items and segments they
 * run on. Set-up makes two materials that share one effect and one render queue, then the world,
 * the packet sets and an orthographic view; tear-down deletes the segments before it releases the
 * world. Every segment is laid out with its geometry in a single block, tied to its item and
 * remembered for deletion, so a test that deletes one itself must first have it forgotten. Draws
 * are read back from the queue, and batches from buffers kept in plain memory.
 */
#include "game/world/segments/tests/segment_world.h"

#include <algorithm>
#include <cstring>

#include "game/engine_api.h"
#include "game/world/network/node_item.h"
#include "host/gfx_front.h"
#include "platform/os/os_library.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

ZX_UNIT_DEFINE(segment_item_u);

void* memory_buffer_t::lock(uint32_t offset, uint32_t size)
{
    // Grows to cover the range asked for and never shrinks. Growing can move the bytes, so a
    // pointer from an earlier lock may no longer hold after this.
    if (bytes.size() < size_t(offset) + size) bytes.resize(size_t(offset) + size);
    return bytes.data() + offset;
}

void memory_buffer_t::validate()
{
    if (is_valid) return;
    // Set before the refill, so that a validate reached from inside the refill returns at once and
    // does not recurse.
    is_valid = true;
    standard_refill();
}

void segment_world::SetUp()
{
    render_world::SetUp();
    engine_api_bind(os_library_open_program());
    ASSERT_TRUE(common_create_usystem());
    gfx_set_rendering_device(&device);
    effect_u* effect = make_effect("segfx", 1);
    ASSERT_NE(effect, nullptr);
    queue = gfx_queue_alloc();
    // Both materials name this effect, so their protos land in the one queue that queued() reads.
    effect->queue = queue;
    write("/m/a.mat", "material : \"segfx\" { }");
    write("/m/b.mat", "material : \"segfx\" { }");
    material_a = get_material(string("/m/a.mat"));
    material_b = get_material(string("/m/b.mat"));
    ASSERT_TRUE(material_a && material_b);
    unit_system_t* system = unit_system_t::get_default();
    world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    world->add_ref();
    ASSERT_NE(main_cache(), nullptr);
    ASSERT_NE(refilled_cache(), nullptr);
    for (uint32_t set = 0; set < SEGMENT_PACKET_SETS; ++set) {
        packet_sets[set].append(nullptr);
        // What is installed is the address of the fixture's own array, so the tear-down has to
        // uninstall it before the fixture goes.
        ASSERT_TRUE(segment_install_packet_set(set, &packet_sets[set]));
    }
    gfx_view_reset();
    gfx_camera_reset();
    viewport_t view;
    view.rect = rect_t{0, 800, 600, 0};
    view.orthographic = true;
    // The view spans -10 to 10 across and up, so a sphere centred at x = 50 falls outside it
    // unless its radius reaches back in.
    view.ortho_rect = rect_t{-10, 10, 10, -10};
    view.near_distance = 1;
    view.far_distance = 1000;
    gfx_view_push(&view);
    log.clear();
}

void segment_world::TearDown()
{
    gfx_view_pop();
    // Lets go of the protos still queued before the segments they read from are deleted.
    flush();
    // The items must still be alive here, since a segment's destruction reports to its item; the
    // world that holds them is released afterwards.
    for (segment_t* segment : segments_) delete segment;
    segments_.clear();
    unit_base_t::release_owned(world);
    unit_system_t::clean_garbage();
    for (uint32_t set = 0; set < SEGMENT_PACKET_SETS; ++set) segment_install_packet_set(set, nullptr);
    material_a.reset();
    material_b.reset();
    gfx_queue_free(queue);
    gfx_set_rendering_device(nullptr);
    common_destroy_usystem();
    render_world::TearDown();
}

segment_item_u* segment_world::new_item(const vec3_t& at)
{
    unit_system_t* system = unit_system_t::get_default();
    auto* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
    node->add_ref();
    node->set_owned(true);
    node->position = at;
    world->nodes.append(node);
    auto* item = static_cast<segment_item_u*>(segment_item_u::create_instance(system));
    item->add_ref();
    item->set_owned(true);
    item->set_node(0, node);
    // Read before the append, so it is the index the item is about to get.
    item->save_index = world->items.count;
    world->items.append(item);
    return item;
}

segment_t* segment_world::build(segment_item_u* item, const std::vector<slot_spec_t>& slots, uint32_t band_vertices)
{
    auto* segment = new segment_t(true);
    segment->item.set(item);
    const uint32_t n = static_cast<uint32_t>(slots.size());
    // For a slot of 4 vertices and 6 indices this adds 4 * 36 + 6 * 2 = 156 bytes.
    size_t geometry = 0;
    for (const slot_spec_t& slot : slots)
        geometry += size_t(slot.vertices) * sizeof(segment_vertex_t) + size_t(slot.indices) * sizeof(uint16_t);
    // Measured first without a block; the geometry then goes right behind the arrays in the same
    // allocation.
    const size_t layout = segment_layout_block(nullptr, nullptr, n, band_vertices);
    segment->block = engine_api_table.mem_sys_alloc(layout + geometry);
    EXPECT_EQ(segment_layout_block(segment, segment->block, n, band_vertices), layout);
    // Every slot's vertices first, then the indices, so that each array keeps its alignment.
    uint8_t* vertex_cursor = static_cast<uint8_t*>(segment->block) + layout;
    uint8_t* index_cursor = vertex_cursor;
    for (const slot_spec_t& slot : slots) index_cursor += size_t(slot.vertices) * sizeof(segment_vertex_t);
    for (uint32_t s = 0; s < n; ++s) {
        const slot_spec_t& spec = slots[s];
        auto* vertices = reinterpret_cast<segment_vertex_t*>(vertex_cursor);
        vertex_cursor += size_t(spec.vertices) * sizeof(segment_vertex_t);
        auto* indices = reinterpret_cast<uint16_t*>(index_cursor);
        index_cursor += size_t(spec.indices) * sizeof(uint16_t);
        // Each vertex can be told apart: x and the low bits of the colour hold its number, y its
        // slot.
        for (uint32_t v = 0; v < spec.vertices; ++v)
            vertices[v] = segment_vertex_t{vec3_t(float(v), float(s), 0), vec3_t(0, 1, 0), 0xFF000000u | v, 0, 0};
        // The indices run round the vertices: 4 vertices and 6 indices give 0 1 2 3 0 1. The test
        // for zero vertices avoids a division by zero.
        for (uint32_t i = 0; i < spec.indices; ++i) indices[i] = static_cast<uint16_t>(spec.vertices ? i % spec.vertices : 0);
        segment->vertex_data[s] = vertices;
        segment->vertex_counts[s] = spec.vertices;
        segment->index_data[s] = indices;
        segment->index_counts[s] = spec.indices;
        segment->sphere_centres[s] = spec.centre;
        segment->sphere_radii[s] = spec.radius;
        // A slot without a material keeps the null proto that the layout wrote.
        if (spec.material) segment->protos[s] = make_segment_proto(segment, s, spec.material, spec.packet_set);
    }
    item->segment = segment;
    segments_.push_back(segment);
    return segment;
}

// Only drops the segment from the list; deleting it is then up to the caller.
void segment_world::forget(segment_t* segment)
{
    segments_.erase(std::remove(segments_.begin(), segments_.end(), segment), segments_.end());
}

std::vector<r_proto_t*> segment_world::queued() const
{
    // The caller gets a copy of the list that survives a flush, but it holds no references to the
    // protos.
    const array_dyn_t<r_proto_t*>* protos = gfx_queue_proto_array(queue);
    return std::vector<r_proto_t*>(protos->data, protos->data + protos->count);
}

void segment_world::flush()
{
    // Set-up can stop at a failed check before the queue is made, and the tear-down still calls
    // this.
    if (queue) gfx_queue_flush(queue);
}

std::vector<uint16_t> segment_world::batch_indices(segment_batch_t* batch)
{
    auto* copy = static_cast<memory_buffer_t*>(batch->index_buffer->driver);
    // Refills the bytes if they are marked as out of date, so the read sees the current contents.
    copy->validate();
    const auto* data = reinterpret_cast<const uint16_t*>(copy->bytes.data());
    // Only the filled part is returned, as the buffer may be larger.
    return std::vector<uint16_t>(data, data + batch->indices_filled);
}

std::vector<segment_vertex_t> segment_world::batch_vertices(segment_batch_t* batch)
{
    auto* copy = static_cast<memory_buffer_t*>(batch->vertex_buffer->driver);
    copy->validate();
    const auto* data = reinterpret_cast<const segment_vertex_t*>(copy->bytes.data());
    return std::vector<segment_vertex_t>(data, data + batch->vertices_filled);
}

}  // namespace zelvo
