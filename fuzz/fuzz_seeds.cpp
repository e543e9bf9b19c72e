/*
 * Builds starting inputs for fuzz targets as pairs of a file name and a byte string, one function
 * for each input format. Many inputs are put together here field by field, lowest byte first;
 * others come from test tables, fixtures and the archive, prefab and tone writers. Whole records
 * stand beside ones that are cut short, claim huge counts or name nodes past the array. The map,
 * settings and undo seeds reuse the record builders of the simpler seeds, putting a four-byte type
 * code where a one-byte selector stood. A change to a shared builder therefore moves bytes in
 * several seed lists, including the offsets at which some are patched or cut.
 */
#include "fuzz/fuzz_seeds.h"

#include <cstdint>
#include <cstring>

#include "game/model/testing/model_fixtures.h"
#include "game/render/kdop/testing/btr_fixtures.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "tools/qar/zip_writer.h"
#include "tools/tonegen/tone_recipe.h"
#include "zxcore/testing/tga_header.h"
#include "zxcore/text/name_token.h"
#include "zxshared/effect/tests/effect_text_cases.h"

namespace zelvo {

namespace {

// "07-a-technique-without-a-path" from place 7 and its case's words.
std::string seed_name(size_t place, const char* what, const char* extension)
{
    // The leading zero keeps names in table order when sorted, up to place 99.
    std::string name = (place < 10 ? "0" : "") + std::to_string(place) + "-";
    // Starts true because the name already ends in a dash, so words that open with a space or a
    // sign add no second one.
    bool is_dash = true;
    // The limit counts the place and its dash too; the extension comes on top of the 60
    // characters.
    for (const char* c = what; *c && name.size() < 60; ++c) {
        const bool is_word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (is_word) {
            name += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        } else if (!is_dash) {
            name += '-';
        }
        // Remembers whether the last character was a separator, so a run of them gives one dash:
        // "a, b" becomes "a-b".
        is_dash = !is_word;
    }
    while (name.back() == '-') name.pop_back();
    // The place's digits end the loop above, so a case without letters or digits at place 7 is
    // named "07" plus the extension.
    return name + extension;
}

// Case needs a what that converts to a C string and a text holding the whole input. The place in
// front keeps names distinct when two cases share their words, but a case inserted in the table
// renames all that follow it.
template <class Case>
std::vector<fuzz_seed_t> table_seeds(const std::vector<Case>& cases, const char* extension)
{
    std::vector<fuzz_seed_t> seeds;
    for (size_t i = 0; i < cases.size(); ++i) seeds.push_back({seed_name(i, cases[i].what, extension), cases[i].text});
    return seeds;
}

// The folder "d/" has no record of its own and appears only in the paths of its file and its
// subfolder, unlike in the next archive, where each folder has one.
std::string archive_of_stored_entries()
{
    zip_writer_t zip;
    zip.add("d/a.txt", "alpha");
    zip.add_dir("d/e/");
    zip.add("b.bin", std::string(40, 'b'));
    return zip.finish();
}

// As the packer writes a game archive: a record for every folder, sorted names.
std::string archive_of_folders()
{
    zip_writer_t zip;
    zip.add("autoexec.cfg", "exec /home/config.cfg\r\n");
    zip.add_dir("material/");
    zip.add("material/material.db", "");
    zip.add_dir("material/sample/");
    zip.add("material/sample/grey.tga", std::string(18 + 4 * 3, '\x7f'));
    return zip.finish();
}

std::string archive_with_extras()
{
    zip_writer_t zip;
    zip_writer_t::options_t options;
    // A ZIP extra field: a two-byte id, a little-endian size of 5, then five bytes of data. The
    // length 9 must be given, since a plain C string would end at the first zero, after three
    // bytes.
    options.extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
    options.comment = "a comment";
    zip.add("x.txt", "with extra field and comment", options);
    zip.add("y.txt", "plain");
    return zip.finish();
}

std::string archive_with_compressed_records()
{
    zip_writer_t zip;
    zip.add("before.txt", "stored one");
    zip_writer_t::options_t deflated;
    // Method 8 is deflate in the ZIP format. packed.txt sets method, while liar.txt below sets
    // local_method alone and leaves method at its default.
    deflated.method = 8;
    zip.add("packed.txt", "pretend this is deflated", deflated);
    zip_writer_t::options_t liar;
    liar.local_method = 8;
    zip.add("liar.txt", "data", liar);
    return zip.finish();
}

std::string archive_of_refused_names()
{
    zip_writer_t zip;
    zip.add("../up.txt", "outside");
    zip.add("dir/./x", "dotted");
    zip.add("/abs.txt", "rooted");
    zip.add_dir("./");
    zip.add("dir/kept.txt", "kept");
    // The order matters: "thing" is already a file when the next entry needs a folder of that
    // name.
    zip.add("thing", "a file");
    zip.add("thing/inner.txt", "cannot live under a file");
    return zip.finish();
}

// The end record claims more records than the directory holds.
std::string archive_that_miscounts()
{
    zip_writer_t zip;
    zip.add("one.txt", "1");
    zip.add("two.txt", "22");
    // The argument is the claimed number of records, 3, against the two added above.
    return zip.finish(3);
}

using test::tga_fields_t;

// A header (followed by an image ID of id_length bytes), then the body.
std::string tga_file(const tga_fields_t& f, const std::string& body)
{
    return test::tga_header(f) + body;
}

// Size 3 and seed 1 give 01 0E 1B. As 13 is odd, no byte value repeats within 256 places, and
// strings of nearby seeds differ in every byte, so a shifted or swapped pixel shows up.
std::string pattern(size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = char(i * 13 + seed);
    return out;
}

}  // namespace

std::vector<fuzz_seed_t> fuzz_zip_seeds()
{
    return {
        {"stored.qar", archive_of_stored_entries()},
        {"folders.qar", archive_of_folders()},
        {"extras.qar", archive_with_extras()},
        {"compressed.qar", archive_with_compressed_records()},
        {"refused-names.qar", archive_of_refused_names()},
        {"miscounted.qar", archive_that_miscounts()},
    };
}

std::vector<fuzz_seed_t> fuzz_tga_seeds()
{
    std::vector<fuzz_seed_t> seeds;
    tga_fields_t f;
    f.width = 4;
    f.height = 2;
    // No depth is set before this seed, so its 4 * 2 * 3 = 24 body bytes rely on the default depth
    // of the header fields. The next seed reuses f at four bytes a pixel.
    seeds.push_back({"true-colour-24.tga", tga_file(f, pattern(4 * 2 * 3, 1))});
    f.depth = 32;
    f.id_length = 3;
    seeds.push_back({"true-colour-32-id.tga", tga_file(f, pattern(4 * 2 * 4, 2))});

    // Runs and raw packets: three of A, B, C, two of D, E.
    for (unsigned size : {3u, 4u}) {
        const std::string a = pattern(size, 1), b = pattern(size, 2), c = pattern(size, 3), d = pattern(size, 4),
                          e = pattern(size, 5);
        tga_fields_t packed;
        // In the TGA format type 10 is run-length true-colour, type 1 is colour-mapped and type 9
        // is its run-length form.
        packed.image_type = 10;
        packed.depth = uint8_t(size * 8);
        packed.width = 4;
        packed.height = 2;
        // A packet head holds the pixel count less one in its low seven bits, and its top bit
        // marks a run. So 0x82, 0x01, 0x81 and 0x00 cover 3 + 2 + 2 + 1 = 8 pixels, the whole 4 by
        // 2 image, and the raw packet of B and C crosses from the first row into the second. The
        // zero head is made with std::string(1, '\0') because the literal "\0" would append
        // nothing.
        seeds.push_back({"run-length-" + std::to_string(size * 8) + ".tga",
                         tga_file(packed, "\x82" + a + "\x01" + b + c + "\x81" + d + std::string(1, '\0') + e)});
    }

    // Three map entries of three bytes each. They follow the image ID, which comes with the
    // header, and the pixel indices follow them.
    const std::string map24 = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
    tga_fields_t mapped;
    mapped.image_type = 1;
    mapped.depth = 8;
    mapped.entry_bits = 24;
    mapped.map_length = 3;
    mapped.id_length = 5;
    mapped.width = 3;
    mapped.height = 1;
    // The pixels are entries 2, 0 and 1. The explicit length keeps the zero index, at which the
    // literal would otherwise end.
    seeds.push_back({"colour-mapped-24.tga", tga_file(mapped, map24 + std::string("\x02\x00\x01", 3))});
    mapped.image_type = 9;
    mapped.width = 5;
    // 0x82 repeats entry 1 three times and 0x01 opens a raw packet of entries 0 and 2, which makes
    // the five pixels of the new width.
    seeds.push_back({"colour-mapped-run-length.tga", tga_file(mapped, map24 + std::string("\x82\x01\x01\x00\x02", 5))});
    // The same fields serve again, so whatever the earlier seeds changed must be set anew: the
    // type goes back from 9 to 1 and the ID from five bytes to none. The map is now two entries of
    // four bytes, and both pixels are entry 1, the last valid index.
    mapped.image_type = 1;
    mapped.entry_bits = 32;
    mapped.map_length = 2;
    mapped.width = 2;
    mapped.id_length = 0;
    seeds.push_back({"colour-mapped-32.tga", tga_file(mapped, "\x01\x02\x03\x04\x05\x06\x07\x08\x01\x01")});

    // A true-colour image may carry a colour map of 15-bit entries, which is skipped.
    tga_fields_t skipped;
    skipped.width = 2;
    skipped.height = 1;
    skipped.entry_bits = 15;
    skipped.map_length = 3;
    skipped.id_length = 2;
    // An entry of 15 bits takes two bytes, so the map is 3 * 2 = 6 bytes of 0xAB. None of the six
    // pixel bytes behind it has that value, so pixels read from the map by mistake would be easy
    // to tell.
    seeds.push_back({"true-colour-with-map.tga", tga_file(skipped, std::string(6, '\xab') + pattern(2 * 3, 9))});
    return seeds;
}

std::vector<fuzz_seed_t> fuzz_ogg_seeds()
{
    // The other recipes are copies of this one, so its length carries over to them: 0.05 seconds
    // is 2205 samples a channel at 44100 and 400 at 8000. Keeping it short keeps the encoded
    // inputs small.
    tone_recipe_t mono;
    mono.seconds = 0.05;
    tone_recipe_t stereo = mono;
    stereo.channels = 2;
    stereo.rate = 44100;
    tone_recipe_t noise = mono;
    noise.is_noise = true;
    noise.rate = 8000;
    std::vector<fuzz_seed_t> seeds;
    // The first element spells out its type because the type of a braced list in a range-for is
    // deduced, and the inner braces alone give none. The names are written by hand and must follow
    // any change of rate or channels.
    for (const auto& [name, recipe] : {std::pair<const char*, tone_recipe_t>{"sine-mono-22050.ogg", mono},
                                       {"sine-stereo-44100.ogg", stereo},
                                       {"noise-mono-8000.ogg", noise}})
        seeds.push_back({name, ogg_encode(tone_make_samples(recipe), recipe.channels, recipe.rate)});
    return seeds;
}

std::vector<fuzz_seed_t> fuzz_rfx_seeds()
{
    // The table holds the texts themselves, so a case added there becomes a seed with no change
    // here.
    return table_seeds(test::rfx_cases(), ".rfx");
}

std::vector<fuzz_seed_t> fuzz_ts_seeds()
{
    return table_seeds(test::ts_cases(), ".ts");
}

std::vector<fuzz_seed_t> fuzz_mat_seeds()
{
    // The second text mixes forms a scanner has to tell apart: keywords in capitals and small
    // letters, indices in brackets, numbers such as -1., .25 and +2, and lists of one to four
    // values. In the third, the C++ escapes hide the real text: the file holds "a\"b" with one
    // backslash and "q\\x" with two.
    return {
        {"empty-block.mat", "material : \"water\" { }"},
        {"every-line.mat",
         "MATERIAL : \"fx\" {\n texture : \"wood.tobj\"\n TEXTURE [1] : \"/x.tobj\"\n normalmap [2] : \"n.tobj\"\n"
         " specularmap : \"/s.tobj\"\n diffuse : { 0.5 }\n ambient : { 1, 2, 3, 4 }\n specular : { -1., .25, +2 }\n"
         " emission : { 0, 0, 1 }\n shininess : 20\n tint : { 1, 0, 0, 1 }\n env_factor : { 0, 1, 0, 1 }\n"
         " color [1] : { 3 }\n aux [8] : { 4, 5 }\n queue_bias : -3\n substance : \"grass\"\n matter : \"\"\n"
         " notfound\n normalize\n}\n"},
        {"escapes-and-comments.mat", "material : \"a\\\"b\" { // comment\n# another\ntexture : \"q\\\\x\" } // last"},
        {"malformed.mat", "material = \"fx\" { shininess : 1e5 @ }"},
    };
}

namespace {

std::string u32(uint32_t value)
{
    // The lowest byte goes first whatever the host's byte order: 0x70B10A01 becomes 01 0A B1 70.
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
    return bytes;
}

// A ".tobj" header of a map type, then the names with their 64-bit counts.
std::string tobj_bytes(uint8_t map_type, const std::vector<std::string>& names)
{
    // The header is 4 + 20 + 1 + 8 + 7 = 40 bytes, with the map type at offset 24. Each name then
    // has its length as a low word and a zero high word, and no terminator.
    std::string bytes = u32(0x70B10A01) + std::string(20, '\0');
    bytes.push_back(char(map_type));
    const char settings[8] = {2, 1, 1, 2, 1, 2, 2, 2};
    bytes.append(settings, 8);
    bytes.append(7, '\0');
    for (const std::string& name : names) bytes += u32(uint32_t(name.size())) + u32(0) + name;
    return bytes;
}

}  // namespace

std::vector<fuzz_seed_t> fuzz_tobj_seeds()
{
    // Six names, one for each face of a cube, go with map type 5; the single texture has one name
    // and type 2.
    const std::vector<std::string> faces = {"/a/px.tga", "/a/nx.tga", "/a/py.tga", "/a/ny.tga", "/a/pz.tga", "/a/nz.tga"};
    // The last two seeds go wrong at the first name's 64-bit count. In no-count.tobj one byte
    // stands where eight are due. In huge-count.tobj the two words make 0x7FFFFFFFF0 with a single
    // byte of name behind them, a value that also overflows a sum or a size kept in 32 bits.
    return {
        {"single.tobj", tobj_bytes(2, {"/material/sample/white.tga"})},
        {"cube.tobj", tobj_bytes(5, faces)},
        {"no-count.tobj", tobj_bytes(2, {}) + "a"},
        {"huge-count.tobj", tobj_bytes(2, {}) + u32(0xFFFFFFF0u) + u32(0x7Fu) + "x"},
    };
}

std::vector<fuzz_seed_t> fuzz_model_seeds()
{
    // The first byte chooses the format: 0 geometry, 1 descriptor, 2 animation, 3 collision.
    return {
        {"geometry.bin", std::string(1, '\0') + model_fixture_pmg()},
        {"descriptor.bin", std::string(1, '\1') + model_fixture_pmd()},
        {"wave.bin", std::string(1, '\2') + model_fixture_pma_wave()},
        {"still.bin", std::string(1, '\2') + model_fixture_pma_still()},
        {"collision.bin", std::string(1, '\3') + model_fixture_pmc()},
    };
}

std::vector<fuzz_seed_t> fuzz_btr_seeds()
{
    std::vector<fuzz_seed_t> seeds;
    // A case without bytes makes no seed; libFuzzer tries the empty input by itself.
    for (const btr_case_t& c : btr_fixture_cases())
        if (!c.bytes.empty()) seeds.push_back({c.name + ".btr", c.bytes});
    return seeds;
}

std::vector<fuzz_seed_t> fuzz_pdd_seeds()
{
    // A version word, little-endian, then what the prefab items read.
    const auto version = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    // Versions 13 and 15 lie on either side of 14, and short.bin ends one byte before the version
    // word does. The length 10 in the first seed counts four bytes and the six letters of
    // "routes", keeping the zeros between them.
    return {
        {"v14.bin", version(14) + std::string("\x02\0\0\0routes", 10)},
        {"v14_bare.bin", version(14)},
        {"v13.bin", version(13) + std::string(8, '\0')},
        {"v15.bin", version(15) + std::string(8, '\0')},
        {"short.bin", version(14).substr(0, 3)},
    };
}

std::vector<fuzz_seed_t> fuzz_prefab_desc_seeds()
{
    // The three edge points are shared out between two exits: exit 0 takes two, and exit 1 starts
    // at index 2 and takes one. Points, normals and the exits' counts have to agree, so change
    // them together.
    prefab_desc_spec_t edges = prefab_test_junction(2, 1, false);
    edges.edge_points = {vec3_t(1, 0, 1), vec3_t(2, 0, 2), vec3_t(3, 0, 3)};
    edges.edge_normals = {vec3_t(0, 1, 0), vec3_t(0, 1, 0), vec3_t(0, 1, 0)};
    edges.exits[0].edge_point_count = 2;
    edges.exits[1].first_edge_point = 2;
    edges.exits[1].edge_point_count = 1;
    // The version is changed in the finished bytes, at word 0, so everything behind it keeps its
    // layout.
    std::string old_version = prefab_desc_write(prefab_test_junction(3, 1, false));
    prefab_desc_set_word(&old_version, 0, 13);
    // Word 1 becomes 7 while the rest of the file still describes three exits.
    std::string seven = prefab_desc_write(prefab_test_junction(3, 1, false));
    prefab_desc_set_word(&seven, 1, 7);
    const std::string cross = prefab_desc_write(prefab_test_junction(4, 2, true));
    return {
        {"cross.pdd", cross},
        {"tee.pdd", prefab_desc_write(prefab_test_junction(3, 3, true))},
        {"edges.pdd", prefab_desc_write(edges)},
        {"v13.pdd", old_version},
        {"seven_exits.pdd", seven},
        {"cut.pdd", cross.substr(0, cross.size() - 40)},
    };
}

namespace {

// A road record after its type code, field by field, little-endian, behind the byte that
// chooses the node index base.
class road_seed_t {
public:
    explicit road_seed_t(uint8_t base) { bytes_ += char(base); }

