/*
 * Bakes a prefab item's model pieces and terrain strips into one block of world-space vertices and
 * indices, and draws boundary walls from the result. A build runs in two passes: the first counts
 * pieces and strips, the second lays out a block of that size and fills it. Sizing and layout must
 * therefore add up the same runs, with the same padding. prefab_counts_t carries the counts
 * between the passes, and prefab_frame_t moves both model and descriptor coordinates into the
 * world. Wall drawing repeats the strip count later and compares it with what the segment holds.
 * Fault bits kept on the item are shared by counting and building, so even counting can modify the
 * item.
 */
#include "game/world/prefabs/prefab_segment.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/model/model_geom.h"
#include "game/model/model_template.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/prefab_stitch.h"
#include "game/world/prefabs/prefab_vegetation.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/segments/grid_normals.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr uint32_t PACKET_SET = 1;
// The box starts inside out, so the first vertex replaces both corners; this holds for coordinates
// within 100,000,000 of the origin.
constexpr float BOX_START = 100000000.0f;

// Index runs are padded to 4 bytes so that the vertices behind them stay aligned.
size_t index_bytes(uint64_t count)
{
    // Three indices take 6 bytes: (6 + 3) / 4 * 4 gives 8. Six indices take 12 and stay at 12.
    // Sizing and placing both call this, so a change here keeps them in step.
    return size_t((count * sizeof(uint16_t) + 3) / 4 * 4);
}

// Null covers missing data, an index out of range and a listed entry that is empty; the build
// tells the last two apart with its own range test.
material_u* terrain_material(const resource_server_u* data, int32_t index)
{
    if (!data || !data->terrain_materials.block || index < 0 || index >= data->terrain_materials.count)
        return nullptr;
    return data->terrain_materials[index].get();
}

// The outward direction of a strip's end: horizontal, as a rotation of the forward axis.
quat_t outward(const vec3_t& from, const vec3_t& to)
{
    quat_t rotation;
    // The height difference is dropped, so a node lying above or below the edge point does not
    // tilt the terrain's outward direction.
    rotation.set_cartes(vec3_t(to.x - from.x, 0.0f, to.z - from.z));
    return rotation;
}

// The strip's noise amplitudes from the roads at slot k's node (a) and at slot k - 1's (b).
void strip_amplitudes(const prefab_item_u& item, uint32_t k, uint32_t n, float* a, float* b)
{
    *a = *b = 0.0f;
    // An end without a road keeps amplitude 0. The flag passed for b is the reverse of the one for
    // a at the same side value, because the strip meets the two roads from opposite ends. Slot 0
    // takes its previous node from slot n - 1.
    uint32_t side = 0;
    if (const road_item_u* road = find_road_at_node(&side, item.get_node(k), &item))
        *a = road_noise_amplitude(*road, side == 1 ? 1 : 0);
    if (const road_item_u* road = find_road_at_node(&side, item.get_node(k == 0 ? n - 1 : k - 1), &item))
        *b = road_noise_amplitude(*road, side == 1 ? 0 : 1);
}

