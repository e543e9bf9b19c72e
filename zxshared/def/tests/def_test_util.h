// Helpers of the definition, cipher and localisation tests: the host's system heap stood
// in by the C runtime with a count of live blocks, a temporary folder mounted into the
// tree, and a short text form of a definition pool to compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zxcore/files/ufs.h"
#include "zxcore/testing/temp_dir.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo::test {

// Binds the library's system-heap functions to the C runtime while it lives; every block
// must be freed by then.
class system_heap_t {
public:
    system_heap_t()
    {
        live_ = 0;
        host_api::mem_sys_alloc = &alloc;
        host_api::mem_sys_realloc = &realloc;
        host_api::mem_sys_free = &free;
    }
    ~system_heap_t()
    {
        EXPECT_EQ(live_, 0) << "blocks of the system heap left";
        host_api::mem_sys_alloc = nullptr;
        host_api::mem_sys_realloc = nullptr;
        host_api::mem_sys_free = nullptr;
    }
    static int live() { return live_; }

private:
    static void* alloc(size_t size)
    {
        ++live_;
        return std::malloc(size ? size : 1);
    }
    static void* realloc(void* block, size_t size)
    {
        if (!block) ++live_;
        return std::realloc(block, size ? size : 1);
    }
    static void free(void* block)
    {
        if (block) --live_;
        std::free(block);
    }

    static inline int live_ = 0;
};

// A temporary folder mounted writable at a tree mount point while it lives.
class mounted_dir_t : public temp_dir_t {
public:
    explicit mounted_dir_t(const char* mount_point)
        : device_(ufs_mount(FS_DEVICE_DIRECTORY, path().c_str(), mount_point, false, 650))
    {}
    ~mounted_dir_t() { ufs_unmount(device_); }
    void write(const std::string& relative, const std::string& bytes) const { write_file(at(relative), bytes); }
    std::string read(const std::string& relative) const { return read_file(at(relative)); }

private:
    ufs_device_t* device_;
};

// The pool as text: objects sorted by name, each as name(bases){key=value;...children}.
std::string dump(const def_pool_t& pool);
std::string dump(const def_obj_t& object);

}  // namespace zelvo::test
