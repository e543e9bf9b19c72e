/*
 * Turns a buildings item's row into a drawn segment and, separately, into a collision mesh. Both
 * builds gather the row afresh into a row_layout_t, first the usable buildings and then the model
 * pieces each one shows, and walk the curve one building at a time, placing vertices between that
 * building's two cross-sections. The render build has to know the vertex and index totals per
 * material before it allocates, because one block holds all the tables and geometry. It then fills
 * that block by appending, with the segment's own counts as write positions. The collision build
 * needs a segment on the item already, and sets the segment's built flag last.
 */
#include "game/world/buildings/buildings_segment.h"

#include <cstring>
#include <vector>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_geom.h"
#include "game/model/model_template.h"
#include "game/world/buildings/building_model.h"
#include "game/world/buildings/building_row.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "game/world/segments/segment_shapes.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/quat.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

constexpr uint32_t PACKET_SET = 0;
// The handles of the curve: the node direction x length x this (the single-precision third).
constexpr float HANDLE_SHARE = 0.33333334f;
// The most vertices one proto's 16-bit indices reach.
constexpr uint32_t MAX_PROTO_VERTICES = 65535;
// The thirteen layer parts a variant byte v of layer j names (entry v + 4 j); "" adds none.
const char* const LAYER_PARTS[13] = {"base0", "base1", "base2", "base3", "top0", "top1", "top2",
                                     "top3",  "",      "acc0",  "acc1",  "acc2",  "acc3"};

// Gathering leaves one of these per piece, and the later walk reads only these, so a part name is
// looked up once per building and not again while vertices are written.
struct piece_use_t {
    uint32_t piece;
    uint32_t material;  // index into the layout's materials; 0 for collision
};

// gather_buildings adds a building only when both pointers are set, so later steps use record and
// model without a null check. The model pointer holds no reference and must not outlive the build.
struct row_building_t {
    building_model_t* record = nullptr;
    model_template_u* model = nullptr;  // the record's, not counted
    uint32_t entry = 0;
    std::vector<piece_use_t> pieces;
};

// What one build gathers of the row (dropped at its end).
struct row_layout_t {
    // The position in this list is the proto number in the segment, so the order in which parts
    // are gathered fixes the order of the protos.
    std::vector<resource_tie_t<material_u>> materials;  // first met first
    // Parallel to materials: find_material grows all three together. These are the sizes to
    // allocate, while the segment's own counts of the same names show how much has been written.
    std::vector<uint32_t> vertex_counts, index_counts;  // per material
    std::vector<row_building_t> buildings;
    uint32_t total_vertices = 0, total_indices = 0;
    bool segmented = false;
    buildings_ends_t ends;
};

// One cross-section of the curve.
struct section_t {
    vec3_t point;
    vec3_t tangent;
    vec3_t right;
};

struct curve_t {
    vec3_t start, start_handle, end, end_handle;

    // t runs from 0 at the start node to 1 at the end node.
    section_t at(float t) const
    {
        section_t out;
        smooth_curve(start, start_handle, end, end_handle, t, &out.point, &out.tangent);
        // The cross product with straight up has no height, so right is level even on a slope. For
        // a tangent of (1, 0, 0) it is (0, 0, 1), which puts a model vertex with x = 3 at z = -3.
        // A vertical tangent would leave no direction to normalize.
        out.right = normalized(cross(out.tangent, vec3_t(0, 1, 0)));
        return out;
    }
};

// Compares by pointer, so a material shared by several models gets a single proto. Pieces whose
// material could not be resolved share one entry too, the one with a null pointer.
uint32_t find_material(row_layout_t* layout, const resource_tie_t<material_u>& material)
{
    for (uint32_t m = 0; m < layout->materials.size(); ++m)
        if (layout->materials[m].get() == material.get()) return m;
    layout->materials.push_back(material);
    layout->vertex_counts.push_back(0);
    layout->index_counts.push_back(0);
    return uint32_t(layout->materials.size() - 1);
}

