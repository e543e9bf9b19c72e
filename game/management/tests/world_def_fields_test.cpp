// The field rules of the world definition files, entry by entry, with the paths that each
// entry asks for recorded instead of obtained.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/management/world_def_fields.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

// Records every request as "<kind> <path>"; answers null ties, and the files named in
// existing as present.
class recording_links_t : public world_def_links_t {
public:
    // The comma operator records the request first and then yields an empty tie, so the parsers
    // under test have to work without a loaded resource.
    material_tie_t material(const char* path) override { return record("material", path), material_tie_t(); }
    model_tie_t model(const char* path) override { return record("model", path), model_tie_t(); }
    anim_tie_t animation(const char* path) override { return record("animation", path), anim_tie_t(); }
    coll_tie_t collision(const char* path) override { return record("collision", path), coll_tie_t(); }
    prefab_tie_t prefab_descriptor(const char* path) override { return record("prefab", path), prefab_tie_t(); }
    // The path must match an entry of existing exactly. The question itself is not recorded, so
    // requests lists lookups only.
    bool file_exists(const char* path) override
    {
        for (const std::string& name : existing)
            if (name == path) return true;
        return false;
    }
    // The model is never touched, so a null one can be passed.
    uint32_t model_header_word(model_desc_u*) override { return 0; }

    // Entries stand in call order, and exactly one space follows the kind. A path that keeps its
    // own leading blank therefore shows up with two spaces.
    void record(const char* kind, const char* path) { requests.push_back(std::string(kind) + " " + path); }

    std::vector<std::string> requests;
    std::vector<std::string> existing;
};

// An empty list with null data gives an empty vector, since adding 0 to a null pointer is allowed.
std::vector<int32_t> list_of(const array_dyn_t<int32_t>& list)
{
    return std::vector<int32_t>(list.data, list.data + list.count);
}

