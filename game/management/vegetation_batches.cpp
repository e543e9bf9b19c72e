/*
 * Keeps the plants to draw in one array and writes them each frame into one batch per material.
 * add links instances to batches and raises the capacities, and remove takes both back; a change
 * to the array clears is_sorted, so the next sort is a full one. draw sorts, fills and queues in
 * that order, because fill appends to each batch in array order. add may make a model's unit,
 * while remove and fill read only the cached one. The batches are owned here but the instances are
 * not, so a list given to add must stay in place until remove or clear.
 */
#include "game/management/vegetation_batches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/model/model_desc.h"
#include "game/model/model_template.h"
#include "zxcore/log/message.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

namespace {

// Horizontal distances below this leave the facing direction undefined.
constexpr float NEAREST_HORIZONTAL = 1.0f;

bool points_into(const vegetation_instance_t* instance, const vegetation_instance_t* list, uint32_t count)
{
    // The end is exclusive: for a list of 10, the address list + 10 belongs to something else.
    return count != 0 && instance >= list && instance < list + count;
}

// The capacities' share of one instance: the model's counts, clamped at the capacities.
void shrink(batch_t* batch, const batch_geometry_t& model)
{
    // Subtracting the smaller number keeps the unsigned capacity from wrapping: with 10 left and a
    // model of 12, the result is 0.
    batch->vertex_capacity -= std::min(batch->vertex_capacity, model.vertex_count);
    batch->index_capacity -= std::min(batch->index_capacity, model.index_count);
}

// The model unit the instance's record holds already, or null.
const model_template_u* cached_model(const vegetation_models_t* models, uint32_t index)
{
    // The signed count is raised to at least 0 before the cast, as -1 would otherwise become
    // 4294967295 and let nearly any index through.
    if (!models || index >= static_cast<uint32_t>(std::max(models->count, int32_t(0)))) return nullptr;
    return static_cast<const model_template_u*>(models->data[index].cache_unit);
}

}  // namespace

model_template_u* vegetation_model_unit(vegetation_models_t* models, uint32_t index)
{
    if (!models || index >= static_cast<uint32_t>(std::max(models->count, int32_t(0)))) {
        error("[vegetation] Vegetation model %u does not exist (%d models).", index, models ? models->count : 0);
        return nullptr;
    }
    vegetation_model_t& record = (*models)[static_cast<int32_t>(index)];
    if (record.cache_unit && record.cache_unit->is_alive()) return static_cast<model_template_u*>(record.cache_unit);
    // Gives back the record's hold on a unit that is no longer alive. The slot is cleared at once,
    // so that a failure further down leaves null there and not a released pointer.
    unit_base_t::release_owned(record.cache_unit);
    record.cache_unit = nullptr;
    model_desc_u* desc = record.model.get();
    model_template_u* unit = desc ? desc->create_template(0, 0, true) : nullptr;
    if (!unit) {
        error("[vegetation] Vegetation model %u has no model to draw.", index);
        return nullptr;
    }
    // This is the record's own hold on the unit, the one release_owned gives back above when the
    // unit has died.
    unit->add_ref();
    unit->set_owned(true);
    record.cache_unit = unit;
    return unit;
}

void vegetation_sort_full(vegetation_instance_t** instances, uint32_t count, const vec3_t& camera)
{
    std::sort(instances, instances + count, [&camera](const vegetation_instance_t* a, const vegetation_instance_t* b) {
        // The comparison must stay strict: std::sort requires that equal distances compare false
        // both ways, which >= would break.
        return vegetation_distance_squared(a, camera) > vegetation_distance_squared(b, camera);
    });
}

