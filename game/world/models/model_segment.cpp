/*
 * Turns a model item into world-space data: drawable geometry from the template's "vis" part,
 * collision meshes from "coll" and "wcoll", and hook-ups from its locators. Both builds create a
 * template for the item's look, put its points through the same item matrix, and release the
 * template before returning. Geometry is measured first, then written into a single block that the
 * segment keeps. Because positions are baked, a change of node position, rotation or scale shows
 * only after a rebuild.
 */
#include "game/world/models/model_segment.h"

#include <cmath>
#include <cstring>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_geom.h"
#include "game/model/model_hookup.h"
#include "game/model/model_template.h"
#include "game/world/items/current_world.h"
#include "game/world/items/hookup_map.h"
#include "game/world/models/model_item.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "game/world/segments/segment_shapes.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/placement.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

constexpr uint32_t PACKET_SET = 1;

vec3_t through(const mat4_t& m, const vec3_t& p)
{
    vec3_t out;
    _mult_point_matrix_fast(&out, &p, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    return out;
}

vec3_t turned(const mat4_t& m, const vec3_t& d)
{
    vec3_t out;
    _mult_normal_matrix_fast(&out, &d, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    return out;
}

vec3_t position_of(const model_piece_data_t& piece, uint32_t v)
{
    // Positions are packed three floats to a vertex, so vertex 2 is read from 6, 7 and 8.
    return vec3_t(piece.positions[3 * v], piece.positions[3 * v + 1], piece.positions[3 * v + 2]);
}

const char* descriptor_name(const model_template_u* model)
{
    const model_desc_u* desc = model->get_desc();
    return desc && desc->item ? desc->item->get_name() : "(none)";
}

// The pieces of a named part, when it has them within the template's pieces.
bool part_pieces(model_template_u* model, const char* name, uint32_t* first, uint32_t* count)
{
    model_geom_u* geom = model->get_geom();
    const int part = geom ? geom->find_part(string(name)) : -1;
    // The order of the tests matters: get_part fills first and count before the range test reads
    // them. A run of 3 pieces from 4 needs a template of at least 7. After a false answer the two
    // outputs must not be used.
    return part >= 0 && geom->get_part(uint32_t(part), count, first) && *first + *count <= model->get_piece_count();
}

// The flare classes by their registered names; a class that is not registered gets no state.
void map_class(hookup_map_t* map, const model_item_u& item, const char* name, const void* value)
{
    unit_system_t* system = item.get_system();
    if (const unit_descriptor_t* cls = system ? system->find_unit_type(string(name)) : nullptr)
        map->insert(cls, value);
}

void make_hookups(segment_t* segment, model_item_u* item, model_template_u* model, const mat4_t& point)
{
    // The old hook-ups go first, even when the model has no geometry, so a rebuild never leaves
    // two sets on the item.
    item->release_hookups();
    model_geom_u* geom = model->get_geom();
    if (!geom) return;
    base_ctrl_u* world = current_world();
    hookup_map_t states;
    // The address of lamps_lit is handed over, not its value, so the state can be read later as it
    // is then. Blinking flares get the segment instead.
    map_class(&states, *item, "flare_lamp", world ? &world->lamps_lit : nullptr);
    map_class(&states, *item, "flare_blink", segment);
    const uint32_t locators = geom->get_locator_count();
    for (uint32_t l = 0; l < locators; ++l) {
        const char* name = geom->get_locator_name(l);
        // A locator's name is also the name of the unit to clone. Unnamed locators and names
        // without a living unit are passed over silently; only a unit of the wrong type is warned
        // about.
        if (!name || !*name) continue;
        unit_t* unit = unit_system_t::find_unit(string(name));
        if (!unit || !unit->is_alive()) continue;
        if (!unit_system_t::inherits_from(unit->get_descriptor(), &model_hookup_u::unit_descriptor)) {
            warning("[model] The unit '%s' on a locator of model '%s' is not a hookup.", name, descriptor_name(model));
            continue;
        }
        // Each locator gets its own clone, so attaching it here does not alter the named unit that
        // other items clone too.
        auto* hookup = static_cast<model_hookup_u*>(unit->clone());
        if (!hookup) continue;
        hookup->add_ref();
        hookup->set_owned(true);
        // The reference taken above passes to the item's list, which release_hookups gives back.
        // If the list cannot grow, it is given back at once.
        if (!item->hookups.append(hookup)) {
            unit_base_t::release_owned(hookup);
            continue;
        }
        pmg_locator_placement_t at{};
        geom->get_locator(l, &at);
        // Locators are stored in model space, so the position goes through the item's matrix to
        // reach the world.
        const placement_t placement(through(point, vec3_t(at.position[0], at.position[1], at.position[2])),
                                    quat_t(at.rotation[0], at.rotation[1], at.rotation[2], at.rotation[3]));
        hookup->attach(nullptr, placement, &states);
    }
}

}  // namespace

float model_item_matrices(mat4_t* point, mat4_t* normal, const model_item_u& item)
{
    const node_item_u* node = item.get_node(0);
    // An item without a living node is built at the world origin.
    const vec3_t at = node ? node->position : vec3_t(0, 0, 0);
    mat4_t scale, rotate, move, scaled;
    matrix_set_scale(&scale, item.scale);
    matrix_set_rotate(&rotate, item.rotation);
    matrix_set_translate(&move, at);
    // Scale comes first, then rotation, then the move, so the model turns about its own origin and
    // not about the world's.
    mult_matrix_matrix_no(&scaled, scale, rotate);
    mult_matrix_matrix_no(point, scaled, move);
    // Normals get no scale, which would otherwise change their length and, with unequal axes,
    // their direction.
    if (normal) mult_matrix_matrix_no(normal, rotate, move);
    // The length of the scale vector is never less than its largest axis, so a sphere radius
    // multiplied by it still encloses the scaled piece. A scale of (2, 1, 1) gives about 2.45; (1,
    // 1, 1) gives about 1.73, larger than needed.
    return std::sqrt(item.scale.x * item.scale.x + item.scale.y * item.scale.y + item.scale.z * item.scale.z);
}

model_template_u* model_item_template(const model_item_u& item)
{
    const model_def_t* definition = item.get_definition();
    model_desc_u* desc = definition ? definition->model.get() : nullptr;
    model_template_u* unit = desc ? desc->create_template(item.look, 0, false) : nullptr;
    if (!unit) return nullptr;
    // The reference is taken before the check for life, so a dead template is given back in the
    // same way as a used one. On success the caller holds it and must call release_owned.
    unit->add_ref();
    unit->set_owned(true);
    if (!unit->is_alive()) {
        unit_base_t::release_owned(unit);
        return nullptr;
    }
    return unit;
}

bool build_model_segment(segment_t* segment, model_item_u* item, bool preview)
{
    if (!segment || !item) return false;
    segment->kind = SEGMENT_MODEL;
    // A preview is not tied to the item and gets no shade map, and at the end it is not put on the
    // cache's pending list.
    if (!preview) {
        segment->item.set(item);
        segment->assign_shade_map();
    }
    const model_def_t* definition = item->get_definition();
    model_template_u* model = model_item_template(*item);
    if (!model) return false;
    uint32_t first = 0, pieces = 0;
    // The visible part is required, unlike the collision parts, which may be missing. The template
    // must be released on this and every later way out.
    if (!part_pieces(model, "vis", &first, &pieces)) {
        error("Part 'vis' not found in model %s", descriptor_name(model));
        unit_base_t::release_owned(model);
        return false;
    }
    if (definition && definition->flag) segment->flags |= SEGMENT_NO_DECALS;
    const node_item_u* node = item->get_node(0);
    segment->centre = node ? node->position : vec3_t(0, 0, 0);
    mat4_t point, normal;
    const float radius_factor = model_item_matrices(&point, &normal, *item);

    // One block: the per-proto tables, then each proto's vertices and indices (index runs
    // padded to 4 bytes, so the next vertices stay aligned).
    size_t bytes = segment_layout_block(segment, nullptr, pieces, 0);
    for (uint32_t p = 0; p < pieces; ++p) {
        const model_piece_data_t& piece = model->get_piece(first + p);
        // Index runs are rounded up to 4 bytes: 3 indices take 6 bytes and count as 8, while 4
        // indices take exactly 8. The fill loop must advance by the same sums, or it would run
        // past the block.
        bytes += size_t(piece.vertex_count) * sizeof(segment_vertex_t) + (size_t(piece.index_count) * 2 + 3) / 4 * 4;
    }
    // A missing allocator entry is handled like a failed allocation.
    void* block = engine_api_table.mem_sys_alloc ? engine_api_table.mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[segment] No memory for a model segment of %zu bytes.", bytes);
        unit_base_t::release_owned(model);
        return false;
    }
    std::memset(block, 0, bytes);
    // From here on the segment holds the block, and no later step returns failure.
    segment->block = block;
    segment->proto_count = pieces;
    // The layout call that measured the tables with a null block now sets them up in the real one;
    // its result is the offset where the vertex data begins.
    uint8_t* cursor = static_cast<uint8_t*>(block) + segment_layout_block(segment, block, pieces, 0);

    model_geom_u* geom = model->get_geom();
    for (uint32_t p = 0; p < pieces; ++p) {
        const model_piece_data_t& piece = model->get_piece(first + p);
        segment->vertex_counts[p] = piece.vertex_count;
        segment->index_counts[p] = piece.index_count;
        // An empty run gets a null pointer and does not move the cursor.
        segment_vertex_t* out = piece.vertex_count ? reinterpret_cast<segment_vertex_t*>(cursor) : nullptr;
        segment->vertex_data[p] = out;
        cursor += size_t(piece.vertex_count) * sizeof(segment_vertex_t);
        segment->index_data[p] = piece.index_count ? reinterpret_cast<uint16_t*>(cursor) : nullptr;
        cursor += (size_t(piece.index_count) * 2 + 3) / 4 * 4;
        // A material index outside the template's list becomes null, and the proto is made all the
        // same.
        material_u* material =
            piece.material < model->get_material_count() ? model->get_material(piece.material) : nullptr;
        segment->protos[p] = make_segment_proto(segment, p, material, PACKET_SET);

        for (uint32_t v = 0; v < piece.vertex_count; ++v) {
            out[v].position = through(point, position_of(piece, v));
            // A piece without normals takes the model's up direction, turned with the item.
            out[v].normal = piece.normals ? turned(normal, vec3_t(piece.normals[3 * v], piece.normals[3 * v + 1],
                                                                  piece.normals[3 * v + 2]))
                                          : turned(normal, vec3_t(0, 1, 0));
            // The noise is taken at the world position, so the position has to be written first.
            out[v].colour = 0xFF000000u | noise_grey(segment, out[v].position);
            out[v].u = piece.stream_b ? piece.stream_b[2 * v] : 0.0f;
            out[v].v = piece.stream_b ? piece.stream_b[2 * v + 1] : 0.0f;
        }
        // Indices are copied unchanged because each proto has its own vertex run and they count
        // from its start.
        if (piece.index_count)
            std::memcpy(segment->index_data[p], piece.indices, piece.index_count * sizeof(uint16_t));
        sphere_t sphere;
        // The geometry counts pieces over the whole model, hence first + p, while the segment's
        // tables start at 0 for the visible part.
        if (geom && geom->get_bounding_sphere(first + p, &sphere)) {
            segment->sphere_centres[p] = through(point, sphere.center);
            segment->sphere_radii[p] = sphere.radius * radius_factor;
        }
    }

    // Done only after the geometry has succeeded, so a failed build leaves the item's earlier
    // hook-ups in place.
    make_hookups(segment, item, model, point);
    if (!preview) {
        base_ctrl_u* world = current_world();
        if (segment_cache_u* cache = world ? segment_cache_of(world->main_segment_cache) : nullptr)
            cache->add_pending(item);
    }
    // The vertices and indices have been copied into the block, so the template is no longer
    // needed for them.
    unit_base_t::release_owned(model);
    return true;
}

