// Helpers of the console tests: a fixture that starts and ends every test with empty
// command and variable registries, and temporary folders mounted into the tree.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "platform/os/os_library.h"
#include "zxcore/files/ufs.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

// Empties both registries: dynamic variables are deleted, static ones unlisted.
inline void clear_consoles()
{
    cmd_registry().shutdown();
    cvar_registry().shutdown();
}

// A new empty folder under the test's temporary folder; removed with its files when the
// object goes.
class temp_folder_t {
public:
    temp_folder_t();
    ~temp_folder_t();
    const std::string& path() const { return path_; }
    // Writes a file of the folder (binary, as given).
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// A temporary folder mounted writable at a tree mount point for the test's life.
class mounted_folder_t : public temp_folder_t {
public:
    explicit mounted_folder_t(const char* mount_point);
    ~mounted_folder_t();

private:
    ufs_device_t* device_ = nullptr;
};

// Starts and ends with empty registries, the shared library bound to this program's
// exports as the host binds it to its own. Variables a test registers are made with def,
// so that they outlive the test body and are unregistered before they go.
class console_test : public testing::Test {
protected:
    void SetUp() override
    {
        zxshared_init(os_library_open_program());
        clear_consoles();
    }
    void TearDown() override { clear_consoles(); }

    cvar_t& def(const cvar_t& record) { return variables_.emplace_back(record); }

private:
    std::deque<cvar_t> variables_;
};

}  // namespace zelvo
