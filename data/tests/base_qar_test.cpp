// The built "base.qar" beside the program, mounted the way the game mounts it (the base
// archive, then the patch archive that the build does not make), serves the files the
// start-up reads first, the generated textures, the enciphered fog definitions and the
// English language pack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/files/std_mounts.h"
#include "zxcore/files/ufs.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_parse.h"
#include "zxshared/font/tests/font_test_items.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/mat_parse.h"
#include "zxshared/render/material.h"
#include "zxshared/render/texobj.h"

namespace zelvo {
namespace {

// Filled by record_name, which is passed as a plain function and has nowhere else to put its
// results. Each test clears it before a parse, then compares names, order and repeats.
std::vector<std::string> names_asked;

// Notes the texture's path and returns null, so a reader can be checked for what it asks without a
// texture being loaded.
c_item_t* record_name(const string& name)
{
    names_asked.push_back(name.c_str());
    return nullptr;
}

// Answers each effect lookup with null; the material tests expect the parse to succeed all the
// same.
effect_u* no_effect(const string&)
{
    return nullptr;
}

// The program's folder as the working directory, with the standard archives mounted.
class base_qar_test : public ::testing::Test {
protected:
    base_qar_test() : saved_dir(std::filesystem::current_path())
    {
        // The output folder: $ZX_BIN_DIR, else the folder of this program.
        const char* bin = std::getenv("ZX_BIN_DIR");
        // An empty ZX_BIN_DIR counts as unset. The fallback follows Linux's link to the running
        // program, so it does not depend on the folder the test was started from.
        std::filesystem::current_path(bin && *bin ? std::filesystem::path(bin)
                                                  : std::filesystem::read_symlink("/proc/self/exe").parent_path());
        mounts.mount_directories(STD_MOUNT_BASE_ARCHIVE);
        // Has to be read between the two mounts, because the second one replaces what the slot
        // holds.
        base = mounts.get_slot(4);
        mounts.mount_directories(STD_MOUNT_PATCH_ARCHIVE);
    }
    ~base_qar_test() override
    {
        // Undoes the constructor in reverse order: the archives go first, then the working
        // directory they were mounted from is left.
        mounts.unmount_directories();
        std::filesystem::current_path(saved_dir);
    }

    // Reads a whole file through the mounted tree. Failures come back as marker texts instead of
    // stopping the test, so they show up in the comparison that follows; an empty file gives an
    // empty string without a read.
    static std::string read(const char* path)
    {
        file_t* file = fs_open(path, FS_TYPE_TREE);
        if (!file) return "<missing>";
        std::string bytes(file->size(), '\0');
        if (!bytes.empty() && !file->read(bytes.data(), static_cast<uint32_t>(bytes.size()))) bytes = "<unreadable>";
        delete file;
        return bytes;
    }