TEST(world_def_fields, splitting_groups_quotes_and_skips_doubled_separators)
{
    // Quotes and backslashes hide a separator and are dropped from the field, so 'a|b'|c gives a|b
    // and c. An empty value gives no fields at all, not one empty field. Blanks survive the split,
    // as the last row shows, so trimming is left to whoever reads the field.
    const struct {
        const char* value;
        char separator;
        std::vector<std::string> fields;
    } cases[] = {
        {"a||b", '|', {"a", "b"}},
        {"'a|b'|c", '|', {"a|b", "c"}},
        {"\"x;y\";z", ';', {"x;y", "z"}},
        {"a\\|b|c", '|', {"a|b", "c"}},
        {"$g_lang|b", '|', {"$g_lang", "b"}},
        {"", ';', {}},
        {"material0: a.mat | b.mat", ':', {"material0", " a.mat | b.mat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(world_def_split(c.value, c.separator), c.fields);
    }
}

TEST(world_def_fields, numbers_flags_and_trimming)
{
    EXPECT_EQ(world_def_trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(world_def_trim(" \t "), "");
    // The prefix picks the base: 0x10 is 16 and 010 is octal, so 8. A number padded with leading
    // zeros in a definition file therefore changes its value.
    EXPECT_EQ(world_def_integer("  0x10"), 16);
    EXPECT_EQ(world_def_integer(" 010"), 8);
    // Text without digits reads as 0, so a caller cannot tell it from a written 0.
    EXPECT_EQ(world_def_integer("abc"), 0);
    // Reading stops at the first character that does not belong to the number, and what came
    // before it counts.
    EXPECT_FLOAT_EQ(world_def_decimal(" 2.5x"), 2.5f);
    EXPECT_EQ(world_def_decimal("x"), 0.0f);
    // Blanks on both sides are ignored, but what remains must be exactly true in lower case.
    EXPECT_TRUE(world_def_flag(" true "));
    EXPECT_FALSE(world_def_flag("TRUE")) << "only road looks ignore the letter case";
    EXPECT_FALSE(world_def_flag("truer"));
    // Only a dot after the last slash begins an extension. The one in the directory a.b is left
    // alone, and a file name without an extension gets the new one appended.
    EXPECT_EQ(world_def_replace_extension("/m/a.b/sign.pmd", ".pmc"), "/m/a.b/sign.pmc");
    EXPECT_EQ(world_def_replace_extension("/m/a.b/sign", ".pmc"), "/m/a.b/sign.pmc");
}

TEST(world_def_fields, road_looks_read_eleven_fields_with_case_blind_flags)
{
    road_look_t look;
    // The fifth field, TRUE, sets ROAD_LOOK_FLAG_A and the tenth sets ROAD_LOOK_ONE_WAY, while
    // false in the eighth adds no bit. The ninth gives the lanes, and the last keeps the blank
    // inside the name.
    road_look_parse("1.5;2.5;0;0;TRUE;0;1;false;2;true;city road", &look);
    EXPECT_EQ(look.real1, 1.5f);
    EXPECT_EQ(look.real2, 2.5f);
    EXPECT_EQ(look.int1, 0);
    EXPECT_EQ(look.int2, 1);
    EXPECT_EQ(look.lanes, 2);
    EXPECT_EQ(look.flags, ROAD_LOOK_FLAG_A | ROAD_LOOK_ONE_WAY);
    EXPECT_STREQ(look.name.c_str(), "city road");

    // Blanks before the word are skipped, but one after it makes the comparison fail. This differs
    // from world_def_flag, which accepts \" true \" and refuses capitals.
    const struct {
        const char* flag;
        bool is_set;
    } flags[] = {{"true", true}, {"  True", true}, {"true ", false}, {"", false}, {"yes", false}};
    for (const auto& c : flags) {
        SCOPED_TRACE(c.flag);
        road_look_t other;
        // The value ends after the fifth field, so this also covers a look whose remaining fields
        // are absent.
        road_look_parse(("0;0;0;0;'" + std::string(c.flag) + "'").c_str(), &other);
        EXPECT_EQ((other.flags & ROAD_LOOK_FLAG_A) != 0, c.is_set);
    }

    road_look_t empty;
    // With no fields at all, the look must still come out with no flags and an empty name.
    road_look_parse("", &empty);
    EXPECT_EQ(empty.flags, 0u);
    EXPECT_STREQ(empty.name.c_str(), "");
}

TEST(world_def_fields, road_materials_and_decals_name_their_trimmed_paths)
{
    recording_links_t links;
    material_tie_t first, second;
    road_material_parse(" a.mat | b.mat", links, &first, &second);
    // A value with a single path makes one request only: the second material is not looked up with
    // an empty name.
    road_material_parse("only.mat", links, &first, &second);
    road_decal_t decal;
    // Four numbers come first and the path is the fifth field, with the blanks around it removed
    // before the lookup.
    road_decal_parse("1;2;3;4;  /material/decal/line.mat", links, &decal);
    EXPECT_EQ(links.requests,
              (std::vector<std::string>{"material a.mat", "material b.mat", "material only.mat",
                                        "material /material/decal/line.mat"}));
    EXPECT_EQ(decal.real1, 1.0f);
    EXPECT_EQ(decal.real4, 4.0f);
}

TEST(world_def_fields, terrain_profiles_fill_64_values)
{
    // The array starts uninitialised, so the parser has to write all 64 entries itself.
    float values[TERRAIN_PROFILE_VALUES];
    // The last value given is repeated to the end: after 1;2;3 the entries from index 2 to 63 are
    // all 3.
    terrain_profile_list_parse("1;2;3", values);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 2.0f);
    for (unsigned k = 2; k < TERRAIN_PROFILE_VALUES; ++k) EXPECT_EQ(values[k], 3.0f) << k;

    // The array still holds the numbers of the previous call, so zeros here show that an empty
    // value clears it.
    terrain_profile_list_parse("", values);
    for (float value : values) EXPECT_EQ(value, 0.0f);

    std::string seventy;
    // Seventy values are more than the profile holds. 0 to 63 are kept and 64 to 69 must be
    // dropped without writing past the array.
    for (int k = 0; k < 70; ++k) seventy += std::to_string(k) + ";";
    terrain_profile_list_parse(seventy.c_str(), values);
    for (unsigned k = 0; k < TERRAIN_PROFILE_VALUES; ++k) EXPECT_EQ(values[k], float(k));
}

TEST(world_def_fields, building_models_and_schemes)
{
    recording_links_t links;
    // A dash after the path introduces the variant and colons introduce the two reals. Whatever is
    // left out reads as 0, so b.pmd-2:4.5 has variant 2, real1 4.5 and real2 0.
    const struct {
        const char* value;
        const char* path;
        int32_t variant;
        float real1, real2;
    } models[] = {
        {"b.pmd-2:4.5", "model b.pmd", 2, 4.5f, 0},
        {" c.pmd :1:2", "model c.pmd", 0, 1, 2},
        {"d.pmd - 0x3", "model d.pmd", 3, 0, 0},
    };
    for (const auto& c : models) {
        SCOPED_TRACE(c.value);
        // The recorder is shared by the rows, so it is emptied to leave just the request of this
        // one.
        links.requests.clear();
        building_model_t model;
        building_model_parse(c.value, links, &model);
        EXPECT_EQ(links.requests, std::vector<std::string>{c.path});
        EXPECT_EQ(model.variant, c.variant);
        EXPECT_EQ(model.real1, c.real1);
        EXPECT_EQ(model.real2, c.real2);
        EXPECT_FALSE(model.kind5 || model.kind6) << "no descriptor loaded";
    }

    // The log capture has to exist before the parse whose message is checked below.
    capture_log_t log;
    building_scheme_t scheme;
    // The arguments after the value are the scheme's own number, used in the message, and the
    // count of models. With 5 models the valid indices are 0 to 4, so 7 is reported and left out
    // while 0 and 1 stay.
    building_scheme_parse("s:0-1-7", 0, 5, &scheme);
    EXPECT_STREQ(scheme.name.c_str(), "s");
    EXPECT_EQ(list_of(scheme.models), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(log.contains("wrong building index (scheme0) points to invalid building model"));
    building_scheme_t negative;
    // x is not a number and reads as 0, which is a valid index, so it ends up in the list as model
    // 0 instead of being dropped.
    building_scheme_parse("n: 4 - x ", 3, 5, &negative);
    EXPECT_EQ(list_of(negative.models), (std::vector<int32_t>{4, 0}));
}

TEST(world_def_fields, models_prefabs_and_movers)
{
    recording_links_t links;
    model_def_t two, three, four;
    // With two fields the value stays 0, with three the last is read, here 0x10 as 16, and with
    // four both 7 and 9 are ignored.
    model_def_parse("true|m.pmd", links, &two);
    model_def_parse("true|m.pmd|0x10", links, &three);
    model_def_parse("false|m.pmd|7|9", links, &four);
    EXPECT_TRUE(two.flag);
    EXPECT_EQ(two.value, 0);
    EXPECT_EQ(three.value, 16);
    EXPECT_FALSE(four.flag);
    EXPECT_EQ(four.value, 0) << "a value only with exactly three fields";

    links.requests.clear();
    prefab_def_t empty, loaded;
    // An empty value asks for nothing, which is why the expected list holds only the two requests
    // of the second call.
    prefab_def_parse("", links, &empty);
    // One path gives two lookups: the model as named, then the descriptor with the extension
    // changed from .pmd to .pdd.
    prefab_def_parse(" /prefab/p.pmd", links, &loaded);
    EXPECT_EQ(links.requests, (std::vector<std::string>{"model  /prefab/p.pmd", "prefab  /prefab/p.pdd"}))
        << "used as written";

    links.requests.clear();
    mover_def_t with_all, without;
    mover_parse(" m.pmd | a.pma | crane ", links, &with_all);
    // A lone dash stands for nothing: no animation is requested and the text stays empty, while
    // the model is still looked up.
    mover_parse("m.pmd|-|-", links, &without);
    EXPECT_EQ(links.requests,
              (std::vector<std::string>{"model m.pmd", "animation a.pma", "model m.pmd"}));
    EXPECT_STREQ(with_all.text.c_str(), "crane");
    EXPECT_STREQ(without.text.c_str(), "");
}

TEST(world_def_fields, signs_read_size_offset_decal_and_collision)
{
    // A dash for the size gives 3 in each direction, but a size with two numbers leaves the third
    // at 0, not 3. An offset with two numbers fills the first and third components, so 1-2 becomes
    // 1, 0, 2.
    const struct {
        const char* value;
        float size[3];
        float offset[3];
    } cases[] = {
        {"1|true|false|-|-|-|s.pmd", {3, 3, 3}, {0, 0, 0}},
        {"1|true|false|-|2-4|1-2|s.pmd", {2, 4, 0}, {1, 0, 2}},
        {"1|true|false|-| 1 - 2 - 3 |-|s.pmd", {1, 2, 3}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        recording_links_t links;
        sign_def_t sign;
        sign_def_parse(c.value, links, &sign);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(sign.size[k], c.size[k]) << k;
            EXPECT_EQ(sign.offset[k], c.offset[k]) << k;
        }
        EXPECT_EQ(sign.kind, 1);
        EXPECT_TRUE(sign.flag_a);
        EXPECT_FALSE(sign.flag_b);
    }

    recording_links_t links;
    // Only the first sign's collision file is listed as present, so the second sign must ask for
    // its model and nothing more.
    links.existing = {"/model/sign/a.pmc"};
    sign_def_t with_collision, without_collision;
    // The bare word stop becomes /material/decal/stop.mat, while a dash in that field requests no
    // material.
    sign_def_parse(" 2 |true|true| stop |-|-| /model/sign/a.pmd ", links, &with_collision);
    sign_def_parse("2|true|true|-|-|-|/model/sign/b.pmd", links, &without_collision);
    EXPECT_EQ(links.requests,
              (std::vector<std::string>{"material /material/decal/stop.mat", "model /model/sign/a.pmd",
                                        "collision /model/sign/a.pmc", "model /model/sign/b.pmd"}));

    array_dyn_t<int32_t> random;
    random_signs_parse(" 3-0-12 ", &random);
    // An empty value adds nothing and does not clear what the list already holds.
    random_signs_parse("", &random);
    EXPECT_EQ(list_of(random), (std::vector<int32_t>{3, 0, 12}));
}

TEST(world_def_fields, traffic_lights_and_vegetation_schemes)
{
    recording_links_t links;
    tr_light_def_t light;
    // Each model is followed at once by its collision, with .pmd changed to .pmc. No file is
    // listed as present here, so unlike signs, lights request the collision without depending on
    // that answer.
    tr_light_parse(" cross |true| r.pmd - y.pmd - g.pmd ", links, &light);
    EXPECT_STREQ(light.name.c_str(), "cross");
    EXPECT_TRUE(light.flag);
    EXPECT_EQ(links.requests,
              (std::vector<std::string>{"model r.pmd", "collision r.pmc", "model y.pmd", "collision y.pmc",
                                        "model g.pmd", "collision g.pmc"}));

    vegetation_scheme_t scheme;
    // The last four fields give bits 0 to 3. The first and third are true, which makes 1 + 4 = 5;
    // TRUE in capitals does not count, or the result would be 13.
    vegetation_scheme_parse("forest| 0-2-9 |1.5|2|3|true|false|true|TRUE", &scheme);
    EXPECT_STREQ(scheme.name.c_str(), "forest");
    EXPECT_EQ(list_of(scheme.models), (std::vector<int32_t>{0, 2, 9})) << "not compared with the count";
    EXPECT_EQ(scheme.real1, 1.5f);
    EXPECT_EQ(scheme.real3, 3.0f);
    EXPECT_EQ(scheme.flags, 0x5u);
}

TEST(world_def_fields, malformed_values_read_as_empty_or_partial_fields)
{
    // Each value below goes through parsers written for other formats, so the checks are limits
    // that hold for whatever was read, not exact results.
    std::string many_fields;
    for (int k = 0; k < 200; ++k) many_fields += "1|";
    const std::string long_field(4000, 'x');
    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"an open quote", "'a|b"},
        {"a trailing backslash", "a|b\\"},
        {"separators only", "||||;;;;::::----"},
        {"more fields than a line splits", many_fields},
        {"a field longer than the split buffer", long_field},
        {"numbers out of range", "99999999999999999999;1e99999;-0x8000000000"},
        {"control characters", std::string("\x01\x7f|\t|\r\n", 7)},
    };
    capture_log_t log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recording_links_t links;
        const char* value = c.value.c_str();
        road_look_t look;
        road_look_parse(value, &look);
        // A look has three flag bits, so 7 is the largest value they can form.
        EXPECT_LE(look.flags, 7u);
        sign_def_t sign;
        sign_def_parse(value, links, &sign);
        // The middle component of an offset is never taken from the value, so it stays 0 whatever
        // the text holds.
        EXPECT_EQ(sign.offset[1], 0.0f);
        building_scheme_t scheme;
        building_scheme_parse(value, 1, 2, &scheme);
        // The cast turns a negative index into a very large number, so this one comparison catches
        // both ends of the range. Two models are declared, leaving 0 and 1.
        for (unsigned i = 0; i < scheme.models.count; ++i) EXPECT_LT(unsigned(scheme.models.data[i]), 2u);
        float values[TERRAIN_PROFILE_VALUES];
        terrain_profile_list_parse(value, values);
        tr_light_def_t light;
        tr_light_parse(value, links, &light);
        mover_def_t mover;
        mover_parse(value, links, &mover);
        vegetation_scheme_t vegetation;
        vegetation_scheme_parse(value, &vegetation);
        // Four flag bits give at most 15.
        EXPECT_LE(vegetation.flags, 15u);
        for (const std::string& request : links.requests) EXPECT_GT(request.find(' '), 0u);
        for (const std::string& request : links.requests)
            EXPECT_NE(request.back(), ' ') << "no lookup of an empty path";
    }
}