// Writes the strip of slot k: its vertices and indices, its wall pairs into band.
void write_strip(segment_t* segment, const prefab_item_u& item, const prefab_desc_view_t& view,
                 const prefab_frame_t& frame, const prefab_strip_t& strip, uint32_t k, uint32_t n,
                 const terrain_profile_t& profile, bool preview, uint32_t slot, segment_vertex_t* band)
{
    // The slot's runs must already be placed with this strip's counts, and band must point at the
    // strip's own first pair, since both are indexed from zero here.
    segment_vertex_t* vertices = segment->vertex_data[slot];
    uint16_t* indices = segment->index_data[slot];
    const uint32_t w = strip.columns, q = strip.rows, d = strip.exit;
    float amplitude_first = 0.0f, amplitude_rest = 0.0f;
    // In a preview both amplitudes stay 0, so the noise term below adds nothing.
    if (!preview) strip_amplitudes(item, k, n, &amplitude_first, &amplitude_rest);

    // The outward directions at the first and the last edge point.
    const vec3_t first_point = frame.point(view.edge_point(strip.first));
    const vec3_t last_point = frame.point(view.edge_point(strip.first + w - 1));
    const uint32_t previous_slot = k == 0 ? n - 1 : k - 1;
    vec3_t first_from, last_from;
    // A preview takes the ends from the descriptor's exits moved through the frame, a real build
    // from the actual nodes. The previous exit wraps the same way as the previous slot: with n = 4
    // and d = 0 it is exit 3.
    if (preview) {
        first_from = frame.point(view.exit(d).position);
        last_from = frame.point(view.exit(d == 0 ? n - 1 : d - 1).position);
    } else {
        first_from = item.get_node(k)->position;
        last_from = item.get_node(previous_slot)->position;
    }
    const quat_t first_direction = outward(first_from, first_point);
    const quat_t last_direction = outward(last_from, last_point);

    // The profile belongs to the world data and may serve several exits, so the exit's coefficient
    // is applied to a local copy. It scales heights only, not the step widths.
    float heights[TERRAIN_PROFILE_VALUES], steps[TERRAIN_PROFILE_VALUES];
    for (unsigned i = 0; i < TERRAIN_PROFILE_VALUES; ++i) {
        heights[i] = profile.heights[i] * item.profile_coef[d];
        steps[i] = profile.steps[i];
    }
    const float* noise = noise_table_a();
    vec3_t box_min(BOX_START, BOX_START, BOX_START), box_max(-BOX_START, -BOX_START, -BOX_START);
    uint32_t written = 0;
    for (uint32_t j = 0; j < w; ++j) {
        const vec3_t p = frame.point(view.edge_point(strip.first + j));
        quat_t rotation = last_direction;
        // The last column takes last_direction outright, while the others divide by w. With w = 4
        // the weights are 0, 0.25 and 0.5, and column 3 then uses the last direction. A single
        // column also takes the last direction.
        if (j + 1 < w) rotation.slerp(first_direction, last_direction, float(j) / float(w));
        const vec3_t direction = rotation.get_cartes();
        const float amplitude = j == 0 ? amplitude_first : amplitude_rest;
        float distance = 0.0f;
        for (uint32_t r = 0; r <= q; ++r) {
            vec3_t position = p;
            // Steps add up but heights do not: each height is measured from the edge point. With
            // steps 2 and 3 and a scaled heights[2] of 1.5, row 2 lies 5 out and 1.5 above the
            // edge.
            if (r > 0) {
                distance += steps[r - 1];
                position = p + direction * distance;
                position.y += heights[r];
            }
            // Rows 0 and 1 stay free of noise. The lookup uses the rounded world x and z, so the
            // offset depends on where the vertex lies and not on its column or row.
            if (r > 1 && noise)
                position.y += amplitude * noise_table_lookup(noise, int32_t(std::nearbyint(position.x)),
                                                              int32_t(std::nearbyint(position.z)));
            segment_vertex_t& vertex = vertices[j * (q + 1) + r];
            vertex.position = position;
            for (unsigned axis = 0; axis < 3; ++axis) {
                box_min[axis] = std::fmin(box_min[axis], position[axis]);
                box_max[axis] = std::fmax(box_max[axis], position[axis]);
            }
            // Each vertex past the first row and column closes the quad behind it with two
            // triangles. With q = 2, the vertex j = 1, r = 1 has a = 0 and writes 0, 3, 1 and 1,
            // 3, 4. The total is (w - 1) * q * 6, which is what index_count() reserved. The cast
            // to 16 bits holds because the build refuses strips above 65,535 vertices.
            if (j > 0 && r > 0) {
                const uint32_t a = (j - 1) * (q + 1) + (r - 1);
                for (uint32_t index : {a, a + q + 1, a + 1, a + 1, a + q + 1, a + q + 2})
                    indices[written++] = uint16_t(index);
            }
        }
        // The wall pair: the row 3 point, or 8 m out on a narrow strip.
        const float wall_steps = steps[0] + steps[1] + steps[2] + steps[3];
        vec3_t wall = p + direction * PREFAB_NARROW_WALL_DISTANCE;
        // Row 3 exists only from q = 3 on, and when the first four steps add up to 0 it would fall
        // on the edge itself. Both cases keep the point 8 m out at edge height; otherwise the wall
        // follows the finished vertex, profile height and noise included.
        if (q >= PREFAB_WALL_ROW && wall_steps > 0.0f) wall = vertices[j * (q + 1) + PREFAB_WALL_ROW].position;
        // The lower point comes first in each pair. The wall points are left out of the box, so
        // they do not enlarge the strip's bounding sphere.
        band[2 * j].position = wall - vec3_t(0, ROAD_WALL_HALF_HEIGHT, 0);
        band[2 * j + 1].position = wall + vec3_t(0, ROAD_WALL_HALF_HEIGHT, 0);
        band[2 * j].colour = band[2 * j + 1].colour = 0xFF000000u;
    }

    // Normals over the grid of w rows of q + 1 vertices, the edge row from the descriptor.
    std::vector<vec3_t> edge_normals(w);
    // The edge row takes the descriptor's normals, turned into the world, instead of normals
    // derived from the strip's own slope.
    for (uint32_t j = 0; j < w; ++j) edge_normals[j] = frame.normal(view.edge_normal(strip.first + j));
    // The normals are worked out from neighbouring vertices, so this has to follow the loop that
    // writes the positions. The first two arguments count quads, not vertices.
    grid_normals_inner(w - 1, q, vertices, false, edge_normals.data());
    grid_normals_ends(w - 1, q, vertices, false);
    for (uint32_t v = 0; v < strip.vertex_count(); ++v) {
        // The grey depends on the world position, so it is taken after profile and noise have
        // moved the vertex.
        vertices[v].colour = 0xFF000000u | noise_grey(segment, vertices[v].position);
        vertices[v].u = vertices[v].v = 0.0f;
    }
    // The sphere around the strip's box.
    const vec3_t centre = (box_min + box_max) * 0.5f;
    segment->sphere_centres[slot] = centre;
    // The radius is half the box's diagonal: a box of 6 by 4 by 12 has half sizes 3, 2 and 6,
    // which gives 7.
    segment->sphere_radii[slot] = std::sqrt(length_squared(centre - box_min));
}

}  // namespace

