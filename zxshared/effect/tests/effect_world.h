// The effect tests' world: the host's scheduler with the "mm" process and the shared
// library's system process running (so its ".rfx" and ".ts" loaders are registered and the
// effect registry is started), the host's graphics front end registered (its buffer,
// packet and proto pools, and the gfx_ functions that hand each call to the context given),
// the library bound to this program's exports, a folder of files written by the test
// mounted at the tree's root, and the test's effect, pass and material classes in the
// engine's bank. The context the tests draw on is the driver base's recording fake
// (effect_context.h).
//
// The test classes:
//   test_effect_u ("test_effect")  makes a test_pass_u for the pass class "pass.test", a
//                                  plain effect_pass_u for "pass.plain", an already destroyed
//                                  pass for "pass.dead", nothing for any other name;
//   test_pass_u                    its init runs the script (test_pass_script): binds the
//                                  attributes, uniforms and samplers listed there, in that
//                                  order, records each answer, and answers the script's
//                                  result;
//   test_material_u                a material (its items of the material kind) whose load
//                                  makes a material_t with the textures and normal maps of
//                                  test_material_slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/tests/console_test_util.h"
#include "zxshared/effect/effect.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class mm_manager_t;

class test_pass_u : public effect_pass_u {
    ZX_UNIT(test_pass_u, effect_pass_u);

    bool init(r_context_t* context) override;
};

class test_effect_u : public effect_u {
    ZX_UNIT(test_effect_u, effect_u);

    effect_pass_u* create_pass(const string& pass_class) override;
};

class test_material_u : public resource_unit_u {
    ZX_UNIT(test_material_u, resource_unit_u);

    void bind_item(c_item_t* bound) override;
    bool load_memory() override;
    void unload_memory() override;
};

// What a test pass binds in its init.
struct test_pass_script_t {
    std::vector<std::pair<std::string, unsigned>> attributes;  // name, fibre
    std::vector<std::pair<std::string, effect_param_data_t>> vertex_uniforms;
    std::vector<std::pair<std::string, effect_param_data_t>> fragment_uniforms;
    std::vector<std::string> samplers;
    bool result = true;         // what init answers
    std::vector<bool> answers;  // what each binding answered, in order
    unsigned runs = 0;          // how often init ran
};

test_pass_script_t& test_pass_script();
// The texture and normal-map names (empty: none) a test material's load puts into its
// slots; each is obtained, loaded, from the tree.
struct test_material_slots_t {
    std::vector<std::string> textures;
    std::vector<std::string> normal_maps;
};
test_material_slots_t& test_material_slots();

class effect_world : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Asks every process to shut down and runs frames until none is left, then shuts the
    // library down. Done by TearDown when the test did not.
    void run_to_the_end();
    // Writes a file at a tree path ("/fx/a.rfx") of the mounted folder.
    void write(const std::string& tree_path, const std::string& bytes) const;
    // Writes a ZIP archive of stored entries (tree paths without their leading "/", and
    // their bytes) and mounts it at the tree's root, above the folder.
    void mount_archive(const std::vector<std::pair<std::string, std::string>>& entries);
    // The running manager.
    mm_manager_t& manager() const;

private:
    temp_folder_t folder_;
    ufs_device_t* device_ = nullptr;
    ufs_device_t* archive_ = nullptr;
    bool is_finished_ = false;
};

}  // namespace zelvo