// The part's pieces within the template; false (reported once for the item) when the
// model lacks it.
bool part_pieces(buildings_item_u* item, const row_building_t& building, const char* name, uint32_t* first,
                 uint32_t* count)
{
    model_geom_u* geom = building.model->get_geom();
    const int part = geom ? geom->find_part(string(name)) : -1;
    // The geometry and the template are separate objects, so the part's range is checked against
    // the template's piece count before add_part reads pieces by that range.
    if (part >= 0 && geom->get_part(uint32_t(part), count, first) &&
        *first + *count <= building.model->get_piece_count())
        return true;
    // One bit serves the whole item, so after the first missing part other missing names are
    // skipped without a message, in later builds as well.
    if (!(item->reported & BUILDINGS_FAULT_PART)) {
        item->reported |= BUILDINGS_FAULT_PART;
        const model_desc_u* desc = building.model->get_desc();
        error("[world] buildings %u: the model '%s' has no part '%s'; it is left out", unsigned(item->save_index),
              desc && desc->item ? desc->item->get_name() : "(none)", name);
    }
    return false;
}

// Adds a part's pieces: with a look (0 and up) its materials, without one (-1) the
// template's own.
void add_part(row_layout_t* layout, buildings_item_u* item, row_building_t* building, const char* name, int look,
              bool with_materials)
{
    // The empty name stands for "no accessory" in LAYER_PARTS. Leaving here keeps it from being
    // reported as a missing part.
    if (!*name) return;
    uint32_t first = 0, count = 0;
    if (!part_pieces(item, *building, name, &first, &count)) return;
    model_template_u* model = building->model;
    for (uint32_t p = first; p < first + count; ++p) {
        const model_piece_data_t& piece = model->get_piece(p);
        uint32_t material = 0;
        // Collision passes false: its pieces keep material 0 and the material lists stay empty,
        // since one mesh takes them all.
        if (with_materials) {
            resource_tie_t<material_u> tie;
            if (look >= 0) {
                model_desc_u* desc = model->get_desc();
                // The look picks the material through the model's description, so two buildings of
                // one model with different looks can end up in different protos.
                if (desc) tie = model_resolve_material(desc, uint32_t(look), piece.material, desc->get_directory());
            } else if (piece.material < model->get_material_count()) {
                tie.set(model->get_material(piece.material));
            }
            material = find_material(layout, tie);
            // These sums must cover exactly the vertices and indices bend_render writes for the
            // material, or its writes would run past the space laid out for it.
            layout->vertex_counts[material] += piece.vertex_count;
            layout->index_counts[material] += piece.index_count;
        }
        building->pieces.push_back(piece_use_t{p, material});
        layout->total_vertices += piece.vertex_count;
        layout->total_indices += piece.index_count;
    }
}

// The row's buildings with their templates; a building outside the world's list, or
// whose template cannot be made, is left out.
void gather_buildings(row_layout_t* layout, buildings_item_u* item, resource_server_u* data)
{
    layout->segmented = buildings_scheme_is_segmented(*item, *data);
    // The ends depend on the neighbouring rows, so they are read once here; the part names and the
    // widths then work from the same answer.
    layout->ends = buildings_row_ends(*item, layout->segmented);
    for (uint32_t entry : item->buildings) {
        // Only the low byte is the model index. An entry of 0x01020001 asks for model 1, and its
        // upper bytes are the looks.
        building_model_t* record = buildings_model_record(item, data, entry & 0xFF);
        model_template_u* model = record ? building_model_template(record) : nullptr;
        if (!model) continue;
        row_building_t building;
        building.record = record;
        building.model = model;
        building.entry = entry;
        layout->buildings.push_back(std::move(building));
    }
}

// The name of the segmented part of building i: start, centre or end, render or collision.
const char* segmented_part(const row_layout_t& layout, size_t i, bool collision)
{
    // The start is tested first, so a row of one building with both ends free shows the start
    // piece alone. building_width gives that piece real1, and the two functions must go on
    // treating the ends alike.
    if (i == 0 && layout.ends.start) return collision ? "startcol" : "start";
    if (i + 1 == layout.buildings.size() && layout.ends.end) return collision ? "endcol" : "end";
    return collision ? "centercol" : "center";
}

