// The descriptor read in place from the fixture: looks and variants by token and by text,
// part properties, material paths, and the binding of its geometry.
#include <gtest/gtest.h>

#include <string>

#include "game/model/model_desc.h"
#include "game/model/testing/model_fixtures.h"
#include "model_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/text/name_token.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

using model_desc = model_world;

// Turns a literal into the token the lookups take. A helper that returns a value cannot use
// ASSERT, so a name that gives no token marks the test failed at this point but the caller still
// runs on.
uint64_t token_of(const char* name)
{
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, name)) << name;
    return token;
}

// The two look and two variant counts checked first fix the valid indices as 0 and 1, which the
// searches below then have to return.
TEST_F(model_desc, looks_and_variants_are_found_by_token_and_by_text)
{
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->get_material_count(), 2u);
    EXPECT_EQ(descriptor->get_look_count(), 2u);
    EXPECT_EQ(descriptor->get_variant_count(), 2u);
    EXPECT_EQ(descriptor->get_part_count(), 3u);
    EXPECT_EQ(descriptor->get_look_name(1), token_of("dark"));

    // A row with a message is a name that forms a token but is missing from the descriptor, so the
    // search answers -1 and logs an error. A row without one is either found or a text such as "no
    // such look!", which must answer -1 without any error.
    const struct {
        bool is_look;
        const char* name;
        int expected;
        const char* message;  // null: silent
    } cases[] = {
        {true, "default", 0, nullptr},
        {true, "dark", 1, nullptr},
        {false, "nodoor", 1, nullptr},
        {true, "chrome", -1, "[model] Unknown look name 'chrome' on model '/model/fx/fixture.pmd'"},
        {false, "rusty", -1, "[model] Unknown variant name 'rusty' on model '/model/fx/fixture.pmd'"},
        {true, "no such look!", -1, nullptr},
        {false, "much_too_long_name", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each row, so an error from "chrome" cannot satisfy or spoil the check
        // made for "rusty".
        capture_log_t log;
        const int by_text = c.is_look ? descriptor->find_look(string(c.name)) : descriptor->find_variant(string(c.name));
        EXPECT_EQ(by_text, c.expected);
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
            const uint64_t token = token_of(c.name);
            // Without this the message left by the search by text would also satisfy the check of
            // the search by token.
            log.clear();
            EXPECT_EQ(c.is_look ? descriptor->find_look(token) : descriptor->find_variant(token), -1);
            // Only the token was passed in, yet the message must still spell the name, so the same
            // words are expected from both searches.
            EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR)) << "by token";
        } else {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        }
    }
}

TEST_F(model_desc, part_properties_give_values_by_variant_and_strings)
{
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    ASSERT_NE(descriptor, nullptr);
    // The value depends on both variant and part: "count" on part 1 is 7 in variant 0 and 9 in
    // variant 1. Variant 2 is one past the last of the two variants and must count as not found,
    // not read further.
    const struct {
        const char* name;
        uint32_t variant, part;
        bool is_found;
        uint32_t value;
    } values[] = {
        {"visible", 0, 0, true, 1},  // type 1
        {"visible", 1, 1, true, 0},  // type 0, variant "nodoor"
        {"visible", 0, 1, true, 1},
        {"count", 0, 1, true, 7},
        {"count", 1, 1, true, 9},
        {"label", 0, 0, false, 0},  // type 5 holds no value
        {"visible", 0, 2, false, 0},
        {"visible", 2, 0, false, 0},  // no such variant
    };
    for (const auto& c : values) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.variant) + " " + std::to_string(c.part));
        uint32_t value = 0;
        EXPECT_EQ(descriptor->get_part_value(&value, string(c.name), c.variant, c.part), c.is_found);
        // On a miss only the false result is required; what the call leaves in value is not pinned
        // down.
        if (c.is_found) {
            EXPECT_EQ(value, c.value);
        }
    }
    // A property belongs to its part, so the same name gives index 3 on part 1 and -1 on part 0.
    EXPECT_EQ(descriptor->find_part_property(string("count"), 1), 3);
    EXPECT_EQ(descriptor->find_part_property(string("count"), 0), -1);

    string_dyn_t text;
    EXPECT_TRUE(descriptor->get_part_string(&text, string("label"), 1, 0));
    EXPECT_STREQ(text.c_str(), "cab");
    // The same string object is passed again while it still holds "cab", so the check after this
    // proves that a failed call empties its output. "visible" exists here, but it holds a number
    // and no text.
    EXPECT_FALSE(descriptor->get_part_string(&text, string("visible"), 0, 0));
    EXPECT_STREQ(text.c_str(), "");
}

