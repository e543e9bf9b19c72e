// Vegetation batches: the plants of every visible segment, grouped by material, kept sorted
// from far to near and turned to the camera every frame.
//
// A segment that becomes visible adds its list of vegetation instances (add) and takes it
// out again when it is hidden (remove). The instances of one material share a batch
// (batch.h); a batch is made when its first instance comes and deleted with its last.
// Every frame draw sorts the instances by their squared distance to the camera, farthest
// first (in full after a change, otherwise by a few exchange passes that repair the last
// frame's order), writes each instance's model turned about the vertical axis to face the
// camera into its batch, and queues every batch's proto.
//
// The models are the resource server's vegetation models (resource_server_unit.h), read
// by an instance's model index; a model's unit is made from its description on first use
// and owned by the server. Owned by the world controller (base_ctrl_u::vegetation).
#pragma once

#include <cstdint>

#include "game/management/batch.h"
#include "game/management/resource_server_unit.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// One plant: built and owned by the segment that holds it; batch is set here.
struct vegetation_instance_t {
    vec3_t position;
    vec3_t normal;
    uint32_t model_index = 0;  // into the resource server's vegetation models
    uint32_t colour = 0;       // ARGB
    batch_t* batch = nullptr;
};

// The vegetation models an instance's index reads.
typedef world_records_t<vegetation_model_t> vegetation_models_t;

// The model unit of the instance's model: made from the model's description when there is
// none or it is no longer alive (owned by the record). Null, with an error, for an index
// outside the models, a record without a description, or a description that makes none.
model_template_u* vegetation_model_unit(vegetation_models_t* models, uint32_t index);

// The squared distance of an instance to a point.
inline float vegetation_distance_squared(const vegetation_instance_t* instance, const vec3_t& from)
{
    const vec3_t d = instance->position - from;
    return dot(d, d);
}

// Sorts the instances by squared distance to camera, farthest first (equal distances in
// no particular order).
void vegetation_sort_full(vegetation_instance_t** instances, uint32_t count, const vec3_t& camera);
// Repairs a nearly sorted order: exchanges neighbours that are out of order (nearer before
// farther) in passes alternating forward and backward, the ordered ends shrinking after
// each pass, until a pass exchanges nothing. Ends in the order vegetation_sort_full gives
// (up to equal distances). scratch is room for count entries.
struct vegetation_sort_entry_t {
    float key;  // the squared distance
    vegetation_instance_t* instance;
};
void vegetation_sort_repair(vegetation_instance_t** instances, uint32_t count, const vec3_t& camera,
                            vegetation_sort_entry_t* scratch);

// Writes the instance's model into batch turned to face camera horizontally: vertex
// (vx, vy, vz) at (b vx + x, vy + y, -a vx + z), with (a, b) the unit horizontal direction
// from the camera to the instance; the instance's normal and colour, the model's texture
// coordinates, its indices offset by the batch's vertex count. Nothing for an instance
// nearer than 1.0 horizontally. The caller has checked that the model fits the batch.
void vegetation_write_instance(batch_t* batch, const vegetation_instance_t& instance, const batch_geometry_t& model,
                               const vec3_t& camera);

class vegetation_batches_t {
public:
    vegetation_batches_t() = default;
    ~vegetation_batches_t() { clear(); }

    // Adds the segment's instances in order: each is pointed at the batch of its model's
    // material (a new one with parameter_packets when there is none), whose capacities
    // grow by the model's counts and whose buffer is freed to be laid out again; its
    // address goes into the instance array and the order is marked unsorted. An instance
    // whose model cannot be had is left out (its batch stays null).
    void add(vegetation_instance_t* list, uint32_t count, vegetation_models_t* models,
             array_t<unit_base_t*>* parameter_packets);
    // Takes out every entry of the instance array that points into list's storage (the
    // others keep their order); its batch loses the instance and its model's counts. Then
    // deletes the batches left without instances (the others keep their order).
    void remove(vegetation_instance_t* list, uint32_t count, vegetation_models_t* models);
    // Sorts (fully when unsorted, else the repair), fills every batch and queues every
    // batch's proto. Nothing when there are no instances. Instances whose model is gone or
    // does not fit their batch's 16-bit indices are skipped that frame, with one warning
    // per batch.
    void draw(const vec3_t& camera, vegetation_models_t* models);
    // Forgets the instances without touching them (their segments may be gone already),
    // then deletes the batches.
    void clear();

    // The sort of draw alone.
    void sort(const vec3_t& camera);
    // The fill of draw alone: every batch laid out when it has no buffer, and written.
    void fill(const vec3_t& camera, vegetation_models_t* models);

    array_dyn_t<batch_t*> batches;                  // owned, in creation order
    array_dyn_t<vegetation_instance_t*> instances;  // of the visible segments, far to near
    bool is_sorted = false;
    vec3_t sort_camera;  // the camera position of the last full sort
    array_dyn_t<vegetation_sort_entry_t> sort_scratch;  // the repair's, kept between frames

    vegetation_batches_t(const vegetation_batches_t&) = delete;
    vegetation_batches_t& operator=(const vegetation_batches_t&) = delete;

private:
    batch_t* batch_for(material_u* material, array_t<unit_base_t*>* parameter_packets);
};

}  // namespace zelvo

#pragma GCC visibility pop