void gather_render_parts(row_layout_t* layout, buildings_item_u* item)
{
    if (layout->segmented) {
        for (size_t i = 0; i < layout->buildings.size(); ++i)
            add_part(layout, item, &layout->buildings[i], segmented_part(*layout, i, false), -1, true);
        return;
    }
    if (layout->buildings.empty()) return;
    // The first building decides the number of layers for the whole row.
    const uint32_t layers = item->get_layer_count(layout->buildings[0].entry & 0xFF);
    // Layers form the outer loop, so materials are met base layer first along the whole row, then
    // top, then accessory, and the protos come in that order.
    for (uint32_t j = 0; j < layers; ++j) {
        for (size_t i = 0; i < layout->buildings.size(); ++i) {
            row_building_t& building = layout->buildings[i];
            const uint32_t variant = i < item->variants.count ? (item->variants.data[i] >> (8 * j)) & 0xFF : 0;
            // Each layer has four names in the table, and the empty one moves the accessories up
            // by one. Accessory byte 0 gives 0 + 8, the empty name, and byte 3 gives 11, which is
            // "acc2".
            const uint32_t name = variant + 4 * j;
            // Variant lists from a map are taken as they stand, so a byte can be too large. An
            // accessory byte of 5 gives 13, one past the table, and adds nothing.
            if (name >= 13) continue;
            add_part(layout, item, &building, LAYER_PARTS[name], int((building.entry >> (8 * (j + 1))) & 0xFF), true);
        }
    }
}

void gather_collision_parts(row_layout_t* layout, buildings_item_u* item)
{
    // Collision parts ignore looks, variants and layers: an ordinary building has the one part
    // "coll" whatever it shows.
    for (size_t i = 0; i < layout->buildings.size(); ++i)
        add_part(layout, item, &layout->buildings[i], layout->segmented ? segmented_part(*layout, i, true) : "coll",
                 -1, false);
}

// The width a building takes along the row, before the stretch.
float building_width(const row_layout_t& layout, size_t i)
{
    const building_model_t& record = *layout.buildings[i].record;
    if (!record.kind6) return record.real1;
    // Only a segmented model gets here. With ends of 10 m and centres of 5 m, a row of five with
    // both ends free takes 10 + 5 + 5 + 5 + 10 = 35 m.
    const bool is_start = i == 0 && layout.ends.start;
    const bool is_end = i + 1 == layout.buildings.size() && layout.ends.end;
    return is_start || is_end ? record.real1 : record.centre_length;
}

// A node that is gone gives a zero position and a zero handle, so the builds need no separate
// check for it.
curve_t item_curve(const buildings_item_u& item)
{
    const node_item_u* start = item.get_node(BUILDINGS_START);
    const node_item_u* end = item.get_node(BUILDINGS_END);
    curve_t curve;
    curve.start = start ? start->position : vec3_t(0, 0, 0);
    curve.end = end ? end->position : vec3_t(0, 0, 0);
    curve.start_handle = (start ? start->direction : vec3_t(0, 0, 0)) * (item.length * HANDLE_SHARE);
    curve.end_handle = (end ? end->direction : vec3_t(0, 0, 0)) * (item.length * HANDLE_SHARE);
    return curve;
}

// A corner node one depth behind the section, facing right (left with its start flag).
void place_corner(buildings_item_u* item, uint32_t slot, const section_t& section, float depth)
{
    node_item_u* corner = item->get_node(slot);
    if (!corner) return;
    corner->position = section.point - section.right * depth;
    corner->direction = (corner->node_flags & NODE_FLAG_START) ? -section.right : section.right;
}

