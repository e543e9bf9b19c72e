// Materials: the ".mat" text (a table of lines and of malformed files, read with recording
// hooks), and material resources through the memory manager: defaults, effects, textures
// with their references, the not-found material, substances, created materials, the size
// query and precaching; last, a small set in a mounted archive drawn through its effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zxcore/parser/substance_db.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/render/mat_parse.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/tests/render_world.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {
namespace {

// A ".tobj" file of one map, "/t/d.bin".
std::string header_for_test()
{
    // Lays out 4 leading bytes and 20 zeros, the map type at offset 24, 15 zeros, the path length
    // at offset 40 with 7 zeros after it, and the path from offset 48. The path has 8 characters,
    // so the result is 56 bytes long.
    std::string bytes = std::string("\x01\x0a\xb1\x70", 4) + std::string(20, '\0');
    bytes.push_back(char(TEXOBJ_MAP_2D));
    bytes += std::string(15, '\0');
    const std::string map = "/t/d.bin";
    bytes.push_back(char(map.size()));
    return bytes + std::string(7, '\0') + map;
}

// What the recording hooks were asked.
std::vector<std::string> textures_asked;
// Like textures_asked, filled by a hook in the order the parser asks and emptied at the start of
// each parse call.
std::vector<std::string> effects_asked;

c_item_t* record_texture(const string& name)
{
    textures_asked.push_back(name.c_str());
    return nullptr;
}

// The null answer makes the parser log that it can't create the effect, so a text that is
// otherwise good still yields one error.
effect_u* record_effect(const string& name)
{
    effects_asked.push_back(name.c_str());
    return nullptr;
}

struct parsed_t {
    bool ok = false;
    material_t material;
    std::vector<std::string> errors;
};

// Runs mat_parse on the text with the recording hooks and keeps the errors logged during that one
// call. The file name matters: the parser puts it into messages and takes the folder for relative
// texture names from it.
parsed_t parse(const std::string& text, const char* file = "/material/a/b.mat")
{
    textures_asked.clear();
    effects_asked.clear();
    parsed_t result;
    capture_log_t log;
    mat_parse_hooks_t hooks;
    hooks.get_effect = record_effect;
    hooks.get_texture = record_texture;
    result.ok = mat_parse(text.data(), text.size(), file, &result.material, hooks);
    for (const auto& entry : log.entries)
        if (entry.type == message_t::TYPE_ERROR) result.errors.push_back(entry.text);
    return result;
}

std::string block(const std::string& lines)
{
    return "material : \"fx\" {\n" + lines + "\n}\n";
}

// The last argument names the checked vector or case in a failure message.
void expect_vec(const vec4_t& v, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
    EXPECT_EQ(v.w, w) << what;
}

TEST(mat_text, an_empty_block_gives_the_defaults_and_names_the_effect)
{
    // The keyword is written in capitals on purpose: keywords match in either case. The missing
    // effect is logged, yet the parse succeeds and leaves the effect null.
    const parsed_t p = parse("MATERIAL : \"water\" { }");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(effects_asked, std::vector<std::string>{"water"});
    EXPECT_EQ(p.errors, std::vector<std::string>{"[/material/a/b.mat] can't create effect 'water'"});
    const material_t& m = p.material;
    EXPECT_EQ(m.effect, nullptr);
    expect_vec(m.ambient, 1, 1, 1, 1, "ambient");
    expect_vec(m.diffuse, 1, 1, 1, 1, "diffuse");
    expect_vec(m.specular, 0, 0, 0, 1, "specular");
    expect_vec(m.emission, 0, 0, 0, 1, "emission");
    EXPECT_EQ(m.shininess, 100.0f);
    EXPECT_EQ(m.queue_bias, 0);
    EXPECT_FALSE(m.is_not_found);
    EXPECT_EQ(m.substance, 0u);
    EXPECT_TRUE(textures_asked.empty());
}

TEST(mat_text, lines_set_their_fields)
{
    // The check is a plain function pointer, which the lambdas below convert to because they
    // capture nothing.
    struct case_t {
        const char* lines;
        void (*check)(const material_t&, const std::string&);
    };
    // A vector with fewer than four numbers has the others set to 0 and does not keep its
    // defaults: { 0.5 } turns the diffuse 1, 1, 1, 1 into 0.5, 0, 0, 0. In the tint case the later
    // env_factor line decides what colors[0] holds.
    const case_t cases[] = {
        {"Diffuse : { 0.5 }", [](const material_t& m, const std::string& w) { expect_vec(m.diffuse, 0.5f, 0, 0, 0, w); }},
        {"ambient:{1,2,3,4}", [](const material_t& m, const std::string& w) { expect_vec(m.ambient, 1, 2, 3, 4, w); }},
        {"SpEcUlAr : { -1., .25, +2 }",
         [](const material_t& m, const std::string& w) { expect_vec(m.specular, -1, 0.25f, 2, 0, w); }},
        {"emission : { 0 , 0 , 1 }",
         [](const material_t& m, const std::string& w) { expect_vec(m.emission, 0, 0, 1, 0, w); }},
        {"tint : { 1, 0, 0, 1 }\nenv_factor : { 0, 1, 0, 1 }",
         [](const material_t& m, const std::string& w) { expect_vec(m.colors[0], 0, 1, 0, 1, w); }},
        {"color [1] : { 3 }\naux [8] : { 4, 5 }",
         [](const material_t& m, const std::string& w) {
             // Index 1 for color and 8 for aux are the highest accepted; the malformed cases below
             // use the next one up.
             expect_vec(m.colors[1], 3, 0, 0, 0, w);
             expect_vec(m.aux[8], 4, 5, 0, 0, w);
         }},
        {"shininess : 20", [](const material_t& m, const std::string& w) { EXPECT_EQ(m.shininess, 20.0f) << w; }},
        {"shininess : 2.5", [](const material_t& m, const std::string& w) { EXPECT_EQ(m.shininess, 2.5f) << w; }},
        {"queue_bias : -3", [](const material_t& m, const std::string& w) { EXPECT_EQ(m.queue_bias, -3) << w; }},
        {"notfound", [](const material_t& m, const std::string& w) { EXPECT_TRUE(m.is_not_found) << w; }},
        {"NORMALIZE", [](const material_t& m, const std::string& w) { EXPECT_TRUE(m.is_not_found) << w; }},
        {"diffuse : { 1 } // a comment\n# another\nshininess : 1 # the last line's, without a newline",
         [](const material_t& m, const std::string& w) { EXPECT_EQ(m.shininess, 1.0f) << w; }},
    };
    for (const case_t& c : cases) {
        const parsed_t p = parse(block(c.lines));
        EXPECT_TRUE(p.ok) << c.lines;
        // The effect "fx" is missing in each case, so exactly one error is right and a second
        // would come from the lines under test.
        EXPECT_EQ(p.errors.size(), 1u) << c.lines << ": only the missing effect";
        c.check(p.material, c.lines);
    }
    const parsed_t last = parse("material : \"fx\" { } // ends here");
    EXPECT_TRUE(last.ok) << "a comment on the last line without a newline";
}

TEST(mat_text, texture_names_are_taken_from_the_material_folder_unless_absolute)
{
    // The quoted names pass through two levels of escaping. The last one reaches the parser as
    // q\"uote\\.tobj and comes out as q"uote\.tobj.
    const parsed_t p = parse(block("texture : \"wood.tobj\"\nTEXTURE [1] : \"/x.tobj\"\nnormalmap [2] : \"n.tobj\"\n"
                                   "specularmap : \"/s.tobj\"\ntexture [7] : \"q\\\"uote\\\\.tobj\""));
    ASSERT_TRUE(p.ok);
    // The names are compared in the order of the lines. Relative ones get the folder
    // "/material/a/", while those starting with a slash stay as written.
    EXPECT_EQ(textures_asked, (std::vector<std::string>{"/material/a/wood.tobj", "/x.tobj", "/material/a/n.tobj",
                                                        "/s.tobj", "/material/a/q\"uote\\.tobj"}));
    // The folder adds 12 characters to the 250, which makes 262; the last 7 are cut off.
    parse(block("texture : \"" + std::string(250, 'w') + "\""));
    ASSERT_EQ(textures_asked.size(), 1u);
    EXPECT_EQ(textures_asked[0].size(), 255u) << "the full name is cut at 255 characters";
    // A file name without a folder adds nothing in front of the texture name.
    const parsed_t bare = parse(block("texture : \"t.tobj\""), "bare.mat");
    EXPECT_EQ(textures_asked, std::vector<std::string>{"t.tobj"});
}

TEST(mat_text, malformed_files_are_parse_errors)
{
    // The index cases sit just past the ends: texture takes 0 to 7, normalmap 0 to 2, color 0 to 1
    // and aux 0 to 8. Where a token is unknown, the scanner's message comes before the parse
    // error. In 1e5 the number ends before the 'e', and in diffusex the keyword ends before the
    // 'x', so that letter is what gets reported.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> errors;  // after the missing effect's
    } cases[] = {
        {"no MATERIAL", "\"fx\" { }", {"material parse error"}},
        {"= for :", "material = \"fx\" { }", {"material parse error"}},
        {"= in a line", block("shininess = 1"), {"material parse error"}},
        {"no block", "material : \"fx\"", {"material parse error"}},
        {"an open block", "material : \"fx\" { shininess : 1", {"material parse error"}},
        {"a second material", block("") + block(""), {"material parse error"}},
        {"texture 8", block("texture [8] : \"a\""), {"material parse error"}},
        {"texture -1", block("texture [-1] : \"a\""), {"material parse error"}},
        {"normal map 3", block("normalmap [3] : \"a\""), {"material parse error"}},
        {"colour 2", block("color [2] : { 1 }"), {"material parse error"}},
        {"aux 9", block("aux [9] : { 1 }"), {"material parse error"}},
        {"a float index", block("aux [1.0] : { 1 }"), {"material parse error"}},
        {"a float bias", block("queue_bias : 1.5"), {"material parse error"}},
        {"five numbers", block("diffuse : { 1, 2, 3, 4, 5 }"), {"material parse error"}},
        {"an empty vector", block("diffuse : { }"), {"material parse error"}},
        {"a long string", block("texture : \"" + std::string(256, 'a') + "\""), {"material parse error"}},
        {"an exponent", block("shininess : 1e5"), {"unknown token : 'e' at line 2", "material parse error"}},
        {"letters after a keyword", block("diffusex : { 1 }"),
         {"unknown token : 'x' at line 2", "material parse error"}},
        {"an unknown character", block("\n@"), {"unknown token : '@' at line 3", "material parse error"}},
        {"an open string", block("texture : \"a"), {"unknown token : '\"' at line 2", "material parse error"}},
    };
    for (const auto& c : cases) {
        const parsed_t p = parse(c.text);
        EXPECT_FALSE(p.ok) << c.what;
        std::vector<std::string> errors = p.errors;
        // The effect error is dropped only when it is there, because a text can fail before its
        // effect is looked up. What remains is compared as a whole, so an additional message fails
        // the case too.
        if (!errors.empty() && errors[0].find("can't create effect") != std::string::npos) errors.erase(errors.begin());
        EXPECT_EQ(errors, c.errors) << c.what;
    }
    // The counterpart to the string of 256 in the table. With the folder "/" the full name would
    // have 256 characters and still parses, so the limit that makes an error is on the quoted
    // string, while the full name is merely cut.
    const parsed_t fits = parse(block("texture : \"" + std::string(255, 'a') + "\""), "/m.mat");
    EXPECT_TRUE(fits.ok) << "255 characters fit";
}

