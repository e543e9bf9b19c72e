// The markup module running on the host's own neighbours, for the programs outside the
// tests (the fuzz target and the benchmark): the scheduler with the memory manager, the
// shared library started and bound to the running program, a temporary folder of files
// mounted at the tree's root, and pml_init. One world at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelvo {

class ufs_device_t;

class pml_host_world_t {
public:
    // files: (tree path without the leading '/', bytes).
    explicit pml_host_world_t(const std::vector<std::pair<std::string, std::string>>& files);
    // Shuts the module, the processes and the library down and removes the folder.
    ~pml_host_world_t();

    bool is_ready() const { return device_ != nullptr; }

    pml_host_world_t(const pml_host_world_t&) = delete;
    pml_host_world_t& operator=(const pml_host_world_t&) = delete;

private:
    std::string folder_;
    std::vector<std::string> written_;
    ufs_device_t* device_ = nullptr;
};

}  // namespace zelvo
