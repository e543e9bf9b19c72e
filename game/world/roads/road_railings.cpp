/*
 * Fits railing models along both sides of a road by stretching one model piece over each step of
 * the road's curve. road_railings_size runs first: it chooses each side's model, finds its parts
 * and counts the vertices and indices that the segment's buffers must hold. road_railings_write
 * then walks the curve and fills those buffers, and road_railings_protos makes the draw entries
 * with their materials. The last two work from the result of the first, and writing also relies on
 * the cache that sizing fills in each railing record: the model template and, for each vertex, its
 * fraction along the piece.
 */
#include "game/world/roads/road_railings.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_template.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_proto.h"
#include "zxcore/log/message.h"
#include "zxcore/text/name_token.h"

namespace zelvo {

namespace {

constexpr uint32_t DEFAULT_PACKET_SET = 0;
constexpr uint32_t TUNNEL_PACKET_SET = 2;
// Index 0 is the right side and 1 the left in this table and the three below, matching the order
// of the road's sides.
constexpr const char* SIDE_NAMES[2] = {"right", "left"};
constexpr uint32_t VISIBLE_SLOTS[2] = {ROAD_SLOT_RAILING_RIGHT, ROAD_SLOT_RAILING_LEFT};
constexpr uint32_t COLLISION_SLOTS[2] = {ROAD_SLOT_RAILING_COLLISION_RIGHT, ROAD_SLOT_RAILING_COLLISION_LEFT};
constexpr uint32_t INVERT_BITS[2] = {ROAD_RIGHT_INVERT_RAILING, ROAD_LEFT_INVERT_RAILING};

// The part names by piece (start, centre, end, then their collision parts), 5 m first.
constexpr const char* PART_NAMES[2][RAILING_PIECES] = {
    {"start5m", "center5m", "end5m", "startcol5m", "centercol5m", "endcol5m"},
    {"start15m", "center15m", "end15m", "startcol15m", "centercol15m", "endcol15m"},
};
constexpr unsigned FAMILY_5M = 0, FAMILY_15M = 1;

// The tokens of PART_NAMES, made once.
const uint64_t (&part_tokens())[2][RAILING_PIECES]
{
    // The table sits in a struct because a function cannot return a bare array. The static is
    // initialised on the first call and its tokens are then reused.
    static const auto tokens = [] {
        struct table_t {
            uint64_t values[2][RAILING_PIECES] = {};
        } table;
        for (unsigned family = 0; family < 2; ++family)
            for (unsigned k = 0; k < RAILING_PIECES; ++k)
                string_to_token(&table.values[family][k], string(PART_NAMES[family][k]));
        return table;
    }();
    return tokens.values;
}

// True only the first time a fault is met on this road. The railing errors share one bit, so after
// one of them the road stays quiet about the others, on the other side too.
bool first_report(road_item_u* road, uint8_t fault)
{
    if (road->reported_faults & fault) return false;
    road->reported_faults |= fault;
    return true;
}

// The pieces of a part, clamped to the template's pieces.
struct part_range_t {
    uint32_t first = 0, count = 0;
};

// Reading, counting and writing vertices all take their pieces from this range, so they visit the
// same ones in the same order. A part that is unknown or starts past the template's pieces comes
// out empty.
part_range_t part_range(const model_template_u& model, uint32_t part)
{
    part_range_t range;
    model_geom_u* geom = model.get_geom();
    if (!geom || !geom->get_part(part, &range.count, &range.first)) return part_range_t();
    const uint32_t pieces = model.get_piece_count();
    if (range.first >= pieces) return part_range_t();
    // Compared by subtraction so that first + count cannot wrap. With 10 pieces, a part starting
    // at 8 with a count of 5 is cut to 2.
    if (range.count > pieces - range.first) range.count = pieces - range.first;
    return range;
}

// The index of the first part with that name, or -1. Callers must test for -1 before using it as
// an unsigned part number.
int32_t find_part(const model_template_u& model, uint64_t token)
{
    model_geom_u* geom = model.get_geom();
    const uint32_t parts = geom ? geom->get_part_count() : 0;
    for (uint32_t part = 0; part < parts; ++part)
        if (geom->get_part_name(part) == token) return int32_t(part);
    return -1;
}

// Which family's along range a part takes: the 5 m parts that of "center5m", every other
// part that of "center15m".
unsigned family_of(uint64_t name)
{
    // The row holds the 5 m collision names too, so a collision part is measured against the same
    // range as its visible piece.
    for (uint64_t token : part_tokens()[FAMILY_5M])
        if (token == name) return FAMILY_5M;
    return FAMILY_15M;
}

// The z range of a part's vertices; false when it has none.
bool along_range(const model_template_u& model, int32_t part, float* low, float* high)
{
    if (part < 0) return false;
    const part_range_t range = part_range(model, uint32_t(part));
    // low and high are written only once a vertex is found, so a model without the centre part
    // keeps the caller's values.
    bool any = false;
    for (uint32_t piece = range.first; piece < range.first + range.count; ++piece) {
        const model_piece_data_t& data = model.get_piece(piece);
        for (uint32_t v = 0; data.positions && v < data.vertex_count; ++v) {
            const float z = data.positions[3 * v + 2];
            if (!any || z < *low) *low = z;
            if (!any || z > *high) *high = z;
            any = true;
        }
    }
    return any;
}

// Where z lies between low and high: with a range of 0 to 15, 7.5 gives 0.5. Values close to an
// end snap to exactly 0 or 1, which puts the vertex exactly on a row of the curve, so that
// neighbouring pieces meet without a gap. Anything below the range becomes 0, while a value
// clearly above it is kept and reaches past the second row. An empty range gives 0.
float snapped_fraction(float z, float low, float high)
{
    const float f = high > low ? (z - low) / (high - low) : 0.0f;
    if (std::fabs(1.0f - f) < RAILING_SNAP) return 1.0f;
    if (f < RAILING_SNAP) return 0.0f;
    return f;
}

// The record's block: a pointer a part, then the fractions of every part's vertices.
void* make_fractions(const model_template_u& model)
{
    model_geom_u* geom = model.get_geom();
    const uint32_t parts = geom ? geom->get_part_count() : 0;
    // This pass adds up the vertices part by part, so a piece shared by two parts counts twice,
    // just as it is written twice below.
    size_t vertices = 0;
    for (uint32_t part = 0; part < parts; ++part) {
        const part_range_t range = part_range(model, part);
        for (uint32_t piece = range.first; piece < range.first + range.count; ++piece)
            vertices += model.get_piece(piece).vertex_count;
    }
    if (!engine_api_table.mem_sys_alloc) return nullptr;
    // Pointers come first and floats after them: with 8-byte pointers, 3 parts and 100 vertices
    // take 24 + 400 = 424 bytes.
    const size_t bytes = parts * sizeof(float*) + vertices * sizeof(float);
    // A template without parts still asks for one byte, because railing_model treats a null block
    // as a failed allocation.
    void* block = engine_api_table.mem_sys_alloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    auto** table = static_cast<float**>(block);
    float* cursor = reinterpret_cast<float*>(table + parts);
    // Fractions are measured against the centre piece of each family, also for start and end
    // pieces. A family whose centre part is missing keeps 0 to 0, and its fractions become 0.
    float lows[2] = {0, 0}, highs[2] = {0, 0};
    for (unsigned family = 0; family < 2; ++family)
        along_range(model, find_part(model, part_tokens()[family][RAILING_CENTRE]), &lows[family], &highs[family]);
    for (uint32_t part = 0; part < parts; ++part) {
        table[part] = cursor;
        const unsigned family = family_of(geom->get_part_name(part));
        const part_range_t range = part_range(model, part);
        for (uint32_t piece = range.first; piece < range.first + range.count; ++piece) {
            const model_piece_data_t& data = model.get_piece(piece);
            // A piece without positions still writes a 0 for each vertex, which keeps the cursor
            // in step with the count above.
            for (uint32_t v = 0; v < data.vertex_count; ++v)
                *cursor++ =
                    data.positions ? snapped_fraction(data.positions[3 * v + 2], lows[family], highs[family]) : 0.0f;
        }
    }
    return block;
}

// Unit and block go together, since the block's table is indexed by that unit's parts and would
// not fit another model. The record is const to its users; the cache fields are changed through it
// all the same.
void drop_cache(const railing_t& record)
{
    unit_base_t::release_owned(record.cache_unit);
    record.cache_unit = nullptr;
    if (record.cache_block && engine_api_table.mem_sys_free) engine_api_table.mem_sys_free(record.cache_block);
    record.cache_block = nullptr;
}

// A part's vertex and index counts.
void part_counts(const model_template_u& model, int32_t part, uint32_t* vertices, uint32_t* indices)
{
    *vertices = *indices = 0;
    if (part < 0) return;
    const part_range_t range = part_range(model, uint32_t(part));
    for (uint32_t piece = range.first; piece < range.first + range.count; ++piece) {
        *vertices += model.get_piece(piece).vertex_count;
        *indices += model.get_piece(piece).index_count;
    }
}

// Whether the road carries the same railing on the side as other.
bool same_railing(const road_item_u* other, const road_item_u& road, unsigned side)
{
    // True when the neighbour's railing carries straight on: same index, same invert bit, same
    // offset. Without a neighbouring road it is false, so the railing gets its start or end piece
    // there.
    return other && other->sides[side].railing == road.sides[side].railing &&
           (other->item_flags & INVERT_BITS[side]) == (road.item_flags & INVERT_BITS[side]) &&
           other->sides[side].railing_offset == road.sides[side].railing_offset;
}

// Saturates, so an enormous sum shows up as a huge count and not as a small wrapped one.
uint32_t clamped(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

// The side's three pieces' counts summed over the road: start + centre (n - used) + end.
void piece_counts(const model_template_u& model, const road_railing_side_t& side, unsigned first, uint32_t steps,
                  uint32_t* vertices, uint32_t* indices)
{
    uint32_t v[3], i[3];
    for (unsigned k = 0; k < 3; ++k) part_counts(model, side.parts[first + k], &v[k], &i[k]);
    // Each step takes one piece, and the caps replace centres: 10 steps with a start cap and no
    // end cap make 1 start and 9 centres. The caller's minimum of two steps keeps this from going
    // below zero when both caps are used.
    const uint64_t centres = steps - side.start - side.end;
    *vertices = clamped(side.start * uint64_t(v[RAILING_START]) + centres * v[RAILING_CENTRE] +
                        side.end * uint64_t(v[RAILING_END]));
    *indices = clamped(side.start * uint64_t(i[RAILING_START]) + centres * i[RAILING_CENTRE] +
                       side.end * uint64_t(i[RAILING_END]));
}

// One row of the curve as the railings see it.
struct railing_row_t {
    vec3_t points[2];  // P at the right and the left height
    float lateral[2];  // the signed sideways distance of each side's railing line
    vec3_t side, normal, tangent;
};

// Keeps just what the writer needs from the frame, which moves on with the next row. Each side has
// its own height, while x and z are shared.
railing_row_t railing_row(const road_curve_frame_t& frame, const road_item_u& road)
{
    railing_row_t row;
    row.points[0] = vec3_t(frame.point.x, frame.y_right, frame.point.z);
    row.points[1] = vec3_t(frame.point.x, frame.y_left, frame.point.z);
    row.lateral[0] = frame.median_half_width + float(road.sides[0].railing_offset) * 0.01f;
    row.lateral[1] = -frame.median_half_width - float(road.sides[1].railing_offset) * 0.01f;
    row.side = frame.side;
    row.normal = frame.normal;
    row.tangent = frame.tangent;
    return row;
}

// Writes one piece of a side between two rows at the slot's cursors.
class piece_writer_t {
public:
    // Holds the model and the record by reference, so both must outlive the writer. It lives for a
    // single step of a single side.
    piece_writer_t(segment_t* segment, const model_template_u& model, const railing_t& record, unsigned side,
                   float sign)
        : segment_(segment), model_(model), record_(record), side_(side), sign_(sign)
    {}

    // Appends the part's vertices and indices at the two cursors, which the caller keeps from step
    // to step. The amount appended must match what part_counts reported for the part, since the
    // buffers were sized from that.
    void write(int32_t part, const railing_row_t& a, const railing_row_t& b, uint32_t slot, bool turned,
               uint32_t* vertex_at, uint32_t* index_at) const
    {
        const float* fractions = railing_fractions(record_, uint32_t(part));
        if (!fractions) return;
        const part_range_t range = part_range(model_, uint32_t(part));
        segment_vertex_t* out = segment_->vertex_data[slot];
        uint16_t* indices = segment_->index_data[slot];
        for (uint32_t piece = range.first; piece < range.first + range.count; ++piece) {
            const model_piece_data_t& data = model_.get_piece(piece);
            // A piece's indices count from its own first vertex, so they are shifted by the slot's
            // vertex count before the piece.
            const uint32_t base = *vertex_at;
            for (uint32_t v = 0; v < data.vertex_count; ++v) {
                segment_vertex_t& vertex = out[(*vertex_at)++];
                // The fractions run on through all pieces of the part, so the pointer moves with
                // each vertex and is not reset for a new piece.
                place(data, v, *fractions++, a, b, &vertex);
            }
            uint32_t k = 0;
            // Turning swaps the last two corners of a triangle and so reverses its winding: with
            // base 100, indices 0, 1, 2 become 100, 102, 101.
            for (; data.indices && k + 2 < data.index_count; k += 3) {
                indices[(*index_at)++] = uint16_t(base + data.indices[k]);
                indices[(*index_at)++] = uint16_t(base + data.indices[turned ? k + 2 : k + 1]);
                indices[(*index_at)++] = uint16_t(base + data.indices[turned ? k + 1 : k + 2]);
            }
            // Indices left over after the last whole triangle are copied as they are. A piece
            // without index data is filled with its base vertex, so the number written still
            // equals the counted one.
            for (; k < data.index_count; ++k)
                indices[(*index_at)++] = uint16_t(base + (data.indices ? data.indices[k] : 0));
        }
    }

private:
    void place(const model_piece_data_t& data, uint32_t v, float f, const railing_row_t& a, const railing_row_t& b,
               segment_vertex_t* out) const
    {
        const float x = sign_ * data.positions[3 * v];
        const float y = data.positions[3 * v + 1];
        // The vertex is worked out as if it stood on each row, then blended by its fraction. Its
        // height is added straight up and not along the road's normal, so the railing stays
        // upright where the road banks.
        const auto at = [&](const railing_row_t& row) {
            vec3_t point = row.points[side_] + row.side * (row.lateral[side_] + x);
            point.y += y;
            return point;
        };
        out->position = at(a) * (1.0f - f) + at(b) * f;
        vec3_t normal(0, 1, 0);
        if (data.normals) {
            const float* n = data.normals + 3 * v;
            // The model's normal is turned into each row's axes with the same sign as x, so it is
            // mirrored along with the shape.
            const auto turn = [&](const railing_row_t& row) {
                return row.side * (sign_ * n[0]) + row.normal * n[1] + row.tangent * n[2];
            };
            const vec3_t blended = turn(a) * (1.0f - f) + turn(b) * f;
            // Two opposed normals can cancel out in the blend; the default up vector then stays,
            // as a zero vector cannot be normalised.
            if (length_squared(blended) > 0.0f) normal = normalized(blended);
        }
        out->normal = normal;
        // The grey comes from the final position, so equal vertices at different places along the
        // road can differ in shade.
        out->colour = 0xFF000000u | noise_grey(segment_, out->position);
        out->u = data.stream_b ? data.stream_b[2 * v] : 0.0f;
        out->v = data.stream_b ? data.stream_b[2 * v + 1] : 0.0f;
    }

    segment_t* segment_;
    const model_template_u& model_;
    const railing_t& record_;
    unsigned side_;
    float sign_;
};

}  // namespace

// The record's model template with its fractions, made on first use and kept for later roads with
// the same railing. A template that has died is dropped together with its block and made again.
// The record keeps the reference, so callers must not release the result. After a failure the
// cache is empty and the next call tries again.
model_template_u* railing_model(const railing_t& record)
{
    if (record.cache_unit && record.cache_unit->is_alive()) return static_cast<model_template_u*>(record.cache_unit);
    drop_cache(record);
    model_desc_u* desc = record.model.get();
    model_template_u* unit = desc ? desc->create_template(0, 0, true) : nullptr;
    if (!unit) return nullptr;
    unit->add_ref();
    unit->set_owned(true);
    // The block is made before the unit is stored, so the record never holds a unit without its
    // fractions.
    record.cache_block = make_fractions(*unit);
    if (!record.cache_block) {
        error("[world] No memory for the along-fractions of a railing model.");
        unit_base_t::release_owned(unit);
        return nullptr;
    }
    record.cache_unit = unit;
    return unit;
}

// Only reads the cache, so railing_model must have filled it before. A part of -1 passed as
// unsigned becomes the largest number and fails the bound test. The pointer holds until the
// record's cache is dropped.
const float* railing_fractions(const railing_t& record, uint32_t part)
{
    const auto* unit = static_cast<const model_template_u*>(record.cache_unit);
    model_geom_u* geom = unit && record.cache_block ? unit->get_geom() : nullptr;
    if (!geom || part >= geom->get_part_count()) return nullptr;
    return static_cast<float* const*>(record.cache_block)[part];
}

road_railings_t road_railings_size(road_item_u* road, uint32_t steps, unsigned sides, const resource_server_u& data)
{
    road_railings_t out;
    // A railing may need both a start and an end piece, and each takes a step of its own, so a
    // single step gets none.
    if (steps <= 1) return out;
    const unsigned family = (road->item_flags & ROAD_HALF_STEP) ? FAMILY_5M : FAMILY_15M;
    const node_item_u* start = road->get_node(0);
    const node_item_u* end = road->get_node(1);
    // The neighbours decide on the caps: the road before through node 0, the road after through
    // node 1.
    const road_item_u* previous = as_road(start ? start->backward_edge.get() : nullptr);
    const road_item_u* next = as_road(end ? end->forward_edge.get() : nullptr);
    const int32_t count = data.railings.count < 0 ? 0 : data.railings.count;
    for (unsigned s = 0; s < sides && s < 2; ++s) {
        const uint16_t index = road->sides[s].railing;
        if (index == ROAD_NO_RAILING) continue;
        if (index >= uint32_t(count)) {
            if (first_report(road, ROAD_FAULT_RAILING))
                error("Road %u: railing %u of its %s side is outside the %d railings; that side has no railing",
                      unsigned(road->save_index), unsigned(index), SIDE_NAMES[s], int(count));
            continue;
        }
        const railing_t& record = data.railings[int32_t(index)];
        model_template_u* model = railing_model(record);
        if (!model) {
            if (first_report(road, ROAD_FAULT_RAILING))
                error("Road %u: railing %u of its %s side has no model; that side has no railing",
                      unsigned(road->save_index), unsigned(index), SIDE_NAMES[s]);
            continue;
        }
        road_railing_side_t side;
        for (unsigned k = 0; k < RAILING_PIECES; ++k) side.parts[k] = find_part(*model, part_tokens()[family][k]);
        const int32_t* missing = nullptr;
        // Only the three visible parts are required. The first one missing is remembered so that
        // the message can name it.
        for (unsigned k = 0; k < RAILING_COLLISION && !missing; ++k)
            if (side.parts[k] < 0) missing = &side.parts[k];
        if (missing) {
            if (first_report(road, ROAD_FAULT_RAILING))
                error("Road %u: the model of railing %u of its %s side has no part \"%s\"; that side has no railing",
                      unsigned(road->save_index), unsigned(index), SIDE_NAMES[s],
                      PART_NAMES[family][missing - side.parts]);
            continue;
        }
        // Collision is all or nothing: with one of its three parts missing, the side is still
        // drawn but gets no collision pieces.
        side.collision = side.parts[RAILING_COLLISION + RAILING_START] >= 0 &&
                         side.parts[RAILING_COLLISION + RAILING_CENTRE] >= 0 &&
                         side.parts[RAILING_COLLISION + RAILING_END] >= 0;
        side.start = same_railing(previous, *road, s) ? 0 : 1;
        side.end = same_railing(next, *road, s) ? 0 : 1;
        piece_counts(*model, side, 0, steps, &side.vertices, &side.indices);
        if (side.collision)
            piece_counts(*model, side, RAILING_COLLISION, steps, &side.collision_vertices, &side.collision_indices);
        side.model = model;
        side.record = &record;
        // Stored only when complete, so a side skipped above keeps its default entry, which the
        // write and proto steps recognise by its missing model.
        out.sides[s] = side;
    }
    return out;
}

void road_railings_write(segment_t* segment, const road_item_u& road, const road_look_t& look, uint32_t steps,
                         const road_railings_t& railings)
{
    if (!railings.sides[0].model && !railings.sides[1].model) return;
    // Cursors by side, then 0 for the visible slot and 1 for the collision slot.
    uint32_t vertex_at[2][2] = {}, index_at[2][2] = {};
    road_curve_frame_t frame;
    frame.init(road, look, steps);
    railing_row_t previous;
    // There is one row more than there are steps. Row 0 writes nothing and only gives the first
    // piece its near end, but the frame must still be advanced through it.
    for (uint32_t i = 0; i <= steps; ++i) {
        frame.advance(i, steps, road, look);
        const railing_row_t row = railing_row(frame, road);
        for (unsigned s = 0; i > 0 && s < 2; ++s) {
            const road_railing_side_t& side = railings.sides[s];
            if (!side.model || !side.record || side.vertices == 0) continue;
            // The mirrored form: +x on the right without the invert bit, on the left with it.
            const bool inverted = (road.item_flags & INVERT_BITS[s]) != 0;
            // Without invert bits this is true on the right and false on the left; the bit flips
            // its own side.
            const bool mirrored = (s == 0) != inverted;
            const piece_writer_t writer(segment, *side.model, *side.record, s, mirrored ? 1.0f : -1.0f);
            // Four steps with both caps give start, centre, centre, end, the same split that
            // piece_counts used for the buffer sizes. With at least two steps the caps never fall
            // on the same one.
            unsigned piece = RAILING_CENTRE;
            if (i == 1 && side.start) piece = RAILING_START;
            if (i == steps && side.end) piece = RAILING_END;
            writer.write(side.parts[piece], previous, row, VISIBLE_SLOTS[s], mirrored, &vertex_at[s][0],
                         &index_at[s][0]);
            // Collision triangles get the opposite winding to the visible ones on the same side.
            if (side.collision)
                writer.write(side.parts[RAILING_COLLISION + piece], previous, row, COLLISION_SLOTS[s], !mirrored,
                             &vertex_at[s][1], &index_at[s][1]);
        }
        previous = row;
    }
}

void road_railings_protos(segment_t* segment, const road_item_u& road, const road_railings_t& railings)
{
    // A tunnel railing on either side selects the tunnel set for both sides.
    const uint32_t set = road.has_railing_18() ? TUNNEL_PACKET_SET : DEFAULT_PACKET_SET;
    for (unsigned s = 0; s < 2; ++s) {
        const model_template_u* model = railings.sides[s].model;
        const uint32_t slot = VISIBLE_SLOTS[s];
        // Reads the segment's index counts, so those must be set before this runs. A slot without
        // indices gets no draw entry.
        if (!model || slot >= segment->proto_count || segment->index_counts[slot] == 0) continue;
        // The whole slot is drawn with one material, that of the first piece of the model's part
        // 0. It stays null when that part is empty or its material index is out of range.
        material_u* material = nullptr;
        const part_range_t range = part_range(*model, 0);
        if (range.count != 0) {
            const uint32_t index = model->get_piece(range.first).material;
            if (index < model->get_material_count()) material = model->get_material(index);
        }
        segment->protos[slot] = make_segment_proto(segment, slot, material, set);
    }
}

}  // namespace zelvo
