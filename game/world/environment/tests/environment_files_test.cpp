// The sun and fog files: reading every key, missing keys and files, writing the golden
// layout byte for byte, reading back what was written, failed writes and the sample data
// of base.qar.
#include <filesystem>
#include <string>

#include "game/render/packets/global_packets.h"
#include "game/world/environment/tests/environment_test_fixture.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxshared/cipher/cipher.h"

namespace zelvo {
namespace {

using environment_files = environment_test;

const char* const MOUNT_FAILED = "Failed to mount the base in read-write mode - the map IS NOT saved.";

// The golden sun file's colour of hour h, kind k (amb, diff, spec, env, sky), channel c.
float golden_component(unsigned hour, unsigned kind, unsigned channel)
{
    // Has to agree with the colours in the golden file. Hour 7, kind 4, channel 2 gives 70 + 74 +
    // 204 = 348, which wraps to byte 92.
    return float((hour * 10 + channel * 37 + kind * 51) % 256) * COLOUR_BYTE_SCALE;
}

// Kinds are numbered as in golden_component, from 0 for ambient to 4 for sky. The reference points
// into colours itself, which lets a test write through it.
const vec3_t& colour_of(const hour_colours_t& colours, unsigned kind)
{
    const vec3_t* kinds[] = {&colours.ambient, &colours.diffuse, &colours.specular, &colours.environment,
                             &colours.sky};
    return *kinds[kind];
}

TEST_F(environment_files, the_sun_file_gives_every_key_and_writes_back_byte_for_byte)
{
    // Both files have to be in place before make(), because the checks after it expect their
    // values without an explicit read.
    write_def("sun.def", golden("sun.def"));
    write_def("fog.def", golden("fog.def"));
    make();
    EXPECT_EQ(env->sunset_hour, 21u);
    EXPECT_EQ(env->sunrise_hour, 5u);
    EXPECT_EQ(env->lamps_on_hour, 20u);
    EXPECT_EQ(env->lamps_off_hour, 7u);
    const vec3_t tunnel(230 * COLOUR_BYTE_SCALE, 158 * COLOUR_BYTE_SCALE, 28 * COLOUR_BYTE_SCALE);
    EXPECT_EQ(env->tunnel_light_colour, tunnel);
    pp_scene_light_u* light = pp_global_tunnel_light.get();
    EXPECT_EQ(light->ambient, vec4_t(tunnel.x, tunnel.y, tunnel.z, 1.0f));
    // The tunnel light's diffuse is half the file's colour, while its ambient and specular take it
    // in full: a red byte of 230 becomes 115 in the diffuse.
    EXPECT_EQ(light->diffuse, vec4_t(tunnel.x * 0.5f, tunnel.y * 0.5f, tunnel.z * 0.5f, 1.0f));
    EXPECT_EQ(light->specular, light->ambient);
    for (unsigned hour = 0; hour < ENVIRONMENT_HOURS; ++hour) {
        for (unsigned kind = 0; kind < 5; ++kind) {
            const vec3_t& read = colour_of(env->hours[hour], kind);
            // An exact comparison works because both sides are a whole byte times the same scale.
            ASSERT_EQ(read, vec3_t(golden_component(hour, kind, 0), golden_component(hour, kind, 1),
                                   golden_component(hour, kind, 2)))
                << "hour " << hour << " kind " << kind;
        }
    }
    EXPECT_EQ(env->fog_densities[0], 0.01f);
    EXPECT_EQ(env->fog_densities[1], 1.0f);
    EXPECT_EQ(env->fog_colours[7], vec3_t(210, 230, 250) * COLOUR_BYTE_SCALE);

    EXPECT_TRUE(env->write_sun_file());
    EXPECT_TRUE(env->write_fog_file());
    // The output is read from the written folder, apart from the data folder that holds the input,
    // so a write that did nothing could not pass by finding the input again.
    EXPECT_EQ(written.read("def/sun.def"), golden("sun.def"));
    EXPECT_EQ(written.read("def/fog.def"), golden("fog.def"));
    EXPECT_FALSE(written.exists("def/sun.def.tmp"));
    EXPECT_EQ(other_problems(), std::vector<std::string>());
}

TEST_F(environment_files, missing_keys_read_as_black_and_missing_files_keep_the_values)
{
    std::string sun = golden("sun.def");
    const size_t at = sun.find("       env05:");
    ASSERT_NE(at, std::string::npos);
    // Erases the whole line with its line break, so the file stays well formed and lacks just this
    // one key.
    write_def("sun.def", sun.erase(at, sun.find('\n', at) + 1 - at));
    make();
    EXPECT_EQ(env->hours[5].environment, vec3_t(0, 0, 0));
    // The same key an hour earlier and another key of the same hour show that the gap does not
    // spread to its neighbours.
    EXPECT_EQ(env->hours[4].environment, vec3_t(golden_component(4, 3, 0), golden_component(4, 3, 1),
                                                golden_component(4, 3, 2)));
    EXPECT_EQ(env->hours[5].ambient.x, golden_component(5, 0, 0));

    // Without the files nothing changes, and the fog is white of density 0.01.
    std::filesystem::remove(data.path() + "/def/sun.def");
    forget_def_files();
    // Values that differ from the golden file's, such as 6 instead of sunrise at 5, so that both a
    // fresh read and a reset would show.
    env->sunrise_hour = 6;
    env->hours[3].sky = vec3_t(0.5f, 0.5f, 0.5f);
    env->read_sun_file();
    EXPECT_EQ(env->sunrise_hour, 6u);
    EXPECT_EQ(env->hours[3].sky, vec3_t(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(env->hours[4].environment.x, golden_component(4, 3, 0));
    env->read_fog_file();
    // This test never writes a fog file, so the colours and densities below are the defaults.
    ASSERT_EQ(env->fog_colours.count, SKY_TYPE_COUNT);
    for (unsigned type = 0; type < SKY_TYPE_COUNT; ++type) {
        EXPECT_EQ(env->fog_colours[type], vec3_t(1, 1, 1));
        EXPECT_EQ(env->fog_densities[type], 0.01f);
    }
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 0u) << "missing files are no failure";
}

TEST_F(environment_files, what_is_written_reads_back_exactly_and_colours_round_to_bytes)
{
    make();
    for (unsigned hour = 0; hour < ENVIRONMENT_HOURS; ++hour) {
        hour_colours_t& colours = env->hours[hour];
        for (unsigned kind = 0; kind < 5; ++kind) {
            // The cast is allowed because the hours of env are not const; only colour_of adds the
            // const.
            vec3_t& colour = const_cast<vec3_t&>(colour_of(colours, kind));
            // Whole bytes times the scale, so rounding to a byte on writing loses nothing. The
            // factors differ from the golden file's, which keeps golden values from passing by
            // chance.
            for (unsigned c = 0; c < 3; ++c) colour[c] = float((hour * 11 + kind * 53 + c * 97) % 256) * COLOUR_BYTE_SCALE;
        }
    }
    // Densities are written with six significant digits.
    const float densities[SKY_TYPE_COUNT] = {0.002f, 0.004f, 0.008f, 0.01f, 0.5f, 1.0f, 0.125f, 0.0035f};
    for (unsigned type = 0; type < SKY_TYPE_COUNT; ++type) {
        // The product is formed before the mask: type 1 gives 0x010203 times 32, which is
        // 0x204060. Each type gets a different colour, so swapped entries would show.
        env->set_fog_colour(type, 0x010203u * (type * 31 + 1) & 0xFFFFFF);
        env->set_fog_density(type, densities[type]);
    }
    env->sunrise_hour = 3;
    env->sunset_hour = 22;
    ASSERT_TRUE(env->write_sun_file());
    ASSERT_TRUE(env->write_fog_file());
    environment_u* first = env;
    // make() replaces env, so this count keeps the first environment alive for the comparisons;
    // release_link gives it back once they are done.
    first->add_ref();
    // What was written goes into the data folder, from which the second make() reads.
    data.write("def/sun.def", written.read("def/sun.def"));
    data.write("def/fog.def", written.read("def/fog.def"));
    forget_def_files();
    make();
    for (unsigned hour = 0; hour < ENVIRONMENT_HOURS; ++hour) {
        for (unsigned kind = 0; kind < 5; ++kind)
            ASSERT_EQ(colour_of(env->hours[hour], kind), colour_of(first->hours[hour], kind)) << hour << " " << kind;
    }
    for (unsigned type = 0; type < SKY_TYPE_COUNT; ++type) {
        EXPECT_EQ(env->get_fog_colour(type), first->get_fog_colour(type));
        EXPECT_EQ(env->fog_densities[type], first->fog_densities[type]);
    }
    EXPECT_EQ(env->sunrise_hour, 3u);
    EXPECT_EQ(env->sunset_hour, 22u);
    unit_base_t::release_link(first);

    // Components round to the nearest byte within 0 to 255.
    const struct {
        float component;
        const char* text;
    } cases[] = {{0.5f, "128"}, {0.998f, "254"}, {100.0f / 255.0f - 1e-6f, "100"}, {1.7f, "255"}, {-0.3f, "  0"}};
    // The bytes come from 0.5 x 255 = 127.5, up to 128, and 0.998 x 255 = 254.49, down to 254. The
    // third value lies just under 100, where cutting off the fraction would give 99. Values
    // outside the range stop at 255 and 0, and short numbers are padded to three places.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        env->tunnel_light_colour = vec3_t(c.component, 0, 0);
        const std::string text = env->sun_file_text().c_str();
        EXPECT_NE(text.find(std::string("tunnel_light:\"< ") + c.text + "   0   0 >\""), std::string::npos) << text;
    }
}

TEST_F(environment_files, a_failed_write_keeps_the_old_file_and_names_it)
{
    make();
    written.write("def/sun.def", "old sun");
    written.write("def/fog.def", "old fog");
    // The temporary file cannot be made where a folder stands in its place.
    std::filesystem::create_directories(written.path() + "/def/sun.def.tmp/x");
    // This write fails before the old file is touched, whereas the fog write below gets as far as
    // the rename.
    EXPECT_FALSE(env->write_sun_file());
    EXPECT_TRUE(log.contains("'/def/sun.def' could not be written - the old file is kept", message_t::TYPE_ERROR));
    EXPECT_EQ(written.read("def/sun.def"), "old sun");
    // The rename is refused where a folder stands at the file's place.
    std::filesystem::remove(written.path() + "/def/fog.def");
    // The entry x keeps the folder from being empty, so removing it as an empty folder cannot
    // clear the way for the rename.
    std::filesystem::create_directories(written.path() + "/def/fog.def/x");
    // Cleared so that only the next write can supply the message looked for.
    log.clear();
    EXPECT_FALSE(env->write_fog_file());
    EXPECT_TRUE(log.contains("'/def/fog.def' could not be written - the old file is kept", message_t::TYPE_ERROR));
    EXPECT_TRUE(std::filesystem::is_directory(written.path() + "/def/fog.def/x"));
    // A refused rename must also take its temporary file away.
    EXPECT_FALSE(written.exists("def/fog.def.tmp"));

    // A folder that cannot be mounted: reported, nothing written anywhere.
    env->base_folder.assign((written.path() + "/missing").c_str());
    log.clear();
    EXPECT_FALSE(env->write_sun_file());
    EXPECT_TRUE(log.contains(MOUNT_FAILED, message_t::TYPE_ERROR));
    EXPECT_FALSE(std::filesystem::exists(written.path() + "/missing"));
    // Nothing put this file into the data folder, so finding it would mean the write had gone to
    // the wrong place.
    EXPECT_FALSE(data.exists("def/sun.def"));
    EXPECT_FALSE(ufs_file_exists(string("/def/sun.def"))) << "and the tree is as it was";
}

TEST_F(environment_files, the_sample_files_of_the_base_archive_read_and_write_back_unchanged)
{
    const char* bin = std::getenv("ZX_BIN_DIR");
    // Without the variable the test fails instead of being skipped.
    ASSERT_TRUE(bin && *bin);
    // Made before the archive is there: its sky models need a graphics front end, which
    // the world of these tests does not have.
    make();
    ufs_device_t* archive = ufs_mount(FS_DEVICE_ZIP, (std::string(bin) + "/base.qar").c_str(), "", true, 800);
    ASSERT_NE(archive, nullptr);
    // The environment was made before the archive was mounted, so both files have to be read
    // explicitly here.
    env->read_sun_file();
    env->read_fog_file();
    EXPECT_EQ(env->sunrise_hour, 4u);
    EXPECT_EQ(env->sunset_hour, 20u);
    // A missing key reads as black, so a noon colour other than black shows that the archive's
    // keys were found.
    EXPECT_NE(env->hours[12].diffuse, vec3_t(0, 0, 0));
    EXPECT_NE(env->fog_densities[0], 0.01f) << "the archive's fog, not the default";
    ASSERT_TRUE(env->write_sun_file());
    ASSERT_TRUE(env->write_fog_file());

    // The sun file is compared with its stored bytes as they are, the fog file below with its
    // deciphered bytes.
    file_t* stored = fs_open(string("/def/sun.def"), FS_TYPE_TREE);
    ASSERT_NE(stored, nullptr);
    std::string sun(stored->size(), '\0');
    EXPECT_TRUE(stored->read(sun.data(), sun.size()));
    delete stored;
    EXPECT_EQ(written.read("def/sun.def"), sun);
    cipher_buf_t* fog = decipher_file(string("/def/fog.def"));
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(written.read("def/fog.def"), std::string(reinterpret_cast<const char*>(fog->bytes()), fog->size));
    cipher_buf_free(fog);
    EXPECT_EQ(other_problems(), std::vector<std::string>());
    ufs_unmount(archive);
}

}  // namespace
}  // namespace zelvo