vec3_t prefab_frame_t::point(const vec3_t& local) const
{
    return base + normal_rotate(local, rotation);
}

vec3_t prefab_frame_t::normal(const vec3_t& local) const
{
    // Directions are only rotated; adding the base as point() does would spoil them.
    return normal_rotate(local, rotation);
}

bool prefab_first_report(prefab_item_u* item, uint8_t fault)
{
    // The mark lives on the item, so a fault already reported stays quiet on later builds as well.
    // Call this last in a condition, as the callers do, because a first call sets the bit.
    if (item->reported_faults & fault) return false;
    item->reported_faults |= fault;
    return true;
}

const char* prefab_descriptor_name(const prefab_item_u& item)
{
    const prefab_def_t* definition = item.get_definition();
    const prefab_desc_u* descriptor = definition ? definition->descriptor.get() : nullptr;
    // The fallback text lets the error messages print a name even when the definition or
    // descriptor is missing.
    return descriptor && descriptor->item ? descriptor->item->get_name() : "(none)";
}

model_template_u* prefab_model_template(const prefab_item_u& item)
{
    const prefab_def_t* definition = item.get_definition();
    model_desc_u* desc = definition ? definition->model.get() : nullptr;
    model_template_u* unit = desc ? desc->create_template(item.look, 0, true) : nullptr;
    if (!unit) return nullptr;
    // The reference is taken before the alive test, so a dead template is given back through the
    // same release_owned call that callers use.
    unit->add_ref();
    unit->set_owned(true);
    if (!unit->is_alive()) {
        unit_base_t::release_owned(unit);
        return nullptr;
    }
    return unit;
}

