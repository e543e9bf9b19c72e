// The model writer: the readers' fixtures made from their recipe byte for byte, the
// generators' pieces, refused recipes with their lines, and the program's runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/model/model_check.h"
#include "game/model/testing/model_fixtures.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

// Turns recipe text into file bytes in memory and compares them with fixtures, reader checks and
// expected messages. Parsing fills a model_recipe_t first; a second call then makes the bytes of
// the one output whose name it is given, so a single recipe can serve several files. bytes_of
// joins both steps for recipes meant to succeed, while the refusal test calls them apart because
// each step refuses different things. The program's test goes through real files in a temporary
// directory and looks at exit codes, messages and what is left on disk.
std::string bytes_of(const std::string& recipe_text, const std::string& output)
{
    model_recipe_t recipe;
    std::string error, bytes;
    // These are EXPECT checks because an ASSERT can only leave a function that returns void. After
    // a failed parse the next step still runs, so the first message is the one to read.
    EXPECT_TRUE(model_recipe_parse(recipe_text, "fixture.model", &recipe, &error)) << error;
    EXPECT_TRUE(model_recipe_bytes(recipe, output, &bytes, &error)) << error;
    return bytes;
}

// The first byte where two files differ, for the message.
std::string first_difference(const std::string& a, const std::string& b)
{
    // When one file is the beginning of the other, the index stops at the shorter size: "abc" and
    // "abcd" give sizes 3 and 4 and byte 3. The sizes are printed so that this case can be told
    // from a changed byte.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

TEST(modelwrite, the_fixtures_recipe_writes_the_fixtures_bytes)
{
    // The extension picks the kind of file, and for a .pma the base name also picks the animation,
    // so "out/still.pma" must find "still" despite its folder.
    const struct {
        const char* output;
        std::string expected;
    } cases[] = {
        {"fixture.pmg", model_fixture_pmg()},      {"fixture.pmd", model_fixture_pmd()},
        {"wave.pma", model_fixture_pma_wave()},    {"out/still.pma", model_fixture_pma_still()},
        {"fixture.pmc", model_fixture_pmc()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string bytes = bytes_of(model_fixture_recipe(), c.output);
        // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message;
        // first_difference says where to look instead.
        EXPECT_TRUE(bytes == c.expected) << first_difference(bytes, c.expected);
    }
}

TEST(modelwrite, generated_pieces_pass_the_readers_checks)
{
    const std::string recipe =
        "bone root - 0 0 0\n"
        "part body\n"
        "piece 0\n box 2 1 4 0 0.5 0\n color 10 20 30 255\nend\n"
        "piece 0\n cylinder 0.5 0.3 12 x 1 0 0\n bind root\nend\n"
        "piece 0\n quad 2 2\nend\n"
        "look default /material/sample/white.mat\n"
        "variant default\n";
    const std::string bytes = bytes_of(recipe, "gen.pmg");
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    ASSERT_TRUE(pmg_check(data, bytes.size()));
    EXPECT_EQ(model_fixture_get_u32(bytes, 4), 3u);  // pieces
    // The word at byte 48 is the offset of the piece table. Its records are 72 bytes apart, so the
    // second and third pieces start at +72 and +144; within a record, +0 is the index count, +4
    // the vertex count and +8 the bone count.
    const uint32_t pieces = model_fixture_get_u32(bytes, 48);
    EXPECT_EQ(model_fixture_get_u32(bytes, pieces + 0), 36u) << "a box: 12 triangles";
    // Four corners for each of six faces make 24; corners are not shared between faces.
    EXPECT_EQ(model_fixture_get_u32(bytes, pieces + 4), 24u);
    // Each of the 12 segments has two side triangles and one in each cap, so 12 * 4 triangles * 3
    // indices = 144.
    EXPECT_EQ(model_fixture_get_u32(bytes, pieces + 72 + 0), 12u * 4 * 3) << "a cylinder: two triangles a side segment, one in each cap";
    EXPECT_EQ(model_fixture_get_u32(bytes, pieces + 72 + 8), 1u) << "bound to one bone";
    EXPECT_EQ(model_fixture_get_u32(bytes, pieces + 144 + 0), 6u);
    // The model's sphere holds every piece: the box reaches z = 2.
    float radius;
    // The radius is stored as a float, so its four bytes are fetched as an integer and copied over
    // rather than converted by value.
    const uint32_t bits = model_fixture_get_u32(bytes, 32);
    std::memcpy(&radius, &bits, 4);
    // Only a lower bound is tested: the box is 4 long in z and centred at 0 there, so a sphere
    // around the model's origin needs at least 2.
    EXPECT_GE(radius, 2.0f);
    const std::string descriptor = bytes_of(recipe, "gen.pmd");
    EXPECT_TRUE(pmd_check(reinterpret_cast<const uint8_t*>(descriptor.data()), descriptor.size()));
    // The descriptor is checked against the geometry made from the same recipe, which is why both
    // byte strings must still be alive here.
    EXPECT_TRUE(pmd_check_geometry(reinterpret_cast<const uint8_t*>(descriptor.data()), data));
}

TEST(modelwrite, refused_recipes_name_their_line)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"part body\npiece 0\n positions 0 0\nend\n", "m.model:3: 'positions' needs groups of 3 numbers"},
        {"piece 0\nend\n", "m.model:1: a piece before any part"},
        {"part Body!\n", "m.model:1: 'Body!' is not a name"},
        {"part body\npiece 0\n positions 0 0 0\n indices 0 0 1\nend\n", "m.model:2: index 1 past the piece's vertices"},
        {"part body\npiece 0\n box 1 1 1\n positions 0 0 0\nend\n", "m.model:4: a piece has one generator"},
        {"part body\npiece 0\n box 1 1 1\n", "m.model:4: \"end\" is missing"},
        {"bone arm root 0 1 0\n", "m.model:1: unknown bone 'root'"},
        {"look a x.mat y.mat\nlook b x.mat\n", "m.model:2: the look has 1 materials, the first 2"},
        {"look a x.mat\npart body\npiece 1\n quad 1 1\nend\n", "m.model:3: material 1 past the looks' 1"},
        {"variant a\nvariant b\npart body\nproperty visible int 1\n",
         "m.model:4: the property needs one value for each of the 2 variants"},
        {"bone root - 0 0 0\nanimation a\nchannels root\nframe 0.1\nend\n", "m.model:4: the frame has 0 keys for 1"},
        {"animation a\nframe -1\nend\n", "m.model:2: a frame's duration is not negative"},
        {"materials 1 2\nset\nbox 2 0 0 0 0 1 0 0 0 1 1 1\n", "m.model:3: '2' is not a whole number from 0 to 1"},
        {"box 0 0 0 0 0 1 0 0 0 1 1 1\n", "m.model:1: a collision primitive before any set"},
        {"materials 1\nset\nmesh 0 0\n positions 0 0 0\n indices 0 1 0\nend\n", "m.model:3: mesh index 1 past"},
        {"part body\npiece 0\n quad 1 1\n influences 1\nend\n", "m.model:2: a skinned piece needs its weight sets"},
        {"texture a.tga\n", "m.model:1: unknown key 'texture'"},
        {"edge 0 0 0\n", "m.model:1: an edge point before any exit"},
        {"exit 0 0 0 0 0\n", "m.model:1: 'exit' needs 6 numbers"},
        {"exit 0 0 0 0 0 1\nedge 0 0 0 1\n", "m.model:2: 'edge' needs 3 numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model_recipe_t recipe;
        std::string error;
        EXPECT_FALSE(model_recipe_parse(c.text, "m.model", &recipe, &error));
        // The reason is searched for, not compared, so a message may carry more text after it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // These faults depend on the output asked for, so the same recipe parses without complaint and
    // is refused only when bytes are made.
    const struct {
        const char* output;
        const char* reason;
    } outputs[] = {
        {"m.pmd", "a descriptor needs a look and a variant"},
        {"walk.pma", "the recipe has no animation 'walk'"},
        {"m.pmc", "a collision needs a material row and a set"},
        {"m.obj", "is no model file"},
        {"m.pdd", "a prefab descriptor needs an exit"},
    };
    model_recipe_t recipe;
    std::string error, bytes;
    ASSERT_TRUE(model_recipe_parse("part body\n", "m.model", &recipe, &error));
    for (const auto& c : outputs) {
        SCOPED_TRACE(c.output);
        EXPECT_FALSE(model_recipe_bytes(recipe, c.output, &bytes, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(modelwrite, the_program_replaces_its_output_only_when_the_recipe_holds)
{
    test::temp_dir_t dir;
    const std::string recipe = dir.at("fixture.model");
    const std::string output = dir.at("fixture.pmg");
    const std::string errors_file = dir.at("stderr.txt");
    test::write_file(recipe, model_fixture_recipe());
    std::string errors;
    EXPECT_EQ(test::run_built_program("modelwrite", {recipe, output}, errors_file, &errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(test::read_file(output) == model_fixture_pmg());

    // The recipe is now broken while the output of the first run still exists, so the checks below
    // can tell an untouched file from one cut short.
    test::write_file(recipe, "part body\npiece 0\n quad 1\nend\n");
    EXPECT_EQ(test::run_built_program("modelwrite", {recipe, output}, errors_file, &errors), 1);
    EXPECT_EQ(errors, "modelwrite: " + recipe + ":3: 'quad' needs its sizes [and X Y Z]\n");
    EXPECT_TRUE(test::read_file(output) == model_fixture_pmg()) << "the old output is untouched";
    EXPECT_FALSE(test::exists(output + ".tmp"));

    // The exit code separates wrong usage, 2, from a refused recipe, 1.
    EXPECT_EQ(test::run_built_program("modelwrite", {recipe}, errors_file, &errors), 2);
    EXPECT_EQ(errors, "usage: modelwrite RECIPE OUTPUT\n");
}

TEST(modelwrite, a_prefab_recipe_writes_its_exits_and_edge_points)
{
    // An edge point belongs to the exit above it. Its normal is optional: the first edge gives
    // three numbers and gets 0 1 0, the second gives six.
    const std::string bytes = bytes_of("exit 0 0 0  0 0 1\nedge -5 0 0\nedge -5 0 20  0 0.6 0.8\n"
                                       "exit 0 0 20  0 0 -1\n",
                                       "p.pdd");
    prefab_desc_spec_t spec;
    for (const vec3_t& at : {vec3_t(0, 0, 0), vec3_t(0, 0, 20)}) {
        prefab_exit_t exit = prefab_test_exit(at, vec3_t(0, 0, at.z > 0 ? -1.0f : 1.0f), 0);
        spec.exits.push_back(exit);
    }
    spec.exits[0].edge_point_count = 2;
    // The second exit has no edge lines, and its first index is 2 because the points of the first
    // exit fill 0 and 1.
    spec.exits[1].first_edge_point = 2;
    spec.edge_points = {vec3_t(-5, 0, 0), vec3_t(-5, 0, 20)};
    spec.edge_normals = {vec3_t(0, 1, 0), vec3_t(0, 0.6f, 0.8f)};
    const std::string expected = prefab_desc_write(spec);
    EXPECT_TRUE(bytes == expected) << first_difference(bytes, expected);
}

}  // namespace
}  // namespace zelvo
