/*
 * Checks the recipe parser and the byte layout against tobj_read, the reader of the finished
 * format, rather than against a byte string written out by hand. A valid cube recipe goes from
 * text to bytes and back into a record, while a callback notes the map names asked for. Malformed
 * recipes are checked by the reason they give.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tobjgen/tobj_recipe.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/texobj.h"

namespace zelvo {
namespace {

// Filled by record_map, which as a plain function has no other place to leave the names for the
// test.
std::vector<std::string> asked;

// Answers null for each name, so the test needs no real textures; only the names and their order
// matter.
c_item_t* record_map(const string& name)
{
    asked.push_back(name.c_str());
    return nullptr;
}

TEST(tobjgen, a_cube_recipe_reads_back_with_its_settings_and_faces)
{
    const std::string text =
        "# faces\ntype cube\nsettings 2 1 1 2 1 2 2 2\n"
        "map /a/px.tga\nmap /a/nx.tga\nmap /a/py.tga\nmap /a/ny.tga\nmap /a/pz.tga\nmap /a/nz.tga\n";
    tobj_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(tobj_recipe_parse(text, "cube.tobjr", &recipe, &error)) << error;
    const std::string bytes = tobj_recipe_bytes(recipe);
    // The list outlives a single test, so names left from earlier would spoil the comparison.
    asked.clear();
    texobj_t record;
    ASSERT_TRUE(tobj_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "cube.tobj", &record,
                          record_map));
    EXPECT_EQ(record.version, TEXOBJ_VERSION);
    EXPECT_EQ(record.map_type, TEXOBJ_MAP_CUBE);
    const uint8_t settings[8] = {2, 1, 1, 2, 1, 2, 2, 2};
    // Both byte arrays become strings because comparing the arrays directly would compare
    // addresses.
    EXPECT_EQ(std::string(record.settings, record.settings + 8), std::string(settings, settings + 8));
    // The order must match the recipe's map lines, since a face is known only by its position.
    EXPECT_EQ(asked, (std::vector<std::string>{"/a/px.tga", "/a/nx.tga", "/a/py.tga", "/a/ny.tga", "/a/pz.tga",
                                               "/a/nz.tga"}));
}

TEST(tobjgen, malformed_recipes_are_refused_with_their_line)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"map /a.tga\n", "the type is missing"},
        {"type single\ntype cube\n", ":2: the type is given twice"},
        {"type flat\n", "unknown type 'flat'"},
        {"type single\nsettings 1 2 3\n", ":2: settings need eight values"},
        {"type single\nsettings 1 2 3 4 5 6 7 256\n", "settings need eight values"},
        {"type single\nmap a.tga\n", "tree path beginning with '/'"},
        {"type single\n", "the type needs 1 maps"},
        {"type cube\nmap /a.tga\n", "the type needs 6 maps"},
        {"type single\nmap /a.tga /b.tga\n", "unexpected '/b.tga'"},
        {"type single\nsize 4\n", "unknown key 'size'"},
    };
    for (const auto& c : cases) {
        tobj_recipe_t recipe;
        std::string error;
        EXPECT_FALSE(tobj_recipe_parse(c.text, "r", &recipe, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave " << error;
    }
}

}  // namespace
}  // namespace zelvo