void prefab_world_matrix(prefab_frame_t* out, const prefab_item_u& item)
{
    out->rotation = item.get_rotation();
    // The item's own position stands in when slot 0 has no node or the descriptor cannot be
    // opened.
    out->base = item.position;
    const node_item_u* first = item.get_node(0);
    const std::unique_ptr<prefab_desc_view_t> view = first ? item.open_descriptor() : nullptr;
    if (!view) return;
    // Solves the frame for the base, so that point() of the origin exit lands exactly on slot 0's
    // node. Without rotation, a node at (100, 0, 50) and an exit at (10, 0, 0) give the base (90,
    // 0, 50).
    out->base = first->position - normal_rotate(view->exit(item.exit_of_slot(0, view->exit_count())).position,
                                                out->rotation);
}

vec3_t prefab_centre(const prefab_item_u& item)
{
    const uint32_t n = item.get_node_count();
    vec3_t sum(0, 0, 0);
    uint32_t count = 0;
    for (uint32_t k = 0; k < n && k < PREFAB_SLOTS; ++k) {
        const node_item_u* node = item.get_node(k);
        if (!node) continue;
        sum += node->position;
        ++count;
    }
    // With no node at all, the item's position is returned and the division by zero avoided.
    return count ? sum * (1.0f / float(count)) : item.position;
}

road_item_u* find_road_at_node(uint32_t* side, const node_item_u* node, const kdop_item_u* item)
{
    // On this return side is left unwritten; past it, side is set even when the result is null.
    // Read it only after a road was returned.
    if (!node) return nullptr;
    const kdop_item_u* forward = node->forward_edge.get_raw();
    kdop_item_u* candidate = nullptr;
    // A null or dead item never matches here, so the node's forward edge is then looked at with
    // side 1.
    if (forward == item && item && item->is_alive()) {
        candidate = node->backward_edge.get_raw();
        *side = 0;
    } else {
        candidate = node->forward_edge.get_raw();
        *side = 1;
    }
    // The type test is what makes the downcast below valid.
    if (!candidate || !candidate->is_alive() || candidate->get_type() != ITEM_TYPE_ROAD) return nullptr;
    return static_cast<road_item_u*>(candidate);
}

void prefab_count_strips(prefab_item_u* item, const prefab_desc_view_t& view, const resource_server_u* data,
                         prefab_counts_t* counts)
{
    // counts->strips has six entries, so the descriptor must not have more exits than that. The
    // totals are added to, not reset, because the build has already counted the model's pieces
    // into them; other callers pass fresh counts.
    const uint32_t n = view.exit_count();
    counts->exits = n;
    const uint32_t profiles = data && data->terrain_profiles.count > 0 ? uint32_t(data->terrain_profiles.count) : 0;
    for (uint32_t k = 0; k < n; ++k) {
        prefab_strip_t& strip = counts->strips[k];
        // Resetting the entry leaves a skipped slot with zero columns and rows, so its vertex and
        // index counts are 0 while the slot itself remains.
        strip = prefab_strip_t();
        strip.exit = item->exit_of_slot(k, n);
        const prefab_exit_t exit = view.exit(strip.exit);
        // The low byte holds the quad rows and the next byte the profile: 0x0205 means 5 rows with
        // profile 2.
        const uint32_t settings = item->terrain[strip.exit];
        uint32_t q = settings & 0xFFu;
        if (q > PREFAB_MAX_QUADS) q = PREFAB_MAX_QUADS;
        strip.profile = (settings >> 8) & 0xFFu;
        if (exit.edge_point_count == 0 || q == 0) continue;
        // This test lets the build index the profiles directly later on, provided it passes the
        // same data.
        if (data && strip.profile >= profiles) {
            if (prefab_first_report(item, PREFAB_FAULT_PROFILE))
                error("[prefab] Prefab %s: terrain profile %u of exit %u is outside the %u terrain profiles; that "
                      "exit has no terrain",
                      prefab_descriptor_name(*item), strip.profile, strip.exit, profiles);
            continue;
        }
        strip.first = exit.first_edge_point;
        strip.columns = exit.edge_point_count;
        strip.rows = q;
        counts->vertices += strip.vertex_count();
        counts->indices += strip.index_count();
        counts->band += 2 * strip.columns;
    }
}

