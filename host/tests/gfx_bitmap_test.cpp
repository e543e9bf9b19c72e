// Bitmap resources: TGA files in a mounted archive loaded through the host's memory
// manager as hbmp_t items, kept right across compaction, and damaged files refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/gfx_bitmap.h"
#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/mm_manager.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// The pixels of a width x height RGB test image, rows from the top.
std::vector<uint8_t> pattern(unsigned width, unsigned height)
{
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    // The bytes step by 7 and wrap at 256, so the 45 bytes of the 5 x 3 image all differ and a
    // swapped channel or shifted row is noticed. The first pixel is 3, 10, 17.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + 3);
    return rgb;
}

std::string tga_of(const std::vector<uint8_t>& rgb, unsigned width, unsigned height)
{
    // tga_compress is given no buffer size, so the string must already have room for the header
    // and three bytes per pixel.
    std::string file(tga_header_size + rgb.size(), '\0');
    EXPECT_TRUE(tga_compress(file.data(), rgb.data(), width, height, HBMP_RGB));
    return file;
}

// An archive of bitmaps mounted at the root, a manager with a small pool active for the
// host's requests, and the ".tga" loader registered.
class gfx_bitmap_resource_test : public testing::Test {
protected:
    void SetUp() override
    {
        zip_writer_t zip;
        zip.add("ui/first.tga", tga_of(pattern(40, 20), 40, 20));
        zip.add("ui/pattern.tga", tga_of(pattern(5, 3), 5, 3));
        std::string truncated = tga_of(pattern(5, 3), 5, 3);
        // Leaves the 18-byte TGA header whole but only 12 of the 45 pixel bytes.
        truncated.resize(30);
        zip.add("ui/truncated.tga", truncated);
        std::string lying = tga_of(pattern(5, 3), 5, 3);
        // TGA keeps width and height as little-endian 16-bit numbers at bytes 12 and 14. Both
        // become 16383, which claims about 805 million bytes of pixels in a file that holds 45.
        lying[12] = char(0xff);  // width 0x3fff...
        lying[13] = char(0x3f);
        lying[14] = char(0xff);
        lying[15] = char(0x3f);
        zip.add("ui/lying.tga", lying);
        // Shorter than the header itself, so not even the size fields can be read.
        zip.add("ui/short.tga", "TGA");
        test::write_file(folder.at("bitmaps.qar"), zip.finish());
        archive = ufs_mount(FS_DEVICE_ZIP, folder.at("bitmaps.qar").c_str(), "", true, 50);
        ASSERT_NE(archive, nullptr);
        ASSERT_TRUE(manager.add_pool(memory.data(), memory.size()));
        // The _mm_ calls in the tests take no manager; they work on the one made active here.
        mm_set_active(&manager, &units, &bank);
        ASSERT_TRUE(mm_register_loader(&bitmap_loader()));
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: the loader and the active manager go first, then the items, and
        // the archive last.
        mm_unregister_loader(&bitmap_loader());
        mm_set_active(nullptr, nullptr, nullptr);
        manager.destroy_all();
        unit_system_t::clean_garbage();
        ufs_unmount(archive);
    }

    test::temp_dir_t folder{"zxbmp"};
    ufs_device_t* archive = nullptr;
    unit_bank_t bank;
    unit_system_t units{bank};
    // Members are destroyed in reverse order, so the pool memory, the units and the bank all
    // outlive the manager that uses them. Keep this order of declaration.
    std::vector<unsigned char> memory = std::vector<unsigned char>(65536);
    mm_manager_t manager{&units};
};

// The test pattern as the bitmap holds it: BGR, rows from the top.
std::vector<uint8_t> as_bgr(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> bgr(rgb);
    // Swaps the outer two channels of each pixel, so 3, 10, 17 becomes 17, 10, 3.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    return bgr;
}

TEST_F(gfx_bitmap_resource_test, a_tga_loads_as_a_bitmap_whose_pixels_follow_compaction)
{
    c_item_t* gone = _mm_obtain_resource(3, "/ui/first.tga", nullptr, C_ITEM_NO_LRU);  // in front
    ASSERT_NE(gone, nullptr);
    capture_log_t log;
    c_item_t* item = _mm_obtain_resource(7, "/ui/pattern.tga", nullptr, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    const hbmp_t* bitmap = bitmap_of(item);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 5u);
    EXPECT_EQ(bitmap->height, 3u);
    EXPECT_EQ(bitmap->mip_count, 1u);
    EXPECT_EQ(bitmap->type, HBMP_BGR);
    const std::vector<uint8_t> expected = as_bgr(pattern(5, 3));
    const uint8_t* pixels = static_cast<const uint8_t*>(bitmap->data);
    // The pixels follow the hbmp_t header in the same block, yet data is an absolute address. It
    // has to be set anew whenever the block moves.
    EXPECT_EQ(pixels, static_cast<const uint8_t*>(item->data) + sizeof(hbmp_t));
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + expected.size()), expected);

    void* before = item->data;
    // Destroying the item in front opens the gap that compaction closes by moving the bitmap.
    gone->destroy();
    manager.compact(SIZE_MAX);      // all the way
    ASSERT_NE(item->data, before);  // moved down
    // Fetched again because the earlier pointer still refers to the place the block has left.
    bitmap = bitmap_of(item);
    pixels = static_cast<const uint8_t*>(bitmap->data);
    EXPECT_EQ(pixels, static_cast<const uint8_t*>(item->data) + sizeof(hbmp_t));
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + expected.size()), expected);
    item->release();
}

TEST_F(gfx_bitmap_resource_test, damaged_files_are_refused_with_their_name)
{
    for (const char* name : {"/ui/truncated.tga", "/ui/lying.tga", "/ui/short.tga"}) {
        SCOPED_TRACE(name);
        // A new log for each file, so an error about an earlier one cannot satisfy the check.
        capture_log_t log;
        EXPECT_EQ(_mm_obtain_resource(7, name, nullptr, 0), nullptr);
        bool is_named = false;
        for (const capture_log_t::entry_t& e : log.entries) {
            // The message must begin with this prefix and the file's name; other entries may
            // surround it, since one match is enough.
            is_named |= e.type == message_t::TYPE_ERROR && e.text.find(std::string("[gfx] bitmap file ") + name) == 0;
        }
        EXPECT_TRUE(is_named);
    }
}

}  // namespace
}  // namespace zelvo
