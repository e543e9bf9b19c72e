// Font resources loaded from a mounted archive through the host's memory manager.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/mm_loaders.h"
#include "host/mm_manager.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/font/font_batch.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/font/tests/font_world.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

// It names no images, so a load needs no other resource. Each of the two characters has one
// kerning pair, which gives two runs at known places in the table.
const char* const GOOD_FONT =
    "vert_span: 16\n"
    "line_spacing: 3\n"
    "$65, 64, 32, 16, 8, 1, -2, 9\n"
    "$66, 0, 0, 8, 8, 0, 0, 8\n"
    "kern: $65, $66, -1\n"
    "kern: $66, $65, 2\n";

class font_unit_test : public font_world_test {
protected:
    // The archive pairs each working font with ways to fail. bad.font has kerning but no
    // characters, broken.font names two materials and then stops in the middle of a character
    // line, and bare.mat has no texture to give a size. fake.mat exists so that its name can be
    // taken by an item of another kind. filler.font repeats good.font to make a second item of the
    // same size.
    void SetUp() override
    {
        start({{"font/good.font", GOOD_FONT},
               {"font/bad.font", "vert_span: 16\nkern: $65, $66, 1\n"},
               {"font/filler.font", GOOD_FONT},
               {"font/atlas.bin", test::bitmap_bytes(256, 128)},
               {"font/atlas.tobj", test::texture_object_bytes("/font/atlas.bin")},
               {"font/a.mat", "material : \"none\" { texture : \"atlas.tobj\" }\n"},
               {"font/b.mat", "material : \"none\" { texture : \"atlas.tobj\" }\n"},
               {"font/bare.mat", "material : \"none\" { }\n"},
               {"font/two.font", "image: /font/a.mat\nimage: /font/b.mat\n$65, 64, 32, 16, 8, 0, 0, 8\n"},
               {"font/bare.font", "image: /font/bare.mat\n$65, 64, 32, 16, 8, 0, 0, 8\n"},
               {"font/broken.font", "image: /font/a.mat\nimage: /font/b.mat\n$65, 64, 32\n"},
               {"font/fake.mat", std::string(512, 'A')},
               {"font/fake.font", "image: /font/fake.mat\nimage: /font/a.mat\n$65, 64, 32, 16, 8, 0, 0, 8\n"}});
        // Messages from loading and starting the world are dropped, so the tests see just those of
        // their own fonts.
        quiet.clear();
    }
    // The material items with the references they have now.
    unsigned references(const char* name)
    {
        c_item_t* item = host_api::_mm_obtain_resource(1, string(name), nullptr, 0);
        // A count no test expects, so a missing item cannot pass for an unreferenced one.
        return item ? item->ref_count : 9999;
    }

    capture_log_t quiet;
};

TEST_F(font_unit_test, a_font_loads_as_a_font_item_and_locks_the_library)
{
    // Taken before the load, since other users may hold locks as well; the font must add exactly
    // one.
    const unsigned guard_locks = guard->lock_count;
    c_item_t* item = obtain("/font/good.font");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, C_ITEM_KIND_FONT);
    ASSERT_NE(item->unit, nullptr);
    EXPECT_EQ(item->unit->get_descriptor(), &font_u::unit_descriptor);
    // The glyphs and the kerning table lie inside the item's one block, which is why its size is
    // that of font_data_t.
    EXPECT_EQ(item->size, sizeof(font_data_t));
    EXPECT_EQ(guard->lock_count, guard_locks + 1);
    const font_data_t* font = font_data_of(item);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->is_valid());
    EXPECT_EQ(font->vert_span, 16);
    EXPECT_EQ(font->line_spacing, 3);
    EXPECT_EQ(font->glyphs[65].advance, 9);
    EXPECT_EQ(font->glyphs[65].y_offset, -2);
    EXPECT_EQ(font->kern_count, 2u);
    EXPECT_EQ(font->material_count, 0u);
}

TEST_F(font_unit_test, unloading_frees_the_vertex_block)
{
    // The vertex block comes from the host's system heap and not from the item's own memory, so a
    // load must raise this figure and an unload must bring it back.
    const size_t heap_before = heap_usage();
    c_item_t* item = obtain("/font/good.font");
    ASSERT_NE(item, nullptr);
    EXPECT_GT(heap_usage(), heap_before);
    // Holds the item itself while its data is unloaded, for the lock further down to load again.
    item->add_ref();
    item->unit->unload_memory();
    EXPECT_FALSE(item->is_resident());
    EXPECT_EQ(heap_usage(), heap_before);
    {
        c_item_lock_t access(item);  // loads again
        ASSERT_NE(access.get_data(), nullptr);
        // The kerning count shows that the text was parsed anew after the unload.
        EXPECT_EQ(font_data_of(item)->kern_count, 2u);
    }
    item->release();
}

TEST_F(font_unit_test, a_failed_parse_gives_everything_back)
{
    const size_t heap_before = heap_usage();
    capture_log_t log;
    EXPECT_EQ(obtain("/font/bad.font"), nullptr);
    EXPECT_TRUE(log.contains("[font parse] '/font/bad.font' syntax error - token [kern] at line 2"));
    // The vertex block is given back although the parse failed and no item came of it.
    EXPECT_EQ(heap_usage(), heap_before);
    EXPECT_EQ(obtain("/font/missing.font"), nullptr);
}