namespace {

// One forward exchange pass over [first, last]: the entry being carried moves on while it
// is nearer than the next. Written without branches on the comparison, whose outcome the
// processor cannot foresee. The index of the last exchange, or first when there was none.
uint32_t pass_forward(vegetation_sort_entry_t* entries, uint32_t first, uint32_t last)
{
    uint32_t exchanged_at = first;
    bool has_exchanged = false;
    float carried_key = entries[first].key;
    vegetation_instance_t* carried = entries[first].instance;
    for (uint32_t i = first; i < last; ++i) {
        const float next_key = entries[i + 1].key;
        vegetation_instance_t* next = entries[i + 1].instance;
        // Equal keys are not exchanged, otherwise two plants at the same distance would keep the
        // passes going. Keys 5, 9, 7 become 9, 7, 5 in one pass: 5 is exchanged at 0 and at 1, and
        // 1 is returned.
        const bool is_exchanged = carried_key < next_key;
        entries[i].key = is_exchanged ? next_key : carried_key;
        entries[i].instance = is_exchanged ? next : carried;
        carried_key = is_exchanged ? carried_key : next_key;
        carried = is_exchanged ? carried : next;
        exchanged_at = is_exchanged ? i : exchanged_at;
        has_exchanged |= is_exchanged;
    }
    // The loop writes only the places before last; the entry still being carried belongs here and
    // would be lost otherwise.
    entries[last] = {carried_key, carried};
    // A pass without an exchange returns UINT32_MAX. The value first could not say so, since an
    // exchange can happen at first too.
    return has_exchanged ? exchanged_at : UINT32_MAX;
}

// The backward pass over [first, last]: the farther entry is carried towards the front.
uint32_t pass_backward(vegetation_sort_entry_t* entries, uint32_t first, uint32_t last)
{
    uint32_t exchanged_at = last;
    bool has_exchanged = false;
    float carried_key = entries[last].key;
    vegetation_instance_t* carried = entries[last].instance;
    for (uint32_t i = last; i > first; --i) {
        const float previous_key = entries[i - 1].key;
        vegetation_instance_t* previous = entries[i - 1].instance;
        const bool is_exchanged = previous_key < carried_key;
        entries[i].key = is_exchanged ? previous_key : carried_key;
        entries[i].instance = is_exchanged ? previous : carried;
        carried_key = is_exchanged ? carried_key : previous_key;
        carried = is_exchanged ? carried : previous;
        // The exchange was between i - 1 and i, so everything before i is in its final place. Keys
        // 9, 8, 3, 5 become 9, 8, 5, 3 and give 3.
        exchanged_at = is_exchanged ? i : exchanged_at;
        has_exchanged |= is_exchanged;
    }
    entries[first] = {carried_key, carried};
    return has_exchanged ? exchanged_at : UINT32_MAX;
}

}  // namespace

void vegetation_sort_repair(vegetation_instance_t** instances, uint32_t count, const vec3_t& camera,
                            vegetation_sort_entry_t* scratch)
{
    // Also keeps count - 1 below from wrapping when there are no instances.
    if (count < 2) return;
    // Each distance once: the passes then compare and exchange entries of a key and a
    // pointer, which lie together.
    for (uint32_t i = 0; i < count; ++i) scratch[i] = {vegetation_distance_squared(instances[i], camera), instances[i]};
    uint32_t first = 0, last = count - 1;  // the range that may still be out of order
    bool is_forward = true;
    while (first < last) {
        // A forward pass carries a near plant all the way back but moves a far one up by a single
        // place, and a backward pass does the reverse. With keys 8, 7, 6, 9 one backward pass
        // brings 9 to the front, where forward passes alone would need three.
        const uint32_t exchanged_at = is_forward ? pass_forward(scratch, first, last) : pass_backward(scratch, first, last);
        if (exchanged_at == UINT32_MAX) break;
        if (is_forward) {
            // The last exchange left the nearest entry of the range at exchanged_at + 1, with
            // ordered ones behind it, so the next pass can stop at exchanged_at.
            last = exchanged_at;
        } else {
            first = exchanged_at;
        }
        is_forward = !is_forward;
    }
    for (uint32_t i = 0; i < count; ++i) instances[i] = scratch[i].instance;
}

