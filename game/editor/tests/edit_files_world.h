// The editor tests' world for the map and settings files: the editor world with the
// editor's own files let through, a working directory of its own (where the native "base"
// folder and its "map" folder lie) with that folder mounted read-only above the archives,
// as the game's start-up mounts it, and helpers that lay small networks.
#pragma once

#include <memory>
#include <string>

#include "game/editor/tests/edit_world.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/temp_dir.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class ufs_device_t;

class edit_files_world : public edit_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A node of the world at position, appended.
    node_item_u* add_node(const vec3_t& position, uint32_t flags = 0);
    // An item of the type from a to b (b null for one-node items), as the place tool makes it.
    kdop_item_u* add_item(node_item_u* a, node_item_u* b, int32_t type = ITEM_TYPE_ROAD);
    kdop_item_u* item_at(unsigned index) const;
    node_item_u* node_at(unsigned index) const;
    // The native path of a file in the native map folder, and its bytes ("" when missing).
    std::string map_file(const std::string& name) const { return cwd_dir.at("base/map/" + name); }
    std::string map_bytes(const std::string& name) const { return test::read_file(map_file(name)); }
    // The world's body as save_map writes it.
    std::string body_bytes();

    test::temp_dir_t cwd_dir{"zx_edit_files"};
    // The program's temporary folder (the undo steps) inside a folder of the test's own,
    // so that tests run side by side do not share it.
    test::temp_dir_t temp_root{"zx_edit_temp"};
    std::unique_ptr<test::env_override_t> temp_env;
    std::unique_ptr<test::cwd_override_t> cwd;
    ufs_device_t* base_mount = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