    // Declared first, so it is already capturing when the constructor mounts the archives and is
    // destroyed after the mounts are.
    capture_log_t log;
    std::filesystem::path saved_dir;
    std_mount_t mounts;
    ufs_device_t* base = nullptr;  // the base archive, until the patch archive takes its slot
};

TEST_F(base_qar_test, the_archive_mounts_and_a_missing_patch_archive_is_no_failure)
{
    ASSERT_NE(base, nullptr);
    // These messages were logged by the fixture's constructor, which is why this test must not
    // clear the log first.
    EXPECT_TRUE(log.contains("[zipfs] base.qar successfuly mounted", message_t::TYPE_MESSAGE));
    EXPECT_TRUE(log.contains("[zipfs] Unable to find the zipfs file 'patch.qar'."))
        << "the build makes no patch archive";
    EXPECT_NE(mounts.get_slot(4), nullptr) << "the missing patch archive is mounted empty";
    // Errors that name the patch archive are expected and left out; any other error logged while
    // mounting fails the test.
    size_t errors = 0;
    for (const capture_log_t::entry_t& e : log.entries)
        if (e.type == message_t::TYPE_ERROR && e.text.find("patch.qar") == std::string::npos) ++errors;
    EXPECT_EQ(errors, 0u) << "base.qar is read without an error";
}

TEST_F(base_qar_test, the_first_files_of_the_start_up)
{
    EXPECT_EQ(read("/autoexec.cfg"), "echo \"Sample data: /autoexec.cfg\"\nuset r_fullscreen \"0\"\n");

    // Drops what the mounting logged, so the error count below covers the substance file alone.
    log.clear();
    // The path must be set before the request, which loads the database; the lookups below are
    // valid until the matching release.
    set_substance_file("/material/material.db");
    substance_db_request();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << "the substance file reads without a complaint";
    for (const char* name : {"asphalt", "concrete", "grass", "dirt"}) {
        SCOPED_TRACE(name);
        // A lookup that finds nothing gives ~0u, the largest index, and not a negative number.
        EXPECT_NE(substance_name2idx(string(name)), ~0u);
        EXPECT_TRUE(ufs_file_exists(string((std::string("/def/material/") + name + ".def").c_str())))
            << "each substance has its material definition";
    }
    // With the four names found above, a count of 4 leaves no room for a further substance in the
    // file.
    EXPECT_EQ(get_used_substance_count(), 4u);
    substance_db_release();
}

TEST_F(base_qar_test, the_generated_textures)
{
    // The first pixel is listed in stored byte order, blue, green, red and then alpha where the
    // type has it, so its length is three or four bytes.
    const struct {
        const char* path;
        unsigned width, height;
        hbmp_type_t type;
        std::vector<uint8_t> first_pixel;  // of the first row stored (the bottom one)
    } textures[] = {
        {"/system/notfound/notfound.tga", 64, 64, HBMP_BGR, {0, 0, 0}},  // the bottom-left square is black
        {"/material/sample/white.tga", 4, 4, HBMP_BGR, {255, 255, 255}},
        {"/material/sample/checker.tga", 128, 128, HBMP_BGR, {128, 128, 128}},
        {"/material/sample/gradient.tga", 256, 4, HBMP_BGRA, {0, 0, 0, 0}},
        {"/system/font/default.tga", 256, 128, HBMP_BGRA, {255, 255, 255, 0}},  // the default font's atlas
        {"/system/icon/game_10.tga", 32, 32, HBMP_BGRA, {0, 56, 120, 255}},     // the window icon's dark end
    };
    for (const auto& t : textures) {
        SCOPED_TRACE(t.path);
        const std::string file = read(t.path);
        // Ends the test on a wrong type, because the buffer below is sized from the type in the
        // table: 64 x 64 pixels of 3 bytes make 12288 bytes.
        ASSERT_EQ(tga_type(file.data(), file.size()), t.type);
        EXPECT_EQ(tga_x_size(file.data(), file.size()), t.width);
        EXPECT_EQ(tga_y_size(file.data(), file.size()), t.height);
        std::vector<uint8_t> pixels(size_t(t.width) * t.height * hbmp_pixel_size(t.type));
        ASSERT_TRUE(tga_decompress(pixels.data(), file.data(), file.size()));
        // Compares only as many bytes as the table lists, which is one pixel.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + t.first_pixel.size()), t.first_pixel);
    }
}

TEST_F(base_qar_test, the_default_font_reads_without_a_complaint)
{
    test::font_host_t host;
    // The host has to offer the font's material before the parse; the font is then expected to
    // hold exactly one.
    host.add("/system/font/default.mat");
    auto font = std::make_unique<font_data_t>();
    log.clear();
    const std::string text = read("/system/font/default.font");
    EXPECT_TRUE(font_parse(font.get(), text.data(), text.size(), "/system/font/default.font"));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_EQ(font->material_count, 1u);
    EXPECT_GT(font->vert_span, 0);
    EXPECT_GT(font->glyphs['A'].advance, 0);
    // A space draws nothing, so its glyph has no width, while a visible letter must at least move
    // the pen on.
    EXPECT_EQ(font->glyphs[' '].width, 0);
    font->release();
    // Follows the chain by hand: the font's material must name the texture object, and that object
    // must be in the archive too.
    EXPECT_NE(read("/system/font/default.mat").find("default.tobj"), std::string::npos) << "its material";
    EXPECT_NE(read("/system/font/default.tobj"), "<missing>") << "its atlas's texture object";
}

TEST_F(base_qar_test, the_fog_definitions_are_stored_enciphered)
{
    log.clear();
    const std::string stored = read("/def/fog.def");
    // fs_open returns the bytes as they are stored, so this prefix shows that the archive holds
    // the enciphered form and that deciphering is a separate step.
    EXPECT_EQ(stored.substr(0, 3), "3nK");

    // The cipher's buffers come from the host's system heap; here from the C runtime.
    host_api::mem_sys_alloc = [](size_t size) { return std::malloc(size ? size : 1); };
    // Both hooks stay set until cipher_buf_free has run, because the buffer must go back to the
    // heap it came from.
    host_api::mem_sys_free = [](void* block) { std::free(block); };
    cipher_buf_t* plain = decipher_file("/def/fog.def");
    ASSERT_NE(plain, nullptr);
    // The plain text to compare with is the recipe in the source tree, so the test fails when
    // ZX_SOURCE_DIR is not set.
    const char* source = std::getenv("ZX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/recipes/def/fog.def", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain->bytes()), plain->size), expected);
    {
        // The pool lives in its own block, so it is gone before the deciphered text is freed and
        // the hooks are cleared.
        def_pool_t pool;
        EXPECT_TRUE(pool.read_from(reinterpret_cast<const char*>(plain->bytes()), plain->size, "/def"));
        const def_obj_t* fog = pool.find("fog_data");
        ASSERT_NE(fog, nullptr);
        EXPECT_EQ(fog->get_entry_count(), 16u) << "a colour and a density for each of the 8 sky types";
        // Index 7 is the last of the eight sky types, so this also shows that the array is filled
        // to its end.
        EXPECT_EQ(fog->get_point("color", 7).z, 40.0f);
        // 0.008 has no exact binary form, hence the comparison with a small tolerance; 40 above is
        // exact.
        EXPECT_FLOAT_EQ(fog->get_real("density", 2), 0.008f);
    }
    cipher_buf_free(plain);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    host_api::mem_sys_alloc = nullptr;
    host_api::mem_sys_free = nullptr;
}

