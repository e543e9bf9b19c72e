/*
 * Assembles five small binary model files in memory, each by appending its fields in file order to
 * one writer_t and returning the bytes. The helpers append one table row or header each, so the
 * order and width of their writes are the row layouts. Offsets are written as constants ahead of
 * the data they point at, some from model_fixture_layout_t and others as plain numbers, and
 * nothing here computes them, so adding or widening a field means working out each later offset
 * again. The put and get functions change and read fields of a finished string, and the recipe
 * states the same content as text.
 */
#include "game/model/testing/model_fixtures.h"

#include <cstring>
#include <initializer_list>

namespace zelvo {

namespace {

// Marks an absent stream or text. 0 could not do so for a locator's text, because text offsets
// count from the start of the strings block and "wheel_f_0" lies at 0.
constexpr uint32_t NONE = 0xFFFFFFFF;

// The 8-byte token of a short name: base 38, first character least significant (digits
// 1-10, letters 11-36, "_" 37).
uint64_t token(const char* name)
{
    // "arm" gives 11 + 28 * 38 + 23 * 1444 = 34287. An empty name gives 0. Twelve characters still
    // fit in 64 bits; from the thirteenth on the sum can wrap.
    uint64_t value = 0;
    uint64_t weight = 1;
    for (const char* c = name; *c; ++c, weight *= 38) {
        // Digits start at 1, not 0, so that a trailing "0" still changes the value. Any character
        // outside 0-9 and a-z, capitals included, becomes 37 like "_".
        const uint64_t digit = *c >= '0' && *c <= '9' ? uint64_t(*c - '0' + 1)
                               : *c >= 'a' && *c <= 'z' ? uint64_t(*c - 'a' + 11)
                                                        : 37;
        value += digit * weight;
    }
    return value;
}

// Appends little-endian values to a growing string. The wider integers are built from the narrower
// ones, low half first, so the bytes do not depend on the byte order of the machine that runs the
// tests.
class writer_t {
public:
    void u8(uint8_t v) { bytes_.push_back(char(v)); }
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
    // Copies the float's bit pattern into an integer with memcpy, which keeps it exact and avoids
    // reading a float through an integer pointer.
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void floats(std::initializer_list<float> values)
    {
        for (float v : values) f32(v);
    }
    void name(const char* text) { u64(token(text)); }
    void text(const char* t)
    {
        bytes_.append(t);
        u8(0);
    }
    // Fills with zeros up to the next multiple of 4 and adds nothing when the size is one already.
    void pad4()
    {
        while (bytes_.size() % 4) u8(0);
    }
    void zeros(size_t n) { bytes_.append(n, '\0'); }
    uint32_t at() const { return uint32_t(bytes_.size()); }
    void patch(size_t offset, uint32_t value) { model_fixture_put_u32(&bytes_, offset, value); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A matrix with only a translation (the core's layout: m3, m7, m11).
void translation_matrix(writer_t* w, float x, float y, float z)
{
    w->floats({1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1});
}

// Appends one 200-byte bone row. The model-space position gives both the bind matrix and its
// inverse, which for a pure translation is just the negated offset; x, y, z are the offset from
// the parent. Nothing checks that the two positions agree.
void bone(writer_t* w, const char* name, float x, float y, float z, float model_x, float model_y, float model_z,
          uint8_t parent)
{
    w->name(name);
    translation_matrix(w, model_x, model_y, model_z);
    // Subtracting from 0.0f keeps a zero as +0. A unary minus would give -0, whose sign bit would
    // change the bytes.
    translation_matrix(w, 0.0f - model_x, 0.0f - model_y, 0.0f - model_z);
    w->floats({1, 0, 0, 0});  // scale orientation
    w->floats({1, 0, 0, 0});  // rotation
    w->floats({x, y, z});     // translation
    w->floats({1, 1, 1});     // scale
    w->f32(1);                // scale factor
    w->u8(parent);
    w->zeros(3);
}

void part(writer_t* w, const char* name, uint32_t pieces, uint32_t first_piece, uint32_t locators,
          uint32_t first_locator)
{
    w->name(name);
    w->u32(pieces);
    w->u32(first_piece);
    w->u32(locators);
    w->u32(first_locator);
}

void locator(writer_t* w, const char* name, std::initializer_list<float> position,
             std::initializer_list<float> rotation, uint32_t text)
{
    w->name(name);
    w->floats(position);
    w->u32(0);
    w->floats(rotation);
    w->u32(text);
}

// Filled by position in model_fixture_pmg, so the order of these members decides which number goes
// to which stream. Reordering them silently moves the offsets.
struct piece_offsets_t {
    uint32_t positions, normals, b, c, d, tangents, indices, sets, bones, weights;
};

// Appends one 72-byte row: four counts, four floats of sphere, then ten offsets counted from the
// start of the file.
void piece(writer_t* w, uint32_t index_count, uint32_t vertex_count, uint32_t influences, uint32_t material,
           std::initializer_list<float> sphere, const piece_offsets_t& o)
{
    w->u32(index_count);
    w->u32(vertex_count);
    w->u32(influences);
    w->u32(material);
    w->floats(sphere);
    for (uint32_t offset : {o.positions, o.normals, o.b, o.c, o.d, o.tangents, o.indices, o.sets, o.bones, o.weights})
        w->u32(offset);
}

}  // namespace

// Overwrites four bytes in place, lowest first: 0x506D6710 is stored as 10 67 6D 50. The string
// must already reach offset + 4, as nothing is appended or checked.
void model_fixture_put_u32(std::string* bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = char(value >> (8 * i));
}

void model_fixture_put_f32(std::string* bytes, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    model_fixture_put_u32(bytes, offset, bits);
}

uint32_t model_fixture_get_u32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    // Starts at the highest byte and shifts it up. The cast to uint8_t keeps a byte of 0x80 or
    // more from being sign-extended into the bits above it where char is signed.
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[offset + i]);
    return value;
}

// The tables follow each other without gaps: the header ends at 92, two bones of 200 bytes at 492,
// three parts of 24 at 564, three locators of 44 at 696 and two pieces of 72 at 840, where the
// vertices begin.
std::string model_fixture_pmg()
{
    using L = model_fixture_layout_t;
    writer_t w;
    // Header: magic, counts, the model's sphere, the table offsets, the blocks.
    w.u32(0x506D6710);
    w.u32(2);  // pieces
    w.u32(3);  // parts
    w.u32(2);  // bones
    w.u32(3);  // locators
    w.floats({0, 0.5f, 0, 3});
    w.u32(L::pmg_bones);
    w.u32(L::pmg_parts);
    w.u32(L::pmg_locators);
    w.u32(L::pmg_pieces);
    w.u32(L::pmg_strings);
    w.zeros(12);
    w.u32(L::pmg_vertices);
    w.u32(L::pmg_vertex_bytes);
    w.u32(0);
    w.u32(0);
    w.u32(L::pmg_indices);
    // The index block's size in bytes: nine 16-bit indices, without the padding after them.
    w.u32(18);

    bone(&w, "root", 0, 0, 0, 0, 0, 0, 255);
    bone(&w, "arm", 0, 1, 0, 0, 1, 0, 0);

    // Each part names a count and a first row for pieces and then for locators. The ranges run on
    // from one another, and the empty last part starts at 2 and 3, just past the end of both
    // tables.
    part(&w, "body", 1, 0, 2, 0);
    part(&w, "door", 1, 1, 1, 2);
    part(&w, "body", 0, 2, 0, 3);

    locator(&w, "wheel_f_0", {-0.8f, 0.4f, -1.5f}, {1, 0, 0, 0}, 0);
    locator(&w, "hook", {0, 1.2f, 2.5f}, {0.7071068f, 0, 0.7071068f, 0}, NONE);
    locator(&w, "door_l", {1, 1, 0}, {1, 0, 0, 0}, 10);

    // Piece 0 at 840: 3 vertices; piece 1 at 948: 4 vertices with stream D and tangents.
    piece(&w, 3, 3, 0, 0, {0.5f, 0.5f, 0, 0.75f}, {840, 876, 912, 936, NONE, NONE, 1172, NONE, NONE, NONE});
    piece(&w, 6, 4, 2, 1, {0, 0, 0, 2.25f}, {948, 996, 1044, 1076, 1092, 1108, 1178, 1192, 1200, 1204});

    // The vertex block.
    w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1});
    w.floats({0, 0, 1, 0, 0, 1});
    for (int i = 0; i < 3; ++i) w.u32(0xFF0000FF);  // red, opaque
    w.floats({-1, 0, -2, 1, 0, -2, 1, 0, 2, -1, 0, 2});
    w.floats({0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0});
    w.floats({0, 0, 1, 0, 1, 1, 0, 1});
    for (int i = 0; i < 4; ++i) w.u32(0xFFFFFFFF);
    // The lowest byte is stored first, so 0x281E140A comes out as 0A 14 1E 28.
    for (int i = 0; i < 4; ++i) w.u32(0x281E140A);  // 10, 20, 30, 40
    for (int i = 0; i < 4; ++i) w.floats({1, 0, 0, 1});