    // Each writer returns the object, so a record reads as one chain in file order. The wider ones
    // all come down to this one, low half first: u32(0x80000) appends 00 00 08 00.
    road_seed_t& u8(uint8_t v) { return bytes_ += char(v), *this; }
    road_seed_t& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    road_seed_t& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    road_seed_t& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    road_seed_t& f32(float v)
    {
        uint32_t bits;
        // Copies the float's bits instead of converting its value: 1.0f is written as 0x3F800000.
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // Bounds around the origin, flags and lod class, the look and shader, the two nodes,
    // two default sides, the centre shader, length and road id.
    road_seed_t& fixed(int32_t node0, int32_t node1, uint32_t flags)
    {
        // Bounds, flags, lod class, look, shader and nodes take 40 + 4 + 1 + 8 + 8 = 61 bytes,
        // with the first node at offset 53. Seeds that cut a road record depend on these offsets.
        for (int i = 0; i < 5; ++i) f32(-10.0f);
        for (int i = 0; i < 5; ++i) f32(10.0f);
        // Nodes are signed so that -1 can stand for none; the cast writes it as FF FF FF FF.
        u32(flags).u8(1).u32(0).u32(0).u32(uint32_t(node0)).u32(uint32_t(node1));
        // Each side is 28 bytes: ten 16-bit fields, a float and a 32-bit field. With 61 bytes
        // before the sides and 10 after them, the fixed part comes to 127.
        for (int side = 0; side < 2; ++side)
            u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(4000).u16(0).u16(8).u16(0).f32(1.0f).u16(0xFFFF).u16(0xFFFF).u32(0);
        return u16(0).f32(42.5f).u32(100000);
    }
    road_seed_t& sign(uint32_t model, float side_offset, float position)
    {
        // Five four-byte fields and nine eight-byte zeros make 92 bytes a sign.
        u32(model).f32(side_offset).u32(0x20).f32(position).f32(0.0f);
        for (int i = 0; i < 9; ++i) u64(0);
        return *this;
    }
    road_seed_t& stamp(uint32_t shader, uint32_t templ, uint32_t row, int32_t column)
    {
        // Sixteen bytes. The column may be negative: -2 is written as FE FF FF FF.
        return u32(shader).u32(templ).u32(row).u32(uint32_t(column));
    }
    // The reference points into this object, and the chains here run on a temporary, so the bytes
    // must be copied before the full expression ends, as the seed lists do.
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace

std::vector<fuzz_seed_t> fuzz_road_seeds()
{
    // Behind the fixed part come a sign count with its signs and a stamp count with its stamps; a
    // plain road has two zeros there. huge_sign_count.bin claims 0x10000000 signs of 92 bytes,
    // about 25 GB, with four bytes left. short.bin keeps the base byte and 69 bytes of the record,
    // so it ends eight bytes into the first side.
    return {
        {"plain.bin", road_seed_t(0).fixed(0, 3, 0).u32(0).u32(0).bytes()},
        {"new_nodes.bin", road_seed_t(1).fixed(0, 1, 0x80000).u32(0).u32(0).bytes()},
        {"no_nodes.bin", road_seed_t(0).fixed(-1, -1, 0).u32(0).u32(0).bytes()},
        {"signs_and_stamps.bin", road_seed_t(0)
                                     .fixed(-1, 3, 0)
                                     .u32(2)
                                     .sign(40, -5.8f, 0.0f)
                                     .sign(41, 5.8f, 1.0f)
                                     .u32(3)
                                     .stamp(1, 0, 0, 1)
                                     .stamp(2, 1, 4, -2)
                                     .stamp(3, 2, 9, 8)
                                     .bytes()},
        {"huge_sign_count.bin", road_seed_t(0).fixed(0, 3, 0).u32(0x10000000).u32(0).bytes()},
        {"node_past_the_array.bin", road_seed_t(2).fixed(9, 0, 0).u32(0).u32(0).bytes()},
        {"short.bin", road_seed_t(0).fixed(0, 3, 0).bytes().substr(0, 70)},
    };
}

namespace {

// size may be at most 8, since a shift by 64 or more bits is undefined for a 64-bit value.
void put_le(std::string* bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes->push_back(char((value >> (8 * i)) & 0xFF));
}

uint64_t token_of(const char* text)
{
    // Starts at 0 so that the result is defined even if the call below stores nothing.
    uint64_t token = 0;
    string_to_token(&token, string(text));
    return token;
}

// Little-endian fields of a point item record.
std::string u32_field(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

std::string f32_field(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return u32_field(bits);
}

// The common part of an item record: bounds, flags and distance type.
std::string common_part(uint32_t flags)
{
    std::string bytes;
    // The ten bounds all differ, -10 to -14 and then 10 to 14, so a reader that mixes them up
    // gives visibly different values. The whole part is 40 + 4 + 1 = 45 bytes, and several seeds
    // that patch or cut a record count on that size.
    for (int i = 0; i < 5; ++i) bytes += f32_field(-10.0f - float(i));
    for (int i = 0; i < 5; ++i) bytes += f32_field(10.0f + float(i));
    return bytes + u32_field(flags) + std::string(1, '\x02');
}

std::string mover_record(uint32_t flags, std::vector<float> lengths, std::vector<int32_t> nodes)
{
    // The selector byte, the common part, two bytes and two floats are 1 + 45 + 2 + 8 = 56 bytes,
    // so the count of lengths starts at offset 56. The huge-count seed cuts the record exactly
    // there. Without its selector byte the same record serves the map seeds.
    std::string bytes = std::string(1, '\x02') + common_part(flags) + std::string("\x01\0", 2) + f32_field(5.0f) +
                        f32_field(1.5f) + u32_field(uint32_t(lengths.size()));
    for (float length : lengths) bytes += f32_field(length);
    bytes += u32_field(uint32_t(nodes.size()));
    for (int32_t node : nodes) bytes += u32_field(uint32_t(node));
    return bytes;
}

}  // namespace

std::vector<fuzz_seed_t> fuzz_sign_stamp_seeds()
{
    std::string stamp(1, '\0');
    // The first byte picks the record, 0 for a stamp and 1 for a sign. The last value is -2 as an
    // unsigned word, a negative column.
    for (uint32_t value : {3u, 7u, 12u, 0xFFFFFFFEu}) put_le(&stamp, value, 4);
    std::string sign(1, '\1');
    // The fields stand in the order of road_seed_t::sign; 0x3F800000 and 0x3F000000 are the bits
    // of 1.0f and 0.5f.
    for (uint32_t value : {2u, 0x3F800000u, 0x3021u, 0x3F000000u, 0u}) put_le(&sign, value, 4);
    // Copied before any slot is added, so both signs share the 21 bytes up to here and then take
    // nine slots each, 93 bytes in all.
    std::string bare = sign;
    for (int slot = 0; slot < 9; ++slot) put_le(&bare, 0, 8);
    // Board 1 names the known units; board 2 a city token in the road slot and an unknown city.
    const uint64_t tokens[9] = {0, 0, 0, token_of("r1"), token_of("alpha"), token_of("beta"),
                                token_of("alpha"), token_of("gamma"), 0};
    // A board takes three slots, so slots 3 to 5 are board 1 and 6 to 8 are board 2; board 0 stays
    // zero.
    for (uint64_t token : tokens) put_le(&sign, token, 8);
    // The short stamp ends two bytes into its third field. The short sign has 39 bytes of slots,
    // four whole tokens and seven bytes of the fifth.
    return {
        {"stamp.bin", stamp},
        {"stamp_short.bin", stamp.substr(0, 11)},
        {"sign_bare.bin", bare},
        {"sign_boards.bin", sign},
        {"sign_short.bin", sign.substr(0, 60)},
    };
}

std::vector<fuzz_seed_t> fuzz_point_seeds()
{
    const std::string none = u32_field(0xFFFFFFFF);
    const std::string no_city(8, '\0');  // token 0
    // The first byte picks the item kind, and the fields after the common part depend on it. Node
    // numbers are tied to the target's node array: seeds named for an empty slot use 4 or 5, those
    // named for going past the nodes use 6. A count of 0x40000000 comes with no data behind it,
    // and at four bytes an entry its size is 2^32, which is 0 in 32 bits. A 64-bit token is
    // written as its low word, then its high word.
    return {
        {"city.bin", std::string(1, '\0') + common_part(0) + no_city + f32_field(40) + f32_field(20) + u32_field(1)},
        {"city_no_node.bin", std::string(1, '\0') + common_part(0) + no_city + f32_field(-5) + f32_field(0) + none},
        {"city_empty_slot.bin", std::string(1, '\0') + common_part(0) + no_city + f32_field(1) + f32_field(1) + u32_field(5)},
        {"cut_plane.bin", std::string(1, '\1') + common_part(0) + u32_field(0) + u32_field(2)},
        {"cut_plane_one_place.bin", std::string(1, '\1') + common_part(0) + u32_field(3) + u32_field(3)},
        {"mover.bin", mover_record(0x1E, {10, 10}, {0, 1, 2})},
        {"mover_curved.bin", mover_record(0x19, {10, 0, 7}, {0, 1, 1, 3})},
        {"mover_short_of_nodes.bin", mover_record(0x08, {10, 10, 10}, {2, -1, 3})},
        {"mover_huge_count.bin", mover_record(0, {}, {}).substr(0, 56) + u32_field(0x40000000)},
        {"no_weather.bin", std::string(1, '\3') + common_part(0) + f32_field(40) + f32_field(-20) + u32_field(1)},
        {"no_weather_empty_slot.bin", std::string(1, '\3') + common_part(0) + f32_field(0) + f32_field(5) + u32_field(4)},
        {"no_weather_past_the_nodes.bin", std::string(1, '\3') + common_part(0) + f32_field(1) + f32_field(1) + u32_field(6)},
        {"mission_point.bin", std::string(1, '\4') + common_part(0) + no_city + u32_field(0) + u32_field(1) + u32_field(2)},
        {"mission_point_lost_company.bin", std::string(1, '\4') + common_part(0) + u32_field(uint32_t(token_of("lost"))) +
                                               u32_field(uint32_t(token_of("lost") >> 32)) + u32_field(3) + none +
                                               u32_field(4)},
        {"mission_point_past_the_nodes.bin", std::string(1, '\4') + common_part(0) + no_city + u32_field(0) + none + u32_field(6)},
        {"services.bin", std::string(1, '\5') + common_part(0) + u32_field(6) + u32_field(1)},
        {"services_far_kind.bin", std::string(1, '\5') + common_part(0) + u32_field(0xFFFFFFFF) + none},
        {"services_past_the_nodes.bin", std::string(1, '\5') + common_part(0) + u32_field(2) + u32_field(6)},
        {"quest_point.bin", std::string(1, '\6') + common_part(0) + no_city + u32_field(3) + u32_field(0) + u32_field(1) +
                                u32_field(4)},
        {"quest_point_lost_quest.bin", std::string(1, '\6') + common_part(0) + u32_field(uint32_t(token_of("lost"))) +
                                           u32_field(uint32_t(token_of("lost") >> 32)) + u32_field(2) + none + u32_field(2)},
        {"quest_point_huge_count.bin", std::string(1, '\6') + common_part(0) + no_city + u32_field(0x40000000)},
        {"quest_point_past_the_nodes.bin", std::string(1, '\6') + common_part(0) + no_city + u32_field(2) + u32_field(0) +
                                               u32_field(6)},
    };
}

namespace {

// A node record at x, z: direction +x, its edges by item index (-1: none), no flags, no
// road name.
std::string node_record(float x, float z, int32_t backward, int32_t forward)
{
    std::string bytes;
    for (float v : {x, 0.0f, z, 1.0f, 0.0f, 0.0f}) bytes += f32_field(v);
    // A node record is 24 bytes of floats, three words and one byte, 37 in all.
    return bytes + u32_field(uint32_t(backward)) + u32_field(uint32_t(forward)) + u32_field(0) + std::string(1, '\xFF');
}

// A body: version, counts, the item records (type code included), the node records and
// the start position.
std::string map_body(uint32_t version, const std::vector<std::string>& items, const std::vector<std::string>& nodes)
{
    // The node count comes before the item count although the items come first. The version is at
    // offset 0, the counts at 4 and 8, and the first item's type code at 12; the patched seeds
    // below rely on this.
    std::string bytes = u32_field(version) + u32_field(uint32_t(nodes.size())) + u32_field(uint32_t(items.size()));
    for (const std::string& item : items) bytes += item;
    for (const std::string& node : nodes) bytes += node;
    return bytes + f32_field(5.0f) + f32_field(0.5f) + f32_field(-5.0f);
}

// A model item record (type code first) of the list entry on the node.
std::string model_record(uint32_t index, int32_t node)
{
    std::string bytes = u32_field(4) + common_part(0) + u32_field(index) + u32_field(0) + u32_field(uint32_t(node));
    for (float v : {0.0f, 90.0f, 0.0f, 2.0f, 1.0f, 1.0f}) bytes += f32_field(v);
    return bytes;
}

// A buildings item record on four node slots, its lists as they stand; count_bias is added
// to the first list's count.
std::string buildings_record(const std::vector<int32_t>& nodes, const std::vector<uint32_t>& entries,
                             const std::vector<uint32_t>& variants, uint32_t count_bias)
{
    // The record has room for four nodes and stores no count of them, so callers pass exactly four
    // and use -1 for an empty slot.
    std::string bytes = u32_field(1) + common_part(0) + u32_field(0);
    for (int32_t node : nodes) bytes += u32_field(uint32_t(node));
    bytes += f32_field(20.0f) + u32_field(0xFFFFFFFF) + u32_field(0) + u32_field(3) + f32_field(1.25f);
    // Only the count takes the bias, not the entries: one entry and a bias of 0x40000000 claim
    // 0x40000001.
    bytes += u32_field(uint32_t(entries.size()) + count_bias);
    for (uint32_t entry : entries) bytes += u32_field(entry);
    bytes += u32_field(uint32_t(variants.size()));
    for (uint32_t entry : variants) bytes += u32_field(entry);
    return bytes;
}

// A prefab item record of the fuzz world's three-exit junction on the three node slots.
std::string prefab_record(const std::vector<int32_t>& nodes)
{
    // Callers pass exactly three nodes, one for each of the three 12-byte exit records at the end.
    // The prefab's list index is the first word after the common part.
    std::string bytes = u32_field(3) + common_part(0x80000) + u32_field(0) + u32_field(0);
    for (int32_t node : nodes) bytes += u32_field(uint32_t(node));
    bytes += std::string(8, '\0');
    for (int e = 0; e < 3; ++e) bytes += u32_field(0x0102) + std::string("\x04\0", 2) + f32_field(1.0f) + "\xFF\xFF";
    return bytes;
}

}  // namespace

std::vector<fuzz_seed_t> fuzz_mbd_seeds()
{
    const std::string no_city(8, '\0');
    const std::string city = u32_field(11) + common_part(0) + no_city + f32_field(40) + f32_field(20) + u32_field(0);
    const std::string cut = u32_field(7) + common_part(0) + u32_field(1) + u32_field(2);
    // substr(1) drops the selector byte, as a map body names an item by a four-byte code, here 8.
    // The roads below lose their node base byte the same way.
    const std::string mover = u32_field(8) + mover_record(0x1E, {10, 10}, {0, 1, 2}).substr(1);
    const std::string area = u32_field(10) + common_part(0) + f32_field(30) + f32_field(10) + u32_field(2);
    // The last argument is the index of an item in the body that stands on the node: the city (0)
    // on the first, the cut plane (1) on the second and the area (3) on the third.
    const std::vector<std::string> point_nodes = {node_record(0, 0, -1, 0), node_record(10, 0, -1, 1),
                                                  node_record(20, 5, -1, 3)};
    const std::string road_a = u32_field(2) + road_seed_t(0).fixed(0, 1, 0).u32(0).u32(0).bytes().substr(1);
    const std::string road_b = u32_field(2) + road_seed_t(0)
                                                  .fixed(1, 2, 0)
                                                  .u32(1)
                                                  .sign(40, -5.8f, 0.5f)
                                                  .u32(1)
                                                  .stamp(1, 0, 0, 1)
                                                  .bytes()
                                                  .substr(1);
    // The two roads form a chain over three nodes: the middle one has road 0 behind it and road 1
    // ahead, and the outer ones have -1 on their open side.
    const std::vector<std::string> road_nodes = {node_record(0, 0, -1, 0), node_record(50, 0, 0, 1),
                                                 node_record(50, 60, 1, -1)};
    const std::string points = map_body(209, {city, cut, mover, area}, point_nodes);
    std::string refused = map_body(209, {city}, {node_record(0, 0, -1, 0)});
    // Offset 12 is the low byte of the first item's type code, so the city's 11 becomes 9 and its
    // fields stay as they were.
    refused[12] = 9;
    auto u64_field = [](uint64_t v) { return u32_field(uint32_t(v)) + u32_field(uint32_t(v >> 32)); };
    auto mission = [&](uint64_t token) {
        return u32_field(5) + common_part(0) + u64_field(token) + u32_field(0) + u32_field(1) + u32_field(2);
    };
    const std::vector<std::string> mission_nodes = {node_record(0, 0, -1, 0), node_record(5, 5, -1, 0),
                                                    node_record(5, -5, -1, 0)};
    // A prefab of the fuzz world's three-exit junction on nodes 0, 1 and 2, then one whose
    // prefab lies past the list.
    std::string prefab = prefab_record({0, 1, 2});
    const std::vector<std::string> prefab_nodes = {node_record(0, 0, -1, 0), node_record(-15, 8.7f, -1, 0),
                                                   node_record(-15, -8.7f, -1, 0)};
    std::string unknown_prefab = prefab;
    // Skips the type code and the common part to reach the low byte of the prefab's list index,
    // which goes from 0 to 9.
    unknown_prefab[4 + common_part(0).size()] = 9;
    // Model items: on node 0, without a node, of a model past the list, on a node past the
    // node records, and a record cut inside its scale.
    const std::vector<std::string> model_nodes = {node_record(0, 0, -1, 0)};
    const std::string models = map_body(209, {model_record(0, 0), model_record(1, -1), model_record(9, 0)}, model_nodes);
    // Of the 30 bytes, 12 are the three words after the common part and 16 are four floats, so the
    // cut falls two bytes into the second of the three scale values.
    const std::string cut_model = model_record(0, 0).substr(0, 4 + common_part(0).size() + 30);
    // Rows of buildings on nodes 0 to 3 (start, end, two corners): lists as they stand,
    // empty corner slots, a list count past the body, a node past the node records.
    const std::vector<std::string> row_nodes = {node_record(0, 0, -1, 0), node_record(20, 0, 0, -1),
                                                node_record(1, 1, -1, 0), node_record(21, 1, -1, 0)};
    std::string huge = map_body(209, {}, {});
    // Bytes 4 to 7 are the node count. It becomes 0xFFFFFFFF while the item count stays 0 and only
    // the 12 bytes of the start position follow.
    huge[4] = huge[5] = huge[6] = huge[7] = '\xFF';
    return {
        {"empty.mbd", map_body(209, {}, {})},
        {"points.mbd", points},
        {"roads.mbd", map_body(209, {road_a, road_b}, road_nodes)},
        {"unnamed_node.mbd", map_body(209, {city}, {node_record(0, 0, -1, 0), node_record(9, 9, -1, -1)})},
        {"trailer.mbd", points + "editor trailer"},
        {"version_208.mbd", map_body(208, {}, {})},
        {"type_9.mbd", refused},
        {"huge_counts.mbd", huge},
        {"short_start.mbd", points.substr(0, points.size() - 5)},
        {"mission_point.mbd", map_body(209, {mission(0)}, mission_nodes)},
        {"mission_lost_company.mbd", map_body(209, {mission(token_of("lost"))}, mission_nodes)},
        {"services.mbd", map_body(209, {u32_field(6) + common_part(0) + u32_field(3) + u32_field(0)},
                                  {node_record(0, 0, -1, 0)})},
        {"quest_point.mbd", map_body(209, {u32_field(13) + common_part(0) + u64_field(0) + u32_field(3) + u32_field(0) +
                                           u32_field(1) + u32_field(2)},
                                     mission_nodes)},
        {"prefab.mbd", map_body(209, {prefab}, prefab_nodes)},
        {"unknown_prefab.mbd", map_body(209, {unknown_prefab}, prefab_nodes)},
        {"models.mbd", models},
        {"model_past_the_nodes.mbd", map_body(209, {model_record(0, 7)}, model_nodes)},
        {"model_cut.mbd", map_body(209, {cut_model}, {})},
        {"buildings.mbd", map_body(209, {buildings_record({0, 1, 2, 3}, {0x00010100u, 0x01000001u}, {0x00020301u, 0x00000002u}, 0)},
                                   row_nodes)},
        {"buildings_no_corners.mbd", map_body(209, {buildings_record({0, 1, -1, -1}, {7}, {}, 0)}, row_nodes)},
        {"buildings_huge_count.mbd", map_body(209, {buildings_record({0, 1, 2, 3}, {1}, {}, 0x40000000)}, row_nodes)},
        {"buildings_past_the_nodes.mbd", map_body(209, {buildings_record({0, 9, 2, 3}, {}, {}, 0)}, row_nodes)},
    };
}

std::vector<fuzz_seed_t> fuzz_settings_seeds()
{
    const std::string road = u32_field(2) + road_seed_t(0).fixed(-1, -1, 0).u32(0).u32(0).bytes().substr(1);
    // A mark of 56, then one record of each kind in a fixed order. Their nodes are all -1, since
    // these records belong to no map; template_node.ini has real numbers there instead.
    const std::string templates = u32_field(56) + buildings_record({-1, -1, -1, -1}, {}, {}, 0) +
                                  model_record(0, -1) + prefab_record({-1, -1, -1}) + road;
    auto values = [](uint32_t tool, uint32_t place_type) {
        // Eleven four-byte values, 44 bytes in all. ends_in_the_values.ini loses the last 30 and
        // so stops two bytes into the fourth value.
        return u32_field(tool) + u32_field(place_type) + u32_field(4) + u32_field(7) + f32_field(2.5f) +
               f32_field(0.0f) + u32_field(17) + u32_field(45) + u32_field(1) + u32_field(0xFF123456) + u32_field(0);
    };
    const std::string whole = templates + values(2, 3);
    std::string wrong_code = whole;
    // Offset 4 is just behind the mark, the low byte of the buildings record's type code, which
    // changes from 1 to 7.
    wrong_code[4] = 7;
    std::string other_mark = whole;
    other_mark[0] = 57;
    return {
        {"whole.ini", whole},
        {"brush_tool.ini", templates + values(8, 11)},
        {"no_such_tool.ini", templates + values(99, 9)},
        {"template_node.ini", u32_field(56) + buildings_record({0, 1, -1, -1}, {}, {}, 0) + model_record(0, 0) +
                                  prefab_record({0, 1, -1}) + road + values(0, 2)},
        {"other_mark.ini", other_mark},
        {"wrong_type_code.ini", wrong_code},
        {"ends_in_the_values.ini", whole.substr(0, whole.size() - 30)},
        {"ends_in_the_road.ini", templates.substr(0, templates.size() - 20)},
        {"mark_only.ini", u32_field(56)},
    };
}

std::vector<fuzz_seed_t> fuzz_undo_seeds()
{
    const std::string road = u32_field(2) + road_seed_t(0).fixed(-1, -1, 0).u32(0).u32(0).bytes().substr(1);
    const std::string none = u32_field(0xFFFFFFFF);
    auto entry = [&](uint32_t node, const std::string& forward, const std::string& backward, float x, float z) {
        // The roads at the node are named by id in front of the record, so the record's own item
        // indices are both -1. An entry is 12 + 37 = 49 bytes.
        return u32_field(node) + forward + backward + node_record(x, z, -1, -1);
    };
    const std::string s101 = u32_field(101), s102 = u32_field(102);
    const std::string two_items = u32_field(2) + s101 + road + s102 + road;
    // Node 202 joins the two roads, so it is listed under both, each time with the same neighbours
    // and the same place. An entry that differed would describe one node in two ways.
    const std::string two_nodes = u32_field(2) + s101 + u32_field(2) + entry(201, s101, none, 0, 0) +
                                  entry(202, s102, s101, 30, 0) + s102 + u32_field(2) +
                                  entry(202, s102, s101, 30, 0) + entry(203, none, s102, 60, 10);
    const std::string one = u32_field(1) + s101 + road + u32_field(1) + s101 + u32_field(2) +
                            entry(201, s101, none, 100, 0) + entry(202, none, s101, 140, 0);
    // nodes_cut_short.bin keeps 70 bytes of the node part: three words, one whole entry of 49
    // bytes and nine bytes of the next. item_cut_short.bin ends three bytes into the road's first
    // node index. no_such_type.bin replaces the road's four-byte type code with 99 and keeps all
    // that follows it.
    return {
        {"two_roads.bin", two_items + two_nodes},
        {"one_road.bin", one},
        {"huge_item_count.bin", u32_field(0x10000000) + s101 + road},
        {"item_cut_short.bin", u32_field(1) + s101 + road.substr(0, 60)},
        {"nodes_cut_short.bin", (two_items + two_nodes).substr(0, two_items.size() + 70)},
        {"huge_node_count.bin", u32_field(1) + s101 + road + u32_field(1) + s101 + u32_field(0x1000000)},
        {"nodes_of_no_item.bin", u32_field(0) + u32_field(1) + u32_field(77) + u32_field(1) + entry(1, none, none, 5, 5)},
        {"one_slot_of_two.bin", u32_field(1) + s101 + road + u32_field(1) + s101 + u32_field(1) +
                                    entry(201, s101, none, 0, 0)},
        {"no_such_type.bin", u32_field(1) + s101 + u32_field(99) + road.substr(4)},
    };
}

}  // namespace zelvo
