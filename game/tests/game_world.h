// The game tests' world: the host's scheduler with the "mm" process and the shared
// library's system process running, the shared library and the game's table bound to this
// program's exports, and an archive of language packs mounted at the tree's root.
//
// Archive entries (tree names):
//   /script/en/local.def     "translate": game_name "Sample Hauler", empty_key ""
//   /script/de/local.def     "translate": game_name "Beispiel-Spediteur"
//   /script/notr/local.def   no "translate" object
//   /script/bad/local.def    text that does not read
#pragma once

#include <string>

#include "host/mm_manager.h"
#include "host/tests/console_test_util.h"

namespace zelvo {

class game_world : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Asks every process to shut down and runs frames until none is left. Done by
    // TearDown when the test did not.
    void run_to_the_end();

    static mm_manager_t& manager();
    // The lock count of the "mm" process.
    static int mm_locks();

private:
    temp_folder_t folder_;
    ufs_device_t* archive_ = nullptr;
    bool is_finished_ = false;
};

}  // namespace zelvo