class materials : public render_world {
protected:
    // Gives null for an empty tie or an item that is not resident, and loads nothing itself. The
    // data is read without a lock, so the pointer holds only while the item stays resident.
    const material_t* data_of(const resource_tie_t<material_u>& tie)
    {
        c_item_t* item = tie.get_item();
        return item && item->is_resident() ? static_cast<const material_t*>(item->data) : nullptr;
    }
};

TEST_F(materials, a_material_holds_its_effect_and_textures_until_it_unloads)
{
    effect_u* effect = make_effect("qe", 1);
    ASSERT_NE(effect, nullptr);
    // This is the map that header_for_test names. No /x.tobj is written, so the second texture of
    // the material has to fail to load.
    write("/t/d.bin", "bitmap");
    write("/material/a/wood.tobj", header_for_test());
    write("/material/a/b.mat", "material : \"qe\" {\n texture : \"wood.tobj\"\n texture [1] : \"/x.tobj\"\n}\n");
    capture_log_t log;
    // Counted before the material loads, so that the load must add exactly one reference and the
    // unload must bring the count back to this number.
    const uint16_t effect_refs = effect->get_ref_count();
    resource_tie_t<material_u> tie = get_material("/material/a/b.mat");
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie.get_item()->kind, C_ITEM_KIND_MATERIAL);
    const material_t* m = data_of(tie);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->effect, effect);
    EXPECT_EQ(effect->get_ref_count(), effect_refs + 1);
    ASSERT_NE(m->textures[0], nullptr);
    EXPECT_STREQ(m->textures[0]->get_name(), "/material/a/wood.tobj");
    EXPECT_TRUE(m->textures[0]->is_resident());
    ASSERT_NE(m->textures[1], nullptr) << "a texture whose load failed is kept as an item";
    EXPECT_STREQ(m->textures[1]->get_name(), "/x.tobj");
    EXPECT_FALSE(m->textures[1]->is_resident());
    c_item_t* wood = m->textures[0];
    // The test's own reference keeps the texture item alive after the material lets go of it, so
    // its count can still be read.
    wood->add_ref();
    const unsigned wood_refs = wood->ref_count;

    // Unloads the data while the tie still holds the item: the references on the effect and the
    // textures belong to the loaded data, not to the item.
    tie.get_item()->unit->unload_memory();
    EXPECT_EQ(wood->ref_count, wood_refs - 1);
    EXPECT_EQ(effect->get_ref_count(), effect_refs);
    wood->release();
}

