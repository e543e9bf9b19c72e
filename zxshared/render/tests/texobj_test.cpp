// Texture objects: ".tobj" files written by the test, read through the memory manager, the
// not-found fall-back, created texture objects, the size query and precaching.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zxshared/host_api/host_api.h"
#include "zxshared/render/texobj.h"
#include "zxshared/render/tests/render_world.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {
namespace {

// Writes the lowest byte first whatever the machine's own order: 0x1234ABCD becomes CD AB 34 12.
std::string u32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
    return bytes;
}

// Builds 40 bytes: the version (4), zeros (20), the map type at offset 24, eight settings from
// offset 25 and zeros (7). The names of the maps follow directly after it.
std::string header(uint8_t map_type, uint32_t version = TEXOBJ_VERSION)
{
    std::string bytes = u32(version) + std::string(20, '\0');
    bytes.push_back(char(map_type));
    const char settings[8] = {2, 1, 1, 0, 0, 0, 0, 0};
    bytes.append(settings, 8);
    return bytes + std::string(7, '\0');
}

// A name is a 64-bit count, low half first, and then the characters without a terminator. The
// count is a separate argument so that a test can write one that disagrees with the text;
// "/t/m.bin" with its true count of 8 takes 16 bytes.
std::string name(const std::string& text, uint64_t count)
{
    return u32(uint32_t(count)) + u32(uint32_t(count >> 32)) + text;
}

std::string name(const std::string& text)
{
    return name(text, text.size());
}

// A bitmap's first bytes: 16-bit width, height and depth.
std::string bitmap(uint16_t width, uint16_t height)
{
    std::string bytes;
    // The list holds four values and eight zeros follow, 16 bytes in all; a 4 by 2 bitmap begins
    // 04 00 02 00 01 00 01 00.
    for (uint16_t v : {width, height, uint16_t(1), uint16_t(1)}) {
        bytes.push_back(char(v));
        bytes.push_back(char(v >> 8));
    }
    return bytes + std::string(8, '\0');
}

class texture_objects : public render_world {
protected:
    // The cast does not check the item's type, so pass only texture object items; a null item
    // gives null.
    texobj_t* data_of(c_item_t* item) { return item ? static_cast<texobj_t*>(item->data) : nullptr; }
};

// No not-found file is written in this test, so each case must end in null with two errors: the
// one for the file itself, then the one for the fall-back.
TEST_F(texture_objects, malformed_files_fail_with_their_message_and_then_the_fall_back_is_tried)
{
    // The short name keeps 12 of 16 bytes, which is the whole count and 4 of its 8 characters. The
    // count of 9 is one more than the characters present. The huge count, 1 << 40, has a low half
    // of zero, so a reader using only 32 bits would take it for an empty name instead of failing.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"the header alone", header(2), "[tobj] The .tobj file '/t/x.tobj' is malformed."},
        {"no count", header(2) + "a", "[tobj] Failed reading map name from file '/t/x.tobj'."},
        {"a short name", header(2) + name("/t/m.bin").substr(0, 12),
         "[tobj] Failed reading map name from file '/t/x.tobj'."},
        {"a huge count", header(2) + name("/t/m.bin", uint64_t(1) << 40),
         "[tobj] Failed reading map name from file '/t/x.tobj'."},
        {"a count past the end", header(2) + name("/t/m.bin", 9),
         "[tobj] Failed reading map name from file '/t/x.tobj'."},
        {"five faces", header(5) + name("/a") + name("/b") + name("/c") + name("/d") + name("/e"),
         "[tobj] Failed reading cubemap name from file '/t/x.tobj'."},
        {"a wrong version", header(2, 0x1234ABCD) + name("/t/m.bin"),
         "[tobj] The file '/t/x.tobj' has incorrect version - found 1234abcd, expected 70b10a01."},
        {"an unknown type", header(3) + name("/t/m.bin"), "Unexpected texture map type 3 in file '/t/x.tobj'."},
    };
    for (const auto& c : cases) {
        // Every case reuses one path, so the next load has to read the new bytes and not be
        // answered by the failed one.
        write("/t/x.tobj", c.bytes);
        capture_log_t log;
        EXPECT_EQ(obtain_loaded_resource("/t/x.tobj", nullptr, 0), nullptr) << c.what;
        // The maps read before a failure may report their own loads first.
        std::vector<std::string> errors = messages(log);
        while (!errors.empty() && errors[0].rfind("[ld]", 0) == 0) errors.erase(errors.begin());
        EXPECT_EQ(errors, (std::vector<std::string>{c.message, "[tobj] Can not open '/system/notfound/notfound.tobj'"}))
            << c.what;
    }
}

