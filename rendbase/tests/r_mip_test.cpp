// The mip-level walker, its work buffers taken from a real memory manager of the host's
// code, bound by name from this program as from the host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

class r_mip_test : public testing::Test {
protected:
    static constexpr size_t POOL_SIZE = 16384;

    r_mip_test() : memory(POOL_SIZE)
    {
        manager.add_pool(memory.data(), memory.size());
        mm_set_active(&manager, &units, &bank);
        gfx_shared_init(os_library_open_program());
        free_at_start = manager.get_heap().get_largest_free();
    }
    ~r_mip_test() override
    {
        context.mip_destroy();
        mm_set_active(nullptr, nullptr, nullptr);
        manager.remove_pool(memory.data());
    }

    std::vector<uint8_t> level() const
    {
        return std::vector<uint8_t>(context.mip_level, context.mip_level + context.mip_level_size);
    }
    // Whether every block went back to the pool.
    bool is_pool_whole() const { return manager.get_heap().get_largest_free() == free_at_start; }
    bool is_work_in_pool() const { return context.mip_work && manager.get_heap().is_used_block(context.mip_work); }

    unit_bank_t bank;
    unit_system_t units{bank};
    std::vector<unsigned char> memory;
    mm_manager_t manager{&units};
    size_t free_at_start = 0;
    fake_device_t device;
    fake_context_t context{&device};
};

TEST_F(r_mip_test, a_column_averages_vertical_pairs)
{
    // 1 x 8 RGBA: pixel i is (i, 10 i, 100 + i, 255 - i).
    std::vector<uint8_t> pixels;
    for (unsigned i = 0; i < 8; ++i) pixels.insert(pixels.end(), {uint8_t(i), uint8_t(10 * i), uint8_t(100 + i), uint8_t(255 - i)});
    hbmp_t bitmap;
    bitmap.width = 1;
    bitmap.height = 8;
    bitmap.type = HBMP_RGBA;
    EXPECT_EQ(context.mip_set_ptr(&bitmap, pixels.data()), 4u);
    EXPECT_EQ(context.mip_pixel_size, 4u);
    EXPECT_EQ(context.mip_pitch, 4u);
    EXPECT_EQ(context.mip_level_size, 32u);

    ASSERT_TRUE(context.mip_gen_next());
    EXPECT_EQ(context.mip_width, 1u);
    EXPECT_EQ(context.mip_height, 4u);
    EXPECT_EQ(context.mip_level, context.mip_work);
    EXPECT_TRUE(is_work_in_pool());
    // A 1-wide level keeps its 4-byte rows.
    EXPECT_EQ(context.mip_pitch, 4u);
    EXPECT_EQ(level(), (std::vector<uint8_t>{0, 5, 100, 254, 2, 25, 102, 252, 4, 45, 104, 250, 6, 65, 106, 248}));

    uint8_t* const work = context.mip_work;
    ASSERT_TRUE(context.mip_gen_next());  // filtered inside the same buffer
    EXPECT_EQ(context.mip_work, work);
    EXPECT_EQ(level(), (std::vector<uint8_t>{1, 15, 101, 253, 5, 55, 105, 249}));
}

TEST_F(r_mip_test, a_square_is_box_filtered)
{
    // 4 x 4 RGB, byte c of pixel (x, y) is 16 y + 4 x + c * 50.
    std::vector<uint8_t> pixels;
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            for (unsigned c = 0; c < 3; ++c) pixels.push_back(uint8_t(16 * y + 4 * x + c * 50 + (x == 3 && y == 3)));
    hbmp_t bitmap;
    bitmap.width = 4;
    bitmap.height = 4;
    bitmap.type = HBMP_RGB;
    EXPECT_EQ(context.mip_set_ptr(&bitmap, pixels.data()), 3u);
    ASSERT_TRUE(context.mip_gen_next());
    EXPECT_EQ(context.mip_pitch, 6u);
    // (0 + 4 + 16 + 20) / 4 = 10, and so on; the 1 added at (3, 3) is lost in the shift.
    EXPECT_EQ(level(), (std::vector<uint8_t>{10, 60, 110, 18, 68, 118, 42, 92, 142, 50, 100, 150}));
    ASSERT_TRUE(context.mip_gen_next());
    // (10 + 18 + 42 + 50) / 4 = 30.
    EXPECT_EQ(level(), (std::vector<uint8_t>{30, 80, 130}));
    EXPECT_EQ(context.mip_width, 1u);
    EXPECT_EQ(context.mip_height, 1u);
    // A 1 x 1 level has no neighbour: it stays as it is.
    ASSERT_TRUE(context.mip_gen_next());
    EXPECT_EQ(level(), (std::vector<uint8_t>{30, 80, 130}));
}