bool build_model_collision(segment_t* segment, model_item_u* item)
{
    if (!segment || !item) return false;
    model_template_u* model = model_item_template(*item);
    if (!model) return false;
    mat4_t point;
    model_item_matrices(&point, nullptr, *item);
    for (const char* name : {"coll", "wcoll"}) {
        uint32_t first = 0, pieces = 0;
        // A model may have either part, both or none. With none it still ends up marked as built,
        // so ensure_collision does not try again each time.
        if (!part_pieces(model, name, &first, &pieces)) continue;
        for (uint32_t p = first; p < first + pieces; ++p) {
            const model_piece_data_t& piece = model->get_piece(p);
            segment_mesh_t mesh;
            for (uint32_t v = 0; v < piece.vertex_count; ++v) mesh.add(through(point, position_of(piece, v)));
            // Only whole triangles are taken: with 7 indices the loop runs for 0 and 3, and the
            // last index is ignored. The second and third corners are swapped, so 0, 1, 2 becomes
            // 0, 2, 1 and the winding is reversed from that of the model.
            for (uint32_t k = 0; k + 2 < piece.index_count; k += 3)
                for (uint32_t index : {piece.indices[k], piece.indices[k + 2], piece.indices[k + 1]})
                    mesh.indices.push_back(index);
            segment_add_mesh_shape(segment, item, mesh, MODEL_COLLISION_MATERIAL);
        }
    }
    segment->flags |= SEGMENT_BUILT;
    unit_base_t::release_owned(model);
    return true;
}

}  // namespace zelvo
