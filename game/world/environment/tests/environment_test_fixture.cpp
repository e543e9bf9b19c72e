/*
 * Sets up what an environment needs beyond the world: the packet classes, the global packets made
 * from them and a mounted data folder. A test then calls make(), which releases the environment
 * held before and creates a new one, so at most one is held at a time. TearDown() lets the
 * environment go before the packets, the folder and the world.
 */
#include "game/world/environment/tests/environment_test_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "zxshared/render/parameter_packet.h"
#include "zxcore/files/ufs.h"
#include "zxshared/def/def_unit.h"

namespace zelvo {

void environment_test::SetUp()
{
    world_test::SetUp();
    ASSERT_TRUE(parameter_packet_register_classes(bank));
    ASSERT_TRUE(vek4_packet_classes_register(bank));
    ASSERT_TRUE(create_global_packets());
    std::filesystem::create_directories(data.path() + "/def");
    std::filesystem::create_directories(written.path() + "/def");
    data_device_ = ufs_mount(FS_DEVICE_DIRECTORY, data.path().c_str(), "", true, 700);
    ASSERT_NE(data_device_, nullptr);
}

void environment_test::TearDown()
{
    release_env();
    destroy_global_packets();
    ufs_unmount(data_device_);
    world_test::TearDown();
}

void environment_test::write_def(const std::string& name, const std::string& text)
{
    data.write("def/" + name, text);
}

environment_u* environment_test::make()
{
    // The old one goes first, since its release clears the current environment and withdraws the
    // command.
    release_env();
    env = static_cast<environment_u*>(environment_u::create_instance(system));
    env->add_ref();
    // A fixed seed makes the random choices repeat from run to run.
    env->random.seed(1);
    env->base_folder.assign(written.path().c_str());
    return env;
}

void environment_test::forget_def_files()
{
    engine_api_table._mm_mem_free_unreferenced(-1, &def_u::unit_descriptor);
    engine_api_table._mm_remove_unreferenced(-1, &def_u::unit_descriptor);
}

std::vector<std::string> environment_test::other_problems() const
{
    std::vector<std::string> problems;
    for (const capture_log_t::entry_t& entry : log.entries) {
        if (entry.type != message_t::TYPE_ERROR && entry.type != message_t::TYPE_WARNING) continue;
        const bool sky_file = entry.text.find("/model/skybox/") != std::string::npos ||
                              entry.text.find("/model/flare/") != std::string::npos ||
                              entry.text.find("/system/notfound/notfound.tobj") != std::string::npos;
        if (!sky_file) problems.push_back(entry.text);
    }
    return problems;
}

std::string environment_test::golden(const std::string& name)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty text.
    std::ifstream in(std::string(ZX_ENVIRONMENT_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void environment_test::release_env()
{
    // Makes a second call harmless, as after a test that released the environment itself.
    if (!env) return;
    unit_base_t::release_owned(env);
    env = nullptr;
    unit_system_t::clean_garbage();
}

}  // namespace zelvo