size_t prefab_block_bytes(const prefab_counts_t& counts, const uint32_t* piece_index_counts)
{
    const uint32_t protos = counts.pieces + counts.exits;
    // With null arguments the layout function serves only to measure; the build calls it again
    // with the real block and the same proto and band counts.
    size_t bytes = segment_layout_block(nullptr, nullptr, protos, counts.band);
    bytes += size_t(counts.vertices) * sizeof(segment_vertex_t);
    // Padding applies to each run, so the sum has to go run by run: two pieces of 3 indices need 8
    // + 8 bytes, while one run of 6 needs 12.
    for (uint32_t p = 0; p < counts.pieces; ++p) bytes += index_bytes(piece_index_counts[p]);
    for (uint32_t k = 0; k < counts.exits; ++k) bytes += index_bytes(counts.strips[k].index_count());
    return bytes;
}

void prefab_draw_walls(const prefab_item_u* item)
{
    const segment_t* segment = item ? item->segment : nullptr;
    if (!segment || !segment->can_draw_debug(item) || segment->kind != SEGMENT_PREFAB) return;
    if (item->item_flags & PREFAB_FLAG_NO_BOUNDARY) return;
    const std::unique_ptr<prefab_desc_view_t> view = item->open_descriptor();
    // The test also keeps the subtraction below from wrapping around when the segment has fewer
    // protos than the prefab has exits.
    if (!view || segment->proto_count < view->exit_count()) return;
    prefab_counts_t counts;
    // The const is cast away because counting may mark a fault on the item.
    prefab_count_strips(const_cast<prefab_item_u*>(item), *view, road_world_data(), &counts);
    // Without strips the segment has no band entry.
    if (counts.band == 0 || !segment->vertex_data[segment->proto_count]) return;
    const uint32_t strips_from = segment->proto_count - counts.exits;
    // The item's settings may have changed since the segment was built. If a strip's vertex count
    // no longer matches, nothing is drawn, since band offsets from the new counts could point at
    // the wrong pairs.
    for (uint32_t k = 0; k < counts.exits; ++k)
        if (segment->vertex_counts[strips_from + k] != counts.strips[k].vertex_count()) return;
    uint32_t base = 0;
    for (uint32_t k = 0; k < counts.exits; ++k) {
        const prefab_strip_t& strip = counts.strips[k];
        if (!strip.has_strip()) continue;
        segment->draw_band_wall(base, strip.columns - 1, PREFAB_WALL_COLOUR);
        // Strips follow each other in the band without gaps: after one of 5 columns the next
        // starts at vertex 10. Empty slots take no room.
        base += 2 * strip.columns;
    }
}