// The glyphs hold pointers into the kerning table of their own block, so when the memory manager
// moves that block they must be set to the new place.
TEST_F(font_unit_test, kerning_follows_the_data_when_it_moves)
{
    // Loaded before the font under test so that unloading it leaves a gap for compact() to close.
    c_item_t* filler = obtain("/font/filler.font");
    ASSERT_NE(filler, nullptr);
    c_item_t* item = obtain("/font/good.font");
    ASSERT_NE(item, nullptr);
    item->add_ref();
    void* before = item->data;
    filler->unit->unload_memory();
    manager().compact(SIZE_MAX);
    // Had the block stayed where it was, the checks below would pass without proving anything.
    ASSERT_NE(item->data, before);
    const font_data_t* font = font_data_of(item);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphs[65].kern_first, &font->kerning[0]);
    EXPECT_EQ(font->glyphs[66].kern_last, &font->kerning[1]);
    // Reads through the pointer as well, to see that the pair there is still 66 followed by 65.
    EXPECT_EQ(font->glyphs[66].kern_first->second, 65);
    item->release();
}

TEST_F(font_unit_test, a_font_takes_its_materials_and_the_texture_size)
{
    c_item_t* a = obtain("/font/a.mat");
    c_item_t* b = obtain("/font/b.mat");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The materials are loaded and held first, so the counts taken next change just by what the
    // font does.
    a->add_ref();
    b->add_ref();
    const unsigned a_before = a->ref_count, b_before = b->ref_count;
    c_item_t* item = obtain("/font/two.font");
    ASSERT_NE(item, nullptr);
    item->add_ref();
    EXPECT_EQ(item->kind, C_ITEM_KIND_FONT);
    font_data_t* font = font_data_of(item);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->material_count, 2u);
    EXPECT_EQ(font->materials[0], a);
    EXPECT_STREQ(font->materials[1]->get_name(), "/font/b.mat");
    // The font holds one reference to each material; selecting material 0 for the batch adds none.
    EXPECT_EQ(a->ref_count, a_before + 1);
    EXPECT_EQ(b->ref_count, b_before + 1);
    EXPECT_EQ(font->current_material, a) << "material 0 is selected for the batch";
    const font_glyph_t& glyph = font->glyphs[65];
    // The pixels are divided by the texture's size, 256 by 128: left 64 / 256, right (64 + 16) /
    // 256, top 32 / 128, bottom (32 + 8) / 128.
    EXPECT_FLOAT_EQ(glyph.tex_left, 0.25f);
    EXPECT_FLOAT_EQ(glyph.tex_right, 0.3125f);
    EXPECT_FLOAT_EQ(glyph.tex_top, 0.25f);
    EXPECT_FLOAT_EQ(glyph.tex_bottom, 0.3125f);
    EXPECT_EQ(font_get_material(font, 1), b);

    // Unloading the data must give back the references taken at the load, even though the font
    // item itself is still held.
    item->unit->unload_memory();
    EXPECT_EQ(a->ref_count, a_before);
    EXPECT_EQ(b->ref_count, b_before);
    item->release();
    a->release();
    b->release();
}

TEST_F(font_unit_test, an_image_that_is_not_a_material_is_refused_with_the_fonts_name)
{
    // The item of that name exists already as a file of another kind.
    c_item_t* fake = host_api::_mm_obtain_resource(3, "/font/fake.mat", &plain_u::unit_descriptor, 0);
    ASSERT_NE(fake, nullptr);
    fake->add_ref();
    capture_log_t log;
    c_item_t* item = obtain("/font/fake.font");
    ASSERT_NE(item, nullptr);
    const font_data_t* font = font_data_of(item);
    ASSERT_NE(font, nullptr);
    // The refused image takes no place in the table, so the second image becomes material 0.
    ASSERT_EQ(font->material_count, 1u);
    EXPECT_STREQ(font->materials[0]->get_name(), "/font/a.mat");
    EXPECT_TRUE(log.contains("[font parse] '/font/fake.font' names a file that is not a material",
                             message_t::TYPE_ERROR));
    // 64 pixels of a texture 256 wide.
    EXPECT_FLOAT_EQ(font->glyphs[65].tex_left, 0.25f) << "sized by the material it kept";
    fake->release();
}

TEST_F(font_unit_test, a_material_without_a_size_leaves_the_pixels)
{
    c_item_t* item = obtain("/font/bare.font");
    ASSERT_NE(item, nullptr);
    const font_data_t* font = font_data_of(item);
    ASSERT_NE(font, nullptr);
    // With no size to divide by, the coordinates stay the pixel values of the file.
    EXPECT_EQ(font->glyphs[65].tex_left, 64.0f);
    EXPECT_EQ(font->glyphs[65].tex_top, 32.0f);
    EXPECT_TRUE(quiet.contains("material: get_size() failed, NULL texture item", message_t::TYPE_ERROR));
    // Every message is looked through, because contains() cannot tell one failure from several.
    size_t asked = 0;
    for (const capture_log_t::entry_t& entry : quiet.entries)
        asked += entry.text.find("get_size() failed") != std::string::npos;
    EXPECT_EQ(asked, 1u) << "asked once, not once a glyph";
}

TEST_F(font_unit_test, a_failed_parse_leaves_the_material_references_as_they_were)
{
    c_item_t* a = obtain("/font/a.mat");
    ASSERT_NE(a, nullptr);
    a->add_ref();
    const unsigned a_before = a->ref_count;
    const size_t heap_before = heap_usage();
    EXPECT_EQ(obtain("/font/broken.font"), nullptr);
    EXPECT_TRUE(quiet.contains("[font parse] '/font/broken.font' syntax error - token [] at line 4"));
    EXPECT_EQ(a->ref_count, a_before);
    // Nobody else holds b.mat, so its count must fall to 0, whereas a.mat keeps the reference
    // taken above.
    EXPECT_EQ(references("/font/b.mat"), 0u);
    EXPECT_EQ(heap_usage(), heap_before);
    a->release();
}

}  // namespace
}  // namespace zelvo
