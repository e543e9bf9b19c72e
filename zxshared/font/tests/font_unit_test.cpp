// Font resources loaded from a mounted archive through the host's memory manager.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/mm_manager.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/font/tests/font_world.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

const char* const GOOD_FONT =
    "vert_span: 16\n"
    "line_spacing: 3\n"
    "$65, 64, 32, 16, 8, 1, -2, 9\n"
    "$66, 0, 0, 8, 8, 0, 0, 8\n"
    "kern: $65, $66, -1\n"
    "kern: $66, $65, 2\n";

class font_unit_test : public font_world_test {
protected:
    void SetUp() override
    {
        start({{"font/good.font", GOOD_FONT},
               {"font/bad.font", "vert_span: 16\nkern: $65, $66, 1\n"},
               {"font/filler.font", GOOD_FONT}});
    }
};

TEST_F(font_unit_test, a_font_loads_as_a_font_item_and_locks_the_library)
{
    const unsigned guard_locks = guard->lock_count;
    c_item_t* item = obtain("/font/good.font");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, C_ITEM_KIND_FONT);
    ASSERT_NE(item->unit, nullptr);
    EXPECT_EQ(item->unit->get_descriptor(), &font_u::unit_descriptor);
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
    const size_t heap_before = heap_usage();
    c_item_t* item = obtain("/font/good.font");
    ASSERT_NE(item, nullptr);
    EXPECT_GT(heap_usage(), heap_before);
    item->add_ref();
    item->unit->unload_memory();
    EXPECT_FALSE(item->is_resident());
    EXPECT_EQ(heap_usage(), heap_before);
    {
        c_item_lock_t access(item);  // loads again
        ASSERT_NE(access.get_data(), nullptr);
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
    EXPECT_EQ(heap_usage(), heap_before);
    EXPECT_EQ(obtain("/font/missing.font"), nullptr);
}

TEST_F(font_unit_test, kerning_follows_the_data_when_it_moves)
{
    c_item_t* filler = obtain("/font/filler.font");
    ASSERT_NE(filler, nullptr);
    c_item_t* item = obtain("/font/good.font");
    ASSERT_NE(item, nullptr);
    item->add_ref();
    void* before = item->data;
    filler->unit->unload_memory();
    manager().compact(SIZE_MAX);
    ASSERT_NE(item->data, before);
    const font_data_t* font = font_data_of(item);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphs[65].kern_first, &font->kerning[0]);
    EXPECT_EQ(font->glyphs[66].kern_last, &font->kerning[1]);
    EXPECT_EQ(font->glyphs[66].kern_first->second, 65);
    item->release();
}

}  // namespace
}  // namespace zelvo
