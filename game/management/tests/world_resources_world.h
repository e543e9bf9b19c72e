// The world resource tests' world: the game tests' world (the memory manager and the
// shared library running, with their ".def" and ".mat" loaders) with a native folder
// mounted at the tree's root for the test's files, a unit system of the test's own as the
// default one with the world and mission data classes registered, "g_lang" at "en" and a
// captured log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/tests/game_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

class world_resources_world : public game_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the tree ("def/world/road.def").
    void write(const std::string& name, const std::string& text) { folder_->write(name, text); }
    // Loads the unit text into the default unit system; the last root unit (one
    // reference, the owned flag, the caller's), or null. The other roots are held until
    // the test ends.
    unit_base_t* load_unit(const std::string& text);

    capture_log_t log;
    unit_bank_t bank;
    unit_system_t* system = nullptr;

private:
    mounted_folder_t* folder_ = nullptr;
    std::vector<unit_base_t*> held_;
    unit_system_t* previous_ = nullptr;
};

}  // namespace zelvo
