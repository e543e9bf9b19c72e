// The world controller's batch operations: its vegetation batches and its flare batch.
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/render/packets/global_packets.h"

namespace zelvo {

// The field is a plain unit pointer, so the cast holds only while nothing but a resource_server_u
// is stored there, as create_resource_server does.
vegetation_models_t* base_ctrl_u::vegetation_models() const
{
    return resource_server ? &static_cast<resource_server_u*>(resource_server)->vegetation_models : nullptr;
}

void base_ctrl_u::build_segment_batches(vegetation_instance_t* list, uint32_t count)
{
    vegetation.add(list, count, vegetation_models(), pp_array_default);
}

// Looks the models up afresh rather than keeping those used when the instances were added, so
// segments should be hidden before the resource server is replaced.
void base_ctrl_u::remove_segment_batches(vegetation_instance_t* list, uint32_t count)
{
    vegetation.remove(list, count, vegetation_models());
}

void base_ctrl_u::draw_vegetation_batches()
{
    // camera_position is only as fresh as the last view volume update; drawing before that update
    // sorts the plants from the earlier camera place.
    vegetation.draw(camera_position, vegetation_models());
}

bool base_ctrl_u::add_flare(model_template_u* geometry, const placement_t& placement, bool is_directional)
{
    return flares.add_flare(geometry, placement, is_directional, camera_position, main_camera_matrix());
}

bool base_ctrl_u::add_batch_packet(const flare_packet_t& record)
{
    return flares.add_packet(record);
}

void base_ctrl_u::flush_batch(bool is_winding)
{
    flares.flush(is_winding);
}

void base_ctrl_u::set_batch_material(material_u* material)
{
    flares.set_material(material);
}

resource_tie_t<material_u> base_ctrl_u::get_batch_material() const
{
    return flares.get_material();
}

}  // namespace zelvo