// stamp_read takes its cell memory from this function, so the test owns the cells and returns them
// with the matching operator delete.
void* test_allocate(size_t size)
{
    return ::operator new(size);
}

TEST(world_def_fields, stamp_files_give_their_cells_and_zeros_where_they_are_short)
{
    stamp_t stamp;
    std::string path;
    stamp_entry_parse(" hill ; /def/world/hill.stamp ", &stamp, &path);
    EXPECT_STREQ(stamp.name.c_str(), "hill");
    EXPECT_EQ(path, "/def/world/hill.stamp");

    // The first two bytes are width and height, then comes one byte per cell, widened without a
    // sign: ff is 255. With a size of 2 by 2 and a single cell byte 7, the other three cells are
    // 0. A missing height counts as 0. The strings carry explicit lengths because a zero byte
    // would otherwise end them.
    const struct {
        std::string bytes;
        uint32_t width, height;
        std::vector<uint32_t> cells;
    } cases[] = {
        {std::string("\x02\x03\x01\x02\x03\x04\x05\xff", 8), 2, 3, {1, 2, 3, 4, 5, 255}},
        {std::string("\x02\x02\x07", 3), 2, 2, {7, 0, 0, 0}},
        {std::string("\x00\x05", 2), 0, 5, {}},
        {std::string("\x04", 1), 4, 0, {}},
        {std::string(), 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        memory_file_t file;
        file.bytes.assign(c.bytes.begin(), c.bytes.end());
        // The same stamp is filled in each round. Its cells are freed at the end of the round, and
        // the next read replaces the pointer.
        stamp_read(&file, &stamp, test_allocate);
        EXPECT_EQ(stamp.width, c.width);
        EXPECT_EQ(stamp.height, c.height);
        EXPECT_EQ(std::vector<uint32_t>(stamp.cells, stamp.cells + c.cells.size()), c.cells);
        // A stamp with no cells must not allocate: the pointer stays null, even for a width of 0
        // with a height of 5.
        if (c.cells.empty()) {
            EXPECT_EQ(stamp.cells, nullptr);
        }
        ::operator delete(stamp.cells);
    }
    // A null file is read like an empty one, giving size zero and null cells.
    stamp_read(nullptr, &stamp, test_allocate);
    EXPECT_EQ(stamp.width, 0u);
    EXPECT_EQ(stamp.cells, nullptr);
}

}  // namespace
}  // namespace zelvo