    // The index block, then piece 1's weights: sets 0 0 1 1; set 0 (root 255, arm 0),
    // set 1 (root 128, arm 127).
    for (uint16_t i : {0, 1, 2, 0, 1, 2, 0, 2, 3}) w.u16(i);
    // The indices end at 1190; two zero bytes bring the weight sets to 1192, the offset given in
    // piece 1's row.
    w.pad4();
    for (uint16_t s : {0, 0, 1, 1}) w.u16(s);
    for (uint8_t b : {0, 1, 0, 1}) w.u8(b);
    for (uint8_t weight : {255, 0, 128, 127}) w.u8(weight);

    // "wheel_f_0" takes 10 bytes with its terminator, which is why the "door_l" locator carries
    // text offset 10.
    w.text("wheel_f_0");
    w.text("door_l");
    w.pad4();
    return w.bytes();
}

std::string model_fixture_pmd()
{
    writer_t w;
    // Fifteen words make a 60-byte header. Its last six are the table offsets: looks at 60,
    // variants at 76, property ranges at 92, values at 116, records at 140 and material paths at
    // 204.
    for (uint32_t word : {4u, 2u, 2u, 0u, 2u, 3u, 0u, 12u, 0u, 60u, 76u, 92u, 116u, 140u, 204u}) w.u32(word);
    w.name("default");
    w.name("dark");
    w.name("default");
    w.name("nodoor");
    // A begin and end record number for each part: 0-2, 2-4, and the empty 4-4.
    for (uint32_t bound : {0u, 2u, 2u, 4u, 4u, 4u}) w.u32(bound);
    // Three values for each variant, 12 bytes apart. The records below hold byte offsets into such
    // a group, so "count" at 8 is 7 for "default" and 9 for "nodoor". "label" instead holds 265,
    // the place of "cab" in the file.
    for (uint32_t value : {1u, 1u, 7u, 1u, 0u, 9u}) w.u32(value);
    // Records: name, type, value.
    w.name("visible");
    w.u32(1);
    w.u32(0);
    w.name("label");
    w.u32(5);
    w.u32(265);
    w.name("visible");
    w.u32(0);
    w.u32(4);
    w.name("count");
    w.u32(1);
    w.u32(8);
    // Material paths, look-major.
    for (uint32_t path : {220u, 229u, 256u, 0u}) w.u32(path);
    // These paths are counted from the start of the file: the strings begin at 220, and lengths of
    // 9, 27 and 9 bytes put the next ones at 229, 256 and 265. The 0 above stands for no material.
    w.text("body.mat");
    w.text("/material/sample/white.mat");
    w.text("dark.mat");
    w.text("cab");
    w.pad4();
    return w.bytes();
}

