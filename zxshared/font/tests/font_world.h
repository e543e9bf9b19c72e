// The world of the font and markup tests that use the real neighbours: the host's
// scheduler with the memory manager's process "mm" and the shared library started (its
// system process registers the ".font" loader), and a stored-entry archive of the test's
// files mounted at the tree's root; and the bytes of texture objects and their maps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zxshared/resource/c_item.h"

namespace zelvo {

class mm_manager_t;
class ufs_device_t;
class vprocess_t;

namespace test {

// The first bytes of a bitmap as the memory manager's plain resource holds them (16-bit
// width, height and depth, one mip): enough for a texture object's size.
std::string bitmap_bytes(uint16_t width, uint16_t height);
// A ".tobj" file of one 2-D map named map.
std::string texture_object_bytes(const std::string& map);

}  // namespace test

class font_world_test : public testing::Test {
protected:
    // archive: (tree name without the leading '/', bytes) entries of the mounted archive.
    void start(const std::vector<std::pair<std::string, std::string>>& archive);
    void TearDown() override;

    // The named item, loaded now, or null (the memory manager's request type 3).
    static c_item_t* obtain(const char* name);
    static mm_manager_t& manager();
    // Bytes the host's system heap holds.
    static size_t heap_usage();

    vprocess_t* guard = nullptr;

private:
    std::string folder_;
    ufs_device_t* archive_ = nullptr;
    bool is_started_ = false;
};

}  // namespace zelvo