void vegetation_write_instance(batch_t* batch, const vegetation_instance_t& instance, const batch_geometry_t& model,
                               const vec3_t& camera)
{
    // Locals, so the stores into the batch need not reload the instance.
    const vec3_t at = instance.position;
    const vec3_t normal = instance.normal;
    const uint32_t colour = instance.colour;
    const float dx = at.x - camera.x;
    const float dz = at.z - camera.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    // Returns before anything is written or counted, so a skipped plant leaves no gap in the
    // batch. It also keeps the divisions below away from 0.
    if (l < NEAREST_HORIZONTAL) return;
    const float a = dx / l, b = dz / l;
    const uint32_t first = batch->vertex_count;
    const uint32_t vertex_count = model.vertex_count;
    float* position = batch->positions + 3 * size_t(first);
    float* normals = batch->normals + 3 * size_t(first);
    float* texcoords = batch->texcoords + 2 * size_t(first);
    uint32_t* colours = batch->colours + first;
    const float* vertex = model.positions;
    const float* texcoord = model.texcoords;
    for (uint32_t v = 0; v < vertex_count; ++v) {
        const float vx = vertex[3 * v], vy = vertex[3 * v + 1];
        // Spreads the model's width across the view. With the camera at the origin and the plant
        // at (5, 0, 0), a is 1 and b is 0, so a vertex with vx = 0.5 lands at x = 5, z = -0.5. The
        // model's own z is not read, which puts all vertices in one upright plane.
        position[3 * v] = b * vx + at.x;
        position[3 * v + 1] = vy + at.y;
        position[3 * v + 2] = -a * vx + at.z;
        normals[3 * v] = normal.x;
        normals[3 * v + 1] = normal.y;
        normals[3 * v + 2] = normal.z;
        texcoords[2 * v] = texcoord[2 * v];
        texcoords[2 * v + 1] = texcoord[2 * v + 1];
        colours[v] = colour;
    }
    uint16_t* index = batch->indices + batch->index_count;
    const uint16_t* model_index = model.indices;
    // With 40 vertices already in the batch, model index 2 becomes 42. The narrowing to 16 bits
    // relies on the caller's check of the total beforehand.
    for (uint32_t i = 0; i < model.index_count; ++i) index[i] = static_cast<uint16_t>(model_index[i] + first);
    batch->vertex_count = first + vertex_count;
    batch->index_count += model.index_count;
}

batch_t* vegetation_batches_t::batch_for(material_u* material, array_t<unit_base_t*>* parameter_packets)
{
    for (batch_t* batch : batches)
        if (batch->has_material(material)) return batch;
    batch_t* batch = batch_t::create(material, parameter_packets);
    // A batch that could not be made is not stored, so the array holds no null and the loops over
    // it need no test.
    if (batch) batches.append(batch);
    return batch;
}

void vegetation_batches_t::add(vegetation_instance_t* list, uint32_t count, vegetation_models_t* models,
                               array_t<unit_base_t*>* parameter_packets)
{
    for (uint32_t i = 0; i < count; ++i) {
        vegetation_instance_t& instance = list[i];
        // Cleared before the checks, so that a pointer from an earlier add does not outlive a
        // skip.
        instance.batch = nullptr;
        batch_geometry_t model;
        if (!batch_geometry_of(vegetation_model_unit(models, instance.model_index), &model)) continue;
        batch_t* batch = batch_for(model.material, parameter_packets);
        if (!batch) continue;
        instance.batch = batch;
        batch->vertex_capacity += model.vertex_count;
        batch->index_capacity += model.index_count;
        ++batch->instance_count;
        // The old buffer was laid out for smaller capacities. Laying out waits for fill, so
        // several segments added in one frame cost each batch one layout.
        batch->free_buffer();
        batch->has_warned = false;
        instances.append(&instance);
        is_sorted = false;
    }
}