TEST_F(r_mip_test, a_stored_dxt1_chain_is_stepped_level_by_level)
{
    std::vector<uint8_t> chain(32 + 8 + 8 + 8);
    hbmp_t bitmap;
    bitmap.width = 8;
    bitmap.height = 8;
    bitmap.type = HBMP_DXT1;
    EXPECT_EQ(context.mip_set_ptr(&bitmap, chain.data()), 4u);
    EXPECT_EQ(context.mip_pixel_size, 0u);
    EXPECT_EQ(context.mip_pitch, 4u);
    const size_t sizes[] = {32, 8, 8, 8};
    size_t offset = 0;
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(context.mip_level, chain.data() + offset);
        EXPECT_EQ(context.mip_level_size, sizes[i]);
        EXPECT_EQ(context.mip_width, 8u >> i);
        offset += sizes[i];
        if (i < 3) context.mip_skip_next();
    }
    EXPECT_EQ(context.mip_work, nullptr);
    EXPECT_TRUE(is_pool_whole());
}

TEST_F(r_mip_test, block_formats_of_sixteen_bytes_and_odd_widths_step_by_their_levels)
{
    hbmp_t dxt5;
    dxt5.width = 16;
    dxt5.height = 4;
    dxt5.type = HBMP_DXT5;
    uint8_t* base = reinterpret_cast<uint8_t*>(uintptr_t(0x1000));
    context.mip_set_ptr(&dxt5, base);
    EXPECT_EQ(context.mip_pitch, 16u);
    EXPECT_EQ(context.mip_level_size, 64u);  // 4 x 1 blocks
    context.mip_skip_next();
    EXPECT_EQ(context.mip_level, base + 64);
    EXPECT_EQ(context.mip_level_size, 32u);  // 2 x 1 blocks

    // A stored 5 x 3 RGB chain: levels of 5 x 3, 2 x 1 and 1 x 1 pixels.
    hbmp_t odd;
    odd.width = 5;
    odd.height = 3;
    odd.type = HBMP_RGB;
    context.mip_set_ptr(&odd, base);
    EXPECT_EQ(context.mip_level_size, 45u);
    context.mip_skip_next();
    EXPECT_EQ(context.mip_level, base + 45);
    EXPECT_EQ(context.mip_pitch, 6u);
    EXPECT_EQ(context.mip_level_size, 6u);
    context.mip_skip_next();
    EXPECT_EQ(context.mip_level, base + 51);
    EXPECT_EQ(context.mip_level_size, 3u);
}

TEST_F(r_mip_test, the_work_buffer_goes_back_to_the_memory_manager)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    hbmp_t bitmap;
    bitmap.width = 4;
    bitmap.height = 4;
    bitmap.type = HBMP_RGBA;
    context.mip_set_ptr(&bitmap, pixels.data());
    ASSERT_TRUE(context.mip_gen_next());
    EXPECT_TRUE(is_work_in_pool());
    EXPECT_FALSE(is_pool_whole());
    context.mip_destroy();
    EXPECT_TRUE(is_pool_whole());
    EXPECT_EQ(context.mip_work, nullptr);
    context.mip_destroy();  // nothing left to return

    // A walk that was not ended: starting the next one returns its buffer.
    context.mip_set_ptr(&bitmap, pixels.data());
    ASSERT_TRUE(context.mip_gen_next());
    context.mip_set_ptr(&bitmap, pixels.data());
    EXPECT_TRUE(is_pool_whole());
    EXPECT_EQ(context.mip_work, nullptr);
    EXPECT_EQ(context.mip_level, pixels.data());
}

TEST_F(r_mip_test, without_memory_the_level_stays)
{
    // The next level of 128 x 128 RGBA takes the whole pool and more.
    std::vector<uint8_t> pixels(128 * 128 * 4);
    hbmp_t bitmap;
    bitmap.width = 128;
    bitmap.height = 128;
    bitmap.type = HBMP_RGBA;
    context.mip_set_ptr(&bitmap, pixels.data());
    capture_log_t log;
    EXPECT_FALSE(context.mip_gen_next());
    EXPECT_TRUE(log.contains("[gfx] no memory for the next mip level (16384 bytes)", message_t::TYPE_ERROR));
    EXPECT_EQ(context.mip_level, pixels.data());
    EXPECT_EQ(context.mip_width, 128u);
    EXPECT_TRUE(is_pool_whole());
}

}  // namespace
}  // namespace zelvo