TEST_F(materials, a_missing_file_gives_the_not_found_material_and_a_missing_effect_is_logged)
{
    write("/system/notfound/notfound.mat", "material : \"nothing\" { NOTFOUND }");
    capture_log_t log;
    resource_tie_t<material_u> tie = get_material("/m/none.mat");
    ASSERT_TRUE(tie);
    const material_t* m = data_of(tie);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->is_not_found);
    EXPECT_EQ(m->effect, nullptr);
    EXPECT_TRUE(log.contains("[material] Can not open '/m/none.mat'", message_t::TYPE_ERROR));
    // The text comes from the not-found file, but the message carries the name that was asked for.
    EXPECT_TRUE(log.contains("[/m/none.mat] can't create effect 'nothing'", message_t::TYPE_ERROR));
}

TEST_F(materials, a_file_that_does_not_parse_leaves_no_data)
{
    write("/m/bad.mat", "material : \"nothing\" { texture [8] : \"a\" }");
    capture_log_t log;
    EXPECT_FALSE(get_material("/m/bad.mat"));
    EXPECT_TRUE(log.contains("material parse error", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[material] error parsing material file (/m/bad.mat)", message_t::TYPE_ERROR));
    // This test writes no not-found file, so a missing material has nothing to fall back on: the
    // second error is logged and the unit is null.
    EXPECT_EQ(unit_get_material("/m/gone.mat"), nullptr);
    EXPECT_TRUE(log.contains("[material] Can not load even '/system/notfound/notfound.mat'", message_t::TYPE_ERROR));
}

TEST_F(materials, substance_and_matter_name_an_entry_of_the_substance_table)
{
    // Each line of the table is a number, a colon and a name. The material stores the number, so
    // "grass" gives 5 and "asphalt" 3, while the unknown "lava" leaves 0.
    write("/def/substance.sdb", "3:asphalt\n5:grass\n");
    set_substance_file("/def/substance.sdb");
    write("/m/s.mat", "material : \"x\" { substance : \"grass\" }");
    write("/m/t.mat", "material : \"x\" { matter : \"asphalt\" }");
    write("/m/u.mat", "material : \"x\" { substance : \"lava\" }");
    // All three materials load under one capture, because an unknown substance is only logged and
    // does not fail the load.
    capture_log_t log;
    resource_tie_t<material_u> s = get_material("/m/s.mat");
    resource_tie_t<material_u> t = get_material("/m/t.mat");
    resource_tie_t<material_u> u = get_material("/m/u.mat");
    ASSERT_TRUE(s && t && u);
    EXPECT_EQ(data_of(s)->substance, 5u);
    EXPECT_EQ(data_of(t)->substance, 3u);
    EXPECT_EQ(data_of(u)->substance, 0u);
    EXPECT_TRUE(log.contains("[/m/u.mat] unknown substance 'lava'", message_t::TYPE_ERROR));
    EXPECT_EQ(get_used_substance_count(), 0u) << "the table is released after each lookup";
    set_substance_file("");
}

TEST_F(materials, created_materials_have_the_defaults_and_stay_out_of_the_lru)
{
    // One material with a name and one without, since both ways of creating have to give the same
    // defaults and flags.
    resource_tie_t<material_u> named = create_material("/m/made.mat");
    resource_tie_t<material_u> anonymous = create_material();
    ASSERT_TRUE(named && anonymous);
    for (const resource_tie_t<material_u>* tie : {&named, &anonymous}) {
        const material_t* m = data_of(*tie);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->shininess, 100.0f);
        EXPECT_TRUE(tie->get_item()->flags & C_ITEM_NO_LRU);
    }
    EXPECT_STREQ(named.get_item()->get_name(), "/m/made.mat");
    EXPECT_FALSE(anonymous.get_item()->is_named());

    r_proto_t* proto = new_proto(nullptr);
    proto->set_material(named.get());
    EXPECT_EQ(proto->material, named.get_item());
    EXPECT_EQ(proto->get_material().get(), named.get());
    // The cast picks the overload that takes a material unit; a bare nullptr would go to the one
    // for std::nullptr_t and leave the null unit untested.
    proto->set_material(static_cast<material_u*>(nullptr));
    EXPECT_EQ(proto->material, nullptr);
    EXPECT_FALSE(proto->get_material());
    proto->release();
}

TEST_F(materials, the_size_is_the_first_textures)
{
    resource_tie_t<material_u> tie = create_material("/m/sized.mat");
    // The material is reached as const data; the cast lets the test fill a texture slot by hand,
    // as a loader would.
    material_t* m = const_cast<material_t*>(data_of(tie));
    unsigned width = 0, height = 0, depth = 0;
    {
        // The material has no texture yet, so the query must fail and say why. The capture ends
        // with this block, before the slot is filled.
        capture_log_t log;
        EXPECT_FALSE(m->get_size(&width, &height, &depth));
        EXPECT_TRUE(log.contains("material: get_size() failed, NULL texture item", message_t::TYPE_ERROR));
    }
    texobj_t description;
    description.map_type = TEXOBJ_MAP_2D;
    description.width = 32;
    description.height = 16;
    c_item_ptr_t texture = r_texobj_create("/t/sized.tobj", description);
    m->textures[0] = texture.get();
    // The pointer gives up its own reference at the end of the test, and the material releases its
    // textures when it unloads, so the slot needs a reference of its own.
    texture->add_ref();
    EXPECT_TRUE(m->get_size(&width, &height, &depth));
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 16u);
}

