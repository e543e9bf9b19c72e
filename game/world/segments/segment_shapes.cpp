/*
 * Turns a gathered triangle mesh into one static shape of the current world's scene and files it
 * under the segment; a failure after the shape is created deletes it again, so the segment's list
 * never holds a half-made one.
 */
#include "game/world/segments/segment_shapes.h"

#include "game/management/base_ctrl_unit.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/world/items/current_world.h"
#include "game/world/segments/segment.h"

namespace zelvo {

bool segment_add_mesh_shape(segment_t* segment, kdop_item_u* owner, const segment_mesh_t& mesh, uint32_t material)
{
    base_ctrl_u* world = current_world();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!segment || !scene || mesh.indices.empty()) return false;
    physics_shape_t* shape = scene->create_shape();
    if (!shape) return false;
    if (!shape->set_trimesh(nullptr, mesh.positions.data(), mesh.count(), mesh.indices.data(),
                            unsigned(mesh.indices.size()), 0, nullptr)) {
        delete shape;
        return false;
    }
    shape->set_user_data(owner);
    shape->set_material(material);
    shape->set_surface_index(SEGMENT_SHAPE_SURFACE);
    // The segment owns the shape only once the append has succeeded, so a refused shape must be
    // deleted here or it would leak.
    if (!segment->shapes.append(shape)) {
        delete shape;
        return false;
    }
    return true;
}

}  // namespace zelvo
