/*
 * Builds static collision meshes from a prefab's model and from the terrain already in its
 * segment. The model part comes first, and without it the function returns before adding a shape.
 * Strips are then read from the segment's last slots and the wall from the band entry behind them.
 * Strip sizes are counted again from the descriptor and compared with the segment before the band
 * is used. The built flag is set last, which is what tells ensure_collision not to build again.
 */
#include "game/world/prefabs/prefab_collision.h"

#include <memory>

#include "game/management/resource_server_unit.h"
#include "game/model/model_geom.h"
#include "game/model/model_template.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/roads/road_collision.h"
#include "game/world/roads/road_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_shapes.h"

namespace zelvo {

namespace {

// Triangles (a, b, c) of 16-bit indices appended as (a, c, b).
void add_turned(segment_mesh_t* mesh, const uint16_t* indices, uint32_t count)
{
    // The swap reverses the winding: 0, 1, 2 becomes 0, 2, 1. Left-over indices that make no whole
    // triangle are dropped, so a count of 7 gives two triangles.
    for (uint32_t k = 0; k + 2 < count; k += 3) {
        mesh->indices.push_back(indices[k]);
        mesh->indices.push_back(indices[k + 2]);
        mesh->indices.push_back(indices[k + 1]);
    }
}

material_u* terrain_material(const resource_server_u* data, int32_t index)
{
    // An index outside the list, negative ones included, means no material; the caller passes the
    // null on to road_physics_material.
    if (!data || !data->terrain_materials.block || index < 0 || index >= data->terrain_materials.count)
        return nullptr;
    return data->terrain_materials[index].get();
}

}  // namespace

bool build_prefab_collision(segment_t* segment, prefab_item_u* item)
{
    if (!segment || !item) return false;
    model_template_u* model = prefab_model_template(*item);
    if (!model) return false;
    model_geom_u* geom = model->get_geom();
    const int part = geom ? geom->find_part(string("coll")) : -1;
    uint32_t pieces = 0, first = 0;
    // The part's piece range is checked against the model before any piece is read, and the
    // template is released on this way out too.
    if (part < 0 || !geom->get_part(uint32_t(part), &pieces, &first) || first + pieces > model->get_piece_count()) {
        unit_base_t::release_owned(model);
        return false;
    }
    prefab_frame_t frame;
    prefab_world_matrix(&frame, *item);
    for (uint32_t p = first; p < first + pieces; ++p) {
        const model_piece_data_t& piece = model->get_piece(p);
        segment_mesh_t mesh;
        for (uint32_t v = 0; v < piece.vertex_count; ++v)
            mesh.add(frame.point(vec3_t(piece.positions[3 * v], piece.positions[3 * v + 1], piece.positions[3 * v + 2])));
        add_turned(&mesh, piece.indices, piece.index_count);
        segment_add_mesh_shape(segment, item, mesh, ROAD_DEFAULT_PHYSICS_MATERIAL);
    }
    // Released after the loop, because piece refers to data inside the model.
    unit_base_t::release_owned(model);

    // The strips and the boundary wall.
    const std::unique_ptr<prefab_desc_view_t> view = item->open_descriptor();
    // A descriptor that cannot be opened gives n = 0: the model's shapes stay and the segment
    // still counts as built.
    const uint32_t n = view ? view->exit_count() : 0;
    // Requiring at least n entries keeps the subtraction for strips_from from wrapping below zero.
    if (segment->block && segment->proto_count >= n) {
        const resource_server_u* data = road_world_data();
        prefab_counts_t counts;
        if (view) prefab_count_strips(item, *view, data, &counts);
        // The strips take the last n slots: with 9 entries and 4 exits they are slots 5 to 8.
        const uint32_t strips_from = segment->proto_count - n;
        bool as_counted = view != nullptr;  // the band was laid out for these strips
        // The item may have been edited since the segment was built. If one vertex count differs,
        // counts.band no longer describes the stored band, so the wall is left out rather than
        // read with a wrong size.
        for (uint32_t k = 0; k < n; ++k)
            as_counted = as_counted && segment->vertex_counts[strips_from + k] == counts.strips[k].vertex_count();
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t slot = strips_from + k;
            if (segment->index_counts[slot] == 0) continue;
            segment_mesh_t mesh;
            for (uint32_t v = 0; v < segment->vertex_counts[slot]; ++v) mesh.add(segment->vertex_data[slot][v].position);
            add_turned(&mesh, segment->index_data[slot], segment->index_counts[slot]);
            // Slot k need not belong to exit k, so the material is looked up through the exit that
            // the strip names.
            const int32_t shader = item->terrain_material[counts.strips[k].exit];
            segment_add_mesh_shape(segment, item, mesh, road_physics_material(terrain_material(data, shader)));
        }
        // Without strips the segment has no band entry.
        const segment_vertex_t* band = as_counted && counts.band ? segment->vertex_data[segment->proto_count] : nullptr;
        if (!(item->item_flags & PREFAB_FLAG_NO_BOUNDARY) && band) {
            segment_mesh_t wall;
            for (uint32_t v = 0; v < counts.band; ++v) wall.add(band[v].position);
            uint32_t b = 0;
            for (uint32_t k = 0; k < n; ++k) {
                const prefab_strip_t& strip = counts.strips[k];
                if (!strip.has_strip()) continue;
                for (uint32_t i = 0; i + 1 < strip.columns; ++i) {
                    // The band holds two vertices per column, strip after strip. Three columns use
                    // vertices 0 to 5 and give two cells, the first as triangles 0, 1, 2 and 2, 1,
                    // 3; the next strip then starts at b = 6. These indices keep their order and
                    // are not turned.
                    const uint32_t a = b + 2 * i;
                    for (uint32_t index : {a, a + 1, a + 2, a + 2, a + 1, a + 3}) wall.indices.push_back(index);
                }
                b += 2 * strip.columns;
            }
            segment_add_mesh_shape(segment, item, wall, ROAD_DEFAULT_PHYSICS_MATERIAL);
        }
    }
    segment->flags |= SEGMENT_BUILT;
    return true;
}

}  // namespace zelvo
