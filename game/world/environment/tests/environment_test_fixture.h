// The environment tests' fixture.
//
// Over the world tests' fixture: the global packets made, a data folder of the test's own
// mounted read-only at the tree's root above the world's folder (its "def/" holds the sun
// and fog files a test writes), and an environment made by the test and released at the
// end. The environment's writers write into a second folder, as into the "base" folder
// beside the program.
#pragma once

#include <string>
#include <vector>

#include "game/world/environment/environment.h"
#include "game/world/testing/world_fixture.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class environment_test : public world_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "def/<name>" into the data folder the environment reads.
    void write_def(const std::string& name, const std::string& text);
    // A new environment (held by the test, replacing the one held before), reseeded, its
    // writers aimed at the written folder.
    environment_u* make();
    // Lets go of the definition files the memory manager keeps, so that the next read
    // reads the files again.
    void forget_def_files();

    // The errors and warnings logged, but for the missing files of the sky box, its
    // textures and the flares: the world of these tests has no sample models, so their
    // loaders report each file and the environment goes on without the object.
    std::vector<std::string> other_problems() const;

    // The text of a golden file of the tests (golden/<name>).
    static std::string golden(const std::string& name);

    environment_u* env = nullptr;
    temp_folder_t data;     // read at "/" above the world's folder
    temp_folder_t written;  // the writers' "base" folder

private:
    void release_env();
    ufs_device_t* data_device_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