TEST_F(model_desc, material_paths_are_relative_to_the_descriptors_folder_unless_absolute)
{
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    ASSERT_NE(descriptor, nullptr);
    // "body.mat" gains the descriptor's folder and becomes "/model/fx/body.mat", while a path that
    // starts with a slash stays as it is. Look 1 with material 1 counts as found although its path
    // is empty; look 2 and material 2 are past the end and are not found.
    const struct {
        uint32_t look, material;
        bool is_found;
        const char* path;
        const char* file;
    } cases[] = {
        {0, 0, true, "body.mat", "/model/fx/body.mat"},
        {0, 1, true, "/material/sample/white.mat", "/material/sample/white.mat"},
        {1, 0, true, "dark.mat", "/model/fx/dark.mat"},
        {1, 1, true, "", ""},  // offset 0
        {2, 0, false, "", ""},
        {0, 2, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.look) + " " + std::to_string(c.material));
        string_dyn_t path, file;
        EXPECT_EQ(descriptor->get_material_path(&path, c.look, c.material), c.is_found);
        // Checked for the missing rows too: they must give an empty path along with false.
        EXPECT_STREQ(path.c_str(), c.path);
        EXPECT_EQ(descriptor->get_material_file(&file, c.look, c.material), c.is_found);
        // For the found but empty path only the true result is required of get_material_file, not
        // the text it gives.
        if (c.is_found && *c.path) {
            EXPECT_STREQ(file.c_str(), c.file);
        }
    }
}

// Index 0 is in range for looks and variants alike and "default" is a look of the fixture, so a
// bad look does not explain the null results.
TEST_F(model_desc, create_operations_answer_null_until_the_model_units_exist)
{
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->create_instance(0, 0, true), nullptr);
    EXPECT_EQ(descriptor->create_object(string("default"), string("default"), nullptr, false), nullptr);
    EXPECT_EQ(descriptor->create_template(), nullptr);
}

TEST_F(model_desc, bind_geometry_holds_the_geometry_and_locks_both_items_once)
{
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    ASSERT_NE(descriptor, nullptr);
    // Loading the descriptor does not bring in its geometry; that waits for bind_geometry.
    EXPECT_EQ(descriptor->get_geometry(), nullptr);
    ASSERT_TRUE(descriptor->bind_geometry());
    model_geom_u* geometry = descriptor->get_geometry();
    ASSERT_NE(geometry, nullptr);
    // The geometry's name is the descriptor's with the ending changed from .pmd to .pmg.
    EXPECT_STREQ(geometry->item->get_name(), "/model/fx/fixture.pmg");
    EXPECT_STREQ(descriptor->get_directory().c_str(), "/model/fx/");
    EXPECT_EQ(geometry->item->ref_count, 1u) << "held by the descriptor";
    EXPECT_EQ(descriptor->item->lock_count, 1u);
    EXPECT_EQ(geometry->item->lock_count, 1u);

    // A second bind takes no new reference, so ref_count stays 1, but it does add a lock to both
    // items, taking each from 1 to 2.
    ASSERT_TRUE(descriptor->bind_geometry());
    EXPECT_EQ(descriptor->get_geometry(), geometry) << "the geometry held is kept";
    EXPECT_EQ(geometry->item->ref_count, 1u);
    EXPECT_EQ(descriptor->item->lock_count, 2u) << "once more for the second unit made";
    EXPECT_EQ(geometry->item->lock_count, 2u);
    // Bind leaves its locks to the caller. Two binds put two locks on both items, so two drops
    // apiece bring the counts back to 0.
    for (c_item_t* item : {descriptor->item, geometry->item}) {
        c_item_drop_lock(item);
        c_item_drop_lock(item);
    }
}

TEST_F(model_desc, bind_geometry_fails_without_a_geometry_or_with_one_that_does_not_fit)
{
    // Both descriptors are the good fixture with one number patched. The geometry has 3 parts
    // against the 2 written here, and its piece 1 uses material 1, which is out of range once the
    // count is 1.
    std::string two_parts = model_fixture_pmd();
    model_fixture_put_u32(&two_parts, 20, 2);  // part count
    std::string one_material = model_fixture_pmd();
    model_fixture_put_u32(&one_material, 4, 1);  // piece 1 uses material 1
    // Written without a .pmg beside it, so that bind fails on opening the geometry and not on
    // comparing it.
    write("alone.pmd", model_fixture_pmd());
    write("parts.pmd", two_parts);
    write("parts.pmg", model_fixture_pmg());
    write("materials.pmd", one_material);
    write("materials.pmg", model_fixture_pmg());
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {"/model/fx/alone.pmd", "[ld] failed to open /model/fx/alone.pmg"},
        {"/model/fx/parts.pmd", "[model] Model descriptor '/model/fx/parts.pmd' is malformed."},
        {"/model/fx/materials.pmd", "[model] Model descriptor '/model/fx/materials.pmd' is malformed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        capture_log_t log;
        model_desc_u* descriptor = model_desc_obtain(c.path);
        ASSERT_NE(descriptor, nullptr) << "the descriptor alone loads";
        EXPECT_FALSE(descriptor->bind_geometry());
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        // A failed bind must leave no lock behind, since the caller has no reason to drop one
        // after false.
        EXPECT_EQ(descriptor->item->lock_count, 0u);
        // After a misfit the descriptor may or may not still hold the geometry; the test accepts
        // both, and only asks that a held one is not locked.
        if (model_geom_u* geometry = descriptor->get_geometry()) {
            EXPECT_EQ(geometry->item->lock_count, 0u);
        }
    }
}

}  // namespace
}  // namespace zelvo