namespace {

// Appends one 56-byte key; only its rotation, scalar first, and its translation vary between the
// fixtures.
void key(writer_t* w, std::initializer_list<float> rotation, std::initializer_list<float> translation)
{
    w->floats({1, 0, 0, 0});
    w->floats(rotation);
    w->floats(translation);
    w->floats({1, 1, 1});
}

// Appends the 40-byte header, so the first table can start at 40. Frame count and flags share one
// 32-bit word, the count in its low half.
void animation_header(writer_t* w, uint16_t frames, uint16_t flags, uint32_t channels, float length,
                      uint32_t durations, uint32_t bones, uint32_t keys, uint32_t roots)
{
    w->u32(3);
    w->zeros(8);
    w->u16(frames);
    w->u16(flags);
    w->u32(channels);
    w->f32(length);
    w->u32(durations);
    w->u32(bones);
    w->u32(keys);
    w->u32(roots);
}

}  // namespace

std::string model_fixture_pma_wave()
{
    writer_t w;
    // Durations fill 40-48, four keys of 56 bytes 48-272, the root translations 272-296, and the
    // two channel bones come last at 296.
    animation_header(&w, 2, 0x2, 2, 0.5f, 40, 296, 48, 272);
    w.floats({0.25f, 0.25f});
    key(&w, {1, 0, 0, 0}, {0, 0, 0});
    key(&w, {0.7071068f, 0.7071068f, 0, 0}, {0, 1, 0});
    key(&w, {1, 0, 0, 0}, {0, 0.5f, 0});
    key(&w, {1, 0, 0, 0}, {0, 1, 0});
    w.floats({0, 0, 0, 0, 0, 1});
    w.u8(0);
    w.u8(1);
    w.pad4();
    return w.bytes();
}

std::string model_fixture_pma_still()
{
    writer_t w;
    // One duration ends at 44 and one key at 100, where the channel's bone number sits. The root
    // offset is 0 because there is no such table.
    animation_header(&w, 1, 0, 1, 0.5f, 40, 100, 44, 0);
    w.f32(0.5f);
    key(&w, {1, 0, 0, 0}, {0, 1, 0});
    w.u8(1);
    w.pad4();
    return w.bytes();
}

namespace {

// Appends the 16-byte head of a record. next is the distance in bytes from this record to the
// following one, so it must equal the head plus whatever the caller appends: a box has 16 + 8 + 40
// = 64.
void record(writer_t* w, uint32_t type, uint32_t next, uint32_t material, uint32_t user)
{
    w->u32(type);
    w->u32(next);
    w->u32(material);
    w->u32(user);
}

}  // namespace

