/*
 * Builds and takes down a world in which editor tests work with map files in folders of their own.
 * Set-up redirects the temporary folder, runs the parent's set-up, then changes the working
 * directory and mounts a folder from it; teardown undoes these steps in reverse. In between, the
 * helpers fill the editor's node and item arrays, and body_bytes saves the result to memory for
 * comparison.
 */
#include "game/editor/tests/edit_files_world.h"

#include <filesystem>

#include "zxcore/files/ufs.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

void edit_files_world::SetUp()
{
    ASSERT_FALSE(cwd_dir.path().empty());
    std::filesystem::create_directories(cwd_dir.at("base/map"));
    ASSERT_FALSE(temp_root.path().empty());
    // In place before the parent's set-up, so whatever that starts already sees this folder;
    // teardown restores the variable last for the same reason.
    temp_env = std::make_unique<test::env_override_t>("TMPDIR", temp_root.path().c_str());
    edit_world::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // After the harness's own working directory, so that "base" is ours.
    cwd = std::make_unique<test::cwd_override_t>(cwd_dir.path());
    base_mount = ufs_mount(FS_DEVICE_DIRECTORY, string("base"), string::EMPTY, true, 450);
    ASSERT_NE(base_mount, nullptr);
    recording_edit_ctrl_u::real_files = true;
}

void edit_files_world::TearDown()
{
    // The editor writes its settings as it goes; then the harness's directory comes back.
    if (game_process_) release_editor();
    // The mount was made with a relative path, so it goes while that directory is still current.
    ufs_unmount(base_mount);
    base_mount = nullptr;
    cwd.reset();
    edit_world::TearDown();
    temp_env.reset();
}

node_item_u* edit_files_world::add_node(const vec3_t& position, uint32_t flags)
{
    auto* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
    node->add_ref();
    node->set_owned(true);
    node->position = position;
    node->node_flags = flags;
    editor->nodes.append(node);
    return node;
}

kdop_item_u* edit_files_world::add_item(node_item_u* a, node_item_u* b, int32_t type)
{
    const int32_t index = editor->create_item_between(a, b, type);
    // A negative index marks the test failed without stopping it, and the caller then gets null.
    EXPECT_GE(index, 0) << "type " << type;
    return index >= 0 ? item_at(unsigned(index)) : nullptr;
}

kdop_item_u* edit_files_world::item_at(unsigned index) const
{
    return index < editor->items.count ? static_cast<kdop_item_u*>(editor->items.data[index]) : nullptr;
}

node_item_u* edit_files_world::node_at(unsigned index) const
{
    return index < editor->nodes.count ? static_cast<node_item_u*>(editor->nodes.data[index]) : nullptr;
}

std::string edit_files_world::body_bytes()
{
    memory_file_t file;
    EXPECT_TRUE(editor->save_map(&file));
    return std::string(file.bytes.begin(), file.bytes.end());
}

}  // namespace zelvo