void vegetation_batches_t::remove(vegetation_instance_t* list, uint32_t count, vegetation_models_t* models)
{
    vegetation_instance_t** data = instances.get_data();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < instances.get_count(); ++i) {
        vegetation_instance_t* instance = data[i];
        if (!points_into(instance, list, count)) {
            // Closes the gaps in place; kept never passes i, so no entry is overwritten before it
            // is read. A, x, B becomes A, B.
            data[kept++] = instance;
            continue;
        }
        if (batch_t* batch = instance->batch) {
            batch_geometry_t model;
            // The buffer is kept here, unlike in add, because the capacities can only shrink.
            if (batch_geometry_of(cached_model(models, instance->model_index), &model)) shrink(batch, model);
            if (batch->instance_count) --batch->instance_count;
            // A model whose geometry could not be read above has left its share in the capacities;
            // the last instance to go clears such remains.
            if (batch->instance_count == 0) batch->vertex_capacity = batch->index_capacity = 0;
            batch->has_warned = false;
        }
        instance->batch = nullptr;
        is_sorted = false;
    }
    instances.resize(kept);
    // Counts down, so that removing an entry does not shift those still to be visited.
    for (uint32_t i = batches.get_count(); i-- > 0;) {
        if (batches[i]->instance_count != 0) continue;
        delete batches[i];
        batches.remove(i);
    }
}

void vegetation_batches_t::sort(const vec3_t& camera)
{
    if (!is_sorted) {
        sort_camera = camera;
        vegetation_sort_full(instances.get_data(), instances.get_count(), camera);
        is_sorted = true;
    } else if (instances.get_count() >= 2) {
        // Without room for the scratch entries the last frame's order stays, which can still be
        // drawn. is_sorted remains true, so the next frame tries the repair again.
        if (!sort_scratch.resize(instances.get_count())) return;
        vegetation_sort_repair(instances.get_data(), instances.get_count(), camera, sort_scratch.get_data());
    }
}

void vegetation_batches_t::fill(const vec3_t& camera, vegetation_models_t* models)
{
    for (batch_t* batch : batches) {
        if (!batch->has_buffer()) batch->layout();
        // vegetation_write_instance appends at these counts, so they have to start from 0 each
        // frame.
        batch->vertex_count = batch->index_count = 0;
    }
    for (vegetation_instance_t* instance : instances) {
        batch_t* batch = instance->batch;
        // A batch can still be without a buffer after the layout above; its plants are then
        // skipped for this frame.
        if (!batch || !batch->has_buffer()) continue;
        batch_geometry_t model;
        if (!batch_geometry_of(cached_model(models, instance->model_index), &model)) continue;
        // Added in 64 bits, so a sum past 32 bits cannot wrap to a small number and pass the
        // checks.
        const uint64_t vertices = uint64_t(batch->vertex_count) + model.vertex_count;
        const uint64_t indices = uint64_t(batch->index_count) + model.index_count;
        if (vertices > BATCH_MAX_VERTICES || vertices > batch->vertex_capacity || indices > batch->index_capacity) {
            if (!batch->has_warned)
                warning("[vegetation] A vegetation batch holds more than its %u vertices can draw; plants are left out.",
                        BATCH_MAX_VERTICES);
            batch->has_warned = true;
            // Goes on to the next instance, as a smaller model may still fit. Since the array runs
            // from far to near, the plants left out of a full batch tend to be the nearer ones.
            continue;
        }
        vegetation_write_instance(batch, *instance, model, camera);
    }
}

void vegetation_batches_t::draw(const vec3_t& camera, vegetation_models_t* models)
{
    if (instances.is_empty()) return;
    sort(camera);
    fill(camera, models);
    for (batch_t* batch : batches) gfx_queue_proto(batch->proto);
}

void vegetation_batches_t::clear()
{
    instances.clear();
    is_sorted = false;
    // The instances keep their old batch pointers, which are not valid after this; add sets them
    // anew.
    for (batch_t* batch : batches) delete batch;
    batches.clear();
}

}  // namespace zelvo