// Where a model vertex of factor f lands between two sections.
vec3_t bent(const section_t& from, const section_t& to, const float* p, float f, bool follow_slope)
{
    // Both points use the same sideways offset p[0], and the factor f alone says how far along the
    // building the vertex lies. The model's own z is not read.
    const vec3_t a = from.point - from.right * p[0];
    const vec3_t b = to.point - to.right * p[0];
    vec3_t out = a * (1.0f - f) + b * f;
    // Take section heights of 10 and 12, p[1] = 2 and f = 0.25. Following the slope gives 0.75 x
    // 12 + 0.25 x 14 = 12.5; otherwise the vertex stays at 12, which keeps the floors of an
    // ordinary building level.
    out.y = follow_slope ? (1.0f - f) * (a.y + p[1]) + f * (b.y + p[1]) : a.y + p[1];
    return out;
}

// Walks the row's cross-sections: visit(i, from, to) for each building i, after the
// start corner is placed; then the end corner.
template <class F>
void walk_row(buildings_item_u* item, const row_layout_t& layout, F visit)
{
    const curve_t curve = item_curve(*item);
    const size_t n = layout.buildings.size();
    float distance = 0.0f;
    section_t previous = curve.at(0.0f);
    // The corner placing below reads the first and last building, so an empty row has to leave
    // before it. The corner nodes then stay where they were.
    if (n == 0) return;
    place_corner(item, BUILDINGS_START_CORNER, previous, layout.buildings[0].record->real2);
    for (size_t i = 1; i <= n; ++i) {
        distance += building_width(layout, i - 1) * item->stretch;
        // Three 10 m buildings on a 26 m edge have a stretch of 26 / 30, so the sections lie at t
        // = 1/3, 2/3 and 1. The last t is set to 1 outright, so that rounding in the summed
        // distance cannot leave the row short of the end node.
        const section_t section = curve.at(i == n ? 1.0f : distance / item->length);
        visit(i - 1, previous, section);
        // Neighbours share this cross-section, so one building ends where the next begins.
        previous = section;
    }
    place_corner(item, BUILDINGS_END_CORNER, previous, layout.buildings[n - 1].record->real2);
}

// Starts inside out, with low above high, so that the first point added sets both corners.
struct box_t {
    vec3_t low = vec3_t(1e8f, 1e8f, 1e8f);
    vec3_t high = vec3_t(-1e8f, -1e8f, -1e8f);