// A 16 x 16 true-colour ".tga" whose pixels, read as a texture object, would say "a 2-D map
// of unknown size" and give a map pointer of 0x4141414141414141.
std::string tga_that_looks_like_a_texture_object()
{
    // An 18-byte header followed by 16 x 16 pixels of 4 bytes, 1042 bytes in all.
    std::string bytes(18 + 16 * 16 * 4, '\0');
    bytes[2] = 2;  // uncompressed true colour
    // The low bytes of the width and the height; the high bytes stay 0. The byte at 16 is the
    // number of bits a pixel.
    bytes[12] = bytes[14] = 16;
    bytes[16] = 32;
    // Offset 24 is where header_for_test puts the map type. This byte and the run from 56 to 63
    // lie past the header, so they alter only pixels and the file stays a proper picture.
    bytes[24] = char(TEXOBJ_MAP_2D);
    for (size_t at = 56; at < 64; ++at) bytes[at] = 'A';
    return bytes;
}

TEST_F(materials, a_texture_that_is_no_texture_object_is_left_out_and_never_read_as_one)
{
    write("/m/pic.tga", tga_that_looks_like_a_texture_object());
    // The same picture is named once relative to the material's folder and once in full. Both
    // names lead to /m/pic.tga, which is why the error is expected exactly twice.
    write("/m/pic.mat", "material : \"x\" { texture : \"pic.tga\" normalmap : \"/m/pic.tga\" }");
    capture_log_t log;
    resource_tie_t<material_u> tie = get_material("/m/pic.mat");
    ASSERT_TRUE(tie);
    material_t* m = const_cast<material_t*>(data_of(tie));
    ASSERT_NE(m, nullptr);
    // Drawn as a texture that cannot be had: the slots stay empty.
    EXPECT_EQ(m->textures[0], nullptr);
    EXPECT_EQ(m->normal_maps[0], nullptr);
    const std::vector<std::string> errors = messages(log);
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "[material] The texture '/m/pic.tga' is not a texture object; it is left out."),
              2);
    // Precaching with both slots empty has nothing to load and still answers with the material's
    // item.
    EXPECT_EQ(gfx_material_precache(tie.get_item()), tie.get_item());
    unsigned width = 0, height = 0;
    EXPECT_FALSE(m->get_size(&width, &height, nullptr));

    // An item put into a slot by code is refused where it is taken as a texture object.
    c_item_t* picture = host_api::_mm_obtain_resource(1, "/m/pic.tga", nullptr, 0);
    ASSERT_NE(picture, nullptr);
    // The reference for the slot filled on the next line, which the material gives up when it
    // unloads.
    picture->add_ref();
    m->textures[0] = picture;
    // Drops the messages from the load, so the comparison below covers just the three calls that
    // follow.
    log.clear();
    EXPECT_FALSE(m->get_size(&width, &height, nullptr));
    EXPECT_EQ(gfx_material_precache(tie.get_item()), tie.get_item());
    r_texobj_precache(picture);
    // One message from each call, in call order: the size query, the precaching of the material,
    // and the precaching of the picture itself.
    EXPECT_EQ(messages(log), (std::vector<std::string>{
                                 "material: get_size() failed, '/m/pic.tga' is not a texture object",
                                 "[texobj] '/m/pic.tga' is not a texture object",
                                 "[texobj] '/m/pic.tga' is not a texture object",
                             }));
}

