// The model tests' world: the game tests' world (the host's memory manager running, the
// game's table bound to this program) with a writable folder mounted at "/model/fx" that
// holds the fixtures ("fixture.pmg", "fixture.pmd", "wave.pma", "still.pma",
// "fixture.pmc"), and the model layer's lock callbacks counting their calls.
#pragma once

#include <string>

#include "game/tests/game_world.h"

namespace zelvo {

class model_world : public game_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the mounted folder; its tree path is "/model/fx/" + name.
    void write(const std::string& name, const std::string& bytes);

    static int locks;    // calls of the lock callback
    static int unlocks;  // calls of the unlock callback

private:
    mounted_folder_t* folder_ = nullptr;
};

}  // namespace zelvo