    void add(const vec3_t& p)
    {
        low = vec3_t(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = vec3_t(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
};

vec3_t turned(const mat4_t& m, const vec3_t& d)
{
    vec3_t out;
    _mult_normal_matrix_fast(&out, &d, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    return out;
}

// Lays out the block: the tables, then each material's vertices and indices (index runs
// padded to 4 bytes). False when there is no memory.
bool allocate_protos(segment_t* segment, buildings_item_u* item, const row_layout_t& layout)
{
    const uint32_t protos = uint32_t(layout.materials.size());
    // With no block the call gives only the size of the tables; the second call below lays them
    // out in the real block. Both must get the same proto count.
    size_t bytes = segment_layout_block(segment, nullptr, protos, 0);
    // Indices take two bytes each, so an odd count is padded to keep the next material's vertices
    // on a 4-byte boundary: 3 indices are 6 bytes and take 8.
    for (uint32_t m = 0; m < protos; ++m)
        bytes += size_t(layout.vertex_counts[m]) * sizeof(segment_vertex_t) + (size_t(layout.index_counts[m]) * 2 + 3) / 4 * 4;
    void* block = engine_api_table.mem_sys_alloc ? engine_api_table.mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[segment] No memory for a buildings segment of %zu bytes (buildings %u).", bytes,
              unsigned(item->save_index));
        return false;
    }
    // bend_render uses the segment's vertex and index counts as write positions, so they have to
    // start at 0.
    std::memset(block, 0, bytes);
    segment->block = block;
    segment->proto_count = protos;
    uint8_t* cursor = static_cast<uint8_t*>(block) + segment_layout_block(segment, block, protos, 0);
    for (uint32_t m = 0; m < protos; ++m) {
        segment->vertex_data[m] = reinterpret_cast<segment_vertex_t*>(cursor);
        cursor += size_t(layout.vertex_counts[m]) * sizeof(segment_vertex_t);
        segment->index_data[m] = reinterpret_cast<uint16_t*>(cursor);
        cursor += (size_t(layout.index_counts[m]) * 2 + 3) / 4 * 4;
        segment->protos[m] = make_segment_proto(segment, m, layout.materials[m].get(), PACKET_SET);
    }
    return true;
}

void bend_render(segment_t* segment, buildings_item_u* item, const row_layout_t& layout)
{
    std::vector<box_t> boxes(layout.materials.size());
    walk_row(item, layout, [&](size_t i, const section_t& from, const section_t& to) {
        const row_building_t& building = layout.buildings[i];
        quat_t rotation;
        // One rotation serves the whole building, taken from the section at its far end, so
        // normals do not vary along a building as the positions do.
        rotation.set_cartes(-to.tangent);
        mat4_t turn;
        rotation.get_matrix(&turn);
        for (const piece_use_t& use : building.pieces) {
            const model_piece_data_t& piece = building.model->get_piece(use.piece);
            // Without factors each vertex of the piece counts as f = 0 and lands on the building's
            // first cross-section.
            const float* factors = building_model_factors(*building.record, use.piece);
            segment_vertex_t* out = segment->vertex_data[use.material] + segment->vertex_counts[use.material];
            for (uint32_t v = 0; v < piece.vertex_count; ++v) {
                const float zero[3] = {0, 0, 0};
                const float* p = piece.positions ? piece.positions + 3 * v : zero;
                out[v].position = bent(from, to, p, factors ? factors[v] : 0.0f, building.record->kind6);
                // Missing streams get neutral values: a normal pointing up before the turn, white
                // as the colour and 0 for both texture coordinates.
                const vec3_t normal = piece.normals ? vec3_t(piece.normals[3 * v], piece.normals[3 * v + 1],
                                                             piece.normals[3 * v + 2])
                                                    : vec3_t(0, 1, 0);
                out[v].normal = turned(turn, normal);
                out[v].colour = piece.stream_c ? piece.stream_c[v] : 0xFFFFFFFFu;
                out[v].u = piece.stream_b ? piece.stream_b[2 * v] : 0.0f;
                out[v].v = piece.stream_b ? piece.stream_b[2 * v + 1] : 0.0f;
                boxes[use.material].add(out[v].position);
            }
            uint16_t* indices = segment->index_data[use.material] + segment->index_counts[use.material];
            // Piece indices count from the piece's own first vertex. If 4 vertices of this
            // material are already written, index 0 becomes 4. The counts move on only after the
            // piece's vertices and indices are both in place.
            const uint32_t base = segment->vertex_counts[use.material];
            for (uint32_t k = 0; k < piece.index_count; ++k) indices[k] = uint16_t(piece.indices[k] + base);
            segment->vertex_counts[use.material] += piece.vertex_count;
            segment->index_counts[use.material] += piece.index_count;
        }
    });
    for (uint32_t m = 0; m < boxes.size(); ++m) {
        const vec3_t centre = (boxes[m].low + boxes[m].high) * 0.5f;
        segment->sphere_centres[m] = centre;
        // The radius reaches from the box's centre to its corner: a box of 2 x 2 x 1 m gives half
        // of its 3 m diagonal, 1.5 m.
        segment->sphere_radii[m] = length(centre - boxes[m].low);
    }
}

// Has to run before bend_render, which narrows each index to 16 bits and would wrap silently above
// the limit. The message comes once per item, but the build fails each time.
bool fits_indices(buildings_item_u* item, const row_layout_t& layout)
{
    for (uint32_t count : layout.vertex_counts) {
        if (count <= MAX_PROTO_VERTICES) continue;
        if (!(item->reported & BUILDINGS_FAULT_VERTICES)) {
            item->reported |= BUILDINGS_FAULT_VERTICES;
            error("[world] buildings %u: a material of the row has %u vertices, more than 16-bit indices reach",
                  unsigned(item->save_index), count);
        }
        return false;
    }
    return true;
}

}  // namespace

bool buildings_segment_build(segment_t* segment, buildings_item_u* item, bool standalone)
{
    if (!segment || !item) return false;
    segment->kind = SEGMENT_BUILDINGS;
    if (!standalone) {
        segment->item.set(item);
        segment->assign_shade_map();
    }
    // Written as a negated comparison so that a length that is not a number is refused too. The
    // segment already carries its kind, and perhaps the item, when this returns false.
    if (!(item->length >= BUILDINGS_MIN_LENGTH)) return false;
    resource_server_u* data = buildings_world_data();
    if (!data) return false;
    row_layout_t layout;
    gather_buildings(&layout, item, data);
    gather_render_parts(&layout, item);
    // A row without geometry (no building fits, or none can be made) keeps no segment:
    // an empty one would be drawn as an empty segment every frame.
    if (layout.materials.empty() || !fits_indices(item, layout)) return false;
    const node_item_u* start = item->get_node(BUILDINGS_START);
    const node_item_u* end = item->get_node(BUILDINGS_END);
    segment->centre = start && end ? (start->position + end->position) * 0.5f : vec3_t(0, 0, 0);
    if (!allocate_protos(segment, item, layout)) return false;
    if (!layout.buildings.empty()) bend_render(segment, item, layout);
    base_ctrl_u* world = current_world();
    // Without a world the row gets the day look.
    segment->set_building_light(!(world && world->lamps_lit));
    if (!standalone) {
        if (segment_cache_u* cache = world ? segment_cache_of(world->main_segment_cache) : nullptr)
            cache->add_pending(item);
    }
    return true;
}

bool buildings_collision_build(buildings_item_u* item)
{
    segment_t* segment = item ? item->segment : nullptr;
    if (!segment || !(item->length >= BUILDINGS_MIN_LENGTH)) return false;
    resource_server_u* data = buildings_world_data();
    if (!data) return false;
    row_layout_t layout;
    // The render build's layout is gone by now, and its pieces were the visible parts, so the row
    // is gathered again with the collision parts.
    gather_buildings(&layout, item, data);
    gather_collision_parts(&layout, item);
    segment_mesh_t mesh;
    // The walk also places the corner nodes, as in the render build. From an unchanged row they
    // get the same positions again.
    walk_row(item, layout, [&](size_t i, const section_t& from, const section_t& to) {
        const row_building_t& building = layout.buildings[i];
        for (const piece_use_t& use : building.pieces) {
            const model_piece_data_t& piece = building.model->get_piece(use.piece);
            const float* factors = building_model_factors(*building.record, use.piece);
            // The mesh joins all pieces in one vertex list, so each piece's indices move up by the
            // vertices already in it.
            const uint32_t base = mesh.count();
            for (uint32_t v = 0; v < piece.vertex_count; ++v) {
                const float zero[3] = {0, 0, 0};
                const float* p = piece.positions ? piece.positions + 3 * v : zero;
                mesh.add(bent(from, to, p, factors ? factors[v] : 0.0f, true));
            }
            // Testing k + 2 against the count ignores an incomplete last triangle and avoids an
            // unsigned wrap for counts below 2.
            for (uint32_t k = 0; k + 2 < piece.index_count; k += 3)
                for (uint32_t index : {piece.indices[k], piece.indices[k + 2], piece.indices[k + 1]})
                    mesh.indices.push_back(base + index);
        }
    });
    const uint32_t material =
        item->scheme == BUILDINGS_SPECIAL_SCHEME ? BUILDINGS_SPECIAL_MATERIAL : BUILDINGS_COLLISION_MATERIAL;
    segment_add_mesh_shape(segment, item, mesh, material);
    segment->flags |= SEGMENT_BUILT;
    return true;
}

}  // namespace zelvo