TEST_F(materials, precaching_makes_every_texture_resident_and_refuses_other_items)
{
    write("/t/d.bin", "bitmap");
    write("/t/d.tobj", header_for_test());
    // One texture object is used in two places, as texture 3 and as the first normal map.
    write("/m/p.mat", "material : \"x\" { texture [3] : \"/t/d.tobj\" normalmap : \"/t/d.tobj\" }");
    capture_log_t log;
    resource_tie_t<material_u> tie = get_material("/m/p.mat");
    ASSERT_TRUE(tie);
    // Goes from the material's texture to the first map item of the texture object. The map is
    // loaded apart from the texture, so one can be resident without the other.
    c_item_t* map = static_cast<texobj_t*>(data_of(tie)->textures[3]->data)->maps[0];
    ASSERT_NE(map, nullptr);
    // Takes away the map alone. The texture object stays loaded, so precaching has to go one level
    // deeper than the material's own items to bring the map back.
    map->unit->unload_memory();
    ASSERT_FALSE(map->is_resident());
    EXPECT_EQ(gfx_material_precache(tie.get_item()), tie.get_item());
    EXPECT_TRUE(map->is_resident());

    log.clear();
    // A map is not a material: the answer is null instead of the item, and one error names it.
    EXPECT_EQ(gfx_material_precache(map), nullptr);
    EXPECT_EQ(messages(log), std::vector<std::string>{"[material_precache] precache called on unknown item type "
                                                      "\"/t/d.bin\""});
}