TEST_F(base_qar_test, the_english_language_pack_names_the_game)
{
    log.clear();
    // The values' texts come from the host's system heap; here from the C runtime.
    host_api::mem_sys_alloc = [](size_t size) { return std::malloc(size ? size : 1); };
    // A size of zero is raised to one, since realloc with zero may free the block and return null,
    // which would look like a failure.
    host_api::mem_sys_realloc = [](void* block, size_t size) { return std::realloc(block, size ? size : 1); };
    host_api::mem_sys_free = [](void* block) { std::free(block); };
    {
        // The block ends the pool's life while the hooks are still set, so its values can be given
        // back through them.
        const std::string text = read("/script/en/local.def");
        def_pool_t pool;
        ASSERT_TRUE(pool.read_from(text.data(), text.size(), "/script/en"));
        const def_obj_t* translate = pool.find("translate");
        ASSERT_NE(translate, nullptr);
        EXPECT_STREQ(translate->get_value("game_name"), "Sample Hauler");
        // Null is ruled out first, because EXPECT_STRNE treats a null string as different from an
        // empty one and would pass on a missing entry.
        ASSERT_NE(translate->get_value("sys_no_graphics"), nullptr);
        EXPECT_STRNE(translate->get_value("sys_no_graphics"), "");
    }
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    host_api::mem_sys_alloc = nullptr;
    host_api::mem_sys_realloc = nullptr;
    host_api::mem_sys_free = nullptr;
}

