// The files' bytes from a parsed recipe, laid out as the game's model_format.h says.
#include <cstring>

#include "game/model/model_format.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "tools/modelwrite/model_recipe.h"

namespace zelvo {

namespace {

// Collects a file's bytes in memory. Numbers are split by shifts, low byte first, so the result
// does not depend on the host's byte order: u32(0x11223344) appends 44 33 22 11.
class out_t {
public:
    void u8(uint8_t v) { bytes.push_back(char(v)); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void f32(float v)
    {
        // Copies the bit pattern without converting the value; 1.0f is 0x3F800000 and is stored as
        // 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f32s(const float* v, size_t n)
    {
        for (size_t i = 0; i < n; ++i) f32(v[i]);
    }
    // The terminating zero is why the offset sums below add size() + 1 for each text.
    void text(const std::string& t)
    {
        bytes += t;
        u8(0);
    }
    // Pads to a multiple of 4 counted from the start of the buffer, which is also the start of the
    // file. It has to be called wherever the layout code rounds with (at + 3) & ~3u, or later
    // offsets no longer match.
    void pad4()
    {
        while (bytes.size() % 4) u8(0);
    }
    void zeros(size_t n) { bytes.append(n, '\0'); }
    uint32_t at() const { return uint32_t(bytes.size()); }
    void patch(size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (8 * i));
    }

    std::string bytes;
};

// Writes a 4x4 matrix row by row with the translation in the fourth column. As there is no
// rotation, a negative sign gives the inverse: t = (1, 0, 2) yields the column 1, 0, 2 or -1, 0,
// -2.
void translation(out_t* o, const float t[3], float sign)
{
    // 0 - t rather than -t, so that a zero stays +0.
    const float x = sign > 0 ? t[0] : 0.0f - t[0];
    const float y = sign > 0 ? t[1] : 0.0f - t[1];
    const float z = sign > 0 ? t[2] : 0.0f - t[2];
    const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    o->f32s(m, 16);
}

// Works in two passes: first it computes where each block will start, then it appends the blocks
// in that same order. Nothing compares the two, so a change to a record, a stream or a padding has
// to be made in both passes.
std::string geometry(const model_recipe_t& r)
{
    out_t o;
    // The size constants must equal what the second pass writes: 92 bytes of header, 200 a bone,
    // 24 a part, 44 a locator and 72 a piece. One bone, one part, no locator and one piece then
    // give parts at 292, locators and pieces at 316 and vertices at 388.
    const uint32_t bones = uint32_t(PMG_HEADER_SIZE);
    const uint32_t parts = bones + uint32_t(r.bones.size() * PMG_BONE_SIZE);
    const uint32_t locators = parts + uint32_t(r.parts.size() * PMG_PART_SIZE);
    const uint32_t pieces = locators + uint32_t(r.locators.size() * PMG_LOCATOR_SIZE);
    const uint32_t vertices = pieces + uint32_t(r.pieces.size() * PMG_PIECE_SIZE);

    // Where each piece's streams go: the vertex block, the index block, the weights.
    struct place_t {
        uint32_t streams[6];  // positions, normals, B, C, D, tangents
        uint32_t indices, sets, bones, weights;
    };
    std::vector<place_t> places(r.pieces.size());
    uint32_t at = vertices;
    // Streams are not interleaved: a piece's positions come first, then its normals and so on,
    // before the next piece starts. Four vertices without optional streams take 48 + 48 + 32 + 16
    // = 144 bytes.
    for (size_t i = 0; i < r.pieces.size(); ++i) {
        const model_recipe_piece_t& p = r.pieces[i];
        const uint32_t n = uint32_t(p.positions.size() / 3);
        place_t& place = places[i];
        const size_t sizes[6] = {PMG_POSITION_SIZE, PMG_NORMAL_SIZE,   PMG_STREAM_B_SIZE,
                                 PMG_STREAM_C_SIZE, PMG_STREAM_D_SIZE, PMG_TANGENT_SIZE};
        // Only stream D and the tangents may be missing. The first four are reserved for every
        // vertex, so normals, texcoords and colors must already be filled to the vertex count; a
        // short array would shift everything written after it.
        const bool present[6] = {true, true, true, true, !p.stream_d.empty(), !p.tangents.empty()};
        for (int s = 0; s < 6; ++s) {
            place.streams[s] = present[s] ? at : PMG_ABSENT;
            if (present[s]) at += uint32_t(n * sizes[s]);
        }
    }
    const uint32_t vertex_bytes = at - vertices;
    const uint32_t indices = at;
    for (size_t i = 0; i < r.pieces.size(); ++i) {
        places[i].indices = at;
        at += uint32_t(r.pieces[i].indices.size() * PMG_INDEX_SIZE);
    }
    const uint32_t index_bytes = at - indices;
    // Index data can end on a half word, for example 3 indices in 6 bytes, so the next block
    // starts at the next multiple of 4.
    at = (at + 3) & ~3u;
    for (size_t i = 0; i < r.pieces.size(); ++i) {
        const model_recipe_piece_t& p = r.pieces[i];
        place_t& place = places[i];
        if (p.influences == 0) {
            place.sets = place.bones = place.weights = PMG_ABSENT;
            continue;
        }
        // Both set_bones and set_weights need exactly influences entries in each set, since the
        // sizes come from the set count alone. For 5 vertices and 2 sets of 3 influences at offset
        // 1000, the vertex sets start at 1000, the bones at 1012 and the weights at 1018, and the
        // block ends at 1024.
        place.sets = at;
        at = (at + uint32_t(p.vertex_sets.size() * 2) + 3) & ~3u;
        place.bones = at;
        place.weights = at + uint32_t(p.set_bones.size() * p.influences);
        at = (place.weights + uint32_t(p.set_bones.size() * p.influences) + 3) & ~3u;
    }
    const uint32_t strings = at;

    o.u32(PMG_MAGIC);
    o.u32(uint32_t(r.pieces.size()));
    o.u32(uint32_t(r.parts.size()));
    o.u32(uint32_t(r.bones.size()));
    o.u32(uint32_t(r.locators.size()));
    // Written without looking at has_bounds, so a default sphere must have been filled in before;
    // the same holds for each piece's bounds.
    o.f32s(r.bounds, 4);
    for (uint32_t offset : {bones, parts, locators, pieces, strings}) o.u32(offset);
    o.zeros(12);
    o.u32(vertices);
    o.u32(vertex_bytes);
    o.u32(0);
    o.u32(0);
    o.u32(indices);
    o.u32(index_bytes);

    for (const model_recipe_bone_t& b : r.bones) {
        const float identity[4] = {1, 0, 0, 0};
        const float one[3] = {1, 1, 1};
        o.u64(b.token);
        // The two matrices use the translation summed along the chain, while the separate
        // translation further down is relative to the parent. A bone 2 above a parent at height 1
        // gets 3 and -3 in the matrices but 2 in the local field.
        translation(&o, b.model, 1);
        translation(&o, b.model, -1);
        o.f32s(identity, 4);
        o.f32s(identity, 4);
        o.f32s(b.local, 3);
        o.f32s(one, 3);
        o.f32(1);
        o.u8(b.parent);
        o.zeros(3);
    }
    for (const model_recipe_part_t& p : r.parts) {
        o.u64(p.token);
        // The count goes before the first index, for pieces and locators alike.
        for (uint32_t v : {p.piece_count, p.first_piece, p.locator_count, p.first_locator}) o.u32(v);
    }
    // Counts from the start of the string block, not of the file. A locator "door" at 0 puts the
    // next text at 5; locators without text take no space, just as the loop that writes the names
    // skips them.
    uint32_t text = 0;
    for (const model_recipe_locator_t& l : r.locators) {
        o.u64(l.token);
        o.f32s(l.position, 3);
        o.u32(0);
        o.f32s(l.rotation, 4);
        o.u32(l.has_text ? text : PMG_ABSENT);
        if (l.has_text) text += uint32_t(l.name.size() + 1);
    }
    for (size_t i = 0; i < r.pieces.size(); ++i) {
        const model_recipe_piece_t& p = r.pieces[i];
        const place_t& place = places[i];
        o.u32(uint32_t(p.indices.size()));
        o.u32(uint32_t(p.positions.size() / 3));
        o.u32(p.influences);
        o.u32(p.material);
        o.f32s(p.bounds, 4);
        // These follow the order of place_t::streams, and they are offsets from the start of the
        // file.
        for (uint32_t offset : place.streams) o.u32(offset);
        for (uint32_t offset : {place.indices, place.sets, place.bones, place.weights}) o.u32(offset);
    }
    for (const model_recipe_piece_t& p : r.pieces) {
        o.f32s(p.positions.data(), p.positions.size());
        o.f32s(p.normals.data(), p.normals.size());
        o.f32s(p.texcoords.data(), p.texcoords.size());
        // Red is the lowest byte of the word and the low byte is written first, so the file holds
        // R, G, B, A.
        for (uint32_t c : p.colors) o.u32(c);
        for (uint32_t c : p.stream_d) o.u32(c);
        o.f32s(p.tangents.data(), p.tangents.size());
    }
    // Recipes list triangles counter-clockwise seen from outside; the engine draws the
    // clockwise ones as front faces, so each is stored as (first, third, second).
    for (const model_recipe_piece_t& p : r.pieces) {
        // The quad 0 1 2, 0 2 3 is stored as 0 2 1, 0 3 2. The recipe itself is left unchanged.
        for (size_t k = 0; k + 2 < p.indices.size(); k += 3)
            for (size_t at : {k, k + 2, k + 1}) o.u16(p.indices[at]);
        // One or two indices beyond the last full triangle are still written, so that the block
        // has the size laid out above.
        for (size_t k = p.indices.size() / 3 * 3; k < p.indices.size(); ++k) o.u16(p.indices[k]);
    }
    o.pad4();
    for (const model_recipe_piece_t& p : r.pieces) {
        if (p.influences == 0) continue;
        for (uint16_t s : p.vertex_sets) o.u16(s);
        o.pad4();
        // The bones of all sets come first and the weights of all sets after them, with no padding
        // in between.
        for (const std::vector<uint8_t>& set : p.set_bones)
            for (uint8_t b : set) o.u8(b);
        for (const std::vector<uint8_t>& set : p.set_weights)
            for (uint8_t w : set) o.u8(w);
        o.pad4();
    }
    for (const model_recipe_locator_t& l : r.locators)
        if (l.has_text) o.text(l.name);
    o.pad4();
    return o.bytes;
}

// Lays out the offsets first and then writes in the same order, as geometry does. It reads
// looks[0], so the caller must have made sure there is a look, and each look needs as many paths
// as that one, because the path table is sized from it.
std::string descriptor(const model_recipe_t& r)
{
    const uint32_t materials = uint32_t(r.looks[0].paths.size());
    // One flat list in part order, so that a part's properties form a consecutive range. The
    // pointers refer into r, which stays unchanged meanwhile.
    std::vector<const model_recipe_property_t*> records;
    uint32_t row_bytes = 0;
    for (const model_recipe_part_t& part : r.parts)
        for (const model_recipe_property_t& property : part.properties) {
            records.push_back(&property);
            // Only 32-bit properties take room in a variant's row; an int, a string and a bool
            // make a row of 8 bytes.
            if (property.type != PMD_TYPE_STRING) row_bytes += 4;
        }
    const uint32_t looks = uint32_t(PMD_HEADER_SIZE);
    const uint32_t variants = looks + uint32_t(r.looks.size() * 8);
    const uint32_t ranges = variants + uint32_t(r.variants.size() * 8);
    const uint32_t values = ranges + uint32_t(r.parts.size() * 8);
    const uint32_t properties = values + uint32_t(r.variants.size() * row_bytes);
    const uint32_t paths = properties + uint32_t(records.size() * PMD_PROPERTY_SIZE);
    const uint32_t strings = paths + uint32_t(r.looks.size() * materials * 4);

    out_t o;
    for (uint32_t word : {PMD_VERSION, materials, uint32_t(r.looks.size()), 0u, uint32_t(r.variants.size()),
                          uint32_t(r.parts.size()), 0u, row_bytes, 0u, looks, variants, ranges, values, properties,
                          paths})
        o.u32(word);
    for (const model_recipe_look_t& look : r.looks) o.u64(look.token);
    for (uint64_t variant : r.variants) o.u64(variant);
    uint32_t record = 0;
    for (const model_recipe_part_t& part : r.parts) {
        // Each part stores a start and an end, the end not included. Parts with 2, 0 and 3
        // properties give 0 2, 2 2 and 2 5.
        o.u32(record);
        record += uint32_t(part.properties.size());
        o.u32(record);
    }
    // Rows are variant by variant, so each property that is not a string needs a value for every
    // variant.
    for (size_t v = 0; v < r.variants.size(); ++v)
        for (const model_recipe_property_t* property : records)
            if (property->type != PMD_TYPE_STRING) o.u32(property->values[v]);
    // Texts in order: the material paths look-major, then the string properties.
    uint32_t text = strings;
    // The path table is written after the property records, but the path texts lie before the
    // property texts. The paths are therefore measured first, which leaves text where the first
    // string property begins.
    std::vector<uint32_t> path_offsets;
    for (const model_recipe_look_t& look : r.looks)
        for (const std::string& path : look.paths) {
            // Offsets here count from the start of the file, so 0 falls in the header and can
            // stand for no material.
            path_offsets.push_back(path.empty() ? 0 : text);
            if (!path.empty()) text += uint32_t(path.size() + 1);
        }
    // A byte offset within one variant's row; variant v finds its value at values + v * row_bytes
    // + value.
    uint32_t value = 0;
    for (const model_recipe_property_t* property : records) {
        o.u64(property->token);
        o.u32(property->type);
        if (property->type == PMD_TYPE_STRING) {
            o.u32(text);
            text += uint32_t(property->text.size() + 1);
        } else {
            o.u32(value);
            value += 4;
        }
    }
    for (uint32_t offset : path_offsets) o.u32(offset);
    for (const model_recipe_look_t& look : r.looks)
        for (const std::string& path : look.paths)
            if (!path.empty()) o.text(path);
    for (const model_recipe_property_t* property : records)
        if (property->type == PMD_TYPE_STRING) o.text(property->text);
    o.pad4();
    return o.bytes;
}

// Stores durations, then keys, optional root translations and finally the channels' bone bytes;
// with the single bytes last, the floats before them stay aligned to 4.
std::string animation(const model_recipe_animation_t& a)
{
    const uint32_t frames = uint32_t(a.frames.size());
    const uint32_t channels = uint32_t(a.channels.size());
    // The first frame decides for the whole animation, so the frames must agree on having a root
    // translation.
    const bool has_root = frames > 0 && a.frames[0].has_root;
    const uint32_t durations = uint32_t(PMA_HEADER_SIZE);
    const uint32_t keys = durations + frames * 4;
    // Relies on each frame holding one key a channel. With 2 frames, 3 channels, a 40-byte header
    // and 56-byte keys, the keys start at 48 and the roots at 384; the bones follow at 408, or at
    // 384 without roots.
    const uint32_t roots = keys + frames * channels * uint32_t(PMA_KEY_SIZE);
    const uint32_t bones = roots + (has_root ? frames * 12 : 0);

    out_t o;
    o.u32(PMA_VERSION);
    o.zeros(8);
    // The frame count is stored in 16 bits, so it must not exceed 65535.
    o.u16(uint16_t(frames));
    o.u16(has_root ? PMA_ROOT_TRANSLATION : 0);
    o.u32(channels);
    o.f32(a.length);
    o.u32(durations);
    o.u32(bones);
    o.u32(keys);
    o.u32(has_root ? roots : 0);
    for (const model_recipe_frame_t& frame : a.frames) o.f32(frame.duration);
    // Keys go frame by frame, and within a frame in the order of the channels.
    for (const model_recipe_frame_t& frame : a.frames)
        for (const model_recipe_key_t& key : frame.keys) {
            o.f32s(key.orientation, 4);
            o.f32s(key.rotation, 4);
            o.f32s(key.move, 3);
            o.f32s(key.scale, 3);
        }
    if (has_root)
        for (const model_recipe_frame_t& frame : a.frames) o.f32s(frame.root, 3);
    for (uint8_t bone : a.channels) o.u8(bone);
    o.pad4();
    return o.bytes;
}

// Used both for the layout and for the size stored in each record, so the two agree. It must also
// match the bytes collision writes: a mesh record takes 20, and one with four fields 16 + 8 + 16 =
// 40.
uint32_t record_size(uint32_t type)
{
    return uint32_t(pmc_record_size(type));
}

// Places materials, the set table, the mesh table, the records and the mesh data in that order. It
// reads material_rows[0], which the caller has checked, and takes the length of all rows from it.
std::string collision(const model_recipe_t& r)
{
    const uint32_t row_length = uint32_t(r.material_rows[0].size());
    const uint32_t materials = uint32_t(PMC_HEADER_SIZE);
    const uint32_t sets = materials + uint32_t(r.material_rows.size()) * row_length * 4;
    const uint32_t meshes = sets + uint32_t(r.sets.size() * 4);
    const uint32_t records = meshes + uint32_t(r.meshes.size() * PMC_MESH_SIZE);

    std::vector<uint32_t> set_offsets;
    uint32_t at = records;
    for (const std::vector<model_recipe_primitive_t>& set : r.sets) {
        set_offsets.push_back(at);
        for (const model_recipe_primitive_t& primitive : set) at += record_size(primitive.type);
        // Even an empty set has this record. A set at 100 with a single 20-byte mesh record
        // therefore ends at 136, where the next one starts.
        at += uint32_t(PMC_RECORD_HEADER_SIZE);  // the end record
    }
    std::vector<uint32_t> mesh_vertices, mesh_indices;
    for (const model_recipe_mesh_t& mesh : r.meshes) {
        mesh_vertices.push_back(at);
        at += uint32_t(mesh.positions.size() * 4);
        mesh_indices.push_back(at);
        at = (at + uint32_t(mesh.indices.size() * 2) + 3) & ~3u;
    }

    out_t o;
    // The header names the mesh table before the set table, although the set table comes first in
    // the file.
    for (uint32_t word : {PMC_VERSION, 0u, 0u, row_length, 0u, 0u, 0u, materials, meshes, sets}) o.u32(word);
    for (const std::vector<uint32_t>& row : r.material_rows)
        for (uint32_t material : row) o.u32(material);
    for (uint32_t offset : set_offsets) o.u32(offset);
    for (size_t i = 0; i < r.meshes.size(); ++i) {
        o.u32(uint32_t(r.meshes[i].indices.size()));
        o.u32(uint32_t(r.meshes[i].positions.size() / 3));
        o.u32(mesh_vertices[i]);
        o.u32(mesh_indices[i]);
    }
    for (const std::vector<model_recipe_primitive_t>& set : r.sets) {
        for (const model_recipe_primitive_t& primitive : set) {
            o.u32(primitive.type);
            o.u32(record_size(primitive.type));
            o.u32(primitive.material);
            o.u32(primitive.user);
            if (primitive.type == PMC_MESH) {
                // A mesh record ends with its index into the mesh table, without the eight zero
                // bytes and floats of the other types; the table must keep the order of r.meshes.
                o.u32(primitive.mesh);
                continue;
            }
            o.zeros(8);
            o.f32s(primitive.fields.data(), primitive.fields.size());
        }
        for (uint32_t word : {uint32_t(PMC_END), 0u, 0u, 0u}) o.u32(word);
    }
    for (const model_recipe_mesh_t& mesh : r.meshes) {
        o.f32s(mesh.positions.data(), mesh.positions.size());
        // Indices keep their listed order here; only geometry reverses the winding.
        for (uint16_t index : mesh.indices) o.u16(index);
        o.pad4();
    }
    return o.bytes;
}

// Turns "out/anim/walk.pma" into "walk". It cuts four characters without looking at them, so it
// may only be called once the extension has matched.
std::string base_name(const std::string& output)
{
    const size_t slash = output.find_last_of('/');
    std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    return name.substr(0, name.size() - 4);
}

}  // namespace

// Compares the last four characters exactly, so ".PMG" is refused. *bytes is set only on success
// and *error only on failure.
bool model_recipe_bytes(const model_recipe_t& recipe, const std::string& output, std::string* bytes,
                        std::string* error)
{
    const std::string extension = output.size() >= 4 ? output.substr(output.size() - 4) : "";
    if (extension == ".pmg") {
        *bytes = geometry(recipe);
        return true;
    }
    if (extension == ".pmd") {
        // descriptor indexes the first look without a check of its own.
        if (recipe.looks.empty() || recipe.variants.empty()) {
            *error = "a descriptor needs a look and a variant";
            return false;
        }
        *bytes = descriptor(recipe);
        return true;
    }
    if (extension == ".pma") {
        const std::string name = base_name(output);
        // If two animations share a name, the first one is written.
        for (const model_recipe_animation_t& a : recipe.animations) {
            if (a.name == name) {
                *bytes = animation(a);
                return true;
            }
        }
        *error = "the recipe has no animation '" + name + "'";
        return false;
    }
    if (extension == ".pmc") {
        if (recipe.material_rows.empty() || recipe.sets.empty()) {
            *error = "a collision needs a material row and a set";
            return false;
        }
        *bytes = collision(recipe);
        return true;
    }
    if (extension == ".pdd") {
        if (recipe.exits.empty()) {
            *error = "a prefab descriptor needs an exit";
            return false;
        }
        prefab_desc_spec_t spec;
        for (const model_recipe_exit_t& from : recipe.exits) {
            prefab_exit_t exit;
            exit.position = vec3_t(from.position[0], from.position[1], from.position[2]);
            exit.direction = vec3_t(from.direction[0], from.direction[1], from.direction[2]);
            for (uint32_t& lane : exit.lanes) lane = PREFAB_NO_CURVE;
            for (uint32_t& ending : exit.ending) ending = PREFAB_NO_CURVE;
            // Taken before this exit's points are appended, so it marks their start in the shared
            // list. Exits with 2 and 3 points get first 0, count 2 and first 2, count 3.
            exit.first_edge_point = uint32_t(spec.edge_points.size());
            exit.edge_point_count = uint32_t(from.edges.size() / 3);
            // Points and normals are read with the same index, so normals must be as long as
            // edges.
            for (size_t i = 0; i + 2 < from.edges.size(); i += 3) {
                spec.edge_points.push_back(vec3_t(from.edges[i], from.edges[i + 1], from.edges[i + 2]));
                spec.edge_normals.push_back(vec3_t(from.normals[i], from.normals[i + 1], from.normals[i + 2]));
            }
            spec.exits.push_back(exit);
        }
        *bytes = prefab_desc_write(spec);
        return true;
    }
    *error = "'" + output + "' is no model file (.pmg, .pmd, .pma, .pmc or .pdd)";
    return false;
}

}  // namespace zelvo