std::string model_fixture_pmc()
{
    writer_t w;
    for (uint32_t word : {5u, 0u, 0u, 2u, 0u, 0u, 0u, 40u, 56u, 48u}) w.u32(word);
    w.u32(12);
    w.u32(13);
    // The set table: set 0 starts at 72 and its records fill 240 bytes, so set 1 starts at 312.
    w.u32(72);
    w.u32(312);
    for (uint32_t field : {3u, 3u, 328u, 364u}) w.u32(field);
    record(&w, 1, 64, 0, 7);
    w.zeros(8);
    w.floats({0, 1, 0, 1, 0, 0, 0, 1, 0.5f, 2});
    record(&w, 2, 40, 1, 8);
    w.zeros(8);
    w.floats({0, 0.5f, 1, 0.5f});
    record(&w, 3, 60, 0, 9);
    w.zeros(8);
    w.floats({1, 0, 0, 0.7071068f, 0, 0, 0.7071068f, 0.25f, 2});
    record(&w, 4, 40, 1, 10);
    w.zeros(8);
    w.floats({0, 1, 0, -0.5f});
    record(&w, 5, 20, 0, 11);
    w.u32(0);
    // A record of type 6 ends a set. The first closes set 0 and the second is all of set 1.
    record(&w, 6, 0, 0, 0);
    record(&w, 6, 0, 0, 0);
    w.floats({0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (uint16_t i : {0, 2, 1}) w.u16(i);
    w.pad4();
    return w.bytes();
}

// The two pieces list each triangle's last two corners the other way round from the .pmg bytes (0
// 2 1 for 0 1 2, 0 3 2 for 0 2 3), while the collision mesh has 0 2 1 in both. Keep that
// difference when changing triangles.
std::string model_fixture_recipe()
{
    return "# The readers' fixtures.\n"
           "bounds 0 0.5 0 3\n"
           "bone root - 0 0 0\n"
           "bone arm root 0 1 0\n"
           "\n"
           "part body\n"
           "property visible bool 1 1\n"
           "property label string cab\n"
           "piece 0\n"
           "  positions 0 0 0  1 0 0  0 1 0\n"
           "  normals 0 0 1  0 0 1  0 0 1\n"
           "  texcoords 0 0  1 0  0 1\n"
           "  color 255 0 0 255\n"
           "  indices 0 2 1\n"
           "  bounds 0.5 0.5 0 0.75\n"
           "end\n"
           "locator wheel_f_0 -0.8 0.4 -1.5\n"
           "locator hook 0 1.2 2.5 rotation 0.7071068 0 0.7071068 0 notext\n"
           "\n"
           "part door\n"
           "property visible int 1 0\n"
           "property count bool 7 9\n"
           "piece 1\n"
           "  positions -1 0 -2  1 0 -2  1 0 2  -1 0 2\n"
           "  normals 0 1 0  0 1 0  0 1 0  0 1 0\n"
           "  texcoords 0 0  1 0  1 1  0 1\n"
           "  stream_d 10 20 30 40  10 20 30 40  10 20 30 40  10 20 30 40\n"
           "  tangents 1 0 0 1  1 0 0 1  1 0 0 1  1 0 0 1\n"
           "  indices 0 2 1  0 3 2\n"
           "  bounds 0 0 0 2.25\n"
           "  influences 2\n"
           "  set root 255 arm 0\n"
           "  set root 128 arm 127\n"
           "  vertex_sets 0 0 1 1\n"
           "end\n"
           "locator door_l 1 1 0\n"
           "\n"
           "part body\n"
           "\n"
           "look default body.mat /material/sample/white.mat\n"
           "look dark dark.mat -\n"
           "variant default\n"
           "variant nodoor\n"
           "\n"
           "animation wave\n"
           "channels root arm\n"
           "frame 0.25 root 0 0 0\n"
           "key\n"
           "key rotation 0.7071068 0.7071068 0 0 move 0 1 0\n"
           "frame 0.25 root 0 0 1\n"
           "key move 0 0.5 0\n"
           "key move 0 1 0\n"
           "end\n"
           "animation still\n"
           "channels arm\n"
           "frame 0.5\n"
           "key move 0 1 0\n"
           "end\n"
           "\n"
           "materials 12 13\n"
           "set\n"
           "box 0 7  0 1 0  1 0 0 0  1 0.5 2\n"
           "sphere 1 8  0 0.5 1  0.5\n"
           "cylinder 0 9  1 0 0  0.7071068 0 0 0.7071068  0.25 2\n"
           "plane 1 10  0 1 0 -0.5\n"
           "mesh 0 11\n"
           "  positions 0 0 0  1 0 0  0 0 1\n"
           "  indices 0 2 1\n"
           "end\n"
           "set\n";
}

}  // namespace zelvo