TEST_F(base_qar_test, the_texture_objects_and_materials_read_and_name_what_the_archive_holds)
{
    const std::string sky = "/material/environment/sky.tga";
    // A cube map names one image per face; all six are the same sky here, so the reader must ask
    // for that path six times.
    const std::vector<std::string> sky_cube(6, sky);
    const struct {
        const char* path;
        uint32_t map_type;
        std::vector<std::string> maps;
    } textures[] = {
        {"/system/notfound/notfound.tobj", TEXOBJ_MAP_2D, {"/system/notfound/notfound.tga"}},
        {"/material/sample/white.tobj", TEXOBJ_MAP_2D, {"/material/sample/white.tga"}},
        {"/material/sample/checker.tobj", TEXOBJ_MAP_2D, {"/material/sample/checker.tga"}},
        {"/material/sample/gradient.tobj", TEXOBJ_MAP_2D, {"/material/sample/gradient.tga"}},
        {"/material/environment/vehicle_reflection.tobj", TEXOBJ_MAP_CUBE, sky_cube},
        {"/material/environment/generic_reflection.tobj", TEXOBJ_MAP_CUBE, sky_cube},
        {"/material/environment/water_reflection.tobj", TEXOBJ_MAP_CUBE, sky_cube},
        {"/material/sky/sky.tobj", TEXOBJ_MAP_2D, {sky}},
        {"/material/sky/clouds.tobj", TEXOBJ_MAP_2D, {"/material/sky/clouds.tga"}},
        {"/material/ground/grass.tobj", TEXOBJ_MAP_2D, {"/material/ground/grass.tga"}},
        {"/material/ground/dirt.tobj", TEXOBJ_MAP_2D, {"/material/ground/dirt.tga"}},
        {"/material/water/water_normal.tobj", TEXOBJ_MAP_2D, {"/material/water/water_normal.tga"}},
    };
    for (const auto& t : textures) {
        SCOPED_TRACE(t.path);
        const std::string file = read(t.path);
        names_asked.clear();
        texobj_t record;
        // The reader is expected to succeed although record_name hands it null for every image.
        ASSERT_TRUE(tobj_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), t.path, &record, record_name));
        EXPECT_EQ(record.map_type, t.map_type);
        EXPECT_EQ(names_asked, t.maps);
    }
    // Textures are listed in the order the parser asks for them, once per use: the truck's
    // material names the white texture twice and must ask twice. Only the not-found material may
    // carry the not-found mark.
    const struct {
        const char* path;
        std::vector<std::string> textures;
        bool is_not_found;
    } materials[] = {
        {"/system/notfound/notfound.mat", {"/system/notfound/notfound.tobj"}, true},
        {"/system/ui/default/uidefault.mat", {"/material/sample/white.tobj"}, false},
        {"/material/sample/white.mat", {"/material/sample/white.tobj"}, false},
        {"/material/sample/checker.mat", {"/material/sample/checker.tobj"}, false},
        {"/material/sample/gradient.mat", {"/material/sample/gradient.tobj"}, false},
        {"/material/ground/ground.mat",
         {"/material/ground/grass.tobj", "/material/sample/gradient.tobj", "/material/ground/dirt.tobj"},
         false},
        {"/material/sky/sky.mat", {"/material/sky/sky.tobj", "/material/sky/clouds.tobj"}, false},
        {"/material/water/water.mat", {"/procedural/water_noise.tobj"}, false},
        {"/vehicle/truck/t1/t1.mat", {"/material/sample/white.tobj", "/material/sample/white.tobj"}, false},
        {"/vehicle/wheel/w1/wheel.mat", {"/material/sample/checker.tobj"}, false},
        {"/vehicle/trailer/waste/waste.mat", {"/material/sample/white.tobj"}, false},
    };
    for (const auto& m : materials) {
        SCOPED_TRACE(m.path);
        const std::string file = read(m.path);
        names_asked.clear();
        material_t material;
        mat_parse_hooks_t hooks;
        hooks.get_effect = no_effect;
        hooks.get_texture = record_name;
        ASSERT_TRUE(mat_parse(file.data(), file.size(), m.path, &material, hooks));
        EXPECT_EQ(names_asked, m.textures);
        EXPECT_EQ(material.is_not_found, m.is_not_found);
        // The parse proves only which names were asked for, as the hook loads nothing; this loop
        // checks that they exist as files.
        for (const std::string& texture : m.textures) {
            // The game makes the procedural textures while it runs; they are no files.
            if (texture.rfind("/procedural/", 0) == 0) continue;
            fs_stat_t status;
            EXPECT_TRUE(fs_stat(texture.c_str(), &status, FS_TYPE_TREE)) << texture << " is in the archive";
        }
    }
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// An unnamed namespace opened again in the same source file is the same namespace, so the fixture
// and the recording hooks above can be used here.
TEST_F(base_qar_test, the_world_definitions_and_the_world_unit_folders)
{
    log.clear();
    host_api::mem_sys_alloc = [](size_t size) { return std::malloc(size ? size : 1); };
    host_api::mem_sys_realloc = [](void* block, size_t size) { return std::realloc(block, size ? size : 1); };
    host_api::mem_sys_free = [](void* block) { std::free(block); };
    {
        const std::string text = read("/def/world/road.def");
        def_pool_t pool;
        ASSERT_TRUE(pool.read_from(text.data(), text.size(), "/def/world"));
        const def_obj_t* roads = pool.find("roads");
        ASSERT_NE(roads, nullptr);
        // Entries are numbered from zero, so a look count of 1 goes with the single key
        // road_look_data0.
        EXPECT_EQ(roads->get_int("material_count"), 1);
        EXPECT_EQ(roads->get_int("road_look_count"), 1);
        EXPECT_STRNE(roads->get_value("road_look_data0"), "");
    }
    // Counted after the pool's block has closed, so errors logged while it is torn down would be
    // caught as well.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    host_api::mem_sys_alloc = nullptr;
    host_api::mem_sys_realloc = nullptr;
    host_api::mem_sys_free = nullptr;

    // Covers trans0 to trans2; each texture object must ask for exactly one image, the one with
    // its own number.
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/material/road/trans" + std::to_string(i) + ".tobj";
        SCOPED_TRACE(path);
        const std::string file = read(path.c_str());
        names_asked.clear();
        texobj_t record;
        ASSERT_TRUE(
            tobj_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), path.c_str(), &record, record_name));
        EXPECT_EQ(names_asked, std::vector<std::string>{"/material/road/trans" + std::to_string(i) + ".tga"});
    }
    // The road's material is read by the same hooks and must ask for a single texture object.
    const std::string material = read("/material/road/asphalt.mat");
    names_asked.clear();
    material_t parsed;
    mat_parse_hooks_t hooks;
    hooks.get_effect = no_effect;
    hooks.get_texture = record_name;
    ASSERT_TRUE(mat_parse(material.data(), material.size(), "/material/road/asphalt.mat", &parsed, hooks));
    EXPECT_EQ(names_asked, std::vector<std::string>{"/material/road/asphalt.tobj"});

    const struct {
        const char* path;
        const char* unit_class;
    } units[] = {
        {"/def/city/sample.kvi", "city_data"},         {"/def/road/sample.kvi", "road_data"},
        {"/script/en/chat/sample.kvi", "chat_data"},   {"/def/mission/cargo/sample.kvi", "cargo_data"},
        {"/def/mission/company/sample.kvi", "company_data"}, {"/def/mission/quest/sample.kvi", "quest_data"},
        {"/def/driver/sample.kvi", "driver_data"},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.path);
        const std::string text = read(u.path);
        // rfind with position 0 can match only at the very start, so this is a prefix test that
        // does not search the rest of the text.
        EXPECT_EQ(text.rfind("KviNunit{", 0), 0u);
        // The class name is looked for together with the separator after it, so a mention
        // elsewhere in the text does not pass for the unit's declaration.
        EXPECT_NE(text.find(std::string(u.unit_class) + " : "), std::string::npos);
    }
}

}  // namespace
}  // namespace zelvo