TEST_F(texture_objects, a_missing_file_falls_back_to_the_not_found_texture_object)
{
    // Both the fall-back and the bitmap it names must exist before the request; the single error
    // expected below is then about the missing file alone.
    write("/t/nf.bin", bitmap(4, 2));
    write("/system/notfound/notfound.tobj", header(2) + name("/t/nf.bin"));
    capture_log_t log;
    c_item_t* item = obtain_loaded_resource("/t/missing.tobj", nullptr, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(messages(log), std::vector<std::string>{"[tobj] Can not open '/t/missing.tobj'"});
    EXPECT_EQ(item->hw_type, TEXOBJ_HW_TYPE);
    texobj_t* texture = data_of(item);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->version, TEXOBJ_VERSION);
    EXPECT_EQ(texture->map_type, TEXOBJ_MAP_2D);
    EXPECT_EQ(texture->settings[0], 2);
    ASSERT_NE(texture->maps[0], nullptr);
    EXPECT_STREQ(texture->maps[0]->get_name(), "/t/nf.bin");
    EXPECT_EQ(texture->width, 0u) << "sizes are never read from a file";
    // The stored width is 0, so the size has to come from the map's bytes, 4 by 2. Depth starts at
    // 7 to show that the query really writes the 0, although the bitmap's third value is 1.
    unsigned width = 0, height = 0, depth = 7;
    texobj_get_size(texture, &width, &height, &depth);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(depth, 0u);
}

TEST_F(texture_objects, a_cube_map_holds_six_maps_and_unloading_drops_all_six)
{
    std::string bytes = header(5);
    for (int i = 0; i < 6; ++i) {
        write("/t/f" + std::to_string(i) + ".bin", bitmap(8, 8));
        bytes += name("/t/f" + std::to_string(i) + ".bin");
    }
    write("/t/cube.tobj", bytes);
    c_item_t* item = obtain_loaded_resource("/t/cube.tobj", nullptr, 0);
    ASSERT_NE(item, nullptr);
    // The test's own reference keeps the item alive across the unloading below, until the release
    // at the end.
    item->add_ref();
    texobj_t* texture = data_of(item);
    // The pointers are copied out because the texture object's data must not be read once it has
    // been unloaded.
    std::vector<c_item_t*> maps(texture->maps, texture->maps + 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(maps[i], nullptr);
        EXPECT_EQ(maps[i]->get_name(), "/t/f" + std::to_string(i) + ".bin");
        // One reference belongs to the texture object and one to the test, hence 2. The test's own
        // keeps the map valid for reading after the texture object lets go.
        maps[i]->add_ref();
        EXPECT_EQ(maps[i]->ref_count, 2u);
    }
    {
        capture_log_t log;
        // Starting at 9 shows that the refused query still writes zeros; the null third pointer
        // shows that a size may be left out.
        unsigned width = 9, height = 9;
        texobj_get_size(texture, &width, &height, nullptr);
        EXPECT_EQ(width, 0u);
        EXPECT_EQ(height, 0u);
        EXPECT_EQ(messages(log), std::vector<std::string>{"[tobj] getsize on cube texture unsupported (yet)"});
    }
    // Each map goes from 2 references to 1 here, and the loop then gives back the test's own.
    item->unit->unload_memory();
    EXPECT_FALSE(item->is_resident());
    for (c_item_t* map : maps) {
        EXPECT_EQ(map->ref_count, 1u);
        map->release();
    }
    item->release();
}

