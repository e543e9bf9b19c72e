// The resource tests' world: the host's scheduler with the "mm" process and the shared
// library's system process running, the library bound to this program's exports, and a
// stored-entry archive written by the test and mounted at the tree's root.
//
// Archive entries (tree names):
//   /doc/readme.txt   README_BYTES
//   /doc/noext        "no extension here"
//   /tie/a.bin, /tie/b.bin, /tie/c.bin   "a", "bb", "ccc"
//   /unit/tied.kvi    a tie_holder_u with a type-51 and a type-52 attribute naming the ties
#pragma once

#include <string>

#include "console_test_util.h"
#include "host/mm_manager.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {

extern const std::string README_BYTES;

// A unit with one resource tie and an array of them.
class tie_holder_u : public unit_t {
    ZX_UNIT(tie_holder_u, unit_t);

    resource_tie_t<> single;
    array_dyn_t<resource_tie_t<>> several;
};

class resource_test : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Asks every process to shut down and runs frames until none is left, then shuts the
    // library down. Done by TearDown when the test did not.
    void run_to_the_end();

    // The running manager.
    mm_manager_t& manager() const;
    // The number of used blocks in the manager's pool.
    unsigned used_blocks() const;
    // The item's data as text (its size in bytes).
    static std::string data_of(const c_item_t* item);

private:
    temp_folder_t folder_;
    ufs_device_t* archive_ = nullptr;
    bool is_finished_ = false;
};

}  // namespace zelvo