TEST_F(materials, a_set_in_an_archive_loads_and_its_proto_is_drawn_through_the_effect)
{
    const std::string tobj = header_for_test();
    // Member names have no leading slash, while the texts inside refer to the same files with one.
    // The effect, its texture setup, both texture objects, the map and the material all come from
    // the archive.
    mount_archive({
        {"fx/zipfx.rfx",
         "effect \"zipfx\" { render { class: \"queue_effect\" technique_count: 1\n"
         "technique { predicate { path: arb } pass_count: 1\n"
         "pass { class: \"pass.queue\" state_setup: \"/fx/base.rs\" texture_setup: \"/zip/own.ts\" "
         "vertex_setup: \"/fx/base.vp\" fragment_setup: \"/fx/base.fp\" } } } }\n"},
        {"zip/own.ts", "own: \"/zip/own.tobj\"\n"},
        {"zip/own.tobj", tobj},
        {"zip/diffuse.tobj", tobj},
        {"t/d.bin", "bitmap"},
        {"zip/set.mat", "material : \"zipfx\" { texture : \"diffuse.tobj\" }"},
    });
    r_effect_register_directory("/none");
    capture_log_t quiet;
    resource_tie_t<material_u> tie = get_material("/zip/set.mat");
    ASSERT_TRUE(tie);
    const material_t* m = data_of(tie);
    ASSERT_NE(m->effect, nullptr);
    // Drawing walks the effect's list of passes, so they have to be set up before the queue is
    // rendered.
    ASSERT_TRUE(m->effect->init_passes(test::test_context(), gfx_path_t(1)));
    ASSERT_NE(m->textures[0], nullptr);
    EXPECT_TRUE(m->textures[0]->is_resident());
    // This texture is named by the pass's texture setup and not by the material, so finding it
    // resident shows that the pass loaded it.
    c_item_t* own = host_api::_mm_obtain_resource(1, "/zip/own.tobj", nullptr, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->is_resident()) << "the texture state's texture object";

    r_queue_t* queue = gfx_queue_alloc();
    // gfx_queue_proto refuses a proto whose effect has no queue, so the test assigns one in place
    // of an owner.
    m->effect->queue = queue;
    r_proto_t* proto = new_proto(tie.get_item());
    // Handed on to the host's draw function, where it shows up as "draw 5" at the end of the
    // expected calls.
    proto->draw_value = 5;
    gfx_queue_proto(proto);
    ASSERT_EQ(queue->count, 1u);
    // Forgets the calls made while setting up, so that the list below is that of the rendering
    // alone.
    clear_calls();
    gfx_queue_render(test::test_context(), queue);
    // The order is that of draw in the queue: for the vertex, fragment and render state first the
    // setting, then the parameters. Setting the texture state leaves no entry of its own, so only
    // its parameters appear. The effect has one pass, hence one statechange pair and one draw.
    EXPECT_EQ(calls(), (std::vector<std::string>{"begin_statechange", "pre_parametrize", "vertex_shader /fx/base.vp",
                                                 "vertex_state_parametrize", "fragment_shader /fx/base.fp",
                                                 "fragment_state_parametrize", "render_state /fx/base.rs",
                                                 "render_state_parametrize", "texture_state_parametrize",
                                                 "end_statechange", "draw 5"}));
    // Flushed before it is freed, because freeing a queue does not release its protos. The release
    // on the next line gives up the test's own reference.
    gfx_queue_flush(queue);
    proto->release();
    // The effect outlives the queue here, so its pointer is cleared before the queue goes and is
    // never left pointing at freed memory.
    m->effect->queue = nullptr;
    gfx_queue_free(queue);

    c_item_t* map = static_cast<texobj_t*>(m->textures[0]->data)->maps[0];
    ASSERT_NE(map, nullptr);
    // With the map unloaded, precaching has to read it a second time, now out of the mounted
    // archive.
    map->unit->unload_memory();
    EXPECT_EQ(gfx_material_precache(tie.get_item()), tie.get_item());
    EXPECT_TRUE(map->is_resident());
}

}  // namespace
}  // namespace zelvo