TEST_F(texture_objects, created_texture_objects_overwrite_a_named_ones_data)
{
    texobj_t description;
    description.map_type = TEXOBJ_MAP_2D;
    description.width = 8;
    description.height = 4;
    c_item_ptr_t made = r_texobj_create("/t/made.tobj", description);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->flags & C_ITEM_NO_LRU);
    EXPECT_TRUE(made->flags & C_ITEM_DESTROY_UNREFERENCED);
    // The one reference is the returned pointer's, so nothing else keeps a created texture object
    // alive.
    EXPECT_EQ(made->ref_count, 1u);
    // Creating under the same name must return the same item with new data, so an existing holder
    // sees the width change from 8 to 16.
    description.width = 16;
    c_item_ptr_t again = r_texobj_create("/t/made.tobj", description);
    EXPECT_EQ(again.get(), made.get());
    EXPECT_EQ(data_of(made.get())->width, 16u);
    // Overwriting must not leave the item fixed.
    EXPECT_EQ(made->fix_count, 0u);
    unsigned width = 0, height = 0;
    texobj_get_size(data_of(made.get()), &width, &height, nullptr);
    EXPECT_EQ(width, 16u) << "a stored width answers without maps";
    EXPECT_EQ(height, 4u);

    // A description with a map overwritten: the map's reference goes with the old data.
    write("/t/m.bin", bitmap(2, 2));
    // Obtaining the map adds no reference that the counts below include: the two add_ref calls
    // alone make the 2 expected after creation.
    c_item_t* map = obtain_loaded_resource("/t/m.bin", nullptr, 0);
    ASSERT_NE(map, nullptr);
    map->add_ref();  // the test's own
    // Copying a description copies the bare map pointer without counting it, so the reference to
    // be handed over has to be added by hand.
    texobj_t with_map = description;
    with_map.maps[0] = map;
    map->add_ref();  // handed to the texture object
    // The returned pointer is dropped at once; the item survives because the pointers above still
    // hold it.
    r_texobj_create("/t/made.tobj", with_map);
    EXPECT_EQ(map->ref_count, 2u);
    r_texobj_create("/t/made.tobj", description);
    EXPECT_EQ(map->ref_count, 1u) << "the overwritten data's map reference is dropped";
    map->release();

    c_item_ptr_t anonymous = r_texobj_create("", description);
    ASSERT_TRUE(anonymous);
    EXPECT_NE(anonymous.get(), made.get());
    EXPECT_FALSE(anonymous->is_named());
}

TEST_F(texture_objects, the_simple_cube_map_is_a_cube_of_that_size_without_maps)
{
    c_item_ptr_t cube = r_texobj_create_simple_cubemap("/t/reflection", 64);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->ref_count, 1u) << "the caller holds the only reference";
    texobj_t expected;
    expected.map_type = TEXOBJ_MAP_CUBE;
    const uint8_t settings[8] = {2, 1, 1, 2, 1, 2, 2, 2};
    std::memcpy(expected.settings, settings, 8);
    expected.width = expected.height = expected.depth = 64;
    // Compares the whole structure byte by byte, so the fields not set above, the maps among them,
    // must hold what a new texobj_t holds, and any padding counts too.
    EXPECT_EQ(std::memcmp(data_of(cube.get()), &expected, sizeof(texobj_t)), 0);
}

TEST_F(texture_objects, precaching_makes_the_maps_resident_and_an_unknown_type_is_reported)
{
    write("/t/p.bin", bitmap(2, 2));
    texobj_t description;
    description.map_type = TEXOBJ_MAP_2D;
    // Obtained directly from the memory manager, the map is known but not yet resident, which is
    // what lets the precaching below show an effect.
    description.maps[0] = host_api::_mm_obtain_resource(1, "/t/p.bin", nullptr, 0);
    ASSERT_NE(description.maps[0], nullptr);
    description.maps[0]->add_ref();  // handed to the texture object
    c_item_ptr_t texture = r_texobj_create("/t/p.tobj", description);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(description.maps[0]->is_resident());
    r_texobj_precache(texture.get());
    EXPECT_TRUE(description.maps[0]->is_resident());

    texobj_t odd;
    odd.map_type = 6;
    c_item_ptr_t strange = r_texobj_create("/t/odd.tobj", odd);
    // Capturing begins after the creation, so the two messages come from precaching and from
    // unloading, in that order.
    capture_log_t log;
    r_texobj_precache(strange.get());
    strange->unit->unload_memory();
    EXPECT_EQ(messages(log), (std::vector<std::string>{"[texobj] unknown map type!!", "[r_texobj_u] Unknown map type!"}));

    // Type 3 holds its first map like types 1, 2 and 4, yet precaching does not know it.
    odd.map_type = 3;
    c_item_ptr_t third = r_texobj_create("/t/third.tobj", odd);
    // The log is emptied so that only type 3 is judged. A single message is expected, because
    // unloading accepts this type while precaching does not.
    log.clear();
    r_texobj_precache(third.get());
    third->unit->unload_memory();
    EXPECT_EQ(messages(log), std::vector<std::string>{"[texobj] unknown map type!!"});
}

}  // namespace
}  // namespace zelvo