// Each failing return comes before the new block is attached to the segment, and those after the
// template was obtained also release it. Keep both when adding a check.
bool build_prefab_segment(segment_t* segment, prefab_item_u* item, bool preview)
{
    if (!segment || !item) return false;
    // A rebuild drops the old geometry first, so a build that fails afterwards does not leave the
    // previous one in place.
    if (segment->block) segment->free_geometry();
    segment->kind = SEGMENT_PREFAB;
    if (!preview) {
        segment->item.set(item);
        segment->assign_shade_map();
    }
    const std::unique_ptr<prefab_desc_view_t> view = item->open_descriptor();
    if (!view) return false;
    const uint32_t n = view->exit_count();
    // write_strip reads the node positions without testing for null and relies on this loop.
    for (uint32_t k = 0; k < n; ++k) {
        if (item->get_node(k)) continue;
        if (prefab_first_report(item, PREFAB_FAULT_NODE))
            error("[prefab] Prefab %s: node slot %u holds no node; the prefab is not built",
                  prefab_descriptor_name(*item), k);
        return false;
    }

    // Counting.
    model_template_u* model = prefab_model_template(*item);
    if (!model) return false;
    model_geom_u* geom = model->get_geom();
    prefab_counts_t counts;
    // A missing geometry also yields -1, and the test below stops there before it uses geom. The
    // last part of that test keeps get_piece within the model's pieces for the loops that follow.
    counts.vis_part = geom ? geom->find_part(string("vis")) : -1;
    if (counts.vis_part < 0 ||
        !geom->get_part(uint32_t(counts.vis_part), &counts.pieces, &counts.first_piece) ||
        counts.first_piece + counts.pieces > model->get_piece_count()) {
        error("Part 'vis' not found in prefab %s", prefab_descriptor_name(*item));
        unit_base_t::release_owned(model);
        return false;
    }
    const resource_server_u* data = road_world_data();
    array_dyn_t<uint32_t> piece_indices;
    for (uint32_t p = 0; p < counts.pieces; ++p) {
        const model_piece_data_t& piece = model->get_piece(counts.first_piece + p);
        counts.vertices += piece.vertex_count;
        counts.indices += piece.index_count;
        piece_indices.append(piece.index_count);
    }
    prefab_count_strips(item, *view, data, &counts);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t vertices = counts.strips[k].vertex_count();
        // With 63 rows a column has 64 vertices, so 1,023 columns (65,472) pass and 1,024 (65,536)
        // fail.
        if (vertices <= 65535) continue;
        if (prefab_first_report(item, PREFAB_FAULT_SIZE))
            error("[prefab] Prefab %s: the terrain of exit %u would hold %u vertices, more than 16-bit indices "
                  "reach; the prefab is not built",
                  prefab_descriptor_name(*item), counts.strips[k].exit, vertices);
        unit_base_t::release_owned(model);
        return false;
    }

    // Allocation and layout.
    const uint32_t protos = counts.pieces + n;
    const size_t bytes = prefab_block_bytes(counts, piece_indices.data);
    void* block = engine_api_table.mem_sys_alloc ? engine_api_table.mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[segment] No memory for a prefab segment of %zu bytes.", bytes);
        unit_base_t::release_owned(model);
        return false;
    }
    // Later steps rely on the zeros: a slot without a strip gets no proto, and a piece without a
    // bounding sphere gets no centre or radius.
    std::memset(block, 0, bytes);
    segment->block = block;
    segment->proto_count = protos;
    // Sets up the segment's tables inside the block, so it must run before place() writes to them;
    // the vertex and index runs begin right behind.
    const size_t layout = segment_layout_block(segment, block, protos, counts.band);
    uint8_t* cursor = static_cast<uint8_t*>(block) + layout;
    // Each call moves the shared cursor, so slots are placed once and in proto order. An empty run
    // gets a null pointer and takes no bytes.
    const auto place = [&](uint32_t slot, uint32_t vertices, uint32_t indices) {
        segment->vertex_counts[slot] = vertices;
        segment->index_counts[slot] = indices;
        segment->vertex_data[slot] = vertices ? reinterpret_cast<segment_vertex_t*>(cursor) : nullptr;
        cursor += size_t(vertices) * sizeof(segment_vertex_t);
        segment->index_data[slot] = indices ? reinterpret_cast<uint16_t*>(cursor) : nullptr;
        cursor += index_bytes(indices);
    };
    for (uint32_t p = 0; p < counts.pieces; ++p) {
        const model_piece_data_t& piece = model->get_piece(counts.first_piece + p);
        place(p, piece.vertex_count, piece.index_count);
        material_u* material = piece.material < model->get_material_count() ? model->get_material(piece.material)
                                                                            : nullptr;
        segment->protos[p] = make_segment_proto(segment, p, material, PACKET_SET);
    }
    for (uint32_t k = 0; k < n; ++k) {
        const prefab_strip_t& strip = counts.strips[k];
        place(counts.pieces + k, strip.vertex_count(), strip.index_count());
        if (!strip.has_strip()) continue;
        const int32_t shader = item->terrain_material[strip.exit];
        material_u* material = terrain_material(data, shader);
        // A listed material that is merely empty leaves the strip without one but is not reported
        // as out of range.
        const bool listed = data && shader >= 0 && shader < data->terrain_materials.count;
        if (!material && data && !listed && prefab_first_report(item, PREFAB_FAULT_MATERIAL))
            error("[prefab] Prefab %s: terrain material %d of exit %u is outside the %d terrain materials",
                  prefab_descriptor_name(*item), int(shader), strip.exit, int(data->terrain_materials.count));
        segment->protos[counts.pieces + k] = make_segment_proto(segment, counts.pieces + k, material, PACKET_SET);
    }

    prefab_frame_t frame;
    prefab_world_matrix(&frame, *item);
    if (!preview) segment->centre = prefab_centre(*item);

    // The model's pieces in world space.
    for (uint32_t p = 0; p < counts.pieces; ++p) {
        const uint32_t index = counts.first_piece + p;
        const model_piece_data_t& piece = model->get_piece(index);
        segment_vertex_t* out = segment->vertex_data[p];
        for (uint32_t v = 0; v < piece.vertex_count; ++v) {
            const vec3_t position(piece.positions[3 * v], piece.positions[3 * v + 1], piece.positions[3 * v + 2]);
            out[v].position = frame.point(position);
            // Pieces without normals get one pointing straight up.
            out[v].normal = piece.normals ? frame.normal(vec3_t(piece.normals[3 * v], piece.normals[3 * v + 1],
                                                                piece.normals[3 * v + 2]))
                                          : vec3_t(0, 1, 0);
            // Only the top byte of the piece's colour survives: 0x80123456 contributes 0x80000000,
            // and the grey supplies the rest.
            const uint32_t alpha = piece.stream_c ? piece.stream_c[v] & 0xFF000000u : 0xFF000000u;
            out[v].colour = alpha | noise_grey(segment, out[v].position);
            out[v].u = piece.stream_b ? piece.stream_b[2 * v] : 0.0f;
            out[v].v = piece.stream_b ? piece.stream_b[2 * v + 1] : 0.0f;
        }
        // Indices are copied unchanged because each piece keeps its own vertex run, starting at 0.
        if (piece.index_count) std::memcpy(segment->index_data[p], piece.indices, piece.index_count * sizeof(uint16_t));
        sphere_t sphere;
        if (geom->get_bounding_sphere(index, &sphere)) {
            segment->sphere_centres[p] = frame.point(sphere.center);
            // The frame only rotates and moves, so the radius stays as it is.
            segment->sphere_radii[p] = sphere.radius;
        }
    }
    // The piece data and geom come from the template, so it is released only after their last use.
    unit_base_t::release_owned(model);

    // The strips and the band.
    segment_vertex_t* band = counts.band ? segment->vertex_data[protos] : nullptr;
    // Runs in slot order, the same order in which prefab_draw_walls steps through the band.
    for (uint32_t k = 0; k < n; ++k) {
        const prefab_strip_t& strip = counts.strips[k];
        if (!strip.has_strip()) continue;
        const uint32_t slot = counts.pieces + k;
        const terrain_profile_t* profile =
            data ? &data->terrain_profiles[int32_t(strip.profile)] : nullptr;
        // Default profile for a build without world data, where the profile index was not checked
        // either.
        terrain_profile_t flat;
        write_strip(segment, *item, *view, frame, strip, k, n, profile ? *profile : flat, preview, slot, band);
        band += 2 * strip.columns;
    }

    if (preview) return true;
    // Vegetation and stitching work on the finished strips, so they come after the loop that
    // writes them.
    prefab_vegetation_grow(segment, item, counts, data);
    prefab_stitch_roads(item);
    base_ctrl_u* world = current_world();
    // Without a current world or a cache the build still succeeds; the item is just not queued.
    if (segment_cache_u* cache = world ? segment_cache_of(world->main_segment_cache) : nullptr)
        cache->add_pending(item);
    return true;
}

}  // namespace zelvo
