// The kept seed corpora: the archive, TGA, sound, effect description and texture state
// seeds are exactly what their generator makes, and every archive, image, sound and unit
// seed reaches the reader it is meant for (an archive mounts with entries, an image
// decodes, a sound decodes, a unit file loads; the effect texts are read as their tables
// say by the readers' own tests).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "soundbase/snd_ogg.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/image/hbmp.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/tests/kvi_test_util.h"

namespace zelvo {
namespace {

// The folder of a target's kept seeds. With ZX_SOURCE_DIR unset it is taken from the working
// directory, so "zip" gives ./fuzz/corpus/zip and the tests then have to run from the top of the
// source tree.
std::filesystem::path corpus_folder(const char* target)
{
    const char* top = std::getenv("ZX_SOURCE_DIR");
    return std::filesystem::path(top ? top : ".") / "fuzz" / "corpus" / target;
}

// A file that cannot be opened gives an empty string and no error, so a missing seed shows up as a
// difference in bytes. Binary mode keeps the bytes from being translated.
std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error code overload keeps a missing folder from throwing: the iterator is then at its end
// and the set comes back empty.
std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename());
    return names;
}

// Compares both ways: each generated seed with the kept file of its name, then the folder's names
// with the generated ones. A new generator needs a row here, whose first field is the corpus
// folder's name.
TEST(fuzz_seeds, the_kept_corpora_are_what_the_generator_makes)
{
    const struct {
        const char* target;
        std::vector<fuzz_seed_t> seeds;
    } corpora[] = {{"zip", fuzz_zip_seeds()},
                   {"tga", fuzz_tga_seeds()},
                   {"ogg", fuzz_ogg_seeds()},
                   {"rfx", fuzz_rfx_seeds()},
                   {"ts", fuzz_ts_seeds()},
                   {"mat", fuzz_mat_seeds()},
                   {"tobj", fuzz_tobj_seeds()},
                   {"model", fuzz_model_seeds()},
                   {"btr", fuzz_btr_seeds()},
                   {"pdd", fuzz_pdd_seeds()},
                   {"sign_stamp", fuzz_sign_stamp_seeds()},
                   {"point", fuzz_point_seeds()},
                   {"road", fuzz_road_seeds()},
                   {"mbd", fuzz_mbd_seeds()},
                   {"settings", fuzz_settings_seeds()},
                   {"undo", fuzz_undo_seeds()},
                   {"prefab_desc", fuzz_prefab_desc_seeds()}};
    for (const auto& corpus : corpora) {
        SCOPED_TRACE(corpus.target);
        std::set<std::string> expected;
        for (const fuzz_seed_t& seed : corpus.seeds) {
            expected.insert(seed.name);
            // An expectation and not an assertion, so one run reports every stale seed of every
            // corpus.
            EXPECT_EQ(read_bytes(corpus_folder(corpus.target) / seed.name), seed.bytes)
                << seed.name << ": run fuzz_make_seeds fuzz/corpus";
        }
        // Catches what the loop above cannot: a kept file that the generator no longer makes, and
        // a missing file whose seed is empty.
        EXPECT_EQ(names_in(corpus_folder(corpus.target)), expected);
    }
}

TEST(fuzz_seeds, every_archive_seed_mounts_with_entries)
{
    test::temp_dir_t dir;
    for (const fuzz_seed_t& seed : fuzz_zip_seeds()) {
        SCOPED_TRACE(seed.name);
        const std::string path = dir.at(seed.name);
        test::write_file(path, seed.bytes);
        // Has to exist before the mount, whose message is looked for below.
        capture_log_t log;
        ufs_device_t* device = ufs_mount(FS_DEVICE_ZIP, path.c_str(), "", true, 50);
        ASSERT_NE(device, nullptr);
        // Only the archive whose end record counts more records than it holds stops early.
        EXPECT_EQ(log.contains("successfuly mounted"), seed.name != "miscounted.qar");
        // The miscounted archive is not exempt here: it too has to give a device and list the
        // entries read before it stopped.
        list_t<fs_direntry_t>* listing = fs_read_dir("/", false, FS_TYPE_TREE);
        ASSERT_NE(listing, nullptr);
        EXPECT_FALSE(listing->is_empty());
        delete listing;
        // Unmounted before the next seed, so that the root listing cannot be filled by an earlier
        // archive.
        ufs_unmount(device);
    }
}

TEST(fuzz_seeds, every_image_seed_decodes)
{
    for (const fuzz_seed_t& seed : fuzz_tga_seeds()) {
        SCOPED_TRACE(seed.name);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(seed.bytes.data());
        const size_t size = seed.bytes.size();
        const hbmp_type_t type = tga_type(bytes, size);
        ASSERT_NE(type, HBMP_NONE);
        // Sized from the header, as the decoder gets no buffer size: 4 by 2 pixels of 3 bytes make
        // 24. The first factor is widened so that the product is not cut to 32 bits.
        std::vector<uint8_t> pixels(size_t(tga_x_size(bytes, size)) * tga_y_size(bytes, size) * hbmp_pixel_size(type));
        capture_log_t log;
        EXPECT_TRUE(tga_decompress(pixels.data(), bytes, size));
        // A seed that decodes but logs something fails as well.
        EXPECT_EQ(log.count(), 0u);
    }
}

// Reads the format alone, which has to announce a decoded size above zero; no samples are decoded
// here.
TEST(fuzz_seeds, every_sound_seed_reads)
{
    for (const fuzz_seed_t& seed : fuzz_ogg_seeds()) {
        SCOPED_TRACE(seed.name);
        snd_ogg_format_t format;
        const char* reason = "";
        EXPECT_TRUE(snd_read_ogg_format(seed.bytes.data(), seed.bytes.size(), &format, &reason)) << reason;
        EXPECT_GT(format.decoded_bytes, 0u);
    }
}

class fuzz_kvi_seeds : public kvi_test::kvi_world_t {};

// The unit text seeds load, but the one whose includes name files that are not there.
TEST_F(fuzz_kvi_seeds, every_unit_text_seed_loads)
{
    const std::set<std::string> names = names_in(corpus_folder("kvi"));
    // These seeds are listed from the folder, not generated, so without this a missing folder
    // would pass with nothing checked.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        capture_log_t log;
        const bool loaded = loads(read_bytes(corpus_folder("kvi") / name), name.c_str());
        if (name == "include.kvi") {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(log.contains("Failed to open the file"));
        } else {
            EXPECT_TRUE(loaded);
            // A unit file that loads with a complaint fails too, with each logged text as its own
            // failure.
            for (const auto& e : log.entries) ADD_FAILURE() << e.text;
        }
        unit_system_t::clean_garbage();
    }
}

}  // namespace
}  // namespace zelvo
