/*
 * Decodes geometry, descriptor, animation and collision files straight from their bytes, copying
 * out small values and handing back pointers for bulk data. An accessor reads a count and a table
 * offset from the header, bounds the caller's index by that count, then steps to the entry by its
 * fixed stride. Offsets found inside the file are used as they stand, so the file check has to
 * come before a view is made. The collision view differs: it keeps the size and tests the
 * requested row and set at call time. The views change nothing in the bytes, so accessors may be
 * called in any order.
 */
#include "game/model/model_view.h"

#include <cfloat>

#include "game/model/model_check.h"
#include "game/model/model_format.h"

namespace zelvo {

namespace {

// Pointers into the file are made only from checked offsets on their alignment.
template <class T>
const T* pointer_at(const uint8_t* data, uint32_t offset)
{
    // Callers test data_ before coming here: an offset added to a null base would give a non-null
    // pointer, and their own null checks would miss it.
    return reinterpret_cast<const T*>(data + offset);
}

}  // namespace

// --- pmg_view_t ---

uint32_t pmg_view_t::get_piece_count() const { return data_ ? model_read_u32(data_, PMG_H_PIECE_COUNT) : 0; }
uint32_t pmg_view_t::get_part_count() const { return data_ ? model_read_u32(data_, PMG_H_PART_COUNT) : 0; }
uint32_t pmg_view_t::get_bone_count() const { return data_ ? model_read_u32(data_, PMG_H_BONE_COUNT) : 0; }
uint32_t pmg_view_t::get_locator_count() const { return data_ ? model_read_u32(data_, PMG_H_LOCATOR_COUNT) : 0; }

const pmg_bone_t* pmg_view_t::get_bones() const
{
    return data_ ? pointer_at<pmg_bone_t>(data_, model_read_u32(data_, PMG_H_BONES)) : nullptr;
}

// The bound test also covers null bytes, because the piece count is then 0 and every index fails
// before data_ is touched. The part and locator lookups below work the same way.
const uint8_t* pmg_view_t::piece(uint32_t index) const
{
    if (index >= get_piece_count()) return nullptr;
    // The index is widened before the multiplication so that the product is computed in size_t and
    // not in 32 bits.
    return data_ + model_read_u32(data_, PMG_H_PIECES) + size_t(index) * PMG_PIECE_SIZE;
}

const uint8_t* pmg_view_t::part(uint32_t index) const
{
    if (index >= get_part_count()) return nullptr;
    return data_ + model_read_u32(data_, PMG_H_PARTS) + size_t(index) * PMG_PART_SIZE;
}

const uint8_t* pmg_view_t::locator(uint32_t index) const
{
    if (index >= get_locator_count()) return nullptr;
    return data_ + model_read_u32(data_, PMG_H_LOCATORS) + size_t(index) * PMG_LOCATOR_SIZE;
}

// The address that a piece's offset field gives; null for no piece or an absent stream.
const uint8_t* pmg_view_t::at(const uint8_t* entry, size_t field) const
{
    // Passing a null entry through lets the accessors chain at(piece(index), field) without
    // testing the index themselves.
    if (!entry) return nullptr;
    const uint32_t offset = model_read_u32(entry, field);
    // Offsets count from the start of the file, not from the entry. The absent marker must be
    // caught before the addition, or it would become an address far outside the block.
    return offset == PMG_ABSENT ? nullptr : data_ + offset;
}

bool pmg_view_t::get_bounding_sphere(uint32_t piece_index, sphere_t* out) const
{
    *out = sphere_t();
    const uint8_t* source = nullptr;
    // The whole-model value is tested before the piece lookup, which would treat it as an ordinary
    // index. Both cases then share one decoding, since the header's sphere and a piece's sphere
    // have the same layout: centre at bytes 0, 4 and 8, radius at 12.
    if (piece_index == PMG_WHOLE_MODEL)
        source = data_ ? data_ + PMG_H_SPHERE : nullptr;
    else if (const uint8_t* entry = piece(piece_index))
        source = entry + PMG_P_SPHERE;
    if (!source) return false;
    *out = sphere_t(vec3_t(model_read_f32(source, 0), model_read_f32(source, 4), model_read_f32(source, 8)),
                    model_read_f32(source, 12));
    return true;
}

// Computed from the vertices on every call, so the cost grows with the piece's vertex count;
// callers that need the box often should keep it.
bool pmg_view_t::get_piece_aabox(uint32_t piece_index, aabox_t* out) const
{
    *out = aabox_t(vec3_t(FLT_MAX, FLT_MAX, FLT_MAX), vec3_t(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    const uint8_t* entry = piece(piece_index);
    if (!entry) return false;
    const uint8_t* positions = at(entry, PMG_P_POSITIONS);
    const uint32_t count = model_read_u32(entry, PMG_P_VERTEX_COUNT);
    // The start box is inverted, so the first position sets both corners. With positions (1, 0, 0)
    // and (3, 2, 0), the box becomes min (1, 0, 0), max (3, 2, 0).
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = positions + size_t(i) * PMG_POSITION_SIZE;
        out->enlarge(vec3_t(model_read_f32(p, 0), model_read_f32(p, 4), model_read_f32(p, 8)));
    }
    // A piece without vertices also answers true and leaves the inverted box, so true alone does
    // not mean that min lies below max.
    return true;
}

// A linear scan, so among parts with equal tokens the lowest index wins. The loop stays below the
// count, so part(i) is not null here.
int pmg_view_t::find_part(uint64_t token) const
{
    const uint32_t count = get_part_count();
    for (uint32_t i = 0; i < count; ++i)
        if (model_read_u64(part(i), PMG_PT_NAME) == token) return int(i);
    return -1;
}

bool pmg_view_t::get_part(uint32_t index, uint32_t* piece_count, uint32_t* first_piece) const
{
    const uint8_t* entry = part(index);
    // The outs are written even when the part does not exist, so a caller that ignores the result
    // sees an empty range and not stale values.
    if (piece_count) *piece_count = entry ? model_read_u32(entry, PMG_PT_PIECE_COUNT) : 0;
    if (first_piece) *first_piece = entry ? model_read_u32(entry, PMG_PT_FIRST_PIECE) : 0;
    return entry != nullptr;
}

bool pmg_view_t::get_part_locators(uint32_t index, uint32_t* locator_count, uint32_t* first_locator) const
{
    const uint8_t* entry = part(index);
    if (locator_count) *locator_count = entry ? model_read_u32(entry, PMG_PT_LOCATOR_COUNT) : 0;
    if (first_locator) *first_locator = entry ? model_read_u32(entry, PMG_PT_FIRST_LOCATOR) : 0;
    return entry != nullptr;
}

uint64_t pmg_view_t::get_part_name(uint32_t index) const
{
    const uint8_t* entry = part(index);
    return entry ? model_read_u64(entry, PMG_PT_NAME) : 0;
}

int pmg_view_t::find_locator(uint64_t token) const
{
    const uint32_t count = get_locator_count();
    for (uint32_t i = 0; i < count; ++i)
        if (model_read_u64(locator(i), PMG_L_NAME) == token) return int(i);
    return -1;
}

// Never answers null, so the result can be used as a string without a test; an unnamed locator and
// a bad index look alike.
const char* pmg_view_t::get_locator_name(uint32_t index) const
{
    const uint8_t* entry = locator(index);
    if (!entry) return "";
    const uint32_t text = model_read_u32(entry, PMG_L_TEXT);
    if (text == PMG_ABSENT) return "";
    // The text offset is relative to the string block, unlike the stream offsets. With the strings
    // at byte 1000 and a text offset of 24, the name starts at byte 1024.
    return reinterpret_cast<const char*>(data_) + model_read_u32(data_, PMG_H_STRINGS) + text;
}

uint64_t pmg_view_t::get_locator_token(uint32_t index) const
{
    const uint8_t* entry = locator(index);
    return entry ? model_read_u64(entry, PMG_L_NAME) : 0;
}

bool pmg_view_t::get_locator(uint32_t index, pmg_locator_placement_t* out) const
{
    *out = pmg_locator_placement_t{};
    const uint8_t* entry = locator(index);
    if (!entry) return false;
    // One copy fills position, the unread float and rotation together, so the struct must keep the
    // file's exact field order and size.
    std::memcpy(out, entry + PMG_L_POSITION, sizeof *out);
    return true;
}

uint32_t pmg_view_t::get_piece_index_count(uint32_t index) const
{
    const uint8_t* entry = piece(index);
    return entry ? model_read_u32(entry, PMG_P_INDEX_COUNT) : 0;
}

uint32_t pmg_view_t::get_piece_vertex_count(uint32_t index) const
{
    const uint8_t* entry = piece(index);
    return entry ? model_read_u32(entry, PMG_P_VERTEX_COUNT) : 0;
}

uint32_t pmg_view_t::get_piece_influences(uint32_t index) const
{
    const uint8_t* entry = piece(index);
    return entry ? model_read_u32(entry, PMG_P_INFLUENCES) : 0;
}

uint32_t pmg_view_t::get_piece_material(uint32_t index) const
{
    const uint8_t* entry = piece(index);
    return entry ? model_read_u32(entry, PMG_P_MATERIAL) : 0;
}

const float* pmg_view_t::get_piece_positions(uint32_t index) const
{
    return reinterpret_cast<const float*>(at(piece(index), PMG_P_POSITIONS));
}

const float* pmg_view_t::get_piece_normals(uint32_t index) const
{
    return reinterpret_cast<const float*>(at(piece(index), PMG_P_NORMALS));
}

const float* pmg_view_t::get_piece_texcoords(uint32_t index) const
{
    return reinterpret_cast<const float*>(at(piece(index), PMG_P_STREAM_B));
}

const uint32_t* pmg_view_t::get_piece_colors(uint32_t index) const
{
    return reinterpret_cast<const uint32_t*>(at(piece(index), PMG_P_STREAM_C));
}

bool pmg_view_t::has_piece_stream_d(uint32_t index) const
{
    return get_piece_stream_d(index) != nullptr;
}

const uint32_t* pmg_view_t::get_piece_stream_d(uint32_t index) const
{
    return reinterpret_cast<const uint32_t*>(at(piece(index), PMG_P_STREAM_D));
}

bool pmg_view_t::has_piece_tangents(uint32_t index) const
{
    return get_piece_tangents(index) != nullptr;
}

const float* pmg_view_t::get_piece_tangents(uint32_t index) const
{
    return reinterpret_cast<const float*>(at(piece(index), PMG_P_TANGENTS));
}

const uint16_t* pmg_view_t::get_piece_indices(uint32_t index) const
{
    return reinterpret_cast<const uint16_t*>(at(piece(index), PMG_P_INDICES));
}

// A rigid piece and an index outside the count both give 0 influences, so this one test answers
// null for either. The bone index and weight accessors repeat it, which keeps the three pointers
// consistent for a rigid piece.
const uint16_t* pmg_view_t::get_piece_weight_sets(uint32_t index) const
{
    if (get_piece_influences(index) == 0) return nullptr;
    return reinterpret_cast<const uint16_t*>(at(piece(index), PMG_P_WEIGHT_SETS));
}

const uint8_t* pmg_view_t::get_piece_bone_indices(uint32_t index) const
{
    if (get_piece_influences(index) == 0) return nullptr;
    return at(piece(index), PMG_P_BONE_INDICES);
}

const uint8_t* pmg_view_t::get_piece_weights(uint32_t index) const
{
    if (get_piece_influences(index) == 0) return nullptr;
    return at(piece(index), PMG_P_WEIGHTS);
}

uint32_t pmg_view_t::get_vertex_block_offset() const { return data_ ? model_read_u32(data_, PMG_H_VERTICES) : 0; }

uint64_t pmg_view_t::get_vertex_block_size() const
{
    if (!data_) return 0;
    // The first half is widened before the addition, so two 32-bit sizes cannot wrap: 0xFFFFFFFF +
    // 1 gives 0x100000000 and not 0.
    return uint64_t(model_read_u32(data_, PMG_H_VERTEX_BYTES_FIRST)) + model_read_u32(data_, PMG_H_VERTEX_BYTES_SECOND);
}

uint32_t pmg_view_t::get_index_block_offset() const { return data_ ? model_read_u32(data_, PMG_H_INDICES) : 0; }
uint32_t pmg_view_t::get_index_block_size() const { return data_ ? model_read_u32(data_, PMG_H_INDEX_BYTES) : 0; }

// --- pmd_view_t ---

uint32_t pmd_view_t::get_material_count() const { return data_ ? model_read_u32(data_, PMD_H_MATERIAL_COUNT) : 0; }
uint32_t pmd_view_t::get_look_count() const { return data_ ? model_read_u32(data_, PMD_H_LOOK_COUNT) : 0; }
uint32_t pmd_view_t::get_variant_count() const { return data_ ? model_read_u32(data_, PMD_H_VARIANT_COUNT) : 0; }
uint32_t pmd_view_t::get_part_count() const { return data_ ? model_read_u32(data_, PMD_H_PART_COUNT) : 0; }

// Answers 0 for a bad index, which a caller cannot tell from a stored token of 0; compare with the
// count where that matters.
uint64_t pmd_view_t::get_look_name(uint32_t look) const
{
    if (look >= get_look_count()) return 0;
    return model_read_u64(data_, model_read_u32(data_, PMD_H_LOOKS) + size_t(look) * 8);
}

uint64_t pmd_view_t::get_variant_name(uint32_t variant) const
{
    if (variant >= get_variant_count()) return 0;
    return model_read_u64(data_, model_read_u32(data_, PMD_H_VARIANTS) + size_t(variant) * 8);
}

int pmd_view_t::find_look(uint64_t token) const
{
    const uint32_t count = get_look_count();
    for (uint32_t i = 0; i < count; ++i)
        if (get_look_name(i) == token) return int(i);
    return -1;
}

int pmd_view_t::find_variant(uint64_t token) const
{
    const uint32_t count = get_variant_count();
    for (uint32_t i = 0; i < count; ++i)
        if (get_variant_name(i) == token) return int(i);
    return -1;
}

// Each part owns a half-open range [first, end) of one shared record table. The result is the
// index in that whole table, not within the part, and get_part_value and get_part_string use it
// so. For a range 5 to 8, a match on the second record returns 6.
int pmd_view_t::find_part_property(uint64_t token, uint32_t part) const
{
    if (part >= get_part_count()) return -1;
    const size_t range = model_read_u32(data_, PMD_H_PART_RANGES) + size_t(part) * 8;
    const uint32_t first = model_read_u32(data_, range);
    const uint32_t end = model_read_u32(data_, range + 4);
    const size_t records = model_read_u32(data_, PMD_H_PROPERTIES);
    for (uint32_t i = first; i < end; ++i)
        if (model_read_u64(data_, records + size_t(i) * PMD_PROPERTY_SIZE) == token) return int(i);
    return -1;
}

// On false, *out is left as it was, so callers can preset a default.
bool pmd_view_t::get_part_value(uint32_t* out, uint64_t token, uint32_t variant, uint32_t part) const
{
    const int record = find_part_property(token, part);
    if (record < 0 || variant >= get_variant_count()) return false;
    const size_t entry = model_read_u32(data_, PMD_H_PROPERTIES) + size_t(record) * PMD_PROPERTY_SIZE;
    const uint32_t type = model_read_u32(data_, entry + 8);
    if (type != PMD_TYPE_VALUE_0 && type != PMD_TYPE_VALUE_1) return false;
    // Values lie in one row per variant, and the record's last word is a byte offset within the
    // row. With rows of 12 bytes, variant 2 and offset 4, the value is 28 bytes into the value
    // block.
    const size_t row = model_read_u32(data_, PMD_H_VALUES) + size_t(variant) * model_read_u32(data_, PMD_H_ROW_BYTES);
    *out = model_read_u32(data_, row + model_read_u32(data_, entry + 12));
    return true;
}

const char* pmd_view_t::get_part_string(uint64_t token, uint32_t part) const
{
    const int record = find_part_property(token, part);
    if (record < 0) return nullptr;
    const size_t entry = model_read_u32(data_, PMD_H_PROPERTIES) + size_t(record) * PMD_PROPERTY_SIZE;
    // The word at byte 12 means different things by type: a row offset for values, a file offset
    // for strings. Testing the type first keeps one from being read as the other. Strings do not
    // depend on the variant.
    if (model_read_u32(data_, entry + 8) != PMD_TYPE_STRING) return nullptr;
    return reinterpret_cast<const char*>(data_) + model_read_u32(data_, entry + 12);
}

const char* pmd_view_t::get_material_path(uint32_t look, uint32_t material) const
{
    const uint32_t material_count = get_material_count();
    if (look >= get_look_count() || material >= material_count) return nullptr;
    // The table is look-major with 4 bytes an entry. With 3 materials, look 2 and material 1 give
    // entry 7, at byte 28 of the table.
    const size_t entry = model_read_u32(data_, PMD_H_MATERIALS) + (size_t(look) * material_count + material) * 4;
    const uint32_t text = model_read_u32(data_, entry);
    return text == 0 ? "" : reinterpret_cast<const char*>(data_) + text;
}

// --- pma_view_t ---

uint32_t pma_view_t::get_frame_count() const { return data_ ? model_read_u16(data_, PMA_H_FRAME_COUNT) : 0; }
uint32_t pma_view_t::get_flags() const { return data_ ? model_read_u16(data_, PMA_H_FLAGS) : 0; }
uint32_t pma_view_t::get_channel_count() const { return data_ ? model_read_u32(data_, PMA_H_CHANNEL_COUNT) : 0; }
float pma_view_t::get_length() const { return data_ ? model_read_f32(data_, PMA_H_LENGTH) : 0.0f; }

const float* pma_view_t::get_frame_durations() const
{
    return data_ ? pointer_at<float>(data_, model_read_u32(data_, PMA_H_DURATIONS)) : nullptr;
}

const uint8_t* pma_view_t::get_channel_bones() const
{
    return data_ ? data_ + model_read_u32(data_, PMA_H_CHANNEL_BONES) : nullptr;
}

const pma_key_t* pma_view_t::get_keys() const
{
    return data_ ? pointer_at<pma_key_t>(data_, model_read_u32(data_, PMA_H_KEYS)) : nullptr;
}

const float* pma_view_t::get_root_translations() const
{
    // Null bytes give flags of 0, so this test also covers a view without data.
    if (!(get_flags() & PMA_ROOT_TRANSLATION)) return nullptr;
    return pointer_at<float>(data_, model_read_u32(data_, PMA_H_ROOT_TRANSLATIONS));
}

// --- pmc_view_t ---

uint32_t pmc_view_t::get_material(uint32_t row, uint32_t index) const
{
    if (!data_ || size_ < PMC_HEADER_SIZE) return 0;
    const uint64_t row_length = model_read_u32(data_, PMC_H_ROW_LENGTH);
    // Without this test an index past the row would land in the next one: with a row length of 4,
    // index 5 of row 0 is index 1 of row 1.
    if (index >= row_length) return 0;
    const uint64_t entry = model_read_u32(data_, PMC_H_MATERIALS) + (uint64_t(row) * row_length + index) * 4;
    // The first comparison keeps the subtraction from wrapping. For a size of 100, entry 96 leaves
    // 4 bytes and is read, while 97 leaves 3 and answers 0.
    if (entry > size_ || size_ - entry < 4) return 0;
    return model_read_u32(data_, size_t(entry));
}

bool pmc_view_t::enumerate(model_coll_sink_t* sink, uint32_t row, uint32_t set) const
{
    // The set is checked before its offset is read, and the walk below relies on that check for
    // its record lengths and terminator.
    if (!data_ || !sink || !pmc_check_set(data_, size_, row, set)) return false;
    size_t record = model_read_u32(data_, model_read_u32(data_, PMC_H_SETS) + size_t(set) * 4);
    bool is_whole = true;
    // Records vary in size: each carries its type at byte 0 and its own length in bytes at 4,
    // which leads to the next. The type is read in the condition, so nothing but the type is read
    // from the end record.
    for (uint32_t type; (type = model_read_u32(data_, record)) != PMC_END;
         record += model_read_u32(data_, record + 4)) {
        const uint8_t* r = data_ + record;
        const uint32_t material = get_material(row, model_read_u32(r, 8));
        const uint32_t user = model_read_u32(r, 12);
        const float* position = reinterpret_cast<const float*>(r + PMC_R_POSITION);
        const float* rotation = reinterpret_cast<const float*>(r + PMC_R_ROTATION);
        // Starts as true so that a skipped record does not fail the enumeration.
        bool answer = true;
        switch (type) {
        case PMC_BOX:
            answer = sink->box(r + PMC_R_UNREAD, material, user, position, rotation,
                               reinterpret_cast<const float*>(r + PMC_R_EXTENTS));
            break;
        case PMC_SPHERE:
            answer = sink->sphere(r + PMC_R_UNREAD, material, user, position, model_read_f32(r, PMC_R_RADIUS));
            break;
        case PMC_CAPPED_CYLINDER:
            answer = sink->capped_cylinder(r + PMC_R_UNREAD, material, user, position, rotation,
                                           model_read_f32(r, PMC_R_CYL_RADIUS), model_read_f32(r, PMC_R_CYL_LENGTH));
            break;
        case PMC_PLANE:
            answer = sink->plane(r + PMC_R_UNREAD, material, user, reinterpret_cast<const float*>(r + PMC_R_PLANE));
            break;
        case PMC_MESH: {
            const uint8_t* mesh =
                data_ + model_read_u32(data_, PMC_H_MESHES) + size_t(model_read_u32(r, PMC_R_MESH_INDEX)) * PMC_MESH_SIZE;
            // The mesh entry stores the index count first and the vertex count second, while the
            // sink takes them the other way round.
            answer = sink->mesh(material, user, model_read_u32(mesh, 4), model_read_u32(mesh, 0),
                                pointer_at<float>(data_, model_read_u32(mesh, 8)),
                                pointer_at<uint16_t>(data_, model_read_u32(mesh, 12)));
            break;
        }
        default:
            break;  // a type the classes do not know is skipped
        }
        // The sink has already been called by now, so an earlier false does not stop later
        // primitives from being delivered; it only stays in the final answer.
        is_whole = is_whole && answer;
    }
    return is_whole;
}

}  // namespace zelvo
